#ifndef TARVO_SRC_OPTIONS_OPT_H
#define TARVO_SRC_OPTIONS_OPT_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

#include "src/encoding/enc.h"

namespace tarvo {

// Options of one compilation.
//
// Every compile stage reads its settings from an immutable snapshot, opt_t.
// Snapshots come from a builder, Opt, which keeps four things apart:
//   - the constant options (conopt_t), fixed when the builder is made;
//   - the default values of the mutable options;
//   - the values requested for them by setters and resetters;
//   - the effective values, computed from the requested ones by the
//     consistency rules of Opt::sync.
// Most options name identifiers and switches of generated lexer code and have
// no effect on matching; they are carried, checked and copied all the same.

enum target_t : uint32_t {
    TARGET_CODE = 0,     // ordinary code
    TARGET_OTHER = 1,    // a non-code output
    TARGET_SKELETON = 2  // a skeleton program
};

enum lang_t : uint32_t {
    LANG_C = 0,
    LANG_GO = 1
};

// Epsilon-closure order of POSIX determinization.
enum closure_algorithm_t : uint32_t {
    CLOSURE_GOR1 = 0,
    CLOSURE_GTOP = 1
};

// How POSIX determinization computes its precedence table.
enum prectable_algorithm_t : uint32_t {
    PRECTABLE_NAIVE = 0,   // pairwise comparison of histories
    PRECTABLE_COMPLEX = 1  // one walk over the history tree
};

// Which tags may be expressed as a fixed distance from another tag.
enum fixed_tags_policy_t : uint32_t {
    FIXED_TAGS_NONE = 0,
    FIXED_TAGS_TOPLEVEL = 1,
    FIXED_TAGS_ALL = 2
};

// What an empty character class matches.
enum empty_class_policy_t : uint32_t {
    EMPTY_CLASS_MATCH_EMPTY = 0,
    EMPTY_CLASS_MATCH_NONE = 1,
    EMPTY_CLASS_ERROR = 2
};

enum input_api_t : uint32_t {
    INPUT_DEFAULT = 0,
    INPUT_CUSTOM = 1
};

enum api_style_t : uint32_t {
    API_FUNCTIONS = 0,
    API_FREEFORM = 1
};

// The value of `eof` and `sentinel` while they are not configured.
constexpr uint32_t NOEOF = 0xFFFFFFFEu;
constexpr uint32_t NOSENTINEL = 0xFFFFFFFEu;

// Exclusive upper bound of a code unit, indexed by Enc::type_t.  Types above
// UTF8 have no entry: every reader checks the type first.
constexpr size_t NENCODINGS = 6;
extern const uint32_t max_code_unit[NENCODINGS];

typedef std::vector<std::string> strings_t;

// The constant options, in field order: X(type, name, library default).
// The generator-only fields are carried for a generator front end that this
// library does not contain; nothing here reads them.
#define TARVO_CONSTANT_OPTIONS(X) \
    X(target_t, output_target, TARGET_CODE) \
    X(lang_t, output_language, LANG_C) \
    X(bool, generator_flag_1, false) \
    X(bool, generator_flag_2, true) \
    X(bool, conditions_enabled, false) \
    X(bool, storable_state, false) \
    X(bool, generator_flag_3, false) \
    X(bool, generator_flag_4, true) \
    X(bool, generator_flag_5, false) \
    X(std::string, generator_text, "") \
    X(std::string, output_file, "") \
    X(std::string, dep_file, "") \
    X(strings_t, include_paths, strings_t()) \
    X(uint32_t, generator_enum_1, 0) \
    X(uint32_t, generator_enum_2, 1) \
    X(closure_algorithm_t, closure_algorithm, CLOSURE_GOR1) \
    X(prectable_algorithm_t, prectable_algorithm, PRECTABLE_COMPLEX) \
    X(fixed_tags_policy_t, fixed_tags_policy, FIXED_TAGS_ALL) \
    X(bool, tdfa_lookahead, true) \
    X(bool, tdfa0_flag, false) \
    X(bool, optimize_tags, true) \
    X(bool, backward, false) \
    X(bool, stadfa, false) \
    X(bool, expand_negative_tags, false) \
    X(bool, generator_flag_6, false) \
    X(bool, generator_flag_7, false) \
    X(bool, generator_flag_8, false) \
    X(bool, generator_flag_9, false) \
    X(bool, generator_flag_10, false) \
    X(bool, generator_flag_11, false) \
    X(bool, generator_flag_12, false) \
    X(bool, generator_flag_13, false) \
    X(bool, generator_flag_14, false) \
    X(bool, generator_flag_15, false)

// The 83 mutable options, in their fixed order: X(type, name, default).  The
// order is the field order of mutopt_t and of the mutable block of opt_t, and
// the position of each option's flag in mutdef_t.
#define TARVO_MUTABLE_OPTIONS(X) \
    X(std::string, header_file, "") \
    X(Enc, encoding, Enc()) \
    X(bool, bCaseInsensitive, false) \
    X(bool, bCaseInverted, false) \
    X(empty_class_policy_t, empty_class_policy, EMPTY_CLASS_MATCH_EMPTY) \
    X(std::string, yycondtype, "YYCONDTYPE") \
    X(std::string, cond_get, "YYGETCONDITION") \
    X(bool, cond_get_naked, false) \
    X(std::string, cond_set, "YYSETCONDITION") \
    X(std::string, cond_set_arg, "@@") \
    X(bool, cond_set_naked, false) \
    X(std::string, yyctable, "yyctable") \
    X(std::string, condPrefix, "yyc_") \
    X(std::string, condEnumPrefix, "yyc") \
    X(std::string, condDivider, "/* *********************************** */") \
    X(std::string, condDividerParam, "@@") \
    X(std::string, condGoto, "goto @@;") \
    X(std::string, condGotoParam, "@@") \
    X(std::string, state_get, "YYGETSTATE") \
    X(bool, state_get_naked, false) \
    X(std::string, state_set, "YYSETSTATE") \
    X(std::string, state_set_arg, "@@") \
    X(bool, state_set_naked, false) \
    X(std::string, yyfilllabel, "yyFillLabel") \
    X(std::string, yynext, "yyNext") \
    X(std::string, yyaccept, "yyaccept") \
    X(bool, bUseStateAbort, false) \
    X(bool, bUseStateNext, false) \
    X(bool, tags, false) \
    X(std::string, tags_prefix, "yyt") \
    X(std::string, tags_expression, "@@") \
    X(bool, posix_syntax, false) \
    X(bool, posix_semantics, false) \
    X(bool, sFlag, false) \
    X(bool, bFlag, false) \
    X(std::string, yybm, "yybm") \
    X(bool, yybmHexTable, false) \
    X(bool, gFlag, false) \
    X(bool, case_ranges, false) \
    X(std::string, yytarget, "yytarget") \
    X(uint32_t, cGotoThreshold, 9) \
    X(uint32_t, eof, NOEOF) \
    X(uint32_t, sentinel, NOSENTINEL) \
    X(uint32_t, topIndent, 0) \
    X(std::string, indString, "\t") \
    X(input_api_t, input_api, INPUT_DEFAULT) \
    X(std::string, yycursor, "YYCURSOR") \
    X(std::string, yymarker, "YYMARKER") \
    X(std::string, yyctxmarker, "YYCTXMARKER") \
    X(std::string, yylimit, "YYLIMIT") \
    X(std::string, yypeek, "YYPEEK") \
    X(std::string, yyskip, "YYSKIP") \
    X(std::string, yybackup, "YYBACKUP") \
    X(std::string, yybackupctx, "YYBACKUPCTX") \
    X(std::string, yyrestore, "YYRESTORE") \
    X(std::string, yyrestorectx, "YYRESTORECTX") \
    X(std::string, yyrestoretag, "YYRESTORETAG") \
    X(std::string, yylessthan, "YYLESSTHAN") \
    X(std::string, yystagn, "YYSTAGN") \
    X(std::string, yystagp, "YYSTAGP") \
    X(std::string, yymtagn, "YYMTAGN") \
    X(std::string, yymtagp, "YYMTAGP") \
    X(std::string, yyshift, "YYSHIFT") \
    X(std::string, yyshiftstag, "YYSHIFTSTAG") \
    X(std::string, yyshiftmtag, "YYSHIFTMTAG") \
    X(api_style_t, api_style, API_FUNCTIONS) \
    X(std::string, api_sigil, "@@") \
    X(bool, iFlag, false) \
    X(bool, dFlag, false) \
    X(std::string, yydebug, "YYDEBUG") \
    X(std::string, yyctype, "YYCTYPE") \
    X(std::string, yych, "yych") \
    X(bool, bEmitYYCh, true) \
    X(bool, yychConversion, false) \
    X(std::string, fill, "YYFILL") \
    X(bool, fill_use, true) \
    X(bool, fill_check, true) \
    X(std::string, fill_arg, "@@") \
    X(bool, fill_arg_use, true) \
    X(bool, fill_naked, false) \
    X(std::string, labelPrefix, "yy") \
    X(std::string, startlabel, "") \
    X(bool, startlabel_force, false)

#define TARVO_OPT_FIELD_(type, name, value) type name = value;
#define TARVO_OPT_FLAG_(type, name, value) bool name = true;
#define TARVO_OPT_COUNT_(type, name, value) + 1

constexpr size_t NMUTOPTS = 0 TARVO_MUTABLE_OPTIONS(TARVO_OPT_COUNT_);
static_assert(NMUTOPTS == 83, "the mutable options are a fixed set");

// Constant options; a default-constructed record holds the library defaults.
struct conopt_t {
    TARVO_CONSTANT_OPTIONS(TARVO_OPT_FIELD_)
};

// Values of the mutable options; a default-constructed record holds the
// defaults.
struct mutopt_t {
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_FIELD_)
};

