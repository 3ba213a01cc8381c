/*
 * Runs a hand-written DFA through the library's DFA matcher. A pattern is compiled with regcomp
 * only for its tag list and byte classes; the hand description's tag fields, states, arcs and
 * command lists then fill a separate matcher, and regexec_dfa runs on a copy of the record
 * pointing to it. run_hand_dfa overwrites the compiled tags during the match and restores them
 * before regfree.
 */
#include "tests/dfa_exec/dfa_probe.h"

#include <assert.h>

#include "lib/dfa/regexec_dfa.h"
#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/nfa/nfa.h"
#include "tarvo/regex.h"

namespace tarvo {
namespace test {

namespace {

tcmd_t *make_list(tcpool_t &pool, const std::vector<hand_cmd_t> &cmds)
{
    // Lists are built by prepending: walk backwards to keep the order.
    tcmd_t *head = nullptr;
    // Example: {SET 1, COPY 2 from 1} builds the COPY node first, then prepends SET, so the list
    // runs SET then COPY.
    for (size_t i = cmds.size(); i > 0; --i) {
        const hand_cmd_t &c = cmds[i - 1];
        switch (c.kind) {
        case hand_cmd_t::COPY: head = pool.make_copy(head, c.lhs, c.rhs); break;
        case hand_cmd_t::SET: head = pool.make_set(head, c.lhs, TAGVER_CURSOR); break;
        case hand_cmd_t::UNSET: head = pool.make_set(head, c.lhs, TAGVER_BOTTOM); break;
        }
    }
    return head;
}

} // namespace

size_t pattern_tags(const char *pattern)
{
    regex_t rx;
    regcomp(&rx, pattern, 0);
    // This tag count is what run_hand_dfa asserts the hand description matches.
    const size_t n = rx.nfa->tags.size();
    regfree(&rx);
    return n;
}

int run_hand_dfa(const hand_dfa_t &hand, bool stadfa, const char *subject, size_t nmatch,
                 std::vector<std::pair<int64_t, int64_t>> &out)
{
    regex_t rx;
    regcomp(&rx, hand.pattern, 0);
    std::vector<Tag> &tags = rx.nfa->tags;
    assert(tags.size() == hand.tags.size());

    // The record's own DFA stays as it is, for regfree; the match uses a
    // copy of the record that points to the hand DFA.
    libtarvo::dfa_matcher_t dfa(*rx.nfa, Rule::NONE, Rule::NONE);
    dfa.maxtagver = hand.maxtagver;
    dfa.final_versions = new tagver_t[tags.size()];
    std::vector<Tag> saved_tags = tags;
    for (size_t t = 0; t < tags.size(); ++t) {
        const hand_tag_t &h = hand.tags[t];
        // Fixed tags get no final version: their value comes from dist and base, and a negative
        // base in the description becomes Tag::RIGHTMOST.
        dfa.final_versions[t] = h.fixed ? 0 : h.final_version;
        tags[t].dist = h.fixed ? h.dist : Tag::VARDIST;
        tags[t].base = h.base < 0 ? Tag::RIGHTMOST : static_cast<size_t>(h.base);
        if (h.fictive) tags[t].lsub = tags[t].hsub = Tag::FICTIVE;
    }
    dfa.init_commands = make_list(dfa.tcpool, hand.init_commands);
    for (const hand_state_t &hs : hand.states) {
        dfa_state_t *s = new dfa_state_t(dfa.nchars);
        // Every arc starts as NIL, so a byte the description leaves out has no transition and
        // stops the match.
        for (size_t k = 0; k < dfa.nchars; ++k) s->arcs[k] = dfa_t::NIL;
        for (const hand_arc_t &a : hs.arcs) {
            // Arcs are keyed by the byte's class, so one hand byte sets the arc for every byte in
            // its class.
            const size_t k = rx.char2class[static_cast<unsigned char>(a.byte)];
            s->arcs[k] = a.target;
            s->commands[k] = make_list(dfa.tcpool, a.commands);
        }
        // Slot nchars holds the commands run when the match ends in this state.
        s->commands[dfa.nchars] = make_list(dfa.tcpool, hs.final_commands);
        s->state_commands = make_list(dfa.tcpool, hs.state_commands);
        s->rule = hs.final ? 0 : Rule::NONE;
        dfa.states.push_back(s);
    }

    libtarvo::prepare_dfa_matcher(dfa, rx.char2class, stadfa);

    // Registers as regcomp allocates them, filled with a value no command
    // writes, so that a register read before it is written shows.
    std::vector<regoff_t> regs(dfa.nslots, -99);
    regex_t copy = rx;
    copy.dfa = &dfa;
    copy.regs = regs.data();
    copy.flags = stadfa ? REG_STADFA : 0;

    // Entries start at -7, so out shows which ones regexec_dfa left unwritten.
    std::vector<regmatch_t> pmatch(nmatch, regmatch_t{-7, -7});
    const int rc = stadfa
        ? libtarvo::regexec_dfa<true>(&copy, subject, nmatch, pmatch.data(), 0)
        : libtarvo::regexec_dfa<false>(&copy, subject, nmatch, pmatch.data(), 0);
    out.clear();
    for (const regmatch_t &m : pmatch) out.emplace_back(m.rm_so, m.rm_eo);

    // Tags get back the fields regcomp gave them before the record is freed.
    tags = saved_tags;
    delete &dfa.history_versions;
    delete[] dfa.final_versions;
    delete &dfa.tcpool;
    regfree(&rx);
    return rc;
}

} // namespace test
} // namespace tarvo
