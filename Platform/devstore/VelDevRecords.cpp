/*
 * Converts each record kind to and from its own ini section, and hashes and compares records for
 * the engine's slots. Each reader looks keys up through Section::Get and unescapes texts, and each
 * writer escapes through Put, so what a writer emits reads back the same. Fields with a fixed set
 * of values are stored by name, and a reader takes either the name or its index. ContentDigest
 * hashes the same fields that operator== compares, leaving out id, revision and writer, so a
 * slot's digest notices a content edit. AddTo hands out ids for VelDevStoreData and never reuses
 * one.
 */
#include "VelDevInternal.h"

#include <algorithm>
#include <cwchar>

namespace veldev {
namespace {

// The array index is the stored value: direction 2 is written "outgoing" and folder 4 "drafts".
// Readers match these names without regard to case.
const wchar_t* const kDirections[] = {L"missed", L"incoming", L"outgoing"};
const wchar_t* const kFolders[] = {L"inbox", L"outbox", L"sent", L"deleted", L"drafts"};

// Most texts hold no escape: they are taken as they are, in one string.
std::wstring Unescaped(const wchar_t* text) { return std::wcschr(text, L'\\') ? Unescape(text) : std::wstring(text); }

// An absent key reads as an empty string, the same as "key="; OptText below keeps the two apart.
std::wstring Text(const Section& section, const wchar_t* key)
{
    const wchar_t* text = section.Get(key);
    return text ? Unescaped(text) : std::wstring();
}

// "number=" gives present text that is empty, while no key at all gives an absent value; PutOpt
// writes them back that way.
VelDevOptText OptText(const Section& section, const wchar_t* key)
{
    const wchar_t* text = section.Get(key);
    return text ? VelDevOptText(Unescaped(text)) : VelDevOptText();
}

// A name from the table or its number; absent keys give fallback.
bool ReadChoice(const Section& section, const wchar_t* key, const wchar_t* const* names, DWORD count, DWORD fallback,
                DWORD* value)
{
    // The name is tried before the number: "Outgoing" and "2" both give 2 for the directions. "3"
    // fails because it is not below count, and only a missing key takes the fallback.
    const wchar_t* text = section.Get(key);
    if (!text) {
        *value = fallback;
        return true;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (_wcsicmp(text, names[i]) == 0) {
            *value = i;
            return true;
        }
    }
    return ParseNumber(text, value) && *value < count;
}

bool ReadNumber(const Section& section, const wchar_t* key, DWORD fallback, DWORD* value)
{
    // A missing key takes the fallback, but a key that is present must parse as a number.
    const wchar_t* text = section.Get(key);
    if (!text) {
        *value = fallback;
        return true;
    }
    return ParseNumber(text, value);
}

bool ReadTime(const Section& section, const wchar_t* key, bool* present, FILETIME* time)
{
    // A missing key is a success with present false and the time left untouched, so each caller
    // decides whether the field is required.
    const wchar_t* text = section.Get(key);
    *present = text != 0;
    return !text || VelDevParseTime(text, time);
}

void Put(CSimpleIniW& ini, const wchar_t* section, const wchar_t* key, const std::wstring& value)
{
    ini.SetValue(section, key, Escape(value).c_str());
}

void PutOpt(CSimpleIniW& ini, const wchar_t* section, const wchar_t* key, const VelDevOptText& value)
{
    if (value.present)
        Put(ini, section, key, value.text);
}

// Sets why and returns false, so a reader can return Fail(...) in one statement.
bool Fail(std::wstring* why, const wchar_t* reason)
{
    *why = reason;
    return false;
}

}  // namespace

// Every field is optional, so this never returns false. The only reason it gives is for a picture
// name it drops, and the answer stays true.
bool ReadContact(const Section& section, VelDevContact* contact, std::wstring* why)
{
    contact->fileAs = Text(section, L"fileAs");
    contact->firstName = Text(section, L"firstName");
    contact->lastName = Text(section, L"lastName");
    contact->company = Text(section, L"company");
    contact->mobile = Text(section, L"mobile");
    contact->work = Text(section, L"work");
    contact->home = Text(section, L"home");
    contact->categories = Text(section, L"categories");
    contact->picture = Text(section, L"picture");
    if (!contact->picture.empty() && !VelDevPlainFileName(contact->picture)) {
        // The contact stays; only a name that could open something else goes.
        contact->picture.clear();
        *why = L"picture name refused";
    }
    return true;
}

void WriteContact(CSimpleIniW& ini, const wchar_t* section, const VelDevContact& contact)
{
    Put(ini, section, L"fileAs", contact.fileAs);
    Put(ini, section, L"firstName", contact.firstName);
    Put(ini, section, L"lastName", contact.lastName);
    Put(ini, section, L"company", contact.company);
    Put(ini, section, L"mobile", contact.mobile);
    Put(ini, section, L"work", contact.work);
    Put(ini, section, L"home", contact.home);
    Put(ini, section, L"categories", contact.categories);
    // An empty picture gets no key; reading it back gives the same empty text.
    if (!contact.picture.empty())
        Put(ini, section, L"picture", contact.picture);
}

bool ReadCall(const Section& section, VelDevCall* call, std::wstring* why)
{
    bool present = false;
    // Only start is required. A call with no end key ends when it starts.
    if (!ReadTime(section, L"start", &present, &call->start) || !present)
        return Fail(why, L"bad or missing start");
    if (!ReadTime(section, L"end", &present, &call->end))
        return Fail(why, L"bad end");
    if (!present)
        call->end = call->start;
    // A missing direction reads as incoming.
    if (!ReadChoice(section, L"direction", kDirections, 3, kDevCallIncoming, &call->direction)) {
        return Fail(why, L"bad direction");
    }
    if (!ReadNumber(section, L"flags", 0, &call->flags))
        return Fail(why, L"bad flags");
    if (!ReadNumber(section, L"callerIdType", 0, &call->callerIdType))
        return Fail(why, L"bad callerIdType");
    call->number = OptText(section, L"number");
    call->name = OptText(section, L"name");
    call->nameType = OptText(section, L"nameType");
    call->note = OptText(section, L"note");
    return true;
}

void WriteCall(CSimpleIniW& ini, const wchar_t* section, const VelDevCall& call)
{
    Put(ini, section, L"start", VelDevFormatTime(call.start));
    Put(ini, section, L"end", VelDevFormatTime(call.end));
    Put(ini, section, L"direction", call.direction < 3 ? kDirections[call.direction] : FormatNumber(call.direction));
    Put(ini, section, L"flags", FormatNumber(call.flags));
    Put(ini, section, L"callerIdType", FormatNumber(call.callerIdType));
    PutOpt(ini, section, L"number", call.number);
    PutOpt(ini, section, L"name", call.name);
    PutOpt(ini, section, L"nameType", call.nameType);
    PutOpt(ini, section, L"note", call.note);
}

bool ReadMessage(const Section& section, VelDevMessage* message, std::wstring* why)
{
    // A missing folder reads as inbox. The recipient count is capped at 1000, so a damaged value
    // cannot make the loop below build a huge list.
    if (!ReadChoice(section, L"folder", kFolders, 5, kDevSmsInbox, &message->folder))
        return Fail(why, L"bad folder");
    message->text = Text(section, L"text");
    message->senderName = Text(section, L"senderName");
    message->senderAddress = Text(section, L"senderAddress");
    DWORD count = 0;
    if (!ReadNumber(section, L"recipients", 0, &count) || count > 1000)
        return Fail(why, L"bad recipients");
    message->recipients.clear();
    // Keys are numbered from 1, as WriteMessage numbers them ("recipient1.name"). A recipient key
    // that is missing reads as empty text, not as an error.
    for (DWORD i = 1; i <= count; ++i) {
        std::wstring prefix = L"recipient" + FormatNumber(i);
        VelDevRecipient recipient;
        recipient.name = Text(section, (prefix + L".name").c_str());
        recipient.address = Text(section, (prefix + L".address").c_str());
        message->recipients.push_back(recipient);
    }
    if (!ReadTime(section, L"deliveryTime", &message->hasDeliveryTime, &message->deliveryTime))
        return Fail(why, L"bad deliveryTime");
    // When the key is absent the time is zeroed, so the field holds a fixed value rather than one
    // left over from earlier.
    if (!message->hasDeliveryTime)
        message->deliveryTime = FILETIME();
    // Presence of the key, not its value, sets hasFlags: "flags=0" gives hasFlags true with flags
    // 0.
    message->hasFlags = section.Get(L"flags") != 0;
    if (!ReadNumber(section, L"flags", 0, &message->flags))
        return Fail(why, L"bad flags");
    return true;
}

void WriteMessage(CSimpleIniW& ini, const wchar_t* section, const VelDevMessage& message)
{
    Put(ini, section, L"folder", message.folder < 5 ? kFolders[message.folder] : FormatNumber(message.folder));
    Put(ini, section, L"text", message.text);
    Put(ini, section, L"senderName", message.senderName);
    Put(ini, section, L"senderAddress", message.senderAddress);
    // The count goes first and the recipients are numbered from 1, matching the loop in
    // ReadMessage.
    Put(ini, section, L"recipients", FormatNumber(static_cast<DWORD>(message.recipients.size())));
    for (size_t i = 0; i < message.recipients.size(); ++i) {
        std::wstring prefix = L"recipient" + FormatNumber(static_cast<DWORD>(i + 1));
        Put(ini, section, (prefix + L".name").c_str(), message.recipients[i].name);
        Put(ini, section, (prefix + L".address").c_str(), message.recipients[i].address);
    }
    // Optional values get no key when absent, so on reading back hasDeliveryTime and hasFlags come
    // out false again.
    if (message.hasDeliveryTime)
        Put(ini, section, L"deliveryTime", VelDevFormatTime(message.deliveryTime));
    if (message.hasFlags)
        Put(ini, section, L"flags", FormatNumber(message.flags));
}

namespace {

// FNV-1a over each value, a text with its length so that values cannot run into each other.
class Digest {
public:
    // 32-bit FNV-1a with its usual starting value and prime: a DWORD is fed in as four bytes, low
    // byte first.
    Digest& Add(DWORD value)
    {
        for (int i = 0; i < 4; ++i, value >>= 8)
            m_hash = (m_hash ^ (value & 0xFF)) * 16777619u;
        return *this;
    }
    // The length goes in first so that ("ab", "c") and ("a", "bc") hash differently. Each
    // character goes in as two bytes, its low byte and then the rest shifted down by 8.
    Digest& Add(const std::wstring& text)
    {
        Add(static_cast<DWORD>(text.size()));
        for (wchar_t ch : text)
            m_hash = ((m_hash ^ (ch & 0xFF)) * 16777619u ^ (static_cast<unsigned>(ch) >> 8)) * 16777619u;
        return *this;
    }
    Digest& Add(const FILETIME& time) { return Add(time.dwLowDateTime).Add(time.dwHighDateTime); }
    // A presence marker of 1 or 0 comes first, so absent text and present empty text give
    // different digests.
    Digest& Add(const VelDevOptText& text) { return text.present ? Add(1u).Add(text.text) : Add(0u); }
    DWORD Value() const { return m_hash; }

private:
    DWORD m_hash = 2166136261u;
};

}  // namespace

// The fields match operator== with the header left out. A field added to one of the two must be
// added to the other, or a slot will miss edits to it.
DWORD ContentDigest(const VelDevContact& c)
{
    return Digest()
        .Add(c.fileAs)
        .Add(c.firstName)
        .Add(c.lastName)
        .Add(c.company)
        .Add(c.mobile)
        .Add(c.work)
        .Add(c.home)
        .Add(c.categories)
        .Add(c.picture)
        .Value();
}

DWORD ContentDigest(const VelDevCall& c)
{
    return Digest()
        .Add(c.start)
        .Add(c.end)
        .Add(c.direction)
        .Add(c.flags)
        .Add(c.callerIdType)
        .Add(c.number)
        .Add(c.name)
        .Add(c.nameType)
        .Add(c.note)
        .Value();
}

// Delivery time and flags are hashed only when present, as operator== compares them only then. The
// presence markers and the recipient count keep lists of different lengths apart.
DWORD ContentDigest(const VelDevMessage& m)
{
    Digest digest;
    digest.Add(m.folder).Add(m.text).Add(m.senderName).Add(m.senderAddress);
    digest.Add(static_cast<DWORD>(m.recipients.size()));
    for (const VelDevRecipient& recipient : m.recipients)
        digest.Add(recipient.name).Add(recipient.address);
    digest.Add(m.hasDeliveryTime ? 1 : 0);
    if (m.hasDeliveryTime)
        digest.Add(m.deliveryTime);
    digest.Add(m.hasFlags ? 1 : 0);
    if (m.hasFlags)
        digest.Add(m.flags);
    return digest.Value();
}

}  // namespace veldev

