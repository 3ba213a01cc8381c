// Tag optimisation passes on small hand-made DFAs.
//
// Every expectation is worked out by hand from the definitions: successor
// lists from the walk along command-free transitions, live-out rows from
// the backward data-flow equations, interference from the symbolic values
// of the registers, classes from the coalescing order, canonical lists from
// the run rules.

#include <stdint.h>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/cfg/cfg.h"
#include "src/dfa/dfa.h"
#include "src/dfa/tcmd.h"
#include "src/re/tag.h"
#include "tests/dfa_cfg/hand_dfa.h"

namespace {

using namespace tarvo;
using tarvo::test::dump;
using tarvo::test::hand_dfa_t;

std::vector<uint32_t> succs(const cfg_t &cfg, uint32_t b)
{
    const cfg_bb_t &bb = cfg.bblocks[b];
    return std::vector<uint32_t>(bb.succ_begin, bb.succ_end);
}

std::set<tagver_t> row_set(const bool *row, size_t nver)
{
    std::set<tagver_t> s;
    for (size_t v = 0; v < nver; ++v) {
        if (row[v]) s.insert(static_cast<tagver_t>(v));
    }
    return s;
}

typedef std::vector<uint32_t> U;
typedef std::set<tagver_t> S;

// Three states over two classes:
//   0 -a/cmds-> 1, 0 -b-> 2 (no commands); 1 final, 1 -a-> 1 (no commands);
//   2 final, 2 -a/cmds-> 0.
TEST(CfgGraph, SuccessorsFollowCommandFreeArcs)
{
    hand_dfa_t h(3, 2, 1, 2);
    h.arc(0, 0, 1, "1=c");
    h.arc(0, 1, 2);
    h.arc(1, 0, 1);
    h.final(1, "2=1");
    h.arc(2, 0, 0, "1=b");
    h.final(2, "2=1");

    cfg_t cfg(*h.dfa);
    EXPECT_EQ(3u, cfg.nbb_arc);
    EXPECT_EQ(5u, cfg.nbb_final);
    EXPECT_EQ(5u, cfg.nbb_all);
    EXPECT_EQ(&h.dfa->init_commands, cfg.bblocks[0].cmd);
    EXPECT_EQ(&h.state(0).commands[0], cfg.bblocks[1].cmd);
    EXPECT_EQ(&h.state(2).commands[0], cfg.bblocks[2].cmd);
    EXPECT_EQ(&h.state(1).commands[2], cfg.bblocks[3].cmd);
    EXPECT_EQ(&h.state(2).commands[2], cfg.bblocks[4].cmd);
    EXPECT_EQ(nullptr, cfg.bblocks[0].rule);
    EXPECT_EQ(&h.dfa->rules[0], cfg.bblocks[3].rule);

    // From state 0: its 'a' arc; through 'b' into state 2: its 'a' arc and
    // its final commands.
    EXPECT_EQ(U({1, 2, 4}), succs(cfg, 0));
    // Into state 1: the self-loop carries nothing, so only the final block.
    EXPECT_EQ(U({3}), succs(cfg, 1));
    // Into state 0 again: as from the root.
    EXPECT_EQ(U({1, 2, 4}), succs(cfg, 2));
    EXPECT_EQ(U(), succs(cfg, 3));
    EXPECT_EQ(U(), succs(cfg, 4));
}

// staDFA shape: state commands stop the walk; a state block's own state is
// a successor again only through a loop.
TEST(CfgGraph, StateBlocksComeFirstOnArrival)
{
    hand_dfa_t h(2, 1, 1, 2, true);
    h.state(0).state_commands = h.list("1=c");
    h.state(1).state_commands = h.list("2=1");
    h.arc(0, 0, 1);
    h.arc(1, 0, 1);
    h.final(1, "2=2");

    cfg_t cfg(*h.dfa);
    EXPECT_EQ(3u, cfg.nbb_arc);
    EXPECT_EQ(4u, cfg.nbb_final);
    EXPECT_EQ(4u, cfg.nbb_all);
    EXPECT_EQ(&h.state(0).state_commands, cfg.bblocks[1].cmd);
    EXPECT_EQ(&h.state(1).state_commands, cfg.bblocks[2].cmd);
    EXPECT_EQ(U({1}), succs(cfg, 0));
    EXPECT_EQ(U({2}), succs(cfg, 1));
    EXPECT_EQ(U({2, 3}), succs(cfg, 2));
}

TEST(CfgGraph, NoStatesGiveTheRootAlone)
{
    hand_dfa_t h(0, 2, 1, 1);
    h.dfa->init_commands = h.list("1=c");
    cfg_t cfg(*h.dfa);
    EXPECT_EQ(1u, cfg.nbb_arc);
    EXPECT_EQ(1u, cfg.nbb_final);
    EXPECT_EQ(1u, cfg.nbb_all);
    EXPECT_EQ(U(), succs(cfg, 0));
}

// A final state without a rule, or a rule without final commands, has no
// final block; transitions without commands have no block.
TEST(CfgGraph, OnlyExistingListsAreBlocks)
{
    hand_dfa_t h(2, 2, 1, 1);
    h.arc(0, 0, 1);
    h.arc(0, 1, 1, "1=c");
    h.final(1);
    h.state(0).commands[2] = h.list("1=b");  // no rule: never run

    cfg_t cfg(*h.dfa);
    EXPECT_EQ(2u, cfg.nbb_arc);
    EXPECT_EQ(2u, cfg.nbb_all);
    EXPECT_EQ(U({1}), succs(cfg, 0));
    EXPECT_EQ(U(), succs(cfg, 1));
}

// Fallback commands of a state run when the DFA has gone on into states
// that can stop without a match: they follow the transitions taken, and
// what they read must stay live after those transitions.
TEST(CfgGraph, FallbackBlocksFollowFallThroughStates)
{
    hand_dfa_t h(2, 1, 1, 4);
    h.arc(0, 0, 1, "4=c");
    h.final(0, "1=2");
    h.state(0).commands[2] = h.list("1=3");
    h.state(0).needs_fallback = true;
    h.state(1).falls_through = true;
    h.set_final_versions({1});

    cfg_t cfg(*h.dfa);
    EXPECT_EQ(2u, cfg.nbb_arc);
    EXPECT_EQ(3u, cfg.nbb_final);
    EXPECT_EQ(4u, cfg.nbb_all);
    EXPECT_EQ(&h.state(0).commands[2], cfg.bblocks[3].cmd);
    EXPECT_EQ(&h.dfa->rules[0], cfg.bblocks[3].rule);
    EXPECT_EQ(U({1, 2}), succs(cfg, 0));
    EXPECT_EQ(U(), succs(cfg, 1));
    EXPECT_EQ(U({1}), succs(cfg, 3));

    std::unique_ptr<bool[]> live(new bool[5 * 4]);
    cfg_t::liveness_analysis(cfg, live.get());
    EXPECT_EQ(S({2}), row_set(&live[0 * 5], 5));
    EXPECT_EQ(S({3}), row_set(&live[1 * 5], 5));
    EXPECT_EQ(S({1}), row_set(&live[2 * 5], 5));
    EXPECT_EQ(S(), row_set(&live[3 * 5], 5));
}

TEST(CfgCompact, KeepsMentionedVersionsInOrder)
{
    hand_dfa_t h(1, 1, 3, 9);
    h.dfa->init_commands = h.list("5=c 9=5");
    h.final(0, "3=9 7=b");
    h.set_final_versions({3, 0, 7});
    h.dfa->history_versions.insert(7);
    h.dfa->history_versions.insert(9);

    cfg_t cfg(*h.dfa);
    std::vector<int32_t> ver2new(10, -1);
    const int32_t n = cfg_t::compact(cfg, ver2new.data());
    EXPECT_EQ(4, n);
    EXPECT_EQ(std::vector<int32_t>({0, 0, 0, 1, 0, 2, 0, 3, 0, 4}), ver2new);

    cfg_t::renaming(cfg, ver2new.data(), n);
    EXPECT_EQ(4, h.dfa->maxtagver);
    EXPECT_EQ("2=c 4=2", dump(h.dfa->init_commands));
    EXPECT_EQ("1=4 3=b", dump(h.state(0).commands[1]));
    EXPECT_EQ(std::vector<tagver_t>({1, 0, 3}), h.final_versions());
    EXPECT_EQ(S({3, 4}), h.dfa->history_versions);
}

TEST(CfgRenaming, DropsSelfCopiesOnly)
{
    hand_dfa_t h(1, 1, 1, 3);
    h.dfa->init_commands = h.list("1=2 3=1+c 2=b 3=2");
    h.final(0, "2=1");
    h.set_final_versions({3});

    cfg_t cfg(*h.dfa);
    const int32_t ver2new[] = {0, 1, 1, 2};
    cfg_t::renaming(cfg, ver2new, 2);
    EXPECT_EQ(2, h.dfa->maxtagver);
    // 1=2 and the final 2=1 become self-copies; an addition to itself stays.
    EXPECT_EQ("2=1+c 1=b 2=1", dump(h.dfa->init_commands));
    EXPECT_EQ(nullptr, h.state(0).commands[1]);
    EXPECT_EQ(std::vector<tagver_t>({2}), h.final_versions());

    // The same count means no merge: nothing changes.
    const int32_t same[] = {0, 2, 1};
    cfg_t::renaming(cfg, same, 2);
    EXPECT_EQ("2=1+c 1=b 2=1", dump(h.dfa->init_commands));
}

TEST(CfgLiveness, LiveThroughOneList)
{
    struct row_t { const char *list; S after, before; };
    const row_t rows[] = {
        {"", {1, 2}, {1, 2}},
        {"1=c", {1, 2}, {2}},
        {"1=2", {1}, {2}},
        // A dead result does not make its source live.
        {"1=2", {3}, {3}},
        // An addition reads its own register.
        {"1=1+c", {1}, {1}},
        // Last command first: 2 is read by 1=2 before 2=c runs.
        {"1=2 2=c", {1}, {2}},
        {"2=c 1=2", {1}, {}},
        {"1=3 3=c", {1, 3}, {3}},
    };
    hand_dfa_t h(0, 1, 1, 3);
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string("\"") + r.list + "\"");
        bool live[4] = {};
        for (tagver_t v : r.after) live[v] = true;
        cfg_t::live_through_bblock(h.list(r.list), live);
        EXPECT_EQ(r.before, row_set(live, 4));
    }
}

