// The closure cache of the backward POSIX matcher (REG_NFA | REG_BACKWARD),
// reached in a real record.
//
// GoogleTest's headers include the C library's <regex.h>, which collides with
// the library's public header, so records are reached through this probe,
// compiled on its own.
#ifndef TARVO_TESTS_BACKWARD_CACHE_PROBE_H
#define TARVO_TESTS_BACKWARD_CACHE_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <string>

namespace tarvo {
namespace test {

class cache_probe_t {
public:
    // regcomp of `pattern` under `flags` (the values of tests/interface/api.h);
    // ok() tells whether it succeeded.
    cache_probe_t(const char *pattern, int flags);
    ~cache_probe_t();
    cache_probe_t(const cache_probe_t &) = delete;
    cache_probe_t &operator=(const cache_probe_t &) = delete;

    bool ok() const { return compiled; }
    // Whether the record has a closure cache and a lazy DFA for its
    // forward pass.
    bool cached() const;
    // Drops both: every closure and every forward step then runs at match
    // time.
    void disable();
    // Shrinks both to their least size (one entry of the words of the
    // largest entry, one DFA state), so that they are emptied and filled
    // again all the time.
    void shrink();
    // Counters of the cache: closures replayed, closures stored, times
    // emptied; and the times the DFA was emptied.
    uint64_t hits() const;
    uint64_t misses() const;
    uint64_t flushes() const;
    uint64_t dfa_flushes() const;
    // The match of `subject` as "(so,eo)" per submatch, or "no match".
    std::string match(const std::string &subject) const;

private:
    void *record;
    bool compiled;
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_BACKWARD_CACHE_PROBE_H
