// Whole submatch histories and tagged strings from the registerless DFA.
//
// The registerless DFA's backward walk sees every tag on the path of the
// match, not only the newest value of each: listed oldest first, they are
// the parse of the subject. A submatch slot's history is the sequence of
// values of its tag pair; a tagged string is the subject with the tags
// written in between the bytes.
//
// A record compiled for the tagged DFA has no registerless DFA; one is built
// from the record's NFA for the call and dropped afterwards. That NFA has
// its negative tags expanded into one node per tag; the registerless DFA's
// own NFA has one node per range of tags. The walk reads either form.

#include "lib/dfa/histories.h"

#include <algorithm>

#include "src/dfa/dfa.h"
#include "src/nfa/nfa.h"
#include "src/options/opt.h"
#include "src/re/rule.h"

namespace tarvo {
namespace libtarvo {

namespace {

// A registerless DFA of a tagged-DFA record's NFA, with the DFA record it
// uses for its bookkeeping (the record's own DFA must not be touched).
struct temporary_rldfa_t {
    dfa_t dfa;
    rldfa_t *rldfa;

    temporary_rldfa_t(const nfa_t &nfa, int flags)
        : dfa(nfa, Rule::NONE, Rule::NONE), rldfa(nullptr)
    {
        // The options of a REG_REGLESS compilation with the record's policy.
        conopt_t globopts;
        globopts.backward = false;
        globopts.stadfa = false;
        globopts.expand_negative_tags = false;
        Opt opts(globopts);
        opts.set_posix_syntax(true);
        opts.set_posix_semantics(!(flags & REG_LEFTMOST));
        rldfa = new rldfa_t(nfa, dfa, opts.snapshot());
    }

    ~temporary_rldfa_t()
    {
        delete rldfa;
        delete &dfa.history_versions;
        delete[] dfa.final_versions;
        delete &dfa.tcpool;
    }

    temporary_rldfa_t(const temporary_rldfa_t &) = delete;
    temporary_rldfa_t &operator=(const temporary_rldfa_t &) = delete;
};

} // namespace

bool match_tag_events(const regex_t *preg, const char *string, regoff_t &len,
                      std::vector<tag_event_t> &events)
{
    events.clear();
    if (preg->flags & REG_NFA) return false;

    bool matched;
    if (preg->flags & REG_REGLESS) {
        matched = regless_events(*preg->rldfa, preg->char2class, string, len, events);
    } else {
        temporary_rldfa_t tmp(*preg->nfa, preg->flags);
        matched = regless_events(*tmp.rldfa, preg->char2class, string, len, events);
    }
    std::reverse(events.begin(), events.end());
    return matched;
}

namespace {

// Which negative events of range-form nodes stand for their node's own
// block of tags.
//
// A range-form negative node for tag v heads the block [neg_lo, neg_hi), but
// the range is kept in the tag, and v heads every block that starts with the
// same pair: an optional group and the operand of an alternative around it,
// say. The range is then the widest of them, wider than the block of a node
// that skips only the inner one. The path meets a tag u of the node's own
// block again only after it re-enters the block, through the block's first
// tag (neg_lo, set when the block is taken) or through a node for v (when it
// is skipped again), or when a node of an enclosing block marks the whole
// block absent, neg_lo first. A tag u of the range that the path meets again
// (set, or marked absent by another node) before any event of neg_lo or v
// therefore lies outside the node's block, and the node's negative event for
// it is dropped. The tags neg_lo and v themselves are in every block the
// node can stand for.
std::vector<bool> own_block_events(const std::vector<Tag> &tags,
                                   const std::vector<tag_event_t> &events)
{
    const size_t NEVER = ~size_t(0);
    std::vector<size_t> next_event(tags.size(), NEVER);
    std::vector<bool> keep(events.size(), true);

    // Backwards, one node's events at a time: the events of a node do not
    // bound one another.
    for (size_t i = events.size(); i > 0;) {
        size_t j = i - 1;
        while (j > 0 && events[j - 1].node == events[i - 1].node) --j;
        for (size_t k = j; k < i; ++k) {
            const tag_event_t &e = events[k];
            if (!e.neg || e.tag == e.node_tag) continue;
            const size_t lo = tags[e.node_tag].neg_lo;
            if (lo == Tag::RIGHTMOST || e.tag == lo) continue;
            const size_t bound = std::min(next_event[lo], next_event[e.node_tag]);
            if (next_event[e.tag] < bound) keep[k] = false;
        }
        for (size_t k = j; k < i; ++k) {
            if (keep[k]) next_event[events[k].tag] = k;
        }
        i = j;
    }
    return keep;
}

} // namespace

void subhistories(const std::vector<Tag> &tags, const std::vector<tag_event_t> &events,
                  regoff_t len, size_t nmatch, std::vector<size_t> &sizes,
                  std::vector<regmatch_t> &offs)
{
    sizes.clear();
    offs.clear();
    if (nmatch == 0) return;

    // The values of every tag, oldest first.
    const std::vector<bool> keep = own_block_events(tags, events);
    std::vector<std::vector<regoff_t>> values(tags.size());
    for (size_t k = 0; k < events.size(); ++k) {
        const tag_event_t &e = events[k];
        if (keep[k]) values[e.tag].push_back(e.neg ? -1 : e.pos);
    }

    sizes.push_back(1);
    offs.push_back(regmatch_t{0, len});

    // Slots in the order tags_to_submatch fills them.
    for (size_t t = 0; t + 1 < tags.size() && sizes.size() < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;

        const std::vector<regoff_t> &so = values[t], &eo = values[t + 1];
        const size_t n = std::max(so.size(), eo.size());
        for (size_t k = (tag.hsub - tag.lsub) / 2 + 1; k > 0 && sizes.size() < nmatch; --k) {
            if (n == 0) {
                sizes.push_back(1);
                offs.push_back(regmatch_t{-1, -1});
                continue;
            }
            sizes.push_back(n);
            for (size_t j = 0; j < n; ++j) {
                offs.push_back(regmatch_t{j < so.size() ? so[j] : -1, j < eo.size() ? eo[j] : -1});
            }
        }
    }

    while (sizes.size() < nmatch) {
        sizes.push_back(1);
        offs.push_back(regmatch_t{-1, -1});
    }
}

void tagged_string(const char *string, regoff_t len, const std::vector<tag_event_t> &events,
                   std::vector<uint16_t> &units)
{
    units.clear();
    units.push_back(TSTRING_TAG | 1);
    size_t e = 0;
    for (regoff_t i = 0;; ++i) {
        for (; e < events.size() && events[e].pos == i; ++e) {
            if (!events[e].neg) units.push_back(static_cast<uint16_t>(TSTRING_TAG | (events[e].tag + 3)));
        }
        if (i == len) break;
        units.push_back(static_cast<unsigned char>(string[i]));
    }
    units.push_back(TSTRING_TAG | 2);
}

} // namespace libtarvo
} // namespace tarvo
