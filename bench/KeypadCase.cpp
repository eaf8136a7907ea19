// The keypad search case: the keypad opened over the contacts and keys typed, against the peer.
#include "RowCases.h"

#include <algorithm>

#include "BenchRun.h"
#include "PeerListView.h"
#include "PeerWork.h"
#include "VelControlCore.h"
#include "VelKeypad.h"
#include "VelKeypadButton.h"
#include "VelListView.h"
#include "VelWindowMessages.h"

namespace klbench {

namespace {

const int kKeypadRounds = 40;  // the first key and the clear key come once a round

enum KeyKind { kOpen, kFirst, kLater, kBackspace, kClear, kOpenFirst, kKinds };
const char* const kKindNames[kKinds] = {"open", "first", "later", "backspace", "clear", "open-and-first-key"};

// Seven digits that spell the start of a name in the list, past its first third.
std::wstring SearchWord(const PeerContacts& contacts, size_t count)
{
    std::wstring word;
    for (size_t i = count / 3; i < count && word.size() < 7; ++i) {
        const std::wstring& digits = contacts.nameDigits[i];
        if (digits.find(L'.') >= 7 && digits.size() >= 7)
            word = digits.substr(0, 7);
    }
    return word.size() < 7 ? L"5278436" : word;
}

// The rounds of one size: ours and the peer side by side, and the figures of each kind of step.
class KeypadRun {
public:
    KeypadRun(Screen& screen, const std::vector<RowPtr>& rows, const std::vector<VelContactItem*>& items, size_t count)
        : m_screen(screen), m_rows(rows), m_count(count), m_list(screen.List(VelMainView::kContactsPageId)),
          m_keypad(screen.view->GetKeypad()), m_contacts(MakePeerContacts(items, count)),
          m_closedRect(screen.ListRect(VelMainView::kContactsPageId)), m_openRect(OpenedRect()),
          m_peerList(PeerListView::Kind::kOwnerData, ScreenRect(), m_openRect), m_peer(m_peerList),
          m_word(SearchWord(m_contacts, count))
    {
        m_peerList.SetRows(&m_contacts.names, &m_contacts.numbers);
        PeerByName(m_contacts, m_peer, &m_contacts.byName, &m_contacts.byNameLabels);
        for (int k = 0; k < kKinds; ++k) {
            m_results[k].name = std::string("keypad.") + kKindNames[k] + "." + std::to_string(count);
            m_results[k].unit = k == kOpen || k == kOpenFirst ? "ms" : "ms/key";
        }
    }

    void OpenKeypad(bool open)
    {
        Dock(!open);
        Settle(m_screen.Window());
    }

    // A contact changed since the last search, the keypad opened over the
    // list, the word typed, two backspaces and the clear key.
    void Round(int round, bool kept)
    {
        m_kept = kept;
        OpenKeypad(false);
        const size_t changed = size_t(round) * 7919 % m_count;
        m_list->RefreshItem(m_rows[changed].get());
        // The peer's rows read the changed contact again.
        m_contacts.nameDigits[changed] = Digits(m_contacts.names[changed]);
        m_contacts.numberDigits[changed] = Digits(m_contacts.numbers[changed]);
        TimeOpen();
        std::wstring typed;
        for (wchar_t d : m_word) {
            typed += d;
            Press(typed.size() == 1 ? kFirst : kLater, KeyPosition(d), typed);
        }
        for (int b = 0; b < 2; ++b) {
            typed.pop_back();
            Press(kBackspace, VelKeypad::kBackspaceKeyId, typed);
        }
        typed.clear();
        Press(kClear, 0, typed);
    }