namespace {

// Compares both halves exactly. Equal times always compare equal here, the same as CompareFileTime
// returning 0.
bool SameTime(const FILETIME& left, const FILETIME& right)
{
    return left.dwLowDateTime == right.dwLowDateTime && left.dwHighDateTime == right.dwHighDateTime;
}

bool SameOpt(const VelDevOptText& left, const VelDevOptText& right)
{
    return left.present == right.present && left.text == right.text;
}

bool SameHeader(const VelDevRecord& left, const VelDevRecord& right)
{
    return left.id == right.id && left.revision == right.revision && left.writer == right.writer;
}

}  // namespace

// The header is part of equality; the engine's SameContent copies the header across before
// comparing when only content matters.
bool operator==(const VelDevContact& left, const VelDevContact& right)
{
    return SameHeader(left, right) && left.fileAs == right.fileAs && left.firstName == right.firstName &&
           left.lastName == right.lastName && left.company == right.company && left.mobile == right.mobile &&
           left.work == right.work && left.home == right.home && left.categories == right.categories &&
           left.picture == right.picture;
}

bool operator==(const VelDevCall& left, const VelDevCall& right)
{
    return SameHeader(left, right) && SameTime(left.start, right.start) && SameTime(left.end, right.end) &&
           left.direction == right.direction && left.flags == right.flags && left.callerIdType == right.callerIdType &&
           SameOpt(left.number, right.number) && SameOpt(left.name, right.name) &&
           SameOpt(left.nameType, right.nameType) && SameOpt(left.note, right.note);
}

