// The cases' targets and the growth of each case family between its two largest sizes.
#include "CaseTargets.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace klbench {

// A second note for the same family and size replaces the first. A peer median of -1 marks a case
// without peer samples.
void Growth::Note(const std::string& family, int size, const CaseResult& r)
{
    m_points[family][size] = {r.ours.Median(), r.peer.values.empty() ? -1 : r.peer.Median()};
}

// Sizes sort ascending in the map, so rbegin is the largest size and the next entry the one below
// it. For example, 2 ms at 10,000 and 10 ms at 50,000 give ln(5)/ln(5)=1, which is linear growth.
// The peer's exponent is added only when both of its medians are positive.
void Growth::AddTo(Report& report) const
{
    for (const auto& family : m_points) {
        if (family.second.size() < 2)
            continue;
        auto large = family.second.rbegin();
        auto small = std::next(large);
        const double sizes = std::log(double(large->first) / double(small->first));
        CaseResult r;
        r.name = "growth." + family.first;
        r.unit = "exponent";
        r.ours.Add(std::log(large->second.first / small->second.first) / sizes);
        if (large->second.second > 0 && small->second.second > 0)
            r.peer.Add(std::log(large->second.second / small->second.second) / sizes);
        r.target = "(reported)";
        r.met = true;
        r.note = std::to_string(small->first) + " to " + std::to_string(large->first);
        report.Add(r);
    }
}

// For example, 20,000 takes the 10,000 limit, and any size from 50,000 up takes the 50,000 one; -1
// means no limit.
double LimitAt(size_t n, double at10k, double at50k) { return n >= 50000 ? at50k : n >= 10000 ? at10k : -1; }

std::string Figure(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

void SetReported(CaseResult& r)
{
    r.target = "(reported)";
    r.met = true;
}

// A negative ratio leaves the figures only reported. A case missing samples on either side fails
// its target.
void PeerTarget(CaseResult& r, double ratio)
{
    r.peerRequired = true;
    if (ratio < 0) {
        SetReported(r);
        return;
    }
    r.target = "<= " + Figure(ratio) + "x peer";
    r.met = !r.ours.values.empty() && !r.peer.values.empty() && r.ours.Median() <= ratio * r.peer.Median();
}

}  // namespace klbench
