// regcomp: the compile pipeline, from pattern text to a matcher-ready record.
//
// Options, parse, lowering to the tagged intermediate form, the two tag
// passes, the tagged NFA (and, for the backward matcher, a second NFA of the
// expression read forwards without tags), then the structures of the matcher
// that the flags select. Every stage reports bad input through the error
// routines. Under regcomp they print on standard error and end the process
// with status 1; under regcompmsg they record the message and throw
// compile_error, and out-of-memory arrives as std::bad_alloc. Either way
// the record is filled only when the whole pipeline has succeeded.
//
// Everything a compile builds is held by an owner with a destructor until
// the record takes it over at the very end, so an error that unwinds the
// pipeline leaves nothing allocated. The syntax tree and range-suffix nodes
// live on the calling thread's free lists and are cleared when the compile
// ends, however it ends: no compiled record refers to them.
//
// Ownership after return: the record owns the range manager, the NFA with
// its tag, rule and charset tables and the rule's semantic action, the
// scratch submatch array, and either the simulation context (which owns the
// forward NFA) or the DFA with its command pool, the registers, the
// byte-to-class table and, for the registerless DFA, that automaton with its
// option snapshot and its determinization context; with REG_SUBHIST,
// REG_TSTRING or REG_BACKWARD also what regparse and regtstring keep
// (lib/dfa/histories.h).
//
// Concurrency: a compile touches no global mutable state (the parser is
// pure, the free lists, the option snapshots and the diagnostics capture
// are per thread), so compiles may run on several threads at once.

#include "tarvo/regex.h"

#include <stdlib.h>
#include <string.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/dfa/histories.h"
#include "lib/dfa/regexec_dfa.h"
#include "lib/dfa/rldfa.h"
#include "lib/nfa/simctx.h"
#include "lib/record.h"
#include "src/dfa/cfg/cfg.h"
#include "src/dfa/determinization.h"
#include "src/encoding/range.h"
#include "src/encoding/range_suffix.h"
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
nfa_ptr_t forward_nfa(const std::vector<ASTRule> &rules, Msg &msg, RangeMgr &rmgr)
{
    conopt_t globopts2;
    globopts2.backward = false;
    globopts2.stadfa = false;
    globopts2.expand_negative_tags = true;

    Opt opts2(globopts2);
    std::unique_ptr<const opt_t> o2(opts2.snapshot());
    RESpec spec2(rules, o2.get(), msg, rmgr);
    return build_nfa(spec2);
}

// The options of a compile: the library's constant options with three of
// them taken from the flags, POSIX syntax always, POSIX semantics unless
// leftmost. They depend on the flags through those four choices alone, so
// each thread keeps the snapshot of every combination it has met (at most
// sixteen, released at thread exit) instead of building one per compile.
const opt_t *compile_options(int cflags)
{
    const bool backward = (cflags & REG_BACKWARD) != 0;
    const bool stadfa = (cflags & REG_STADFA) != 0;
    const bool expand = !(cflags & (REG_NFA | REG_REGLESS));
    const bool posix = !(cflags & REG_LEFTMOST);
    static thread_local std::unique_ptr<const opt_t> snapshots[16];
    std::unique_ptr<const opt_t> &o = snapshots[(backward ? 1 : 0) | (stadfa ? 2 : 0)
                                                | (expand ? 4 : 0) | (posix ? 8 : 0)];
    if (!o) {
        conopt_t globopts;
        globopts.backward = backward;
        globopts.stadfa = stadfa;
        globopts.expand_negative_tags = expand;
        Opt opts(globopts);
        opts.set_posix_syntax(true);
        opts.set_posix_semantics(posix);
        o.reset(opts.snapshot());
    }
    return o.get();
}

// Syntax-tree and range-suffix nodes serve one compile on this thread.
struct node_lists_t {
    ~node_lists_t() {
        AST::flist.clear();
        RangeSuffix::freeList.clear();
    }
};

struct simctx_delete_t {
    int flags;
    void operator()(void *simctx) const { free_simctx(simctx, flags); }
};

struct dfa_delete_t {
    void operator()(dfa_t *dfa) const { free_dfa(dfa); }
};

