// Running conformance cases through the library's public interface.
//
// Each case compiles its own expression and matches twice with the same
// compiled record, so that state left behind by the first match shows up in
// the second; the second result is the one compared.  Without REG_SUBHIST
// only the last pair of every expected group is compared (regexec reports the
// final position of a group); with it, regparse must report the whole
// history of every group, pair by pair.
#include "selfcheck/conformance_check/checker.h"

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "selfcheck/conformance_check/cases.h"
#include "tarvo/regex.h"

namespace tarvo {

uint32_t cases_run = 0;
uint32_t cases_failed = 0;

namespace {

int finish_case(int result)
{
    ++cases_run;
    if (result != 0) {
        ++cases_failed;
        fprintf(stderr, "failed %u of %u\n", cases_failed, cases_run);
    }
    return result;
}

// Compares the last pair of every group with what regexec wrote.
int compare_last(const char *kind, const char *re, const char *subject,
                 const submatch_groups_t &groups, const regmatch_t *pmatch)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        const int64_t s = groups[i][groups[i].size() - 2];
        const int64_t e = groups[i][groups[i].size() - 1];
        if (pmatch[i].rm_so != s || pmatch[i].rm_eo != e) {
            fprintf(stderr,
                    "%s: incorrect submatch for RE %s and string %s:\n"
                    "\tpmatch[%u].rm_so = %ld (expected %ld)\n"
                    "\tpmatch[%u].rm_eo = %ld (expected %ld)\n",
                    kind, re, subject, (unsigned)i, (long)pmatch[i].rm_so, (long)s, (unsigned)i,
                    (long)pmatch[i].rm_eo, (long)e);
            return 1;
        }
    }
    return 0;
}

