// Located messages, the free error routines and the version routines: exact
// bytes on the standard streams.

#include "src/msg/msg.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/msg/run_child.h"

namespace tarvo {
namespace {

using test::child_result_t;
using test::run_child;
using test::stderr_of;

// A Msg built with no arguments is expected to name no files, use the colon style, hold a Warn
// whose msg member points back at this very object, and start with no error recorded.
TEST(Msg, FreshHasNoFilesColonStyleAndWarningsOff)
{
    Msg msg;
    EXPECT_TRUE(msg.filenames.empty());
    EXPECT_EQ(msg.location_format, uint32_t(Msg::LOCFMT_COLON));
    EXPECT_EQ(&msg.warn.msg, &msg);
    EXPECT_FALSE(msg.warn.error());
    // Walks every type index from 0 up to Warn::TYPES: each mask must start at zero, so no warning
    // is set.
    for (uint32_t t = 0; t < Warn::TYPES; ++t) {
        EXPECT_EQ(msg.warn.masks[t], 0u);
        EXPECT_FALSE(msg.warn.is_set(static_cast<Warn::type_t>(t)));
    }
}

// One row of the located-error table: the style, the location, and the exact text of standard
// error.
struct located_case_t {
    uint32_t format;
    loc_t loc;
    const char *expect;  // the whole of standard error
};

TEST(Msg, LocatedErrorInEveryStyle)
{
    // In loc_t the first two numbers print as line and column and the third picks a file name: 1
    // gives "b.re" and 0 gives "a.re". Any style other than colon or paren drops the location. An
    // index of 2 is past the two names, so it also drops it.
    const located_case_t cases[] = {
        {Msg::LOCFMT_COLON, loc_t(3, 7, 1), "b.re:3:7: error: bad 42 here\n"},
        {Msg::LOCFMT_PAREN, loc_t(3, 7, 1), "b.re(3,7): error: bad 42 here\n"},
        {Msg::LOCFMT_COLON, loc_t(0, 0, 0), "a.re:0:0: error: bad 42 here\n"},
        {Msg::LOCFMT_PAREN, loc_t(4294967295u, 1, 0),
            "a.re(4294967295,1): error: bad 42 here\n"},
        // Any other style prints no location.
        {2, loc_t(3, 7, 1), "error: bad 42 here\n"},
        {0xFFFFFFFFu, loc_t(3, 7, 1), "error: bad 42 here\n"},
        // A file index outside the list names no file: no location at all.
        {Msg::LOCFMT_COLON, loc_t(3, 7, 2), "error: bad 42 here\n"},
        {Msg::LOCFMT_PAREN, NOWHERE, "error: bad 42 here\n"},
        {Msg::LOCFMT_COLON, NOWHERE, "error: bad 42 here\n"},
    };
    for (const located_case_t &c : cases) {
        SCOPED_TRACE(c.expect);
        std::string out;
        // Each case runs in its own child, so standard error is captured byte for byte for that
        // case alone. Standard output must stay empty.
        const std::string err = stderr_of([&c] {
            Msg msg;
            msg.filenames.push_back("a.re");
            msg.filenames.push_back("b.re");
            msg.location_format = c.format;
            // The text is printf-style: "bad %d %s" with 42 and "here" gives "bad 42 here".
            msg.error(c.loc, "bad %d %s", 42, "here");
        }, &out);
        EXPECT_EQ(err, c.expect);
        EXPECT_EQ(out, "");
    }
}

// Without file names, even loc_t(1, 1, 0) prints no location. A warning with its error flag true
// prints "error:" and the tag "[-Werror-x]".
TEST(Msg, NowhereWithNoFileNames)
{
    // The library's own setting: no file names and its parser's locations.
    EXPECT_EQ(stderr_of([] {
        Msg msg;
        msg.error(NOWHERE, "%s", "empty character class");
        msg.warning("x", NOWHERE, false, "w%d", 1);
        msg.warning("x", loc_t(1, 1, 0), true, "e");
    }), "error: empty character class\n"
        "warning: w1 [-Wx]\n"
        "error: e [-Werror-x]\n");
}

// warning_start writes the location and "warning: " or "error: ". warning_end adds " [-Wname]" or
// " [-Werror-name]" and the newline, with no tag for a null name. The empty body explains the
// doubled space. A style change takes effect at the next start.
TEST(Msg, WarningPieces)
{
    EXPECT_EQ(stderr_of([] {
        Msg msg;
        msg.filenames.push_back("f");
        msg.warning_start(loc_t(1, 2, 0), false);
        msg.warning_end(nullptr, false);
        msg.warning_start(loc_t(1, 2, 0), true);
        msg.warning_end(nullptr, true);
        msg.warning_start(loc_t(1, 2, 0), false);
        msg.warning_end("name", false);
        msg.location_format = Msg::LOCFMT_PAREN;
        msg.warning_start(loc_t(1, 2, 0), true);
        msg.warning_end("name", true);
        msg.warning("kind", loc_t(5, 6, 0), false, "%u-%s", 7u, "x");
        msg.warning(nullptr, loc_t(5, 6, 0), true, "plain");
    }), "f:1:2: warning: \n"
        "f:1:2: error: \n"
        "f:1:2: warning:  [-Wname]\n"
        "f(1,2): error:  [-Werror-name]\n"
        "f(5,6): warning: 7-x [-Wkind]\n"
        "f(5,6): error: plain\n");
}

TEST(Msg, FreeErrors)
{
    // Free errors print "tarvo: error: " with no location. An empty text still ends with the
    // newline.
    EXPECT_EQ(stderr_of([] { error("%s %u", "bad", 5u); }), "tarvo: error: bad 5\n");
    EXPECT_EQ(stderr_of([] { error("%s", ""); }), "tarvo: error: \n");
    EXPECT_EQ(stderr_of([] { error_arg("-o"); }),
        "tarvo: error: expected argument to option -o\n");
}

// The result is empty for an empty name; otherwise it ends with a space, so it can go straight in
// front of more text.
TEST(Msg, Incond)
{
    EXPECT_EQ(incond(""), "");
    EXPECT_EQ(incond("c"), "in condition 'c' ");
    EXPECT_EQ(incond("INITIAL"), "in condition 'INITIAL' ");
}

// version writes only standard output. vernum must end its child with status 0 after printing
// 020101, the six-digit form of 2.1.1.
TEST(Msg, VersionRoutinesWriteStandardOutput)
{
    std::string out;
    EXPECT_EQ(stderr_of([] { version(); }, &out), "");
    EXPECT_EQ(out, "tarvo 2.1.1\n");

    const child_result_t r = run_child([] { vernum(); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "020101\n");
    EXPECT_EQ(r.err, "");

    // The usage text itself is not pinned: it only has to be non-empty standard output ending in a
    // newline.
    EXPECT_EQ(stderr_of([] { usage(); }, &out), "");
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
}

} // namespace
} // namespace tarvo
