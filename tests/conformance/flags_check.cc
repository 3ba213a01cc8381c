// Compile-time check that the flag values of flags.h are the public header's.
#include "tests/conformance/flags.h"

#include "tarvo/regex.h"

namespace tarvo {
namespace flag {

static_assert(NFA == REG_NFA, "REG_NFA");
static_assert(LEFTMOST == REG_LEFTMOST, "REG_LEFTMOST");
static_assert(TRIE == REG_TRIE, "REG_TRIE");
static_assert(GTOP == REG_GTOP, "REG_GTOP");
static_assert(NAIVEPREC == REG_NAIVEPREC, "REG_NAIVEPREC");
static_assert(BACKWARD == REG_BACKWARD, "REG_BACKWARD");
static_assert(KUKLEWICZ == REG_KUKLEWICZ, "REG_KUKLEWICZ");
static_assert(STADFA == REG_STADFA, "REG_STADFA");
static_assert(REGLESS == REG_REGLESS, "REG_REGLESS");
static_assert(SUBHIST == REG_SUBHIST, "REG_SUBHIST");
static_assert(TSTRING == REG_TSTRING, "REG_TSTRING");
static_assert(NOMATCH == REG_NOMATCH, "REG_NOMATCH");

} // namespace flag
} // namespace tarvo
