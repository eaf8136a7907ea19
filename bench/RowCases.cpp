// The row cases against the platform's list: fill, scroll, grouping, the calls filter.
#include "RowCases.h"

#include <algorithm>

#include "BenchCases.h"
#include "BenchRun.h"
#include "PeerListView.h"
#include "PeerWork.h"
#include "VelCallItem.h"
#include "VelCallListViewItem.h"
#include "VelDateGroupItem.h"
#include "VelDetailItem.h"
#include "VelListView.h"

namespace klbench {

namespace {

const DWORD kFrameMs = 30;  // the fling timer's step on the benchmark's clock
const int kScrollFrames = 300;
const int kFlingFrames = 30;

// One stroke and its fling over our list: the time of each frame, and the
// list's position before the first and after each.
struct Stroke {
    std::vector<double> ours;
    std::vector<int> positions;
};

// A quick stroke of 240 px in six moves, released at speed, then the kinetic
// run on the benchmark's clock; each frame is one input or one fling tick,
// painted and presented.
Stroke StrokeOurs(Screen& screen, VelListView* list, const RECT& listRect, bool down)
{
    Stroke s;
    s.positions.push_back(list->GetScrollPosition());
    const int x = (listRect.left + listRect.right) / 2;
    auto frame = [&](UINT message, WPARAM w, int y) {
        const double start = NowMs();
        ::SendMessageW(screen.Window(), message, w, MAKELPARAM(x, y));
        ::UpdateWindow(screen.Window());
        s.ours.push_back(NowMs() - start);
        s.positions.push_back(list->GetScrollPosition());
    };
    const int step = down ? -40 : 40;
    int y = down ? listRect.bottom - 20 : listRect.top + 260;
    frame(WM_LBUTTONDOWN, MK_LBUTTON, y);
    for (int m = 0; m < 6; ++m) {
        Now() += 10;
        y += step;
        frame(WM_MOUSEMOVE, MK_LBUTTON, y);
    }
    Now() += 5;
    frame(WM_LBUTTONUP, 0, y);
    for (int f = 0; f < kFlingFrames && list->IsScrolling(); ++f) {
        Now() += kFrameMs;
        const double start = NowMs();
        VelTimerEventArgs tick(list->GetTimerId());
        list->OnTimer(&tick);
        ::UpdateWindow(screen.Window());
        s.ours.push_back(NowMs() - start);
        s.positions.push_back(list->GetScrollPosition());
    }
    list->StopScrolling();
    return s;
}

// The peer scrolled by the same steps as ours, each timed.
std::vector<double> ReplayOnPeer(PeerListView& peer, const std::vector<int>& positions)
{
    peer.BringToTop();
    std::vector<double> theirs;
    for (size_t i = 1; i < positions.size(); ++i) {
        const double start = NowMs();
        peer.ScrollBy(positions[i] - positions[i - 1]);
        theirs.push_back(NowMs() - start);
    }
    return theirs;
}

// The next stroke's way: back from either end, and turned now and then between.
bool NextStrokeDown(VelListView* list, const RECT& listRect, int run, bool down)
{
    const int position = list->GetScrollPosition();
    if (position <= 0)
        return true;
    if (position + (listRect.bottom - listRect.top) >= list->GetContentHeight() - 10)
        return false;
    return run % 8 == 7 ? !down : down;
}

// The peer's calls newest first, as ours shows them, with their date labels.
PeerCalls MakePeerCalls(const std::vector<RowPtr>& rows, const RowTexts& texts, size_t count)
{
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CompareItemsByDate(rows[a], rows[b]); });
    PeerCalls calls;
    for (size_t i : order) {
        const VelCallItem* call = static_cast<VelCallListViewItem*>(rows[i].get())->GetCall();
        calls.first.push_back(texts.first[i]);
        calls.second.push_back(texts.second[i]);
        const std::vector<std::pair<std::wstring, std::wstring>> keys = DateGroupKey(rows[i].get());
        calls.labels.push_back(keys.empty() ? std::wstring() : keys.front().first);
        calls.missed.push_back(IsMissedCall(rows[i].get()) ? 1 : 0);
        calls.outgoing.push_back(call->IsOutgoing() ? 1 : 0);
    }
    return calls;
}