// One tag, final register 1.  State 0 -a-> 1 sets 3 and a dead 4; state 1
// is final (1 := 3) and loops on 'a' setting a dead 5; the initial commands
// set a dead 2.
struct dead_dfa_t : hand_dfa_t {
    dead_dfa_t() : hand_dfa_t(2, 2, 1, 5)
    {
        dfa->init_commands = list("2=c");
        arc(0, 0, 1, "3=c 4=c");
        arc(1, 0, 1, "5=c");
        final(1, "1=3");
        set_final_versions({1});
    }
};

TEST(CfgLiveness, RowsOfTheFixpoint)
{
    dead_dfa_t h;
    cfg_t cfg(*h.dfa);
    ASSERT_EQ(3u, cfg.nbb_arc);
    ASSERT_EQ(4u, cfg.nbb_all);
    std::unique_ptr<bool[]> live(new bool[6 * 4]);
    cfg_t::liveness_analysis(cfg, live.get());
    EXPECT_EQ(S(), row_set(&live[0 * 6], 6));
    EXPECT_EQ(S({3}), row_set(&live[1 * 6], 6));
    EXPECT_EQ(S({3}), row_set(&live[2 * 6], 6));
    EXPECT_EQ(S({1}), row_set(&live[3 * 6], 6));

    cfg_t::dead_code_elimination(cfg, live.get());
    EXPECT_EQ(nullptr, h.dfa->init_commands);
    EXPECT_EQ("3=c", dump(h.state(0).commands[0]));
    EXPECT_EQ(nullptr, h.state(1).commands[0]);
    EXPECT_EQ("1=3", dump(h.state(1).commands[2]));
}

