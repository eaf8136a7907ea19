// klbench: the lists against the platform's own list control, alternated in
// one process. See tools/bench.sh for how it is run and what it writes.
#include <windows.h>
#include <objbase.h>

#include <cstdio>

#include "BenchCases.h"
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchRun.h"
#include "BenchStats.h"
#include "QuietWindow.h"
#include "VelApplication.h"
#include "VelControlCore.h"
#include "VelDevStore.h"
#include "VelLocalizedStrings.h"
#include "VelThemeLibrary.h"

using namespace klbench;

namespace {

// Every group of cases the options ask for, in the order they always run.
Report RunCases(const Options& o)
{
    Report report;
    QuietWindow quiet;
    if (Wants(o, "read.") || Wants(o, "fill.") || Wants(o, "scroll.") || Wants(o, "keypad.") || Wants(o, "grouping.") ||
        Wants(o, "calls.") || Wants(o, "leaks.") || Wants(o, "growth."))
        RowCases(report, o, quiet);
    if (Wants(o, "memory."))
        MemoryCases(report, o);
    if (Wants(o, "machine."))
        MachineStallCase(report, o);
    if (Wants(o, "start.") || Wants(o, "load.") || Wants(o, "growth."))
        StartAndLoadCases(report, o);
    return KeptCases(report, o);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv);
    ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    VelApplication app(L"Velmora KL benchmark");
    LoadLanguage(L"English");
    if (!LoadTheme(L"Silver")) {
        std::fprintf(stderr, "klbench: the Silver theme is missing\n");
        return 2;
    }
    VelControlCore::SetTickSource(&FakeTick);
    if (!o.memoryProcess.empty()) {
        const bool measured = MemoryProcessMain(o);
        VelControlCore::SetTickSource(nullptr);
        ::CoUninitialize();
        return measured ? 0 : 1;
    }
    VelDevRemoveTree(RunFolder());
    const double start = NowMs();
    const Report report = RunCases(o);
    VelControlCore::SetTickSource(nullptr);
    VelDevRemoveTree(RunFolder());

    WriteReport(report, o);
    const Verdict verdict = Judge(report);
    std::printf("\nklbench: %zu cases in %.0f s; %d gave no number; %d missed their targets%s\n",
                report.Results().size(), (NowMs() - start) / 1000, verdict.missing, verdict.missed,
                o.smoke ? " (a smoke run: its timings mean nothing)" : "");
    ::CoUninitialize();
    return verdict.missing ? 1 : 0;
}
