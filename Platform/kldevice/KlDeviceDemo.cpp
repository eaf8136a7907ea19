// The demo data set kldevice seeds: people, a call log over the last year
// counted back from now, text messages both ways, and their portraits.
#include "KlDeviceDemo.h"

#include "KlDeviceTime.h"

namespace kldevice {

namespace {

// Empty strings stand for fields the person lacks; picture marks the people who get a portrait.
struct DemoPerson {
    const wchar_t* first;
    const wchar_t* last;
    const wchar_t* company;
    const wchar_t* mobile;
    const wchar_t* work;
    const wchar_t* home;
    const wchar_t* categories;
    bool picture;
};

// The positions matter: DemoCall picks a person by (i * 5) % 33 and kMessages by index, so
// reordering changes who calls and writes. The last three rows are a company alone, a company with
// a mobile, and a first name alone, which exercise PersonName's fallbacks.
const DemoPerson kPeople[] = {
    {L"Alba", L"Brenner", L"", L"+44 7700 900101", L"", L"+44 20 7946 0101", L"Favorites", true},
    {L"Bastian", L"Coyle", L"Harrow & Finch", L"+44 7700 900102", L"+44 20 7946 0102", L"", L"Work", false},
    {L"Cora", L"Delacroix", L"", L"+44 7700 900103", L"", L"", L"Family, Favorites", true},
    {L"Dario", L"Eklund", L"Northgate Freight", L"", L"+44 20 7946 0104", L"", L"Work", false},
    {L"Edda", L"Fairweather", L"", L"+44 7700 900105", L"", L"+44 20 7946 0105", L"", true},
    {L"Fenn", L"Galloway", L"", L"+44 7700 900106", L"", L"", L"Favorites", false},
    {L"Greta", L"Halloran", L"Quillon Press", L"+44 7700 900107", L"+44 20 7946 0107", L"", L"Work, Favorites", true},
    {L"Hugo", L"Ibarra", L"", L"", L"", L"+44 20 7946 0108", L"", false},
    {L"Ines", L"Jarvik", L"", L"+44 7700 900109", L"", L"", L"Family", true},
    {L"Jonas", L"Kestrel", L"Kestrel Joinery", L"+44 7700 900110", L"+44 20 7946 0110", L"", L"", false},
    {L"Kaja", L"Lindqvist", L"", L"+44 7700 900111", L"", L"", L"Favorites", true},
    {L"Leon", L"Marchetti", L"", L"+44 7700 900112", L"", L"+44 20 7946 0112", L"", false},
    {L"Mira", L"Novak", L"Blue Fern Clinic", L"+44 7700 900113", L"+44 20 7946 0113", L"", L"Work", true},
    {L"Niall", L"O'Dowd", L"", L"+44 7700 900114", L"", L"", L"", false},
    {L"Odile", L"Pereira", L"", L"+44 7700 900115", L"", L"", L"Family", false},
    {L"Piet", L"Quarles", L"", L"+44 7700 900116", L"", L"", L"Favorites", true},
    {L"Rhea", L"Sandoval", L"Sandoval Studio", L"+44 7700 900117", L"+44 20 7946 0117", L"", L"Work", false},
    {L"Soren", L"Thorne", L"", L"+44 7700 900118", L"", L"+44 20 7946 0118", L"", false},
    {L"Tamsin", L"Ulrich", L"", L"+44 7700 900119", L"", L"", L"", true},
    {L"Ugo", L"Varga", L"Varga Motors", L"", L"+44 20 7946 0120", L"", L"Work", false},
    {L"Vera", L"Whitlock", L"", L"+44 7700 900121", L"", L"", L"Favorites", false},
    {L"Wim", L"Xander", L"", L"+44 7700 900122", L"", L"", L"", false},
    {L"Yara", L"Yilmaz", L"", L"+44 7700 900123", L"", L"+44 20 7946 0123", L"Family", true},
    {L"Zeno", L"Zabala", L"", L"+44 7700 900124", L"", L"", L"", false},
    {L"Amara", L"Ashby", L"", L"+44 7700 900125", L"", L"", L"", false},
    {L"Bruno", L"Bellamy", L"Bellamy Bakes", L"+44 7700 900126", L"+44 20 7946 0126", L"", L"", false},
    {L"Clio", L"Carver", L"", L"+44 7700 900127", L"", L"", L"Favorites", false},
    {L"Dmitri", L"Dunmore", L"", L"+44 7700 900128", L"", L"", L"", false},
    {L"Elin", L"Easterby", L"", L"", L"", L"+44 20 7946 0129", L"", false},
    {L"Felix", L"Farrow", L"", L"+44 7700 900130", L"", L"", L"", false},
    {L"", L"", L"Riverside Dental", L"", L"+44 20 7946 0131", L"", L"", false},
    {L"", L"", L"City Taxi", L"+44 7700 900132", L"", L"", L"", false},
    {L"Gus", L"", L"", L"+44 7700 900133", L"", L"", L"", false},
};

// Local midnight of today, as UTC.
SYSTEMTIME LocalToday()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Zeroing the time fields gives local midnight; the date stays local, and callers convert it
    // through LocalToUtc.
    now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
    return now;
}

FILETIME LocalDayAt(const SYSTEMTIME& day, int daysBack, int hour, int minute)
{
    // The day is turned into UTC at its midnight, and the offset is added afterwards in plain
    // ticks: daysBack whole days back, then the hour and minute forward. A negative daysBack wraps
    // in unsigned arithmetic and so moves forward, with -1 giving the next day. Across a
    // daylight-saving change, the wall-clock time shifts by the size of the change.
    FILETIME time = LocalToUtc(day);
    ULONGLONG value = Ticks(time) - static_cast<ULONGLONG>(daysBack) * 86400ULL * kTicksPerSecond +
                      (hour * 3600ULL + minute * 60ULL) * kTicksPerSecond;
    return FromTicks(value);
}

// Fourteen times in all: three today, three yesterday, three from three to five days back, two
// earlier this month, two last month and one a year back. The position of each time is the call
// index that DemoCall receives.
std::vector<FILETIME> DemoCallTimes()
{
    SYSTEMTIME today = LocalToday();
    FILETIME now = VelDevNow();
    ULONGLONG midnight = Ticks(LocalToUtc(today));
    ULONGLONG sinceMidnight = Ticks(now) - midnight;
    std::vector<FILETIME> t;
    // Today: spread over the part of the day that has passed.
    for (int i : {1, 3, 6})
        t.push_back(FromTicks(midnight + sinceMidnight * i / 8));
    t.push_back(LocalDayAt(today, 1, 20, 40));  // yesterday
    t.push_back(LocalDayAt(today, 1, 13, 5));
    t.push_back(LocalDayAt(today, 1, 8, 15));
    t.push_back(LocalDayAt(today, 3, 17, 30));  // this week
    t.push_back(LocalDayAt(today, 4, 11, 0));
    t.push_back(LocalDayAt(today, 5, 19, 45));
    // Earlier this month: its first days, or ten days back early in a month.
    SYSTEMTIME first = today;
    first.wDay = 1;
    // After the 8th, the 1st and 2nd of the month are used (-1 is one day forward from the 1st).
    // Earlier in the month those days would crowd the week's calls, so ten and eleven days back
    // are taken instead, which can fall in last month.
    if (today.wDay > 8) {
        t.push_back(LocalDayAt(first, 0, 10, 20));
        t.push_back(LocalDayAt(first, -1, 16, 10));
    } else {
        t.push_back(LocalDayAt(today, 10, 10, 20));
        t.push_back(LocalDayAt(today, 11, 16, 10));
    }
    SYSTEMTIME lastMonth = first;
    // January steps back to December of the year before; the calls land on the 15th and the 20th.
    if (lastMonth.wMonth == 1) {
        lastMonth.wMonth = 12;
        --lastMonth.wYear;
    } else {
        --lastMonth.wMonth;
    }
    lastMonth.wDay = 15;
    t.push_back(LocalDayAt(lastMonth, 0, 9, 30));
    t.push_back(LocalDayAt(lastMonth, -5, 18, 0));
    SYSTEMTIME lastYear = first;
    // A year back, on the 10th of this month.
    --lastYear.wYear;
    lastYear.wDay = 10;
    t.push_back(LocalDayAt(lastYear, 0, 14, 25));
    return t;
}

std::wstring PersonName(const DemoPerson& demoPerson)
{
    std::wstring name = demoPerson.first;
    // First and last names are joined by a space when both are there, and either is used alone
    // otherwise. The company is used when there is no name: {"Gus", ""} gives "Gus", and Riverside
    // Dental's row gives "Riverside Dental".
    if (demoPerson.last[0])
        name += (name.empty() ? L"" : L" ") + std::wstring(demoPerson.last);
    return name.empty() ? std::wstring(demoPerson.company) : name;
}

void SeedPeople(VelDevStoreData& storeData, std::vector<std::pair<DWORD, DWORD>>* pictures)
{
    std::vector<DWORD> ids;
    for (const DemoPerson& demoPerson : kPeople) {
        VelDevContact contact;
        contact.firstName = demoPerson.first;
        contact.lastName = demoPerson.last;
        contact.company = demoPerson.company;
        contact.mobile = demoPerson.mobile;
        contact.work = demoPerson.work;
        contact.home = demoPerson.home;
        contact.categories = demoPerson.categories;
        DWORD id = storeData.AddContact(contact);
        ids.push_back(id);
        // The portrait seed is the person's one-based position in kPeople, not the store id: Alba
        // gets 1 and Cora gets 3.
        if (demoPerson.picture)
            pictures->push_back(std::make_pair(id, static_cast<DWORD>(ids.size())));
    }
}

// The i-th call of the log, at the given time: most from a contact, one
// withheld and one from a number no contact has.
VelDevCall DemoCall(size_t i, const FILETIME& time)
{
    const DWORD directions[] = {kDevCallMissed,   kDevCallIncoming, kDevCallOutgoing, kDevCallIncoming,
                                kDevCallOutgoing, kDevCallMissed,   kDevCallOutgoing};
    // Five and thirty-three share no factor, so each of the first 33 calls gets a different
    // person: call 1 is Fenn and call 6 is Riverside Dental.
    const DemoPerson& demoPerson = kPeople[(i * 5) % (sizeof kPeople / sizeof kPeople[0])];
    VelDevCall call;
    call.direction = directions[i % 7];
    call.start = time;
    // Missed calls have no length; the others last 40 seconds plus (i * 37) % 600, so call 1 lasts
    // 77 seconds.
    ULONGLONG length = call.direction == kDevCallMissed ? 0 : (40 + i * 37 % 600);
    call.end = FromTicks(Ticks(call.start) + length * kTicksPerSecond);
    call.flags = call.direction == kDevCallMissed ? 0x4 : 0x6;
    // Call 4 leaves number, name and name type unset.
    if (i == 4) {
        // A withheld number: no number and no name.
    } else if (i == 8) {
        call.number = VelDevOptText(L"+44 7700 900999");  // someone not in the contacts
    } else {
        // The person's first number in the order mobile, work, home is used, and the name-type
        // letter names the same field. Riverside Dental is called on its work number with type
        // "w".
        const wchar_t* number =
            demoPerson.mobile[0] ? demoPerson.mobile : (demoPerson.work[0] ? demoPerson.work : demoPerson.home);
        call.number = VelDevOptText(number);
        call.name = VelDevOptText(PersonName(demoPerson));
        call.nameType = VelDevOptText(demoPerson.mobile[0] ? L"m" : (demoPerson.work[0] ? L"w" : L"h"));
    }
    return call;
}

void SeedCalls(VelDevStoreData& storeData)
{
    std::vector<FILETIME> times = DemoCallTimes();
    // Times and calls share the index, so both the direction cycle and the person follow from the
    // slot in DemoCallTimes.
    for (size_t i = 0; i < times.size(); ++i)
        storeData.AddCall(DemoCall(i, times[i]));
}

// person indexes kPeople; minutesAgo counts back from the moment of seeding.
struct DemoSms {
    int person;
    bool received;
    bool read;
    DWORD minutesAgo;
    const wchar_t* text;
};

// The texts include a CR LF pair and a tab, so views meet control characters; person 31 is City
// Taxi.
const DemoSms kMessages[] = {
    {0, true, false, 12, L"Are we still on for lunch at one?"},
    {2, true, false, 95, L"Landed. Taxi queue is endless,\r\ncall you from the hotel."},
    {0, false, true, 100, L"Yes! See you at the corner place."},
    {6, true, true, 60 * 20, L"Proofs are on your desk.\tPages 4-9 need a look."},
    {10, true, true, 60 * 30, L"Happy birthday!! Cake tonight?"},
    {10, false, true, 60 * 29, L"Thank you! Cake always."},
    {12, true, false, 60 * 24 * 3, L"Your appointment is confirmed for Thursday 10:30."},
    {8, false, true, 60 * 24 * 4, L"Sunday dinner at Mum's, bring the salad bowl back please"},
    {15, true, true, 60 * 24 * 12, L"Left my umbrella in your car, no rush."},
    {31, true, true, 60 * 24 * 40, L"Your driver is outside."},
    {3, false, true, 60 * 24 * 45, L"Invoice sent, thanks for the quick turnaround."},
};

void SeedMessages(VelDevStoreData& storeData)
{
    for (const DemoSms& demoSms : kMessages) {
        const DemoPerson& demoPerson = kPeople[demoSms.person];
        std::wstring name = PersonName(demoPerson);
        VelDevMessage message;
        message.text = demoSms.text;
        message.hasDeliveryTime = true;
        // Delivery time and flags are marked present, so every demo message has both; flags is 1
        // for read and 0 for unread.
        message.deliveryTime = MinutesAgo(demoSms.minutesAgo);
        message.hasFlags = true;
        message.flags = demoSms.read ? 1 : 0;
        // A received message names its sender, and a sent one names a single recipient, in each
        // case with the person's mobile as the address.
        if (demoSms.received) {
            message.folder = kDevSmsInbox;
            message.senderName = name;
            message.senderAddress = demoPerson.mobile;
        } else {
            message.folder = kDevSmsSent;
            message.recipients.push_back({name, demoPerson.mobile});
        }
        storeData.AddMessage(message);
    }
}

}  // namespace

