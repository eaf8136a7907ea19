/*
 * NowMs turns the performance counter into milliseconds, and Samples gives the median, p95,
 * maximum and sum of its values by nearest rank. Report turns its results, in the order they were
 * added, into a Markdown table and a JSON document. The table shows median, p95 and maximum for
 * each side. The JSON keeps every raw sample at four decimals.
 */
#include "BenchStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

// The frequency is queried once, on the first call. A count of 30,000,000 at 10 MHz gives 3000 ms;
// only the differences between two readings carry meaning.
double NowMs()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

namespace {

// The vector is taken by value, so sorting it leaves the caller's samples in their order. For
// example, with four samples the median has rank ceil(0.5*4)=2 and returns v[1], the lower of the
// middle two. An empty vector gives 0.
double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, never between two samples: below twenty samples the
    // p95 is the largest, which is why the cases judged by it take forty or more.
    const size_t rank = size_t(std::ceil(q * double(v.size())));
    return v[std::min(v.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// Counts and byte figures are printed as whole numbers. Any other value below 10, negatives
// included, gets two decimals, and anything else gets one.
std::string Format(double v, const std::string& unit)
{
    char text[64];
    if (unit == "bytes" || unit == "count" || unit == "B/contact")
        std::snprintf(text, sizeof text, "%.0f", v);
    else if (v < 10)
        std::snprintf(text, sizeof text, "%.2f", v);
    else
        std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// A dash stands for no samples, and a single sample is printed alone without the three figures.
std::string Triple(const Samples& s, const std::string& unit)
{
    if (s.values.empty())
        return "-";
    if (s.values.size() == 1)
        return Format(s.values[0], unit);
    return Format(s.Median(), unit) + " / " + Format(s.P95(), unit) + " / " + Format(s.Max(), unit);
}

// Only quotes, backslashes and newlines are escaped.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// No samples give an empty array.
std::string Array(const Samples& s)
{
    std::string out = "[";
    char text[32];
    for (size_t i = 0; i < s.values.size(); ++i) {
        std::snprintf(text, sizeof text, "%s%.4f", i ? "," : "", s.values[i]);
        out += text;
    }
    return out + "]";
}

}  // namespace

double Samples::Median() const { return Quantile(values, 0.5); }
double Samples::P95() const { return Quantile(values, 0.95); }
double Samples::Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
double Samples::Sum() const { return std::accumulate(values.begin(), values.end(), 0.0); }

std::string Report::Table() const
{
    std::string out =
        "| case | unit | ours (median / p95 / max) | peer (median / p95 / max) | ratio ours/peer (median) "
        "| target | met |\n|---|---|---|---|---|---|---|\n";
    for (const CaseResult& r : m_results) {
        std::string ratio = "-";
        // The ratio is left out for exponents, where a quotient of two exponents means nothing,
        // and when the peer has no positive median to divide by.
        if (!r.peer.values.empty() && r.peer.Median() > 0 && r.unit != "exponent") {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", r.ours.Median() / r.peer.Median());
            ratio = text;
        }
        std::string peer = Triple(r.peer, r.unit);
        if (!r.reference.values.empty())
            peer += " (inserts: " + Format(r.reference.Median(), r.unit) + ")";
        out += "| " + r.name + " | " + r.unit + " | " + Triple(r.ours, r.unit) + " | " + peer + " | " + ratio + " | " +
               r.target + " | " + (r.met ? "yes" : "**MISSED**") + (r.note.empty() ? "" : " (" + r.note + ")") + " |\n";
    }
    return out;
}

// The machine text goes in as it is, so it must already be a JSON object. A comma follows every
// case but the last.
std::string Report::Json(const std::string& machine) const
{
    std::string out = "{\n  \"machine\": " + machine + ",\n  \"cases\": [\n";
    for (size_t i = 0; i < m_results.size(); ++i) {
        const CaseResult& r = m_results[i];
        out += "    {\"name\": \"" + Escape(r.name) + "\", \"unit\": \"" + r.unit + "\", \"target\": \"" +
               Escape(r.target) + "\", \"met\": " + (r.met ? "true" : "false") + ", \"note\": \"" + Escape(r.note) +
               "\",\n     \"ours\": " + Array(r.ours) + ",\n     \"peer\": " + Array(r.peer) +
               ",\n     \"reference\": " + Array(r.reference) + "}" + (i + 1 < m_results.size() ? "," : "") + "\n";
    }
    return out + "  ]\n}\n";
}
