// The contacts and calls the row cases fill, read through the stand-ins, and the read cases.
#include "RowCases.h"

#include <cstdio>
#include <functional>

#include "BenchData.h"
#include "BenchRun.h"
#include "QuietWindow.h"
#include "VelCallItem.h"
#include "VelCallListViewItem.h"
#include "VelContactItem.h"
#include "VelContactListViewItem.h"
#include "VelDevStore.h"
#include "VelPoomSession.h"
#include "VelSmsItem.h"
#include "VelSmsStore.h"

namespace klbench {

namespace {

const int kContactPart = 1000;  // contacts are read from stores of this many
const int kCallPart = 1000;
const double kReadBudgetMs = 10000;

// One table of a store seeded for it, read within the budget.
void ReadCase(Report& report, QuietWindow& quiet, const std::string& name, int kind, int n, double budgetMs,
              const std::function<void(VelDevStore&)>& seed)
{
    // The folder name joins the case name and the size, such as "contacts-500"; the wide name is
    // built by widening each char of the narrow one.
    const std::wstring folder = TempFolder(std::wstring(name.begin(), name.end()) + L"-" + std::to_wstring(n));
    // The seeding handle is a temporary that is released at the end of this statement, before the
    // StoreScope for the same folder is made.
    seed(*VelDevStore::OpenAt(folder));
    StoreScope scope(folder);
    CaseResult r;
    r.name = "read." + name + "." + std::to_string(n);
    r.unit = "us/entry";
    int count = 0;
    // Contacts are read inside a POOM logon and messages with the SMS store open; both are undone
    // below, in reverse order, after the read.
    if (kind == kContactsTable)
        LogonPoom(&quiet);
    if (kind == kMessagesTable)
        OpenSmsStore();
    if (kind == kContactsTable)
        r.ours.Add(ReadTable<VelContactItem>(kind, n, nullptr, budgetMs, &count));
    else if (kind == kCallsTable)
        r.ours.Add(ReadTable<VelCallItem>(kind, n, nullptr, budgetMs, &count));
    else
        r.ours.Add(ReadTable<VelSmsItem>(kind, n, nullptr, budgetMs, &count));
    if (kind == kMessagesTable)
        CloseSmsStore();
    if (kind == kContactsTable)
        LogoffPoom();
    r.target = "< 50 us/entry";
    r.met = r.ours.Median() < 50;
    // A count below n means the budget ran out first; the note records, for example, "3000 of
    // 10000 entries read in the budget".
    if (count < n)
        r.note = std::to_string(count) + " of " + std::to_string(n) + " entries read in the budget";
    report.Add(r);
    std::fprintf(stderr, "klbench: %s: %d entries, %.0f us each\n", r.name.c_str(), count, r.ours.Median());
}

}  // namespace

void ReadContacts(const Options& o, QuietWindow& quiet, RowData& data)
{
    const int largest = o.Largest();
    data.contacts.reserve(size_t(largest));
    // This is a rounded-up division: a largest size of 2500 gives 3 parts, of 1000, 1000 and 500
    // contacts (see the min below).
    const int parts = (largest + kContactPart - 1) / kContactPart;
    const double readStart = NowMs();
    for (int part = 0; part < parts; ++part) {
        const int n = std::min(kContactPart, largest - part * kContactPart);
        const std::wstring folder = TempFolder(L"contacts-" + std::to_wstring(part));
        // Each part gets its own seed, and its contacts start at an offset of part times 1000, so
        // part 2 adds contacts from 2000 on.
        BenchData seed(kSeed + uint32_t(part));
        {
            // The store lives only in this block, so its handle is released before the scope and
            // the logon use the folder.
            boost::shared_ptr<VelDevStore> store = VelDevStore::OpenAt(folder);
            seed.AddContacts(*store, n, part * kContactPart);
        }
        StoreScope scope(folder);
        LogonPoom(&quiet);
        // Each part appends to data.contacts, so the vector holds every part's contacts in part
        // order.
        ReadTable<VelContactItem>(kContactsTable, n, &data.contacts);
        LogoffPoom();
        // This is overwritten on each pass, so it ends as the folder of the last part.
        data.lastContactPart = folder;
    }
    std::fprintf(stderr, "klbench: %zu contacts written and read in %.0f ms\n", data.contacts.size(),
                 NowMs() - readStart);
}

void ReadCases(Report& report, const Options& o, QuietWindow& quiet)
{
    // Smoke runs give each table 2000 ms instead of 10,000.
    const double budgetMs = o.smoke ? 2000 : kReadBudgetMs;
    for (int n : o.sizes) {
        // Sizes above 10,000 are skipped, as is every size when no "read." case is wanted.
        if (n > 10000 || !Wants(o, "read."))
            continue;
        ReadCase(report, quiet, "contacts", kContactsTable, n, budgetMs,
                 [&](VelDevStore& store) { BenchData(kSeed).AddContacts(store, n); });
        ReadCase(report, quiet, "calls", kCallsTable, n, budgetMs,
                 [&](VelDevStore& store) { BenchData(kSeed + 77).AddCalls(store, n); });
        ReadCase(report, quiet, "messages", kMessagesTable, n, budgetMs,
                 [&](VelDevStore& store) { BenchData(kSeed + 78).AddMessages(store, n); });
    }
}

void ReadCalls(const Options& o, RowData& data)
{
    const int largest = o.Largest();
    // The bound gives the same count of parts as a rounded-up division: a largest size of 2500
    // runs parts 0, 1 and 2. Calls need no POOM logon.
    for (int part = 0; part * kCallPart < largest; ++part) {
        const int n = std::min(kCallPart, largest - part * kCallPart);
        const std::wstring folder = TempFolder(L"calls-part-" + std::to_wstring(part));
        BenchData(kSeed + 100 + uint32_t(part)).AddCalls(*VelDevStore::OpenAt(folder), n);
        StoreScope scope(folder);
        ReadTable<VelCallItem>(kCallsTable, n, &data.calls);
    }
    std::fprintf(stderr, "klbench: %zu call rows read\n", data.calls.size());
}

void MakeRows(RowData& data)
{
    // Row i wraps item i, so rows and items stay in the same order.
    for (VelContactItem* c : data.contacts)
        data.contactRows.push_back(RowPtr(new VelContactListViewItem(c)));
    for (VelCallItem* c : data.calls)
        data.callRows.push_back(RowPtr(new VelCallListViewItem(c)));
    data.contactTexts = ContactTexts(data.contacts, data.contacts.size());
    for (VelCallItem* c : data.calls) {
        // A call with no name shows its number as the first text; the second text is always the
        // number.
        data.callTexts.first.push_back(c->GetName().empty() ? c->GetNumber() : c->GetName());
        data.callTexts.second.push_back(c->GetNumber());
    }
}

}  // namespace klbench
