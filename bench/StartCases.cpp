// The start and load cases: the program started as a user starts it, against a minimal one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "BenchCases.h"
#include "BenchData.h"
#include "BenchRun.h"
#include "CaseTargets.h"
#include "ProgramRuns.h"
#include "VelDevStore.h"

namespace klbench {

namespace {

const DWORD kSettleMs = 1000;  // the pause before each start of the start cases
const char* const kReported = "(reported)";

// A store set of the start and load cases: contacts, calls and messages.
struct StoreSet {
    std::string name;
    std::wstring folder;
    int contacts, calls, messages;  // 0 for the demo set
    bool reported;                  // past the sizes the targets are set for
    int Rows() const { return contacts + calls + messages; }
};

// One set's figures over the rounds.
struct SetResults {
    CaseResult first, loaded, firstRows, tick, answer;
    Samples extra;  // each round's first frame less the minimal program's
    double ticks = 0;
    int answers = 0;

    explicit SetResults(const std::string& set)
    {
        first.name = "start.first-frame." + set;
        loaded.name = "load.all-lists." + set;
        firstRows.name = "load.first-rows." + set;
        tick.name = "load.longest-tick." + set;
        answer.name = "load.answer." + set;
        first.unit = loaded.unit = firstRows.unit = tick.unit = answer.unit = "ms";
    }
};

// One round's starts of a set: the program, the minimal one, and the program probed.
struct RoundRuns {
    Milestones ours, minimal, answered;
};

struct PerRow {
    int rows;
    double ms;
};

// A phone's call log and message store stay far smaller than a large address book.
int CallsFor(int contacts) { return contacts > 10000 ? std::min(contacts * 2 / 5, 20000) : contacts / 2; }

// The answer is probed where a load lasts long enough to feel: from the 50,000 set on.
bool Probed(const Options& o, const StoreSet& set) { return set.contacts >= 50000 || (o.smoke && set.contacts > 0); }

int RepeatsOf(const Options& o, const StoreSet& set)
{
    return o.smoke ? 1 : set.contacts >= 50000 ? std::min(o.repeats, 10) : o.repeats;
}

// The demo set, as the phone's radio and PIM tool writes it, then a set of each load size.
std::vector<StoreSet> MakeStoreSets(const Options& o)
{
    std::vector<StoreSet> sets;
    const std::wstring demo = TempFolder(L"start-demo");
    {
        StoreScope scope(demo);
        if (!RunToEnd(L"kldevice.exe", L"seed", 60000))
            std::fprintf(stderr, "klbench: the demo set was not written\n");
    }
    sets.push_back(StoreSet{"demo", demo, 0, 0, 0, false});
    for (int n : o.loadSizes) {
        StoreSet set{std::to_string(n) + "-" + std::to_string(CallsFor(n)) + "-" + std::to_string(CallsFor(n)),
                     TempFolder(L"load-" + std::to_wstring(n)),
                     n,
                     CallsFor(n),
                     CallsFor(n),
                     n > o.Largest()};
        const double start = NowMs();
        boost::shared_ptr<VelDevStore> store = VelDevStore::OpenAt(set.folder);
        BenchData data(kSeed + 9);
        data.AddContacts(*store, set.contacts);
        data.AddCalls(*store, set.calls);
        data.AddMessages(*store, set.messages);
        std::fprintf(stderr, "klbench: store %s written in %.0f ms\n", set.name.c_str(), NowMs() - start);
        sets.push_back(set);
    }
    return sets;
}

// A start right after another program's end finds the machine as that one
// left it: the later of two starts is faster after a busy run than after an
// idle one. So each start comes after the same pause, and the two take turns
// going first.
RoundRuns StartRound(const Options& o, const StoreSet& set, int round)
{
    const double timeoutMs = o.smoke ? 120000 : 600000;
    const DWORD settleMs = o.smoke ? 0 : kSettleMs;
    RoundRuns runs;
    const bool minimalFirst = round % 2 == 1;
    if (minimalFirst)
        runs.minimal = SettledRun(L"klminimal.exe", set.folder, WaitFor::FirstFrame, timeoutMs, settleMs);
    runs.ours = SettledRun(L"KithLedger.exe", set.folder, WaitFor::AllLoaded, timeoutMs, settleMs);
    if (!minimalFirst)
        runs.minimal = SettledRun(L"klminimal.exe", set.folder, WaitFor::FirstFrame, timeoutMs, settleMs);
    if (Probed(o, set))
        runs.answered =
            SettledRun(L"KithLedger.exe", set.folder, WaitFor::AllLoaded, timeoutMs, settleMs, Probe::Answers);
    return runs;
}

void PrintRound(const Options& o, const StoreSet& set, const RoundRuns& runs)
{
    const Milestones& ours = runs.ours;
    std::fprintf(stderr,
                 "klbench: start %s: first frame %.0f ms (minimal %.0f), first rows %.0f ms, all loaded "
                 "%.0f ms, longest tick %.2f ms of %.0f",
                 set.name.c_str(), ours.firstFrame, runs.minimal.firstFrame, ours.firstRows, ours.allLoaded,
                 ours.longestTick, ours.loaderTicks);
    if (Probed(o, set))
        std::fprintf(stderr, "; longest answer %.2f ms of %d", runs.answered.longestAnswer, runs.answered.answers);
    std::fprintf(stderr, "\n");
}

// A run that never reached its milestone counts as missing, not as a time.
void KeepRound(const RoundRuns& runs, SetResults& r)
{
    const Milestones& ours = runs.ours;
    const Milestones& minimal = runs.minimal;
    if (ours.firstFrame >= 0)
        r.first.ours.Add(ours.firstFrame);
    if (minimal.firstFrame >= 0)
        r.first.peer.Add(minimal.firstFrame);
    if (ours.firstFrame >= 0 && minimal.firstFrame >= 0)
        r.extra.Add(ours.firstFrame - minimal.firstFrame);
    if (ours.allLoaded >= 0)
        r.loaded.ours.Add(ours.allLoaded);
    if (ours.firstRows >= 0 && ours.firstFrame >= 0)
        r.firstRows.ours.Add(ours.firstRows - ours.firstFrame);
    if (ours.longestTick >= 0)
        r.tick.ours.Add(ours.longestTick);
    r.ticks = std::max(r.ticks, ours.loaderTicks);
    if (runs.answered.answers > 0 && runs.answered.allLoaded >= 0) {
        r.answer.ours.Add(runs.answered.longestAnswer);
        r.answers += runs.answered.answers;
    }
}

// Round by round over the sets, so that a busy spell of the machine falls on
// every size alike and the ratios between them hold.
void RunRounds(const Options& o, const std::vector<StoreSet>& sets, std::vector<SetResults>& results)
{
    const int warmup = o.smoke ? 0 : 1;
    int rounds = 0;
    for (const StoreSet& set : sets)
        rounds = std::max(rounds, warmup + RepeatsOf(o, set));
    for (int i = 0; i < rounds; ++i) {
        for (size_t s = 0; s < sets.size(); ++s) {
            if (i >= warmup + RepeatsOf(o, sets[s]))
                continue;
            const RoundRuns runs = StartRound(o, sets[s], i);
            PrintRound(o, sets[s], runs);
            if (i >= warmup)
                KeepRound(runs, results[s]);
        }
    }
}

void AddFirstFrame(Report& report, const StoreSet& set, SetResults& done)
{
    CaseResult& first = done.first;
    first.peerRequired = true;
    if (set.reported) {
        SetReported(first);
    } else {
        first.target = "<= 1.5x the minimal program";
        first.met = !first.ours.values.empty() && !first.peer.values.empty() &&
                    first.ours.Median() <= 1.5 * first.peer.Median();
    }
    if (!done.extra.values.empty()) {
        // Both start a desktop of their own first: what the program adds to that, in time.
        char note[96];
        std::snprintf(note, sizeof note, "%.0f ms more than the minimal program, the median of the rounds",
                      done.extra.Median());
        first.note = note;
    }
    report.Add(first);
}

void AddAllLoaded(Report& report, const StoreSet& set, SetResults& done, std::vector<PerRow>& perRow)
{
    CaseResult& loaded = done.loaded;
    const double limit = set.reported ? -1 : set.contacts >= 50000 ? 8000 : set.contacts >= 10000 ? 1500 : -1;
    loaded.target = limit < 0 ? kReported : "< " + Figure(limit / 1000) + " s";
    loaded.met = !loaded.ours.values.empty() && (limit < 0 || loaded.ours.Median() < limit);
    if (set.contacts && !loaded.ours.values.empty()) {
        if (!set.reported)
            perRow.push_back(PerRow{set.Rows(), loaded.ours.Median()});
        char note[96];
        std::snprintf(note, sizeof note, "%.1f us per row, up to %.0f loader ticks",
                      loaded.ours.Median() * 1000 / set.Rows(), done.ticks);
        loaded.note = note;
    }
    report.Add(loaded);
}

// The first screen must not wait for the whole table, whatever its size; nor
// may one loader tick hold the window for long.
void AddFirstRowsAndTick(Report& report, const StoreSet& set, SetResults& done)
{
    CaseResult& firstRows = done.firstRows;
    CaseResult& tick = done.tick;
    if (set.reported) {
        SetReported(firstRows);
        SetReported(tick);
    } else {
        firstRows.target = "median < 100 ms after the first frame, every run < 150";
        firstRows.met = !firstRows.ours.values.empty() && firstRows.ours.Median() < 100 && firstRows.ours.Max() < 150;
        tick.target = "median <= 8 ms";
        tick.met = !tick.ours.values.empty() && tick.ours.Median() <= 8;
    }
    report.Add(firstRows);
    report.Add(tick);
}

void AddAnswer(Report& report, const Options& o, const StoreSet& set, SetResults& done)
{
    CaseResult& answer = done.answer;
    if (set.reported || o.smoke) {
        SetReported(answer);
    } else {
        answer.target = "median <= " + Figure(kFrameBudgetMs) + " ms, the longest of each load";
        answer.met = !answer.ours.values.empty() && answer.ours.Median() <= kFrameBudgetMs;
    }
    answer.note = std::to_string(answer.ours.values.size()) + " loads of their own, " + std::to_string(done.answers) +
                  " messages answered";
    report.Add(answer);
}

// The time per row at the largest set against the one before it.
void AddPerRowGrowth(Report& report, const std::vector<PerRow>& perRow)
{
    if (perRow.size() < 2)
        return;
    const PerRow& large = perRow.back();
    const PerRow& small = perRow[perRow.size() - 2];
    CaseResult r;
    r.name = "growth.load.per-row";
    r.unit = "x";
    r.ours.Add((large.ms / large.rows) / (small.ms / small.rows));
    r.target = "<= 1.3x";
    r.met = r.ours.Median() <= 1.3;
    char note[128];
    std::snprintf(note, sizeof note, "%d to %d rows; exponent %.2f", small.rows, large.rows,
                  std::log(large.ms / small.ms) / std::log(double(large.rows) / double(small.rows)));
    r.note = note;
    report.Add(r);
}

}  // namespace

// The program started as a user starts it (tools/run.sh), with every store
// set, alternated with the minimal program started and timed the same way:
// its first frame against that one's, and its own loading, timed from
// inside, the program logging its first rows painted and its longest loader
// tick. At the larger sets a third start of each round sends the window a
// message as often as a finger's moves come while the lists load and times
// each answer; it is kept out of the other figures, since the loader gives
// way to each message.
void StartAndLoadCases(Report& report, const Options& o)
{
    const std::vector<StoreSet> sets = MakeStoreSets(o);
    ProgramStartSetting setting;
    if (!setting.ok)
        std::fprintf(stderr, "klbench: the programs' desktop and DPI could not be set\n");
    std::fprintf(stderr, "klbench: programs start in a %ls desktop at %d DPI\n", setting.size.c_str(), setting.dpi);
    std::vector<SetResults> results;
    for (const StoreSet& set : sets)
        results.emplace_back(set.name);
    RunRounds(o, sets, results);
    std::vector<PerRow> perRow;
    for (size_t s = 0; s < sets.size(); ++s) {
        AddFirstFrame(report, sets[s], results[s]);
        AddAllLoaded(report, sets[s], results[s], perRow);
        AddFirstRowsAndTick(report, sets[s], results[s]);
        if (Probed(o, sets[s]))
            AddAnswer(report, o, sets[s], results[s]);
    }
    AddPerRowGrowth(report, perRow);
}

// How long a bare loop of this process loses the processor in a second: the
// machine's own floor under every "every run" timing, the loader's longest
// tick first. Nothing else of the benchmark runs meanwhile.
void MachineStallCase(Report& report, const Options& o)
{
    CaseResult r;
    r.name = "machine.longest-stall";
    r.unit = "ms";
    const int windows = o.smoke ? 1 : 8;
    const double windowMs = o.smoke ? 100 : 1000;
    for (int i = 0; i < windows; ++i) {
        const double start = NowMs();
        double last = start, longest = 0;
        for (double now = start; now - start < windowMs; now = NowMs()) {
            longest = std::max(longest, now - last);
            last = now;
        }
        r.ours.Add(longest);
    }
    SetReported(r);
    r.note = "the longest gap in a bare loop, per second";
    report.Add(r);
}

}  // namespace klbench
