// The memory cases, each side measured in a fresh process of its own.
#include <cstdio>
#include <cstdlib>

#include "BenchCases.h"
#include "BenchData.h"
#include "BenchRows.h"
#include "BenchRun.h"
#include "BenchScreen.h"
#include "CaseTargets.h"
#include "PeerListView.h"
#include "PeerWork.h"
#include "ProcessCounters.h"
#include "QuietWindow.h"
#include "VelContactItem.h"
#include "VelContactListViewItem.h"
#include "VelDevStore.h"
#include "VelGroupItem.h"
#include "VelKeypad.h"
#include "VelKeypadButton.h"
#include "VelListView.h"
#include "VelPoomSession.h"

namespace klbench {

// Each side runs in a process of its own so that neither finds a heap that
// earlier cases grew and left free.
namespace {

// One side's figures, as its process writes them for the run.
struct MemoryFigures {
    double heap = -1, privateBytes = -1;  // per contact
    std::string note;
};

void WriteMemoryFigures(const std::string& path, const MemoryFigures& f)
{
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fprintf(out, "%.3f\n%.3f\n%s\n", f.heap, f.privateBytes, f.note.c_str());
        std::fclose(out);
    }
}

MemoryFigures ReadMemoryFigures(const std::wstring& path)
{
    MemoryFigures f;
    const std::string text = ReadFileText(path);
    const size_t first = text.find('\n');
    const size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
    if (second == std::string::npos)
        return f;
    f.heap = std::atof(text.c_str());
    f.privateBytes = std::atof(text.c_str() + first + 1);
    f.note = text.substr(second + 1);
    while (!f.note.empty() && (f.note.back() == '\n' || f.note.back() == '\r'))
        f.note.pop_back();
    return f;
}

// The heap and private bytes of the process when a side began, after the
// contacts session opened and after the contacts were read.
struct MemoryBase {
    size_t heapBefore, privateBefore, heapSession, heapRead;
    double count;

