/*
 * Checks a software 80-bit floating-point type against the hardware's long double. Random operands
 * are built twice, once in each arithmetic, put through the same operation and compared bit for
 * bit after the soft result is converted back. A second test pins down signed zeros, the lowest
 * int and results in the subnormal range of double. The tests exist only where long double has a
 * 64-bit significand, since elsewhere there is nothing to compare with.
 */
#include "numbers/soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "random_values.h"

namespace {

#if LDBL_MANT_DIG == 64

// The x87 unit is the oracle: every operation, on operands that use all 64
// bits of the significand, must round to the same long double.
long double as_long_double(soft_extended a)
{
    // The significand is an integer whose top bit weighs 2^exponent, hence the 63: 1.0 is 2^63
    // with exponent 0, and 2^63 * 2^-63 = 1. Zero skips the scaling, so its exponent is never
    // looked at.
    const long double magnitude =
        a.significand == 0 ? 0.0L : std::ldexp(static_cast<long double>(a.significand), a.exponent - 63);
    // Negating after the scaling keeps the sign of a zero, so -0.0 survives the conversion.
    return a.negative ? -magnitude : magnitude;
}

bool same_bits(long double expected, soft_extended got)
{
    // Comparing bytes tells -0.0 from 0.0, which == would not; the padding after the tenth byte
    // has no defined value and must stay out.
    const long double value = as_long_double(got);
    return std::memcmp(&expected, &value, 10) == 0; // the 80 bits of the format
}

TEST(SoftExtended, RoundsEveryOperationAsTheX87UnitDoes)
{
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000000; ++i) {
        const double x = random_double(random);
        double y = random_double(random);
        if (i % 8 == 0) // near-cancellation
            y = x * (1 + static_cast<double>(static_cast<int>(random() % 3) - 1) * 1e-15);
        if (!std::isfinite(y))
            continue;
        // A dividend with a full 64-bit significand, as the conversion makes.
        const long double a = static_cast<long double>(x) / 60;
        const long double b = y;
        const soft_extended soft_a = soft_divide(soft_from_double(x), soft_from_int(60));
        const soft_extended soft_b = soft_from_double(y);
        // Checked first, so that a later mismatch points at the operation under test and not at
        // its dividend.
        ASSERT_TRUE(same_bits(a, soft_a)) << std::hexfloat << x << " / 60";
        ASSERT_TRUE(same_bits(a + b, soft_add(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        ASSERT_TRUE(same_bits(a - b, soft_subtract(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        ASSERT_TRUE(same_bits(a * b, soft_multiply(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        if (y != 0) {
            ASSERT_TRUE(same_bits(a / b, soft_divide(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        }
        ASSERT_TRUE(same_bits(std::trunc(a), soft_truncate(soft_a))) << std::hexfloat << x;
        // This rounds twice, to 64 bits in the sum and then to 53 in the cast, and the soft path
        // must take the same two steps: rounding the exact sum once can give another double.
        const double rounded = static_cast<double>(a + b);
        const double soft_rounded = soft_to_double(soft_add(soft_a, soft_b));
        ASSERT_EQ(std::memcmp(&rounded, &soft_rounded, sizeof rounded), 0) << std::hexfloat << x << " " << y;
    }
}

TEST(SoftExtended, HandlesZerosIntegersAndTinyResults)
{
    // Written as a subtraction because 2147483648 does not fit an int; this value has no positive
    // int counterpart.
    EXPECT_EQ(soft_to_double(soft_from_int(-2147483647 - 1)), -2147483648.0);
    EXPECT_EQ(soft_to_double(soft_from_int(60)), 60.0);
    EXPECT_TRUE(std::signbit(soft_to_double(soft_add(soft_from_double(-0.0), soft_from_double(-0.0)))));
    EXPECT_FALSE(std::signbit(soft_to_double(soft_add(soft_from_double(-0.0), soft_from_double(0.0)))));
    EXPECT_FALSE(std::signbit(soft_to_double(soft_subtract(soft_from_double(1.5), soft_from_double(1.5)))));
    EXPECT_TRUE(std::signbit(soft_to_double(soft_truncate(soft_from_double(-0.5)))));
    // Results below the smallest double round to nearest, ties to even.
    const double tiny[] = {DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, DBL_MIN, -DBL_TRUE_MIN};
    // With divisor 2, the smallest double gives a tie between 0 and 1 units and goes to 0, while
    // three units give 1.5 and go to 2. The negative entry must come out as -0.0, which memcmp
    // notices.
    for (const double v : tiny) {
        for (int divisor : {2, 3, 60}) {
            const double expected = static_cast<double>(static_cast<long double>(v) / divisor);
            const double got = soft_to_double(soft_divide(soft_from_double(v), soft_from_int(divisor)));
            EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << v << " / " << divisor;
        }
    }
}

#endif

} // namespace
