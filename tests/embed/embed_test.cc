// libtarvo and the C library's POSIX regex functions in one process.
//
// This binary links the shared libtarvo and a shared library that calls the
// C library's regcomp, regexec and regfree on patterns with anchors, which
// libtarvo rejects, and with the C library's regex_t and regmatch_t. Were
// libtarvo to export the plain names, the other library's calls would land
// in it: the anchored pattern would end the process, and the records would
// not fit. GoogleTest's own regular expressions (the death test's pattern
// below) use the C library too.
//
// Expected offsets follow from the matching rules: POSIX leftmost-longest
// with earlier groups longest first, or leftmost-greedy alternation.

#include <dlfcn.h>
#include <stdint.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/embed/libc_user.h"
#include "tests/embed/tarvo_side.h"

namespace {

using namespace tarvo::test;

TEST(Embed, CLibraryUserGetsTheCLibrary)
{
    const struct { const char *subject; int expect; } words[] = {
        {"abc", 1}, {"z", 1}, {"", 0}, {"abc1", 0}, {"Abc", 0}, {"ab c", 0},
    };
    for (const auto &w : words) {
        SCOPED_TRACE(w.subject);
        EXPECT_EQ(w.expect, libc_user_is_word(w.subject));
    }

    // The C library's regmatch_t has int offsets; libtarvo's are 64-bit.
    int offsets[6] = {-7, -7, -7, -7, -7, -7};
    ASSERT_EQ(1, libc_user_key_value("key=42", offsets));
    const int expect[6] = {0, 6, 0, 3, 4, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expect[i], offsets[i]) << "offset " << i;
    EXPECT_EQ(0, libc_user_key_value("key=", offsets));
}

TEST(Embed, BothLibrariesInTurn)
{
    // POSIX: (ab)(c)(d), the first group as long as possible; leftmost
    // greedy: the first alternative a, then bcd, then an empty d*.
    const struct { int flags; int64_t expect[8]; } rows[] = {
        {0, {0, 4, 0, 2, 2, 3, 3, 4}},
        {NFA, {0, 4, 0, 2, 2, 3, 3, 4}},
        {LEFTMOST, {0, 4, 0, 1, 1, 4, 4, 4}},
        {NFA | LEFTMOST, {0, 4, 0, 1, 1, 4, 4, 4}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.flags);
        EXPECT_EQ(1, libc_user_is_word("abcd"));
        int64_t got[8] = {};
        ASSERT_EQ(0, tarvo_match("(a|ab)(c|bcd)(d*)", r.flags, "abcd", 4, got));
        for (int i = 0; i < 8; ++i) EXPECT_EQ(r.expect[i], got[i]) << "offset " << i;
        EXPECT_EQ(NOMATCH, tarvo_match("(a|ab)(c|bcd)(d*)", r.flags, "abd", 4, got));
        EXPECT_EQ(0, libc_user_is_word("ab1"));
    }
}

TEST(EmbedDeathTest, LibtarvoStillRejectsAnchors)
{
    // The C library accepts the pattern; libtarvo ends the process with its
    // message. The pattern of the expectation is matched by GoogleTest with
    // the C library's regcomp.
    EXPECT_EQ(1, libc_user_is_word("abc"));
    EXPECT_EXIT(tarvo_compile("^[a-z]+$"), testing::ExitedWithCode(1),
                "^tarvo: error: anchors are not supported\nsyntax error \\(on RE \\^\\[a-z\\]\\+\\$\\)$");
}

TEST(Embed, PlainNamesResolveToTheCLibrary)
{
    void *plain = dlsym(RTLD_DEFAULT, "regcomp");
    ASSERT_NE(nullptr, plain);
    Dl_info plain_info, tarvo_info;
    ASSERT_NE(0, dladdr(plain, &plain_info));
    ASSERT_NE(0, dladdr(tarvo_regcomp_address(), &tarvo_info));
    EXPECT_NE(plain_info.dli_fbase, tarvo_info.dli_fbase)
        << "regcomp resolves to " << plain_info.dli_fname;
    for (const char *name : {"regcomp", "regexec", "regfree", "regparse", "regtstring",
                             "regfreesub"}) {
        SCOPED_TRACE(name);
        void *sym = dlsym(RTLD_DEFAULT, name);
        Dl_info info;
        if (sym && dladdr(sym, &info)) {
            EXPECT_NE(tarvo_info.dli_fbase, info.dli_fbase);
        }
    }
}

} // namespace
