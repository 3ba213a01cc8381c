// The checks of the option builder: a bad combination prints its one message
// on standard error and ends the process with status 1; a good one passes.

#include "src/options/opt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "src/msg/msg.h"
#include "tests/msg/run_child.h"

namespace tarvo {
namespace {

using test::child_result_t;
using test::run_child;

// One row of the check table. con, which may be empty, adjusts the constant options before the
// builder is made over them. set makes the requests. message is the expected text without the
// "tarvo: error: " prefix and the newline, which both tests add.
struct check_case_t {
    const char *what;
    std::function<void(conopt_t &)> con;
    std::function<void(Opt &)> set;
    bool fix;             // run fix_global_and_defaults first
    const char *message;  // nullptr: the snapshot succeeds
};

// Messages shared by several rows, kept exactly as the checks print them.
const char *const EOF_BOUND = "EOF exceeds maximum code unit value for given encoding";
const char *const SENTINEL_BOUND =
    "sentinel exceeds maximum code unit value for given encoding";
const char *const SENTINEL_NOT_NEEDED = "tarvo:sentinel configuration is not needed in "
    "the presence of bounds checking or EOF rule";
const char *const EOF_BG = "configuration 'tarvo:eof' cannot be used with options -b, "
    "--bit-vectors and -g, --computed gotos";

// Builds a request that picks an encoding and then sets EOF. Both values are captured by copy, so
// the function can live in the static table and run once per test.
std::function<void(Opt &)> eof_in(Enc::type_t type, uint32_t eof)
{
    return [type, eof](Opt &o) {
        o.set_encoding(type);
        o.set_eof(eof);
    };
}

// Like eof_in, but turns fill off first. The "sentinel with fill" row shows that a sentinel with
// fill on fails as not needed, so this way only the bound check can fail.
std::function<void(Opt &)> sentinel_in(Enc::type_t type, uint32_t sentinel)
{
    return [type, sentinel](Opt &o) {
        o.set_encoding(type);
        o.set_fill_use(false);
        o.set_sentinel(sentinel);
    };
}

// A function-local static built on the first call. Both table tests walk the same rows, and the
// process-ending test and the throwing test must agree on every row.
const std::vector<check_case_t> &check_cases()
{
    static const std::vector<check_case_t> cases = {
        {"library defaults", nullptr, [](Opt &) {}, false, nullptr},
        {"library requests", nullptr,
            [](Opt &o) {
                // POSIX syntax and semantics requested together pass every check.
                o.set_posix_syntax(true);
                o.set_posix_semantics(true);
            }, false, nullptr},

        // EOF against the code-unit bound of each encoding.
        {"EOF 255 in UTF-8", nullptr, eof_in(Enc::UTF8, 255), false, nullptr},
        {"EOF 256 in UTF-8", nullptr, eof_in(Enc::UTF8, 256), false, EOF_BOUND},
        {"EOF 255 in ASCII", nullptr, eof_in(Enc::ASCII, 255), false, nullptr},
        {"EOF 256 in EBCDIC", nullptr, eof_in(Enc::EBCDIC, 256), false, EOF_BOUND},
        {"EOF 0xFFFF in UCS-2", nullptr, eof_in(Enc::UCS2, 0xFFFF), false, nullptr},
        {"EOF 0x10000 in UTF-16", nullptr, eof_in(Enc::UTF16, 0x10000), false, EOF_BOUND},
        {"EOF 0x10FFFF in UTF-32", nullptr, eof_in(Enc::UTF32, 0x10FFFF), false, nullptr},
        {"EOF 0x110000 in UTF-32", nullptr, eof_in(Enc::UTF32, 0x110000), false, EOF_BOUND},
        {"EOF 0xFFFFFFFF in UTF-32", nullptr, eof_in(Enc::UTF32, 0xFFFFFFFF), false,
            EOF_BOUND},
        {"EOF in an unknown encoding", nullptr, eof_in(static_cast<Enc::type_t>(6), 0),
            false, EOF_BOUND},
        {"EOF in the largest unknown encoding", nullptr,
            eof_in(static_cast<Enc::type_t>(0xFFFFFFFF), 0), false, EOF_BOUND},
        {"EOF with bit vectors", nullptr,
            [](Opt &o) {
                // EOF 0 fits any encoding, so the failure here comes only from combining EOF with
                // bit vectors.
                o.set_eof(0);
                o.set_bFlag(true);
            }, false, EOF_BG},
        {"EOF with computed gotos", nullptr,
            [](Opt &o) {
                o.set_eof(300);  // the first failing check wins
                o.set_gFlag(true);
            }, false, EOF_BG},
        {"EOF without the fill check", nullptr,
            [](Opt &o) {
                // With fill in use, turning its check off fails when EOF is set. The next row
                // turns fill off as well and passes.
                o.set_eof(0);
                o.set_fill_check(false);
            }, false, "YYFILL check is necessary if EOF rule is used"},
        {"EOF without fill: the fill check returns to its default", nullptr,
            [](Opt &o) {
                o.set_eof(0);
                o.set_fill_use(false);
                o.set_fill_check(false);
            }, false, nullptr},
        {"EOF reset", nullptr,
            [](Opt &o) {
                // reset_eof drops the earlier EOF of 1000, so no bound check fails.
                o.set_eof(1000);
                o.reset_eof();
            }, false, nullptr},

        // Sentinel.
        {"sentinel with fill", nullptr, [](Opt &o) { o.set_sentinel(0); }, false,
            SENTINEL_NOT_NEEDED},
        {"sentinel 255 in ASCII", nullptr, sentinel_in(Enc::ASCII, 255), false, nullptr},
        {"sentinel 256 in ASCII", nullptr, sentinel_in(Enc::ASCII, 256), false,
            SENTINEL_BOUND},
        {"sentinel 0xFFFF in UTF-16", nullptr, sentinel_in(Enc::UTF16, 0xFFFF), false,
            nullptr},
        {"sentinel 0x10000 in UCS-2", nullptr, sentinel_in(Enc::UCS2, 0x10000), false,
            SENTINEL_BOUND},
        {"sentinel 256 in UTF-8", nullptr, sentinel_in(Enc::UTF8, 256), false,
            SENTINEL_BOUND},
        {"sentinel in an unknown encoding", nullptr,
            sentinel_in(static_cast<Enc::type_t>(6), 0), false, SENTINEL_BOUND},
        {"sentinel with EOF", nullptr,
            [](Opt &o) {
                // With EOF set, even a sentinel with fill off is reported as not needed rather
                // than checked against a bound.
                o.set_fill_use(false);
                o.set_eof(0);
                o.set_sentinel(1);
            }, false, SENTINEL_NOT_NEEDED},
        {"bad EOF before bad sentinel", nullptr,
            [](Opt &o) {
                // When both values would fail, the EOF message is expected, so the EOF bound is
                // checked before the sentinel.
                o.set_eof(256);
                o.set_sentinel(256);
            }, false, EOF_BOUND},

        // Output targets and languages.
        {"skeleton in C", [](conopt_t &c) { c.output_target = TARGET_SKELETON; },
            [](Opt &) {}, false, nullptr},
        {"skeleton in Go",
            [](conopt_t &c) {
                // With fix off, the default C API and computed gotos would also fail for Go. The
                // skeleton message is still expected, so that check comes ahead of both.
                c.output_target = TARGET_SKELETON;
                c.output_language = LANG_GO;
            },
            [](Opt &o) { o.set_gFlag(true); }, false,
            "skeleton is not supported for non-C language backends"},
        {"Go with the default API", [](conopt_t &c) { c.output_language = LANG_GO; },
            [](Opt &) {}, false,
            "default C API is not supported for the Go backend, as Go has no pointer "
            "arithmetics"},
        {"Go after fixing the defaults", [](conopt_t &c) { c.output_language = LANG_GO; },
            [](Opt &) {}, true, nullptr},
        {"Go with computed gotos", [](conopt_t &c) { c.output_language = LANG_GO; },
            [](Opt &o) {
                // The fix step clears the default-API failure, as the two rows above show.
                // Computed gotos then fail first, ahead of the case ranges also requested.
                o.set_gFlag(true);
                o.set_case_ranges(true);
            }, true,
            "-g, --computed-gotos option is not supported for the Go backend, as Go does "
            "not have computed goto"},
        {"Go with case ranges", [](conopt_t &c) { c.output_language = LANG_GO; },
            [](Opt &o) {
                // A custom input API avoids the default-API failure without the fix step, leaving
                // case ranges as the first failure.
                o.set_input_api(INPUT_CUSTOM);
                o.set_case_ranges(true);
            }, false,
            "--case-ranges option is not supported for the Go backend, as Go has no case "
            "ranges"},
        {"non-code output in Go",
            [](conopt_t &c) {
                c.output_target = TARGET_OTHER;
                c.output_language = LANG_GO;
            },
            [](Opt &o) { o.set_input_api(INPUT_CUSTOM); }, false,
            // The output target puts the input API back to its default.
            "default C API is not supported for the Go backend, as Go has no pointer "
            "arithmetics"},

        // Constant options.
        {"TDFA(0) with staDFA",
            [](conopt_t &c) {
                // Setting both constant options fails; the next row shows that turning lookahead
                // off alone passes.
                c.tdfa_lookahead = false;
                c.stadfa = true;
            },
            [](Opt &) {}, false, "cannot combine TDFA(0) and staDFA"},
        {"TDFA(0) alone", [](conopt_t &c) { c.tdfa_lookahead = false; },
            [](Opt &) {}, false, nullptr},
        {"storable state without fill", [](conopt_t &c) { c.storable_state = true; },
            [](Opt &o) { o.set_fill_use(false); }, false,
            "storable state requires YYFILL to be enabled"},
        {"storable skeleton without fill: fill returns to its default",
            [](conopt_t &c) {
                // The same fill-off request that fails with storable state alone passes once the
                // target is the skeleton.
                c.output_target = TARGET_SKELETON;
                c.storable_state = true;
            },
            [](Opt &o) { o.set_fill_use(false); }, false, nullptr},
        {"dependency file without output file",
            [](conopt_t &c) { c.dep_file = "x.d"; },
            [](Opt &) {}, true, "cannot generate dep file, output file not specified"},
        {"dependency file with output file",
            [](conopt_t &c) {
                // Both dependency-file rows run the fix step first; only the output file name
                // separates failure from success.
                c.dep_file = "x.d";
                c.output_file = "x.c";
            },
            [](Opt &) {}, true, nullptr},
    };
    return cases;
}

// Builds the options of a case and takes (and drops) their snapshot.
void take_snapshot(const check_case_t &c)
{
    // The constant options are adjusted before the builder is made over them. The fix step, when
    // asked, comes after the requests and before the snapshot.
    conopt_t con;
    if (c.con) c.con(con);
    Opt opt(con);
    c.set(opt);
    if (c.fix) opt.fix_global_and_defaults();
    // On success the snapshot is deleted at once, since only whether the checks passed matters. A
    // failing check exits or throws before this delete runs.
    delete opt.snapshot();
}

// A failed check exits the process, so each row runs in a forked child. The child must end through
// exit: status 1 with the one message line on failure, status 0 with nothing on success, and
// nothing on standard output either way.
TEST(OptChecksDeathTest, FirstFailedCheckEndsTheProcess)
{
    for (const check_case_t &c : check_cases()) {
        SCOPED_TRACE(c.what);
        const child_result_t r = run_child([&c] { take_snapshot(c); });
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.out, "");
        if (c.message == nullptr) {
            EXPECT_EQ(r.exit_status, 0);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exit_status, 1);
            EXPECT_EQ(r.err, std::string("tarvo: error: ") + c.message + "\n");
        }
    }
}

