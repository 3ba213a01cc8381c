// regparse and regfreesub: the whole history of every submatch slot.
//
// A result of regparse is one heap block: the array of subhistory records
// followed by all their offsets, so regfreesub releases it at once without
// knowing the number of slots. No compiled form that regcomp builds keeps
// whole histories, so regparse answers null (no result) for every record.

#include "tarvo/regex.h"

#include <new>

subhistory_t *regparse(const regex_t * /* preg */, const char * /* string */,
                       size_t /* nmatch */)
{
    return nullptr;
}

void regfreesub(subhistory_t *history)
{
    ::operator delete(history);
}