// A loop: the value set on entry is read only after going round, so the
// fixpoint needs the back edge.  0 -a-> 1 (2=c), 1 -a-> 1 (3=2 2=c),
// 1 final (1=3).  Before the loop body 2 is live (read by 3=2), and 3 is
// live after every transition block, as the final copy reads it.
TEST(CfgLiveness, LoopsReachTheFixpoint)
{
    hand_dfa_t h(2, 1, 1, 3);
    h.arc(0, 0, 1, "2=c");
    h.arc(1, 0, 1, "3=2 2=c");
    h.final(1, "1=3");
    h.set_final_versions({1});

    cfg_t cfg(*h.dfa);
    ASSERT_EQ(3u, cfg.nbb_arc);
    std::unique_ptr<bool[]> live(new bool[4 * 4]);
    cfg_t::liveness_analysis(cfg, live.get());
    EXPECT_EQ(S({3}), row_set(&live[0 * 4], 4));
    EXPECT_EQ(S({2, 3}), row_set(&live[1 * 4], 4));
    EXPECT_EQ(S({2, 3}), row_set(&live[2 * 4], 4));
    EXPECT_EQ(S({1}), row_set(&live[3 * 4], 4));

    // Nothing is dead here.
    cfg_t::dead_code_elimination(cfg, live.get());
    EXPECT_EQ("2=c", dump(h.state(0).commands[0]));
    EXPECT_EQ("3=2 2=c", dump(h.state(1).commands[0]));
}

