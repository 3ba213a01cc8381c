// Differential fuzz target: one pattern under every flag row of one policy.
//
// The fuzz bytes are read as a derivation in the pattern grammar (alternation
// of concatenations of factors, a factor being a leaf or a group with at most
// one postfix operator), so every pattern is well formed; the bytes left over
// make a subject over the pattern's alphabet plus one byte that only '.' and
// negated classes match. The first byte picks the policy. Patterns compile
// through the reporting entry point: a DFA row may refuse one whose
// automaton would pass the compile budget (REG_ESIZE) and is then left out;
// any other failure to compile is a fault.
//
// For one policy every row must report the same regexec offsets. Rows that
// carry REG_SUBHIST are also queried with regparse, whose last pair of every
// slot must be what regexec reports on the same record. The REG_TSTRING row
// is queried with regtstring, whose markers must be regparse's defined
// offsets in order, around the matched prefix of the subject.
//
// The backward matcher with the GOR1 closure order is held to the overall
// match only: its closure finds the longest match but may settle on other
// submatches than the POSIX rule gives (see the note in tarvo/regex.h).
//
// Sizes are capped so that one execution stays within milliseconds on every
// row: at most MAX_POSITIONS leaves after unrolling counts, nesting
// MAX_DEPTH, counts up to MAX_COUNT, subjects up to MAX_SUBJECT bytes.

#include "fuzz/fuzz_common.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

#include "tarvo/regex.h"

