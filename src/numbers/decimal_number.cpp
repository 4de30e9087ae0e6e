#include "numbers/decimal_number.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "numbers/characters.h"

namespace {

// Every power of ten up to 10^22 is exact in a double (5^22 < 2^53).
constexpr double exact_powers_of_ten[] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22,
};
constexpr int max_exact_power = 22;

// significand * 10^exponent correctly rounded, when that takes a single
// operation: both operands are then exact doubles (the significand is below
// 2^53), and one IEEE multiplication or division rounds correctly.
bool exact_decimal(std::uint64_t significand, int exponent, bool negative, double* value)
{
    if (significand == 0) {
        *value = negative ? -0.0 : 0.0;
        return true;
    }
    if (exponent < -max_exact_power || exponent > max_exact_power)
        return false;
    const double magnitude = exponent >= 0 ? static_cast<double>(significand) * exact_powers_of_ten[exponent]
                                           : static_cast<double>(significand) / exact_powers_of_ten[-exponent];
    *value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool read_decimal_prefix(const char* text, std::size_t length, double* value, std::size_t* end)
{
    const char* p = text;
    const char* const text_end = text + length;
    while (p < text_end && is_white_space(*p))
        ++p;
    const char* const number_start = p;

    bool negative = false;
    if (p < text_end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // A field holds at most 11 digits, so the significand is exact in a
    // uint64_t and below 2^53, exact in a double too.
    std::uint64_t significand = 0;
    int exponent = 0;
    int digit_count = 0;
    for (; p < text_end && is_digit(*p); ++p, ++digit_count)
        significand = significand * 10 + static_cast<unsigned>(*p - '0');
    if (p < text_end && *p == '.') {
        for (++p; p < text_end && is_digit(*p); ++p, ++digit_count, --exponent)
            significand = significand * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digit_count == 0)
        return false;

    // The exponent belongs to the number only when at least one digit follows
    // the 'e' and its sign. A field is too short for it to overflow an int.
    if (p < text_end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q < text_end && (*q == '+' || *q == '-')) {
            exponent_negative = *q == '-';
            ++q;
        }
        if (q < text_end && is_digit(*q)) {
            int written = 0;
            for (; q < text_end && is_digit(*q); ++q)
                written = written * 10 + (*q - '0');
            exponent += exponent_negative ? -written : written;
            p = q;
        }
    }

    *end = static_cast<std::size_t>(p - text);
    if (exact_decimal(significand, exponent, negative, value))
        return true;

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
