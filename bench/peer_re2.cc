// RE2 as a peer: anchored at the start, every group captured; longest match
// stands beside libtarvo's POSIX rows, the default beside leftmost-greedy.

#include "bench/engines.h"

#include <re2/re2.h>

namespace tarvo_bench {
namespace {

// Pairs the compiled expression with a capture buffer sized once at compile time, so each match
// call reuses it instead of allocating; slot 0 receives the whole match.
struct compiled_t {
    RE2 re;
    std::vector<re2::StringPiece> groups;
    compiled_t(const char *pattern, const RE2::Options &o) : re(pattern, o) {}
};

void *re2_compile(const char *pattern, int longest)
{
    RE2::Options o;
    // Nonzero selects leftmost-longest matching, which stands beside POSIX rows; zero keeps RE2's
    // default leftmost-first semantics.
    o.set_longest_match(longest != 0);
    o.set_log_errors(false);
    compiled_t *c = new compiled_t(pattern, o);
    // A pattern RE2 rejects yields nullptr, with no log output.
    if (!c->re.ok()) {
        delete c;
        return nullptr;
    }
    // One slot more than the group count, because slot 0 holds the overall match.
    c->groups.resize(static_cast<size_t>(c->re.NumberOfCapturingGroups()) + 1);
    return c;
}

long re2_match(void *p, const char *subject, size_t len)
{
    compiled_t *c = static_cast<compiled_t *>(p);
    // ANCHOR_START pins the match to offset 0 but leaves its end free.
    if (!c->re.Match(re2::StringPiece(subject, len), 0, len, RE2::ANCHOR_START,
                     c->groups.data(), static_cast<int>(c->groups.size()))) {
        return -1;
    }
    // The match starts at offset 0, so its length is its end: a subject "ab\n" matched whole gives
    // 3.
    return static_cast<long>(c->groups[0].size());
}

void re2_release(void *p) { delete static_cast<compiled_t *>(p); }

} // namespace

void add_re2_engines(std::vector<engine_t> &engines)
{
    // Both rows share every function and differ only in the last field.
    engines.push_back({"re2", false, re2_compile, re2_match, re2_release, 0});
    engines.push_back({"re2_longest", false, re2_compile, re2_match, re2_release, 1});
}

} // namespace tarvo_bench
