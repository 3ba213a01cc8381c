#ifndef TARVO_BENCH_ENGINES_H
#define TARVO_BENCH_ENGINES_H

// One regex engine as the workload benchmarks see it: compile a pattern,
// match a subject anchored at offset 0 with every group captured, release.
//
// Each peer lives in a translation unit of its own, because the C library's
// <regex.h>, TRE's header and libtarvo's header all declare regcomp and
// regex_t; this header includes none of them.

#include <stddef.h>
#include <string>
#include <vector>

namespace tarvo_bench {

struct engine_t {
    std::string name;
    bool is_tarvo;
    // Compiles `pattern`; null if the engine rejects it.
    void *(*compile)(const char *pattern, int flags);
    // Length of the overall match at offset 0, or -1 for no match. `subject`
    // is NUL-terminated at `len`.
    long (*match)(void *re, const char *subject, size_t len);
    void (*release)(void *re);
    int flags;  // passed to compile: libtarvo's cflags, a peer's variant
};

// Every engine compiled into this program: libtarvo under each algorithm and
// policy, then the peers whose development packages were found.
std::vector<engine_t> all_engines();

// Registration hooks, one per translation unit.
void add_tarvo_engines(std::vector<engine_t> &engines);
void add_re2_engines(std::vector<engine_t> &engines);
void add_pcre2_engines(std::vector<engine_t> &engines);
void add_tre_engines(std::vector<engine_t> &engines);
void add_glibc_engines(std::vector<engine_t> &engines);

} // namespace tarvo_bench

#endif // TARVO_BENCH_ENGINES_H
