#ifndef TARVO_LIB_NFA_REGEXEC_NFA_TRIE_H
#define TARVO_LIB_NFA_REGEXEC_NFA_TRIE_H

#include <stddef.h>
#include <stdint.h>

#include "lib/nfa/simctx.h"
#include "src/nfa/zhistory.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace libtarvo {

typedef simctx_t<zhistory_t> zctx_t;

// POSIX submatches by NFA simulation over a trie of whole tag histories
// (REG_NFA | REG_TRIE, with REG_GTOP for the GTOP closure order).
int regexec_nfa_posix_trie(const regex_t *preg, const char *string, size_t nmatch,
                           regmatch_t pmatch[], int eflags);

// Leftmost-greedy submatches by NFA simulation over a trie of whole tag
// histories (REG_NFA | REG_LEFTMOST | REG_TRIE).
int regexec_nfa_leftmost_trie(const regex_t *preg, const char *string, size_t nmatch,
                              regmatch_t pmatch[], int eflags);

// The per-match reset of both trie matchers: empty work lists, a history of
// the root alone, an empty comparison cache, no match recorded, both cursors
// at the start of `string`.
void init(zctx_t &ctx, const char *string);

// Turns the recorded match into the result: REG_NOMATCH if the final state
// was never reached (pmatch untouched); otherwise the tag offsets are read
// off the history of the configuration that reached it last (newest
// occurrence of a tag wins, a negative node marks the tags of its range
// absent) and pmatch is written, and the result is 0.
int finalize(zctx_t &ctx, const char *string, size_t nmatch, regmatch_t pmatch[]);

// Reclaims the history nodes that neither `reach` nor the recorded match can
// reach and folds the history they all share into the stem, renumbering the
// configurations of `reach`, the recorded match and the memo. The matchers
// call it between steps once the trie or the memo has grown fourfold; it
// changes no comparison and no result.
void compact_history(zctx_t &ctx);

// Compares the whole histories ending at nodes a and b: -1 if a's has
// precedence, +1 if b's has, 0 if neither; ha and hb receive the minimum tag
// heights of each side since the histories part (0x1fffffff if none).
// Results are memoised per node pair in the history's cache.
int zprecedence1(zctx_t &ctx, int32_t a, int32_t b, int32_t &ha, int32_t &hb);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_NFA_REGEXEC_NFA_TRIE_H
