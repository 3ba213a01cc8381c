// Matching and compilation speed of every algorithm, against peers.
//
// Pattern families x algorithms x subject sizes. Each subject is built so
// that the whole of it is the match (the library anchors at offset 0 and
// reports the longest or leftmost-greedy prefix), so bytes per second is the
// throughput of one full pass. Compilation is timed apart from matching.
//
// Peers: std::regex (ECMAScript, leftmost-greedy with match_continuous) and,
// when installed, RE2 (anchored, longest match for POSIX flags). They answer
// the same question but with their own submatch rules, so only their speed is
// comparable, not their offsets.
//
// This file includes the library's public header, which declares the
// POSIX-named functions; nothing here may include the C library's <regex.h>.

#include "tarvo/regex.h"

#include <benchmark/benchmark.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef TARVO_BENCH_RE2
#include <re2/re2.h>
#endif

namespace {

struct family_t {
    const char *name;
    const char *pattern;
    std::string (*subject)(size_t len);
};

// Repeats `unit` up to `len` bytes; the tail is cut at a unit boundary so
// that the subject stays a full match.
std::string repeat(const std::string &unit, size_t len)
{
    std::string s;
    while (s.size() + unit.size() <= len) s += unit;
    return s;
}

// A deterministic pseudo-random string over {a, b}.
std::string random_ab(size_t len)
{
    std::string s(len, 'a');
    uint32_t x = 2463534242u;
    for (char &c : s) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        c = (x & 1) ? 'b' : 'a';
    }
    return s;
}

std::string words(size_t len) { return repeat("tarvo42 ", len); }
std::string abcd(size_t len) { return repeat("abcd", len); }

const family_t FAMILIES[] = {
    // One group iterated: the history of each step is short.
    {"alt_star", "((a)|(b))*", random_ab},
    // Alternatives of unequal length whose choice is decided late.
    {"unequal_alt", "((a|ab)(c|bcd)(d*))*", abcd},
    // Nested loops over classes: many configurations per step.
    {"words", "(([a-z]+)([0-9]*)( ))*", words},
    // Nullable iterations inside a counted repetition.
    {"nullable", "((a?b?)*){2,3}", random_ab},
};

const size_t SIZES[] = {1 << 10, 1 << 16};

struct algo_t {
    const char *name;
    int flags;
};

const algo_t ALGOS[] = {
    {"nfa_leftmost", REG_NFA | REG_LEFTMOST},
    {"nfa_leftmost_trie", REG_NFA | REG_LEFTMOST | REG_TRIE},
    {"nfa_posix", REG_NFA},
    {"nfa_posix_gtop", REG_NFA | REG_GTOP},
    {"nfa_posix_naiveprec", REG_NFA | REG_NAIVEPREC},
    {"nfa_posix_trie", REG_NFA | REG_TRIE},
    {"nfa_posix_kuklewicz", REG_NFA | REG_KUKLEWICZ},
    {"nfa_posix_backward", REG_NFA | REG_BACKWARD},
    {"dfa_posix", 0},
    {"dfa_posix_stadfa", REG_STADFA},
    {"dfa_posix_regless", REG_REGLESS},
    {"dfa_leftmost", REG_LEFTMOST},
    {"dfa_leftmost_stadfa", REG_LEFTMOST | REG_STADFA},
    {"dfa_leftmost_regless", REG_LEFTMOST | REG_REGLESS},
};

void bench_tarvo(benchmark::State &state, const family_t &f, int flags, size_t len)
{
    const std::string subject = f.subject(len);
    regex_t re;
    regcomp(&re, f.pattern, flags);
    std::vector<regmatch_t> pmatch(re.re_nsub);
    for (auto _ : state) {
        int rc = regexec(&re, subject.c_str(), pmatch.size(), pmatch.data(), 0);
        benchmark::DoNotOptimize(rc);
        if (rc != 0 || pmatch[0].rm_eo != static_cast<regoff_t>(subject.size())) {
            state.SkipWithError("the subject is not a full match");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * subject.size()));
    regfree(&re);
}

void bench_compile(benchmark::State &state, const family_t &f, int flags)
{
    for (auto _ : state) {
        regex_t re;
        regcomp(&re, f.pattern, flags);
        benchmark::DoNotOptimize(re.nfa);
        regfree(&re);
    }
}

void bench_std_regex(benchmark::State &state, const family_t &f, size_t len)
{
    const std::string subject = f.subject(len);
    const std::regex re(f.pattern, std::regex::ECMAScript);
    std::smatch m;
    for (auto _ : state) {
        bool ok = std::regex_search(subject, m, re, std::regex_constants::match_continuous);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * subject.size()));
}

#ifdef TARVO_BENCH_RE2
void bench_re2(benchmark::State &state, const family_t &f, size_t len, bool longest)
{
    const std::string subject = f.subject(len);
    RE2::Options opts;
    opts.set_longest_match(longest);
    const RE2 re(f.pattern, opts);
    std::vector<re2::StringPiece> groups(static_cast<size_t>(re.NumberOfCapturingGroups()) + 1);
    for (auto _ : state) {
        bool ok = re.Match(subject, 0, subject.size(), RE2::ANCHOR_START,
                           groups.data(), static_cast<int>(groups.size()));
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * subject.size()));
}
#endif

// std::regex recurses once per iteration of a loop, so long subjects
// overflow its stack; it is measured on the short subjects only.
constexpr size_t STD_REGEX_MAX_LEN = 1 << 10;

void register_all()
{
    for (const family_t &f : FAMILIES) {
        for (const algo_t &a : ALGOS) {
            benchmark::RegisterBenchmark(
                (std::string("compile/") + f.name + "/" + a.name).c_str(),
                [&f, &a](benchmark::State &s) { bench_compile(s, f, a.flags); });
        }
        for (size_t len : SIZES) {
            const std::string suffix = "/" + std::to_string(len);
            for (const algo_t &a : ALGOS) {
                benchmark::RegisterBenchmark(
                    (std::string("match/") + f.name + "/" + a.name + suffix).c_str(),
                    [&f, &a, len](benchmark::State &s) { bench_tarvo(s, f, a.flags, len); });
            }
            if (len <= STD_REGEX_MAX_LEN) {
                benchmark::RegisterBenchmark(
                    (std::string("match/") + f.name + "/std_regex" + suffix).c_str(),
                    [&f, len](benchmark::State &s) { bench_std_regex(s, f, len); });
            }
#ifdef TARVO_BENCH_RE2
            benchmark::RegisterBenchmark(
                (std::string("match/") + f.name + "/re2_longest" + suffix).c_str(),
                [&f, len](benchmark::State &s) { bench_re2(s, f, len, true); });
            benchmark::RegisterBenchmark(
                (std::string("match/") + f.name + "/re2_leftmost" + suffix).c_str(),
                [&f, len](benchmark::State &s) { bench_re2(s, f, len, false); });
#endif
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
