// The leak cases: what the process holds after many reloads and detail views.
#include "RowCases.h"

#include <algorithm>
#include <cstring>

#include "BenchRun.h"
#include "ProcessCounters.h"
#include "QuietWindow.h"
#include "VelContactView.h"
#include "VelListView.h"
#include "VelPoomSession.h"

namespace klbench {

namespace {

const int kReloads = 100;

// The contacts and calls lists filled again and again, a thousand rows each at most.
class Reloads {
public:
    Reloads(Screen& screen, const RowData& data)
        : m_screen(screen), m_data(data), m_contacts(screen.List(VelMainView::kContactsPageId)),
          m_calls(screen.List(VelMainView::kCallsPageId)),
          m_contactRows(std::min(size_t(1000), data.contactRows.size())),
          m_callRows(std::min(size_t(1000), data.callRows.size()))
    {
    }

    void Cycle(int times)
    {
        for (int i = 0; i < times; ++i) {
            FillOurs(m_screen, m_contacts, m_data.contactRows, m_contactRows);
            FillOurs(m_screen, m_calls, m_data.callRows, m_callRows);
        }
    }

    // The lists left as a reload leaves them, each emptied and filled once more.
    void Refill()
    {
        Empty(m_contacts);
        FillOurs(m_screen, m_contacts, m_data.contactRows, m_contactRows);
        Empty(m_calls);
        FillOurs(m_screen, m_calls, m_data.callRows, m_callRows);
    }

    void EmptyBoth()
    {
        Empty(m_contacts);
        Empty(m_calls);
    }

private:
    Screen& m_screen;
    const RowData& m_data;
    VelListView* m_contacts;
    VelListView* m_calls;
    size_t m_contactRows, m_callRows;
};

// A contact's detail view opened over its store and closed, `times` times.
void OpenDetails(const RowData& data, QuietWindow& quiet, int times)
{
    StoreScope scope(data.lastContactPart);
    LogonPoom(&quiet);
    for (int i = 0; i < times; ++i) {
        VelContactView* detail = new VelContactView(nullptr, "contact-view");
        detail->Create(nullptr, kVelStyleVisible,
                       VelRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
        detail->ShowContact(data.contacts.back());
        Settle(detail->GetHandle());
        delete detail;
        Pump();
    }
    LogoffPoom();
}

void AddLeaks(Report& report, const ProcessCounters& before, const ProcessCounters& after, int reloads)
{
    struct Leak {
        const char* what;
        double growth;
    };
    const Leak leaks[] = {{"gdi-objects", double(before.gdiFree - after.gdiFree)},
                          {"windows", double(after.windows - before.windows)},
                          {"handles", double(after.handles - before.handles)},
                          {"private-bytes", double(after.privateBytes) - double(before.privateBytes)},
                          {"heap-bytes", double(after.heapBytes) - double(before.heapBytes)}};
    for (const Leak& l : leaks) {
        CaseResult r;
        r.name = std::string("leaks.") + l.what;
        r.unit = std::strstr(l.what, "bytes") ? "bytes" : "count";
        r.ours.Add(l.growth);
        r.target = "zero growth";
        r.met = l.growth <= 0;
        r.note = std::to_string(reloads) + " reloads + " + std::to_string(reloads) + " detail views";
        report.Add(r);
    }
}

}  // namespace

void LeakCases(Report& report, const Options& o, Screen& screen, const RowData& data, QuietWindow& quiet)
{
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    const int reloads = o.smoke ? 3 : kReloads;
    Reloads lists(screen, data);
    // Once before the count, so what a first reload or view makes for good is not counted.
    lists.Cycle(2);
    OpenDetails(data, quiet, 2);
    Settle(screen.Window());
    const ProcessCounters before = ProcessCounters::Read();
    lists.Cycle(reloads);
    OpenDetails(data, quiet, reloads);
    lists.Refill();
    Settle(screen.Window());
    const ProcessCounters after = ProcessCounters::Read();
    AddLeaks(report, before, after, reloads);
    lists.EmptyBoth();
}

}  // namespace klbench
