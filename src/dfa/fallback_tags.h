#ifndef TARVO_SRC_DFA_FALLBACK_TAGS_H
#define TARVO_SRC_DFA_FALLBACK_TAGS_H

#include <stddef.h>

namespace tarvo {

struct dfa_t;
struct opt_t;

// Marks overwritten[v] for every version v that some command may write on
// the way from `state` into the states that fall through: the transitions
// of `state` and, through every target that falls through, its state
// commands and its own transitions.  `visited` has one flag per state,
// `overwritten` one per version 0 to maxtagver.
void find_overwritten_tags(const dfa_t &dfa, size_t state, bool *visited, bool *overwritten);

// Builds the fallback commands (entry nchars + 1) of every state marked
// `needs_fallback`, and the backup copies that keep their sources alive.
void insert_fallback_tags(const opt_t *opts, dfa_t &dfa);

} // namespace tarvo

#endif // TARVO_SRC_DFA_FALLBACK_TAGS_H
