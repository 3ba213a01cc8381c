#include "src/encoding/enc.h"

#include "src/encoding/ebcdic.h"
#include "src/encoding/range.h"

// Validation of code points and code-point ranges per encoding and surrogate
// policy.
//
// Only UCS2, UTF16, UTF32 and UTF8 know surrogates; ASCII and EBCDIC check the
// bound alone.  An unknown type has bound 0, which makes every code point and
// every range invalid; an unknown policy is treated like POLICY_FAIL, the only
// choice that never lets a surrogate through unnoticed.

namespace tarvo {

namespace {

bool has_surrogates(Enc::type_t t)
{
    switch (t) {
    case Enc::UCS2:
    case Enc::UTF16:
    case Enc::UTF32:
    case Enc::UTF8:
        return true;
    default:
        return false;
    }
}

// A code point is a surrogate iff its bits above bit 10 are 11011, that is,
// iff it lies in [SURR_MIN, SURR_MAX].
bool is_surrogate(uint32_t c) { return (c >> 11) == 0x1B; }

} // namespace

uint32_t Enc::nCodePoints() const
{
    switch (type) {
    case ASCII:
    case EBCDIC:
        return 0x100;
    case UCS2:
        return 0x10000;
    case UTF16:
    case UTF32:
    case UTF8:
        return 0x110000;
    }
    return 0;
}

uint32_t Enc::nCodeUnits() const
{
    switch (type) {
    case ASCII:
    case EBCDIC:
    case UTF8:
        return 0x100;
    case UCS2:
    case UTF16:
        return 0x10000;
    case UTF32:
        return 0x110000;
    }
    return 0;
}

uint32_t Enc::szCodeUnit() const
{
    switch (type) {
    case ASCII:
    case EBCDIC:
    case UTF8:
        return 1;
    case UCS2:
    case UTF16:
        return 2;
    case UTF32:
        return 4;
    }
    return 0;
}

bool Enc::validateChar(uint32_t &c) const
{
    if (c >= nCodePoints()) return false;
    if (!has_surrogates(type) || !is_surrogate(c)) return true;

    switch (policy) {
    case POLICY_IGNORE:
        return true;
    case POLICY_SUBSTITUTE:
        c = UNICODE_ERROR;
        return true;
    case POLICY_FAIL:
        break;
    }
    return false;
}

Range *Enc::validateRange(RangeMgr &rm, uint32_t lo, uint32_t hi) const
{
    const uint32_t bound = nCodePoints();
    if (lo >= bound || hi >= bound || lo > hi) return nullptr;

    Range *r = rm.ran(lo, hi + 1);
    if (!has_surrogates(type) || lo > SURR_MAX || hi < SURR_MIN) return r;

    switch (policy) {
    case POLICY_IGNORE:
        return r;
    case POLICY_SUBSTITUTE: {
        Range *s = rm.sub(r, rm.ran(SURR_MIN, SURR_MAX + 1));
        return rm.add(s, rm.sym(UNICODE_ERROR));
    }
    case POLICY_FAIL:
        break;
    }
    return nullptr;
}

Range *Enc::fullRange(RangeMgr &rm) const
{
    const uint32_t bound = nCodePoints();
    if (bound == 0) return nullptr;

    Range *r = rm.ran(0, bound);
    if (policy == POLICY_IGNORE) return r;
    return rm.sub(r, rm.ran(SURR_MIN, SURR_MAX + 1));
}

uint32_t Enc::decodeUnsafe(uint32_t c) const
{
    // A unit above the byte range is not EBCDIC; it is passed through, and so
    // stays outside the code points of the encoding.
    if (type == EBCDIC && c < 0x100) return ebc2asc[c];
    return c;
}

} // namespace tarvo
