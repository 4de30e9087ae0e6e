#include "soft_extended.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "field_conversion.h"

namespace {

#if LDBL_MANT_DIG == 64

// The x87 unit is the oracle: every operation, on operands that use all 64
// bits of the significand, must round to the same long double.
long double as_long_double(soft_extended a)
{
    const long double magnitude = a.significand == 0 ? 0.0L : std::ldexp(static_cast<long double>(a.significand), a.exponent - 63);
    return a.negative ? -magnitude : magnitude;
}

bool same_bits(long double expected, soft_extended got)
{
    const long double value = as_long_double(got);
    return std::memcmp(&expected, &value, 10) == 0; // the 80 bits of the format
}

double random_double(std::mt19937_64& random)
{
    for (;;) {
        std::uint64_t bits = random();
        if (random() % 2 != 0) // mostly moderate exponents, sometimes any
            bits = (bits & 0x800fffffffffffffu) | static_cast<std::uint64_t>(1023 + static_cast<int>(random() % 80) - 40) << 52;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            return value;
    }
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
        ASSERT_TRUE(same_bits(a, soft_a)) << std::hexfloat << x << " / 60";
        ASSERT_TRUE(same_bits(a + b, soft_add(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        ASSERT_TRUE(same_bits(a - b, soft_subtract(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        ASSERT_TRUE(same_bits(a * b, soft_multiply(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        if (y != 0) {
            ASSERT_TRUE(same_bits(a / b, soft_divide(soft_a, soft_b))) << std::hexfloat << x << " " << y;
        }
        ASSERT_TRUE(same_bits(std::trunc(a), soft_truncate(soft_a))) << std::hexfloat << x;
        const double rounded = static_cast<double>(a + b);
        const double soft_rounded = soft_to_double(soft_add(soft_a, soft_b));
        ASSERT_EQ(std::memcmp(&rounded, &soft_rounded, sizeof rounded), 0) << std::hexfloat << x << " " << y;
    }
}

TEST(SoftExtended, HandlesZerosIntegersAndTinyResults)
{
    EXPECT_EQ(soft_to_double(soft_from_int(-2147483647 - 1)), -2147483648.0);
    EXPECT_EQ(soft_to_double(soft_from_int(60)), 60.0);
    EXPECT_TRUE(std::signbit(soft_to_double(soft_add(soft_from_double(-0.0), soft_from_double(-0.0)))));
    EXPECT_FALSE(std::signbit(soft_to_double(soft_add(soft_from_double(-0.0), soft_from_double(0.0)))));
    EXPECT_FALSE(std::signbit(soft_to_double(soft_subtract(soft_from_double(1.5), soft_from_double(1.5)))));
    EXPECT_TRUE(std::signbit(soft_to_double(soft_truncate(soft_from_double(-0.5)))));
    // Results below the smallest double round to nearest, ties to even.
    const double tiny[] = {DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, DBL_MIN, -DBL_TRUE_MIN};
    for (const double v : tiny) {
        for (int divisor : {2, 3, 60}) {
            const double expected = static_cast<double>(static_cast<long double>(v) / divisor);
            const double got = soft_to_double(soft_divide(soft_from_double(v), soft_from_int(divisor)));
            EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << v << " / " << divisor;
        }
    }
}

TEST(DegreesFromPacked, SoftwareAgreesWithHardwareOnRandomValues)
{
    std::mt19937_64 random(8);
    for (int i = 0; i < 1000000; ++i) {
        const double v = random_double(random);
        const double hardware = degrees_from_packed_in_hardware(v);
        const double software = degrees_from_packed_in_software(v);
        ASSERT_EQ(std::memcmp(&hardware, &software, sizeof v), 0) << std::hexfloat << v;
    }
}

#if !SOFTWARE_EXTENDED_PRECISION && (defined(__x86_64__) || defined(__i386__))
// Windows runtimes and libraries may leave the x87 unit at 53-bit precision;
// the conversion must not depend on it.
TEST(UseExtendedPrecision, MendsAControlWordLeftAt53Bits)
{
    std::uint16_t original;
    __asm__ __volatile__("fnstcw %0" : "=m"(original));
    const std::uint16_t double_precision = static_cast<std::uint16_t>((original & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(double_precision));
    // The x87 arithmetic itself, without the double-double shortcut, on a
    // value the compiler cannot fold at its own precision.
    volatile double field_value = 107.50021;
    const double at_53_bits = degrees_from_packed_in_hardware(field_value);
    const unsigned saved = use_extended_precision();
    const double at_64_bits = degrees_from_packed_in_hardware(field_value);
    restore_precision(saved);
    std::uint16_t restored;
    __asm__ __volatile__("fnstcw %0" : "=m"(restored));
    __asm__ __volatile__("fldcw %0" : : "m"(original));

    char text[32];
    std::snprintf(text, sizeof text, "%f", at_53_bits);
    EXPECT_STREQ(text, "1.125004"); // what the unit gives when left at 53 bits
    std::snprintf(text, sizeof text, "%f", at_64_bits);
    EXPECT_STREQ(text, "1.125003");
    EXPECT_EQ(restored, double_precision);
}
#endif

#endif

} // namespace
