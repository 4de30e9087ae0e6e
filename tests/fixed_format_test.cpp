#include "fixed_format.h"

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

std::string formatted(double value)
{
    char text[max_fixed6_length];
    return std::string(text, format_fixed6(text, value));
}

std::string printf_fixed6(double value)
{
    char text[max_fixed6_length + 1];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

TEST(FormatFixed6, MatchesPrintfOnSpecialValues)
{
    const double values[] = {
        0.0, -0.0, 1.0, -1.0, 0.5, 151.20576, -33.852057, 0.0000005, 0.0000015, 0.0000025,
        0.0078125, // exactly halfway: 7812.5 millionths
        0.0234375, 1e-7, -1e-7, 999999.9999995, 4503599627370495.5, 1e15, 1e22, 1e23, 1.7e306,
        DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, std::nextafter(0.0000005, 0.0),
        std::nextafter(0.0000005, 1.0),
    };
    for (double v : values)
        EXPECT_EQ(formatted(v), printf_fixed6(v)) << v;
}

TEST(FormatFixed6, MatchesPrintfOnEveryHalfwayCaseTried)
{
    // x * 10^6 ends in exactly one half only when x = (2k+1) / 2^7.
    for (std::int64_t k = -2000000; k < 2000000; k += 7) {
        const double v = static_cast<double>(2 * k + 1) / 128;
        ASSERT_EQ(formatted(v), printf_fixed6(v)) << v;
    }
}

TEST(FormatFixed6, MatchesPrintfOnRandomDoubles)
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-400.0, 400.0);
    for (int i = 0; i < 1000000; ++i) {
        const double v = coordinate(random);
        ASSERT_EQ(formatted(v), printf_fixed6(v)) << v;
    }
    for (int i = 0; i < 300000; ++i) {
        const std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v))
            continue;
        ASSERT_EQ(formatted(v), printf_fixed6(v)) << v;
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
        ASSERT_EQ(std::string(text, format_millionths(text, value)), millionths_text(value)) << value;
    }
}

} // namespace
