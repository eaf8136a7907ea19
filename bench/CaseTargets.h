#pragma once
// How the cases set their targets, and the growth of each case family with size.
#include <map>
#include <string>
#include <utility>

#include "BenchStats.h"

namespace klbench {

// The medians of a case family by size, for how each grows.
class Growth {
public:
    void Note(const std::string& family, int size, const CaseResult& r);
    // The exponent k of time ~ size^k between the two largest sizes, ours and the peer's.
    void AddTo(Report& report) const;

private:
    std::map<std::string, std::map<int, std::pair<double, double>>> m_points;
};

// The limit a case's target sets at a size: the 10,000 one, the 50,000 one,
// or none below 10,000, where the figures are only reported.
double LimitAt(size_t n, double at10k, double at50k);

std::string Figure(double v);

// A case with no target: its figures are only reported.
void SetReported(CaseResult& r);

// Sets a case's target as at most `ratio` times the peer's median.
void PeerTarget(CaseResult& r, double ratio);

}  // namespace klbench
