// regparse and regfreesub: the whole history of every submatch slot.
//
// The histories come from a registerless DFA, which replays the match
// backwards and so sees every value each tag took (see
// lib/dfa/histories.h); every record, whatever its matcher, answers.
// A record made with REG_SUBHIST keeps that automaton and the working
// memory of the query, so a query allocates only its result.
//
// A result is one heap block: the array of subhistory records followed by
// all their offsets, so regfreesub releases it at once without knowing the
// number of slots.

#include "tarvo/regex.h"

#include <stdint.h>
#include <string.h>
#include <new>
#include <vector>

#include "lib/dfa/histories.h"

subhistory_t *regparse(const regex_t *preg, const char *string, size_t nmatch)
{
    using namespace tarvo;
    using namespace tarvo::libtarvo;

    // Out of memory, or past the budget of the history automaton: null with
    // errno ENOMEM (a plain mismatch leaves errno alone).
    return null_on_exhaustion([&]() -> subhistory_t * {
        history_scratch_t local;
        history_scratch_t *scratch = record_scratch(preg);
        if (!scratch) scratch = &local;

        regoff_t len = 0;
        const std::vector<Tag> *tags = match_tag_events(preg, string, len, *scratch);
        if (!tags) return nullptr;
        subhistories(*tags, len, nmatch, *scratch);

        const std::vector<size_t> &sizes = scratch->sizes;
        const std::vector<regmatch_t> &offs = scratch->offs;
        if (nmatch > (SIZE_MAX / 2) / sizeof(subhistory_t)) throw std::bad_alloc();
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
    });
}

void regfreesub(subhistory_t *history)
{
    ::operator delete(history);
}
