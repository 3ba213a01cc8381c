// A scripted stand-in for libtarvo's interface, so that the conformance
// checker's routines can be run against answers chosen by the test: every
// call is recorded, and regexec, regparse and regtstring hand out the next
// scripted answer (no match once the script is exhausted).
#ifndef TARVO_TESTS_CONFORMANCE_FAKE_LIBRARY_H
#define TARVO_TESTS_CONFORMANCE_FAKE_LIBRARY_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

namespace tarvo {

struct fake_answer_t {
    bool match;
    // Every pair of every group; regexec writes the last pair of each.
    std::vector<std::vector<std::pair<int64_t, int64_t>>> groups;
};

struct fake_tstring_t {
    bool ok;
    std::vector<uint16_t> units;
};

struct fake_library_t {
    int compile_result = 0;
    std::deque<fake_answer_t> answers;
    std::deque<fake_tstring_t> tstrings;
    // "regcomp 64", "regexec 3 64", "regparse 3", "regfreesub null",
    // "regfreesub #1", "regfree", "regtstring".
    std::vector<std::string> calls;
    std::vector<int> compile_flags;
    size_t live_histories = 0;
    int next_history_id = 0; // histories are named #1, #2, ... in the log

    void reset() { *this = fake_library_t(); }
};

extern fake_library_t fake;

// Scripted answers in the expected-text notation: "(0,2),(0,1)(1,2)"; null
// for no match.
fake_answer_t answer(const char *text);

} // namespace tarvo

#endif // TARVO_TESTS_CONFORMANCE_FAKE_LIBRARY_H
