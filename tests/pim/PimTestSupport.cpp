/*
 * Lets the PIM tests run a second process that is this same test executable: a global object
 * checks the command line before main and, when it finds the child switch, performs one action and
 * exits with its result as the exit code. RunOtherProcess starts that child and returns its code,
 * with 0 meaning failure. One action reads the contacts collection through the PIM COM interfaces
 * and hashes it with DigestOf, so a test can compare it with the digest it builds from the store
 * directly. AddContact and AddMessage fill store records for the tests.
 */
#include "PimTestSupport.h"

#include <PimStore.h>

#include <cwchar>

namespace {

// The trailing space separates the switch from the action words.
constexpr wchar_t kChildSwitch[] = L"--store-child ";

// Parses decimal; text with no leading digits gives 0.
DWORD Number(const std::wstring& text) { return static_cast<DWORD>(wcstoul(text.c_str(), nullptr, 10)); }

// Splits on single spaces and drops the empty words that runs of spaces leave, so "a  b" gives "a"
// and "b"; there is no quoting, so no word can hold a space.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find(L' ', start);
        if (stop == std::wstring::npos)
            stop = text.size();
        if (stop > start)
            words.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return words;
}

// Logs on as the program's data thread does and reads the whole collection
// in order: a digest of every contact's oid and texts.
DWORD DigestOfTheCollection()
{
    // The digest stays 0 if any step of the logon or the read fails.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    IPimApplication* app = nullptr;
    IPimFolder* folder = nullptr;
    IPimItemCollection* items = nullptr;
    int count = -1;
    DWORD digest = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_PimApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IPimApplication,
                                   reinterpret_cast<void**>(&app))) &&
        SUCCEEDED(app->Logon(window)) && SUCCEEDED(app->GetDefaultFolder(kPimFolderContacts, &folder)) &&
        SUCCEEDED(folder->get_Items(&items)) && SUCCEEDED(items->get_Count(&count))) {
        std::vector<ListedContact> listed;
        // Positions in the collection run from 1 to count.
        for (int position = 1; position <= count; ++position) {
            IUnknown* item = nullptr;
            IPimContact* contact = nullptr;
            if (FAILED(items->Item(position, &item)) ||
                FAILED(item->QueryInterface(IID_IPimContact, reinterpret_cast<void**>(&contact)))) {
                // A count of -1 makes the digest 0 below.
                count = -1;
                break;
            }
            item->Release();
            ListedContact one;
            LONG oid = 0;
            contact->get_Oid(&oid);
            one.oid = static_cast<DWORD>(oid);
            // The same fixed order of texts as ExpectedDigest builds.
            HRESULT(STDMETHODCALLTYPE IPimContact::*const getters[])
            (BSTR*) = {&IPimContact::get_FileAs,
                       &IPimContact::get_FirstName,
                       &IPimContact::get_LastName,
                       &IPimContact::get_CompanyName,
                       &IPimContact::get_MobileTelephoneNumber,
                       &IPimContact::get_BusinessTelephoneNumber,
                       &IPimContact::get_HomeTelephoneNumber,
                       &IPimContact::get_Categories};
            for (auto getter : getters) {
                BSTR text = nullptr;
                (contact->*getter)(&text);
                // A null BSTR is read as an empty text.
                one.texts.push_back(text ? std::wstring(text, SysStringLen(text)) : std::wstring());
                SysFreeString(text);
            }
            contact->Release();
            listed.push_back(one);
        }
        digest = count < 0 ? 0 : DigestOf(listed);
    }
    if (items)
        items->Release();
    if (folder)
        folder->Release();
    if (app)
        app->Release();
    DestroyWindow(window);
    CoUninitialize();
    return digest;
}