void FillCases(Report& report, const Options& o, Screen& screen, const RowData& data, Growth& growth)
{
    for (int size : o.sizes)
        if (Wants(o, "fill.contacts."))
            FillCase(report, o, screen, VelMainView::kContactsPageId, "fill.contacts", data.contactRows,
                     data.contactTexts, size_t(size), LimitAt(size_t(size), 1, 1.5), growth);
    for (int size : o.sizes)
        if (Wants(o, "fill.calls."))
            FillCase(report, o, screen, VelMainView::kCallsPageId, "fill.calls", data.callRows, data.callTexts,
                     size_t(size), -1, growth);
}

// Every case that fills the screen's lists, in the order that leaves each
// starting from the state the one before left.
void ScreenCases(Report& report, const Options& o, Screen& screen, const RowData& data, Growth& growth)
{
    FillCases(report, o, screen, data, growth);
    Empty(screen.List(VelMainView::kCallsPageId));
    if (Wants(o, "scroll."))
        ScrollCase(report, o, screen, data.contactRows, data.contactTexts,
                   std::min(data.contactRows.size(), size_t(o.memoryContacts)));
    for (int size : o.sizes)
        if (Wants(o, "keypad."))
            KeypadCase(report, o, screen, data.contactRows, data.contacts, size_t(size), growth);
    for (int size : o.sizes)
        if (Wants(o, "grouping."))
            GroupingCase(report, o, screen, data.contactRows, data.contacts, size_t(size), growth);
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    Empty(screen.List(VelMainView::kContactsPageId));
    for (int size : o.sizes)
        if (Wants(o, "calls."))
            CallFilterCase(report, o, screen, data.callRows, data.callTexts, size_t(size), growth);
    screen.ShowFirstStates(VelMainView::kCallsPageId);
    Empty(screen.List(VelMainView::kCallsPageId));
}

}  // namespace

// Our fill: the rows into the list in one loading cycle against the
// platform's list with the same rows, owner data (the peer) and inserted
// one by one (a reference, up to 10,000 rows: far slower past them).
void FillCase(Report& report, const Options& o, Screen& screen, int page, const std::string& name,
              const std::vector<RowPtr>& rows, const RowTexts& texts, size_t count, double ratio, Growth& growth)
{
    screen.ShowFirstStates(page);
    const RECT listRect = screen.ListRect(page);
    RowTexts shown = texts.Head(count);
    PeerListView ownerData(PeerListView::Kind::kOwnerData, ScreenRect(), listRect);
    std::unique_ptr<PeerListView> inserted;
    if (count <= 10000) {
        inserted.reset(new PeerListView(PeerListView::Kind::kInserted, ScreenRect(), listRect));
        inserted->SetRows(&shown.first, &shown.second);
    }
    ownerData.SetRows(&shown.first, &shown.second);
    CaseResult r;
    r.name = name + "." + std::to_string(count);
    r.unit = "ms";
    for (int i = 0; i < o.warmup + o.repeats; ++i) {
        const double a = FillOurs(screen, screen.List(page), rows, count);
        const double b = FillPeer(ownerData);
        const double c = inserted ? FillPeer(*inserted) : -1;
        if (i < o.warmup)
            continue;
        r.ours.Add(a);
        r.peer.Add(b);
        if (c >= 0)
            r.reference.Add(c);
    }
    PeerTarget(r, ratio);
    screen.BringToTop();
    report.Add(r);
    growth.Note(name, int(count), r);
}

// A fling over the contacts: a posted drag, then the kinetic run. The
// positions after each frame are replayed on the peer.
void ScrollCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                const RowTexts& texts, size_t count)
{
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    VelListView* list = screen.List(VelMainView::kContactsPageId);
    FillOurs(screen, list, rows, count);
    const RECT listRect = screen.ListRect(VelMainView::kContactsPageId);
    RowTexts shown = texts.Head(count);
    PeerListView peer(PeerListView::Kind::kOwnerData, ScreenRect(), listRect);
    peer.SetRows(&shown.first, &shown.second);
    peer.Fill();

    CaseResult r;
    r.name = "scroll.contacts." + std::to_string(count);
    r.unit = "ms/frame";
    int frames = 0;
    bool down = true;
    for (int run = 0; frames < kScrollFrames || run < o.warmup + 10; ++run) {
        if (o.smoke && run > 0)
            break;
        screen.BringToTop();
        const Stroke stroke = StrokeOurs(screen, list, listRect, down);
        down = NextStrokeDown(list, listRect, run, down);
        const std::vector<double> theirs = ReplayOnPeer(peer, stroke.positions);
        if (run < o.warmup)
            continue;
        for (double v : stroke.ours)
            r.ours.Add(v);
        for (double v : theirs)
            r.peer.Add(v);
        frames += int(stroke.ours.size());
    }
    r.target = "p95 <= 2 ms, <= 0.25x peer";
    r.met = r.ours.P95() <= 2 && r.ours.Median() <= 0.25 * r.peer.Median();
    report.Add(r);
    list->ScrollTo(0, false);
    screen.BringToTop();
}