// Random DFAs whose states are all reachable, with copies and sets on
// transitions and final lists, against the least fixpoint of the data-flow
// equations computed by plain round-robin passes over the blocks: the
// live-out row of a block is the union, over its successors, of the
// successor's row passed back through the successor's list. Once with few
// versions and once with versions so far apart that rows of bits over all
// of them would not fit the table the analysis allows for them.
TEST(CfgLiveness, RandomGraphsReachTheRoundRobinFixpoint)
{
    uint32_t seed = 2024;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::vector<tagver_t> pool;  // eight versions in use
    auto random_list = [&](size_t maxlen) {
        std::string l;
        const size_t n = rnd(static_cast<uint32_t>(maxlen + 1));
        for (size_t i = 0; i < n; ++i) {
            if (!l.empty()) l += ' ';
            l += std::to_string(pool[rnd(8)]) + "=";
            l += rnd(3) == 0 ? std::string("c") : std::to_string(pool[rnd(8)]);
        }
        return l;
    };
    auto through = [](const tcmd_t *cmd, std::set<tagver_t> row) {
        std::vector<const tcmd_t *> v;
        for (; cmd; cmd = cmd->next) v.push_back(cmd);
        for (size_t i = v.size(); i > 0; --i) {
            if (row.erase(v[i - 1]->lhs) && v[i - 1]->rhs != 0) row.insert(v[i - 1]->rhs);
        }
        return row;
    };

    for (const tagver_t maxver : {8, 3000000}) {
        for (int round = 0; round < 200; ++round) {
            pool.clear();
            for (tagver_t v = 1; v <= 8; ++v) {
                pool.push_back(maxver == 8 ? v : 1 + static_cast<tagver_t>(rnd(maxver)));
            }
            SCOPED_TRACE("versions " + std::to_string(maxver) + ", round "
                + std::to_string(round));
            const size_t nstates = 1 + rnd(7), nchars = 1 + rnd(3);
            hand_dfa_t h(nstates, nchars, 2, maxver);
            for (size_t i = 0; i < nstates; ++i) {
                for (size_t k = 0; k < nchars; ++k) {
                    // Class 0 of state i - 1 leads to i, so every state is reached.
                    const size_t to = i + 1 < nstates && k == 0 ? i + 1 : rnd(static_cast<uint32_t>(nstates));
                    if (rnd(4) == 0 && !(k == 0 && i + 1 < nstates)) continue;  // no arc
                    h.arc(i, k, to, rnd(2) ? random_list(3) : "");
                }
                if (rnd(2)) h.final(i, random_list(2));
            }
            h.set_final_versions({pool[rnd(8)], pool[rnd(8)]});

            cfg_t cfg(*h.dfa);
            cfg_live_t live;
            cfg_t::liveness_sets(cfg, live);

            std::vector<std::set<tagver_t>> ref(cfg.nbb_all);
            for (uint32_t f = cfg.nbb_arc; f < cfg.nbb_final; ++f) {
                for (tagver_t v : h.final_versions()) ref[f].insert(v);
            }
            for (bool changed = true; changed;) {
                changed = false;
                for (uint32_t b = 0; b < cfg.nbb_arc; ++b) {
                    std::set<tagver_t> row;
                    for (uint32_t c : succs(cfg, b)) {
                        const std::set<tagver_t> in = through(*cfg.bblocks[c].cmd, ref[c]);
                        row.insert(in.begin(), in.end());
                    }
                    if (row != ref[b]) {
                        ref[b] = row;
                        changed = true;
                    }
                }
            }
            for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
                EXPECT_EQ(ref[b], S(live[b].begin(), live[b].end())) << "block " << b;
                EXPECT_TRUE(std::is_sorted(live[b].begin(), live[b].end()));
            }

            // Dead-code elimination right after the analysis (which may
            // hand it the lists it gathered) keeps, walking each list back
            // from its live-out row, exactly the commands whose result is
            // live, in their order.
            typedef std::vector<std::pair<tagver_t, tagver_t>> cmds_t;
            std::vector<cmds_t> kept(cfg.nbb_arc);
            for (uint32_t b = 0; b < cfg.nbb_arc; ++b) {
                cmds_t all;
                for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) all.emplace_back(p->lhs, p->rhs);
                std::set<tagver_t> row = ref[b];
                for (size_t i = all.size(); i > 0; --i) {
                    if (!row.erase(all[i - 1].first)) continue;
                    if (all[i - 1].second != 0) row.insert(all[i - 1].second);
                    kept[b].insert(kept[b].begin(), all[i - 1]);
                }
            }
            cfg_t::dce_sets(cfg, live);
            for (uint32_t b = 0; b < cfg.nbb_arc; ++b) {
                cmds_t got;
                for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) got.emplace_back(p->lhs, p->rhs);
                EXPECT_EQ(kept[b], got) << "block " << b;
            }
        }
    }
}

// Variable tags only: a fixed tag's final register is not read.
TEST(CfgLiveness, FixedTagsReadNoRegister)
{
    hand_dfa_t h(1, 1, 2, 2);
    h.final(0, "1=c 2=c");
    h.set_final_versions({1, 2});
    h.dfa->tags[1].dist = 0;
    h.dfa->tags[1].base = 0;
    cfg_t cfg(*h.dfa);
    std::unique_ptr<bool[]> live(new bool[3 * 2]);
    cfg_t::liveness_analysis(cfg, live.get());
    EXPECT_EQ(S({1}), row_set(&live[1 * 3], 3));
}

// Interference within one final list whose final registers are 1 and 2
// (both live at its end).
TEST(CfgInterference, SymbolicValuesDecide)
{
    struct row_t { const char *list; std::vector<std::pair<int, int>> pairs; };
    const row_t rows[] = {
        // Two registers set to the same position hold the same value.
        {"1=c 2=c", {}},
        {"1=c 2=b", {{1, 2}}},
        // Copies of one register hold the same value.
        {"1=3 2=3", {}},
        // An addition makes a new value; it overwrites 1 while 3 is live.
        {"1=3+c 2=3", {{1, 2}, {1, 3}}},
        // 2 keeps the old value of 1 while 1 takes a new one.
        {"2=1 1=c", {{1, 2}}},
        // A copy does not conflict with its source.
        {"2=1", {}},
        // 1 is written while 3 is live (read by the last copy), and 2 takes
        // the value of 3 while 1 holds another one.
        {"3=c 1=b 2=3", {{1, 2}, {1, 3}}},
        // 3 is dead when written first; the copy takes 3's new value.
        {"3=c 2=3 1=c", {}},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string("\"") + r.list + "\"");
        hand_dfa_t h(1, 1, 2, 3);
        h.final(0, r.list);
        h.set_final_versions({1, 2});
        cfg_t cfg(*h.dfa);
        std::unique_ptr<bool[]> live(new bool[4 * cfg.nbb_all]);
        bool interf[16];
        cfg_t::liveness_analysis(cfg, live.get());
        cfg_t::interference(cfg, live.get(), interf);

        std::vector<std::pair<int, int>> got;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(interf[i * 4 + j], interf[j * 4 + i]);
                if (i < j && interf[i * 4 + j]) got.push_back({i, j});
            }
        }
        EXPECT_EQ(r.pairs, got);
    }
}