// Compares every pair of every group with the subhistories of regparse.
int compare_history(const char *kind, const char *re, const char *subject,
                    const submatch_groups_t &groups, const subhistory_t *hist)
{
    for (size_t i = 0; i < groups.size(); ++i) {
        const size_t npairs = groups[i].size() / 2;
        if (hist[i].size != npairs) {
            fprintf(stderr, "%s: wrong subhistory-%u length for RE %s and string %s: expected %lu, have %lu\n",
                    kind, (unsigned)i, re, subject, (unsigned long)npairs, (unsigned long)hist[i].size);
            return 1;
        }
        for (size_t j = 0; j < npairs; ++j) {
            const regmatch_t &m = hist[i].offs[j];
            const int64_t s = groups[i][2 * j], e = groups[i][2 * j + 1];
            if (m.rm_so != s || m.rm_eo != e) {
                fprintf(stderr,
                        "%s: incorrect submatch for RE %s and string %s:\n"
                        "\tpmatch[%u][%u].rm_so = %ld (expected %ld)\n"
                        "\tpmatch[%u][%u].rm_eo = %ld (expected %ld)\n",
                        kind, re, subject, (unsigned)i, (unsigned)j, (long)m.rm_so, (long)s, (unsigned)i,
                        (unsigned)j, (long)m.rm_eo, (long)e);
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int check_case(int flags, const char *re, const char *subject, const char *expect)
{
    submatch_groups_t groups;
    if (!parse_submatch_string(expect, groups)) {
        fprintf(stderr, "failed to parse submatch string: %s\n", expect);
        exit(1);
    }
    const size_t n = groups.size();
    const char *kind = (flags & REG_NFA) ? "NFA" : "DFA";
    const bool subhist = (flags & REG_SUBHIST) != 0;

    // The DFA matchers write entry 0 before they look at nmatch, so the
    // array has room for it even when no group is expected.
    std::vector<regmatch_t> pmatch;
    if (!subhist) pmatch.resize(n > 0 ? n : 1);

    regex_t rx;
    const int compiled = regcomp(&rx, re, flags);
    if (compiled != 0) {
        // The record was not filled, so there is nothing to release.
        fprintf(stderr, "%s: regcomp() failed for RE %s\n", kind, re);
        return finish_case(compiled);
    }

    int result = 0;
    subhistory_t *hist = nullptr;
    bool decided = false;
    for (int attempt = 0; attempt < 2 && !decided; ++attempt) {
        int status;
        if (subhist) {
            regfreesub(hist);
            hist = regparse(&rx, subject, n);
            status = hist ? 0 : 1;
        } else {
            status = regexec(&rx, subject, n, pmatch.data(), flags);
        }
        if (status != 0 && expect) {
            fprintf(stderr, "%s: regexec() failed for RE %s and string %s\n", kind, re, subject);
            result = status;
            decided = true;
        } else if (status == 0 && !expect) {
            fprintf(stderr, "%s: regexec() didn't fail while it should for RE %s and string %s\n", kind, re,
                    subject);
            result = REG_NOMATCH;
            decided = true;
        }
    }
    if (!decided && expect) {
        result = subhist ? compare_history(kind, re, subject, groups, hist)
                         : compare_last(kind, re, subject, groups, pmatch.data());
    }

    regfree(&rx);
    if (subhist) regfreesub(hist);
    return finish_case(result);
}

int check_table(int flags, const conf_case_t *cases, size_t ncases)
{
    int result = 0;
    for (size_t i = 0; i < ncases; ++i) {
        const conf_case_t &c = cases[i];
        if (case_applies(c.cond, flags)) result |= check_case(flags, c.re, c.subject, c.expect);
    }
    return result;
}

int check_posix_table(int flags)
{
    return check_table(flags, POSIX_CASES, NPOSIX_CASES);
}

int check_leftmost_table(int flags)
{
    return check_table(flags, LEFTMOST_CASES, NLEFTMOST_CASES);
}

int check_tstring(const char *re, const char *subject, const char *expect)
{
    regex_t rx;
    const int compiled = regcomp(&rx, re, REG_TSTRING | REG_REGLESS);
    if (compiled != 0) {
        fprintf(stderr, "[t-string] regcomp() failed for RE %s\n", re);
        return compiled;
    }

    // The second call must work as well as the first; its result is used.
    const tstring_t *ts = regtstring(&rx, subject);
    if (ts) ts = regtstring(&rx, subject);

    int result = 0;
    if (!ts) {
        fprintf(stderr, "regtstring() failed for RE %s and string %s\n", re, subject);
        result = 1;
    } else {
        std::string rendering;
        for (size_t i = 0; i < ts->length; ++i) {
            const uint16_t u = ts->string[i];
            if (u & 0x8000) {
                rendering += std::to_string(u - 0x8000);
            } else {
                rendering += (char)u;
            }
            rendering += ' ';
        }
        if (rendering != expect) {
            fprintf(stderr, "incorrect t-string for RE %s and string %s:\n\texpect: %s\n\tactual: %s\n", re,
                    subject, expect, rendering.c_str());
            result = 1;
        }
    }
    regfree(&rx);
    return result;
}

const check_run_t CHECK_RUNS[] = {
    // Tagged DFA, staDFA and registerless DFA, with regexec and regparse.
    {true, 0},
    {true, REG_STADFA},
    {true, REG_REGLESS},
    {true, REG_SUBHIST},
    {true, REG_REGLESS | REG_SUBHIST},
    {false, REG_LEFTMOST},
    {false, REG_LEFTMOST | REG_STADFA},
    {false, REG_LEFTMOST | REG_REGLESS},
    {false, REG_LEFTMOST | REG_SUBHIST},
    {false, REG_LEFTMOST | REG_REGLESS | REG_SUBHIST},
    // NFA simulation: POSIX with both closure orders and every history.
    {true, REG_NFA},
    {true, REG_NFA | REG_GTOP},
    {true, REG_NFA | REG_KUKLEWICZ},
    {true, REG_NFA | REG_KUKLEWICZ | REG_GTOP},
    {true, REG_NFA | REG_TRIE},
    {true, REG_NFA | REG_TRIE | REG_GTOP},
    {true, REG_NFA | REG_NAIVEPREC},
    {false, REG_NFA | REG_LEFTMOST},
    {false, REG_NFA | REG_LEFTMOST | REG_TRIE},
    {true, REG_NFA | REG_BACKWARD},
    {true, REG_NFA | REG_BACKWARD | REG_GTOP},
};
const size_t NCHECK_RUNS = sizeof(CHECK_RUNS) / sizeof(CHECK_RUNS[0]);

int check_all()
{
    int result = 0;
    for (size_t i = 0; i < NCHECK_RUNS; ++i) {
        const check_run_t &r = CHECK_RUNS[i];
        result |= r.posix ? check_posix_table(r.flags) : check_leftmost_table(r.flags);
    }
    for (size_t i = 0; i < NTSTRING_CASES; ++i) {
        const tstring_case_t &t = TSTRING_CASES[i];
        result |= check_tstring(t.re, t.subject, t.expect);
    }
    return result;
}

} // namespace tarvo
