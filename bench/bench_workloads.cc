// Real-world workloads: libtarvo under each algorithm and policy against the
// peers (RE2, PCRE2 with and without JIT, TRE, the C library's regex).
//
// Every engine matches anchored at offset 0 with every group captured, on a
// 1 MB subject (throughput) and a ~100-byte one (cost of a call), and
// compiles each pattern (timed apart). Before a row is timed its overall
// match is checked against the subject's length, which every engine must
// report; a row that disagrees, or a pattern an engine rejects, is reported
// and not timed. After the runs a summary gives MB/s, ns per call and
// compile time per engine and workload, and the ratio of each libtarvo row
// to the best peer and to PCRE2-JIT.

#include "bench/engines.h"
#include "bench/workloads.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <stdio.h>
#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace tarvo_bench {
namespace {

struct size_t_ {
    const char *label;
    size_t len;
};
const size_t_ SIZES[] = {{"1MB", LONG_SUBJECT}, {"100B", SHORT_SUBJECT}};

// Subjects are generated once and shared by every engine.
const std::string &subject(size_t w, size_t len)
{
    static std::map<std::pair<size_t, size_t>, std::string> cache;
    std::string &s = cache[{w, len}];
    if (s.empty()) s = workload(w).subject(len);
    return s;
}

void bench_match(benchmark::State &state, const engine_t &e, size_t w, size_t len)
{
    const std::string &s = subject(w, len);
    void *re = e.compile(workload(w).pattern.c_str(), e.flags);
    for (auto _ : state) {
        long n = e.match(re, s.c_str(), s.size());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size()));
    e.release(re);
}

void bench_compile(benchmark::State &state, const engine_t &e, size_t w)
{
    for (auto _ : state) {
        void *re = e.compile(workload(w).pattern.c_str(), e.flags);
        benchmark::DoNotOptimize(re);
        if (!re) {
            state.SkipWithError("the engine rejects the pattern");
            break;
        }
        e.release(re);
    }
}

// Results by "kind/workload/size/engine": CPU nanoseconds per iteration
// (CPU time, since wall time on a shared machine counts other processes).
// With --benchmark_repetitions=N a row keeps the fastest of its N runs, the
// usual estimate for CPU-bound code on a machine whose noise only adds time.
struct collector_t : benchmark::ConsoleReporter {
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            std::string name = r.benchmark_name();
            const size_t rep = name.rfind("/repeats:");
            if (rep != std::string::npos) name.erase(rep);
            const double t = r.cpu_accumulated_time * 1e9 / static_cast<double>(r.iterations);
            auto i = ns.find(name);
            if (i == ns.end()) {
                ns.emplace(name, t);
            } else {
                i->second = std::min(i->second, t);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double geomean(const std::vector<double> &v)
{
    if (v.empty()) return 0;
    double s = 0;
    for (double x : v) s += log(x);
    return exp(s / static_cast<double>(v.size()));
}

// One table per measure: a row per engine, a column per workload, then for
// libtarvo rows the geomean ratio to the best peer and to PCRE2-JIT. For
// throughput a ratio above 1 means libtarvo is faster; for times (per call,
// compile) a ratio below 1 does.
void print_table(const char *title, const std::vector<engine_t> &engines,
                 const std::map<std::string, double> &ns, const std::string &kind,
                 const char *size, size_t len, bool throughput)
{
    auto key = [&](size_t w, const engine_t &e) {
        return kind + "/" + workload(w).name + (size ? std::string("/") + size : "") + "/" + e.name;
    };
    auto value = [&](size_t w, const engine_t &e, double &v) {
        auto i = ns.find(key(w, e));
        if (i == ns.end()) return false;
        v = throughput ? static_cast<double>(subject(w, len).size()) * 1e3 / i->second : i->second;
        return true;
    };
    bool any = false;
    for (const engine_t &e : engines) {
        for (size_t w = 0; w < NWORKLOADS; ++w) {
            double v;
            any |= value(w, e, v);
        }
    }
    if (!any) return;

    // Best peer per workload: highest throughput or lowest time.
    double best[NWORKLOADS], jit[NWORKLOADS];
    for (size_t w = 0; w < NWORKLOADS; ++w) {
        best[w] = jit[w] = 0;
        for (const engine_t &e : engines) {
            double v;
            if (e.is_tarvo || !value(w, e, v)) continue;
            if (best[w] == 0 || (throughput ? v > best[w] : v < best[w])) best[w] = v;
            if (e.name == "pcre2_jit") jit[w] = v;
        }
    }

    printf("\n%s\n%-26s", title, "engine");
    for (size_t w = 0; w < NWORKLOADS; ++w) printf(" %10s", workload(w).name);
    printf("  %12s %12s\n", "x best peer", "x pcre2_jit");
    for (const engine_t &e : engines) {
        std::vector<double> rb, rj;
        printf("%-26s", e.name.c_str());
        for (size_t w = 0; w < NWORKLOADS; ++w) {
            double v;
            if (!value(w, e, v)) {
                printf(" %10s", "-");
                continue;
            }
            printf(throughput ? " %10.1f" : " %10.0f", v);
            if (best[w] > 0) rb.push_back(v / best[w]);
            if (jit[w] > 0) rj.push_back(v / jit[w]);
        }
        if (e.is_tarvo && !rb.empty()) printf("  %12.2f", geomean(rb));
        else printf("  %12s", "");
        if (e.is_tarvo && !rj.empty()) printf(" %12.2f", geomean(rj));
        printf("\n");
    }
}

// Whether --benchmark_filter selects `name` (a regular expression, negated
// by a leading '-').
bool selected(const std::string &name)
{
    std::string f = benchmark::GetBenchmarkFilter();
    if (f.empty() || f == "." || f == "all") return true;
    const bool negate = f[0] == '-';
    if (negate) f.erase(0, 1);
    return std::regex_search(name, std::regex(f)) != negate;
}

} // namespace
} // namespace tarvo_bench

