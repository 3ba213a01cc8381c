#ifndef TARVO_SRC_MSG_WARN_H
#define TARVO_SRC_MSG_WARN_H

#include <stddef.h>
#include <stdint.h>
#include <set>
#include <string>
#include <vector>

#include "src/msg/location.h"

namespace tarvo {

class Msg;
struct Skeleton;
struct path_t;

// Warnings: one switch word per kind and an emitter per kind with its fixed
// wording.  An enabled warning prints, after the location, "warning: " (or
// "error: " when the kind is reported as an error), its text and the suffix
// " [-W<name>]" (" [-Werror-<name>]" as an error).  Emitters never stop the
// process; callers that care ask error() at the end.
class Warn {
public:
    enum type_t : uint32_t {
        CONDITION_ORDER = 0,
        EMPTY_CHARACTER_CLASS = 1,
        MATCH_EMPTY_STRING = 2,
        NONDETERMINISTIC_TAGS = 3,
        SWAPPED_RANGE = 4,
        UNDEFINED_CONTROL_FLOW = 5,
        UNREACHABLE_RULES = 6,
        USELESS_ESCAPE = 7,
        SENTINEL_IN_MIDRULE = 8,
        TYPES = 9  // number of kinds
    };

    // Changes to one switch word.  Any other value changes nothing.
    enum option_t : uint32_t {
        OPT_WARNING = 0,     // enable
        OPT_NO_WARNING = 1,  // disable
        OPT_ERROR = 2,       // enable and report as an error
        OPT_NO_ERROR = 3     // report as a plain warning
    };

    // Bits of a switch word.
    static constexpr uint32_t WARNING = 1u;
    static constexpr uint32_t ERROR = 2u;

    // The sentinel value of an option record that has none configured.
    static constexpr uint32_t NO_SENTINEL = 0xFFFFFFFEu;

    // The option name of each kind, printed after "-W".
    static const char *const names[TYPES];

    uint32_t masks[TYPES];
    bool any_error;  // an enabled error-kind warning was emitted; never reset
    Msg &msg;

    explicit Warn(Msg &msg);
    Warn(const Warn &) = delete;
    Warn &operator=(const Warn &) = delete;

    void set(type_t type, option_t option);
    void set_all();        // enables every kind
    void set_all_error();  // reports every kind as an error once enabled
    bool is_set(type_t type) const;  // either bit
    bool error() const;

    // Prints `text` as a warning of `type` if that kind is enabled; never as
    // an error and without touching any_error.
    void fail(type_t type, const loc_t &loc, const char *text);

    void condition_order(const loc_t &loc);
    void empty_class(const loc_t &loc);
    void match_empty_string(const loc_t &loc, const std::string &cond);
    void nondeterministic_tags(const loc_t &loc, const std::string &cond,
                               const std::string *tagname, uint64_t degree);
    void swapped_range(const loc_t &loc, uint32_t lower, uint32_t upper);
    void useless_escape(const loc_t &loc, const char *first, const char *last);
    // A configured sentinel always makes this an error; NO_SENTINEL prints
    // symbol 0 with a hint to configure the sentinel.
    void sentinel_in_midrule(const loc_t &loc, const std::string &cond,
                             uint32_t sentinel);

    // A rule that no input can reach, at the rule's own location, with the
    // ascending lines of the rules that shadow it.  `rule_t` is the rule
    // record: its action's location and its ordered set of shadowing lines.
    template<typename rule_t>
    void unreachable_rule(const std::string &cond, const rule_t &rule)
    {
        unreachable_rule(cond, rule.semact->loc, rule.shadow);
    }
    void unreachable_rule(const std::string &cond, const loc_t &loc,
                          const std::set<uint32_t> &shadow);

    // Inputs on which the DFA of `skel` stops without a rule.  Sorts `paths`
    // (shorter first, then element by element) and prints each with the
    // skeleton's path printer; `more` says that the list was cut short.
    // Defined beside Skeleton, which owns the path printer.
    void undefined_control_flow(const Skeleton &skel, std::vector<path_t> &paths,
                                bool more);

private:
    // True if `type` is enabled; then `is_error` tells whether it is
    // reported as an error, and any_error is updated.
    bool start(type_t type, bool &is_error);
};

} // namespace tarvo

#endif // TARVO_SRC_MSG_WARN_H