TEST(CfgInterference, HistoryRegistersStandApart)
{
    hand_dfa_t h(1, 1, 2, 3);
    h.final(0, "");
    h.dfa->history_versions.insert(2);
    cfg_t cfg(*h.dfa);
    std::unique_ptr<bool[]> live(new bool[4 * cfg.nbb_all]);
    bool interf[16];
    cfg_t::liveness_analysis(cfg, live.get());
    cfg_t::interference(cfg, live.get(), interf);
    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(j != 2, interf[2 * 4 + j]);
        EXPECT_EQ(j != 2, interf[j * 4 + 2]);
    }
    EXPECT_FALSE(interf[1 * 4 + 3]);
}

// Interference on random graphs against its definition: per block, the
// versions live after each command (the block's live-out row passed back
// through the list) and the symbolic value of every register as an explicit
// list of items (its register on entry to the block, then the history
// elements added). A command's result interferes with every version live
// after it but the source of a copy and the versions written earlier in the
// block that now hold the same value. With few versions, with enough for
// the bit matrix to mirror its diagonal blocks at the end rather than pair
// by pair, and with more versions than the bit matrix covers.
TEST(CfgInterference, RandomGraphsFollowTheDefinition)
{
    uint32_t seed = 4242;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (const tagver_t maxver : {8, 320, 3000}) {
        for (int round = 0; round < 150; ++round) {
            SCOPED_TRACE("versions " + std::to_string(maxver) + ", round "
                + std::to_string(round));
            // Eight versions in use, spread over 1 .. maxver.
            std::vector<tagver_t> pool;
            for (tagver_t v = 1; v <= 8; ++v) {
                pool.push_back(maxver == 8 ? v : 1 + static_cast<tagver_t>(rnd(maxver)));
            }
            auto pick = [&]() { return std::to_string(pool[rnd(8)]); };
            auto random_list = [&](size_t maxlen) {
                std::string l;
                const size_t n = rnd(static_cast<uint32_t>(maxlen + 1));
                for (size_t i = 0; i < n; ++i) {
                    if (!l.empty()) l += ' ';
                    l += pick() + "=";
                    switch (rnd(5)) {
                    case 0: l += "c"; break;
                    case 1: l += "b"; break;
                    case 2: l += pick() + "+" + (rnd(2) ? "c" : "bc"); break;
                    default: l += pick(); break;
                    }
                }
                return l;
            };

            const size_t nstates = 1 + rnd(6), nchars = 1 + rnd(3);
            hand_dfa_t h(nstates, nchars, 2, maxver);
            for (size_t i = 0; i < nstates; ++i) {
                for (size_t k = 0; k < nchars; ++k) {
                    const size_t to = i + 1 < nstates && k == 0
                        ? i + 1 : rnd(static_cast<uint32_t>(nstates));
                    h.arc(i, k, to, rnd(3) ? random_list(6) : "");
                }
                if (rnd(2)) h.final(i, random_list(4));
            }
            h.set_final_versions({pool[rnd(8)], pool[rnd(8)]});

            cfg_t cfg(*h.dfa);
            cfg_live_t live;
            cfg_interf_t interf;
            cfg_t::liveness_sets(cfg, live);
            cfg_t::interference_sets(cfg, live, interf);

            std::set<std::pair<tagver_t, tagver_t>> ref, got;
            for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
                std::vector<const tcmd_t *> cmds;
                for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) cmds.push_back(p);
                const size_t n = cmds.size();
                std::vector<std::set<tagver_t>> after(n);
                std::set<tagver_t> row(live[b].begin(), live[b].end());
                for (size_t i = n; i > 0; --i) {
                    after[i - 1] = row;
                    if (row.erase(cmds[i - 1]->lhs) && cmds[i - 1]->rhs != 0) {
                        row.insert(cmds[i - 1]->rhs);
                    }
                }
                // Items: a register r on entry is r, a history element
                // -1 (position) or -2 (no value).
                std::map<tagver_t, std::vector<int64_t>> value;
                auto value_of = [&value](tagver_t r) {
                    const auto i = value.find(r);
                    return i != value.end() ? i->second : std::vector<int64_t>{r};
                };
                auto item = [](tagver_t e) { return e == TAGVER_CURSOR ? -1 : -2; };
                std::set<tagver_t> written;
                for (size_t i = 0; i < n; ++i) {
                    const tcmd_t *q = cmds[i];
                    std::vector<int64_t> v;
                    if (q->rhs != 0) v = value_of(q->rhs);
                    size_t k = 0;
                    while (q->history[k] != 0) ++k;
                    for (; k > 0; --k) v.push_back(item(q->history[k - 1]));
                    value[q->lhs] = v;
                    for (tagver_t j : after[i]) {
                        if (tcmd_t::is_copy(q) && j == q->rhs) continue;
                        if (written.count(j) && value_of(j) == v) continue;
                        ref.insert(std::minmax(q->lhs, j));
                    }
                    written.insert(q->lhs);
                }
            }
            const size_t nver = static_cast<size_t>(maxver) + 1;
            auto neighbours = [&interf](size_t x) {
                std::vector<int32_t> a;
                interf.for_each_neighbour(x, [&a](int32_t y) { a.push_back(y); });
                return a;
            };
            for (size_t x = 0; x < nver; ++x) {
                const std::vector<int32_t> a = neighbours(x);
                EXPECT_TRUE(std::adjacent_find(a.begin(), a.end(),
                    [](int32_t p, int32_t q) { return p >= q; }) == a.end()) << x;
                for (int32_t y : a) {
                    const std::vector<int32_t> c = neighbours(static_cast<size_t>(y));
                    EXPECT_TRUE(std::binary_search(c.begin(), c.end(), static_cast<int32_t>(x)));
                    EXPECT_TRUE(interf.conflict(static_cast<int32_t>(x), y));
                    got.insert(std::minmax(static_cast<tagver_t>(x), y));
                }
            }
            EXPECT_EQ(ref, got);
        }
    }
}

