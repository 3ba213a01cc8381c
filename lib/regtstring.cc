// regtstring: the subject interleaved with tag markers.
//
// The tags come from the registerless DFA's backward walk over the match
// (see lib/dfa/histories.h). The result belongs to the library: it lives in
// a buffer of the calling thread that the thread's next call overwrites, so
// a caller reads it before calling again, and threads never share one. Records of the
// NFA matchers get no result, and neither does an expression with more
// tags than a 15-bit marker can name.

#include "tarvo/regex.h"

#include <vector>

#include "lib/dfa/histories.h"

namespace {

thread_local std::vector<uint16_t> tstring_units;
thread_local tstring_t tstring_result;

} // namespace

const tstring_t *regtstring(const regex_t *preg, const char *string)
{
    using namespace tarvo::libtarvo;

    std::vector<tag_event_t> events;
    regoff_t len = 0;
    if (!match_tag_events(preg, string, len, events)) return nullptr;
    for (const tag_event_t &e : events) {
        if (e.tag + 3 >= TSTRING_TAG) return nullptr;
    }

    tagged_string(string, len, events, tstring_units);
    tstring_result.capacity = tstring_units.capacity();
    tstring_result.length = tstring_units.size();
    tstring_result.string = tstring_units.data();
    return &tstring_result;
}
