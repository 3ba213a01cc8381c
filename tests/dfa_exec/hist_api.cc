/*
 * Wraps regparse, regexec and regtstring for tests that cannot include the library header. Each
 * helper compiles its own record with regcomp, runs its queries and frees the record with regfree
 * before returning. Most helpers query each subject twice, freeing the first result unread with
 * regfreesub and keeping only the second, so anything the first query leaves in the record shows
 * in the answer. Histories are copied slot by slot into vectors of offset pairs, and tagged
 * strings are turned into text by render.
 */
#include "tests/dfa_exec/hist_api.h"

#include <errno.h>

#include "tarvo/regex.h"

namespace tarvo {
namespace test {

namespace {
std::string render(const tstring_t *ts);
} // namespace

bool parse_histories(const char *re, int flags, const char *subject, size_t nmatch,
                     histories_t &out)
{
    // Cleared first, so on no match the caller gets an empty vector rather than stale slots.
    out.clear();
    regex_t rx;
    regcomp(&rx, re, flags);
    // The first query's result is freed unread; only the second one is copied.
    subhistory_t *h = regparse(&rx, subject, nmatch);
    regfreesub(h);
    h = regparse(&rx, subject, nmatch);
    const bool matched = h != nullptr;
    if (matched) {
        for (size_t i = 0; i < nmatch; ++i) {
            out.emplace_back();
            // Each slot holds h[i].size pairs; a slot of size zero still adds an empty vector, so
            // out has nmatch entries on a match.
            for (size_t j = 0; j < h[i].size; ++j) {
                out.back().emplace_back(h[i].offs[j].rm_so, h[i].offs[j].rm_eo);
            }
        }
    }
    regfreesub(h);
    regfree(&rx);
    return matched;
}

int parse_then_exec(const char *re, int flags, const char *subject, size_t nmatch,
                    int64_t *pmatch)
{
    regex_t rx;
    regcomp(&rx, re, flags);
    // Histories with all re_nsub slots are computed and discarded before regexec, so regexec runs
    // on a record that a history query has already used.
    regfreesub(regparse(&rx, subject, rx.re_nsub));
    std::vector<regmatch_t> m(nmatch);
    const int rc = regexec(&rx, subject, nmatch, m.data(), 0);
    // All nmatch entries are copied whatever rc is.
    for (size_t i = 0; i < nmatch; ++i) {
        pmatch[2 * i] = m[i].rm_so;
        pmatch[2 * i + 1] = m[i].rm_eo;
    }
    regfree(&rx);
    return rc;
}

std::vector<query_outcome_t> query_outcomes(const char *re, int flags,
                                            const std::vector<std::string> &subjects,
                                            bool tstring)
{
    std::vector<query_outcome_t> out;
    regex_t rx;
    // A pattern that fails to compile gives an empty vector.
    if (regcomp(&rx, re, flags) != 0) return out;
    for (const std::string &s : subjects) {
        // Cleared so that ENOMEM can only come from this query; a null result with any other errno
        // counts as no match.
        errno = 0;
        bool matched;
        if (tstring) {
            matched = regtstring(&rx, s.c_str()) != nullptr;
        } else {
            subhistory_t *h = regparse(&rx, s.c_str(), rx.re_nsub);
            matched = h != nullptr;
            regfreesub(h);
        }
        out.push_back(matched ? QUERY_MATCH : errno == ENOMEM ? QUERY_FAILED : QUERY_NOMATCH);
    }
    regfree(&rx);
    return out;
}

bool tagged_string(const char *re, int flags, const char *subject, std::string &out)
{
    out.clear();
    regex_t rx;
    regcomp(&rx, re, flags);
    const tstring_t *ts = regtstring(&rx, subject);
    // The second call is made only if the first matched, and its pointer replaces the first one.
    if (ts) ts = regtstring(&rx, subject);
    if (ts) out = render(ts);
    regfree(&rx);
    return ts != nullptr;
}

namespace {

std::string render(const tstring_t *ts)
{
    std::string out;
    for (size_t i = 0; i < ts->length; ++i) {
        const uint16_t u = ts->string[i];
        // A unit with the top bit set is a tag marker, so 0x8003 renders as "3 "; any other unit
        // renders as its character, each followed by a blank.
        if (u & 0x8000) {
            out += std::to_string(u - 0x8000);
        } else {
            out += static_cast<char>(u);
        }
        out += ' ';
    }
    return out;
}

} // namespace

void query_all(const char *re, int flags, const std::vector<std::string> &subjects,
               size_t nmatch, std::vector<bool> &matched, std::vector<histories_t> &histories,
               std::vector<std::string> &tstrings)
{
    // Presized so that subjects with no match keep false, no histories and an empty string.
    matched.assign(subjects.size(), false);
    histories.assign(subjects.size(), histories_t());
    tstrings.assign(subjects.size(), std::string());
    regex_t rx;
    regcomp(&rx, re, flags);
    for (size_t k = 0; k < subjects.size(); ++k) {
        const char *s = subjects[k].c_str();
        regfreesub(regparse(&rx, s, nmatch));
        subhistory_t *h = regparse(&rx, s, nmatch);
        matched[k] = h != nullptr;
        for (size_t i = 0; h && i < nmatch; ++i) {
            histories[k].emplace_back();
            for (size_t j = 0; j < h[i].size; ++j) {
                histories[k].back().emplace_back(h[i].offs[j].rm_so, h[i].offs[j].rm_eo);
            }
        }
        regfreesub(h);
        const tstring_t *ts = regtstring(&rx, s);
        if (ts) ts = regtstring(&rx, s);
        if (ts) tstrings[k] = render(ts);
    }
    regfree(&rx);
}

void free_null_history()
{
    regfreesub(nullptr);
}

} // namespace test
} // namespace tarvo
