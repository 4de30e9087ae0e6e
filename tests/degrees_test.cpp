/*
 * Checks the way from a field's text to decimal degrees in stages. Fixed cases cover the whole
 * conversion, the text reader is compared with strtod, and the arithmetic on the packed number is
 * compared with a reference rule. Where long double has a 64-bit mantissa, the hardware and
 * software versions of that arithmetic are also held against each other. The generators have fixed
 * seeds, so a failing run can be repeated, and the generated comparisons demand equal results, not
 * close ones.
 */
#include "numbers/characters.h"
#include "numbers/decimal_number.h"
#include "numbers/degrees.h"
#include "numbers/x87_precision.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "random_values.h"
#include "reference_rule.h"

using parse_gps_longlat::to_decimal_degrees;

namespace {

// Rounds to six decimals as "%f" does, so cases compare as text. The text keeps a minus sign on
// zero: a result of -0.0 would print "-0.000000" and fail the "-0" case.
std::string fixed6(double value)
{
    // The largest double needs 309 digits before the point; with sign, point, six decimals and
    // terminator that makes 318 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

struct conversion_case {
    const char* field;
    const char* degrees;
};

TEST(ToDecimalDegrees, ConvertsTheNotation)
{
    // The last two digits before the point and the decimals are minutes: 3351.1234 is 33 degrees
    // and 51.1234 minutes, and 51.1234 / 60 = 0.852057. Text after the number is ignored, and a
    // field with no number gives zero.
    const conversion_case cases[] = {
        {"3351.1234,", "33.852057"},
        {"15112.3456\n", "151.205760"},
        {"", "0.000000"},
        {"   ", "0.000000"},
        {"Y", "0.000000"},
        {"12.5,60", "0.208333"},     // below 100 it is all minutes
        {"3375.0000,", "34.250000"}, // 75 minutes carry into the degrees
        {"-3351.123,", "-33.852050"},
        {"-15112.345\n", "-151.205750"},
        {"0000.0300,", "0.000500"},
        {"00000.0003\n", "0.000005"},
        {"9000.0000,", "90.000000"},
        {"18000.0000", "180.000000"},
        {"+3351.1234", "33.852057"},
        {"3.3511234e3", "33.852057"},
        {" \t3351.1234", "33.852057"},
        {"5100", "51.000000"},
        {"99", "1.650000"},
        {"-0", "0.000000"},
        // Five decimals of minutes: plain double arithmetic gives 1.125004.
        {"00107.50021", "1.125003"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixed6(to_decimal_degrees(c.field)), c.degrees) << '"' << c.field << '"';
}

TEST(ToDecimalDegrees, ExtendedPrecisionIsVisibleInTheSixthDecimal)
{
    // The reason the conversion runs in extended precision: the same steps in
    // double round this field differently.
    const double v = 107.50021;
    // The cast leaves 1 whole degree and 7.50021 minutes. In exact decimals 7.50021 / 60 is
    // 0.1250035, halfway between two six-decimal results, so the error in the last bits decides
    // which way "%f" rounds.
    const int d = static_cast<int>(v / 100);
    const double in_double = (v - d * 100) / 60 + d;
    EXPECT_EQ(fixed6(in_double), "1.125004");
    EXPECT_EQ(fixed6(to_decimal_degrees("00107.50021")), "1.125003");
}

TEST(ToDecimalDegrees, WholeDegreesBeyondAnIntAreTruncatedNotCast)
{
    // 2.2e11 / 100 is 2.2e9, past the largest 32-bit int, where a cast would be undefined.
    // 21474836480 is itself too large for an int, but its 214748364 whole degrees fit.
    const char* fields[] = {"1e20", "-1e20", "2.2e11", "-2.2e11", "1e300", "-1.7e308", "21474836480"};
    for (const char* field : fields) {
        // Read as a double and only then widened: strtold could start from a slightly different
        // number and break the exact comparison below.
        const long double v = std::strtod(field, nullptr);
        const long double d = std::trunc(v / 100.0L);
        const double expected = static_cast<double>((v - d * 100.0L) / 60.0L + d);
        const double got = to_decimal_degrees(field);
        EXPECT_TRUE(std::isfinite(got)) << field;
        EXPECT_EQ(got, expected) << field;
    }
}

// The value counts only where has_number is true; the zeros in the other rows are never compared.
struct reading_case {
    const char* text;
    bool has_number;
    double value;
};

TEST(ReadDecimalPrefix, TakesOnlyTheDecimalForm)
{
    // The two ends of the range differ: a number too large for a double is refused, while one too
    // small is accepted as zero. 1e22 is the last power of ten a double holds exactly, so 1e23
    // needs correct rounding.
    const reading_case cases[] = {
        {"12.5", true, 12.5},
        {".5", true, 0.5},
        {"5.", true, 5.0},
        {"-.5e1", true, -5.0},
        {"+7", true, 7.0},
        {" \t\n\v\f\r7", true, 7.0},
        {"12 34", true, 12.0},
        {"1.5E-3", true, 0.0015},
        {"1e", true, 1.0}, // an exponent needs a digit
        {"1e+", true, 1.0},
        {"1e+x", true, 1.0},
        {"2e3e4", true, 2000.0},
        {"0x1A", true, 0.0}, // hexadecimal is not read: the number is "0"
        {"1e-400", true, 0.0},
        {"1e-320", true, 1e-320},
        {"00000000001", true, 1.0},
        {"99999999999", true, 99999999999.0},
        {"1e22", true, 1e22},
        {"1e23", true, 1e23},
        {"123456e-30", true, 123456e-30},
        {"", false, 0},
        {"   ", false, 0},
        {".", false, 0},
        {"-", false, 0},
        {"+.e1", false, 0},
        {"--1", false, 0},
        {"e5", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"nan", false, 0},
        {"NAN(123)", false, 0},
        {"1e309", false, 0}, // too large for a double
        {"-1e999999", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -1, so a reader that reports a number without storing it fails the
        // comparison.
        double value = -1;
        std::size_t end;
        const bool has_number = read_decimal_prefix(c.text, std::strlen(c.text), &value, &end);
        EXPECT_EQ(has_number, c.has_number) << '"' << c.text << '"';
        if (c.has_number) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        }
    }
}

// Needs signbit, since -0.0 == 0.0 would hide a lost sign. The second text has a nonzero digit and
// becomes zero only by underflow, which must keep the sign as well.
TEST(ReadDecimalPrefix, KeepsTheSignOfZero)
{
    double value = 1;
    std::size_t end;
    ASSERT_TRUE(read_decimal_prefix("-0.000", 6, &value, &end));
    EXPECT_TRUE(std::signbit(value));
    ASSERT_TRUE(read_decimal_prefix("-1e-400", 7, &value, &end));
    EXPECT_TRUE(std::signbit(value));
}

TEST(ReadDecimalPrefix, StopsAtTheGivenLength)
{
    double value = 0;
    std::size_t end;
    ASSERT_TRUE(read_decimal_prefix("12345", 3, &value, &end));
    EXPECT_EQ(value, 123.0);
    EXPECT_EQ(end, 3u);
    // Only "1e" is within the length. An exponent without a digit is not part of the number, so
    // the end falls back to just after the 1.
    ASSERT_TRUE(read_decimal_prefix("1e5", 2, &value, &end));
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(end, 1u);
    EXPECT_FALSE(read_decimal_prefix("  7", 2, &value, &end));
}

// strtod, given text with no hexadecimal prefix and no letters but the
// exponent's, reads exactly the decimal form; it is the oracle here.
TEST(ReadDecimalPrefix, AgreesWithStrtodOnGeneratedText)
{
    // Digits are repeated to make them far likelier than the other characters, so that many texts
    // hold long numbers.
    const char alphabet[] = "0123456789012345678901234567890123456789..eE+- \t";
    std::mt19937_64 random(20261222);
    // The bounds are inclusive and sizeof counts the terminator, hence 2 less for the last real
    // character.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<std::size_t> pick_length(0, max_field_length);
    for (int i = 0; i < 500000; ++i) {
        char text[max_field_length + 1];
        const std::size_t length = pick_length(random);
        for (std::size_t j = 0; j < length; ++j)
            text[j] = alphabet[pick(random)];
        text[length] = '\0';

        char* end = nullptr;
        errno = 0;
        const double expected = std::strtod(text, &end);
        // The alphabet cannot spell "inf", so an infinity here means overflow, which the reader
        // must refuse though strtod consumes the text.
        const bool expected_number = end != text && !std::isinf(expected);

        double value = 0;
        std::size_t number_end;
        const bool has_number = read_decimal_prefix(text, length, &value, &number_end);
        ASSERT_EQ(has_number, expected_number) << '"' << text << '"';
        if (has_number) {
            ASSERT_EQ(number_end, static_cast<std::size_t>(end - text)) << '"' << text << '"';
            // Compares the bits, so that a zero of the wrong sign also fails.
            ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                << '"' << text << "\" read " << value << ", strtod " << expected;
        }
    }
}

// Text of the shape receivers write, digits, a point, digits, and whatever
// follows them, in every length a field can have.
TEST(ReadDecimalPrefix, AgreesWithStrtodOnFieldShapedText)
{
    const char after[] = ",\n e+-.0x";
    std::mt19937_64 random(99);
    for (int i = 0; i < 1000000; ++i) {
        char text[max_field_length + 1];
        const std::size_t length = 1 + random() % max_field_length;
        const std::size_t point = random() % (length + 1);
        // With length 10, point 4 and number_end 7 the text is four digits, a point, two digits
        // and three characters from after. When point equals length there is no point, only
        // digits. Since after holds 'e', '0' and '.', the number may run on past number_end; the
        // end expected below is therefore strtod's.
        const std::size_t number_end = point + random() % (length - point + 1);
        for (std::size_t j = 0; j < length; ++j) {
            if (j == point)
                text[j] = '.';
            else if (j < number_end)
                text[j] = static_cast<char>('0' + random() % 10);
            else
                text[j] = after[random() % (sizeof after - 1)];
        }
        text[length] = '\0';

        char* end = nullptr;
        const double expected = std::strtod(text, &end);
        // strtod reads "0x" as hexadecimal; the field reads the 0 alone.
        const bool hexadecimal = std::strstr(text, "0x") != nullptr && std::strchr(text, 'x') < end;
        if (hexadecimal)
            continue;
        double value = 0;
        std::size_t read_end;
        // The only digit that can follow an 'e' here is 0, so no exponent can carry the value to
        // infinity and the overflow check of the test above is not needed.
        ASSERT_EQ(read_decimal_prefix(text, length, &value, &read_end), end != text) << '"' << text << '"';
        if (end != text) {
            ASSERT_EQ(read_end, static_cast<std::size_t>(end - text)) << '"' << text << '"';
            ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                << '"' << text << "\" read " << value << ", strtod " << expected;
        }
    }
}

TEST(DegreesFromPacked, AgreesWithPlainExtendedArithmetic)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any_coordinate(-1e7, 1e7);
    for (int i = 0; i < 1000000; ++i) {
        const double v = any_coordinate(random);
        ASSERT_EQ(degrees_from_ddmm(v), reference_degrees(v)) << v;
    }
}

// Where a rounded quotient could carry over into the next whole degree: the
// doubles nearest to every multiple of 100 up to 10^7 and to the int limit.
TEST(DegreesFromPacked, AgreesNextToEveryWholeDegree)
{
    std::vector<double> edges;
    for (std::int64_t n = -100000; n <= 100000; ++n)
        edges.push_back(100.0 * static_cast<double>(n));
    // 64-bit, because a 32-bit counter would overflow on the increment after the last value. The
    // products stay far below 2^53 and so are exact.
    for (std::int64_t n = 2147483600; n <= 2147483647; ++n) {
        edges.push_back(100.0 * static_cast<double>(n));
        edges.push_back(-100.0 * static_cast<double>(n));
    }
    for (const double edge : edges) {
        double below = edge, above = edge;
        // Four neighbours on each side and the edge itself make nine values an edge. Around 0 the
        // neighbours are the smallest subnormals of either sign.
        for (int step = 0; step < 4; ++step) {
            below = std::nextafter(below, -HUGE_VAL);
            above = std::nextafter(above, HUGE_VAL);
            ASSERT_EQ(degrees_from_ddmm(below), reference_degrees(below)) << below;
            ASSERT_EQ(degrees_from_ddmm(above), reference_degrees(above)) << above;
        }
        ASSERT_EQ(degrees_from_ddmm(edge), reference_degrees(edge)) << edge;
    }
}

#if LDBL_MANT_DIG == 64

TEST(DegreesFromPacked, SoftwareAgreesWithHardwareOnRandomValues)
{
    std::mt19937_64 random(8);
    for (int i = 0; i < 1000000; ++i) {
        const double v = random_double(random);
        const double hardware = degrees_from_ddmm_in_hardware(v);
        const double software = degrees_from_ddmm_in_software(v);
        // Bits are compared because == would pass zeros of different sign and fail two identical
        // NaNs.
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
    // Bits 8 and 9 hold the precision: both are cleared, then 10 is set for 53 bits. The other
    // control bits stay as they were.
    const std::uint16_t double_precision = static_cast<std::uint16_t>((original & ~0x0300u) | 0x0200u);
    // The thread's x87 unit runs at 53 bits from here until the original word is loaded again.
    // Formatting and checks wait until after that, so that they neither run at the lowered
    // precision nor leave it to later tests.
    __asm__ __volatile__("fldcw %0" : : "m"(double_precision));
    // The x87 arithmetic itself, without the double-double shortcut, on a
    // value the compiler cannot fold at its own precision.
    volatile double field_value = 107.50021;
    // Must come before use_extended_precision, as it shows that the lowered setting really changes
    // the result.
    const double at_53_bits = degrees_from_ddmm_in_hardware(field_value);
    const unsigned saved = use_extended_precision();
    const double at_64_bits = degrees_from_ddmm_in_hardware(field_value);
    restore_precision(saved);
    std::uint16_t restored;
    __asm__ __volatile__("fnstcw %0" : "=m"(restored));
    __asm__ __volatile__("fldcw %0" : : "m"(original));

    char text[32];
    std::snprintf(text, sizeof text, "%f", at_53_bits);
    EXPECT_STREQ(text, "1.125004"); // what the unit gives when left at 53 bits
    std::snprintf(text, sizeof text, "%f", at_64_bits);
    EXPECT_STREQ(text, "1.125003");
    // The word put back must be the 53-bit one found on entry, not the test's original: the
    // caller's setting is restored, whatever it was.
    EXPECT_EQ(restored, double_precision);
}
#endif

#endif

} // namespace
