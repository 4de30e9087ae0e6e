#include "output/fixed_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "millionths_text.h"

namespace {

// The formatter the program uses, and the portable one (the program's where
// the library has no floating-point to_chars), both against printf.
struct formatter {
    const char* name;
    char* (*format)(char* out, double value);
};
const formatter formatters[] = {{"format_fixed6", format_fixed6}, {"format_fixed6_portably", format_fixed6_portably}};

std::string formatted(const formatter& way, double value)
{
    // Filled first, so that a byte the formatter skips shows, whatever an
    // earlier call left in the same stack slot.
    char text[max_fixed6_length];
    std::memset(text, '#', sizeof text);
    return std::string(text, way.format(text, value));
}

std::string printf_fixed6(double value)
{
    char text[max_fixed6_length + 1];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

TEST(FormatFixed6, MatchesPrintfOnSpecialValues)
{
    // clang-format off
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 151.20576, -33.852057, 0.0000005, 0.0000015, 0.0000025,
        0.0078125, // exactly halfway: 7812.5 millionths
        0.0234375, 1e-7, -1e-7, 999999.9999995, 4503599627370495.5, 1e15, 1e22, 1e23, 1.7e306,
        DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, std::nextafter(0.0000005, 0.0),
        std::nextafter(0.0000005, 1.0), 8589934592.0, 8589934591.9999995, 4503599627370496.0,
        9007199254740993.0, 1e300, 123456789012345678901234567890.0, 0x1p-64, 0x1.fffffffffffffp-21,
        0.9999995, 0.99999949999999994, 999999.9999995, 1.5e-6, 2.5e-6,
    };
    // clang-format on
    for (const auto& way : formatters) {
        for (double v : values)
            EXPECT_EQ(formatted(way, v), printf_fixed6(v)) << way.name << ' ' << v;
    }
}

TEST(FormatFixed6, MatchesPrintfOnEveryHalfwayCaseTried)
{
    // x * 10^6 ends in exactly one half only when x = (2k+1) / 2^7.
    for (const auto& way : formatters) {
        for (std::int64_t k = -2000000; k < 2000000; k += 7) {
            const double v = static_cast<double>(2 * k + 1) / 128;
            ASSERT_EQ(formatted(way, v), printf_fixed6(v)) << way.name << ' ' << v;
        }
    }
}

TEST(FormatFixed6, MatchesPrintfOnRandomDoubles)
{
    for (const auto& way : formatters) {
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> coordinate(-400.0, 400.0);
        for (int i = 0; i < 1000000; ++i) {
            const double v = coordinate(random);
            ASSERT_EQ(formatted(way, v), printf_fixed6(v)) << way.name << ' ' << v;
        }
        for (int i = 0; i < 300000; ++i) {
            const std::uint64_t bits = random();
            double v;
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v))
                continue;
            ASSERT_EQ(formatted(way, v), printf_fixed6(v)) << way.name << ' ' << v;
        }
        // Every binary exponent, with random significands.
        for (int exponent = -1074; exponent <= 1023; ++exponent) {
            for (int i = 0; i < 20; ++i) {
                const double v = std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, exponent);
                ASSERT_EQ(formatted(way, v), printf_fixed6(v)) << way.name << ' ' << std::hexfloat << v;
            }
        }
    }
}

// Every fraction, with whole parts of each length the writer treats apart,
// and random values up to the largest.
TEST(FormatMillionths, MatchesPrintf)
{
    std::vector<std::uint64_t> values;
    for (std::uint64_t fraction = 0; fraction < 1000000; ++fraction)
        values.push_back(fraction + 7000000 * (fraction % 4 == 0) + 48000000 * (fraction % 4 == 1)
                         + 151000000 * (fraction % 4 == 2) + 12345000000 * (fraction % 4 == 3));
    const std::uint64_t edges[] = {9999999, 10000000, 99999999, 100000000, 999999999, 1000000000, ~std::uint64_t{0}};
    values.insert(values.end(), std::begin(edges), std::end(edges));
    std::mt19937_64 random(43);
    for (int i = 0; i < 100000; ++i)
        values.push_back(random() >> (random() % 64));
    for (const std::uint64_t value : values) {
        char text[max_fixed6_length];
        std::memset(text, '#', sizeof text);
        ASSERT_EQ(std::string(text, format_millionths(text, value)), millionths_text(value)) << value;
    }
}

} // namespace
