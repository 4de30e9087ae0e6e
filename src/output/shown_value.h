// What a converted value shows in its row: the one rule for its sign,
// whichever path converted it.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "output/fixed_format.h"
#include "output/report_rows.h"

// How a field's value is shown. negated: the value is shown as its negation
// (a fixed-column latitude, reported south of the equator). zero_unsigned: a
// value that shows as zero has no minus sign (a sentence's value, which its
// hemisphere has signed already); otherwise a zero shows "-0.000000" where
// the shown value is a negative number or a negative zero, as "%f" writes
// them.
struct sign_rule {
    bool negated;
    bool zero_unsigned;
};

// Whether the value shows a minus sign: negative is the converted value's
// own sign (its sign bit), shows_as_zero whether its six decimals are all
// zero. Every path (the integers, the vectors, the general one) asks this.
constexpr bool shows_minus(sign_rule rule, bool negative, bool shows_as_zero)
{
    return negative != rule.negated && !(rule.zero_unsigned && shows_as_zero);
}

// A value the integer path has rounded: its whole degrees and millionths,
// and the number's own sign (a usual number's zero is never negative).
inline row_value shown_rounded(bool negative, std::uint32_t whole, std::uint32_t millionths, sign_rule rule)
{
    row_value value;
    value.rounded = true;
    value.whole = whole;
    value.millionths = millionths;
    value.minus = shows_minus(rule, negative, (whole | millionths) == 0);
    value.degrees = 0;
    return value;
}

// Whether "%f" writes the value as zero, -0.000000 or 0.000000.
inline bool prints_as_zero(double value)
{
    char text[max_fixed6_length];
    const char* const end = format_fixed6(text, std::fabs(value));
    return end - text == 8 && std::memcmp(text, "0.000000", 8) == 0;
}

// A value the general path has converted, as it is to be shown.
inline double shown_degrees(double degrees, sign_rule rule)
{
    const bool negative = std::signbit(degrees);
    // Formatting the value to see whether it shows as zero is needed only
    // where that can take its minus away.
    const bool may_lose_minus = rule.zero_unsigned && negative != rule.negated;
    const bool minus = shows_minus(rule, negative, may_lose_minus && prints_as_zero(degrees));
    return minus ? -std::fabs(degrees) : std::fabs(degrees);
}
