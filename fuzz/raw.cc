// Raw-bytes fuzz target: arbitrary bytes as a pattern, through the reporting
// compile entry point, then matched on arbitrary subjects.
//
// Input: one byte that picks the flag row, the pattern up to the first NUL
// (at most MAX_PATTERN bytes), then subjects separated by NUL bytes (at most
// MAX_SUBJECTS of at most MAX_SUBJECT bytes). Most patterns do not compile;
// then regcompmsg must return non-zero with a message, leave the record
// zeroed and allow regfree. A pattern that compiles is matched on every
// subject with regexec, regparse and regtstring; nothing may crash, hang,
// leak or touch memory out of bounds, and the results must be well formed:
// a match starts at 0 and ends within the subject, every group lies inside
// the match or is absent, and regparse's last pairs are regexec's offsets.
// A REG_BACKWARD record is held to the overall match there: its own
// submatches of iterated groups may differ from the POSIX ones, which
// regparse reports (see the note in tarvo/regex.h).

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "tarvo/regex.h"

namespace {

// Long enough for every construct of the grammar and several nested counts;
// short enough that one input runs in milliseconds: 40-odd positions under a
// star give DFA states with large tagged closures, seconds per input under
// the sanitizers.
const size_t MAX_PATTERN = 64;
const size_t MAX_SUBJECT = 64;
const size_t MAX_SUBJECTS = 4;
// Counted repetitions copy their operand, so nested counts multiply the size
// of the automaton and the cost of every match step. Inputs whose counts,
// taken as if all nested, would make more than MAX_COPIES copies are
// skipped: the library bounds that growth with its compile budget and the
// benchmarks measure it, while here each input must run in milliseconds.
const uint64_t MAX_COPIES = 32;

const int ROWS[] = {
    0, REG_STADFA, REG_REGLESS, REG_SUBHIST, REG_REGLESS | REG_SUBHIST,
    REG_REGLESS | REG_TSTRING,
    REG_LEFTMOST, REG_LEFTMOST | REG_STADFA, REG_LEFTMOST | REG_REGLESS,
    REG_LEFTMOST | REG_SUBHIST, REG_LEFTMOST | REG_REGLESS | REG_SUBHIST,
    REG_NFA, REG_NFA | REG_GTOP, REG_NFA | REG_KUKLEWICZ, REG_NFA | REG_KUKLEWICZ | REG_GTOP,
    REG_NFA | REG_TRIE, REG_NFA | REG_TRIE | REG_GTOP, REG_NFA | REG_NAIVEPREC,
    REG_NFA | REG_BACKWARD, REG_NFA | REG_BACKWARD | REG_GTOP,
    REG_NFA | REG_LEFTMOST, REG_NFA | REG_LEFTMOST | REG_TRIE,
};
const size_t NROWS = sizeof(ROWS) / sizeof(ROWS[0]);

// The product over every "{m}", "{m,}" and "{m,n}" of the pattern of its
// largest count plus one, saturated above MAX_COPIES. Braces that do not
// form a count are literal and cost nothing.
uint64_t copies(const std::string &p)
{
    uint64_t product = 1;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '{') continue;
        uint64_t largest = 0, v = 0;
        size_t j = i + 1;
        bool digits = false;
        for (; j < p.size() && (isdigit((unsigned char)p[j]) || p[j] == ','); ++j) {
            if (p[j] == ',') {
                v = 0;
                continue;
            }
            digits = true;
            v = v > MAX_COPIES ? v : v * 10 + uint64_t(p[j] - '0');
            if (v > largest) largest = v;
        }
        if (!digits || j == p.size() || p[j] != '}') continue;
        product *= largest + 1;
        if (product > MAX_COPIES) return MAX_COPIES + 1;
    }
    return product;
}

[[noreturn]] void fail(const std::string &pattern, int flags, const char *what)
{
    fprintf(stderr, "fault: flags 0x%x, pattern of %zu bytes: %s\n", flags, pattern.size(), what);
    abort();
}

void check_match(const regex_t &re, const std::string &pattern, int flags,
                 const std::string &subject)
{
    std::vector<regmatch_t> pmatch(re.re_nsub);
    const int rc = regexec(&re, subject.c_str(), pmatch.size(), pmatch.data(), 0);
    if (rc == REG_NOMATCH) return;
    if (rc != 0) fail(pattern, flags, "regexec result");
    const regoff_t len = regoff_t(subject.size());
    if (pmatch[0].rm_so != 0 || pmatch[0].rm_eo < 0 || pmatch[0].rm_eo > len) {
        fail(pattern, flags, "whole match out of the subject");
    }
    for (const regmatch_t &m : pmatch) {
        if (m.rm_so == -1 && m.rm_eo == -1) continue;
        if (m.rm_so < 0 || m.rm_so > m.rm_eo || m.rm_eo > pmatch[0].rm_eo) {
            fail(pattern, flags, "group out of the match");
        }
    }

    subhistory_t *h = regparse(&re, subject.c_str(), re.re_nsub);
    if (!h) fail(pattern, flags, "regparse finds no match where regexec does");
    const size_t compared = (flags & REG_BACKWARD) ? 1 : re.re_nsub;
    for (size_t i = 0; i < re.re_nsub; ++i) {
        if (h[i].size == 0) fail(pattern, flags, "empty subhistory");
        if (i >= compared) continue;
        const regmatch_t &last = h[i].offs[h[i].size - 1];
        if (last.rm_so != pmatch[i].rm_so || last.rm_eo != pmatch[i].rm_eo) {
            fail(pattern, flags, "regparse's last pair differs from regexec");
        }
    }
    regfreesub(h);

    const tstring_t *t = regtstring(&re, subject.c_str());
    if (!t) return;  // more tags than a marker can name
    size_t bytes = 0;
    for (size_t k = 0; k < t->length; ++k) bytes += !(t->string[k] & 0x8000);
    if (regoff_t(bytes) != pmatch[0].rm_eo) fail(pattern, flags, "regtstring length");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const int flags = ROWS[data[0] % NROWS];
    const uint8_t *p = data + 1, *end = data + size;

    std::string pattern;
    while (p < end && *p != 0 && pattern.size() < MAX_PATTERN) pattern += char(*p++);
    while (p < end && *p != 0) ++p;
    std::vector<std::string> subjects;
    while (p < end && subjects.size() < MAX_SUBJECTS) {
        ++p;  // the NUL before the subject
        std::string s;
        while (p < end && *p != 0 && s.size() < MAX_SUBJECT) s += char(*p++);
        while (p < end && *p != 0) ++p;
        subjects.push_back(s);
    }

    if (copies(pattern) > MAX_COPIES) return 0;

    regex_t re;
    memset(&re, 0xa5, sizeof(re));
    char msg[256];
    const int rc = regcompmsg(&re, pattern.c_str(), flags, msg, sizeof(msg));
    if (rc != 0) {
        if (memchr(msg, 0, sizeof(msg)) == nullptr || msg[0] == 0) {
            fail(pattern, flags, "no message for a failed compile");
        }
        if (re.re_nsub != 0 || re.rmgr || re.nfa || re.dfa || re.rldfa || re.simctx || re.pmatch
            || re.regs || re.char2class || re.flags != 0) {
            fail(pattern, flags, "record not zeroed");
        }
        regfree(&re);
        return 0;
    }
    for (const std::string &s : subjects) check_match(re, pattern, flags, s);
    regfree(&re);
    return 0;
}
