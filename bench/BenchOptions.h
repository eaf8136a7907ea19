#pragma once
// The benchmark's options as its command line sets them, and the constants every case shares.
#include <cstdint>
#include <string>
#include <vector>

namespace klbench {

const uint32_t kSeed = 20261210;
const double kFrameBudgetMs = 16.7;  // one frame at 60 Hz

struct Options {
    bool smoke = false;
    int repeats = 12;  // at every size; the p95 of fewer than twenty samples is their largest
    int warmup = 2;
    // The contact counts of the fill, keypad and grouping cases; the calls
    // cases run at the same counts.
    std::vector<int> sizes = {1000, 10000, 50000};
    // The contact counts of the start and load cases' store sets; past the
    // last of `sizes` the figures are only reported.
    std::vector<int> loadSizes = {1000, 10000, 50000, 100000};
    int memoryContacts = 10000;
    std::string json = "klbench.json";
    std::string table = "klbench.txt";
    std::string wine = "unknown";
    std::string cpu = "unknown";
    std::string only;  // run only the cases whose names begin with this
    // Set in a process of its own that only measures the heap: "ours" or
    // "peer", and the file it writes its figures to.
    std::string memoryProcess;
    std::string memoryStore;
    std::string memoryOut;

    int Largest() const { return sizes.back(); }
};

Options ParseOptions(int argc, char** argv);

// Whether a case, or a group of cases named by a prefix, is to run.
bool Wants(const Options& o, const std::string& name);

}  // namespace klbench
