// The version-number conversion: the documented examples, and every short text
// over a small alphabet against a reference built from the grammar of
// versions with std::regex.

#include "src/msg/ver_to_vernum.h"

#include <gtest/gtest.h>

// GCC 12 reports a false maybe-uninitialized inside libstdc++'s regex
// compiler when building with sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>

namespace tarvo {
namespace {

struct vernum_case_t {
    const char *ver;
    const char *vernum;  // empty: not a version
};

TEST(VerToVernum, Examples)
{
    const vernum_case_t cases[] = {
        {"1", "010000"},
        {"1.12", "011200"},
        {"1.1.dev", "010100"},
        {"0.13.7.5", "001307"},
        {"1.123", ""},
        {"dev", ""},
        {"", ""},
        {"1.1.1.1.dev", "010101"},
        {"12.1.1.1", "120101"},
        {"1.1.1.123", ""},
        {"2.1.1", "020101"},
        // A trailing dot, an empty component, a word followed by anything,
        // uppercase letters and other characters all fail.
        {"1.", ""},
        {"1..1", ""},
        {"1.1.1.", ""},
        {".1", ""},
        {"1.dev.1", ""},
        {"1.dev1", ""},
        {"1.Dev", ""},
        {"1a", ""},
        {"1.1-rc1", ""},
        {" 1", ""},
        {"1 ", ""},
        {"1.dev.", ""},
        // Words end the text after any component; later components are
        // ignored but still checked.
        {"1.1.1.1.1.1.99", "010101"},
        {"99.99.99.99.x", "999999"},
        {"01.02.03", "010203"},
        {"7.z", "070000"},
    };
    for (const vernum_case_t &c : cases) {
        SCOPED_TRACE(std::string("'") + c.ver + "'");
        EXPECT_EQ(ver_to_vernum(c.ver), c.vernum);
    }
}

// Two-digit field of a captured component; "00" if it did not take part.
std::string field(const std::ssub_match &m)
{
    if (!m.matched) return "00";
    const std::string s = m.str();
    return s.size() == 1 ? "0" + s : s;
}

std::string reference(const std::string &ver)
{
    static const std::regex grammar(
        "([0-9]{1,2})"                                            // major
        "(?:\\.([0-9]{1,2})(?:\\.([0-9]{1,2})(?:\\.[0-9]{1,2})*)?)?"  // minor, patch, ignored
        "(?:\\.[a-z]+)?");                                        // final word
    std::smatch m;
    if (!std::regex_match(ver, m, grammar)) return "";
    return field(m[1]) + field(m[2]) + field(m[3]);
}

TEST(VerToVernum, AllShortTextsAgreeWithGrammar)
{
    // Digits, the separator, a lowercase and an uppercase letter and a stray
    // character: every text of up to 7 of them.
    const char alphabet[] = {'1', '0', '.', 'a', 'z', 'A', '-'};
    const size_t nalpha = sizeof(alphabet);
    const size_t MAX_LENGTH = 7;

    size_t nversions = 0;
    std::string ver;
    std::vector<size_t> digits;
    for (size_t len = 0; len <= MAX_LENGTH; ++len) {
        digits.assign(len, 0);
        for (;;) {
            ver.resize(len);
            for (size_t i = 0; i < len; ++i) ver[i] = alphabet[digits[i]];
            const std::string expect = reference(ver);
            if (!expect.empty()) ++nversions;
            ASSERT_EQ(ver_to_vernum(ver), expect) << "'" << ver << "'";

            size_t i = 0;
            while (i < len && ++digits[i] == nalpha) digits[i++] = 0;
            if (i == len) break;
        }
    }
    // The reference accepts a fair share, so both answers are exercised.
    EXPECT_GT(nversions, 100u);
}

} // namespace
} // namespace tarvo