int main(int argc, char **argv)
{
    using namespace tarvo_bench;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Check every engine's overall match before timing anything; the
    // checks print what they reject and those rows are not registered.
    static const std::vector<engine_t> engines = all_engines();
    for (size_t w = 0; w < NWORKLOADS; ++w) {
        const workload_t &wl = workload(w);
        for (const engine_t &e : engines) {
            const std::string prefix = std::string(wl.name) + "/";
            benchmark::RegisterBenchmark(("compile/" + prefix + e.name).c_str(),
                [&e, w](benchmark::State &s) { bench_compile(s, e, w); });
            for (const size_t_ &sz : SIZES) {
                const std::string name = "match/" + prefix + sz.label + "/" + e.name;
                // The check costs a full match: skip it for rows the filter
                // leaves out.
                if (!selected(name)) continue;
                const std::string &s = subject(w, sz.len);
                void *re = e.compile(wl.pattern.c_str(), e.flags);
                if (!re) {
                    fprintf(stderr, "%s: %s rejects the pattern\n", name.c_str(), e.name.c_str());
                    continue;
                }
                const long n = e.match(re, s.c_str(), s.size());
                e.release(re);
                if (n != static_cast<long>(s.size())) {
                    fprintf(stderr, "%s: overall match %ld, expected %zu; not timed\n",
                            name.c_str(), n, s.size());
                    continue;
                }
                const size_t len = sz.len;
                benchmark::RegisterBenchmark(name.c_str(),
                    [&e, w, len](benchmark::State &st) { bench_match(st, e, w, len); });
            }
        }
    }

    collector_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printf("\nSubjects:");
    for (size_t w = 0; w < NWORKLOADS; ++w) {
        printf(" %s %zu/%zu bytes;", workload(w).name, subject(w, LONG_SUBJECT).size(),
               subject(w, SHORT_SUBJECT).size());
    }
    printf("\n");
    print_table("Throughput on 1 MB subjects, MB/s (ratios: higher is faster)", engines,
                reporter.ns, "match", "1MB", LONG_SUBJECT, true);
    print_table("Time per call on ~100-byte subjects, ns (ratios: lower is faster)", engines,
                reporter.ns, "match", "100B", SHORT_SUBJECT, false);
    print_table("Compile time, ns (ratios: lower is faster)", engines,
                reporter.ns, "compile", nullptr, 0, false);
    return 0;
}