// Fills `preg` or ends the compile through the error routines, in which case
// `preg` is left as it was.
void compile(regex_t *preg, const char *pattern, int cflags)
{
    node_lists_t node_lists;

    const opt_t *const o = compile_options(cflags);
    Msg msg;

    const AST *ast = parse(pattern);
    std::unique_ptr<RangeMgr> rmgr(new RangeMgr);

    // The rule's action goes to the record with the NFA's rule table.
    std::unique_ptr<SemAct> semact(new SemAct(NOWHERE));
    SemAct::flist.release(semact.get());
    std::vector<ASTRule> rules;
    rules.push_back(ASTRule(ast, semact.get()));

    // Lowering and the tag passes.
    RESpec respec(rules, o, msg, *rmgr);
    respec_tables_t tables = {&respec};
    find_fixed_tags(respec);
    insert_default_tags(respec);

    tables.respec = nullptr;
    nfa_ptr_t nfa = build_nfa(respec);
    nfa_ptr_t fwd;
    if (cflags & REG_BACKWARD) fwd = forward_nfa(rules, msg, *rmgr);

    const size_t nsub = nfa->rules[0].ncap + 1;
    std::unique_ptr<regmatch_t[]> pmatch(new regmatch_t[nsub]);

    // The matcher's structures; the context kind follows the same rule as
    // in regfree.
    std::unique_ptr<void, simctx_delete_t> simctx(nullptr, simctx_delete_t{cflags});
    std::unique_ptr<size_t[]> char2class;
    std::unique_ptr<dfa_t, dfa_delete_t> dfa;
    std::unique_ptr<rldfa_t> rldfa;
    std::unique_ptr<regoff_t[]> regs;
    if (cflags & REG_NFA) {
        // The context takes over the forward NFA once it exists.
        if (cflags & REG_TRIE) {
            simctx.reset(new simctx_t<zhistory_t>(*nfa, fwd.get(), nsub, cflags));
        } else if (cflags & REG_LEFTMOST) {
            simctx.reset(new simctx_t<lhistory_t>(*nfa, fwd.get(), nsub, cflags));
        } else if (cflags & REG_KUKLEWICZ) {
            simctx.reset(new simctx_t<khistory_t>(*nfa, fwd.get(), nsub, cflags));
        } else {
            simctx.reset(new simctx_t<phistory_t>(*nfa, fwd.get(), nsub, cflags));
        }
        fwd.release();
        // Symbol classes for the registerless DFA of regparse and
        // regtstring; the simulations do not read them.
        split_charset(respec);
    } else {
        // Symbol classes and the byte-to-class table, then the DFA: the
        // registerless one (which takes over the snapshot) or the tagged
        // one with its registers optimised.
        char2class.reset(new size_t[256]);
        split_charset(respec);
        fill_char2class(nfa->charset, char2class.get());
        // The tagged DFA carries the flat tables of its matcher.
        dfa_matcher_t *matcher = new dfa_matcher_t(*nfa, Rule::NONE, Rule::NONE);
        dfa.reset(matcher);
        if (cflags & REG_REGLESS) {
            // The registerless DFA owns its snapshot: a copy of the cached one.
            std::unique_ptr<const opt_t> own(new opt_t(*o));
            rldfa.reset(new rldfa_t(*nfa, *dfa, own.get()));
            own.release();
        } else {
            determinization(*nfa, *dfa, o, msg, std::string());
            compact_and_optimize_tags(o, *dfa);
            prepare_dfa_matcher(*matcher, char2class.get(), (cflags & REG_STADFA) != 0);
        }
        // Registers 0 to maxtagver, and for the tagged-DFA matcher the
        // slots it lays out after them.
        const size_t nregs = static_cast<size_t>(dfa->maxtagver) + 1;
        regs.reset(new regoff_t[(cflags & REG_REGLESS) ? nregs : matcher->nslots]);
    }

    // What regparse and regtstring keep (the rule regfree follows).
    std::unique_ptr<histories_t> hist;
    if (owns_histories(cflags)) hist.reset(make_histories(rules, msg, *rmgr, *nfa, cflags));

    // Nothing below can fail: the record takes everything over.
    regex_t r;
    memset(&r, 0, sizeof(r));
    r.re_nsub = nsub;
    r.flags = cflags;
    r.rmgr = rmgr.release();
    r.nfa = nfa.release();
    semact.release();
    r.pmatch = pmatch.release();
    r.simctx = simctx.release();
    r.char2class = char2class.release();
    r.dfa = dfa.release();
    r.rldfa = rldfa.release();
    r.regs = regs.release();
    r.hist = hist.release();
    *preg = r;
}

[[noreturn]] void out_of_memory(const char *pattern)
{
    error(fault_t::OUT_OF_MEMORY,
          "out of memory while compiling regular expression '%s'", pattern);
    fail_compile(fault_t::OUT_OF_MEMORY);
}

// Compiles or ends the compile through fail_compile.
void compile_or_fail(regex_t *preg, const char *pattern, int cflags)
{
    if (!matcher_available(cflags)) {
        error("no matcher is available for flags 0x%X", static_cast<unsigned>(cflags));
        fail_compile();
    }

    // The interface has no error code for exhausted memory, and the process
    // must not go on with a partly built record. By the time a handler runs,
    // unwinding has released everything the compile had built.
    try {
        compile(preg, pattern, cflags);
    } catch (const std::bad_alloc &) {
        out_of_memory(pattern);
    } catch (const std::length_error &) {
        out_of_memory(pattern);
    }
}

int result_code(fault_t fault)
{
    switch (fault) {
    case fault_t::TOO_LARGE: return REG_ESIZE;
    case fault_t::OUT_OF_MEMORY: return REG_ESPACE;
    case fault_t::BAD_PATTERN: break;
    }
    return REG_BADPAT;
}

} // namespace

} // namespace libtarvo
} // namespace tarvo

int regcomp(regex_t *preg, const char *pattern, int cflags)
{
    tarvo::libtarvo::compile_or_fail(preg, pattern, cflags);
    return 0;
}

int regcompmsg(regex_t *preg, const char *pattern, int cflags,
               char *errbuf, size_t errbuf_size)
{
    using namespace tarvo;

    diag_capture_t capture(errbuf, errbuf_size);
    try {
        libtarvo::compile_or_fail(preg, pattern, cflags);
    } catch (const compile_error &e) {
        memset(preg, 0, sizeof(*preg));
        return libtarvo::result_code(e.fault);
    }
    return 0;
}
