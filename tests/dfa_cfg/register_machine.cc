/*
 * Compiles a pattern to a register DFA, with or without tag optimisation, and interprets its tag
 * commands on a string, so tests can compare matches and submatches. compiled_t builds opts,
 * respec, nfa and dfa in that order and frees them in reverse. run moves registers through the
 * DFA's commands using char2class, final_values turns registers into tag values, and submatches
 * formats them in the form last_pairs gives expected text. registers_well_formed checks register
 * ranges and the order of copies.
 */
#include "tests/dfa_cfg/register_machine.h"

#include <gtest/gtest.h>

#include "selfcheck/conformance_check/checker.h"
#include "src/dfa/cfg/cfg.h"
#include "src/dfa/determinization.h"
#include "src/dfa/tcmd.h"
#include "src/parse/parse.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace test {

compiled_t::compiled_t(const char *re, int flags, bool optimise)
    : opts(nullptr), msg(), rm(), rules(), respec(nullptr), nfa(nullptr), dfa(nullptr)
    , char2class(), nsub(0), maxtagver_before(0)
{
    conopt_t con;
    con.stadfa = (flags & STADFA) != 0;
    con.expand_negative_tags = true;
    Opt opt(con);
    opt.set_posix_syntax(true);
    // LEFTMOST turns POSIX semantics off while keeping POSIX syntax.
    opt.set_posix_semantics(!(flags & LEFTMOST));
    opts = opt.snapshot();

    rules.push_back(ASTRule(parse(re), new SemAct(NOWHERE)));
    respec = new RESpec(rules, opts, msg, rm);
    find_fixed_tags(*respec);
    insert_default_tags(*respec);
    nfa = new nfa_t(*respec);
    // One more than the capture count, for group 0.
    nsub = nfa->rules[0].ncap + 1;

    split_charset(*respec);
    const std::vector<uint32_t> &cs = nfa->charset;
    // Class i-1 covers [cs[i-1], cs[i]), and only bytes below 256 are mapped; boundaries {0, 97,
    // 98, 256} put 'a' (97) in class 1.
    for (size_t i = 1; i < cs.size(); ++i) {
        for (uint32_t x = cs[i - 1]; x < cs[i] && x < 256; ++x) char2class[x] = i - 1;
    }
    dfa = new dfa_t(*nfa, Rule::NONE, Rule::NONE);
    determinization(*nfa, *dfa, opts, msg, "");
    // Recorded before optimisation so tests can check the register count never grows.
    maxtagver_before = dfa->maxtagver;
    if (optimise) compact_and_optimize_tags(opts, *dfa);
}

compiled_t::~compiled_t()
{
    // These are reached through dfa, so they must be deleted before `delete dfa`.
    delete &dfa->tcpool;
    delete &dfa->history_versions;
    delete[] dfa->final_versions;
    delete dfa;
    delete_nfa(nfa);
    delete respec;
    delete opts;
}

static void run_commands(const tcmd_t *p, int64_t pos, std::vector<int64_t> &regs)
{
    for (; p; p = p->next) {
        // A set or an add writes the position, or -1 when the newest history element is bottom,
        // since a register keeps only one value; commands run in list order, so a later copy sees
        // earlier writes.
        if (p->rhs == 0 || p->history[0] != 0) {
            regs[p->lhs] = p->history[0] == TAGVER_BOTTOM ? -1 : pos;
        } else {
            regs[p->lhs] = regs[p->rhs];
        }
    }
}