// One flag per mutable option, true while the option is at its default:
// never set since the builder was made, or reset since.
struct mutdef_t {
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_FLAG_)
};

#undef TARVO_OPT_COUNT_
#undef TARVO_OPT_FLAG_
#undef TARVO_OPT_FIELD_

// An immutable snapshot: the constant options, the effective values of the
// mutable options and their at-default flags.  Made on the heap by
// Opt::snapshot and owned by the caller; stages read its fields directly
// through a pointer to const.
struct opt_t {
#define TARVO_OPT_SNAPSHOT_FIELD_(type, name, value) type name;
    TARVO_CONSTANT_OPTIONS(TARVO_OPT_SNAPSHOT_FIELD_)
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_SNAPSHOT_FIELD_)
#undef TARVO_OPT_SNAPSHOT_FIELD_
    mutdef_t is_default;

    opt_t(const conopt_t &con, const mutopt_t &mut, const mutdef_t &def);
};

// The option builder.
//
// `dirty` is its only state: construction and every change set it, a
// successful sync clears it, and a snapshot taken while it is clear copies the
// effective values computed before.  The builder does not own the constant
// options, which must outlive it; snapshots are independent of the builder
// once made.
class Opt {
public:
    conopt_t &global_options;
    mutopt_t default_values;
    mutdef_t at_default;
    mutopt_t requested;
    mutopt_t effective;
    bool dirty;