// The result becomes the child's exit code; 0 means an unknown action, wrong word count or failed
// change.
DWORD PerformChildAction(const std::vector<std::wstring>& w)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    if (w.empty())
        return 0;
    if (w[0] == L"add-contact" && w.size() == 3)
        return AddContact(w[2] + L", " + w[1], w[1], w[2]);
    if (w[0] == L"change-contact" && w.size() == 3) {
        VelDevContact c;
        if (!store->FindContact(Number(w[1]), &c))
            return 0;
        c.company = w[2];
        return store->UpdateContact(c) ? 1 : 0;
    }
    if (w[0] == L"delete-contact" && w.size() == 2)
        return store->DeleteContact(Number(w[1])) ? 1 : 0;
    if (w[0] == L"add-message" && w.size() == 3)
        return AddMessage(Number(w[1]), w[2], 0);
    if (w[0] == L"move-message" && w.size() == 3) {
        VelDevMessage m;
        if (!store->FindMessage(Number(w[1]), &m))
            return 0;
        m.folder = Number(w[2]);
        return store->UpdateMessage(m) ? 1 : 0;
    }
    if (w[0] == L"collection-digest" && w.size() == 1)
        return DigestOfTheCollection();
    if (w[0] == L"delete-message" && w.size() == 2)
        return store->DeleteMessage(Number(w[1])) ? 1 : 0;
    return 0;
}

// Before the test framework sees the command line: the second process only
// changes the store and ends.
struct ChildMode {
    // A namespace-scope object, so its constructor runs before main and before the test framework
    // reads the command line.
    ChildMode()
    {
        const wchar_t* line = GetCommandLineW();
        const wchar_t* at = wcsstr(line, kChildSwitch);
        if (!at)
            return;
        // ExitProcess ends the child here, so none of the tests run in it.
        ExitProcess(PerformChildAction(Words(at + wcslen(kChildSwitch))));
    }
} g_childMode;

}  // namespace

DWORD RunProcess(const std::wstring& exe, std::wstring line);

DWORD RunProcess(const std::wstring& exe, std::wstring line)
{
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

DWORD RunOtherProcess(const std::wstring& action)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The path is quoted so that a path with spaces stays the first token of the command line.
    DWORD code = RunProcess(exe, L"\"" + std::wstring(exe) + L"\" " + kChildSwitch + action);
    // A failed launch becomes 0, the same value the child returns for a failed action.
    return code == 0xFFFFFFFF ? 0 : code;
}

boost::shared_ptr<VelDevStore> TestStore() { return VelDevStore::Open(); }

// Mixing each text's length before its characters keeps the texts "ab" and "" apart from "a" and
// "b".
DWORD DigestOf(const std::vector<ListedContact>& listed)
{
    // FNV-1a over every oid and text, kept clear of 0 and of the failed run's 0xFFFFFFFF.
    DWORD hash = 2166136261u;
    auto mix = [&hash](DWORD value) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 16777619u;
        }
    };
    for (const ListedContact& one : listed) {
        mix(one.oid);
        for (const std::wstring& text : one.texts) {
            mix(static_cast<DWORD>(text.size()));
            for (wchar_t c : text)
                mix(c);
        }
    }
    // A hash of 0 becomes 1 and 0xFFFFFFFF becomes 0x7FFFFFFF, so every digest lies between 1 and
    // 0x7FFFFFFF.
    return (hash & 0x7FFFFFFF) | 1;
}

DWORD AddContact(const std::wstring& fileAs, const std::wstring& first, const std::wstring& last,
                 const std::wstring& categories, const std::wstring& mobile)
{
    VelDevContact c;
    c.fileAs = fileAs;
    c.firstName = first;
    c.lastName = last;
    c.categories = categories;
    c.mobile = mobile;
    return TestStore()->AddContact(c);
}

DWORD AddMessage(DWORD folder, const std::wstring& text, int minutesAgo, bool withFlags, DWORD flags)
{
    VelDevMessage m;
    m.folder = folder;
    m.text = text;
    m.senderName = L"Sender " + text;
    m.senderAddress = L"+4470000" + text;
    m.recipients.push_back({L"Ann", L"+111"});
    m.recipients.push_back({L"Bob", L"+222"});
    // A negative minutesAgo leaves the message with no delivery time.
    if (minutesAgo >= 0) {
        m.hasDeliveryTime = true;
        ULARGE_INTEGER t;
        FILETIME now = VelDevNow();
        t.LowPart = now.dwLowDateTime;
        t.HighPart = now.dwHighDateTime;
        // FILETIME counts 100 ns ticks, so 5 minutes ago subtracts 5 × 60 × 10,000,000 =
        // 3,000,000,000 ticks.
        t.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60 * 10000000ULL;
        m.deliveryTime.dwLowDateTime = t.LowPart;
        m.deliveryTime.dwHighDateTime = t.HighPart;
    }
    m.hasFlags = withFlags;
    m.flags = flags;
    return TestStore()->AddMessage(m);
}
