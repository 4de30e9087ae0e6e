#include "field_conversion.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The fast path below relies on double operations being rounded once, to a
// double; x87 excess precision would round twice.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use excess precision");
static_assert(LDBL_MANT_DIG == 64, "the conversion needs an 80-bit extended long double");

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Every power of ten up to 10^22 is exact in a double (5^22 < 2^53).
constexpr double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int max_exact_power = 22;

} // namespace

bool read_decimal_prefix(const char* text, std::size_t length, double* value)
{
    const char* p = text;
    const char* const end = text + length;
    while (p < end && is_white_space(*p))
        ++p;
    const char* const number_start = p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // A field holds at most 11 digits, so the significand is exact in a
    // uint64_t and below 2^53, exact in a double too.
    std::uint64_t significand = 0;
    int digit_count = 0;
    int exponent = 0;
    for (; p < end && is_digit(*p); ++p, ++digit_count)
        significand = significand * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p, ++digit_count, --exponent)
            significand = significand * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digit_count == 0)
        return false;

    // The exponent belongs to the number only when at least one digit follows
    // the 'e' and its sign. A field is too short for it to overflow an int.
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q < end && (*q == '+' || *q == '-')) {
            exponent_negative = *q == '-';
            ++q;
        }
        if (q < end && is_digit(*q)) {
            int written = 0;
            for (; q < end && is_digit(*q); ++q)
                written = written * 10 + (*q - '0');
            exponent += exponent_negative ? -written : written;
            p = q;
        }
    }

    if (significand == 0) {
        *value = negative ? -0.0 : 0.0;
        return true;
    }
    // Both operands are exact doubles, so one IEEE multiplication or division
    // gives the correctly rounded value of significand * 10^exponent.
    if (exponent >= -max_exact_power && exponent <= max_exact_power) {
        const double magnitude = exponent >= 0
            ? static_cast<double>(significand) * exact_powers_of_ten[exponent]
            : static_cast<double>(significand) / exact_powers_of_ten[-exponent];
        *value = negative ? -magnitude : magnitude;
        return true;
    }

    // Anything else goes to strtod, handed only the text just validated, so
    // that none of its other forms (hexadecimal, inf, nan) can be read.
    char number[max_field_length + 1];
    const std::size_t number_length = static_cast<std::size_t>(p - number_start);
    std::memcpy(number, number_start, number_length);
    number[number_length] = '\0';
    const double parsed = std::strtod(number, nullptr);
    if (std::isinf(parsed))
        return false;
    *value = parsed;
    return true;
}

double degrees_from_packed(double packed)
{
    // Extended precision throughout, one rounding to a double at the end.
    const long double v = packed;
    const long double quotient = v / 100.0L;
    // The whole-degree count is the quotient truncated to a 32-bit int; beyond
    // that range a cast would be undefined, so truncate in extended precision.
    long double whole_degrees;
    if (quotient > -2147483649.0L && quotient < 2147483648.0L)
        whole_degrees = static_cast<std::int32_t>(quotient);
    else
        whole_degrees = std::trunc(quotient);
    // In range, whole_degrees * 100 is below 2^39 and so exact. Beyond it no
    // coordinate comes near; the product is merely rounded there.
    const long double minutes = v - whole_degrees * 100.0L;
    return static_cast<double>(minutes / 60.0L + whole_degrees);
}

double to_decimal_degrees(const char* text, std::size_t length, bool* has_number)
{
    double packed = 0;
    *has_number = read_decimal_prefix(text, length, &packed);
    return *has_number ? degrees_from_packed(packed) : 0.0;
}

double to_decimal_degrees(const char* field)
{
    std::size_t length = 0;
    while (length < max_field_length && field[length] != '\0')
        ++length;
    bool has_number;
    return to_decimal_degrees(field, length, &has_number);
}
