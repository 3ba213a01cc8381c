// regcomp: the compile pipeline, from pattern text to a matcher-ready record.
//
// Options, parse, lowering to the tagged intermediate form, the two tag
// passes, the tagged NFA (and, for the backward matcher, a second NFA of the
// expression read forwards without tags), then the structures of the matcher
// that the flags select. Every stage reports bad input on standard error and
// ends the process with status 1, so regcomp either fills the whole record
// or does not return.
//
// Ownership after return: the record owns the range manager, the NFA with
// its tag, rule and charset tables, the scratch submatch array, and either
// the simulation context (which owns the forward NFA) or the DFA with its
// command pool, the registers, the byte-to-class table and, for the
// registerless DFA, that automaton with its option snapshot and its
// determinization context. The syntax tree stays on
// AST::flist until the next regfree of any record; the rule's semantic
// action stays on SemAct::flist until the process exits.

#include "tarvo/regex.h"

#include <stdlib.h>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/dfa/regexec_dfa.h"
#include "lib/dfa/rldfa.h"
#include "lib/nfa/simctx.h"
#include "src/dfa/cfg/cfg.h"
#include "src/dfa/determinization.h"
#include "src/encoding/range.h"
#include "src/msg/location.h"
#include "src/msg/msg.h"
#include "src/nfa/khistory.h"
#include "src/nfa/lhistory.h"
#include "src/nfa/nfa.h"
#include "src/nfa/phistory.h"
#include "src/nfa/zhistory.h"
#include "src/options/opt.h"
#include "src/parse/ast.h"
#include "src/parse/parse.h"
#include "src/re/re.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// True if regexec has a matcher for the record that these flags make; the
// test follows regexec's dispatch order.
bool matcher_available(int cflags)
{
    if (!(cflags & REG_NFA)) return true;
    if (cflags & REG_LEFTMOST) return true;
    // REG_TRIE would give the Kuklewicz matcher a trie context.
    if ((cflags & REG_KUKLEWICZ) && !(cflags & (REG_BACKWARD | REG_TRIE))) return true;
    if ((cflags & REG_TRIE) && !(cflags & (REG_BACKWARD | REG_KUKLEWICZ))) return true;
    // The backward matcher works on the POSIX context only.
    if ((cflags & REG_BACKWARD) && !(cflags & (REG_KUKLEWICZ | REG_TRIE))) return true;
    return !(cflags & (REG_BACKWARD | REG_KUKLEWICZ | REG_TRIE));
}

// The second NFA of REG_BACKWARD: the expression read forwards, with neither
// capture nor fictive tags (no mutable option is set), built from a second
// lowering of the same rules.
nfa_t *forward_nfa(const conopt_t &globopts, const std::vector<ASTRule> &rules,
                   Msg &msg, RangeMgr &rmgr)
{
    conopt_t globopts2 = globopts;
    globopts2.backward = false;
    globopts2.stadfa = false;
    globopts2.expand_negative_tags = true;

    Opt opts2(globopts2);
    const opt_t *o2 = opts2.snapshot();
    RESpec *spec2 = new RESpec(rules, o2, msg, rmgr);
    nfa_t *nfa = new nfa_t(*spec2);
    delete spec2;
    delete o2;
    return nfa;
}

void compile(regex_t *preg, const char *pattern, int cflags)
{
    // Options: the library's constant options with three of them taken from
    // the flags, POSIX syntax always, POSIX semantics unless leftmost.
    conopt_t globopts;
    globopts.backward = (cflags & REG_BACKWARD) != 0;
    globopts.stadfa = (cflags & REG_STADFA) != 0;
    globopts.expand_negative_tags = !(cflags & (REG_NFA | REG_REGLESS));
    Opt opts(globopts);
    Msg msg;
    opts.set_posix_syntax(true);
    opts.set_posix_semantics(!(cflags & REG_LEFTMOST));
    const opt_t *o = opts.snapshot();

    preg->flags = cflags;

    const AST *ast = parse(pattern);
    preg->rmgr = new RangeMgr;

    std::vector<ASTRule> rules;
    rules.push_back(ASTRule(ast, new SemAct(NOWHERE)));

    // Lowering and the tag passes.
    RESpec *respec = new RESpec(rules, o, msg, *preg->rmgr);
    find_fixed_tags(*respec);
    insert_default_tags(*respec);

    nfa_t *nfa = new nfa_t(*respec);
    nfa_t *fwd = (cflags & REG_BACKWARD)
        ? forward_nfa(globopts, rules, msg, *preg->rmgr) : nullptr;

    preg->re_nsub = nfa->rules[0].ncap + 1;
    preg->pmatch = new regmatch_t[preg->re_nsub];

    // The matcher's structures; the context kind follows the same rule as
    // in regfree.
    if (cflags & REG_NFA) {
        if (cflags & REG_TRIE) {
            preg->simctx = new simctx_t<zhistory_t>(*nfa, fwd, preg->re_nsub, cflags);
        } else if (cflags & REG_LEFTMOST) {
            preg->simctx = new simctx_t<lhistory_t>(*nfa, fwd, preg->re_nsub, cflags);
        } else if (cflags & REG_KUKLEWICZ) {
            preg->simctx = new simctx_t<khistory_t>(*nfa, fwd, preg->re_nsub, cflags);
        } else if (!(cflags & REG_KUKLEWICZ)) {
            preg->simctx = new simctx_t<phistory_t>(*nfa, fwd, preg->re_nsub, cflags);
        }
        preg->dfa = nullptr;
        preg->rldfa = nullptr;
    } else {
        // Symbol classes and the byte-to-class table, then the DFA: the
        // registerless one (which takes over the snapshot) or the tagged
        // one with its registers optimised.
        preg->char2class = new size_t[256];
        split_charset(*respec);
        fill_char2class(nfa->charset, preg->char2class);
        dfa_matcher_t *dfa = new dfa_matcher_t(*nfa, Rule::NONE, Rule::NONE);
        rldfa_t *rldfa = nullptr;
        if (cflags & REG_REGLESS) {
            rldfa = new rldfa_t(*nfa, *dfa, o);
            o = nullptr;
        } else {
            determinization(*nfa, *dfa, o, msg, std::string());
            compact_and_optimize_tags(o, *dfa);
            prepare_dfa_matcher(*dfa, preg->char2class, (cflags & REG_STADFA) != 0);
        }
        // Registers 0 to maxtagver, twice: the tagged-DFA matcher keeps the
        // tag values of the last final state it left in the second half.
        preg->regs = new regoff_t[2 * (static_cast<size_t>(dfa->maxtagver) + 1)];
        preg->dfa = dfa;
        preg->rldfa = rldfa;
    }

    preg->nfa = nfa;
    delete o;
    delete respec;
}

} // namespace

} // namespace libtarvo
} // namespace tarvo

int regcomp(regex_t *preg, const char *pattern, int cflags)
{
    using namespace tarvo;

    if (!libtarvo::matcher_available(cflags)) {
        error("no matcher is available for flags 0x%X", static_cast<unsigned>(cflags));
        exit(1);
    }

    // The interface has no error code for exhausted memory, and the process
    // must not go on with a partly built record.
    try {
        libtarvo::compile(preg, pattern, cflags);
    } catch (const std::bad_alloc &) {
        error("out of memory while compiling regular expression '%s'", pattern);
        exit(1);
    } catch (const std::length_error &) {
        error("out of memory while compiling regular expression '%s'", pattern);
        exit(1);
    }
    return 0;
}
