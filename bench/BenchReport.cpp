// The report written as a table and as JSON, and each case judged for a number and its target.
#include "BenchReport.h"

#include <cmath>
#include <cstdio>

#ifndef KLBENCH_FLAGS
#define KLBENCH_FLAGS ""
#endif

namespace klbench {

namespace {

// A case gives a number when it has its samples, its peer's where it needs
// them, and none is a failed measure.
bool GaveNumber(const CaseResult& r)
{
    bool number = !r.ours.values.empty() && (!r.peerRequired || !r.peer.values.empty());
    for (double v : r.ours.values)
        if (!std::isfinite(v) || (r.unit != "count" && r.unit != "bytes" && r.unit != "exponent" && v < 0))
            number = false;
    return number;
}

void WriteText(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
}

}  // namespace

Report KeptCases(const Report& report, const Options& o)
{
    if (o.only.empty())
        return report;
    Report kept;
    for (const CaseResult& r : report.Results())
        if (Wants(o, r.name) && r.name.size() >= o.only.size())
            kept.Add(r);
    return kept;
}

void WriteReport(const Report& report, const Options& o)
{
    const std::string table = report.Table();
    std::printf("%s", table.c_str());
    const std::string machine = "{\"wine\": \"" + o.wine + "\", \"cpu\": \"" + o.cpu + "\", \"flags\": \"" +
                                std::string(KLBENCH_FLAGS) + "\", \"smoke\": " + (o.smoke ? "true" : "false") +
                                ", \"repeats\": " + std::to_string(o.repeats) +
                                ", \"warmup\": " + std::to_string(o.warmup) + "}";
    WriteText(o.table, table);
    WriteText(o.json, report.Json(machine));
}

Verdict Judge(const Report& report)
{
    Verdict v;
    for (const CaseResult& r : report.Results()) {
        if (!GaveNumber(r)) {
            ++v.missing;
            std::fprintf(stderr, "klbench: %s gave no number\n", r.name.c_str());
        } else if (!r.met) {
            ++v.missed;
        }
    }
    return v;
}

}  // namespace klbench
