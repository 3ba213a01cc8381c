// The precomputed closures of the Kuklewicz matcher (REG_KUKLEWICZ) and of
// the POSIX trie matcher (REG_TRIE), reached in a real record.
//
// GoogleTest's headers include the C library's <regex.h>, which collides with
// the library's public header, so records are reached through this probe,
// compiled on its own.
#ifndef TARVO_TESTS_KUKLEWICZ_CLOSURE_PROBE_H
#define TARVO_TESTS_KUKLEWICZ_CLOSURE_PROBE_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace tarvo {
namespace test {

class closure_probe_t {
public:
    // regcomp of `pattern` under `flags` (the values of tests/interface/api.h);
    // ok() tells whether it succeeded.
    closure_probe_t(const char *pattern, int flags);
    ~closure_probe_t();
    closure_probe_t(const closure_probe_t &) = delete;
    closure_probe_t &operator=(const closure_probe_t &) = delete;

    bool ok() const { return compiled; }
    // Whether the record's matcher has its closures precomputed.
    bool precomputed() const;
    // Drops them: every step then runs its closure at match time.
    void drop();
    // The match of `subject` as "(so,eo)" per submatch, or "no match".
    std::string match(const std::string &subject) const;

private:
    void *record;
    bool compiled;
};

// The key of an occurrence list of the Kuklewicz closures (newest first,
// +1 and -1 entries).
uint64_t occurrence_key(const std::vector<int32_t> &list);

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_KUKLEWICZ_CLOSURE_PROBE_H
