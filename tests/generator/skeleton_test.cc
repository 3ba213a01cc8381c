// The skeleton of DFAs of small rule sets: arcs and their ranges, path
// printing, the longest path with its overflow, key widths and the
// undefined-control-flow report.

#include <stddef.h>
#include <stdio.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/dfa/control_flow.h"
#include "src/dfa/dfa.h"
#include "src/dfa/maxpath.h"
#include "src/dfa/skeleton.h"
#include "tests/generator/support.h"
#include "tests/msg/run_child.h"

namespace {

using namespace tarvo;
using namespace tarvo::gentest;

// Tests the Skeleton built over rules_dfa_t DFAs: its arc ranges, default-path printing, maxpath
// and key width, rule2key, and warn_undefined_control_flow. The skeleton has one node per DFA
// state plus a sink node numbered after them. Arcs to the sink cover the bytes that have no
// transition. Each node's arcs are looked up by target node. SKEL_LOC is the location handed to
// every Skeleton and appears as "rules.re:5:2" in the expected diagnostics. Tests that end the
// process run in a child through run_child.
const loc_t SKEL_LOC(5, 2, 0);

// The ranges of an arc as "lo-hi lo-hi ...", following the circular list once.
std::string ranges(const Node::range_t *first)
{
    std::string s;
    const Node::range_t *r = first;
    // A do-while is used so that a one-element list, whose next points back to itself, still
    // prints its range.
    do {
        if (!s.empty()) s += ' ';
        s += std::to_string(r->lower) + "-" + std::to_string(r->upper);
        r = r->next;
    } while (r != first);
    return s;
}

std::string print_path(const Skeleton &skel, const std::vector<size_t> &nodes)
{
    path_t p;
    for (size_t n : nodes) p.push(n);
    // fprint_default_path writes to a FILE, so the text goes through a temporary file and is read
    // back.
    FILE *f = tmpfile();
    fprint_default_path(f, skel, p);
    const std::string s = test::read_all(f);
    fclose(f);
    return s;
}

TEST(Skeleton, GroupsTransitionsIntoArcsWithRanges)
{
    rules_dfa_t b({"a", "b[cd]"});
    const Skeleton skel(*b.dfa, b.opts, "name", "", SKEL_LOC, b.msg);
    const size_t sink = b.dfa->states.size();
    ASSERT_EQ(skel.nodes_count, sink + 1);

    const Node &n0 = skel.nodes[0];
    ASSERT_EQ(n0.arcs.size(), 3u);
    // Node 0 has three arcs: 'a' (97), 'b' (98), and the sink with every other byte, 0-96 and
    // 99-255.
    EXPECT_EQ(ranges(n0.arcs.at(b.after("a"))), "97-97");
    EXPECT_EQ(ranges(n0.arcs.at(b.after("b"))), "98-98");
    EXPECT_EQ(ranges(n0.arcs.at(sink)), "0-96 99-255");
    // Some classes go nowhere: one arc to the sink with just those ranges.
    const Node &nb = skel.nodes[b.after("b")];
    // After 'b', only 'c' (99) and 'd' (100) have transitions, so the sink arc covers 0-98 and
    // 101-255.
    EXPECT_EQ(ranges(nb.arcs.at(sink)), "0-98 101-255");
    EXPECT_EQ(nb.rule, Rule::NONE);
    // Every class goes nowhere: no arcs at all, not even to the sink.
    const Node &na = skel.nodes[b.after("a")];
    EXPECT_TRUE(na.end());
    EXPECT_EQ(na.rule, 0u);
    EXPECT_TRUE(skel.nodes[sink].end());
    EXPECT_EQ(skel.nodes[sink].rule, Rule::NONE);
}

TEST(Skeleton, KeepsAdjacentClassesWithOtherCommandsApart)
{
    // Rule "c" puts 'c' and 'd' into classes of their own.
    rules_dfa_t b({"a", "b[cd]", "c"});
    dfa_t &dfa = *b.dfa;
    // Give class 'c' of the state after 'b' commands of its own.
    dfa_state_t *s = dfa.states[b.after("b")];
    const size_t kc = b.char2class['c'], kd = b.char2class['d'];
    // 'c' and 'd' must be neighbouring classes with the same target and commands, so that only the
    // new commands can keep them apart.
    ASSERT_EQ(kc + 1, kd);
    ASSERT_EQ(s->arcs[kc], s->arcs[kd]);
    ASSERT_EQ(s->commands[kc], s->commands[kd]);
    s->commands[kc] = dfa.tcpool.make_copy(nullptr, 1, 2);
    const Skeleton skel(dfa, b.opts, "", "", SKEL_LOC, b.msg);
    const Node::range_t *r = skel.nodes[b.after("b")].arcs.at(s->arcs[kc]);
    // Two ranges with different commands stay separate, 99-99 and 100-100, instead of merging into
    // 99-100. Each range keeps its own commands pointer.
    EXPECT_EQ(ranges(r), "99-99 100-100");
    EXPECT_EQ(r->commands, s->commands[kc]);
    EXPECT_EQ(r->next->commands, s->commands[kd]);
}

TEST(Skeleton, PrintsPathsAsArcLabels)
{
    rules_dfa_t b({"ab"});
    const Skeleton skel(*b.dfa, b.opts, "", "", SKEL_LOC, b.msg);
    const size_t sink = b.dfa->states.size();
    EXPECT_EQ(print_path(skel, {0}), "''");
    EXPECT_EQ(print_path(skel, {0, b.after("a")}), "'\\x61'");
    // A path of one node prints as ''. Each arc adds its label: a single byte prints as a hex
    // escape, and the sink arc after 'a' prints its class of every byte except 'b' (0x62).
    EXPECT_EQ(print_path(skel, {0, b.after("a"), sink}), "'\\x61 [\\x0-\\x61\\x63-\\xFF]'");
}

TEST(Skeleton, KeyWidthCoversTheLongestPathAndTheRules)
{
    // Per the cases, the key takes one byte up to a longest path of 255 and two from 256.
    struct { const char *re; uint32_t maxpath; size_t sizeof_key; } cases[] = {
        {"()", 0, 1},
        {"a", 1, 1},
        {"a{255}", 255, 1},
        {"a{256}", 256, 2},
        {"a{300}", 300, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.re);
        rules_dfa_t b({c.re});
        const Skeleton skel(*b.dfa, b.opts, "", "", SKEL_LOC, b.msg);
        EXPECT_EQ(maxpath(skel), c.maxpath);
        EXPECT_EQ(skel.sizeof_key, c.sizeof_key);
    }
}

TEST(Skeleton, RuleKeys)
{
    // Per the cases: at width 1, no rule gives 0xFF and the default rule gives 0xFE; 300 keeps its
    // low byte (300 - 256 = 44). At width 4, 0x100000001 keeps its low 32 bits, 1. Widths 3 and 0
    // give 0.
    struct { size_t rule, width, default_rule, key; } cases[] = {
        {Rule::NONE, 1, 0, 0xFF},
        {Rule::NONE, 1, Rule::NONE, 0xFF},
        {3, 1, 3, 0xFE},
        {300, 1, 0, 44},
        {300, 2, 0, 300},
        {7, 2, 7, 0xFFFE},
        {Rule::NONE, 4, 0, 0xFFFFFFFF},
        {0x100000001ull, 4, 0, 1},
        {Rule::NONE, 8, 0, ~size_t(0)},
        {5, 8, 5, ~size_t(0) - 1},
        {5, 8, 0, 5},
        {5, 3, 0, 0},
        {Rule::NONE, 0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(rule2key(c.rule, c.width, c.default_rule), c.key)
            << c.rule << " in " << c.width << " bytes";
    }
}

TEST(MaxpathDeathTest, EndsTheProcessWhenAPathIsTooLong)
{
    for (const char *cond : {"", "c"}) {
        const test::child_result_t r = test::run_child([&] {
            rules_dfa_t b({"abc"});
            const Skeleton skel(*b.dfa, b.opts, "", cond, SKEL_LOC, b.msg);
            // The chain for "abc" has a path longer than the bound of 2, so the child process
            // exits with status 1.
            maxpath_bounded(skel, 2);
        });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, std::string("tarvo: error: DFA path ")
                  + (*cond ? "in condition 'c' " : "") + "is too long\n");
    }
}

struct flow_case_t {
    const char *name;
    std::vector<std::string> rules;
    uint32_t eof;
    size_t eof_rule;
    const char *cond;
    bool as_error;
    const char *stderr_text;
};

// Sorting puts shorter paths first. A single path is printed inline; several are printed one per
// tab-indented line. In "no path", "a" and "[^a]" together cover every first byte and both accept.
const flow_case_t FLOW_CASES[] = {
    {"two paths, shorter first", {"ab"}, NOEOF, Rule::NONE, "", false,
     "rules.re:5:2: warning: control flow is undefined for strings that match \n"
     "\t'[\\x0-\\x60\\x62-\\xFF]'\n"
     "\t'\\x61 [\\x0-\\x61\\x63-\\xFF]'\n"
     ", use default rule '*' [-Wundefined-control-flow]\n"},
    {"one path", {"[^a]", "ab"}, NOEOF, Rule::NONE, "c", false,
     "rules.re:5:2: warning: control flow in condition 'c' is undefined for strings that "
     "match '\\x61 [\\x0-\\x61\\x63-\\xFF]', use default rule '*' [-Wundefined-control-flow]\n"},
    {"no path", {"a", "[^a]"}, NOEOF, Rule::NONE, "", false, ""},
    // An accepting state ends the search ...
    {"accepting state", {"ab", "a"}, NOEOF, Rule::NONE, "", false,
     "rules.re:5:2: warning: control flow is undefined for strings that match "
     "'[\\x0-\\x60\\x62-\\xFF]', use default rule '*' [-Wundefined-control-flow]\n"},
    // ... but the end-of-input rule counts as none.
    {"eof rule", {"ab", "a"}, NOEOF, 1, "", true,
     "rules.re:5:2: error: control flow is undefined for strings that match \n"
     "\t'[\\x0-\\x60\\x62-\\xFF]'\n"
     "\t'\\x61 [\\x0-\\x61\\x63-\\xFF]'\n"
     ", use default rule '*' [-Werror-undefined-control-flow]\n"},
    // With end of input any non-accepting state ends a path.
    {"end of input", {"ab"}, 0, Rule::NONE, "", false,
     "rules.re:5:2: warning: control flow is undefined for strings that match '', "
     "use default rule '*' [-Wundefined-control-flow]\n"},
};

TEST(WarnUndefinedControlFlow, ReportsSortedPaths)
{
    for (const flow_case_t &c : FLOW_CASES) {
        SCOPED_TRACE(c.name);
        const std::string err = test::stderr_of([&] {
            rules_options_t o;
            o.eof = c.eof;
            o.eof_rule = c.eof_rule;
            rules_dfa_t b(c.rules, o);
            // as_error makes the same report an error, printed with the -Werror- tag.
            b.msg.warn.set(Warn::UNDEFINED_CONTROL_FLOW,
                           c.as_error ? Warn::OPT_ERROR : Warn::OPT_WARNING);
            const Skeleton skel(*b.dfa, b.opts, "", c.cond, SKEL_LOC, b.msg);
            warn_undefined_control_flow(skel);
        });
        EXPECT_EQ(err, c.stderr_text);
    }
}

TEST(WarnUndefinedControlFlow, StopsWhenThePathsTotal1024Arcs)
{
    // In the chain "a{50}" the state after i letters stops on any other
    // byte: a path of i + 1 arcs.  Depth first, the longest are found first;
    // the search stops once their lengths add up to 1024.
    std::vector<size_t> lengths;
    size_t total = 0;
    // Lengths run down from 50 until they add up to 1024: 50 + 49 + ... + 23 is 1022, so 22 is
    // added too, giving 29 paths totalling 1044. Inserting each at the front keeps them in
    // ascending order, as they are printed.
    for (size_t len = 50; total < 1024; --len) {
        lengths.insert(lengths.begin(), len);
        total += len;
    }
    std::string expect = "rules.re:5:2: warning: control flow is undefined for strings that match ";
    for (size_t len : lengths) {
        expect += "\n\t'";
        // A path of len arcs is len - 1 letters 'a' followed by the class of every other byte.
        for (size_t i = 0; i + 1 < len; ++i) expect += "\\x61 ";
        expect += "[\\x0-\\x60\\x62-\\xFF]'";
    }
    expect += "\n ... and a few more, use default rule '*' [-Wundefined-control-flow]\n";

    const std::string err = test::stderr_of([] {
        rules_dfa_t b({"a{50}"});
        b.msg.warn.set_all();
        const Skeleton skel(*b.dfa, b.opts, "", "", SKEL_LOC, b.msg);
        warn_undefined_control_flow(skel);
    });
    EXPECT_EQ(err, expect);
}

} // namespace
