// kldevice: the phone's radio and PIM seen from outside. Seeds the device
// store with a demo data set, changes contacts, calls and text messages as
// the phone would, sets the missed-call count, and lists what is held.
#include "KlDeviceConsole.h"
#include "KlDeviceDemo.h"
#include "KlDeviceTime.h"
#include "VelDevStore.h"

#include <PimCategories.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kldevice;

namespace {

// The category SetFavorite adds or removes, matched exactly, case included.
const wchar_t kFavorites[] = L"Favorites";
// Indexed by folder number: FolderByName turns a name into its index, and ListMessages prints the
// name for any folder below 5.
const wchar_t* const kFolderNames[] = {L"inbox", L"outbox", L"sent", L"deleted", L"drafts"};
// Indexed by call direction: CallCommand takes the index of the matching verb as the direction,
// and ListCalls prints ? for a direction of 3 or more.
const wchar_t* const kDirectionNames[] = {L"missed", L"incoming", L"outgoing"};

void SetFavorite(VelDevContact& contact, bool on)
{
    // Every Favorites entry is dropped and one is appended when on, so repeats collapse to one at
    // the end: Work, Favorites, Family with on becomes Work, Family, Favorites, and with off
    // becomes Work, Family.
    std::vector<std::wstring> parts = pimcategories::Split(contact.categories);
    std::vector<std::wstring> kept;
    for (const std::wstring& p : parts) {
        if (p != kFavorites)
            kept.push_back(p);
    }
    if (on)
        kept.push_back(kFavorites);
    contact.categories = pimcategories::Join(kept);
}

std::wstring Extension(const std::wstring& path)
{
    // Text after the last dot, or empty when there is no dot or the last dot sits in a folder
    // name: C:\pics\me.jpg gives jpg, C:\my.dir\photo gives empty, and photo. gives empty too.
    size_t dot = path.find_last_of(L'.');
    size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot + 1);
}

bool ApplyContactOptions(const Options& options, VelDevContact& contact, std::wstring* picture)
{
    // Each field option that is given overwrites its field and fields not given keep their value,
    // which for a changed contact is the stored one. favorite runs before no-favorite, so giving
    // both leaves the contact without Favorites.
    static const struct {
        const wchar_t* option;
        std::wstring VelDevContact::*field;
    } kFields[] = {
        {L"fileas", &VelDevContact::fileAs}, {L"first", &VelDevContact::firstName},
        {L"last", &VelDevContact::lastName}, {L"company", &VelDevContact::company},
        {L"mobile", &VelDevContact::mobile}, {L"work", &VelDevContact::work},
        {L"home", &VelDevContact::home},     {L"categories", &VelDevContact::categories},
    };
    for (const auto& field : kFields) {
        std::wstring value;
        if (options.Get(field.option, &value))
            contact.*field.field = value;
    }
    if (options.Has(L"favorite"))
        SetFavorite(contact, true);
    if (options.Has(L"no-favorite"))
        SetFavorite(contact, false);
    // Cleared first so that an absent --picture yields an empty path.
    picture->clear();
    options.Get(L"picture", picture);
    return true;
}

