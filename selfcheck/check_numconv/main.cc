// Checks the decimal converters around zero and the limits of their ranges.
//
// Five sweeps write every value of a range as plain decimal text and convert
// it back. The output is preset to a value different from the expected one,
// so an output that is never written is noticed. A conversion that reports
// failure is not counted: texts out of range are meant to fail, and the
// sweeps check only that no text converts to a wrong value.
//
// Prints one line per wrong conversion on standard error; exit status 1 if
// there was any, otherwise 0.

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>

#include "src/util/string_utils.h"

namespace {

// Half the width of every sweep.
const int64_t SPAN = 0xFFFF;

bool check_u32(uint64_t v) {
    char buf[32];
    const int n = snprintf(buf, sizeof(buf), "%" PRIu64, v);
    uint32_t out = v == 0 ? 1 : 0;
    if (tarvo::s_to_u32_unsafe(buf, buf + n, out) && out != v) {
        fprintf(stderr, "unsigned: expected: %lu, got: %u\n",
            static_cast<unsigned long>(v), out);
        return false;
    }
    return true;
}

bool check_i32(int64_t v) {
    char buf[32];
    const int n = snprintf(buf, sizeof(buf), "%" PRId64, v);
    int32_t out = v == 0 ? 1 : 0;
    if (tarvo::s_to_i32_unsafe(buf, buf + n, out) && static_cast<int64_t>(out) != v) {
        fprintf(stderr, "signed: expected: %ld, got: %d\n", static_cast<long>(v), out);
        return false;
    }
    return true;
}

bool sweep_u32(uint64_t first, uint64_t last) {
    bool ok = true;
    for (uint64_t v = first; v <= last; ++v) {
        if (!check_u32(v)) ok = false;
    }
    return ok;
}

bool sweep_i32(int64_t first, int64_t last) {
    bool ok = true;
    for (int64_t v = first; v <= last; ++v) {
        if (!check_i32(v)) ok = false;
    }
    return ok;
}

} // namespace

int main() {
    const uint64_t U32_MAX = 0xFFFFFFFFu;
    const int64_t I32_MIN = -2147483648LL, I32_MAX = 2147483647LL;

    bool ok = true;
    ok &= sweep_u32(0, SPAN);
    ok &= sweep_u32(U32_MAX - SPAN, U32_MAX + SPAN);
    ok &= sweep_i32(I32_MIN - SPAN, I32_MIN + SPAN);
    ok &= sweep_i32(-SPAN, SPAN);
    ok &= sweep_i32(I32_MAX - SPAN, I32_MAX + SPAN);
    return ok ? 0 : 1;
}
