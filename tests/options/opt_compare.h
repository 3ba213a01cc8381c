/*
 * Test helpers for comparing option snapshots. The Enc printer lets gtest show both fields when an
 * Enc check fails. expect_same expands the option-list macros into one EXPECT_EQ per field, each
 * labelled with the field's name.
 */
#ifndef TARVO_TESTS_OPTIONS_OPT_COMPARE_H
#define TARVO_TESTS_OPTIONS_OPT_COMPARE_H

#include <gtest/gtest.h>

#include <ostream>

#include "src/options/opt.h"

namespace tarvo {

inline std::ostream &operator<<(std::ostream &os, const Enc &e)
{
    return os << "Enc{" << e.type << ", " << e.policy << "}";
}

namespace test {

// Field-by-field comparison of two snapshots, naming every field that differs.
inline void expect_same(const opt_t &a, const opt_t &b)
{
#define TARVO_TEST_SAME_(type, name, value) \
    EXPECT_EQ(a.name, b.name) << #name;
#define TARVO_TEST_SAME_FLAG_(type, name, value) \
    EXPECT_EQ(a.is_default.name, b.is_default.name) << "at default: " #name;
    TARVO_CONSTANT_OPTIONS(TARVO_TEST_SAME_)
    TARVO_MUTABLE_OPTIONS(TARVO_TEST_SAME_)
    TARVO_MUTABLE_OPTIONS(TARVO_TEST_SAME_FLAG_)
#undef TARVO_TEST_SAME_FLAG_
#undef TARVO_TEST_SAME_
}

} // namespace test
} // namespace tarvo

#endif // TARVO_TESTS_OPTIONS_OPT_COMPARE_H