// args[0] is the program, args[1] the command and args[2] the verb; change and delete take the oid
// in args[3].
int ContactCommand(const std::vector<std::wstring>& args)
{
    if (args.size() < 3)
        return UsageError(L"contact wants add, change or delete");
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    const std::wstring& verb = args[2];
    DWORD oid = 0;
    VelDevContact existing;
    if (verb == L"delete") {
        if (args.size() != 4)
            return UsageError(L"contact delete <oid>");
        if (!ParseDword(args[3], &oid))
            return NotAnId(args[3]);
        // Looked up first so that an unknown oid reports NoSuch rather than a refusal from
        // DeleteContact.
        if (!store->FindContact(oid, &existing))
            return NoSuch(L"contact", args[3]);
        if (!store->DeleteContact(oid))
            return Refused(L"contact " + args[3]);
        Print(L"deleted contact " + args[3] + L"\n");
        return 0;
    }
    if (verb != L"add" && verb != L"change")
        return UsageError(L"unknown contact command '" + verb + L"'");
    size_t from = 3;
    if (verb == L"change") {
        if (args.size() < 4)
            return UsageError(L"contact change <oid> [fields]");
        if (!ParseDword(args[3], &oid))
            return NotAnId(args[3]);
        if (!store->FindContact(oid, &existing))
            return NoSuch(L"contact", args[3]);
        from = 4;
    }
    // Options are parsed from index from on: right after the verb for add, after the oid for
    // change.
    Options options(args, from);
    if (!options.Error().empty() ||
        !options.OnlyOf({L"fileas", L"first", L"last", L"company", L"mobile", L"work", L"home", L"categories",
                         L"favorite", L"no-favorite", L"picture"})) {
        return UsageError(options.Error());
    }
    std::wstring picture;
    std::string bytes;
    VelDevContact contact;
    // Run on a blank contact: for add this is the new record, for change it only fills picture,
    // since the stored contact gets the options again inside ChangeContact.
    ApplyContactOptions(options, contact, &picture);
    // The file is read before the store changes, so an unreadable path leaves every contact
    // untouched.
    if (!picture.empty() && !VelDevReadFile(picture, &bytes))
        return UsageError(L"cannot read " + picture);
    if (verb == L"add") {
        oid = store->AddContact(contact);
        // An oid of 0 means the store did not add the contact.
        if (!oid)
            return Refused(L"contact add");
    } else if (!store->ChangeContact(
                   oid, [&](VelDevContact& stored) { return ApplyContactOptions(options, stored, &picture); })) {
        return Refused(L"contact " + args[3]);
    }
    // Comes after the contact exists because SetContactPicture needs its oid; a refusal here
    // leaves the added or changed contact in place.
    if (!picture.empty() && !store->SetContactPicture(oid, bytes, Extension(picture)))
        return Refused(L"picture");
    // The new oid alone, so that oid=$(kldevice contact add ...) holds it.
    Print(verb == L"add" ? Number(oid) + L"\n" : L"changed contact " + Number(oid) + L"\n");
    return 0;
}

int CallDeleteCommand(const std::vector<std::wstring>& args, VelDevStore& store)
{
    DWORD oid;
    VelDevCall existing;
    if (args.size() != 4)
        return UsageError(L"call delete <oid>");
    if (!ParseDword(args[3], &oid))
        return NotAnId(args[3]);
    if (!store.FindCall(oid, &existing))
        return NoSuch(L"call", args[3]);
    if (!store.DeleteCall(oid))
        return Refused(L"call " + args[3]);
    Print(L"deleted call " + args[3] + L"\n");
    return 0;
}

int CallCommand(const std::vector<std::wstring>& args)
{
    if (args.size() < 3)
        return UsageError(L"call wants incoming, outgoing, missed, delete or clear");
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    const std::wstring& verb = args[2];
    if (verb == L"clear") {
        // Empties the whole call list within one Transact call.
        if (!store->Transact([](VelDevStoreData& storeData) {
                storeData.calls.clear();
                return true;
            }))
            return Refused(L"call clear");
        Print(L"call log cleared\n");
        return 0;
    }
    if (verb == L"delete")
        return CallDeleteCommand(args, *store);
    // 3 marks no match; the loop leaves direction at the verb's index in kDirectionNames, so
    // incoming gives 1.
    DWORD direction = 3;
    for (DWORD i = 0; i < 3; ++i) {
        if (verb == kDirectionNames[i])
            direction = i;
    }
    if (direction == 3)
        return UsageError(L"unknown call command '" + verb + L"'");
    if (args.size() < 4)
        return UsageError(L"call " + verb + L" <number|->");
    Options options(args, 4);
    if (!options.Error().empty() || !options.OnlyOf({L"name", L"nametype", L"minutes-ago", L"seconds"})) {
        return UsageError(options.Error());
    }
    // Missed calls default to zero seconds and the others to 75; minutes-ago 0 starts the call
    // now.
    DWORD minutes = 0, seconds = direction == kDevCallMissed ? 0 : 75;
    std::wstring v;
    if (options.Get(L"minutes-ago", &v) && !ParseDword(v, &minutes))
        return UsageError(L"--minutes-ago wants a number");
    if (options.Get(L"seconds", &v) && !ParseDword(v, &seconds))
        return UsageError(L"--seconds wants a number");
    VelDevCall call;
    call.direction = direction;
    call.start = MinutesAgo(minutes);
    // The end is the start plus the duration in ticks: --seconds 75 ends 75 * kTicksPerSecond
    // ticks after the start.
    call.end = FromTicks(Ticks(call.start) + seconds * kTicksPerSecond);
    // Missed calls and calls of zero seconds get 0x4 and the rest 0x6, so outgoing with --seconds
    // 0 gets 0x4.
    call.flags = direction == kDevCallMissed ? 0x4 : (seconds ? 0x6 : 0x4);
    // A lone - leaves the number absent, which lists as (null) rather than as an empty text.
    if (args[3] != L"-")
        call.number = VelDevOptText(args[3]);
    if (options.Get(L"name", &v))
        call.name = VelDevOptText(v);
    if (options.Get(L"nametype", &v))
        call.nameType = VelDevOptText(v);
    DWORD oid = store->AddCall(call);
    if (!oid)
        return Refused(L"call");
    // A missed call also raises the Missed Call Count; if that fails, the call stays stored and
    // the command exits with 1.
    if (direction == kDevCallMissed && !VelDevAddMissedCall()) {
        Write(stderr, L"kldevice: \"Missed Call Count\" could not be set.\n");
        return 1;
    }
    Print(Number(oid) + L"\n");
    return 0;
}