// Tag values of a match that ends in final state `f` at `len`, from the
// registers as they stand.
static void final_values(const compiled_t &c, const dfa_state_t *f, int64_t len,
                  std::vector<int64_t> regs, std::vector<int64_t> &tagval)
{
    const dfa_t &dfa = *c.dfa;
    // regs is a copy, so the final commands leave the caller's registers untouched.
    run_commands(f->commands[dfa.nchars], len, regs);
    tagval.assign(dfa.tags.size(), 0);
    for (size_t u = 0; u < dfa.tags.size(); ++u) {
        const Tag &tag = dfa.tags[u];
        if (!fixed(tag)) {
            tagval[u] = regs[dfa.final_versions[u]];
            continue;
        }
        // A fixed tag is an offset from its base tag or, for RIGHTMOST, from len; base value 5
        // with dist 2 gives 3, and -1 stays -1.
        const int64_t v = tag.base == Tag::RIGHTMOST ? len : regs[dfa.final_versions[tag.base]];
        tagval[u] = v == -1 ? -1 : v - tag.dist;
    }
}

// The match: -1 for none, else the length; `tagval` gets every tag's value.
int64_t run(const compiled_t &c, const std::string &subject, bool stadfa,
            std::vector<int64_t> &tagval)
{
    const dfa_t &dfa = *c.dfa;
    // Registers start with a value no command writes, so that reading an
    // unwritten register shows.
    std::vector<int64_t> regs(static_cast<size_t>(dfa.maxtagver) + 1, -7);
    const char *str = subject.c_str(), *p = str;
    const dfa_state_t *s = dfa.states[0], *last = nullptr;
    const char *m = nullptr;
    std::vector<int64_t> saved;  // tag values of `last` when it was left

    if (!stadfa) {
        run_commands(dfa.init_commands, 0, regs);
        // p is one past b, so p - str - 1 is b's position; with m set to p, m - str - 1 is the
        // count of characters consumed before entering s, which is the match length (0 for the
        // initial state).
        unsigned char b = static_cast<unsigned char>(*p++);
        if (s->rule != Rule::NONE) { last = s; m = p; }
        for (;;) {
            // The terminating NUL ends the walk; a NUL inside the subject would end it as well.
            if (b == 0) break;
            const size_t t = s->arcs[c.char2class[b]];
            if (t == dfa_t::NIL) break;
            // Snapshots the final values before the transition's commands may overwrite registers
            // the final commands read.
            if (s == last) final_values(c, s, m - str - 1, regs, saved);
            run_commands(s->commands[c.char2class[b]], p - str - 1, regs);
            s = dfa.states[t];
            b = static_cast<unsigned char>(*p++);
            if (s->rule != Rule::NONE) { last = s; m = p; }
        }
    } else {
        for (;;) {
            const unsigned char b = static_cast<unsigned char>(*p++);
            const size_t t = s->arcs[c.char2class[b]];
            // Finality is recorded before the break, so the state where the walk stops still
            // counts.
            if (s->rule != Rule::NONE) { last = s; m = p; }
            // State commands of the stopping state also run, since the break comes after them.
            run_commands(s->state_commands, p - str - 2, regs);
            if (b == 0 || t == dfa_t::NIL) break;
            if (s == last) final_values(c, s, m - str - 1, regs, saved);
            s = dfa.states[t];
        }
    }

    // No final state was ever reached.
    if (!last) return -1;
    const int64_t len = m - str - 1;
    // If the walk stopped in the last final state, its values come from the live registers;
    // otherwise from the snapshot taken when it was left.
    if (last == s) {
        final_values(c, s, len, regs, tagval);
    } else {
        tagval = saved;
    }
    return len;
}

// Submatches from the tag values, group 0 first, one "(so,eo)" per group.
std::string submatches(const compiled_t &c, int64_t len, const std::vector<int64_t> &tagval)
{
    // Groups no tag pair fills keep -2 and print as "(-2,-2)"; only -1 prints as "(?,?)".
    std::vector<std::pair<int64_t, int64_t>> pm(c.nsub, {-2, -2});
    pm[0] = {0, len};
    const std::vector<Tag> &tags = c.dfa->tags;
    size_t i = 1;
    for (size_t t = 0; t + 1 < tags.size() && i < c.nsub; t += 2) {
        if (fictive(tags[t])) continue;
        // One tag pair can stand for several groups: lsub 2 and hsub 6 give 3 groups with the same
        // values.
        const size_t n = (tags[t].hsub - tags[t].lsub) / 2 + 1;
        for (size_t j = 0; j < n && i < c.nsub; ++j) pm[i++] = {tagval[t], tagval[t + 1]};
    }
    std::string s;
    for (const auto &x : pm) {
        if (!s.empty()) s += ',';
        s += x.first == -1 ? "(?,?)" : "(" + std::to_string(x.first) + "," + std::to_string(x.second) + ")";
    }
    return s;
}

