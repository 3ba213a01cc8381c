// regparse and regfreesub: the whole history of every submatch slot.
//
// The histories come from the registerless DFA, which replays the match
// backwards and so sees every value each tag took (see lib/dfa/histories.h).
// Records of the NFA matchers keep no DFA and get no result.
//
// A result is one heap block: the array of subhistory records followed by
// all their offsets, so regfreesub releases it at once without knowing the
// number of slots.

#include "tarvo/regex.h"

#include <string.h>
#include <new>
#include <vector>

#include "lib/dfa/histories.h"
#include "src/nfa/nfa.h"

subhistory_t *regparse(const regex_t *preg, const char *string, size_t nmatch)
{
    using namespace tarvo::libtarvo;

    std::vector<tag_event_t> events;
    regoff_t len = 0;
    if (!match_tag_events(preg, string, len, events)) return nullptr;

    std::vector<size_t> sizes;
    std::vector<regmatch_t> offs;
    subhistories(preg->nfa->tags, events, len, nmatch, sizes, offs);

    const size_t head = nmatch * sizeof(subhistory_t);
    void *block = ::operator new(head + offs.size() * sizeof(regmatch_t));
    subhistory_t *hist = static_cast<subhistory_t *>(block);
    regmatch_t *o = reinterpret_cast<regmatch_t *>(static_cast<char *>(block) + head);
    if (!offs.empty()) memcpy(o, offs.data(), offs.size() * sizeof(regmatch_t));
    for (size_t i = 0; i < nmatch; ++i) {
        hist[i].size = sizes[i];
        hist[i].offs = o;
        o += sizes[i];
    }
    return hist;
}

void regfreesub(subhistory_t *history)
{
    ::operator delete(history);
}
