// kldevice's console: its usage, its output and error lines, and its arguments.
#include "KlDeviceConsole.h"

#include "VelDevStore.h"

namespace kldevice {

// Printed whole to standard error after every usage error; the exit codes it names are those that
// UsageError (2), Refused and NoSuch (1) return.
const wchar_t kUsage[] = L"Usage: kldevice <command> [arguments]\n"
                         L"The device store is %VEL_DEVICE_STORE%, or the default folder (see 'where').\n"
                         L"\n"
                         L"  where                               print the store folder\n"
                         L"  seed [--force]                      write the demo data set (an empty store only,\n"
                         L"                                      unless --force, which replaces everything)\n"
                         L"  list [contacts|calls|messages|outbox|dialled]   show what the store holds (all)\n"
                         L"\n"
                         L"  contact add [fields]                add a contact; prints its oid alone\n"
                         L"  contact change <oid> [fields]       change the given fields\n"
                         L"  contact delete <oid>\n"
                         L"    fields: --fileas T --first T --last T --company T --mobile N --work N --home N\n"
                         L"            --categories T --favorite --no-favorite --picture FILE\n"
                         L"\n"
                         L"  call incoming|outgoing|missed <number|->   log a call ('-' withholds the number);\n"
                         L"       [--name T] [--nametype T] [--minutes-ago M] [--seconds S]\n"
                         L"       a missed call also adds one to \"Missed Call Count\"; prints the call's oid alone\n"
                         L"  call delete <oid>\n"
                         L"  call clear                          empty the call log\n"
                         L"  missed <count>                      set \"Missed Call Count\"\n"
                         L"\n"
                         L"  sms receive <from> <text> [--name T] [--read] [--minutes-ago M]   into the inbox, unread\n"
                         L"  sms send <to> <text> [--name T] [--minutes-ago M]                 into sent items\n"
                         L"       each prints the message's id alone\n"
                         L"  sms move <id> inbox|outbox|sent|deleted|drafts\n"
                         L"  sms read <id> | sms unread <id>\n"
                         L"  sms delete <id>\n"
                         L"\n"
                         L"Exit code 0 on success, 1 when the store refused or holds no such record,\n"
                         L"2 on a usage error; errors go to standard error.\n";

void Write(FILE* to, const std::wstring& text)
{
    // The text goes out as the UTF-8 bytes VelDevToUtf8 makes, with no wide-character conversion
    // by the C runtime. The flush after each call keeps standard output and standard error lines
    // in the order they were written when both go to one place.
    std::string bytes = VelDevToUtf8(text);
    fwrite(bytes.data(), 1, bytes.size(), to);
    fflush(to);
}

void Print(const std::wstring& text) { Write(stdout, text); }

int UsageError(const std::wstring& why)
{
    Write(stderr, L"kldevice: " + why + L"\n\n");
    Write(stderr, kUsage);
    return 2;
}

int Refused(const std::wstring& what)
{
    // The store is opened here only to name its folder in the message.
    Write(stderr, L"kldevice: " + what + L": the store refused (" + VelDevStore::Open()->Folder() + L").\n");
    return 1;
}

namespace {

// An argument as typed, quoted, with what a terminal would not show (a
// carriage return left by a captured line) written out.
std::wstring Shown(const std::wstring& text)
{
    std::wstring shown = L"'";
    for (wchar_t c : text) {
        if (c == L'\r') {
            shown += L"\\r";
        } else if (c == L'\n') {
            shown += L"\\n";
        } else if (c < 0x20 || c == 0x7F) {
            wchar_t code[8];
            _snwprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            // _snwprintf leaves no terminator when its text fills the buffer, so the last element
            // is set by hand; the four-character escape fits with room to spare.
            code[7] = 0;
            shown += code;
        } else {
            shown += c;
        }
    }
    return shown + L"'";
}

}  // namespace

int NotAnId(const std::wstring& text)
{
    // The text is quoted through Shown, so an id typed as "34\r" shows as '34\r' rather than as a
    // bare 34.
    Write(stderr, L"kldevice: not an id: " + Shown(text) + L" (ids are numbers, as 'kldevice list' shows them)\n");
    return 2;
}

int NoSuch(const wchar_t* kind, const std::wstring& id)
{
    Write(stderr, std::wstring(L"kldevice: no ") + kind + L" " + id + L" in the store (" +
                      VelDevStore::Open()->Folder() + L").\n");
    return 1;
}

std::wstring Number(DWORD value)
{
    wchar_t buf[16];
    // A DWORD has ten digits at most, so the 16-element buffer holds the text and its terminator.
    _snwprintf(buf, 16, L"%lu", static_cast<unsigned long>(value));
    buf[15] = 0;
    return buf;
}

bool ParseDword(const std::wstring& text, DWORD* value)
{
    // More than ten characters cannot be a DWORD, and this cap also keeps the 64-bit accumulator
    // from overflowing (ten nines is 9999999999). Leading zeros are accepted, so "007" gives 7. On
    // any failure *value is left as it was.
    if (text.empty() || text.size() > 10)
        return false;
    ULONGLONG n = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        n = n * 10 + static_cast<ULONGLONG>(c - L'0');
    }
    // "4294967296" passes the length test and is caught here.
    if (n > 0xFFFFFFFFull)
        return false;
    *value = static_cast<DWORD>(n);
    return true;
}

Options::Options(const std::vector<std::wstring>& args, size_t from)
{
    // Each argument must begin with "--". A switch stands alone, and any other key takes the next
    // argument verbatim, even one beginning with "--", so "--name --read" sets name to "--read".
    // The first fault stops the walk and keeps the options read so far, so callers must check
    // Error(). Repeated keys are all kept, but Has and Get see only the first.
    for (size_t i = from; i < args.size(); ++i) {
        if (args[i].compare(0, 2, L"--") != 0) {
            m_error = L"unexpected argument '" + args[i] + L"'";
            return;
        }
        std::wstring key = args[i].substr(2);
        if (IsSwitch(key)) {
            m_values.push_back(std::make_pair(key, std::wstring()));
        } else if (i + 1 < args.size()) {
            m_values.push_back(std::make_pair(key, args[++i]));
        } else {
            m_error = L"--" + key + L" wants a value";
            return;
        }
    }
}

bool Options::Has(const wchar_t* key) const
{
    for (const auto& kv : m_values) {
        if (kv.first == key)
            return true;
    }
    return false;
}

bool Options::Get(const wchar_t* key, std::wstring* value) const
{
    for (const auto& kv : m_values) {
        if (kv.first == key) {
            *value = kv.second;
            return true;
        }
    }
    return false;
}

bool Options::OnlyOf(std::initializer_list<const wchar_t*> allowed)
{
    // Keys are matched exactly and case-sensitively; the first unknown one, in the order typed,
    // becomes the error.
    for (const auto& kv : m_values) {
        bool ok = false;
        for (const wchar_t* text : allowed)
            ok = ok || kv.first == text;
        if (!ok) {
            m_error = L"unknown option --" + kv.first;
            return false;
        }
    }
    return true;
}

bool Options::IsSwitch(const std::wstring& key)
{
    // A switch that is not named here would swallow the argument after it as its value.
    return key == L"favorite" || key == L"no-favorite" || key == L"force" || key == L"read";
}

}  // namespace kldevice