// The expected text with only the last pair of every group.
std::string last_pairs(const char *expect)
{
    submatch_groups_t groups;
    // A parse failure is only reported; formatting continues with whatever groups were parsed.
    EXPECT_TRUE(parse_submatch_string(expect, groups));
    std::string s;
    for (const std::vector<int64_t> &g : groups) {
        if (!s.empty()) s += ',';
        // The last two numbers of a group are its last pair.
        const int64_t so = g[g.size() - 2], eo = g[g.size() - 1];
        s += so == -1 ? "(?,?)" : "(" + std::to_string(so) + "," + std::to_string(eo) + ")";
    }
    return s;
}

static bool list_well_formed(const tcmd_t *list, tagver_t maxv, bool stadfa,
                             std::string &why)
{
    // Copies since the last set or add.
    std::vector<const tcmd_t*> run;
    for (const tcmd_t *p = list; p; p = p->next) {
        // Left sides must be in 1 to maxv, right sides in 0 to maxv.
        if (p->lhs < 1 || p->lhs > maxv || p->rhs < 0 || p->rhs > maxv) {
            why = "register out of range in " + std::to_string(p->lhs) + "="
                + std::to_string(p->rhs);
            return false;
        }
        const bool copy = p->rhs != 0 && p->history[0] == 0;
        if (!copy) {
            run.clear();
            continue;
        }
        if (!stadfa) {
            for (const tcmd_t *q : run) {
                // "2=1 3=2" fails: the first copy writes 2, which the later copy reads; a
                // self-copy such as "2=2" is exempt.
                if (q->lhs == p->rhs && q->lhs != q->rhs) {
                    why = "copy " + std::to_string(q->lhs) + "=" + std::to_string(q->rhs)
                        + " overwrites what the later copy " + std::to_string(p->lhs) + "="
                        + std::to_string(p->rhs) + " reads";
                    return false;
                }
            }
        }
        run.push_back(p);
    }
    return true;
}

bool registers_well_formed(const dfa_t &dfa, bool stadfa, std::string &why)
{
    const tagver_t maxv = dfa.maxtagver;
    if (!list_well_formed(dfa.init_commands, maxv, stadfa, why)) return false;
    for (const dfa_state_t *s : dfa.states) {
        // Every state has nchars + 2 command slots, and all are checked.
        for (size_t k = 0; k < dfa.nchars + 2; ++k) {
            if (!list_well_formed(s->commands[k], maxv, stadfa, why)) return false;
        }
        if (!list_well_formed(s->state_commands, maxv, stadfa, why)) return false;
    }
    for (size_t t = 0; t < dfa.tags.size(); ++t) {
        // A missing final_versions table counts as 0 for every tag.
        const tagver_t v = dfa.final_versions ? dfa.final_versions[t] : 0;
        // Register 0 is allowed only for fixed tags or when the DFA has no registers.
        if (v < 0 || v > maxv || (v == 0 && !fixed(dfa.tags[t]) && maxv > 0)) {
            why = "final register of tag " + std::to_string(t) + " is " + std::to_string(v);
            return false;
        }
    }
    for (tagver_t v : dfa.history_versions) {
        if (v < 1 || v > maxv) {
            why = "history register " + std::to_string(v);
            return false;
        }
    }
    return true;
}

} // namespace test
} // namespace tarvo