TEST(CfgAllocation, CoalesceMergeAndPlace)
{
    struct row_t {
        const char *name;
        tagver_t maxtagver;
        const char *copies;  // commands whose sides are coalesced first
        std::vector<std::pair<int, int>> conflicts;
        std::vector<int32_t> ver2new;  // index 0 included
        int32_t count;
    };
    const row_t rows[] = {
        // Nothing conflicts: one register.
        {"all together", 3, "", {}, {1, 1, 1, 1}, 1},
        // A triangle needs three; version 0 joins the first class.
        {"triangle", 3, "", {{1, 2}, {2, 3}, {1, 3}}, {1, 1, 2, 3}, 3},
        // The copy 3 := 1 puts 1 into the class of 3 (representative 3);
        // 0 joins it; 2 conflicts with 1.  Classes by representative: 2, 3.
        {"copy first", 3, "3=1", {{1, 2}}, {2, 2, 1, 2}, 2},
        // Two copy classes {2, 1} and {4, 3} that conflict through 2 and 4
        // stay apart; 0 joins the first.
        {"classes apart", 4, "2=1 4=3", {{2, 4}}, {1, 1, 1, 2, 2}, 2},
        // Two copy classes without conflict are merged.
        {"classes merged", 4, "2=1 4=3", {}, {1, 1, 1, 1, 1}, 1},
        // A copy whose sides conflict is not coalesced; the next copy makes
        // the class {3, 2}, which 0 joins; 1 stays alone and, having the
        // smaller representative, is numbered first.
        {"conflicting copy", 3, "2=1 3=2", {{1, 2}}, {2, 1, 2, 2}, 2},
        // Version 0 alone (it conflicts with everything) gets no number.
        {"zero alone", 2, "", {{0, 1}, {0, 2}, {1, 2}}, {0, 1, 2}, 2},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        hand_dfa_t h(1, 1, 1, r.maxtagver);
        h.dfa->init_commands = h.list(r.copies);
        cfg_t cfg(*h.dfa);
        const size_t nver = static_cast<size_t>(r.maxtagver) + 1;
        std::vector<char> interf(nver * nver, 0);
        for (const std::pair<int, int> &c : r.conflicts) {
            interf[c.first * nver + c.second] = interf[c.second * nver + c.first] = 1;
        }
        std::unique_ptr<bool[]> m(new bool[nver * nver]);
        for (size_t i = 0; i < nver * nver; ++i) m[i] = interf[i] != 0;
        std::vector<int32_t> ver2new(nver, -1);
        EXPECT_EQ(r.count, cfg_t::variable_allocation(cfg, m.get(), ver2new.data()));
        EXPECT_EQ(r.ver2new, ver2new);
    }
}

// Allocation reads interference as rows of bits (few versions) or as
// adjacency lists, with its own way of finding conflicting classes for
// each; both must give the same classes. Random graphs with copies (which
// make the classes that step 2 merges) and history registers, dense and
// sparse conflicts.
TEST(CfgAllocation, RowsOfBitsAndListsAgree)
{
    uint32_t seed = 777;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const tagver_t maxver = 2 + static_cast<tagver_t>(rnd(round < 200 ? 12 : 150));
        const size_t nver = static_cast<size_t>(maxver) + 1;
        std::string copies;
        const uint32_t ncopies = rnd(static_cast<uint32_t>(nver));
        for (uint32_t i = 0; i < ncopies; ++i) {
            if (!copies.empty()) copies += ' ';
            copies += std::to_string(1 + rnd(static_cast<uint32_t>(maxver))) + "="
                + std::to_string(1 + rnd(static_cast<uint32_t>(maxver)));
        }
        hand_dfa_t h(1, 1, 1, maxver);
        h.dfa->init_commands = h.list(copies);
        cfg_t cfg(*h.dfa);

        const uint32_t density = 1 + rnd(60);  // percent
        std::vector<std::vector<int32_t>> adj(nver);
        std::vector<uint8_t> history(nver, 0);
        for (size_t v = 0; v < nver; ++v) history[v] = rnd(10) == 0;
        for (size_t x = 0; x < nver; ++x) {
            for (size_t y = x + 1; y < nver; ++y) {
                if (rnd(100) >= density) continue;
                adj[x].push_back(static_cast<int32_t>(y));
                adj[y].push_back(static_cast<int32_t>(x));
            }
        }
        cfg_interf_t lists, bits;
        lists.history = bits.history = history;
        lists.adj.first.assign(1, 0);
        bits.width = (nver + 63) / 64;
        bits.bits.assign(nver * bits.width, 0);
        for (size_t x = 0; x < nver; ++x) {
            std::sort(adj[x].begin(), adj[x].end());
            for (int32_t y : adj[x]) {
                lists.adj.items.push_back(y);
                bits.bits[x * bits.width + static_cast<size_t>(y) / 64]
                    |= uint64_t(1) << (static_cast<size_t>(y) % 64);
            }
            lists.adj.first.push_back(lists.adj.items.size());
        }

        std::vector<int32_t> want(nver, -1), got(nver, -1);
        const int32_t nwant = cfg_t::allocation_sets(cfg, lists, want.data());
        const int32_t ngot = cfg_t::allocation_sets(cfg, bits, got.data());
        EXPECT_EQ(nwant, ngot);
        EXPECT_EQ(want, got);
        // And the classes are proper: no two members interfere.
        for (size_t x = 1; x < nver; ++x) {
            for (size_t y = x + 1; y < nver; ++y) {
                if (got[x] != got[y] || got[x] == 0) continue;
                EXPECT_FALSE(lists.conflict(static_cast<int32_t>(x), static_cast<int32_t>(y)))
                    << x << " and " << y << " share register " << got[x];
            }
        }
    }
}

