#pragma once
// The benchmark's groups of cases, as its main runs them.
#include "BenchOptions.h"
#include "BenchStats.h"

class QuietWindow;

namespace klbench {

// The cases on rows read in this process: reading, filling, scrolling, the
// keypad search, grouping, the calls filter and leaks.
void RowCases(Report& report, const Options& o, QuietWindow& quiet);
// The heap per contact of ours and of the peer, each side measured in a
// fresh process over the same store.
void MemoryCases(Report& report, const Options& o);
// The process of one side of the memory cases: measures, writes its figures
// where the options say; false when it measured nothing.
bool MemoryProcessMain(const Options& o);
void MachineStallCase(Report& report, const Options& o);
void StartAndLoadCases(Report& report, const Options& o);

}  // namespace klbench