// The scalar fields and recipient counts are checked first, so the loop below indexes both lists
// over the same length.
bool operator==(const VelDevMessage& left, const VelDevMessage& right)
{
    if (!SameHeader(left, right) || left.folder != right.folder || left.text != right.text ||
        left.senderName != right.senderName || left.senderAddress != right.senderAddress ||
        left.recipients.size() != right.recipients.size() || left.hasDeliveryTime != right.hasDeliveryTime ||
        (left.hasDeliveryTime && !SameTime(left.deliveryTime, right.deliveryTime)) || left.hasFlags != right.hasFlags ||
        (left.hasFlags && left.flags != right.flags)) {
        return false;
    }
    for (size_t i = 0; i < left.recipients.size(); ++i) {
        if (left.recipients[i].name != right.recipients[i].name ||
            left.recipients[i].address != right.recipients[i].address) {
            return false;
        }
    }
    return true;
}

namespace {

// An id that is never handed out; once nextId reaches it, the store has given out its last id.
const DWORD kNoMoreIds = 0xFFFFFFFF;

// Skips 0 and any id already in use. With records {1, 2} and nextId 1 it gives 3 and leaves nextId
// at 4. Once nextId reaches kNoMoreIds it returns 0 and adds nothing. The record is a copy, so the
// caller's id field is unchanged.
template <class R>
DWORD AddTo(std::map<DWORD, R>& records, DWORD& nextId, R record)
{
    while ((records.count(nextId) || nextId == 0) && nextId != kNoMoreIds)
        ++nextId;
    if (nextId == kNoMoreIds)
        return 0;  // never wraps to ids given out before
    record.id = nextId++;
    records[record.id] = record;
    return record.id;
}

}  // namespace

// Each of these answers 0 when no id is left.
DWORD VelDevStoreData::AddContact(VelDevContact contact) { return AddTo(contacts, nextContactId, contact); }
DWORD VelDevStoreData::AddCall(VelDevCall call) { return AddTo(calls, nextCallId, call); }
DWORD VelDevStoreData::AddMessage(VelDevMessage message) { return AddTo(messages, nextMessageId, message); }

std::vector<VelDevCall> VelDevStoreData::CallsNewestFirst() const
{
    std::vector<VelDevCall> out;
    out.reserve(calls.size());
    for (const auto& kv : calls)
        out.push_back(kv.second);
    // Newest start first; calls that start at the same moment put the higher id first, so ids 9
    // and 5 come out as 9, then 5.
    std::sort(out.begin(), out.end(), [](const VelDevCall& left, const VelDevCall& right) {
        int order = CompareFileTime(&left.start, &right.start);
        if (order != 0)
            return order > 0;
        return left.id > right.id;
    });
    return out;
}
