// The option builder: defaults and field order, setters and resetters, the
// consistency rules of sync, and snapshots and their restoration.

#include "src/options/opt.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/options/opt_compare.h"

namespace tarvo {
namespace {

using test::expect_same;

// Owns a snapshot returned by Opt::snapshot, so every snapshot a test takes is deleted when it
// leaves scope.
typedef std::unique_ptr<const opt_t> snapshot_t;

// Wraps the raw pointer at once. Calling snapshot() also clears opt.dirty, as
// FreshBuilderAndSnapshotHoldDefaults checks, so take is not a read-only query.
snapshot_t take(Opt &opt) { return snapshot_t(opt.snapshot()); }

// Offset of a field inside its record, in bytes.
#define OFFSET(obj, field) \
    (reinterpret_cast<const char *>(&(obj).field) - reinterpret_cast<const char *>(&(obj)))

// The mutable options in their fixed order, with each option's offset in
// `obj`, written out independently of the option list of the builder.
#define MUTABLE_OFFSETS(obj) { \
    OFFSET(obj, header_file), OFFSET(obj, encoding), OFFSET(obj, bCaseInsensitive), \
    OFFSET(obj, bCaseInverted), OFFSET(obj, empty_class_policy), OFFSET(obj, yycondtype), \
    OFFSET(obj, cond_get), OFFSET(obj, cond_get_naked), OFFSET(obj, cond_set), \
    OFFSET(obj, cond_set_arg), OFFSET(obj, cond_set_naked), OFFSET(obj, yyctable), \
    OFFSET(obj, condPrefix), OFFSET(obj, condEnumPrefix), OFFSET(obj, condDivider), \
    OFFSET(obj, condDividerParam), OFFSET(obj, condGoto), OFFSET(obj, condGotoParam), \
    OFFSET(obj, state_get), OFFSET(obj, state_get_naked), OFFSET(obj, state_set), \
    OFFSET(obj, state_set_arg), OFFSET(obj, state_set_naked), OFFSET(obj, yyfilllabel), \
    OFFSET(obj, yynext), OFFSET(obj, yyaccept), OFFSET(obj, bUseStateAbort), \
    OFFSET(obj, bUseStateNext), OFFSET(obj, tags), OFFSET(obj, tags_prefix), \
    OFFSET(obj, tags_expression), OFFSET(obj, posix_syntax), OFFSET(obj, posix_semantics), \
    OFFSET(obj, sFlag), OFFSET(obj, bFlag), OFFSET(obj, yybm), OFFSET(obj, yybmHexTable), \
    OFFSET(obj, gFlag), OFFSET(obj, case_ranges), OFFSET(obj, yytarget), \
    OFFSET(obj, cGotoThreshold), OFFSET(obj, eof), OFFSET(obj, sentinel), \
    OFFSET(obj, topIndent), OFFSET(obj, indString), OFFSET(obj, input_api), \
    OFFSET(obj, yycursor), OFFSET(obj, yymarker), OFFSET(obj, yyctxmarker), \
    OFFSET(obj, yylimit), OFFSET(obj, yypeek), OFFSET(obj, yyskip), OFFSET(obj, yybackup), \
    OFFSET(obj, yybackupctx), OFFSET(obj, yyrestore), OFFSET(obj, yyrestorectx), \
    OFFSET(obj, yyrestoretag), OFFSET(obj, yylessthan), OFFSET(obj, yystagn), \
    OFFSET(obj, yystagp), OFFSET(obj, yymtagn), OFFSET(obj, yymtagp), OFFSET(obj, yyshift), \
    OFFSET(obj, yyshiftstag), OFFSET(obj, yyshiftmtag), OFFSET(obj, api_style), \
    OFFSET(obj, api_sigil), OFFSET(obj, iFlag), OFFSET(obj, dFlag), OFFSET(obj, yydebug), \
    OFFSET(obj, yyctype), OFFSET(obj, yych), OFFSET(obj, bEmitYYCh), \
    OFFSET(obj, yychConversion), OFFSET(obj, fill), OFFSET(obj, fill_use), \
    OFFSET(obj, fill_check), OFFSET(obj, fill_arg), OFFSET(obj, fill_arg_use), \
    OFFSET(obj, fill_naked), OFFSET(obj, labelPrefix), OFFSET(obj, startlabel), \
    OFFSET(obj, startlabel_force) }

// Compares each offset with its predecessor. A field that is moved, duplicated or out of place
// fails with the index of the later field. An empty or one-element list runs no checks and passes.
void expect_increasing(const std::vector<ptrdiff_t> &offsets)
{
    for (size_t i = 1; i < offsets.size(); ++i) {
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
    }
}

// Pins the layout the builder relies on. mutdef_t holds one bool per mutable option, at byte i for
// option i. mutopt_t keeps the listed order. The snapshot lists the constant options, then the
// mutable block, then is_default.
TEST(Opt, MutableOptionOrder)
{
    const mutdef_t def;
    const std::vector<ptrdiff_t> flags = MUTABLE_OFFSETS(def);
    // Three counts must agree: the hand-written list, NMUTOPTS and the size of mutdef_t. A size of
    // 83 bytes for 83 flags means no padding, which the loop below and expect_all_at_default both
    // depend on.
    ASSERT_EQ(flags.size(), 83u);
    ASSERT_EQ(NMUTOPTS, 83u);
    ASSERT_EQ(sizeof(mutdef_t), 83u);
    // One flag per option, at the option's index.
    for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ(flags[i], ptrdiff_t(i));

    const mutopt_t mut;
    // Only relative order is checked here, because strings, enums, Enc and integers differ in size
    // and alignment.
    expect_increasing(MUTABLE_OFFSETS(mut));

    conopt_t con;
    Opt opt(con);
    const snapshot_t o = take(opt);
    // Constant options in their expected snapshot order. tdfa0_flag, which conopt_t has, is not
    // listed, so its place in the snapshot is not checked.
    std::vector<ptrdiff_t> snap = {
        OFFSET(*o, output_target), OFFSET(*o, output_language), OFFSET(*o, conditions_enabled),
        OFFSET(*o, storable_state), OFFSET(*o, output_file), OFFSET(*o, dep_file),
        OFFSET(*o, include_paths), OFFSET(*o, closure_algorithm),
        OFFSET(*o, prectable_algorithm), OFFSET(*o, fixed_tags_policy),
        OFFSET(*o, tdfa_lookahead), OFFSET(*o, optimize_tags), OFFSET(*o, backward),
        OFFSET(*o, stadfa), OFFSET(*o, expand_negative_tags)};
    // Built with the same macro, so the block's inner order is checked as in mutopt_t, and its
    // first field is checked against the last constant option.
    const std::vector<ptrdiff_t> mutable_block = MUTABLE_OFFSETS(*o);
    snap.insert(snap.end(), mutable_block.begin(), mutable_block.end());
    // is_default must follow every option field, so the flags come after all values.
    snap.push_back(OFFSET(*o, is_default));
    expect_increasing(snap);
}

// Pins the library defaults of conopt_t and the numbers of selected enumerators, so a reordered
// enum or a changed default shows up in this test by name.
TEST(Opt, ConstantOptionLibraryDefaults)
{
    const conopt_t c;
    EXPECT_EQ(c.output_target, TARGET_CODE);
    EXPECT_EQ(c.output_language, LANG_C);
    EXPECT_FALSE(c.conditions_enabled);
    EXPECT_FALSE(c.storable_state);
    EXPECT_EQ(c.output_file, "");
    EXPECT_EQ(c.dep_file, "");
    EXPECT_TRUE(c.include_paths.empty());
    EXPECT_EQ(c.closure_algorithm, CLOSURE_GOR1);
    EXPECT_EQ(c.prectable_algorithm, PRECTABLE_COMPLEX);
    EXPECT_EQ(c.fixed_tags_policy, FIXED_TAGS_ALL);
    EXPECT_TRUE(c.tdfa_lookahead);
    EXPECT_FALSE(c.tdfa0_flag);
    EXPECT_TRUE(c.optimize_tags);
    EXPECT_FALSE(c.backward);
    EXPECT_FALSE(c.stadfa);
    EXPECT_FALSE(c.expand_negative_tags);

    // These values matter beyond naming. other() in the setter test toggles bit 0 of an enum, so
    // they decide which enumerator a flipped default becomes.
    EXPECT_EQ(uint32_t(TARGET_SKELETON), 2u);
    EXPECT_EQ(uint32_t(LANG_GO), 1u);
    EXPECT_EQ(uint32_t(CLOSURE_GTOP), 1u);
    EXPECT_EQ(uint32_t(PRECTABLE_NAIVE), 0u);
    EXPECT_EQ(uint32_t(FIXED_TAGS_TOPLEVEL), 1u);
    EXPECT_EQ(uint32_t(EMPTY_CLASS_ERROR), 2u);
    EXPECT_EQ(uint32_t(INPUT_CUSTOM), 1u);
    EXPECT_EQ(uint32_t(API_FREEFORM), 1u);
    // Expected max_code_unit for each encoding index, in that table's order.
    const uint32_t units[] = {256, 256, 65536, 65536, 0x110000, 256};
    for (size_t i = 0; i < NENCODINGS; ++i) EXPECT_EQ(max_code_unit[i], units[i]);
}

// The defaults of every mutable option.
template<typename record_t>
void expect_defaults(const record_t &o)
{
    // Works on any record with the mutable option fields: mutopt_t, the builder's default_values,
    // requested and effective records, and opt_t snapshots.
    EXPECT_EQ(o.header_file, "");
    EXPECT_EQ(o.encoding.type, Enc::ASCII);
    EXPECT_EQ(o.encoding.policy, Enc::POLICY_IGNORE);
    EXPECT_FALSE(o.bCaseInsensitive);
    EXPECT_FALSE(o.bCaseInverted);
    EXPECT_EQ(o.empty_class_policy, EMPTY_CLASS_MATCH_EMPTY);
    EXPECT_EQ(o.yycondtype, "YYCONDTYPE");
    EXPECT_EQ(o.cond_get, "YYGETCONDITION");
    EXPECT_FALSE(o.cond_get_naked);
    EXPECT_EQ(o.cond_set, "YYSETCONDITION");
    // @@ is the placeholder held by the argument-like options. The sigil-copy rule case shows each
    // of them taking api_sigil when only the sigil is set.
    EXPECT_EQ(o.cond_set_arg, "@@");
    EXPECT_FALSE(o.cond_set_naked);
    EXPECT_EQ(o.yyctable, "yyctable");
    EXPECT_EQ(o.condPrefix, "yyc_");
    EXPECT_EQ(o.condEnumPrefix, "yyc");
    EXPECT_EQ(o.condDivider, "/* *********************************** */");
    EXPECT_EQ(o.condDividerParam, "@@");
    EXPECT_EQ(o.condGoto, "goto @@;");
    EXPECT_EQ(o.condGotoParam, "@@");
    EXPECT_EQ(o.state_get, "YYGETSTATE");
    EXPECT_FALSE(o.state_get_naked);
    EXPECT_EQ(o.state_set, "YYSETSTATE");
    EXPECT_EQ(o.state_set_arg, "@@");
    EXPECT_FALSE(o.state_set_naked);
    EXPECT_EQ(o.yyfilllabel, "yyFillLabel");
    EXPECT_EQ(o.yynext, "yyNext");
    EXPECT_EQ(o.yyaccept, "yyaccept");
    EXPECT_FALSE(o.bUseStateAbort);
    EXPECT_FALSE(o.bUseStateNext);
    EXPECT_FALSE(o.tags);
    EXPECT_EQ(o.tags_prefix, "yyt");
    EXPECT_EQ(o.tags_expression, "@@");
    EXPECT_FALSE(o.posix_syntax);
    EXPECT_FALSE(o.posix_semantics);
    EXPECT_FALSE(o.sFlag);
    EXPECT_FALSE(o.bFlag);
    EXPECT_EQ(o.yybm, "yybm");
    EXPECT_FALSE(o.yybmHexTable);
    EXPECT_FALSE(o.gFlag);
    EXPECT_FALSE(o.case_ranges);
    EXPECT_EQ(o.yytarget, "yytarget");
    // A requested threshold survives only with gFlag. The computed-goto rule cases show 3
    // reverting to 9 without gFlag and kept with it.
    EXPECT_EQ(o.cGotoThreshold, 9u);
    // eof and sentinel have the same default. Rule cases set each to 0 and expect 0 to survive
    // into the snapshot.
    EXPECT_EQ(o.eof, 0xFFFFFFFEu);
    EXPECT_EQ(o.sentinel, 0xFFFFFFFEu);
    EXPECT_EQ(o.topIndent, 0u);
    EXPECT_EQ(o.indString, "\t");
    EXPECT_EQ(o.input_api, INPUT_DEFAULT);
    EXPECT_EQ(o.yycursor, "YYCURSOR");
    EXPECT_EQ(o.yymarker, "YYMARKER");
    EXPECT_EQ(o.yyctxmarker, "YYCTXMARKER");
    EXPECT_EQ(o.yylimit, "YYLIMIT");
    EXPECT_EQ(o.yypeek, "YYPEEK");
    EXPECT_EQ(o.yyskip, "YYSKIP");
    EXPECT_EQ(o.yybackup, "YYBACKUP");
    EXPECT_EQ(o.yybackupctx, "YYBACKUPCTX");
    EXPECT_EQ(o.yyrestore, "YYRESTORE");
    EXPECT_EQ(o.yyrestorectx, "YYRESTORECTX");
    EXPECT_EQ(o.yyrestoretag, "YYRESTORETAG");
    EXPECT_EQ(o.yylessthan, "YYLESSTHAN");
    EXPECT_EQ(o.yystagn, "YYSTAGN");
    EXPECT_EQ(o.yystagp, "YYSTAGP");
    EXPECT_EQ(o.yymtagn, "YYMTAGN");
    EXPECT_EQ(o.yymtagp, "YYMTAGP");
    EXPECT_EQ(o.yyshift, "YYSHIFT");
    EXPECT_EQ(o.yyshiftstag, "YYSHIFTSTAG");
    EXPECT_EQ(o.yyshiftmtag, "YYSHIFTMTAG");
    EXPECT_EQ(o.api_style, API_FUNCTIONS);
    EXPECT_EQ(o.api_sigil, "@@");
    EXPECT_FALSE(o.iFlag);
    EXPECT_FALSE(o.dFlag);
    EXPECT_EQ(o.yydebug, "YYDEBUG");
    EXPECT_EQ(o.yyctype, "YYCTYPE");
    EXPECT_EQ(o.yych, "yych");
    // bEmitYYCh and the three fill booleans checked as true are the only mutable booleans whose
    // default is true. The setter test therefore moves these four to false.
    EXPECT_TRUE(o.bEmitYYCh);
    EXPECT_FALSE(o.yychConversion);
    EXPECT_EQ(o.fill, "YYFILL");
    EXPECT_TRUE(o.fill_use);
    EXPECT_TRUE(o.fill_check);
    EXPECT_EQ(o.fill_arg, "@@");
    EXPECT_TRUE(o.fill_arg_use);
    EXPECT_FALSE(o.fill_naked);
    EXPECT_EQ(o.labelPrefix, "yy");
    EXPECT_EQ(o.startlabel, "");
    EXPECT_FALSE(o.startlabel_force);
}

// Reads mutdef_t as a plain array of sizeof(mutdef_t) bools, which MutableOptionOrder shows has
// one byte per option and no padding. Every flag must be true for a record at its defaults.
void expect_all_at_default(const mutdef_t &def)
{
    const bool *flags = reinterpret_cast<const bool *>(&def);
    for (size_t i = 0; i < sizeof(mutdef_t); ++i) EXPECT_TRUE(flags[i]) << "flag " << i;
}

// A new builder starts dirty, with all three records and every flag at defaults. It refers to the
// caller's conopt_t rather than holding a copy, as the address comparison shows. Taking a snapshot
// clears dirty.
TEST(Opt, FreshBuilderAndSnapshotHoldDefaults)
{
    { SCOPED_TRACE("mutopt_t"); expect_defaults(mutopt_t()); }

    conopt_t con;
    Opt opt(con);
    EXPECT_EQ(&opt.global_options, &con);
    EXPECT_TRUE(opt.dirty);
    { SCOPED_TRACE("default_values"); expect_defaults(opt.default_values); }
    { SCOPED_TRACE("requested"); expect_defaults(opt.requested); }
    { SCOPED_TRACE("effective"); expect_defaults(opt.effective); }
    expect_all_at_default(opt.at_default);

    const snapshot_t o = take(opt);
    EXPECT_FALSE(opt.dirty);
    { SCOPED_TRACE("snapshot"); expect_defaults(*o); }
    expect_all_at_default(o->is_default);
    // Checked again by name because the POSIX rules can raise tags from posix_syntax or
    // posix_semantics. With neither set, all three stay false.
    EXPECT_FALSE(o->tags);
    EXPECT_FALSE(o->posix_syntax);
    EXPECT_FALSE(o->posix_semantics);
}

// A value other than `v` of each option type.
bool other(bool v) { return !v; }
// Differs from v for every input. At the largest value, unsigned arithmetic wraps it to 0, which
// still differs.
uint32_t other(uint32_t v) { return v + 1; }
// Appending a character gives a string that differs from v whatever v holds.
std::string other(const std::string &v) { return v + "#"; }
// Ignores its argument, so the result differs from v only while v is not UTF-8 with POLICY_FAIL.
// The default, ASCII with POLICY_IGNORE, qualifies.
Enc other(const Enc &) { return Enc(Enc::UTF8, Enc::POLICY_FAIL); }
template<typename enum_t>
typename std::enable_if<std::is_enum<enum_t>::value, enum_t>::type other(enum_t v)
{
    // Toggles bit 0, so 0 and 1 swap and 2 becomes 3. The result always differs from v, though the
    // enum need not name it.
    return static_cast<enum_t>(v ^ 1u);
}

// Goes through every mutable option in turn. A builder already snapshotted, so clean, gets a
// non-default value, is checked, then reset. Its next snapshot must equal that of an untouched
// builder field by field, at-default flags included.
TEST(Opt, EverySetterAndResetter)
{
    conopt_t con;
    Opt fresh(con);
    const snapshot_t expect = take(fresh);

// Expanded once per option-list entry, where the entry's type picks the other() overload. The
// value checks use == inside EXPECT_TRUE, which needs only operator== and no printer for the type.
#define CHECK_SET_RESET(type, name, value) \
    { \
        SCOPED_TRACE(#name); \
        Opt opt(con); \
        (void) take(opt); \
        const type changed = other(opt.default_values.name); \
        opt.set_##name(changed); \
        EXPECT_TRUE(opt.dirty); \
        EXPECT_FALSE(opt.at_default.name); \
        EXPECT_TRUE(opt.requested.name == changed); \
        EXPECT_FALSE(opt.requested.name == opt.default_values.name); \
        opt.dirty = false; \
        opt.reset_##name(); \
        EXPECT_TRUE(opt.dirty); \
        EXPECT_TRUE(opt.at_default.name); \
        EXPECT_TRUE(opt.requested.name == opt.default_values.name); \
        const snapshot_t after = take(opt); \
        expect_same(*after, *expect); \
    }
    // Each expansion is its own block with its own builder, so one option's requests cannot leak
    // into the next. dirty is cleared before each reset, so the following check proves that the
    // reset alone marks the builder dirty.
    TARVO_MUTABLE_OPTIONS(CHECK_SET_RESET)
#undef CHECK_SET_RESET
}

// The group reset covers startlabel and startlabel_force together and leaves labelPrefix as
// requested, in both the flags and the snapshot.
TEST(Opt, ResetGroupStartlabel)
{
    conopt_t con;
    Opt opt(con);
    opt.set_startlabel("start");
    opt.set_startlabel_force(true);
    opt.set_labelPrefix("lp");
    (void) take(opt);
    // Called after a snapshot, so the dirty flag seen next comes from the group reset alone.
    opt.reset_group_startlabel();
    EXPECT_TRUE(opt.dirty);
    EXPECT_TRUE(opt.at_default.startlabel);
    EXPECT_TRUE(opt.at_default.startlabel_force);
    EXPECT_FALSE(opt.at_default.labelPrefix);
    const snapshot_t o = take(opt);
    EXPECT_EQ(o->startlabel, "");
    EXPECT_FALSE(o->startlabel_force);
    EXPECT_EQ(o->labelPrefix, "lp");
}

// One row of the POSIX rule table. The first three fields say which setters run, and with what
// value; the last three are the expected snapshot values.
struct posix_case_t {
    int semantics;  // -1: never set
    int syntax;
    int tags;
    bool expect_semantics, expect_syntax, expect_tags;
};

TEST(Opt, PosixRules)
{
    // Traced rows: semantics alone turns on syntax and tags, syntax alone turns on tags but not
    // semantics, and tags alone changes nothing else. A request for false loses to a true option
    // earlier in that chain, as rows 1,0,0 and 0,1,0 show.
    const posix_case_t cases[] = {
        {-1, -1, -1, false, false, false},
        {1, -1, -1, true, true, true},
        {-1, 1, -1, false, true, true},
        {-1, -1, 1, false, false, true},
        {1, 0, 0, true, true, true},
        {0, 1, 0, false, true, true},
        {0, 0, 0, false, false, false},
    };
    // Each row gets fresh constant options and a fresh builder, so rows cannot affect each other.
    for (const posix_case_t &c : cases) {
        SCOPED_TRACE(testing::Message() << c.semantics << " " << c.syntax << " " << c.tags);
        conopt_t con;
        Opt opt(con);
        if (c.semantics >= 0) opt.set_posix_semantics(c.semantics == 1);
        if (c.syntax >= 0) opt.set_posix_syntax(c.syntax == 1);
        if (c.tags >= 0) opt.set_tags(c.tags == 1);
        const snapshot_t o = take(opt);
        EXPECT_EQ(o->posix_semantics, c.expect_semantics);
        EXPECT_EQ(o->posix_syntax, c.expect_syntax);
        EXPECT_EQ(o->tags, c.expect_tags);
        // The rules change values, not the at-default flags.
        EXPECT_EQ(o->is_default.posix_semantics, c.semantics < 0);
        EXPECT_EQ(o->is_default.posix_syntax, c.syntax < 0);
        EXPECT_EQ(o->is_default.tags, c.tags < 0);
        // The requested values are left as they were.
        EXPECT_EQ(opt.requested.tags, c.tags == 1);
    }
}

// unset_encoding acts only when its type matches the requested one, and then falls back to ASCII
// while keeping the policy. set_encoding_policy changes only the policy. Each call that acts marks
// the encoding as not at default.
TEST(Opt, EncodingSetters)
{
    conopt_t con;
    Opt opt(con);
    (void) take(opt);

    // A type that is not the requested one: nothing changes, not even the
    // flag or the dirty bit.
    opt.unset_encoding(Enc::UTF8);
    EXPECT_FALSE(opt.dirty);
    EXPECT_TRUE(opt.at_default.encoding);
    EXPECT_EQ(opt.requested.encoding, Enc());

    // Given only a type, the request gets POLICY_IGNORE.
    opt.set_encoding(Enc::UTF16);
    EXPECT_TRUE(opt.dirty);
    EXPECT_FALSE(opt.at_default.encoding);
    EXPECT_EQ(opt.requested.encoding, Enc(Enc::UTF16, Enc::POLICY_IGNORE));

    opt.set_encoding_policy(Enc::POLICY_SUBSTITUTE);
    EXPECT_EQ(opt.requested.encoding, Enc(Enc::UTF16, Enc::POLICY_SUBSTITUTE));
    const snapshot_t o = take(opt);
    EXPECT_EQ(o->encoding, Enc(Enc::UTF16, Enc::POLICY_SUBSTITUTE));
    EXPECT_FALSE(o->is_default.encoding);
    // A UTF-16 request makes the rules turn on sFlag, as the UCS-2 and UTF-32 rule cases do.
    EXPECT_TRUE(o->sFlag);

    // The snapshot cleared dirty, so dirty staying false shows that a mismatched type left
    // everything untouched.
    opt.unset_encoding(Enc::UTF8);
    EXPECT_FALSE(opt.dirty);
    EXPECT_EQ(opt.requested.encoding, Enc(Enc::UTF16, Enc::POLICY_SUBSTITUTE));

    opt.unset_encoding(Enc::UTF16);
    EXPECT_TRUE(opt.dirty);
    EXPECT_FALSE(opt.at_default.encoding);
    // The type falls back to ASCII but the policy stays. at_default remains false even though the
    // type is back at its default.
    EXPECT_EQ(opt.requested.encoding, Enc(Enc::ASCII, Enc::POLICY_SUBSTITUTE));

    // Through the flag alone: a fresh builder asked to drop ASCII falls back
    // to ASCII and counts the encoding as set.
    Opt opt2(con);
    (void) take(opt2);
    opt2.unset_encoding(Enc::ASCII);
    EXPECT_TRUE(opt2.dirty);
    EXPECT_FALSE(opt2.at_default.encoding);

    // Without a snapshot this builder is still dirty from construction, so only the flag and the
    // request are checked. Setting a whole Enc afterwards replaces the earlier policy as well.
    Opt opt3(con);
    opt3.set_encoding_policy(Enc::POLICY_FAIL);
    EXPECT_FALSE(opt3.at_default.encoding);
    EXPECT_EQ(opt3.requested.encoding, Enc(Enc::ASCII, Enc::POLICY_FAIL));
    opt3.set_encoding(Enc(Enc::UTF32, Enc::POLICY_IGNORE));
    EXPECT_EQ(opt3.requested.encoding, Enc(Enc::UTF32, Enc::POLICY_IGNORE));
}

// The rules run only on a dirty builder. A clean builder's snapshot copies the effective record as
// it was last computed, so a direct write into effective appears unchanged.
TEST(Opt, SnapshotWithoutChangeDoesNotRerunRules)
{
    conopt_t con;
    Opt opt(con);
    opt.set_api_sigil("$");
    const snapshot_t a = take(opt);
    EXPECT_FALSE(opt.dirty);
    const snapshot_t b = take(opt);
    expect_same(*a, *b);

    // Effective values computed before are copied as they are.
    opt.effective.yych = "untouched";
    const snapshot_t c = take(opt);
    EXPECT_EQ(c->yych, "untouched");

    // Any change makes the next snapshot recompute them.
    opt.set_yyctype("T");
    // Any setter marks the builder dirty, so effective is recomputed from requested and the direct
    // write to yych is lost.
    const snapshot_t d = take(opt);
    EXPECT_EQ(d->yych, "yych");
    EXPECT_EQ(d->yyctype, "T");
}

// One configuration of a builder: constant options and requests.
struct config_t {
    // Label passed to SCOPED_TRACE so a failure names its case.
    const char *what;
    // Adjusts the constant options before the builder is made. Null means library defaults; both
    // runners check for it before calling.
    std::function<void(conopt_t &)> con;
    // Issues requests on the builder, in the order they are written.
    std::function<void(Opt &)> set;
    // Checks the snapshot taken right after the requests.
    std::function<void(const opt_t &)> check;
};

// Shared by ConsistencyRules and RestoreRoundTrip. The function-local static is built on the first
// call and reused, so each case only describes its inputs and every test builds its own conopt_t
// and Opt from it.
const std::vector<config_t> &rule_cases()
{
    static const std::vector<config_t> cases = {
        {"non-code output drops code identifiers",
            [](conopt_t &c) { c.output_target = TARGET_OTHER; },
            [](Opt &o) {
                // With a non-code target, code identifiers and API settings fall back to defaults
                // in the effective values.
                o.set_header_file("h.h");
                o.set_yych("c");
                o.set_iFlag(false);
                o.set_startlabel("L");
                o.set_api_sigil("$$");
                o.set_fill_use(false);
                o.set_bCaseInverted(true);
            },
            [](const opt_t &o) {
                EXPECT_EQ(o.header_file, "");
                EXPECT_EQ(o.yych, "yych");
                EXPECT_TRUE(o.iFlag);
                EXPECT_EQ(o.startlabel, "");
                EXPECT_EQ(o.api_sigil, "@@");
                // fill_arg was never requested. It ends at @@, the reverted sigil, rather than the
                // requested $$.
                EXPECT_EQ(o.fill_arg, "@@");
                EXPECT_TRUE(o.fill_use);
                EXPECT_TRUE(o.bCaseInverted);  // not a code identifier
                // The value reverts but the flag records the request, so the rule rewrites
                // effective values only.
                EXPECT_FALSE(o.is_default.startlabel);
            }},
        {"skeleton output has fixed formatting",
            [](conopt_t &c) { c.output_target = TARGET_SKELETON; },
            [](Opt &o) {
                o.set_indString("  ");
                o.set_topIndent(5);
                o.set_yypeek("P");
                o.set_yycursor("C");
                o.set_yymtagn("M");
            },
            [](const opt_t &o) {
                EXPECT_TRUE(o.iFlag);
                EXPECT_EQ(o.input_api, INPUT_CUSTOM);
                // The requested two-space indent becomes four spaces and topIndent 5 becomes 2.
                // iFlag and a custom input API are forced even though neither was requested.
                EXPECT_EQ(o.indString, "    ");
                EXPECT_EQ(o.topIndent, 2u);
                // Under the forced custom API the primitive names still revert, yypeek and yymtagn
                // included, unlike the custom-API case below.
                EXPECT_EQ(o.yypeek, "YYPEEK");
                EXPECT_EQ(o.yycursor, "YYCURSOR");
                EXPECT_EQ(o.yymtagn, "YYMTAGN");
            }},
        {"condition options need conditions", nullptr,
            [](Opt &o) {
                o.set_yycondtype("T");
                o.set_condPrefix("p");
                o.set_cond_get_naked(true);
                o.set_condDivider("//");
            },
            [](const opt_t &o) {
                // Without conditions_enabled every condition option reverts, the boolean
                // cond_get_naked included.
                EXPECT_EQ(o.yycondtype, "YYCONDTYPE");
                EXPECT_EQ(o.condPrefix, "yyc_");
                EXPECT_FALSE(o.cond_get_naked);
                EXPECT_EQ(o.condDivider, "/* *********************************** */");
            }},
        {"condition options with conditions",
            [](conopt_t &c) { c.conditions_enabled = true; },
            [](Opt &o) {
                o.set_yycondtype("T");
                o.set_condPrefix("p");
                o.set_cond_get_naked(true);
            },
            [](const opt_t &o) {
                // With conditions_enabled the same requests are kept as given.
                EXPECT_EQ(o.yycondtype, "T");
                EXPECT_EQ(o.condPrefix, "p");
                EXPECT_TRUE(o.cond_get_naked);
            }},
        {"state options need a storable state", nullptr,
            [](Opt &o) {
                o.set_state_get("G");
                o.set_yyaccept("A");
                o.set_bUseStateNext(true);
            },
            [](const opt_t &o) {
                // Without storable_state the state callbacks, yyaccept and bUseStateNext revert.
                EXPECT_EQ(o.state_get, "YYGETSTATE");
                EXPECT_EQ(o.yyaccept, "yyaccept");
                EXPECT_FALSE(o.bUseStateNext);
            }},
        {"state options with a storable state",
            [](conopt_t &c) { c.storable_state = true; },
            [](Opt &o) {
                o.set_state_get("G");
                o.set_yyaccept("A");
            },
            [](const opt_t &o) {
                EXPECT_EQ(o.state_get, "G");
                EXPECT_EQ(o.yyaccept, "A");
            }},
        {"bit-vector options need bit vectors", nullptr,
            [](Opt &o) {
                o.set_yybm("B");
                o.set_yybmHexTable(true);
            },
            [](const opt_t &o) {
                // With bFlag off, both yybm options revert and sFlag stays off.
                EXPECT_EQ(o.yybm, "yybm");
                EXPECT_FALSE(o.yybmHexTable);
                EXPECT_FALSE(o.sFlag);
            }},
        {"bit vectors imply nested ifs", nullptr,
            [](Opt &o) {
                o.set_bFlag(true);
                o.set_yybm("B");
            },
            [](const opt_t &o) {
                // bFlag keeps the requested yybm and turns sFlag on, but not gFlag.
                EXPECT_EQ(o.yybm, "B");
                EXPECT_TRUE(o.sFlag);
                EXPECT_FALSE(o.gFlag);
            }},
        {"computed-goto options need computed gotos", nullptr,
            [](Opt &o) {
                o.set_cGotoThreshold(3);
                o.set_yytarget("T");
            },
            [](const opt_t &o) {
                // Without gFlag both computed-goto options revert, for example 3 back to 9.
                EXPECT_EQ(o.cGotoThreshold, 9u);
                EXPECT_EQ(o.yytarget, "yytarget");
            }},
        {"computed gotos imply bit vectors and nested ifs", nullptr,
            [](Opt &o) {
                o.set_gFlag(true);
                o.set_cGotoThreshold(3);
                o.set_yybm("B");
            },
            [](const opt_t &o) {
                // gFlag keeps the threshold 3 and forces bFlag and sFlag, yet yybm B is still
                // lost.
                EXPECT_EQ(o.cGotoThreshold, 3u);
                EXPECT_TRUE(o.sFlag);
                EXPECT_TRUE(o.bFlag);
                // Checked before bFlag was forced on.
                EXPECT_EQ(o.yybm, "yybm");
            }},
        {"custom input API drops the default primitives", nullptr,
            [](Opt &o) {
                o.set_input_api(INPUT_CUSTOM);
                o.set_yycursor("C");
                o.set_yylimit("L");
                o.set_yypeek("P");
                o.set_yymtagn("M");
            },
            [](const opt_t &o) {
                // With INPUT_CUSTOM, the cursor and limit names revert, while the custom
                // primitives yypeek and yymtagn keep their requests.
                EXPECT_EQ(o.yycursor, "YYCURSOR");
                EXPECT_EQ(o.yylimit, "YYLIMIT");
                EXPECT_EQ(o.yypeek, "P");
                EXPECT_EQ(o.yymtagn, "M");
            }},
        {"default input API drops most custom primitives", nullptr,
            [](Opt &o) {
                o.set_yycursor("C");
                o.set_yypeek("P");
                o.set_yyshiftstag("S");
                o.set_yymtagn("M");
                o.set_yymtagp("N");
                o.set_yyshiftmtag("T");
                o.set_yylessthan("L");
            },
            [](const opt_t &o) {
                // With the default API, yycursor, both m-tag primitives, yyshiftmtag and
                // yylessthan keep their requests, while yypeek and yyshiftstag revert.
                EXPECT_EQ(o.yycursor, "C");
                EXPECT_EQ(o.yypeek, "YYPEEK");
                EXPECT_EQ(o.yyshiftstag, "YYSHIFTSTAG");
                EXPECT_EQ(o.yymtagn, "M");
                EXPECT_EQ(o.yymtagp, "N");
                EXPECT_EQ(o.yyshiftmtag, "T");
                EXPECT_EQ(o.yylessthan, "L");
            }},
        {"debug name needs debug output", nullptr,
            [](Opt &o) { o.set_yydebug("D"); },
            [](const opt_t &o) { EXPECT_EQ(o.yydebug, "YYDEBUG"); }},
        {"debug name with debug output", nullptr,
            [](Opt &o) {
                // With dFlag set, yydebug keeps D, which the previous case shows reverting without
                // it.
                o.set_dFlag(true);
                o.set_yydebug("D");
            },
            [](const opt_t &o) { EXPECT_EQ(o.yydebug, "D"); }},
        {"fill options need fill", nullptr,
            [](Opt &o) {
                o.set_fill_use(false);
                o.set_fill("F");
                o.set_fill_check(false);
                o.set_fill_arg("A");
                o.set_fill_arg_use(false);
                o.set_fill_naked(true);
            },
            [](const opt_t &o) {
                // With fill_use false, fill_use itself stays false while every other fill option
                // reverts, fill_naked included.
                EXPECT_FALSE(o.fill_use);
                EXPECT_EQ(o.fill, "YYFILL");
                EXPECT_TRUE(o.fill_check);
                EXPECT_EQ(o.fill_arg, "@@");
                EXPECT_TRUE(o.fill_arg_use);
                EXPECT_FALSE(o.fill_naked);
            }},
        {"naked fill takes no argument", nullptr,
            [](Opt &o) { o.set_fill_naked(true); },
            [](const opt_t &o) {
                EXPECT_TRUE(o.fill_naked);
                // fill_naked forces fill_arg_use off, though fill_arg_use was not requested.
                EXPECT_FALSE(o.fill_arg_use);
            }},
        {"UCS-2 implies nested ifs", nullptr,
            [](Opt &o) { o.set_encoding(Enc::UCS2); },
            [](const opt_t &o) { EXPECT_TRUE(o.sFlag); }},
        {"UTF-32 implies nested ifs", nullptr,
            [](Opt &o) { o.set_encoding(Enc::UTF32); },
            [](const opt_t &o) { EXPECT_TRUE(o.sFlag); }},
        {"UTF-8 does not imply nested ifs", nullptr,
            [](Opt &o) { o.set_encoding(Enc::UTF8); },
            [](const opt_t &o) { EXPECT_FALSE(o.sFlag); }},
        {"EBCDIC does not imply nested ifs", nullptr,
            [](Opt &o) { o.set_encoding(Enc::EBCDIC); },
            [](const opt_t &o) { EXPECT_FALSE(o.sFlag); }},
        {"case-insensitive overrides case-inverted", nullptr,
            [](Opt &o) {
                o.set_bCaseInsensitive(true);
                o.set_bCaseInverted(true);
            },
            [](const opt_t &o) {
                // When both are requested, case-insensitive wins and case-inverted is turned off.
                EXPECT_TRUE(o.bCaseInsensitive);
                EXPECT_FALSE(o.bCaseInverted);
            }},
        {"case-inverted alone", nullptr,
            [](Opt &o) { o.set_bCaseInverted(true); },
            [](const opt_t &o) { EXPECT_TRUE(o.bCaseInverted); }},
        {"an explicit start label needs no forcing", nullptr,
            [](Opt &o) {
                o.set_startlabel("S");
                o.set_startlabel_force(true);
            },
            [](const opt_t &o) {
                EXPECT_EQ(o.startlabel, "S");
                // An explicit start label turns startlabel_force off. The next case shows the
                // force kept when no label is given.
                EXPECT_FALSE(o.startlabel_force);
            }},
        {"forced start label", nullptr,
            [](Opt &o) { o.set_startlabel_force(true); },
            [](const opt_t &o) { EXPECT_TRUE(o.startlabel_force); }},
        {"tag options need tags", nullptr,
            [](Opt &o) {
                o.set_tags_prefix("p");
                o.set_tags_expression("e");
            },
            [](const opt_t &o) {
                // Without tags, posix_syntax or posix_semantics, the tag naming options revert.
                // posix_syntax implies tags, as PosixRules shows, so in the next case they keep
                // their requests.
                EXPECT_EQ(o.tags_prefix, "yyt");
                EXPECT_EQ(o.tags_expression, "@@");
            }},
        {"tag options with POSIX syntax", nullptr,
            [](Opt &o) {
                o.set_posix_syntax(true);
                o.set_tags_prefix("p");
                o.set_tags_expression("e");
            },
            [](const opt_t &o) {
                EXPECT_EQ(o.tags_prefix, "p");
                EXPECT_EQ(o.tags_expression, "e");
            }},
        {"free-form API makes default callbacks naked",
            [](conopt_t &c) {
                c.conditions_enabled = true;
                c.storable_state = true;
            },
            [](Opt &o) {
                o.set_api_style(API_FREEFORM);
                o.set_cond_get_naked(false);
            },
            [](const opt_t &o) {
                // API_FREEFORM makes fill and the condition and state callbacks naked where they
                // were not requested, and a naked fill drops fill_arg_use. The explicit
                // cond_get_naked false stays false, and is_default.fill_naked stays true.
                EXPECT_TRUE(o.fill_naked);
                EXPECT_FALSE(o.cond_get_naked);
                EXPECT_TRUE(o.cond_set_naked);
                EXPECT_TRUE(o.state_get_naked);
                EXPECT_TRUE(o.state_set_naked);
                EXPECT_FALSE(o.fill_arg_use);
                EXPECT_TRUE(o.is_default.fill_naked);
            }},
        {"free-form API without conditions", nullptr,
            [](Opt &o) { o.set_api_style(API_FREEFORM); },
            [](const opt_t &o) {
                // Defaulted by the condition rule, then made naked again.
                EXPECT_TRUE(o.cond_get_naked);
                // Raised as well, although storable_state is off in this case.
                EXPECT_TRUE(o.state_set_naked);
            }},
        {"sigil copies",
            nullptr,
            [](Opt &o) { o.set_api_sigil("$$"); },
            [](const opt_t &o) {
                // Every @@ placeholder left at default takes the sigil, including the one inside
                // condGoto. is_default.fill_arg still stays true.
                EXPECT_EQ(o.fill_arg, "$$");
                EXPECT_EQ(o.cond_set_arg, "$$");
                EXPECT_EQ(o.condDividerParam, "$$");
                EXPECT_EQ(o.condGotoParam, "$$");
                EXPECT_EQ(o.state_set_arg, "$$");
                EXPECT_EQ(o.tags_expression, "$$");
                EXPECT_EQ(o.condGoto, "goto $$;");
                EXPECT_TRUE(o.is_default.fill_arg);
            }},
        {"an explicit argument is not a sigil copy",
            [](conopt_t &c) { c.conditions_enabled = true; },
            [](Opt &o) {
                o.set_api_sigil("$$");
                o.set_fill_arg("X");
                o.set_cond_set_arg("Y");
            },
            [](const opt_t &o) {
                // Explicit arguments win over the sigil. state_set_arg, not requested, still
                // copies it even though storable_state is off here.
                EXPECT_EQ(o.fill_arg, "X");
                EXPECT_EQ(o.cond_set_arg, "Y");
                EXPECT_EQ(o.state_set_arg, "$$");
            }},
        {"an explicit condition argument without conditions", nullptr,
            [](Opt &o) {
                o.set_api_sigil("$$");
                o.set_cond_set_arg("Y");
            },
            [](const opt_t &o) {
                // Without conditions the explicit Y is dropped and cond_set_arg ends at @@, not
                // the sigil. condDividerParam, also a condition option, still copies $$.
                EXPECT_EQ(o.cond_set_arg, "@@");
                EXPECT_EQ(o.condDividerParam, "$$");
            }},
        {"condGoto from its parameter in C",
            [](conopt_t &c) { c.conditions_enabled = true; },
            [](Opt &o) { o.set_condGotoParam("P"); },
            [](const opt_t &o) {
                // With condGoto left at default, it is rebuilt from its parameter as goto P; in C
                // and is still marked at default.
                EXPECT_EQ(o.condGoto, "goto P;");
                EXPECT_TRUE(o.is_default.condGoto);
            }},
        {"condGoto from its parameter in Go",
            [](conopt_t &c) {
                c.conditions_enabled = true;
                c.output_language = LANG_GO;
            },
            [](Opt &o) {
                // Go output is combined here with INPUT_CUSTOM, and the built goto has no trailing
                // semicolon.
                o.set_input_api(INPUT_CUSTOM);
                o.set_condGotoParam("P");
            },
            [](const opt_t &o) { EXPECT_EQ(o.condGoto, "goto P"); }},
        {"condGoto in Go by default",
            [](conopt_t &c) { c.output_language = LANG_GO; },
            [](Opt &o) { o.set_input_api(INPUT_CUSTOM); },
            [](const opt_t &o) { EXPECT_EQ(o.condGoto, "goto @@"); }},
        {"condGoto parameter without conditions", nullptr,
            [](Opt &o) { o.set_condGotoParam("P"); },
            [](const opt_t &o) { EXPECT_EQ(o.condGoto, "goto @@;"); }},
        {"explicit condGoto",
            [](conopt_t &c) { c.conditions_enabled = true; },
            [](Opt &o) {
                // An explicit condGoto is kept verbatim; the parameter is not substituted into it.
                o.set_condGoto("jump @@");
                o.set_condGotoParam("P");
            },
            [](const opt_t &o) { EXPECT_EQ(o.condGoto, "jump @@"); }},
        {"POSIX semantics, UTF-8 and EOF",
            nullptr,
            [](Opt &o) {
                o.set_posix_semantics(true);
                o.set_encoding(Enc(Enc::UTF8, Enc::POLICY_SUBSTITUTE));
                o.set_eof(0);
                o.set_empty_class_policy(EMPTY_CLASS_ERROR);
            },
            [](const opt_t &o) {
                // posix_semantics raises tags, while eof 0 and EMPTY_CLASS_ERROR come through
                // alongside UTF-8 with POLICY_SUBSTITUTE.
                EXPECT_TRUE(o.tags);
                EXPECT_EQ(o.eof, 0u);
                EXPECT_EQ(o.empty_class_policy, EMPTY_CLASS_ERROR);
            }},
        {"sentinel without fill", nullptr,
            [](Opt &o) {
                o.set_fill_use(false);
                o.set_sentinel(0);
            },
            [](const opt_t &o) { EXPECT_EQ(o.sentinel, 0u); }},
    };
    return cases;
}

// Each case gets its own conopt_t and builder. A null con hook leaves the library defaults in
// place.
TEST(Opt, ConsistencyRules)
{
    for (const config_t &c : rule_cases()) {
        SCOPED_TRACE(c.what);
        conopt_t con;
        if (c.con) c.con(con);
        Opt opt(con);
        c.set(opt);
        const snapshot_t o = take(opt);
        c.check(*o);
    }
}

// For every rule case, restoring a snapshot into another builder over the same constant options
// must reproduce it exactly. This holds whether the target is fresh or holds conflicting requests,
// and leaves the builder clean.
TEST(Opt, RestoreRoundTrip)
{
    for (const config_t &c : rule_cases()) {
        SCOPED_TRACE(c.what);
        conopt_t con;
        if (c.con) c.con(con);
        Opt first(con);
        c.set(first);
        const snapshot_t a = take(first);

        // Into a fresh builder, and into one with other requests of its own.
        Opt fresh(con);
        fresh.restore(a.get());
        // restore leaves dirty false, so the next snapshot copies the restored effective values
        // without rerunning the rules.
        EXPECT_FALSE(fresh.dirty);
        expect_same(*take(fresh), *a);

        Opt busy(con);
        busy.set_yych("other");
        busy.set_posix_semantics(true);
        busy.set_encoding(Enc::UTF16);
        // Requests made earlier, including a POSIX flag and an encoding, must not survive restore.
        // The at-default flags are also compared directly with is_default.
        busy.restore(a.get());
        expect_same(*take(busy), *a);
        EXPECT_EQ(busy.at_default.yych, a->is_default.yych);
        EXPECT_EQ(busy.at_default.encoding, a->is_default.encoding);

        // The snapshot outlives its builder.
        const snapshot_t kept = take(fresh);
    }
}

// fix_global_and_defaults edits the shared conopt_t in place and can change default_values.
// Requests made before it keep their values, while options still at default follow the new
// defaults.
TEST(Opt, FixGlobalAndDefaults)
{
    conopt_t con;
    con.output_target = TARGET_SKELETON;
    con.storable_state = true;
    con.tdfa_lookahead = false;
    con.include_paths = {"", "a", "b/", "c\\", "d/e"};
    Opt opt(con);
    // For skeleton output storable_state is turned off and tdfa0_flag is set, here with
    // tdfa_lookahead false. Each include path gains a trailing slash unless it already ends in /
    // or a backslash, so "" becomes / and d/e becomes d/e/.
    opt.fix_global_and_defaults();
    EXPECT_FALSE(con.storable_state);
    EXPECT_TRUE(con.tdfa0_flag);
    const strings_t paths = {"/", "a/", "b/", "c\\", "d/e/"};
    EXPECT_EQ(con.include_paths, paths);
    EXPECT_TRUE(opt.dirty);
    // The skeleton target leaves the default input_api alone. The custom API it forces appears
    // only in snapshots, as the skeleton rule case shows.
    EXPECT_EQ(opt.default_values.input_api, INPUT_DEFAULT);

    // Go: custom free-form API by default, unless requested otherwise.
    conopt_t go;
    go.output_language = LANG_GO;
    go.output_file = "out.go";
    go.dep_file = "out.d";
    Opt g(go);
    // Requested before the defaults change, so the request survives them.
    g.set_api_style(API_FUNCTIONS);
    g.fix_global_and_defaults();
    EXPECT_EQ(g.default_values.input_api, INPUT_CUSTOM);
    EXPECT_EQ(g.default_values.api_style, API_FREEFORM);
    EXPECT_EQ(g.requested.input_api, INPUT_CUSTOM);
    EXPECT_EQ(g.requested.api_style, API_FUNCTIONS);
    // input_api was never requested, so it follows the new default and still counts as at default.
    // api_style was requested and does not.
    EXPECT_TRUE(g.at_default.input_api);
    EXPECT_FALSE(g.at_default.api_style);
    const snapshot_t o = take(g);
    EXPECT_EQ(o->input_api, INPUT_CUSTOM);
    // The requested API_FUNCTIONS keeps the free-form rule off, so fill stays non-naked. condGoto
    // takes the Go form without a semicolon.
    EXPECT_FALSE(o->fill_naked);
    EXPECT_EQ(o->condGoto, "goto @@");

    // A reset now gives the changed default.
    g.reset_api_style();
    // A reset copies the current default, which fix_global_and_defaults made API_FREEFORM. The
    // next snapshot then gets a naked fill without an argument.
    EXPECT_EQ(g.requested.api_style, API_FREEFORM);
    const snapshot_t p = take(g);
    EXPECT_TRUE(p->fill_naked);
    EXPECT_FALSE(p->fill_arg_use);

    // C keeps the defaults.
    conopt_t c;
    Opt opt_c(c);
    // With C output and default constant options, every mutable default passes through unchanged.
    opt_c.fix_global_and_defaults();
    const snapshot_t q = take(opt_c);
    expect_defaults(*q);
}

} // namespace
} // namespace tarvo
