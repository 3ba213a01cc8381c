// The registerless DFA: submatches without tag registers.
//
// Construction is determinization without versions and commands: the same
// closures over the same kernels, but each transition keeps, for every item
// of the target state, a backlink to the source item it came from and the
// history of the tags that item crossed (its lookahead, applied on this
// transition). Kernels whose versions differ only by a one-to-one renaming
// are one state, exactly as in the register DFA; since no register exists,
// no copy is needed.
//
// Matching runs the DFA forward and logs every transition taken (the index
// of its arc, through which its backlink array is found), 32 bits per byte.
// The match is the longest prefix that ends in a final state: the last
// final state passed, its final item and the final item's lookahead. From
// there the walk goes backwards through the log: at position i it reads the
// tags of the current history (newest first) and then follows the backlink
// of the current item to the item of the previous state. The newest value
// of a tag is the first one found; a negative history node marks its tag
// (or, in range form, the range of tags it stands for) absent.
//
// The forward run reads flat copies of the arcs (a row of targets and a row
// of backlink arrays per state, with the end of the subject as a column of
// its own), so a step into a non-final state is one class lookup, one table
// load and one log store. The backward walk ends as soon as every tag has
// its value: in an iterated pattern that is usually within the last
// iteration, not at the start of the subject.
//
// Cost: construction does no register work; matching is one arc and one
// log entry per byte, and the backward walk visits each logged step at most
// once and the histories of the items on the winning path only.

#include "lib/dfa/rldfa.h"

#include <assert.h>

#include <limits>
#include <string>

#include "src/dfa/budget.h"
#include "src/dfa/determinization.h"
#include "src/msg/msg.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// The condition name that the context refers to for its lifetime; the
// library has no start conditions.
const std::string NO_CONDITION;

// Offset of a tag that the backward walk has not reached yet.
constexpr regoff_t UNSET = std::numeric_limits<regoff_t>::max();

// The tags that a negative node for tag t marks absent: the range it stands
// for in range form, or t alone when negative tags were expanded into one
// node per tag (then no range is recorded for t).
inline void negative_range(const std::vector<Tag> &tags, size_t t, size_t &lo, size_t &hi)
{
    lo = tags[t].neg_lo;
    hi = tags[t].neg_hi;
    if (lo == Tag::RIGHTMOST) {
        lo = t;
        hi = t + 1;
    }
}

template<typename ctx_t>
void build(rldfa_t &rldfa, ctx_t &ctx)
{
    const size_t nchars = ctx.dfa.nchars;

    const uint32_t init = init_tag_versions(ctx);
    ctx.reach.clear();
    ctx.reach.push_back(clos_t{ctx.nfa.root, 0, init, 0, 0});
    closure(ctx);
    ctx.origin = dfa_t::NIL;
    find_state_regless(ctx, rldfa);

    // States are added while the loop runs; it ends when no new kernel was
    // found from the last one.
    for (uint32_t i = 0; i < ctx.kernels.size(); ++i) {
        ctx.origin = i;
        for (uint32_t k = 0; k < nchars; ++k) {
            reach_on_symbol(ctx, k);
            closure(ctx);
            find_state_regless(ctx, rldfa);

            const size_t n = ctx.closure.size();
            rldfa_backlink_t *backlinks = ctx.allocator.template alloct<rldfa_backlink_t>(n);
            ctx.nbytes += n * sizeof(rldfa_backlink_t);
            for (size_t j = 0; j < n; ++j) {
                backlinks[j].origin = ctx.closure[j].origin;
                backlinks[j].hidx = ctx.closure[j].trans_hidx;
            }
            rldfa.states[i]->arcs[k].backlinks = backlinks;

            // The states and arcs of this automaton, besides what the
            // context holds.
            const size_t per_state = sizeof(rldfa_state_t) + nchars * sizeof(rldfa_arc_t);
            check_dfa_budget(ctx.kernels.size(),
                determ_bytes(ctx) + rldfa.states.size() * per_state);
        }
    }
}

