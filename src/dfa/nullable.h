#ifndef TARVO_SRC_DFA_NULLABLE_H
#define TARVO_SRC_DFA_NULLABLE_H

#include <string>

namespace tarvo {

struct RESpec;

// Reports every rule that can match the empty string through the
// match-empty-string warning, at the rule's action location.  A rule that
// is exactly the empty string, or the empty string followed by trailing
// context, is not reported; otherwise the part before a trailing context
// decides.  Nothing is reported under the condition name "0".
void warn_nullable(const RESpec &respec, const std::string &cond);

} // namespace tarvo

#endif // TARVO_SRC_DFA_NULLABLE_H
