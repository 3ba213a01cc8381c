// Line-oriented driver of the reference matcher, used by the table generator.
//
// Each input line is "<mode>\t<pattern>\t<subject>" with pattern and subject
// in hexadecimal (so that any byte travels safely) and mode one of "posix",
// "leftmost", "closure" (leftmost-greedy by automaton closure) or "tstring".  Each output line is "NOMATCH", "ERROR <reason>",
// or "OK <answer>": the submatch text for the first two modes, the tagged
// string in hexadecimal for the third (it contains subject bytes).
#include "tests/reference/refmatch.h"

#include <stdio.h>

#include <iostream>
#include <string>

namespace {

bool unhex(const std::string &h, std::string &out)
{
    out.clear();
    if (h.size() % 2 != 0) return false;
    for (size_t i = 0; i < h.size(); i += 2) {
        const std::string two = h.substr(i, 2);
        if (two.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        out += (char)std::stoi(two, nullptr, 16);
    }
    return true;
}

std::string hex(const std::string &s)
{
    static const char DIGITS[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += DIGITS[c >> 4];
        h += DIGITS[c & 15];
    }
    return h;
}

std::string answer(const std::string &line)
{
    using namespace tarvo::refmatch;
    const size_t t1 = line.find('\t');
    const size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return "ERROR malformed request";
    const std::string mode = line.substr(0, t1);
    std::string re, subject;
    if (!unhex(line.substr(t1 + 1, t2 - t1 - 1), re) || !unhex(line.substr(t2 + 1), subject)) {
        return "ERROR malformed hexadecimal";
    }
    if (subject.size() > MAX_SUBJECT || subject.find('\0') != std::string::npos) {
        return "ERROR subject too long or holding NUL";
    }
    pattern_t p;
    std::string error;
    if (!compile(re, p, error)) return "ERROR " + error;
    if (mode == "posix" || mode == "leftmost") {
        const result_t r = match(p, subject, mode == "posix" ? policy_t::POSIX : policy_t::LEFTMOST);
        return r.matched ? "OK " + submatch_text(r) : "NOMATCH";
    }
    if (mode == "closure") {
        const std::string text = leftmost_by_closure(p, subject);
        return text.empty() ? "NOMATCH" : "OK " + text;
    }
    if (mode == "tstring") {
        const result_t r = match(p, subject, policy_t::POSIX);
        return r.matched ? "OK " + hex(r.tstring) : "NOMATCH";
    }
    return "ERROR unknown mode";
}

} // namespace

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << answer(line) << '\n';
    }
    return 0;
}
