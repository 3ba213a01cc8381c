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
    // Whether the record has a closure cache.
    bool cached() const;
    // Drops the cache: every closure then runs at match time.
    void disable();
    // Shrinks the cache to its least size (one entry, the words of the
    // largest entry), so that it is emptied and filled again all the time.
    void shrink();
    // Counters of the cache: closures replayed, closures stored, times emptied.
    uint64_t hits() const;
    uint64_t misses() const;
    uint64_t flushes() const;
    // The match of `subject` as "(so,eo)" per submatch, or "no match".
    std::string match(const std::string &subject) const;

private:
    void *record;
    bool compiled;
};

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_BACKWARD_CACHE_PROBE_H