int MissedCommand(const std::vector<std::wstring>& args)
{
    DWORD count;
    // The count must parse as a DWORD; the echo repeats args[2] as it was typed.
    if (args.size() != 3 || !ParseDword(args[2], &count))
        return UsageError(L"missed <count>");
    if (!VelDevSetMissedCallCount(count))
        return Refused(L"missed");
    Print(L"Missed Call Count = " + args[2] + L"\n");
    return 0;
}

// Sets *folder only on a match; a name outside kFolderNames returns false and leaves it unchanged.
bool FolderByName(const std::wstring& name, DWORD* folder)
{
    for (DWORD i = 0; i < 5; ++i) {
        if (name == kFolderNames[i]) {
            *folder = i;
            return true;
        }
    }
    return false;
}

// receive and send: a new message into the inbox or the sent items.
int SmsAddCommand(const std::vector<std::wstring>& args, VelDevStore& store)
{
    // args[3] is the number and args[4] the text, so options start at index 5.
    const std::wstring& verb = args[2];
    if (args.size() < 5)
        return UsageError(L"sms " + verb + L" <number> <text>");
    Options options(args, 5);
    if (!options.Error().empty() || !options.OnlyOf({L"name", L"read", L"minutes-ago"}))
        return UsageError(options.Error());
    DWORD minutes = 0;
    std::wstring name, v;
    options.Get(L"name", &name);
    if (options.Get(L"minutes-ago", &v) && !ParseDword(v, &minutes))
        return UsageError(L"--minutes-ago wants a number");
    VelDevMessage message;
    message.text = args[4];
    message.hasDeliveryTime = true;
    message.deliveryTime = MinutesAgo(minutes);
    message.hasFlags = true;
    if (verb == L"receive") {
        message.folder = kDevSmsInbox;
        message.senderAddress = args[3];
        // Without --name the sender name is the number itself.
        message.senderName = name.empty() ? args[3] : name;
        // A received message is unread unless --read is given; a sent one always gets flags 1.
        message.flags = options.Has(L"read") ? 1 : 0;
    } else {
        message.folder = kDevSmsSent;
        message.recipients.push_back({name.empty() ? args[3] : name, args[3]});
        message.flags = 1;
    }
    DWORD id = store.AddMessage(message);
    if (!id)
        return Refused(L"sms " + verb);
    Print(Number(id) + L"\n");
    return 0;
}

int SmsCommand(const std::vector<std::wstring>& args)
{
    // Every verb needs a number or an id at args[3], hence at least four arguments.
    if (args.size() < 4)
        return UsageError(L"sms wants receive, send, move, read, unread or delete");
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    const std::wstring& verb = args[2];
    if (verb == L"receive" || verb == L"send")
        return SmsAddCommand(args, *store);
    DWORD folder = 0;
    if (verb == L"move") {
        // The folder name is checked before the id, so a bad folder reports usage even when the id
        // is valid.
        if (args.size() != 5 || !FolderByName(args[4], &folder))
            return UsageError(L"sms move <id> <folder>");
    } else if (verb == L"delete" || verb == L"read" || verb == L"unread") {
        if (args.size() != 4)
            return UsageError(L"sms " + verb + L" <id>");
    } else {
        return UsageError(L"unknown sms command '" + verb + L"'");
    }
    DWORD id;
    if (!ParseDword(args[3], &id))
        return NotAnId(args[3]);
    VelDevMessage existing;
    if (!store->FindMessage(id, &existing))
        return NoSuch(L"message", args[3]);
    if (verb == L"delete") {
        if (!store->DeleteMessage(id))
            return Refused(L"message " + args[3]);
        Print(L"deleted message " + args[3] + L"\n");
        return 0;
    }
    // The callback captures verb and folder by reference.
    bool changed = store->ChangeMessage(id, [&](VelDevMessage& message) {
        if (verb == L"move") {
            message.folder = folder;
        } else {
            // read sets bit 1 and unread clears it, keeping the other bits; hasFlags is set so the
            // flags count even on a message stored without them.
            message.flags = verb == L"read" ? (message.flags | 1) : (message.flags & ~1UL);
            message.hasFlags = true;
        }
        return true;
    });
    if (!changed)
        return Refused(L"message " + args[3]);
    Print(L"message " + args[3] + L" " + (verb == L"move" ? L"moved to " + args[4] : verb) + L"\n");
    return 0;
}