// The contacts tab tapped while current, through its three groupings and
// back to by name, each switch to the presented frame, against the peer
// regrouping its list the same way.
void GroupingCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                  const std::vector<VelContactItem*>& items, size_t count, Growth& growth)
{
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    FillOurs(screen, screen.List(VelMainView::kContactsPageId), rows, count);
    const PeerContacts contacts = MakePeerContacts(items, count);
    PeerListView peerList(PeerListView::Kind::kOwnerData, ScreenRect(), screen.ListRect(VelMainView::kContactsPageId));
    peerList.SetRows(&contacts.names, &contacts.numbers);
    PeerShown peer(peerList);
    PeerByName(contacts, peer);
    struct Switch {
        const char* name;
        void (*peer)(const PeerContacts&, PeerShown&);
    };
    const Switch switches[] = {{"name-to-company", &PeerByCompany},
                               {"company-to-category", &PeerByCategory},
                               {"category-to-name", [](const PeerContacts& c, PeerShown& s) { PeerByName(c, s); }}};
    CaseResult r[3];
    for (int s = 0; s < 3; ++s) {
        r[s].name = std::string("grouping.") + switches[s].name + "." + std::to_string(count);
        r[s].unit = "ms";
    }
    for (int i = 0; i < o.warmup + o.repeats; ++i) {
        for (int s = 0; s < 3; ++s) {
            screen.BringToTop();
            const double ours = screen.TapTab(VelMainView::kContactsPageId);
            peerList.BringToTop();
            const double start = NowMs();
            switches[s].peer(contacts, peer);
            const double theirs = NowMs() - start;
            if (i < o.warmup)
                continue;
            r[s].ours.Add(ours);
            r[s].peer.Add(theirs);
        }
    }
    for (int s = 0; s < 3; ++s) {
        PeerTarget(r[s], LimitAt(count, 1, 1));
        report.Add(r[s]);
        growth.Note(std::string("grouping.") + switches[s].name, int(count), r[s]);
    }
    screen.BringToTop();
}

// The calls tab tapped while current, through its four filters and back to
// every call, against the peer filtering its list the same way.
void CallFilterCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                    const RowTexts& texts, size_t count, Growth& growth)
{
    screen.ShowFirstStates(VelMainView::kCallsPageId);
    FillOurs(screen, screen.List(VelMainView::kCallsPageId), rows, count);
    const PeerCalls calls = MakePeerCalls(rows, texts, count);
    PeerListView peerList(PeerListView::Kind::kOwnerData, ScreenRect(), screen.ListRect(VelMainView::kCallsPageId));
    peerList.SetRows(&calls.first, &calls.second);
    PeerShown peer(peerList);
    PeerCallFilter(calls, 0, peer);
    CaseResult r;
    r.name = "calls.filter." + std::to_string(count);
    r.unit = "ms";
    for (int i = 0; i < o.warmup + o.repeats; ++i) {
        for (int filter = 1; filter <= 4; ++filter) {
            screen.BringToTop();
            const double ours = screen.TapTab(VelMainView::kCallsPageId);
            peerList.BringToTop();
            const double start = NowMs();
            PeerCallFilter(calls, filter % 4, peer);
            const double theirs = NowMs() - start;
            if (i < o.warmup)
                continue;
            r.ours.Add(ours);
            r.peer.Add(theirs);
        }
    }
    PeerTarget(r, LimitAt(count, 1, 1));
    r.note = "every filter switch: all, outgoing, incoming, missed, all";
    report.Add(r);
    growth.Note("calls.filter", int(count), r);
    screen.BringToTop();
}

void RowCases(Report& report, const Options& o, QuietWindow& quiet)
{
    RowData data;
    ReadContacts(o, quiet, data);
    ReadCases(report, o, quiet);
    ReadCalls(o, data);
    MakeRows(data);
    Growth growth;
    {
        Screen screen;
        ScreenCases(report, o, screen, data, growth);
        if (Wants(o, "leaks."))
            LeakCases(report, o, screen, data, quiet);
    }
    growth.AddTo(report);
}

}  // namespace klbench
