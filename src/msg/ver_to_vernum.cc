#include "src/msg/ver_to_vernum.h"

namespace tarvo {

// A version component has at most this many digits, so that each of major,
// minor and patch fits its two-digit field.
static const size_t MAX_COMPONENT_DIGITS = 2;

static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

std::string ver_to_vernum(const std::string &ver)
{
    // Fields of major, minor and patch; absent parts stay "00".
    std::string fields[3] = {"00", "00", "00"};
    const size_t n = ver.size();
    size_t i = 0;

    for (size_t k = 0;; ++k) {
        if (i < n && is_digit(ver[i])) {
            // A component: one or two digits.
            const size_t first = i;
            while (i < n && is_digit(ver[i])) ++i;
            const size_t len = i - first;
            if (len > MAX_COMPONENT_DIGITS) return std::string();
            if (k < 3) {
                fields[k] = len == 1
                    ? std::string("0") + ver[first]
                    : ver.substr(first, len);
            }
        } else if (k > 0 && i < n && is_lower(ver[i])) {
            // A word ends the text.
            while (i < n && is_lower(ver[i])) ++i;
            if (i != n) return std::string();
            break;
        } else {
            // Empty text, a leading word, a trailing dot or a stray character.
            return std::string();
        }

        if (i == n) break;
        if (ver[i] != '.') return std::string();
        ++i;
    }

    return fields[0] + fields[1] + fields[2];
}

} // namespace tarvo
