#ifndef TARVO_SRC_ENCODING_ENC_H
#define TARVO_SRC_ENCODING_ENC_H

#include <stdint.h>

namespace tarvo {

struct Range;
struct RangeMgr;

// The encoding of the subject: how large the code-point space is, what a code
// unit is, and what happens to surrogate code points.  Part of the option
// snapshot; the syntax tree speaks of code points and the automata read code
// units, and this record is the bridge between the two.
//
//   type     code points  code unit  expansion of a set
//   ASCII    [0, 0x100)     byte     the set itself
//   EBCDIC   [0, 0x100)     byte     through the EBCDIC table
//   UCS2     [0, 0x10000)   16 bits  the set itself
//   UTF16    [0, 0x110000)  16 bits  surrogate pairs
//   UTF32    [0, 0x110000)  32 bits  the set itself
//   UTF8     [0, 0x110000)  byte     sequences of one to four bytes
//
// The surrogate policy applies to UCS2, UTF16, UTF32 and UTF8 only.  A type
// outside 0 to 5 makes every code point and every range invalid.
struct Enc {
    enum type_t : uint32_t {
        ASCII = 0,
        EBCDIC = 1,
        UCS2 = 2,
        UTF16 = 3,
        UTF32 = 4,
        UTF8 = 5
    };

    enum policy_t : uint32_t {
        POLICY_FAIL = 0,       // surrogates are rejected
        POLICY_SUBSTITUTE = 1, // surrogates are replaced by UNICODE_ERROR
        POLICY_IGNORE = 2      // surrogates are accepted as they are
    };

    static constexpr uint32_t SURR_MIN = 0xD800;
    static constexpr uint32_t SURR_MAX = 0xDFFF;
    static constexpr uint32_t UNICODE_ERROR = 0xFFFD;

    type_t type;
    policy_t policy;

    Enc() : type(ASCII), policy(POLICY_IGNORE) {}
    Enc(type_t t, policy_t p) : type(t), policy(p) {}

    bool operator==(const Enc &e) const { return type == e.type && policy == e.policy; }
    bool operator!=(const Enc &e) const { return !(*this == e); }

    // Exclusive bound of the code points: 0x100, 0x10000 or 0x110000, and 0
    // for an unknown type (so that no code point is below it).
    uint32_t nCodePoints() const;

    // Exclusive bound of the code units: 0x100 for ASCII, EBCDIC and UTF8,
    // 0x10000 for UCS2 and UTF16, 0x110000 for UTF32, 0 for an unknown type.
    uint32_t nCodeUnits() const;

    // Width of one code unit in bytes: 1, 2 or 4; 0 for an unknown type.
    uint32_t szCodeUnit() const;

    // True if code point c is valid in this encoding.  Under
    // POLICY_SUBSTITUTE a surrogate becomes UNICODE_ERROR and is valid.
    bool validateChar(uint32_t &c) const;

    // The valid code points of the inclusive range [lo, hi] as a new list
    // owned by rm, or null if the range is invalid (a bound outside the code
    // points, or surrogates under POLICY_FAIL).
    Range *validateRange(RangeMgr &rm, uint32_t lo, uint32_t hi) const;

    // Every valid code point as a new list owned by rm.
    Range *fullRange(RangeMgr &rm) const;

    // The code point of one code unit: through the EBCDIC table for EBCDIC,
    // the unit itself otherwise.
    uint32_t decodeUnsafe(uint32_t c) const;
};

} // namespace tarvo

#endif // TARVO_SRC_ENCODING_ENC_H
