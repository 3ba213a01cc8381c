// The compile pipeline of regcomp, run stage by stage so that tarvo-match can
// count and draw what each stage builds.
//
// pipeline_t repeats regcomp's steps for the tagged DFA: options from the
// flags, parse, lowering with the two tag passes, the NFA, symbol classes,
// determinization and the tag optimisation, keeping the register count of
// the DFA between the last two. The drawings name NFA states by their index
// in the state array and DFA states by their number, as the library does.

#include "cli/tarvo-match/automata.h"

#include <stdint.h>
#include <unistd.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tarvo/regex.h"

#include "src/dfa/cfg/cfg.h"
#include "src/dfa/control_flow.h"
#include "src/dfa/dead_rules.h"
#include "src/dfa/determinization.h"
#include "src/dfa/dfa.h"
#include "src/dfa/fallback_tags.h"
#include "src/dfa/fillpoints.h"
#include "src/dfa/freeze_tags.h"
#include "src/dfa/maxpath.h"
#include "src/dfa/minimization.h"
#include "src/dfa/nullable.h"
#include "src/dfa/skeleton.h"
#include "src/dfa/tcmd.h"
#include "src/encoding/range.h"
#include "src/msg/location.h"
#include "src/msg/msg.h"
#include "src/msg/warn.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/parse/parse.h"
#include "src/re/re.h"
#include "src/re/rule.h"
#include "src/re/tag.h"

namespace tarvo {
namespace cli {

namespace {

// One compilation up to the optimised tagged DFA (or up to the NFA only).
// Owns everything it built; the syntax tree stays on AST::flist as with
// regcomp.
struct pipeline_t {
    conopt_t con;
    const opt_t *opts;
    Msg msg;
    RangeMgr rmgr;
    std::vector<ASTRule> rules;
    RESpec *respec;
    nfa_t *nfa;
    dfa_t *dfa;
    tagver_t registers_before;  // maxtagver after determinization

    pipeline_t(const char *pattern, int flags, bool build_dfa, bool optimize = true)
        : con(), opts(nullptr), msg(), rmgr(), rules(), respec(nullptr)
        , nfa(nullptr), dfa(nullptr), registers_before(0)
    {
        // Without a DFA these are regcomp's options for the flags; the DFA
        // is always the tagged one of the flags' policy.
        const bool tagged_dfa = build_dfa || !(flags & (REG_NFA | REG_REGLESS));
        con.backward = !build_dfa && (flags & REG_BACKWARD) != 0;
        con.stadfa = (flags & REG_STADFA) != 0;
        con.expand_negative_tags = tagged_dfa;
        Opt opt(con);
        opt.set_posix_syntax(true);
        opt.set_posix_semantics(!(flags & REG_LEFTMOST));
        opts = opt.snapshot();

        rules.push_back(ASTRule(parse(pattern), new SemAct(NOWHERE)));
        respec = new RESpec(rules, opts, msg, rmgr);
        find_fixed_tags(*respec);
        insert_default_tags(*respec);
        nfa = new nfa_t(*respec);
        if (!build_dfa) return;

        split_charset(*respec);
        dfa = new dfa_t(*nfa, Rule::NONE, Rule::NONE);
        determinization(*nfa, *dfa, opts, msg, std::string());
        registers_before = dfa->maxtagver;
        if (optimize) compact_and_optimize_tags(opts, *dfa);
    }

    ~pipeline_t()
    {
        if (dfa != nullptr) {
            delete[] dfa->final_versions;
            delete &dfa->history_versions;
            delete &dfa->tcpool;
            delete dfa;
        }
        delete respec;
        if (nfa != nullptr) delete_nfa(nfa);
        delete opts;
    }