bool SeedDemo(VelDevStoreData& storeData, std::vector<std::pair<DWORD, DWORD>>* pictures)
{
    // The three lists are emptied first, so nothing earlier survives. pictures is only appended
    // to, and the result is always true.
    storeData.contacts.clear();
    storeData.calls.clear();
    storeData.messages.clear();
    // People go in first, although calls and messages carry names and numbers copied from kPeople
    // rather than contact ids.
    SeedPeople(storeData, pictures);
    SeedCalls(storeData);
    SeedMessages(storeData);
    return true;
}

std::string MakePortrait(DWORD seed, int size)
{
    // Each channel falls in 60..219 and is derived from the seed: seed 1 gives red 113, green 157
    // and blue 89.
    BYTE red = static_cast<BYTE>(60 + (seed * 53) % 160);
    BYTE green = static_cast<BYTE>(60 + (seed * 97) % 160);
    BYTE blue = static_cast<BYTE>(60 + (seed * 29) % 160);
    // BMP rows are padded to a multiple of four bytes: a size of 10 gives 30 bytes of pixels and a
    // stride of 32.
    int stride = (size * 3 + 3) & ~3;
    DWORD pixelBytes = static_cast<DWORD>(stride * size);
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + pixelBytes;
    ih.biSize = sizeof ih;
    ih.biWidth = size;
    // A positive height makes the image bottom-up, so y = 0 is the bottom row. shade falls from
    // 1.0 to about 0.7 as y grows, which darkens the disc toward its top.
    ih.biHeight = size;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = pixelBytes;
    // The headers are written byte for byte from the structs, which the Windows headers pack to
    // the file layout.
    std::string out(reinterpret_cast<const char*>(&fh), sizeof fh);
    out.append(reinterpret_cast<const char*>(&ih), sizeof ih);
    std::string pixels(pixelBytes, '\0');
    // A radius of 0.42 of the size leaves a margin around the disc.
    double centre = (size - 1) / 2.0, radius = size * 0.42;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = x - centre, dy = y - centre;
            bool inside = dx * dx + dy * dy <= radius * radius;
            double shade = 1.0 - 0.3 * y / size;
            BYTE* bytes = reinterpret_cast<BYTE*>(&pixels[y * stride + x * 3]);
            // Pixels are stored blue, green, red. Outside the disc each channel is 230 less an
            // eighth of the colour's value, giving a pale tint of it.
            bytes[0] = inside ? static_cast<BYTE>(blue * shade) : static_cast<BYTE>(230 - blue / 8);
            bytes[1] = inside ? static_cast<BYTE>(green * shade) : static_cast<BYTE>(230 - green / 8);
            bytes[2] = inside ? static_cast<BYTE>(red * shade) : static_cast<BYTE>(230 - red / 8);
        }
    }
    return out + pixels;
}

}  // namespace kldevice