// The forward run: logs the arc of every step (its index in `trans` and
// `backs`), and finds the last final state passed. Returns false if there
// is none.
//
// Four steps per round: a byte is read only after the one before it was
// taken into a state that is not final, so never past the terminating 0
// (whose column stops). The log has room for four more steps at the start
// of every round; a step that stops also writes its entry, past the ones
// that the walk reads.
bool run_forward(rldfa_t &rldfa, const char *string, const char *&end, uint32_t &item,
                 uint32_t &hidx)
{
    const unsigned char *const str = reinterpret_cast<const unsigned char *>(string);
    const uint32_t *trans = rldfa.trans.data();
    const uint32_t *columns = rldfa.columns;
    const uint32_t ncols = rldfa.ncols;
    uint32_t *log = rldfa.log.data();
    size_t cap = rldfa.log.size();

    const rldfa_state_t *fin = rldfa.states[0]->final_item != rldfa_state_t::NOT_FINAL
        ? rldfa.states[0] : nullptr;
    size_t fend = 1;  // one past the byte read in fin
    uint32_t row = 0;
    size_t n = 0;     // bytes taken
    for (;;) {
        if (cap - n < 4) {
            rldfa.log.resize(cap = 2 * cap + 64);
            log = rldfa.log.data();
        }
        uint32_t i, x;
        i = row + columns[str[n]];
        x = trans[i];
        log[n] = i;
        if (x & rldfa_t::FINAL) goto attention;
        i = x + columns[str[n + 1]];
        x = trans[i];
        log[n + 1] = i;
        if (x & rldfa_t::FINAL) { n += 1; goto attention; }
        i = x + columns[str[n + 2]];
        x = trans[i];
        log[n + 2] = i;
        if (x & rldfa_t::FINAL) { n += 2; goto attention; }
        i = x + columns[str[n + 3]];
        x = trans[i];
        log[n + 3] = i;
        if (x & rldfa_t::FINAL) { n += 3; goto attention; }
        row = x;
        n += 4;
        continue;
    attention:
        // Into a final state, or the stop.
        if (x == rldfa_t::STOP) break;
        const uint32_t t = x & ~rldfa_t::FINAL;
        fin = rldfa.states[t];
        fend = n + 2;
        row = t * ncols;
        ++n;
    }
    if (!fin) return false;
    item = fin->final_item;
    hidx = fin->final_hidx;
    end = string + fend;
    return true;
}

// The flat arcs that run_forward reads.
void flatten(rldfa_t &rldfa, const dfa_t &dfa)
{
    const size_t nchars = dfa.nchars;
    const size_t ncols = nchars + 1;
    const size_t nstates = rldfa.states.size();
    rldfa.ncols = static_cast<uint32_t>(ncols);
    for (size_t k = 0; k < nchars; ++k) {
        for (uint32_t b = dfa.charset[k]; b < dfa.charset[k + 1] && b < 256; ++b) {
            rldfa.columns[b] = static_cast<uint32_t>(k);
        }
    }
    rldfa.columns[0] = static_cast<uint32_t>(nchars);
    // Row offsets and state numbers share 31 bits; the DFA's size budget
    // keeps tables far below that.
    assert(nstates * ncols < rldfa_t::FINAL && "flat DFA table overflow");
    rldfa.trans.assign(nstates * ncols, rldfa_t::STOP);
    rldfa.backs.assign(nstates * ncols, nullptr);
    for (size_t i = 0; i < nstates; ++i) {
        for (size_t k = 0; k < nchars; ++k) {
            const rldfa_arc_t &a = rldfa.states[i]->arcs[k];
            if (a.target == dfa_t::NIL) continue;
            const uint32_t t = static_cast<uint32_t>(a.target);
            rldfa.trans[i * ncols + k] = rldfa.states[t]->final_item != rldfa_state_t::NOT_FINAL
                ? rldfa_t::FINAL | t : static_cast<uint32_t>(t * ncols);
            rldfa.backs[i * ncols + k] = a.backlinks;
        }
    }
}

