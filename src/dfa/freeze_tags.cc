#include "src/dfa/freeze_tags.h"

// Freezing: command lists become their hash-consed identifiers in the DFA's
// pool, so passes that compare commands (minimisation) compare integers.
// The lists themselves stay in the pool, which owns them.

#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"

namespace tarvo {

void freeze_tags(dfa_t &dfa)
{
    tcpool_t &pool = dfa.tcpool;
    dfa.init_commands_id = pool.insert(dfa.init_commands);
    dfa.init_commands = nullptr;

    const size_t n = dfa.nchars + 2;
    for (dfa_state_t *s : dfa.states) {
        delete[] s->command_ids;
        s->command_ids = new uint32_t[n];
        for (size_t k = 0; k < n; ++k) s->command_ids[k] = pool.insert(s->commands[k]);
        s->state_commands_id = pool.insert(s->state_commands);
        s->commands = nullptr;  // the lists' array lives on in the arcs' block
        s->state_commands = nullptr;
    }
}

} // namespace tarvo
