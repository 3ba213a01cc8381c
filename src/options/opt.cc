/*
 * Keeps requested values of the mutable options and turns them into effective ones. Setters and
 * resetters record a request, flip its at-default flag and mark the builder dirty.
 * fix_global_and_defaults runs once, before any snapshot: it adjusts the constant options and the
 * defaults, then reseeds every option still at default. sync copies the requested values, resets
 * options that the current configuration makes meaningless, derives dependent values and runs
 * checks that end the process. snapshot syncs and copies the result to the heap, and restore
 * reloads requested values and flags from a snapshot and syncs again.
 */
#include "src/options/opt.h"

#include <stdlib.h>

#include "src/msg/msg.h"

// The option builder: setters, resetters, the consistency rules of sync and
// the checks that follow them.
//
// sync recomputes every effective value from the requested ones on each run
// (when dirty), so the rules never see their own earlier output, and a
// snapshot restored into a builder over the same constant options reproduces
// itself: every rule is idempotent on its own result.

namespace tarvo {

// Exclusive bounds, so the checks in sync fail on eof or sentinel >= the entry: under ASCII 0xFF
// passes and 0x100 fails. sync indexes this table with encoding.type, so the entries must stay in
// the order of the Enc::type_t values.
const uint32_t max_code_unit[NENCODINGS] = {
    0x100,     // ASCII
    0x100,     // EBCDIC
    0x10000,   // UCS2
    0x10000,   // UTF16
    0x110000,  // UTF32
    0x100      // UTF8
};

// Compilation stops if the two "not configured" values drift apart.
static_assert(Warn::NO_SENTINEL == NOSENTINEL,
              "the warning must know when the sentinel is not configured");

// Each X-macro expansion ends in a comma, so the list closes with is_default. Constants come
// first, then the mutable values, in the field order of opt_t.
opt_t::opt_t(const conopt_t &con, const mutopt_t &mut, const mutdef_t &def)
#define TARVO_OPT_INIT_CON_(type, name, value) name(con.name),
#define TARVO_OPT_INIT_MUT_(type, name, value) name(mut.name),
    : TARVO_CONSTANT_OPTIONS(TARVO_OPT_INIT_CON_)
      TARVO_MUTABLE_OPTIONS(TARVO_OPT_INIT_MUT_)
      is_default(def)
#undef TARVO_OPT_INIT_MUT_
#undef TARVO_OPT_INIT_CON_
{}

// Every at_default flag starts true, and requested and effective start at the defaults. dirty
// starts true so the first sync computes the effective values.
Opt::Opt(conopt_t &globopts)
    : global_options(globopts)
    , default_values()
    , at_default()
    , requested()
    , effective()
    , dirty(true)
{}

// Expands to one setter and one resetter for each of the 83 mutable options.
#define TARVO_OPT_ACCESSORS_(type, name, value) \
    void Opt::set_##name(const type &arg) \
    { \
        requested.name = arg; \
        at_default.name = false; \
        dirty = true; \
    } \
    void Opt::reset_##name() \
    { \
        requested.name = default_values.name; \
        at_default.name = true; \
        dirty = true; \
    }
TARVO_MUTABLE_OPTIONS(TARVO_OPT_ACCESSORS_)
#undef TARVO_OPT_ACCESSORS_

void Opt::set_encoding(Enc::type_t type)
{
    // Only the type changes and the policy is kept, but the whole encoding counts as set, so
    // fix_global_and_defaults will not reseed it.
    requested.encoding.type = type;
    at_default.encoding = false;
    dirty = true;
}

void Opt::set_encoding_policy(Enc::policy_t policy)
{
    requested.encoding.policy = policy;
    at_default.encoding = false;
    dirty = true;
}

void Opt::unset_encoding(Enc::type_t type)
{
    // With requested UTF8, unset_encoding(UTF8) requests ASCII and marks the encoding as set;
    // unset_encoding(UTF16) leaves everything as it was.
    if (requested.encoding.type != type) return;
    requested.encoding.type = Enc::ASCII;
    at_default.encoding = false;
    dirty = true;
}

void Opt::reset_group_startlabel()
{
    requested.startlabel = default_values.startlabel;
    requested.startlabel_force = default_values.startlabel_force;
    // Both flags go back together because sync reads at_default.startlabel to decide whether
    // startlabel_force keeps its requested value.
    at_default.startlabel = true;
    at_default.startlabel_force = true;
    dirty = true;
}

// Reports a failed check and ends the process.
[[noreturn]] static void fail(const char *message)
{
    error("%s", message);
    fail_compile();
}

void Opt::fix_global_and_defaults()
{
    conopt_t &glob = global_options;

    // A skeleton program cannot save and resume its state.
    if (glob.output_target == TARGET_SKELETON) {
        glob.storable_state = false;
    }

    if (!glob.tdfa_lookahead) {
        // Without lookahead the TDFA(0) flag is forced on; sync later rejects this together with
        // staDFA.
        glob.tdfa0_flag = true;
    }

    // Include directories end with a path separator.
    for (std::string &path : glob.include_paths) {
        // An empty path becomes "/". For example "inc" becomes "inc/", while "inc/" and "inc\" are
        // kept.
        if (path.empty() || (path.back() != '/' && path.back() != '\\')) {
            path += '/';
        }
    }

    if (!glob.dep_file.empty() && glob.output_file.empty()) {
        fail("cannot generate dep file, output file not specified");
    }

    // Go has no pointer arithmetic: its lexers use the custom, free-form API.
    if (glob.output_language == LANG_GO) {
        // Only the defaults change here; options that were set explicitly keep their request
        // through the seeding below.
        default_values.input_api = INPUT_CUSTOM;
        default_values.api_style = API_FREEFORM;
    }

    // Options still at default follow the (possibly changed) defaults.
#define TARVO_OPT_SEED_(type, name, value) \
    if (at_default.name) requested.name = default_values.name;
    // Seeds only options never set or reset since, so they pick up defaults changed above.
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_SEED_)
#undef TARVO_OPT_SEED_