    pipeline_t(const pipeline_t &) = delete;
    pipeline_t &operator=(const pipeline_t &) = delete;
};

// A byte in a double-quoted Graphviz label: printable ASCII as itself (the
// quote and the backslash escaped), anything else as \xHH.
std::string dot_byte(uint32_t c)
{
    char buf[8];
    if (c == '"' || c == '\\') {
        buf[0] = '\\';
        buf[1] = static_cast<char>(c);
        buf[2] = 0;
    } else if (c > 0x20 && c < 0x7F) {
        buf[0] = static_cast<char>(c);
        buf[1] = 0;
    } else {
        snprintf(buf, sizeof(buf), "\\\\x%02X", c & 0xFFu);
    }
    return buf;
}

// Half-open code-unit intervals as "a", "b-d", joined by blanks.
std::string dot_intervals(const std::vector<std::pair<uint32_t, uint32_t>> &ivs)
{
    std::string s;
    for (const auto &iv : ivs) {
        if (!s.empty()) s += ' ';
        s += dot_byte(iv.first);
        if (iv.second - iv.first > 1) s += "-" + dot_byte(iv.second - 1);
    }
    return s;
}

std::string tag_label(const std::vector<Tag> &tags, tag_info_t info, uint32_t neg_code)
{
    const Tag &t = tags[info.idx];
    std::string s = info.neg ? "!" : "";
    s += "t" + std::to_string(info.idx);
    // The block a negative node marks absent: kept in the node (register
    // DFAs) or in the tag.
    size_t lo = t.neg_lo, hi = t.neg_hi;
    if (neg_code >= 2) {
        lo = neg_block_lo(info.idx, neg_code);
        hi = neg_block_hi(info.idx, neg_code);
    }
    if (info.neg && lo != Tag::RIGHTMOST && hi > lo + 1) {
        s = "!t" + std::to_string(lo) + "..t" + std::to_string(hi - 1);
    }
    if (fictive(t)) {
        s += " (fictive)";
    } else if (capture(t)) {
        // Slot 2k opens the k-th group, slot 2k+1 closes it; groups are
        // shown numbered from 1, as in pmatch.
        const size_t g = t.lsub / 2 + 1;
        s += (t.lsub % 2 == 0 ? " (" : " )") + std::to_string(g);
    } else if (t.name != nullptr) {
        s += " " + *t.name;
    }
    return s;
}

// "r1=r2" (copy), "r1=p" / "r1=n" (set to the position / to no value),
// "r1=r2 p n" (add: r2's history extended, oldest entry first).
std::string command_text(const tcmd_t *p)
{
    std::string s;
    for (; p != nullptr; p = p->next) {
        if (!s.empty()) s += ", ";
        s += "r" + std::to_string(p->lhs) + "=";
        if (tcmd_t::is_set(p)) {
            s += p->history[0] == TAGVER_BOTTOM ? "n" : "p";
            continue;
        }
        s += "r" + std::to_string(p->rhs);
        if (tcmd_t::is_copy(p)) continue;
        size_t n = 0;
        while (p->history[n] != 0) ++n;
        while (n-- > 0) s += p->history[n] == TAGVER_BOTTOM ? " n" : " p";
    }
    return s;
}

// Runs `fn` with standard error going to a temporary file and returns what
// it wrote there: the analyses report their warnings on standard error, and
// --explain lists them with its figures.
template<typename fn_t>
std::string stderr_of(fn_t fn)
{
    FILE *tmp = tmpfile();
    if (tmp == nullptr) {
        fn();
        return std::string();
    }
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(tmp), STDERR_FILENO);
    fn();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    std::string text;
    rewind(tmp);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), tmp)) > 0) text.append(buf, n);
    fclose(tmp);
    return text;
}

// States of the tagged DFA once a generator has prepared it (dead rules cut
// off, fallback commands inserted, registers optimised, command lists
// frozen) and minimised it by `method`.
size_t minimized_states(const char *pattern, int flags, dfa_minimization_t method)
{
    pipeline_t p(pattern, flags, true, false);
    cutoff_dead_rules(*p.dfa, p.opts, std::string(), p.msg);
    insert_fallback_tags(p.opts, *p.dfa);
    compact_and_optimize_tags(p.opts, *p.dfa);
    freeze_tags(*p.dfa);
    minimization(*p.dfa, method);
    return p.dfa->states.size();
}

} // namespace

