#include "src/re/rule.h"

namespace tarvo {

free_list<SemAct*> SemAct::flist;

} // namespace tarvo