namespace {

struct row_t {
    int flags;
    bool submatches;  // compared group by group; false: whole match only
};

const row_t POSIX_ROWS[] = {
    {0, true},
    {REG_STADFA, true},
    {REG_REGLESS, true},
    {REG_SUBHIST, true},
    {REG_REGLESS | REG_SUBHIST, true},
    {REG_NFA, true},
    {REG_NFA | REG_GTOP, true},
    {REG_NFA | REG_KUKLEWICZ, true},
    {REG_NFA | REG_KUKLEWICZ | REG_GTOP, true},
    {REG_NFA | REG_TRIE, true},
    {REG_NFA | REG_TRIE | REG_GTOP, true},
    {REG_NFA | REG_NAIVEPREC, true},
    {REG_NFA | REG_BACKWARD, false},
    {REG_NFA | REG_BACKWARD | REG_GTOP, false},
    {REG_REGLESS | REG_TSTRING, true},
};

const row_t LEFTMOST_ROWS[] = {
    {REG_LEFTMOST, true},
    {REG_LEFTMOST | REG_STADFA, true},
    {REG_LEFTMOST | REG_REGLESS, true},
    {REG_LEFTMOST | REG_SUBHIST, true},
    {REG_LEFTMOST | REG_REGLESS | REG_SUBHIST, true},
    {REG_NFA | REG_LEFTMOST, true},
    {REG_NFA | REG_LEFTMOST | REG_TRIE, true},
};

std::string render(const std::vector<regmatch_t> &m)
{
    std::string s;
    char buf[64];
    for (const regmatch_t &x : m) {
        snprintf(buf, sizeof(buf), "(%lld,%lld)", (long long)x.rm_so, (long long)x.rm_eo);
        s += buf;
    }
    return s;
}

[[noreturn]] void fail(const std::string &pattern, const std::string &subject, int flags,
                       const char *what, const std::string &have, const std::string &want)
{
    fprintf(stderr, "disagreement: RE '%s' on '%s', flags 0x%x: %s\n\thave: %s\n\twant: %s\n",
            pattern.c_str(), subject.c_str(), flags, what, have.c_str(), want.c_str());
    abort();
}

// regparse's histories against regexec's offsets on the same record.
void check_histories(const regex_t &re, const std::string &pattern, const std::string &subject,
                     int flags, int rc, const std::vector<regmatch_t> &pmatch)
{
    const size_t n = re.re_nsub;
    subhistory_t *h = regparse(&re, subject.c_str(), n);
    if ((h == nullptr) != (rc != 0)) {
        fail(pattern, subject, flags, "regparse and regexec disagree on matching",
             h ? "match" : "no match", rc ? "no match" : "match");
    }
    if (!h) return;
    std::vector<regmatch_t> last(n);
    for (size_t i = 0; i < n; ++i) {
        if (h[i].size == 0) {
            regfreesub(h);
            fail(pattern, subject, flags, "regparse slot with an empty history", "", "");
        }
        last[i] = h[i].offs[h[i].size - 1];
    }
    regfreesub(h);
    if (render(last) != render(pmatch)) {
        fail(pattern, subject, flags, "regparse's last pairs differ from regexec",
             render(last), render(pmatch));
    }
}

// regtstring against regparse on the same record. The subject units are
// the matched prefix and markers 1 and 2 frame it. Markers 2k+1 and 2k+2
// come from the k-th tag pair of the expression, which may be a capturing
// group's or one that the POSIX rule adds for an uncaptured subexpression,
// so a slot's markers are found by content: for every slot with defined
// offsets in regparse's history, some pair of markers stands exactly at
// those offsets, in order.
void check_tstring(const regex_t &re, const std::string &pattern, const std::string &subject,
                   int flags)
{
    const size_t n = re.re_nsub;
    subhistory_t *h = regparse(&re, subject.c_str(), n);
    const tstring_t *t = regtstring(&re, subject.c_str());
    if ((h == nullptr) != (t == nullptr)) {
        regfreesub(h);
        fail(pattern, subject, flags, "regtstring and regparse disagree on matching",
             t ? "match" : "no match", "");
    }
    if (!h) return;

    std::vector<std::vector<regoff_t>> opens, closes;
    std::string text;
    bool framed = t->length >= 2 && t->string[0] == 0x8001 && t->string[t->length - 1] == 0x8002;
    for (size_t k = 1; framed && k + 1 < t->length; ++k) {
        const uint16_t u = t->string[k];
        if (!(u & 0x8000)) {
            text += char(u);
            continue;
        }
        const size_t m = u - 0x8000;
        if (m < 3) {
            framed = false;
            break;
        }
        const size_t pair = (m - 1) / 2;
        if (pair >= opens.size()) {
            opens.resize(pair + 1);
            closes.resize(pair + 1);
        }
        (m % 2 ? opens : closes)[pair].push_back(regoff_t(text.size()));
    }
    std::string have, want;
    if (!framed) have = "bad marker";
    if (text != subject.substr(0, text.size()) || regoff_t(text.size()) != h[0].offs[0].rm_eo) {
        have += " text '" + text + "'";
    }
    for (size_t i = 1; i < n && have.empty(); ++i) {
        std::vector<regoff_t> so, eo;
        for (size_t j = 0; j < h[i].size; ++j) {
            if (h[i].offs[j].rm_so >= 0) so.push_back(h[i].offs[j].rm_so);
            if (h[i].offs[j].rm_eo >= 0) eo.push_back(h[i].offs[j].rm_eo);
        }
        if (so.empty() && eo.empty()) continue;
        bool found = false;
        for (size_t k = 1; k < opens.size() && !found; ++k) {
            found = so == opens[k] && eo == closes[k];
        }
        if (!found) have = "no markers for slot " + std::to_string(i);
    }
    std::string units;
    for (size_t k = 0; k < t->length; ++k) {
        const uint16_t u = t->string[k];
        units += u & 0x8000 ? std::to_string(u - 0x8000) : std::string(1, char(u));
        units += ' ';
    }
    std::string hist;
    for (size_t i = 0; i < n; ++i) {
        if (i) hist += ',';
        hist += render(std::vector<regmatch_t>(h[i].offs, h[i].offs + h[i].size));
    }
    regfreesub(h);
    if (!have.empty()) {
        fail(pattern, subject, flags, "regtstring inconsistent with regparse",
             have + ": " + units, hist);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bool leftmost = false;
    std::string pattern, subject;
    if (!tarvo::fuzz::decode(data, size, leftmost, pattern, subject)) return 0;

    const row_t *rows = leftmost ? LEFTMOST_ROWS : POSIX_ROWS;
    const size_t nrows = leftmost ? sizeof(LEFTMOST_ROWS) / sizeof(row_t)
                                  : sizeof(POSIX_ROWS) / sizeof(row_t);

    std::vector<regmatch_t> want;
    int want_rc = 0;
    bool have_want = false;
    for (size_t r = 0; r < nrows; ++r) {
        const int flags = rows[r].flags;
        regex_t re;
        char msg[256];
        const int crc = regcompmsg(&re, pattern.c_str(), flags, msg, sizeof(msg));
        // The grammar's patterns are well formed, but a DFA row may refuse
        // one whose automaton would pass the compile budget; that row then
        // has nothing to compare.
        if (crc == REG_ESIZE) continue;
        if (crc != 0) fail(pattern, subject, flags, "regcompmsg", msg, "a compiled record");
        std::vector<regmatch_t> pmatch(re.re_nsub, regmatch_t{-2, -2});
        const int rc = regexec(&re, subject.c_str(), pmatch.size(), pmatch.data(), 0);
        if (rc != 0 && rc != REG_NOMATCH) {
            fail(pattern, subject, flags, "regexec result", std::to_string(rc), "0 or REG_NOMATCH");
        }
        if (rc != 0) pmatch.assign(pmatch.size(), regmatch_t{-2, -2});

        if (!have_want) {
            want = pmatch;
            want_rc = rc;
            have_want = true;
        } else if (rc != want_rc) {
            fail(pattern, subject, flags, "match or no match", rc ? "no match" : "match",
                 want_rc ? "no match" : "match");
        } else if (rows[r].submatches ? render(pmatch) != render(want)
                                      : render({pmatch[0]}) != render({want[0]})) {
            fail(pattern, subject, flags, "submatches", render(pmatch), render(want));
        }

        if (flags & REG_SUBHIST) check_histories(re, pattern, subject, flags, rc, pmatch);
        if (flags & REG_TSTRING) check_tstring(re, pattern, subject, flags);
        regfree(&re);
    }
    return 0;
}
