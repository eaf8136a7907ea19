// The benchmark's command line read into its options.
#include "BenchOptions.h"

#include <algorithm>
#include <cstdlib>

namespace klbench {

namespace {

// Contact counts separated by commas, ascending.
std::vector<int> ParseSizes(const std::string& list)
{
    // std::atoi reads the number at the start of each comma-separated piece, and a piece that
    // gives zero or less is dropped. For example, "1000,,0,50000" yields 1000, skips the empty
    // piece and the 0, then yields 50000. Duplicates are kept, and the sort puts the largest last,
    // where Largest() looks.
    std::vector<int> sizes;
    for (size_t at = 0; at < list.size();) {
        const int n = std::atoi(list.c_str() + at);
        if (n > 0)
            sizes.push_back(n);
        const size_t comma = list.find(',', at);
        at = comma == std::string::npos ? list.size() : comma + 1;
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Arguments are applied in order, so a count option after --smoke overrides it. "--smoke --repeats
// 5" runs 5 repeats, while "--repeats 5 --smoke" runs 1.
void SetSmoke(Options& o)
{
    o.smoke = true;
    o.repeats = 1;
    o.warmup = 0;
    o.sizes = o.loadSizes = {100, 200};
    o.memoryContacts = 200;
}

// The options that take sizes or a number.
void ParseCountOption(Options& o, const std::string& arg, const std::string& value)
{
    if (arg == "--sizes") {
        // Contact counts, ascending, separated by commas: "1000,10000,50000";
        // the load cases' too, unless --load-sizes follows.
        const std::vector<int> sizes = ParseSizes(value);
        // A list with no positive count leaves the earlier sizes in place, so the vectors never
        // become empty and Largest() always has a back().
        if (!sizes.empty())
            o.sizes = o.loadSizes = sizes;
    } else if (arg == "--load-sizes") {
        const std::vector<int> sizes = ParseSizes(value);
        if (!sizes.empty())
            o.loadSizes = sizes;
    } else if (arg == "--memory") {
        // A number atoi cannot read gives 0, which is raised to 1. So "--memory x" measures one
        // contact.
        o.memoryContacts = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--repeats") {
        o.repeats = std::max(1, std::atoi(value.c_str()));
    }
}

// The options that take a text as it is given.
std::string* TextOption(Options& o, const std::string& arg)
{
    struct Named {
        const char* arg;
        std::string Options::*field;
    };
    // Each entry pairs an argument with the Options member it sets, through a pointer to member.
    static const Named named[] = {{"--memory-process", &Options::memoryProcess},
                                  {"--memory-store", &Options::memoryStore},
                                  {"--memory-out", &Options::memoryOut},
                                  {"--json", &Options::json},
                                  {"--table", &Options::table},
                                  {"--wine", &Options::wine},
                                  {"--cpu", &Options::cpu},
                                  {"--only", &Options::only}};
    for (const Named& n : named)
        if (arg == n.arg)
            return &(o.*n.field);
    return nullptr;
}

bool TakesCount(const std::string& arg)
{
    return arg == "--sizes" || arg == "--load-sizes" || arg == "--memory" || arg == "--repeats";
}

}  // namespace

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This advances i past the value it consumes. As the last argument it gives an empty
        // string, which leaves a size list unchanged.
        auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        // An argument none of these branches recognises is skipped silently.
        if (arg == "--smoke")
            SetSmoke(o);
        else if (TakesCount(arg))
            ParseCountOption(o, arg, value());
        else if (std::string* text = TextOption(o, arg))
            *text = value();
    }
    return o;
}

bool Wants(const Options& o, const std::string& name)
{
    if (o.only.empty())
        return true;
    // Only the shorter of the two lengths is compared, so a name matches when either one is a
    // prefix of the other. With only "fill.1000", both the group "fill" and the case "fill.10000"
    // match.
    const size_t n = std::min(name.size(), o.only.size());
    return name.compare(0, n, o.only, 0, n) == 0;
}

}  // namespace klbench