void explain(FILE *out, const char *pattern, int flags)
{
    {
        pipeline_t p(pattern, flags, false);
        fprintf(out, "NFA states: %zu\n", p.nfa->size);
    }
    pipeline_t p(pattern, flags, true);
    fprintf(out, "DFA states: %zu\n", p.dfa->states.size());
    fprintf(out, "registers before tag optimisation: %d\n", p.registers_before);
    fprintf(out, "registers after tag optimisation: %d\n", p.dfa->maxtagver);
    fprintf(out, "DFA states after minimisation (table): %zu\n",
            minimized_states(pattern, flags, MINIMIZATION_TABLE));
    fprintf(out, "DFA states after minimisation (Moore): %zu\n",
            minimized_states(pattern, flags, MINIMIZATION_MOORE));

    // The longest path, the fill points and the warnings are read from the
    // optimised DFA, as a generator reads them before freezing it.
    std::string warnings = stderr_of([&]() {
        p.msg.warn.set(Warn::MATCH_EMPTY_STRING, Warn::OPT_WARNING);
        p.msg.warn.set(Warn::UNDEFINED_CONTROL_FLOW, Warn::OPT_WARNING);
        warn_nullable(*p.respec, std::string());
        const Skeleton skel(*p.dfa, p.opts, std::string(), std::string(), NOWHERE, p.msg);
        fprintf(out, "longest path: %u\n", maxpath(skel));
        warn_undefined_control_flow(skel);
    });

    // Fill points: the states that keep a non-zero fill length (the initial
    // state and the states on cycles), each with its length.
    std::vector<size_t> fill;
    fillpoints(*p.dfa, fill);
    fprintf(out, "fill points:");
    const char *sep = " ";
    for (size_t i = 0; i < fill.size(); ++i) {
        if (fill[i] == 0 || fill[i] == SCC_UND || fill[i] == SCC_DONE) continue;
        fprintf(out, "%sstate %zu (length %zu)", sep, i, fill[i]);
        sep = ", ";
    }
    fprintf(out, "%s\n", *sep == ' ' ? " none" : "");

    while (!warnings.empty() && warnings.back() == '\n') warnings.pop_back();
    if (!warnings.empty()) fprintf(out, "%s\n", warnings.c_str());
}

void dot_nfa(FILE *out, const char *pattern, int flags)
{
    pipeline_t p(pattern, flags, false);
    const nfa_t &nfa = *p.nfa;
    auto id = [&](const nfa_state_t *s) { return static_cast<size_t>(s - nfa.states); };

    fprintf(out, "digraph nfa {\n  rankdir=LR;\n  node [shape=circle, fontsize=10];\n"
                 "  edge [fontsize=10];\n  start [shape=point];\n");
    fprintf(out, "  start -> n%zu;\n", id(nfa.root));

    // Reachable states in index order; every state has at most two arcs,
    // and each enters the stack once, so nfa.size slots suffice.
    std::vector<bool> seen(nfa.size, false);
    std::vector<const nfa_state_t *> stack;
    stack.reserve(nfa.size);
    stack.push_back(nfa.root);
    seen[id(nfa.root)] = true;
    auto visit = [&](const nfa_state_t *s) {
        if (s != nullptr && !seen[id(s)]) {
            seen[id(s)] = true;
            stack.push_back(s);
        }
    };
    while (!stack.empty()) {
        const nfa_state_t *s = stack.back();
        stack.pop_back();
        switch (s->kind) {
        case nfa_state_t::ALT: visit(s->alt.out1); visit(s->alt.out2); break;
        case nfa_state_t::RAN: visit(s->ran.out); break;
        case nfa_state_t::TAG: visit(s->tag.out); break;
        case nfa_state_t::FIN: break;
        }
    }

    for (size_t i = 0; i < nfa.size; ++i) {
        if (!seen[i]) continue;
        const nfa_state_t *s = &nfa.states[i];
        switch (s->kind) {
        case nfa_state_t::ALT:
            fprintf(out, "  n%zu;\n", i);
            fprintf(out, "  n%zu -> n%zu [label=\"1\"];\n", i, id(s->alt.out1));
            fprintf(out, "  n%zu -> n%zu [label=\"2\", style=dashed];\n", i, id(s->alt.out2));
            break;
        case nfa_state_t::RAN: {
            std::vector<std::pair<uint32_t, uint32_t>> ivs;
            for (const Range *r = s->ran.ranges; r != nullptr; r = r->next) {
                ivs.push_back({r->low, r->high});
            }
            fprintf(out, "  n%zu;\n", i);
            fprintf(out, "  n%zu -> n%zu [label=\"%s\"];\n", i, id(s->ran.out),
                    dot_intervals(ivs).c_str());
            break;
        }
        case nfa_state_t::TAG:
            fprintf(out, "  n%zu;\n", i);
            fprintf(out, "  n%zu -> n%zu [label=\"%s\", style=dotted];\n", i, id(s->tag.out),
                    tag_label(nfa.tags, s->tag.info, s->tag.neg_code).c_str());
            break;
        case nfa_state_t::FIN:
            fprintf(out, "  n%zu [shape=doublecircle];\n", i);
            break;
        }
    }
    fprintf(out, "}\n");
}

