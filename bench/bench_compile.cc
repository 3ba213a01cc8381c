// Compilation cost of every DFA algorithm, and how it grows.
//
// Real-world patterns (HTTP request head, URI, dotted-quad IPv4 with the
// 0-255 octet grammar, ISO-8601 date-time, Apache common log line, 16-field
// CSV record) under each algorithm and policy, and three growth families:
//   (a|b)*a(a|b){n}      2^(n+1) DFA states, few tags: time per state
//                        should stay flat as n grows;
//   (.{5}.|b*a)*a        many states that differ only by a renaming of
//                        registers (the version mapping of state lookup);
//   (a)|(a)|...|(a)      many groups, two states (and many tags for the NFA
//                        records that keep a row of positions per state);
//   ((a)|b)* x copies    many groups under staDFA against the default.
// Each run compiles and frees one record; the counters give the DFA's state
// count and the time per state.
//
// This file includes the library's public header, which declares the
// POSIX-named functions; nothing here may include the C library's <regex.h>.

#include "tarvo/regex.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lib/dfa/rldfa.h"
#include "src/dfa/dfa.h"

namespace {

struct workload_t {
    const char *name;
    std::string pattern;
};

std::string repeat_pattern(const std::string &unit, size_t n, const std::string &sep)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += (i ? sep : "") + unit;
    return s;
}

const std::string OCTET = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";

const std::vector<workload_t> &real_world()
{
    static const std::vector<workload_t> w = {
        {"http", "(GET|POST|PUT|DELETE|HEAD|OPTIONS) ([^ ]+) HTTP/([0-9])[.]([0-9])\r\n"
                 "(([A-Za-z0-9-]+): ([^\r\n]*)\r\n)*\r\n"},
        {"uri", "([a-z][a-z0-9+.-]*)://(([^:@/]*)(:([^@/]*))?@)?([^:/?#]*)(:([0-9]+))?"
                "(/[^?#]*)?([?]([^#]*))?(#(.*))?"},
        {"ipv4", OCTET + "[.]" + OCTET + "[.]" + OCTET + "[.]" + OCTET},
        {"iso8601", "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                    "([.][0-9]+)?(Z|[+-]([0-9]{2}):([0-9]{2}))"},
        {"apache", "([0-9.]+) ([^ ]+) ([^ ]+) [[]([^]]+)[]] \"([A-Z]+) ([^ \"]+) ([^\"]+)\" "
                   "([0-9]{3}) ([0-9]+|-)"},
        {"csv16", repeat_pattern("([^,\n]*)", 16, ",")},
    };
    return w;
}

size_t dfa_states(const regex_t &re)
{
    if (re.rldfa) return re.rldfa->states.size();
    if (re.dfa) return re.dfa->states.size();
    return 0;
}

void compile_loop(benchmark::State &state, const std::string &pattern, int flags)
{
    size_t nstates = 0;
    for (auto _ : state) {
        regex_t re;
        regcomp(&re, pattern.c_str(), flags);
        nstates = dfa_states(re);
        regfree(&re);
    }
    state.counters["states"] = static_cast<double>(nstates);
    if (nstates > 0) {
        state.counters["per_state"] = benchmark::Counter(static_cast<double>(nstates),
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

const struct { const char *name; int flags; } ROWS[] = {
    {"dfa", 0},
    {"stadfa", REG_STADFA},
    {"regless", REG_REGLESS},
    {"leftmost_dfa", REG_LEFTMOST},
    {"leftmost_stadfa", REG_LEFTMOST | REG_STADFA},
    {"leftmost_regless", REG_LEFTMOST | REG_REGLESS},
    {"nfa", REG_NFA},
};

void register_all()
{
    for (const workload_t &w : real_world()) {
        for (const auto &r : ROWS) {
            const std::string name = std::string("compile/") + w.name + "/" + r.name;
            const std::string p = w.pattern;
            const int f = r.flags;
            benchmark::RegisterBenchmark(name.c_str(), [p, f](benchmark::State &s) {
                compile_loop(s, p, f);
            })->Unit(benchmark::kMicrosecond);
        }
    }

    for (int n = 8; n <= 13; ++n) {
        const std::string p = "(a|b)*a(a|b){" + std::to_string(n) + "}";
        for (int f : {0, REG_STADFA, REG_REGLESS}) {
            const std::string name = "growth/ab_counted/" + std::to_string(n) + "/flags:"
                + std::to_string(f);
            benchmark::RegisterBenchmark(name.c_str(), [p, f](benchmark::State &s) {
                compile_loop(s, p, f);
            })->Unit(benchmark::kMillisecond);
        }
    }

    benchmark::RegisterBenchmark("growth/renaming/(.{5}.|b*a)*a", [](benchmark::State &s) {
        compile_loop(s, "(.{5}.|b*a)*a", 0);
    })->Unit(benchmark::kMillisecond);

    for (size_t n : {250, 500, 1000, 2000}) {
        const std::string p = repeat_pattern("(a)", n, "|");
        for (int f : {0, REG_REGLESS, REG_NFA, REG_NFA | REG_BACKWARD}) {
            const std::string name = "growth/alternatives/" + std::to_string(n) + "/flags:"
                + std::to_string(f);
            benchmark::RegisterBenchmark(name.c_str(), [p, f](benchmark::State &s) {
                compile_loop(s, p, f);
            })->Unit(benchmark::kMillisecond);
        }
    }

    for (size_t n : {20, 40, 80}) {
        const std::string p = repeat_pattern("((a)|b)*", n, "");
        for (int f : {0, REG_STADFA}) {
            const std::string name = "growth/stadfa_groups/" + std::to_string(n) + "/flags:"
                + std::to_string(f);
            benchmark::RegisterBenchmark(name.c_str(), [p, f](benchmark::State &s) {
                compile_loop(s, p, f);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
