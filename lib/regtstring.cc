// regtstring: the subject interleaved with tag markers.
//
// The tags come from a registerless DFA's backward walk over the match
// (see lib/dfa/histories.h); every record, whatever its matcher, answers.
// A record made with REG_TSTRING keeps that automaton and the working
// memory of the query. The result belongs to the library: it lives in a
// buffer of the calling thread that the thread's next call overwrites, so a
// caller reads it before calling again, and threads never share one. An
// expression with more tags than a 15-bit marker can name gets no result.

#include "tarvo/regex.h"

#include <vector>

#include "lib/dfa/histories.h"

namespace {

thread_local std::vector<uint16_t> tstring_units;
thread_local tstring_t tstring_result;

} // namespace

const tstring_t *regtstring(const regex_t *preg, const char *string)
{
    using namespace tarvo;
    using namespace tarvo::libtarvo;

    // Out of memory, or past the budget of the history automaton: null with
    // errno ENOMEM (a plain mismatch leaves errno alone).
    return null_on_exhaustion([&]() -> const tstring_t * {
        history_scratch_t local;
        history_scratch_t *scratch = record_scratch(preg);
        if (!scratch) scratch = &local;

        regoff_t len = 0;
        if (!match_tag_events(preg, string, len, *scratch)) return nullptr;
        for (const tag_event_t &e : scratch->events) {
            if (e.tag + 3 >= TSTRING_TAG) return nullptr;
        }

        tagged_string(string, len, scratch->events, tstring_units);
        tstring_result.capacity = tstring_units.capacity();
        tstring_result.length = tstring_units.size();
        tstring_result.string = tstring_units.data();
        return &tstring_result;
    });
}
