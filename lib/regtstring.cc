// regtstring: the subject interleaved with tag markers.
//
// The result belongs to the library. No compiled form that regcomp builds
// keeps whole histories, so regtstring answers null (failure) for every
// record.

#include "tarvo/regex.h"

const tstring_t *regtstring(const regex_t * /* preg */, const char * /* string */)
{
    return nullptr;
}