    // The keys: at most 5 ms at 10,000 and 8 at 50,000; the open and the
    // first key after it together within one frame at 50,000.
    void AddTo(Report& report, Growth& growth)
    {
        for (int k = 0; k < kKinds; ++k) {
            CaseResult& r = m_results[k];
            const double limit = k == kOpenFirst ? LimitAt(m_count, -1, kFrameBudgetMs)
                                 : k == kOpen    ? -1
                                                 : LimitAt(m_count, 5, 8);
            r.peerRequired = true;
            if (limit < 0) {
                SetReported(r);
            } else {
                r.target = "p95 <= " + Figure(limit) + " ms";
                r.met = r.ours.P95() <= limit;
            }
            if (k == kOpenFirst)
                r.note = "each round's open and first key added";
            report.Add(r);
            growth.Note(std::string("keypad.") + kKindNames[k], int(m_count), r);
        }
    }

private:
    // As a tap's handler runs it: inside a dispatch, whose end applies what
    // the controls' changes did to the window's regions at once.
    void Dock(bool docked)
    {
        VelDispatchScope tap(VelControlCore::Instance);
        m_keypad->SetDocked(docked, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    }

    RECT OpenedRect()
    {
        OpenKeypad(true);
        return m_screen.ListRect(VelMainView::kContactsPageId);
    }

    // The open, timed: what it does with the change. The peer's list shrinks
    // to the same height and repaints.
    void TimeOpen()
    {
        m_peerList.SetListRect(m_closedRect);
        m_screen.BringToTop();
        double start = NowMs();
        OpenKeypad(true);
        m_openOurs = NowMs() - start;
        m_peerList.BringToTop();
        start = NowMs();
        m_peerList.SetListRect(m_openRect);
        m_openTheirs = NowMs() - start;
        m_screen.BringToTop();
        Keep(kOpen, m_openOurs, m_openTheirs);
    }

    // One key to the presented frame; the peer filters its rows by the same digits and repaints them.
    void Press(KeyKind kind, int position, const std::wstring& typed)
    {
        const double pressed = NowMs();
        {
            VelDispatchScope tap(VelControlCore::Instance);
            if (kind == kClear) {
                m_screen.view->ClearKeypadSearch(m_keypad, nullptr);
            } else {
                VelKeypadButtonEventArgs args(m_keypad->GetKey(position));
                m_screen.view->OnKeypadButton(m_keypad, &args);
            }
        }
        ::UpdateWindow(m_screen.Window());
        const double ours = NowMs() - pressed;
        m_peerList.BringToTop();
        const double peerPressed = NowMs();
        PeerKeypad(m_contacts, typed, m_peer);
        const double theirs = NowMs() - peerPressed;
        m_screen.BringToTop();
        Keep(kind, ours, theirs);
        if (kind == kFirst)
            Keep(kOpenFirst, m_openOurs + ours, m_openTheirs + theirs);
    }

    void Keep(KeyKind kind, double ours, double theirs)
    {
        if (!m_kept)
            return;
        m_results[kind].ours.Add(ours);
        m_results[kind].peer.Add(theirs);
    }

    Screen& m_screen;
    const std::vector<RowPtr>& m_rows;
    size_t m_count;
    VelListView* m_list;
    VelKeypad* m_keypad;
    PeerContacts m_contacts;
    RECT m_closedRect, m_openRect;
    PeerListView m_peerList;
    PeerShown m_peer;
    std::wstring m_word;
    CaseResult m_results[kKinds];
    bool m_kept = false;
    double m_openOurs = 0, m_openTheirs = 0;
};

}  // namespace

// The keypad search as a user meets it: a contact changed since the last
// search, then the keypad opened over the list (timed: what the open does
// with the change), then seven keys that spell the start of a name in the
// list, two backspaces and the clear key, each to the presented frame.
void KeypadCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                const std::vector<VelContactItem*>& items, size_t count, Growth& growth)
{
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    FillOurs(screen, screen.List(VelMainView::kContactsPageId), rows, count);
    KeypadRun run(screen, rows, items, count);
    // The p95 of a dozen samples is their largest: enough rounds that what
    // comes once a round (the open, the first key, the clear key) has a
    // percentile of its own.
    const int rounds = o.smoke ? o.repeats : std::max(o.repeats, kKeypadRounds);
    for (int i = 0; i < o.warmup + rounds; ++i)
        run.Round(i, i >= o.warmup);
    run.OpenKeypad(false);
    run.AddTo(report, growth);
}

}  // namespace klbench
