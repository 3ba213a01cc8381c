/*
 * Implements the library's regcomp, regexec, regfree, regparse, regfreesub and regtstring against
 * the shared script in fake, and each of them logs its call into fake.calls. regexec and regparse
 * both take the next entry of fake.answers, so a test scripts its answers in the order the checker
 * makes these calls. regparse allocates a fresh history each time and records it in history_ids.
 * regfreesub frees only histories found there and lowers live_histories, so a test can see that
 * every history was released. regtstring takes the next entry of fake.tstrings.
 */
#include "tests/conformance/fake_library.h"

#include <assert.h>

#include <map>

#include "selfcheck/conformance_check/checker.h"
#include "tarvo/regex.h"

namespace tarvo {

fake_library_t fake;

fake_answer_t answer(const char *text)
{
    fake_answer_t a;
    a.match = text != nullptr;
    // The flat list of each parsed group is cut into pairs: "(0,2),(0,1)(1,2)" gives group 0 the
    // pair (0,2) and group 1 the pairs (0,1) and (1,2).
    submatch_groups_t groups;
    const bool ok = parse_submatch_string(text, groups);
    // The assert is compiled out under NDEBUG, so a malformed text is then not caught here; the
    // cast keeps ok used in that build.
    assert(ok && "malformed scripted answer");
    (void)ok;
    for (const std::vector<int64_t> &g : groups) {
        a.groups.emplace_back();
        // The k + 1 bound drops a trailing odd value rather than reading past the end.
        for (size_t k = 0; k + 1 < g.size(); k += 2) a.groups.back().emplace_back(g[k], g[k + 1]);
    }
    return a;
}

namespace {

// The histories handed out: their id in the call log and their slot count.
struct history_info_t {
    int id;
    size_t nslots;
};
// regfreesub needs the slot count because the subhistory_t array carries no length of its own; the
// id names the history in the call log.
std::map<const subhistory_t *, history_info_t> history_ids;
tstring_t tstring_result;
std::vector<uint16_t> tstring_units;

fake_answer_t next_answer()
{
    // An exhausted script answers "no match", both to regexec and to regparse.
    if (fake.answers.empty()) return fake_answer_t{false, {}};
    fake_answer_t a = fake.answers.front();
    fake.answers.pop_front();
    return a;
}

} // namespace

} // namespace tarvo

using tarvo::fake;

int regcomp(regex_t *preg, const char * /* pattern */, int cflags)
{
    fake.calls.push_back("regcomp " + std::to_string(cflags));
    fake.compile_flags.push_back(cflags);
    preg->flags = cflags;
    return fake.compile_result;
}

int regexec(const regex_t * /* preg */, const char * /* string */, size_t nmatch, regmatch_t pmatch[],
            int eflags)
{
    fake.calls.push_back("regexec " + std::to_string(nmatch) + " " + std::to_string(eflags));
    const tarvo::fake_answer_t a = tarvo::next_answer();
    if (!a.match) return REG_NOMATCH;
    // Only the first min(nmatch, groups) slots are written, each with the last pair of its group;
    // any other slots of pmatch are left as the caller had them.
    for (size_t i = 0; i < nmatch && i < a.groups.size(); ++i) {
        pmatch[i].rm_so = a.groups[i].back().first;
        pmatch[i].rm_eo = a.groups[i].back().second;
    }
    return 0;
}

void regfree(regex_t * /* preg */)
{
    fake.calls.push_back("regfree");
}

subhistory_t *regparse(const regex_t * /* preg */, const char * /* string */, size_t nmatch)
{
    fake.calls.push_back("regparse " + std::to_string(nmatch));
    const tarvo::fake_answer_t a = tarvo::next_answer();
    if (!a.match) return nullptr;
    // At least one element is allocated even when nmatch is 0; group slots beyond the scripted
    // ones get size 0.
    subhistory_t *h = new subhistory_t[nmatch > 0 ? nmatch : 1];
    for (size_t i = 0; i < nmatch; ++i) {
        const size_t n = i < a.groups.size() ? a.groups[i].size() : 0;
        h[i].size = n;
        h[i].offs = new regmatch_t[n > 0 ? n : 1];
        for (size_t j = 0; j < n; ++j) {
            h[i].offs[j].rm_so = a.groups[i][j].first;
            h[i].offs[j].rm_eo = a.groups[i][j].second;
        }
    }
    // The pre-increment makes the first history #1.
    tarvo::history_ids[h] = tarvo::history_info_t{++fake.next_history_id, nmatch};
    ++fake.live_histories;
    return h;
}

void regfreesub(subhistory_t *history)
{
    // Null and unknown pointers are only logged, so a second free of one history shows as
    // "regfreesub unknown" instead of deleting twice.
    if (!history) {
        fake.calls.push_back("regfreesub null");
        return;
    }
    const auto it = tarvo::history_ids.find(history);
    if (it == tarvo::history_ids.end()) {
        fake.calls.push_back("regfreesub unknown");
        return;
    }
    fake.calls.push_back("regfreesub #" + std::to_string(it->second.id));
    for (size_t i = 0; i < it->second.nslots; ++i) delete[] history[i].offs;
    delete[] history;
    tarvo::history_ids.erase(it);
    --fake.live_histories;
}

const tstring_t *regtstring(const regex_t * /* preg */, const char * /* string */)
{
    fake.calls.push_back("regtstring");
    if (fake.tstrings.empty()) return nullptr;
    const tarvo::fake_tstring_t t = fake.tstrings.front();
    fake.tstrings.pop_front();
    if (!t.ok) return nullptr;
    // The result points into tstring_units, so it stays valid only until the next successful
    // regtstring call overwrites it.
    tarvo::tstring_units = t.units;
    tarvo::tstring_result.capacity = 0;
    tarvo::tstring_result.length = t.units.size();
    tarvo::tstring_result.string = tarvo::tstring_units.data();
    return &tarvo::tstring_result;
}