// The backward walk from the final item: calls visit(position, node, index)
// for every history node on the path of the match, newest first, and stops
// early once visit returns true (the visitor needs nothing older).
template<typename history_t, typename visit_t>
void walk_back(const rldfa_t &rldfa, const history_t &history, regoff_t len,
               uint32_t item, uint32_t hidx, visit_t visit)
{
    const uint32_t *const log = rldfa.log.data();
    const rldfa_backlink_t *const *const backs = rldfa.backs.data();
    for (regoff_t i = len;;) {
        for (int32_t h = static_cast<int32_t>(hidx); h != HIST_ROOT; h = history.node(h).pred) {
            if (visit(i, history.node(h), h)) return;
        }
        if (i == 0) break;
        --i;
        const rldfa_backlink_t &b = backs[log[static_cast<size_t>(i)]][item];
        item = b.origin;
        hidx = b.hidx;
    }
}

template<typename history_t>
void events(rldfa_t &rldfa, regoff_t len, uint32_t item, uint32_t hidx,
            std::vector<tag_event_t> &out)
{
    const auto &ctx = *static_cast<const determ_context_t<history_t> *>(rldfa.ctx);
    const std::vector<Tag> &tags = ctx.nfa.tags;
    walk_back(rldfa, ctx.history, len, item, hidx,
        [&out, &tags](regoff_t pos, const typename history_t::node_t &n, int32_t h) {
            if (!n.neg) {
                out.push_back(tag_event_t{pos, n.idx, false, n.idx, h});
                return false;
            }
            size_t lo, hi;
            negative_range(tags, n.idx, lo, hi);
            for (size_t u = hi; u > lo; --u) {
                out.push_back(tag_event_t{pos, static_cast<uint32_t>(u - 1), true, n.idx, h});
            }
            return false;
        });
}

} // namespace

// Everything the automaton owns except its option snapshot.
static void free_parts(rldfa_t &rldfa)
{
    if (rldfa.opts->posix_semantics) {
        delete static_cast<pdetctx_t *>(rldfa.ctx);
    } else {
        delete static_cast<ldetctx_t *>(rldfa.ctx);
    }
    delete[] rldfa.offsets;
    for (rldfa_state_t *s : rldfa.states) {
        delete[] s->arcs;
        delete s;
    }
}

rldfa_t::rldfa_t(const nfa_t &nfa, dfa_t &dfa, const opt_t *opts)
    : opts(opts), ctx(nullptr), states(), offsets(nullptr), log(), columns(), ncols(0)
{
    // An error that ends the compile by throwing (an exhausted budget or
    // memory) releases the parts built so far; the snapshot then stays with
    // the caller.
    try {
        offsets = new regoff_t[nfa.tags.size()];

        // The construction reports nothing: every warning of its sink is off.
        Msg msg;
        if (opts->posix_semantics) {
            auto *c = new pdetctx_t(opts, msg, NO_CONDITION, nfa, dfa);
            ctx = c;
            build(*this, *c);
        } else {
            auto *c = new ldetctx_t(opts, msg, NO_CONDITION, nfa, dfa);
            ctx = c;
            build(*this, *c);
        }
    } catch (...) {
        free_parts(*this);
        throw;
    }
    flatten(*this, dfa);
}

rldfa_t::~rldfa_t()
{
    free_parts(*this);
    delete opts;
}

