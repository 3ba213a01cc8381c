#ifndef TARVO_LIB_DFA_REGEXEC_DFA_H
#define TARVO_LIB_DFA_REGEXEC_DFA_H

#include <stddef.h>
#include <vector>

#include "src/re/tag.h"
#include "tarvo/regex.h"

namespace tarvo {

struct dfa_t;
struct tcmd_t;

namespace libtarvo {

// Runs a list of tag commands at input position `pos` on the registers:
// a set (or an add, of which a last-value register keeps the newest
// element) writes pos, or -1 for a tag without value; a copy moves one
// register into another. Lists come topologically sorted, so running them
// in order is correct.
void execute_commands(const tcmd_t *cmd, regoff_t *regs, regoff_t pos);

// How tags_to_submatch reads tag values from a finished tagged-DFA match:
// a tag with a register of its own is read from its final register; a tag
// at a fixed distance is computed from its base (the end of the match for
// Tag::RIGHTMOST).
struct getoff_dfa_t {
    const dfa_t *dfa;
    const regoff_t *regs;
    regoff_t len;

    regoff_t operator()(const std::vector<Tag> &tags, size_t t) const;
};

// Writes pmatch from tag values: entry 0 is {0, len}; then each pair of
// capture tags (fictive pairs are skipped) fills one entry per group it
// stands for (nested groups with the same extent share a pair). At most
// `nmatch` entries are written: with nmatch = 0 the caller asks only whether
// there is a match, and its array may have no entry at all.
template<typename getoff_t>
void tags_to_submatch(const std::vector<Tag> &tags, size_t nmatch, regmatch_t *pmatch,
                      regoff_t len, const getoff_t &getoff)
{
    if (nmatch == 0) return;
    pmatch[0].rm_so = 0;
    pmatch[0].rm_eo = len;
    if (tags.empty() || nmatch < 2) return;

    size_t i = 1;
    for (size_t t = 0; t + 1 < tags.size() && i < nmatch; t += 2) {
        const Tag &tag = tags[t];
        if (tag.lsub == Tag::FICTIVE || tag.hsub < tag.lsub) continue;
        const regoff_t so = getoff(tags, t);
        const regoff_t eo = getoff(tags, t + 1);
        for (size_t n = (tag.hsub - tag.lsub) / 2 + 1; n > 0 && i < nmatch; --n, ++i) {
            pmatch[i].rm_so = so;
            pmatch[i].rm_eo = eo;
        }
    }
}

// Submatches by running the tagged DFA: one class lookup, one transition and
// its commands per byte. With `stadfa` the commands sit on states and run
// while the matcher is in the state; otherwise they sit on transitions.
template<bool stadfa>
int regexec_dfa(const regex_t *preg, const char *string, size_t nmatch,
                regmatch_t pmatch[], int eflags);

} // namespace libtarvo
} // namespace tarvo

#endif // TARVO_LIB_DFA_REGEXEC_DFA_H