// Interference and allocation over the versions that dead-code
// elimination leaves (narrowed) give every version still mentioned the
// register that allocation over all versions gives it, and as many
// registers. The reference runs the same passes without narrowing.
TEST(CfgNarrow, AllocationKeepsEveryRegister)
{
    struct row_t {
        const char *name;
        tagver_t maxtagver;
        const char *init, *arc, *loop, *fin;  // lists as in dead_dfa_t
        S history;
        bool narrows;
    };
    const row_t rows[] = {
        // 2, 4 and 5 are dead, 6 unused; 0 and they join the class of 1.
        {"dead sets", 6, "2=c", "3=c 4=c", "5=c", "1=3", {}, true},
        // Only 2 dies: it stays as the spare, and nothing is dropped.
        {"one spare", 3, "2=c", "3=c", "", "1=3", {}, false},
        // History registers: 0 finds no class without them and opens one.
        {"history class", 6, "2=c", "3=c 4=c", "5=c", "1=3", {1, 3}, true},
        // 0 is a history register too and joins them; the lowest dead
        // version then opens a class of its own, which takes a register.
        {"dead version opens a class", 6, "2=c", "3=c 4=c", "5=c", "1=3", {0, 1, 3}, true},
        // Copies between live versions, coalesced before the rest.
        {"copies", 6, "6=c 2=c", "3=6 4=c 2=c", "5=3", "1=2", {}, true},
    };
    auto run = [](const row_t &r, bool narrow, bool *narrowed) {
        hand_dfa_t h(2, 2, 1, r.maxtagver);
        h.dfa->init_commands = h.list(r.init);
        h.arc(0, 0, 1, r.arc);
        h.arc(1, 0, 1, r.loop);
        h.final(1, r.fin);
        h.set_final_versions({1});
        for (tagver_t v : r.history) h.dfa->history_versions.insert(v);

        cfg_t cfg(*h.dfa);
        cfg_live_t live;
        cfg_interf_t interf;
        cfg_t::liveness_sets(cfg, live);
        cfg_t::dce_sets(cfg, live);
        std::vector<int32_t> new2old;
        *narrowed = narrow && cfg_t::narrow(cfg, live, new2old);
        cfg_t::interference_sets(cfg, live, interf);
        std::vector<int32_t> ver2new(static_cast<size_t>(r.maxtagver) + 1, -1);
        const int32_t n = cfg_t::allocation_sets(cfg, interf, ver2new.data());

        // The register of every version a list or the final register
        // mentions, by its number before narrowing.
        std::map<tagver_t, int32_t> regs;
        auto note = [&](tagver_t v) {
            if (v != 0) regs[*narrowed ? new2old[v] : v] = ver2new[v];
        };
        for (uint32_t b = 0; b < cfg.nbb_all; ++b) {
            for (const tcmd_t *p = *cfg.bblocks[b].cmd; p; p = p->next) {
                note(p->lhs);
                note(p->rhs);
            }
        }
        note(h.dfa->final_versions[0]);
        return std::make_pair(n, regs);
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(r.name);
        bool narrowed = false, plain = false;
        const auto want = run(r, false, &plain);
        const auto got = run(r, true, &narrowed);
        EXPECT_EQ(r.narrows, narrowed);
        EXPECT_EQ(want, got);
    }
}

TEST(CfgNormalization, CanonicalRuns)
{
    struct row_t { const char *in, *out; bool stadfa; };
    const row_t rows[] = {
        {"", "", false},
        // Sets: sorted by register, then by value (no value first), repeats
        // dropped.
        {"3=c 1=b 2=c 1=b", "1=b 2=c 3=c", false},
        // Copies: sorted, repeats dropped, then readers before writers.
        {"2=1 3=2", "3=2 2=1", false},
        {"1=2 1=2 2=3", "1=2 2=3", false},
        {"3=2 2=1 4=3", "4=3 3=2 2=1", false},
        // Runs are normalised one by one; the order of runs stays.
        {"2=c 1=c 4=3 3=2 5=1+c 5=1+c 6=b", "1=c 2=c 4=3 3=2 5=1+c 6=b", false},
        // Additions keep their order; only repeats go.
        {"2=1+c 1=2+cb 2=1+c 1=2+c", "2=1+c 1=2+cb 1=2+c", false},
        // staDFA copies keep their order.
        {"3=2 1=2 3=2", "3=2 1=2", true},
        {"2=1 3=2", "2=1 3=2", true},
        // staDFA sets are still sorted.
        {"2=c 1=c", "1=c 2=c", true},
    };
    for (const row_t &r : rows) {
        SCOPED_TRACE(std::string("\"") + r.in + "\"");
        hand_dfa_t h(1, 1, 1, 6, r.stadfa);
        h.final(0, r.in);
        cfg_t cfg(*h.dfa);
        cfg_t::normalization(cfg, h.opts);
        EXPECT_EQ(r.out, dump(h.state(0).commands[1]));
    }
}

