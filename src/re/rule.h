#ifndef TARVO_SRC_RE_RULE_H
#define TARVO_SRC_RE_RULE_H

#include <stddef.h>
#include <stdint.h>
#include <set>
#include <string>

#include "src/msg/location.h"
#include "src/util/free_list.h"

namespace tarvo {

// The semantic action of a rule. The library makes up every action it needs
// (one per compiled expression, located at NOWHERE) and leaves both texts
// empty; a generator front end fills them.
//
// Ownership: like syntax-tree nodes, every action registers itself on
// SemAct::flist of the thread that makes it and is deleted by clearing that
// list (at the latest when the thread exits), unless an owner takes it over
// with `release`, as a compiled record does with its rule's action.
struct SemAct {
    static thread_local free_list<SemAct*> flist;

    const loc_t loc;
    const bool autogen;       // made up by the library, not written by a user
    const std::string text;   // code of the action
    const std::string cond;   // start condition the action switches to

    explicit SemAct(const loc_t &loc, const std::string &text = std::string(),
                    const std::string &cond = std::string(), bool autogen = true)
        : loc(loc), autogen(autogen), text(text), cond(cond)
    {
        flist.insert(this);
    }

    ~SemAct() { flist.erase(this); }

    SemAct(const SemAct &) = delete;
    SemAct &operator=(const SemAct &) = delete;
};

// One rule of the intermediate form.
struct Rule {
    // No rule (for example no default or end-of-input rule).
    static constexpr size_t NONE = ~size_t(0);

    const SemAct *semact;
    std::set<uint32_t> shadow;  // lines of the rules that shadow this one
    size_t ltag;                // the rule's tags are [ltag, htag)
    size_t htag;
    size_t ttag;                // trailing-context tag, or htag if none
    size_t ncap;                // number of capturing groups

    Rule() : semact(nullptr), shadow(), ltag(0), htag(0), ttag(0), ncap(0) {}
};

} // namespace tarvo

#endif // TARVO_SRC_RE_RULE_H
