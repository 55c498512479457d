/*
 * Checks the numeric helpers of qelUtilities against fixed tables: FormatNumber text at a given
 * count of significant digits, RoundMantissa, TruncateDecimals, and ReduceCommonFactors on
 * unsigned pairs. Each formatting case runs through both the returning form and the form that
 * fills an existing string, so the two must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/Utilities.h"

TEST(UtilitiesNumber, FormatNumberGolden) {
    struct Case {
        double value;
        int digits;
        const char16_t* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {2, 15, u"2.0"},
        {1.5, 15, u"1.5"},
        {-0.25, 15, u"-0.25"},
        {1e20, 15, u"1E20"},
        {1.5e-20, 15, u"1.5E-20"},
        {0, 15, u"0.0"},
        {-0.0, 15, u"0.0"},
        {0.000001234, 15, u"0.000001234"},
        {1e10, 15, u"10000000000.0"},
        {1234567.8, 5, u"1.2346E6"},
        {0.0012346, 5, u"1.2346E-3"},
        {-1234567.8, 5, u"-1.2346E6"},
        {0.1, 15, u"0.1"},
        {1.0 / 3, 15, u"0.333333333333333"},
        {2.0 / 3, 15, u"0.666666666666667"},
        {100, 15, u"100.0"},
        {123456789012345.0, 15, u"123456789012345.0"},
        {1234567890123456.0, 15, u"1.23456789012346E15"},
        {9.9999999, 3, u"10.0"},
        {99999.9, 3, u"1E5"},
        {1e-300, 15, u"1E-300"},
        {1.7976931348623157e308, 15, u"1.79769313486232E308"},
        {std::nan(""), 15, u"NaN"},
        {inf, 15, u"Infinity"},
        {-inf, 15, u"-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qelUtilities::FormatNumber(c.value, c.digits), c.text) << c.value;
        // Starting from "old" makes a writer that appended instead of replacing fail.
        plat::String out(u"old");
        qelUtilities::FormatNumber(out, c.value, c.digits);
        EXPECT_EQ(out, c.text);
    }
    // Out-of-range digit counts are clamped rather than misused.
    EXPECT_EQ(qelUtilities::FormatNumber(2.7, 0), u"3.0");
    // 2.7 becoming 3.0 shows a count of 0 acting as one significant digit.
    EXPECT_EQ(qelUtilities::FormatNumber(0.5, 100), u"0.5");
}

TEST(UtilitiesNumber, RoundingHelpers) {
    // The mantissa in [0.5, 1) is rounded to seven decimals: 0.1 + 0.2 has mantissa
    // 0.6000000000000001, which becomes 0.6, giving back 0.3.
    EXPECT_DOUBLE_EQ(qelUtilities::RoundMantissa(0.1 + 0.2), 0.3 + 0.0);
    EXPECT_EQ(qelUtilities::RoundMantissa(0.0), 0.0);
    EXPECT_EQ(qelUtilities::RoundMantissa(1.0), 1.0);
    EXPECT_EQ(qelUtilities::RoundMantissa(-1.0), -1.0);
    // The mantissa of 1/3 is 2/3, which rounds to 0.6666667.
    EXPECT_DOUBLE_EQ(qelUtilities::RoundMantissa(1.0 / 3), 0.6666667 / 2);
    EXPECT_DOUBLE_EQ(qelUtilities::RoundMantissa(-1.0 / 3), -0.6666667 / 2);
    EXPECT_TRUE(std::isinf(qelUtilities::RoundMantissa(std::numeric_limits<double>::infinity())));

    // Nine decimals are kept, cut toward zero for negatives as well.
    EXPECT_DOUBLE_EQ(qelUtilities::TruncateDecimals(1.23456789123), 1.234567891);
    EXPECT_DOUBLE_EQ(qelUtilities::TruncateDecimals(-1.23456789123), -1.234567891);
    EXPECT_EQ(qelUtilities::TruncateDecimals(1e300), 1e300);  // no overflow to infinity
    EXPECT_EQ(qelUtilities::TruncateDecimals(-1e305), -1e305);
}

TEST(UtilitiesNumber, ReduceCommonFactors) {
    struct Case {
        uint32_t a, b, ra, rb;
    };
    // Common factors go only in the listed cases: 121/22 loses 11 and 4294967295/5 loses 5, yet
    // 13/26 stays; a 0 on one side turns the other into 1, and 0/0 stays.
    const Case cases[] = {
        {12, 18, 2, 3},   {7, 7, 1, 1},       {13, 13, 1, 1},  {0, 0, 0, 0},
        {0, 6, 0, 1},     {6, 0, 1, 0},       {13, 26, 13, 26},  {1000, 10, 100, 1},
        {121, 22, 11, 2}, {4294967295u, 5, 858993459u, 1}, {17, 19, 17, 19},
    };
    for (const auto& c : cases) {
        uint32_t a = c.a, b = c.b;
        qelUtilities::ReduceCommonFactors(a, b);
        EXPECT_EQ(a, c.ra) << c.a << "/" << c.b;
        EXPECT_EQ(b, c.rb) << c.a << "/" << c.b;
    }
}