void dot_dfa(FILE *out, const char *pattern, int flags)
{
    pipeline_t p(pattern, flags, true);
    const dfa_t &dfa = *p.dfa;

    fprintf(out, "digraph dfa {\n  rankdir=LR;\n  node [shape=circle, fontsize=10];\n"
                 "  edge [fontsize=10];\n  start [shape=point];\n");
    const std::string init = command_text(dfa.init_commands);
    if (init.empty()) {
        fprintf(out, "  start -> s0;\n");
    } else {
        fprintf(out, "  start -> s0 [label=\"%s\"];\n", init.c_str());
    }

    for (size_t i = 0; i < dfa.states.size(); ++i) {
        const dfa_state_t *s = dfa.states[i];
        std::string label = std::to_string(i);
        const std::string state_cmds = command_text(s->state_commands);
        if (!state_cmds.empty()) label += "\\n" + state_cmds;
        if (s->rule != Rule::NONE) {
            const std::string fin = command_text(s->commands[dfa.nchars]);
            if (!fin.empty()) label += "\\nfinal: " + fin;
        }
        const std::string fallback = command_text(s->commands[dfa.nchars + 1]);
        if (!fallback.empty()) label += "\\nfallback: " + fallback;
        // A state with commands to show is a rounded box, doubled if final.
        const bool plain = label == std::to_string(i);
        const bool final = s->rule != Rule::NONE;
        fprintf(out, "  s%zu [label=\"%s\"%s%s];\n", i, label.c_str(),
                plain ? "" : ", shape=box, style=rounded",
                final ? (plain ? ", shape=doublecircle" : ", peripheries=2") : "");

        // One arc per target and command list, labelled with the union of
        // its symbol classes (class k is [charset[k], charset[k + 1])).
        std::map<std::pair<size_t, std::string>,
                 std::vector<std::pair<uint32_t, uint32_t>>> arcs;
        for (size_t k = 0; k < dfa.nchars; ++k) {
            if (s->arcs[k] == dfa_t::NIL) continue;
            auto &ivs = arcs[{s->arcs[k], command_text(s->commands[k])}];
            const uint32_t lo = dfa.charset[k], hi = dfa.charset[k + 1];
            if (!ivs.empty() && ivs.back().second == lo) {
                ivs.back().second = hi;
            } else {
                ivs.push_back({lo, hi});
            }
        }
        for (const auto &a : arcs) {
            std::string l = dot_intervals(a.second);
            if (!a.first.second.empty()) l += " / " + a.first.second;
            fprintf(out, "  s%zu -> s%zu [label=\"%s\"];\n", i, a.first.first, l.c_str());
        }
    }
    fprintf(out, "}\n");
}

} // namespace cli
} // namespace tarvo
