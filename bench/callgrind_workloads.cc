// One match of one engine on one workload, for counting instructions under
// callgrind (bench/callgrind.sh runs it with collection toggled on
// measured_match only, so compilation and subject generation are not
// counted).
//
//   callgrind_workloads --engines | --workloads
//   callgrind_workloads ENGINE WORKLOAD [BYTES]
//
// Prints the subject's length; exits with status 1 if the engine rejects
// the pattern or does not report the whole subject as the overall match.

#include "bench/engines.h"
#include "bench/workloads.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace tarvo_bench {

// Kept out of line so that callgrind can toggle collection on it by name.
__attribute__((noinline)) long measured_match(const engine_t &e, void *re, const std::string &s)
{
    return e.match(re, s.c_str(), s.size());
}

} // namespace tarvo_bench

int main(int argc, char **argv)
{
    using namespace tarvo_bench;
    const std::vector<engine_t> engines = all_engines();
    if (argc == 2 && strcmp(argv[1], "--engines") == 0) {
        for (const engine_t &e : engines) printf("%s\n", e.name.c_str());
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "--workloads") == 0) {
        for (size_t w = 0; w < NWORKLOADS; ++w) printf("%s\n", workload(w).name);
        return 0;
    }
    if (argc < 3) {
        fprintf(stderr, "usage: %s --engines | --workloads | ENGINE WORKLOAD [BYTES]\n", argv[0]);
        return 2;
    }
    const engine_t *e = nullptr;
    for (const engine_t &x : engines) {
        if (x.name == argv[1]) e = &x;
    }
    size_t w = NWORKLOADS;
    for (size_t i = 0; i < NWORKLOADS; ++i) {
        if (strcmp(workload(i).name, argv[2]) == 0) w = i;
    }
    if (!e || w == NWORKLOADS) {
        fprintf(stderr, "unknown engine or workload\n");
        return 2;
    }
    const size_t len = argc > 3 ? strtoul(argv[3], nullptr, 10) : LONG_SUBJECT;

    void *re = e->compile(workload(w).pattern.c_str(), e->flags);
    if (!re) {
        fprintf(stderr, "%s rejects the pattern of %s\n", e->name.c_str(), workload(w).name);
        return 1;
    }
    // A warm-up call on the same subject: first-call setup (JIT stacks,
    // lazily built states, scratch grown to the subject's size) is not
    // counted, as it is not in a program that matches many subjects.
    const std::string s = workload(w).subject(len);
    e->match(re, s.c_str(), s.size());
    const long n = measured_match(*e, re, s);
    e->release(re);
    if (n != static_cast<long>(s.size())) {
        fprintf(stderr, "%s on %s: overall match %ld, expected %zu\n", e->name.c_str(),
                workload(w).name, n, s.size());
        return 1;
    }
    printf("%zu\n", s.size());
    return 0;
}
