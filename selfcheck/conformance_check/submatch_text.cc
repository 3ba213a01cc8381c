// Parsing of expected submatch texts: "(0,10),(0,4)(4,8)(8,9)(9,10)".
#include "selfcheck/conformance_check/checker.h"

#include <stdint.h>
#include <string.h>

namespace tarvo {
namespace {

// One or more decimal digits into a non-negative 64-bit value; false on no
// digit or on overflow.
bool read_number(const char *&p, int64_t &value)
{
    if (*p < '0' || *p > '9') return false;
    value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const int64_t d = *p - '0';
        // The check runs before multiplying: value * 10 + d fits in int64_t exactly when value <=
        // (INT64_MAX - d) / 10, so the stored value never overflows.
        if (value > (INT64_MAX - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

} // namespace

bool parse_submatch_string(const char *text, submatch_groups_t &groups)
{
    groups.clear();
    if (!text) return true;
    for (const char *p = text;;) {
        groups.emplace_back();
        std::vector<int64_t> &g = groups.back();
        while (*p == '(') {
            // The unknown pair is tried first because read_number would refuse the '?'; it stores
            // -1 for both ends.
            if (strncmp(p, "(?,?)", 5) == 0) {
                g.push_back(-1);
                g.push_back(-1);
                p += 5;
                continue;
            }
            ++p;
            int64_t start, end;
            if (!read_number(p, start) || *p != ',') return false;
            ++p;
            if (!read_number(p, end) || *p != ')') return false;
            ++p;
            g.push_back(start);
            g.push_back(end);
        }
        if (g.empty()) return false;
        if (*p == '\0') return true;
        // Adjacent pairs share a group, and a comma between pairs starts the next group:
        // "(0,10),(0,4)(4,8)" gives {0,10} and {0,4,4,8}.
        if (*p != ',') return false;
        ++p;
    }
}

} // namespace tarvo