    dirty = true;
}

void Opt::sync()
{
    if (!dirty) return;

    const conopt_t &glob = global_options;
    mutopt_t &eff = effective;
    const mutopt_t &def = default_values;

#define DEFAULT(name) eff.name = def.name

    // Starting from the requested values on every run means no rule reads a value that a previous
    // run derived.
    eff = requested;

    // Non-code outputs have no generated-code identifiers.
    if (glob.output_target != TARGET_CODE) {
        eff.header_file.clear();
        DEFAULT(iFlag);
        DEFAULT(topIndent);
        DEFAULT(indString);
        DEFAULT(condDivider);
        DEFAULT(condDividerParam);
        DEFAULT(yycondtype);
        DEFAULT(cond_get);
        DEFAULT(cond_get_naked);
        DEFAULT(cond_set);
        DEFAULT(cond_set_arg);
        DEFAULT(cond_set_naked);
        DEFAULT(yyctable);
        DEFAULT(condPrefix);
        DEFAULT(condEnumPrefix);
        DEFAULT(condGoto);
        DEFAULT(condGotoParam);
        DEFAULT(state_get);
        DEFAULT(state_get_naked);
        DEFAULT(state_set);
        DEFAULT(state_set_arg);
        DEFAULT(state_set_naked);
        DEFAULT(tags_prefix);
        DEFAULT(tags_expression);
        DEFAULT(yyfilllabel);
        DEFAULT(yynext);
        DEFAULT(yyaccept);
        DEFAULT(bUseStateAbort);
        DEFAULT(bUseStateNext);
        DEFAULT(yybm);
        DEFAULT(yytarget);
        DEFAULT(input_api);
        DEFAULT(api_style);
        DEFAULT(api_sigil);
        DEFAULT(yycursor);
        DEFAULT(yymarker);
        DEFAULT(yyctxmarker);
        DEFAULT(yylimit);
        DEFAULT(yypeek);
        DEFAULT(yyskip);
        DEFAULT(yybackup);
        DEFAULT(yybackupctx);
        DEFAULT(yyrestore);
        DEFAULT(yyrestorectx);
        DEFAULT(yyrestoretag);
        DEFAULT(yystagn);
        DEFAULT(yystagp);
        DEFAULT(yymtagn);
        DEFAULT(yymtagp);
        DEFAULT(yyshift);
        DEFAULT(yyshiftstag);
        DEFAULT(yyshiftmtag);
        DEFAULT(yylessthan);
        DEFAULT(dFlag);
        DEFAULT(yydebug);
        DEFAULT(yyctype);
        DEFAULT(yych);
        DEFAULT(bEmitYYCh);
        DEFAULT(yychConversion);
        DEFAULT(fill);
        DEFAULT(fill_use);
        DEFAULT(fill_check);
        DEFAULT(fill_arg);
        DEFAULT(fill_arg_use);
        DEFAULT(fill_naked);
        DEFAULT(labelPrefix);
        DEFAULT(startlabel);
        DEFAULT(startlabel_force);
    }

    // Condition options mean nothing without start conditions.
    if (!glob.conditions_enabled) {
        DEFAULT(yycondtype);
        DEFAULT(cond_get);
        DEFAULT(cond_get_naked);
        DEFAULT(cond_set);
        DEFAULT(cond_set_arg);
        DEFAULT(cond_set_naked);
        DEFAULT(yyctable);
        DEFAULT(condPrefix);
        DEFAULT(condEnumPrefix);
        DEFAULT(condDivider);
        DEFAULT(condDividerParam);
        DEFAULT(condGoto);
        DEFAULT(condGotoParam);
    }

    // State options mean nothing without a storable state.
    if (!glob.storable_state) {
        DEFAULT(state_get);
        DEFAULT(state_get_naked);
        DEFAULT(state_set);
        DEFAULT(state_set_arg);
        DEFAULT(state_set_naked);
        DEFAULT(yyfilllabel);
        DEFAULT(yynext);
        DEFAULT(yyaccept);
        DEFAULT(bUseStateAbort);
        DEFAULT(bUseStateNext);
    }

    // POSIX semantics needs POSIX syntax, and both need tags.
    if (eff.posix_semantics) {
        // POSIX semantics implies POSIX syntax, which implies tags; the tag identifiers go back to
        // default only when tags stay off.
        eff.posix_syntax = true;
        eff.tags = true;
    } else if (eff.posix_syntax) {
        eff.tags = true;
    } else if (!eff.tags) {
        DEFAULT(tags_prefix);
        DEFAULT(tags_expression);
    }

    if (!eff.bFlag) {
        DEFAULT(yybmHexTable);
        DEFAULT(yybm);
    }

    if (!eff.gFlag) {
        DEFAULT(cGotoThreshold);
        DEFAULT(yytarget);
    }

    // Each input API has its own primitives.
    if (eff.input_api != INPUT_DEFAULT) {
        // The default API's variable names are reset under the custom API, and the custom
        // primitives are reset under every other API.
        DEFAULT(yycursor);
        DEFAULT(yymarker);
        DEFAULT(yyctxmarker);
        DEFAULT(yylimit);
    }
    if (eff.input_api != INPUT_CUSTOM) {
        DEFAULT(yypeek);
        DEFAULT(yyskip);
        DEFAULT(yybackup);
        DEFAULT(yybackupctx);
        DEFAULT(yyrestore);
        DEFAULT(yyrestorectx);
        DEFAULT(yyrestoretag);
        DEFAULT(yystagn);
        DEFAULT(yystagp);
        DEFAULT(yyshift);
        DEFAULT(yyshiftstag);
    }

    if (!eff.dFlag) {
        DEFAULT(yydebug);
    }

    if (!eff.fill_use) {
        DEFAULT(fill);
        DEFAULT(fill_check);
        DEFAULT(fill_arg);
        DEFAULT(fill_arg_use);
        DEFAULT(fill_naked);
    }

    // Output targets that are not code get fixed formatting.
    if (glob.output_target == TARGET_SKELETON) {
        // For a skeleton, input_api was already reset to default above, so all custom primitives
        // hold defaults before the custom API is forced here.
        eff.iFlag = true;
        eff.input_api = INPUT_CUSTOM;
        eff.indString = "    ";
        eff.topIndent = 2;
    } else if (glob.output_target == TARGET_OTHER) {
        eff.iFlag = true;
    }

    // Multi-unit code units and bit vectors need nested ifs.
    if (eff.bFlag || eff.encoding.type == Enc::UCS2
            || eff.encoding.type == Enc::UTF16
            || eff.encoding.type == Enc::UTF32) {
        eff.sFlag = true;
    }

    // Computed gotos force both nested ifs and bit vectors.
    if (eff.gFlag) {
        eff.sFlag = true;
        eff.bFlag = true;
    }

    if (eff.bCaseInsensitive) {
        // Case-insensitive matching overrides a requested case inversion.
        DEFAULT(bCaseInverted);
    }

    // Options left at default follow the API style and the sigil.
    const bool freeform = eff.api_style == API_FREEFORM;
    // These flags follow the style only while at default: with API_FREEFORM each becomes true,
    // with API_FUNCTIONS false.
    if (at_default.fill_naked) eff.fill_naked = freeform;
    if (at_default.cond_get_naked) eff.cond_get_naked = freeform;
    if (at_default.cond_set_naked) eff.cond_set_naked = freeform;
    if (at_default.state_get_naked) eff.state_get_naked = freeform;
    if (at_default.state_set_naked) eff.state_set_naked = freeform;

    if (at_default.fill_arg) eff.fill_arg = eff.api_sigil;
    if (at_default.cond_set_arg) eff.cond_set_arg = eff.api_sigil;
    if (at_default.condDividerParam) eff.condDividerParam = eff.api_sigil;
    if (at_default.condGotoParam) eff.condGotoParam = eff.api_sigil;
    if (at_default.state_set_arg) eff.state_set_arg = eff.api_sigil;
    if (at_default.tags_expression) eff.tags_expression = eff.api_sigil;

    // Built after condGotoParam takes the sigil: with sigil "@@" C gets "goto @@;" and Go gets
    // "goto @@".
    if (at_default.condGoto) {
        eff.condGoto = "goto " + eff.condGotoParam;
        if (glob.output_language == LANG_C) eff.condGoto += ";";
    }

    // An explicit start label is emitted anyway.
    if (!at_default.startlabel) {
        // An explicitly set start label makes the force flag fall back to its default.
        DEFAULT(startlabel_force);
    }

    if (eff.fill_naked) {
        // A naked YYFILL call takes no argument, so fill_arg_use is turned off.
        eff.fill_arg_use = false;
    }

#undef DEFAULT

    // Checks: the first failure ends the process.
    if (glob.output_target == TARGET_SKELETON) {
        // The Go checks apply only outside the skeleton branch, which already rejects every
        // language but C.
        if (glob.output_language != LANG_C) {
            fail("skeleton is not supported for non-C language backends");
        }
    } else if (glob.output_language == LANG_GO) {
        if (eff.input_api == INPUT_DEFAULT) {
            fail("default C API is not supported for the Go backend, as Go has no pointer arithmetics");
        } else if (eff.gFlag) {
            fail("-g, --computed-gotos option is not supported for the Go backend, as Go does not have computed goto");
        } else if (eff.case_ranges) {
            fail("--case-ranges option is not supported for the Go backend, as Go has no case ranges");
        }
    }

    if (eff.eof != NOEOF) {
        if (eff.gFlag || eff.bFlag) {
            fail("configuration 'tarvo:eof' cannot be used with options -b, --bit-vectors and -g, --computed gotos");
        } else if (eff.encoding.type >= NENCODINGS
                || eff.eof >= max_code_unit[eff.encoding.type]) {
            fail("EOF exceeds maximum code unit value for given encoding");
        } else if (!eff.fill_check) {
            fail("YYFILL check is necessary if EOF rule is used");
        }
    }

    if (eff.sentinel != NOSENTINEL) {
        if (eff.encoding.type >= NENCODINGS
                || eff.sentinel >= max_code_unit[eff.encoding.type]) {
            fail("sentinel exceeds maximum code unit value for given encoding");
        } else if (eff.eof != NOEOF || eff.fill_use) {
            // A sentinel is rejected when an EOF rule or YYFILL bounds checking already guards the
            // input.
            fail("tarvo:sentinel configuration is not needed in the presence of bounds checking or EOF rule");
        }
    }

    if (!glob.tdfa_lookahead && glob.stadfa) {
        fail("cannot combine TDFA(0) and staDFA");
    }

    // Storable state resumes through YYFILL, so fill_use must stay on.
    if (glob.storable_state && !eff.fill_use) {
        fail("storable state requires YYFILL to be enabled");
    }

    // Reached only when every check passed, because fail does not return; a failed sync leaves
    // dirty set.
    dirty = false;
}

const opt_t *Opt::snapshot()
{
    sync();
    // Copies from the reference to the constant options, so constant changes made after this call
    // do not reach the snapshot. The caller owns the record and must delete it.
    return new opt_t(global_options, effective, at_default);
}

void Opt::restore(const opt_t *opts)
{
#define TARVO_OPT_RESTORE_(type, name, value) \
    requested.name = opts->name; \
    at_default.name = opts->is_default.name;
    // The flags are restored as well, so the at-default rules in sync, such as the style- and
    // sigil-derived values, apply just as they did when the snapshot was made.
    TARVO_MUTABLE_OPTIONS(TARVO_OPT_RESTORE_)
#undef TARVO_OPT_RESTORE_
    dirty = true;
    sync();
}

} // namespace tarvo