TEST(CompactAndOptimizeTags, DeadCommandsGoAndRegistersMerge)
{
    dead_dfa_t h;
    compact_and_optimize_tags(h.opts, *h.dfa);
    // 3 and 1 are copy-related and never conflict: one register, and the
    // final copy vanishes.  Everything else was dead.
    EXPECT_EQ(1, h.dfa->maxtagver);
    EXPECT_EQ("", dump(h.dfa->init_commands));
    EXPECT_EQ("1=c", dump(h.state(0).commands[0]));
    EXPECT_EQ("", dump(h.state(1).commands[0]));
    EXPECT_EQ("", dump(h.state(1).commands[2]));
    EXPECT_EQ(std::vector<tagver_t>({1}), h.final_versions());
}

// Two tags set on different branches never live at the same time ...
// except that both are final registers of the same rule, so they do
// conflict at the end; registers set on exclusive branches and copied into
// the final registers share one register.
TEST(CompactAndOptimizeTags, ExclusiveBranchesShareARegister)
{
    // 0 -a-> 1 (3=c), 0 -b-> 2 (4=c); 1 and 2 final, copying into 1.
    hand_dfa_t h(3, 2, 1, 4);
    h.arc(0, 0, 1, "3=c");
    h.arc(0, 1, 2, "4=c");
    h.final(1, "1=3");
    h.final(2, "1=4");
    h.set_final_versions({1});
    compact_and_optimize_tags(h.opts, *h.dfa);
    EXPECT_EQ(1, h.dfa->maxtagver);
    EXPECT_EQ("1=c", dump(h.state(0).commands[0]));
    EXPECT_EQ("1=c", dump(h.state(0).commands[1]));
    EXPECT_EQ("", dump(h.state(1).commands[2]));
    EXPECT_EQ("", dump(h.state(2).commands[2]));
}

// Registers whose values coexist keep apart: two tags, the second set on
// the way while the first is still needed.
TEST(CompactAndOptimizeTags, CoexistingValuesKeepApart)
{
    // 0 -a-> 1 (3=c), 1 -a-> 2 (4=c); 2 final (1=3 2=4).
    hand_dfa_t h(3, 1, 2, 4);
    h.arc(0, 0, 1, "3=c");
    h.arc(1, 0, 2, "4=c");
    h.final(2, "1=3 2=4");
    h.set_final_versions({1, 2});
    compact_and_optimize_tags(h.opts, *h.dfa);
    EXPECT_EQ(2, h.dfa->maxtagver);
    const tagver_t a = h.dfa->final_versions[0], b = h.dfa->final_versions[1];
    EXPECT_NE(a, b);
    EXPECT_EQ(std::to_string(a) + "=c", dump(h.state(0).commands[0]));
    EXPECT_EQ(std::to_string(b) + "=c", dump(h.state(1).commands[0]));
    EXPECT_EQ("", dump(h.state(2).commands[1]));
}

TEST(CompactAndOptimizeTags, HistoryRegistersAreNotShared)
{
    // Two tags; tag 0 keeps its history in register 1, tag 1 is ordinary in
    // register 2; neither conflicts otherwise.
    hand_dfa_t h(2, 1, 2, 4);
    h.arc(0, 0, 1, "3=1+c 4=c");
    h.final(1, "1=3 2=4");
    h.set_final_versions({1, 2});
    h.dfa->history_versions.insert(1);
    h.dfa->history_versions.insert(3);
    compact_and_optimize_tags(h.opts, *h.dfa);
    EXPECT_EQ(2, h.dfa->maxtagver);
    const tagver_t a = h.dfa->final_versions[0], b = h.dfa->final_versions[1];
    EXPECT_NE(a, b);
    EXPECT_EQ(S({a}), h.dfa->history_versions);
    EXPECT_EQ(std::to_string(a) + "=" + std::to_string(a) + "+c " + std::to_string(b) + "=c",
              dump(h.state(0).commands[0]));
}

TEST(CompactAndOptimizeTags, NothingWithoutRegisters)
{
    hand_dfa_t h(1, 1, 1, 0);
    h.final(0);
    compact_and_optimize_tags(h.opts, *h.dfa);
    EXPECT_EQ(0, h.dfa->maxtagver);
}

// With the optimisation off only the dense renumbering runs.
TEST(CompactAndOptimizeTags, CompactionAloneWhenOptimisationIsOff)
{
    dead_dfa_t h;
    conopt_t con;
    con.optimize_tags = false;
    Opt opt(con);
    const opt_t *opts = opt.snapshot();
    h.dfa->maxtagver = 7;  // 6 and 7 are mentioned nowhere
    compact_and_optimize_tags(opts, *h.dfa);
    delete opts;
    EXPECT_EQ(5, h.dfa->maxtagver);
    EXPECT_EQ("2=c", dump(h.dfa->init_commands));
    EXPECT_EQ("3=c 4=c", dump(h.state(0).commands[0]));
}

} // namespace
