#ifndef TARVO_LIB_DFA_HISTORIES_H
#define TARVO_LIB_DFA_HISTORIES_H

#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <new>
#include <stdexcept>
#include <vector>

#include "lib/dfa/rldfa.h"
#include "src/re/tag.h"
#include "tarvo/regex.h"

namespace tarvo {

struct ASTRule;
class Msg;
struct RangeMgr;
struct nfa_t;

namespace libtarvo {

struct history_dfa_t;

// Working memory of one regparse or regtstring query. A record made for
// these queries keeps one and reuses it, so a query allocates only when a
// longer match needs more room than an earlier one.
struct history_scratch_t {
    std::vector<tag_event_t> events;    // tags on the path of the match, oldest first
    std::vector<uint8_t> keep;          // per event: counts in the histories
    std::vector<size_t> next_event;     // per tag, scratch of the block filter
    std::vector<size_t> first_value;    // per tag + 1: start of its values in `values`
    std::vector<regoff_t> values;       // values of every tag, tag after tag, oldest first
    std::vector<size_t> sizes;          // per slot: number of pairs
    std::vector<regmatch_t> offs;       // all pairs, slot after slot
};

// What a record keeps for regparse and regtstring, in its field `hist`.
//
// The answers come from a registerless DFA: its backward walk sees every
// value each tag took, where the other matchers keep only the newest. Unless
// the record's own registerless DFA serves, the automaton is built lazily,
// a state at a time as queries reach it. A record made with REG_SUBHIST or
// REG_TSTRING keeps it from compile time on; other records build one per
// query. A backward record's NFA reads the expression from right to left,
// so the record also keeps the expression's tagged NFA read forwards, with
// its tag, rule and charset tables.
struct histories_t {
    nfa_t *nfa;              // owned; null unless REG_BACKWARD
    history_dfa_t *dfa;      // owned lazy automaton; null when built per query or not needed
    history_scratch_t scratch;

    histories_t();
    ~histories_t();
    histories_t(const histories_t &) = delete;
    histories_t &operator=(const histories_t &) = delete;
};

// Whether a record compiled with `flags` owns a histories_t in `hist`:
// exactly when it was made for the queries or is a backward record. regcomp
// and regfree decide by this rule, never by a null test.
inline bool owns_histories(int flags)
{
    return (flags & (REG_SUBHIST | REG_TSTRING | REG_BACKWARD)) != 0;
}

// The histories_t of a record compiled with `flags` (owns_histories must
// hold), whose primary NFA `nfa` was built from `rules`; `msg` and `rmgr` are
// those of the compilation, which the forward NFA of a backward record is
// lowered with. The primary NFA must have its symbol classes split.
histories_t *make_histories(const std::vector<ASTRule> &rules, Msg &msg, RangeMgr &rmgr,
                            const nfa_t &nfa, int flags);

// Matches `string` like regexec and lists in `scratch.events` every tag on
// the path of the match, oldest first. Returns the tag table that the
// events index, or null when there is no match; `len` receives the length
// of the match.
const std::vector<Tag> *match_tag_events(const regex_t *preg, const char *string,
                                         regoff_t &len, history_scratch_t &scratch);

// The scratch of a record made for the queries, or null.
history_scratch_t *record_scratch(const regex_t *preg);

// The histories of `nmatch` submatch slots, from the tag events in
// `scratch` of a match of length `len`: slot 0 is the whole match; each
// later slot lists the values its tag pair took, oldest first, pairing the
// n-th value of the opening tag with the n-th value of the closing tag (-1
// for a value marked absent). A slot whose tags never occur, or that the
// expression does not have, is one pair of -1. `scratch.sizes` receives the
// number of pairs of each slot and `scratch.offs` all pairs, slot after slot.
void subhistories(const std::vector<Tag> &tags, regoff_t len, size_t nmatch,
                  history_scratch_t &scratch);

// Tag marker of tag index t in a tagged string: tags 1 and 2 stand for the
// whole match, so tag index t is marker t + 3.
constexpr uint16_t TSTRING_TAG = 0x8000;

// The subject up to `len` interleaved with markers: marker 1, then at each
// position the tags that the path set there (absent ones are left out) in
// the order it met them, then the byte; marker 2 at the end.
void tagged_string(const char *string, regoff_t len, const std::vector<tag_event_t> &events,
                   std::vector<uint16_t> &units);

// Runs a regparse or regtstring query `run` (returning a pointer) with the
// failure rule of both: out of memory, or past the budget of the history
// automaton (which throws bad_alloc), or a container grown past its maximum
// size, is null with errno ENOMEM; a plain mismatch is null with errno left
// alone.
template<typename query_t>
auto null_on_exhaustion(query_t run) -> decltype(run())
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    errno = ENOMEM;
    return nullptr;
}

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_DFA_HISTORIES_H