// Tells absent text, shown as (null), apart from present text, shown in quotes even when empty.
std::wstring Opt(const VelDevOptText& optText) { return optText.present ? L"\"" + optText.text + L"\"" : L"(null)"; }

void ListContacts(VelDevStore& store)
{
    std::vector<VelDevContact> all = store.Contacts();
    Print(L"contacts: " + Number(static_cast<DWORD>(all.size())) + L"\n");
    for (const VelDevContact& contact : all) {
        std::wstring name = contact.fileAs;
        // Display name: fileAs, else last and first names with a comma only when both are set
        // (lastName Ng and no first name gives Ng), else the company.
        if (name.empty())
            name = contact.lastName + (contact.lastName.empty() || contact.firstName.empty() ? L"" : L", ") +
                   contact.firstName;
        if (name.empty())
            name = contact.company;
        Print(L"  " + Number(contact.id) + L"  " + name + L"  [" + contact.company + L"]  m:" + contact.mobile +
              L" w:" + contact.work + L" h:" + contact.home + L"  {" + contact.categories + L"}" +
              (contact.picture.empty() ? L"" : L"  picture " + contact.picture) + L"  rev " + Number(contact.revision) +
              L"\n");
    }
}

void ListCalls(VelDevStore& store)
{
    std::vector<VelDevCall> all = store.CallsNewestFirst();
    Print(L"calls (newest first): " + Number(static_cast<DWORD>(all.size())) + L"; Missed Call Count " +
          Number(VelDevGetMissedCallCount()) + L"\n");
    for (const VelDevCall& call : all) {
        // A direction of 3 or more prints ? instead of indexing past kDirectionNames.
        Print(L"  " + Number(call.id) + L"  " + LocalText(call.start) + L"  " +
              (call.direction < 3 ? kDirectionNames[call.direction] : L"?") + L"  flags " + Number(call.flags) + L"  " +
              Opt(call.number) + L" " + Opt(call.name) + L"\n");
    }
}

void ListMessages(VelDevStore& store)
{
    std::vector<VelDevMessage> all = store.Messages();
    Print(L"messages: " + Number(static_cast<DWORD>(all.size())) + L"\n");
    for (const VelDevMessage& message : all) {
        // Inbox messages show their sender; every other folder shows to followed by each
        // recipient.
        std::wstring who = message.folder == kDevSmsInbox
                               ? L"from " + message.senderName + L" <" + message.senderAddress + L">"
                               : L"to";
        if (message.folder != kDevSmsInbox) {
            for (const VelDevRecipient& recipient : message.recipients)
                who += L" " + recipient.name + L" <" + recipient.address + L">";
        }
        Print(L"  " + Number(message.id) + L"  " + (message.folder < 5 ? kFolderNames[message.folder] : L"?") + L"  " +
              (message.hasDeliveryTime ? LocalText(message.deliveryTime) : L"(no time)") + L"  " +
              (message.IsRead() ? L"read  " : L"unread") + L"  " + who + L": " + message.text + L"\n");
    }
}

void ListLog(VelDevStore& store, const wchar_t* file)
{
    // Prints the count of lines in the named log, then each line indented.
    std::vector<std::wstring> lines = store.ReadLog(file);
    Print(std::wstring(file) + L": " + Number(static_cast<DWORD>(lines.size())) + L"\n");
    for (const std::wstring& l : lines)
        Print(L"  " + l + L"\n");
}

