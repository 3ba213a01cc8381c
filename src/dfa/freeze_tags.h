#ifndef TARVO_SRC_DFA_FREEZE_TAGS_H
#define TARVO_SRC_DFA_FREEZE_TAGS_H

namespace tarvo {

struct dfa_t;

// Replaces every command list of the DFA (the initial commands, the state
// commands and all nchars + 2 lists of every state) by its pool identifier.
// Afterwards the DFA holds identifiers only: `commands`, `state_commands`
// and `init_commands` are null, and equal lists have equal identifiers.
void freeze_tags(dfa_t &dfa);

} // namespace tarvo

#endif // TARVO_SRC_DFA_FREEZE_TAGS_H
