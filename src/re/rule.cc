/*
 * Defines the per-thread list that owns and deletes semantic actions.
 */
#include "src/re/rule.h"

namespace tarvo {

// Thread-local, so each thread's remaining actions are deleted when it exits.
thread_local free_list<SemAct*> SemAct::flist;

} // namespace tarvo
