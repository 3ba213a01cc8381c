#ifndef TARVO_SRC_MSG_VER_TO_VERNUM_H
#define TARVO_SRC_MSG_VER_TO_VERNUM_H

#include <string>

namespace tarvo {

// Turns a dotted version into six digits: major, minor and patch, two digits
// each, "00" for an absent part ("1.12" gives "011200").  Returns the empty
// string if `ver` is not a version.
//
// A version is a component (one or two decimal digits), then optionally "."
// and a minor component, then optionally "." and a patch component, then any
// number of "." and a component, which are ignored.  After any component the
// text may end with "." and a word of lowercase letters ("1.dev", "1.1.dev").
std::string ver_to_vernum(const std::string &ver);

} // namespace tarvo

#endif // TARVO_SRC_MSG_VER_TO_VERNUM_H