// The same table inside a diagnostics capture: a failed check records the
// same bytes and ends the compile by throwing instead of exiting.
TEST(OptChecks, CapturedCheckThrowsTheSameText)
{
    for (const check_case_t &c : check_cases()) {
        SCOPED_TRACE(c.what);
        char buf[512];
        // Under a capture, a failing check writes its message into buf and throws compile_error
        // with fault BAD_PATTERN instead of exiting, so every row runs in this process.
        diag_capture_t capture(buf, sizeof(buf));
        bool thrown = false;
        try {
            take_snapshot(c);
        } catch (const compile_error &e) {
            thrown = true;
            EXPECT_EQ(static_cast<int>(e.fault), static_cast<int>(fault_t::BAD_PATTERN));
        }
        if (c.message == nullptr) {
            EXPECT_FALSE(thrown);
            // The test never clears buf, so the capture itself must leave an empty string when
            // nothing was recorded.
            EXPECT_STREQ(buf, "");
        } else {
            EXPECT_TRUE(thrown);
            EXPECT_EQ(std::string(buf), std::string("tarvo: error: ") + c.message + "\n");
        }
    }
}

// A snapshot that passed under the default constant options (fill off with a sentinel) is restored
// into a builder whose constant options demand fill. restore must run the checks again and fail.
TEST(OptChecksDeathTest, RestoreRunsTheChecks)
{
    conopt_t con;
    Opt opt(con);
    opt.set_fill_use(false);
    opt.set_sentinel(0);
    const opt_t *o = opt.snapshot();

    // The same requests over constant options that demand fill.
    conopt_t storable;
    storable.storable_state = true;
    // EXPECT_EXIT runs the block in a death-test child. The ^ and $ anchors require standard error
    // to be exactly that one line.
    EXPECT_EXIT({
        Opt other(storable);
        other.restore(o);
    }, testing::ExitedWithCode(1),
        "^tarvo: error: storable state requires YYFILL to be enabled\n$");
    // The parent still owns the snapshot, so it deletes it after the child has ended.
    delete o;
}

} // namespace
} // namespace tarvo