    explicit Opt(conopt_t &globopts);
    Opt(const Opt &) = delete;
    Opt &operator=(const Opt &) = delete;

    // One setter and one resetter per mutable option.  A setter requests the
    // value and marks the option as set; a resetter requests the default and
    // marks the option as at default.  Both make the builder dirty.
#define TARVO_OPT_ACCESSORS_(type, name, value) \
    void set_##name(const type &arg); \
    void reset_##name();
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_ACCESSORS_)
#undef TARVO_OPT_ACCESSORS_

    // Partial changes of the encoding; each marks `encoding` as set.
    void set_encoding(Enc::type_t type);
    void set_encoding_policy(Enc::policy_t policy);
    // Falls back to ASCII if the requested type is `type`; otherwise changes
    // nothing at all, not even the at-default flag.
    void unset_encoding(Enc::type_t type);

    // Resets `startlabel` and `startlabel_force` together.
    void reset_group_startlabel();

    // Prepares the constant options and seeds the requested values from the
    // (possibly changed) defaults.  For a generator front end: called once,
    // after all constant options are known and before any snapshot.  Exits
    // with status 1 on a bad combination of constant options.
    void fix_global_and_defaults();

    // Brings the effective values up to date with the consistency rules and
    // checks them; exits with status 1 on the first failed check.
    void sync();

    // Syncs and copies everything into a new heap record owned by the caller.
    const opt_t *snapshot();

    // Requests every mutable value and at-default flag of `opts`, then syncs.
    void restore(const opt_t *opts);
};

} // namespace tarvo

#endif // TARVO_SRC_OPTIONS_OPT_H