template<typename ctx_t>
void find_state_regless(ctx_t &ctx, rldfa_t &rldfa)
{
    if (do_find_state<ctx_t, false, true>(ctx)) {
        rldfa_state_t *s = new rldfa_state_t;
        s->arcs = new rldfa_arc_t[ctx.dfa.nchars];
        s->final_item = rldfa_state_t::NOT_FINAL;
        s->final_hidx = 0;
        for (size_t i = 0; i < ctx.closure.size(); ++i) {
            const clos_t &c = ctx.closure[i];
            if (c.state->kind == nfa_state_t::FIN) {
                s->final_item = static_cast<uint32_t>(i);
                s->final_hidx = c.look_hidx;
                break;
            }
        }
        rldfa.states.push_back(s);
    }
    if (ctx.origin != dfa_t::NIL) {
        rldfa.states[ctx.origin]->arcs[ctx.symbol].target = ctx.target;
    }
}

template<typename ctx_t>
int regexec_dfa_regless(const regex_t *preg, const char *string, size_t nmatch,
                        regmatch_t pmatch[], int /* eflags */)
{
    rldfa_t &rldfa = *preg->rldfa;
    const ctx_t &ctx = *static_cast<const ctx_t *>(rldfa.ctx);
    const std::vector<Tag> &tags = ctx.nfa.tags;
    const size_t ntags = tags.size();

    const char *end = nullptr;
    uint32_t item = 0, hidx = 0;
    if (!run_forward(rldfa, string, end, item, hidx)) return REG_NOMATCH;
    const regoff_t len = end - string - 1;

    // Newest value first: a tag keeps the first value the walk finds, and
    // the walk ends once every tag has its value (in an iterated pattern,
    // usually within the last iteration).
    regoff_t *offsets = rldfa.offsets;
    for (size_t t = 0; t < ntags; ++t) offsets[t] = UNSET;
    size_t unset = ntags;
    if (unset > 0) walk_back(rldfa, ctx.history, len, item, hidx,
        [offsets, &tags, &unset](regoff_t pos, const typename ctx_t::history_type::node_t &n, int32_t) {
            const size_t t = n.idx;
            if (offsets[t] != UNSET) return false;
            if (!n.neg) {
                offsets[t] = pos;
                return --unset == 0;
            }
            // One tag can stand for ranges of different widths at different
            // nodes (a group's own block and the block of an alternative
            // around it), so a range may cover tags that a newer node has
            // already set: those keep their newer value.
            size_t lo, hi;
            negative_range(tags, t, lo, hi);
            for (size_t u = lo; u < hi; ++u) {
                if (offsets[u] == UNSET) {
                    offsets[u] = -1;
                    --unset;
                }
            }
            return unset == 0;
        });

    // With nmatch = 0 the caller asks only whether there is a match, and its
    // array may have no entry at all.
    if (nmatch == 0) return 0;
    pmatch[0].rm_so = 0;
    pmatch[0].rm_eo = len;
    if (nmatch < 2 || ntags == 0) return 0;

    size_t i = 1;
    for (size_t t = 0; t + 1 < ntags && i < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        for (size_t n = (tag.hsub - tag.lsub) / 2 + 1; n > 0 && i < nmatch; --n, ++i) {
            pmatch[i].rm_so = offsets[t];
            pmatch[i].rm_eo = offsets[t + 1];
        }
    }
    return 0;
}

bool regless_events(rldfa_t &rldfa, const size_t * /* char2class */, const char *string,
                    regoff_t &len, std::vector<tag_event_t> &out)
{
    const char *end = nullptr;
    uint32_t item = 0, hidx = 0;
    if (!run_forward(rldfa, string, end, item, hidx)) return false;
    len = end - string - 1;

    if (rldfa.opts->posix_semantics) {
        events<phistory_t>(rldfa, len, item, hidx, out);
    } else {
        events<lhistory_t>(rldfa, len, item, hidx, out);
    }
    return true;
}

template void find_state_regless(pdetctx_t &, rldfa_t &);
template void find_state_regless(ldetctx_t &, rldfa_t &);
template int regexec_dfa_regless<pdetctx_t>(const regex_t *, const char *, size_t, regmatch_t[], int);
template int regexec_dfa_regless<ldetctx_t>(const regex_t *, const char *, size_t, regmatch_t[], int);

} // namespace libtarvo
} // namespace tarvo
