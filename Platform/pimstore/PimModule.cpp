// The in-process server's entry points: its one class and its registration.
#include "PimObjects.h"

#include <VelDevStore.h>
#include <StandInServer.h>
#include <olectl.h>

#include <new>

namespace {

HMODULE g_module = nullptr;

constexpr wchar_t kClassKey[] = L"CLSID\\{1F00FD01-96C9-4C12-9088-121D0DF9C907}";

// A fault switch's value when it is a failure code, else E_FAIL.
HRESULT FaultResult(const wchar_t* name)
{
    HRESULT value = static_cast<HRESULT>(VelDevFaultValue(name, static_cast<DWORD>(E_FAIL)));
    return FAILED(value) ? value : E_FAIL;
}

class ApplicationFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return standin::QueryFromTable(riid, out, {{&IID_IClassFactory, this}});
    }
    // Static: the server never unloads, so counting would change nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (VelDevFault(L"poom.create"))
            return FaultResult(L"poom.create");
        standin::ComRef<PimApplication> application(new (std::nothrow) PimApplication());
        if (!application)
            return E_OUTOFMEMORY;
        return application->QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

ApplicationFactory g_factory;

}  // namespace

HRESULT PimLogonFault() { return VelDevFault(L"poom.logon") ? FaultResult(L"poom.logon") : S_OK; }

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_PimApplication))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

// The server keeps no count of its objects, and the store follower it made
// is never torn down, so it stays loaded.
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }

__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer()
{
    return standin::RegisterInProcServer(g_module, kClassKey, L"Velmora contacts application");
}

__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer()
{
    return standin::UnregisterInProcServer(kClassKey);
}

}  // extern "C"