int ListCommand(const std::vector<std::wstring>& args)
{
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    // No kind means all; at most one kind is taken, and it is checked before anything is listed.
    std::wstring what = args.size() > 2 ? args[2] : L"all";
    if (args.size() > 3)
        return UsageError(L"list takes one kind");
    bool all = what == L"all";
    if (!all && what != L"contacts" && what != L"calls" && what != L"messages" && what != L"outbox" &&
        what != L"dialled") {
        return UsageError(L"unknown kind '" + what + L"'");
    }
    // The store folder comes first, marked (missing) when IsMissing reports so.
    Print(L"store " + store->Folder() + (store->IsMissing() ? L" (missing)" : L"") + L"\n");
    if (all || what == L"contacts")
        ListContacts(*store);
    if (all || what == L"calls")
        ListCalls(*store);
    if (all || what == L"messages")
        ListMessages(*store);
    if (all || what == L"outbox")
        ListLog(*store, L"outbox.log");
    if (all || what == L"dialled")
        ListLog(*store, L"dialled.log");
    return 0;
}

int SeedCommand(const std::vector<std::wstring>& args)
{
    Options options(args, 2);
    if (!options.Error().empty() || !options.OnlyOf({L"force"}))
        return UsageError(options.Error());
    boost::shared_ptr<VelDevStore> store = VelDevStore::Open();
    VelDevStoreData now = store->Snapshot();
    // Empty only when contacts, calls and messages are all empty.
    bool empty = now.contacts.empty() && now.calls.empty() && now.messages.empty();
    if (!empty && !options.Has(L"force")) {
        // Not an error for whoever seeds at every start: the data is kept.
        Print(L"the store already holds data and keeps it: " + store->Folder() +
              L" ('seed --force' replaces it with the demo set)\n");
        return 1;
    }
    std::vector<std::pair<DWORD, DWORD>> pictures;
    std::vector<std::wstring> oldPictures;
    // Picture paths of the contacts about to be replaced, gathered before the transaction and
    // deleted only after it succeeds, so a refused seed keeps them.
    for (const auto& kv : now.contacts)
        oldPictures.push_back(store->PicturePath(kv.second));
    // SeedDemo fills the store data and lists in pictures a pair for each contact that should get
    // a portrait, the first member being that contact's oid.
    if (!store->Transact([&](VelDevStoreData& storeData) { return SeedDemo(storeData, &pictures); }))
        return Refused(L"seed");
    for (const std::wstring& p : oldPictures) {
        if (!p.empty())
            DeleteFileW(p.c_str());
    }
    // Portraits are written after the transaction because they need the oids SeedDemo assigned;
    // each is made by MakePortrait from the pair's second value and 64 and saved as bmp.
    for (const auto& p : pictures) {
        if (!store->SetContactPicture(p.first, MakePortrait(p.second, 64), L"bmp"))
            return Refused(L"picture");
    }
    // Failing to set the count is only a warning here, whereas CallCommand exits with 1 for it.
    if (!VelDevSetMissedCallCount(2))
        Write(stderr, L"kldevice: \"Missed Call Count\" could not be set.\n");
    // A fresh snapshot, so the counts printed are those the store now holds.
    VelDevStoreData storeData = store->Snapshot();
    Print(L"seeded " + store->Folder() + L": " + Number(static_cast<DWORD>(storeData.contacts.size())) +
          L" contacts, " + Number(static_cast<DWORD>(storeData.calls.size())) + L" calls, " +
          Number(static_cast<DWORD>(storeData.messages.size())) + L" messages\n");
    return 0;
}

}  // namespace

int main()
{
    // Lines end in LF alone: a shell that captures a line keeps no CR.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int argc = 0;
    // If splitting fails argv is null, the loop adds nothing, and the program prints usage and
    // exits with 2.
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 0; argv && i < argc; ++i)
        args.push_back(argv[i]);
    // Safe to free only because every argument was copied into args first.
    LocalFree(argv);
    if (args.size() < 2 || args[1] == L"help" || args[1] == L"--help" || args[1] == L"-h") {
        Print(kUsage);
        // Exit code 2 when no command was given, 0 for an explicit help.
        return args.size() < 2 ? 2 : 0;
    }
    const std::wstring& cmd = args[1];
    if (cmd == L"where") {
        // Prints the configured folder without opening the store.
        Print(VelDevStore::ConfiguredFolder() + L"\n");
        return 0;
    }
    if (cmd == L"seed")
        return SeedCommand(args);
    if (cmd == L"list")
        return ListCommand(args);
    if (cmd == L"contact")
        return ContactCommand(args);
    if (cmd == L"call")
        return CallCommand(args);
    if (cmd == L"missed")
        return MissedCommand(args);
    if (cmd == L"sms")
        return SmsCommand(args);
    return UsageError(L"unknown command '" + cmd + L"'");
}
