#pragma once
// The run's report: the cases a group asked for, the table and the JSON written, every case judged.
#include "BenchOptions.h"
#include "BenchStats.h"

namespace klbench {

// With --only, a group's other cases are left out of the table too.
Report KeptCases(const Report& report, const Options& o);

// Prints the table and writes it and every sample, with the machine's description, where the options say.
void WriteReport(const Report& report, const Options& o);

// Every case must give a number: each that gave none is named on the error
// output. The cases without a number, and those that missed their targets.
struct Verdict {
    int missing = 0;
    int missed = 0;
};
Verdict Judge(const Report& report);

}  // namespace klbench
