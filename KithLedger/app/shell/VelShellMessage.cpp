// Posting and sending the shell's own messages to the application object.
#include "VelShellMessage.h"

#include "VelControlCore.h"
#include "VelEventArgs.h"
#include "VelObject.h"

void VelShellPost::Post(VelShellMessage message) const
{
    VelControlCore::Instance->PostUserMessage(static_cast<int>(message), m_target, 0);
}

void VelShellPost::Send(VelShellMessage message) const
{
    if (::GetCurrentThreadId() == ::GetWindowThreadProcessId(VelControlCore::Instance->GetCallbackWindow(), nullptr)) {
        VelUserMessageEventArgs args{static_cast<int>(message), 0};
        m_target->OnUserMessage(&args);
        return;
    }
    Post(message);
}
