// Expected submatches in the text form of the conformance tables:
// "(0,10),(0,4)(4,8)(8,9)(9,10)" is a whole match (0,10) and a group that
// matched four times, last at (9,10); "(?,?)" is a group that did not take
// part. regexec reports the last pair of each group.
#ifndef TARVO_TESTS_INTERFACE_SUBMATCH_H
#define TARVO_TESTS_INTERFACE_SUBMATCH_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "tests/interface/api.h"

namespace tarvo {
namespace test {

// The last pair of every group, or false if the text is malformed. Any
// record with signed rm_so and rm_eo fields will do, so that test wrappers
// with records of their own share this parser.
template<typename match_type>
bool last_pairs(const std::string &text, std::vector<match_type> &out)
{
    out.clear();
    size_t i = 0;
    const size_t n = text.size();
    auto number = [&](int64_t &v) {
        if (i < n && text[i] == '?') { ++i; v = -1; return true; }
        if (i >= n || text[i] < '0' || text[i] > '9') return false;
        v = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i++] - '0');
        return true;
    };
    for (;;) {
        match_type last = {-2, -2};
        bool any = false;
        while (i < n && text[i] == '(') {
            ++i;
            if (!number(last.rm_so) || i >= n || text[i++] != ',') return false;
            if (!number(last.rm_eo) || i >= n || text[i++] != ')') return false;
            any = true;
        }
        if (!any) return false;
        out.push_back(last);
        if (i == n) return true;
        if (text[i++] != ',') return false;
    }
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_INTERFACE_SUBMATCH_H