    double PerContact(size_t to, size_t from) const { return (double(to) - double(from)) / count; }
};

// The peer: the same contacts read, their texts and keypad digits kept in its
// rows by name, shown by the platform's list.
MemoryFigures PeerSide(std::vector<VelContactItem*>& items, const MemoryBase& base, const RECT& listRect)
{
    MemoryFigures f;
    PeerContacts* contacts = new PeerContacts(MakePeerContacts(items, items.size()));
    for (VelContactItem* item : items)
        delete item;
    items.clear();
    PeerListView* peer = new PeerListView(PeerListView::Kind::kOwnerData, ScreenRect(), listRect);
    peer->SetRows(&contacts->names, &contacts->numbers);
    const size_t heapTexts = ProcessCounters::HeapBytes();
    PeerShown* shown = new PeerShown(*peer);
    PeerByName(*contacts, *shown, &contacts->byName, &contacts->byNameLabels);
    const size_t heapListed = ProcessCounters::HeapBytes();
    f.heap = base.PerContact(heapListed, base.heapBefore);
    f.privateBytes = base.PerContact(ProcessCounters::PrivateBytes(), base.privateBefore);
    char note[320];
    std::snprintf(note, sizeof note, "session %.0f + read and texts %.0f + list by name %.0f",
                  base.PerContact(base.heapSession, base.heapBefore), base.PerContact(heapTexts, base.heapSession),
                  base.PerContact(heapListed, heapTexts));
    f.note = note;
    delete shown;
    delete peer;
    delete contacts;
    return f;
}

// The keypad opened, one key typed and cleared: the search copy the program
// keeps from the first search on.
void SearchOnce(Screen& screen)
{
    VelKeypad* keypad = screen.view->GetKeypad();
    keypad->SetDocked(false, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    Settle(screen.Window());
    VelKeypadButtonEventArgs key(keypad->GetKey(KeyPosition(L'5')));
    screen.view->OnKeypadButton(keypad, &key);
    Settle(screen.Window());
    screen.view->ClearKeypadSearch(keypad, nullptr);
    Settle(screen.Window());
}

// Ours: the contacts' rows made and listed, then the keypad searched once.
MemoryFigures OurSide(Screen& screen, const std::vector<VelContactItem*>& items, std::vector<RowPtr>& rows,
                      const MemoryBase& base)
{
    MemoryFigures f;
    VelListView* list = screen.List(VelMainView::kContactsPageId);
    for (VelContactItem* c : items)
        rows.push_back(RowPtr(new VelContactListViewItem(c)));
    const size_t heapRows = ProcessCounters::HeapBytes();
    FillOurs(screen, list, rows, rows.size());
    const size_t heapListed = ProcessCounters::HeapBytes();
    SearchOnce(screen);
    const size_t heapSearched = ProcessCounters::HeapBytes();
    f.heap = base.PerContact(heapSearched, base.heapBefore);
    f.privateBytes = base.PerContact(ProcessCounters::PrivateBytes(), base.privateBefore);
    screen.view->GetKeypad()->SetDocked(true, VelKeypad::DockChange::Always, VelKeypad::DockMotion::Immediate);
    Empty(list);
    rows.clear();
    Settle(screen.Window());
    const size_t heapReleased = ProcessCounters::HeapBytes();
    char note[320];
    std::snprintf(note, sizeof note,
                  "session %.0f + read %.0f + row %.0f + list %.0f + search %.0f; a row object is %u bytes, a group "
                  "%u; of the read, the session keeps %.0f once the rows are gone",
                  base.PerContact(base.heapSession, base.heapBefore), base.PerContact(base.heapRead, base.heapSession),
                  base.PerContact(heapRows, base.heapRead), base.PerContact(heapListed, heapRows),
                  base.PerContact(heapSearched, heapListed), unsigned(sizeof(VelContactListViewItem)),
                  unsigned(sizeof(VelGroupItem)), base.PerContact(heapReleased, base.heapSession));
    f.note = note;
    return f;
}

// The heap a side holds for n contacts of one store, with the contacts
// session open as the program keeps it. Private bytes beside.
MemoryFigures MemoryProcess(const Options& o, const std::wstring& store)
{
    QuietWindow quiet;
    Screen screen;
    const int n = o.memoryContacts;
    screen.ShowFirstStates(VelMainView::kContactsPageId);
    Settle(screen.Window());
    const RECT listRect = screen.ListRect(VelMainView::kContactsPageId);
    // The benchmark's own vectors are made whole first: the program keeps no such vectors.
    std::vector<VelContactItem*> items;
    items.reserve(size_t(n));
    std::vector<RowPtr> rows;
    rows.reserve(size_t(n));
    StoreScope scope(store);
    MemoryBase base;
    base.heapBefore = ProcessCounters::HeapBytes();
    base.privateBefore = ProcessCounters::PrivateBytes();
    LogonPoom(&quiet);
    base.heapSession = ProcessCounters::HeapBytes();
    ReadTable<VelContactItem>(kContactsTable, n, &items);
    base.heapRead = ProcessCounters::HeapBytes();
    base.count = double(items.size());
    if (base.count <= 0)
        return MemoryFigures();
    const MemoryFigures f =
        o.memoryProcess == "peer" ? PeerSide(items, base, listRect) : OurSide(screen, items, rows, base);
    LogoffPoom();
    return f;
}

}  // namespace

bool MemoryProcessMain(const Options& o)
{
    const MemoryFigures figures = MemoryProcess(o, Widen(o.memoryStore));
    WriteMemoryFigures(o.memoryOut, figures);
    return figures.heap >= 0;
}

void MemoryCases(Report& report, const Options& o)
{
    const int n = o.memoryContacts;
    const std::wstring folder = TempFolder(L"memory-" + std::to_wstring(n));
    BenchData(kSeed + 300).AddContacts(*VelDevStore::OpenAt(folder), n);
    MemoryFigures sides[2];
    const wchar_t* const names[2] = {L"ours", L"peer"};
    for (int side = 0; side < 2; ++side) {
        const std::wstring out = RunFolder() + L"\\memory-" + names[side] + L".txt";
        ::DeleteFileW(out.c_str());
        const std::wstring arguments = std::wstring(L"--memory-process ") + names[side] + L" --memory " +
                                       std::to_wstring(n) + L" --memory-store \"" + folder + L"\" --memory-out \"" +
                                       out + L"\"";
        if (RunToEnd(L"klbench.exe", arguments, 600000))
            sides[side] = ReadMemoryFigures(out);
        else
            std::fprintf(stderr, "klbench: the memory process (%ls) did not end\n", names[side]);
    }
    CaseResult heap;
    heap.name = "memory.heap.contacts." + std::to_string(n);
    heap.unit = "B/contact";
    heap.peerRequired = true;
    CaseResult priv;
    priv.name = "memory.private.contacts." + std::to_string(n);
    priv.unit = "B/contact";
    priv.peerRequired = true;
    if (sides[0].heap >= 0) {
        heap.ours.Add(sides[0].heap);
        priv.ours.Add(sides[0].privateBytes);
    }
    if (sides[1].heap >= 0) {
        heap.peer.Add(sides[1].heap);
        priv.peer.Add(sides[1].privateBytes);
    }
    heap.note = std::to_string(n) + " contacts; a fresh process each side; ours: " + sides[0].note +
                "; the peer: " + sides[1].note;
    heap.target = "<= 512 B/contact, session open, keypad searched";
    heap.met = !heap.ours.values.empty() && heap.ours.Median() <= 512;
    SetReported(priv);
    priv.note = "a fresh process each side";
    report.Add(heap);
    report.Add(priv);
}

}  // namespace klbench
