// The usual field and its number: what the conversion reads in integers,
// and why that gives the very text of the conversion rule and "%f".
//
// The usual field is: optional blanks, an optional sign, 1 to 6 digits, a
// point and 1 to 6 digits, then neither a digit nor an exponent ("3351.1234,",
// "-15112.345", " 09613.247"). Any other field, shorter ones and those with
// other white space among them, takes the general path. The readers are in
// usual_field_words.h and usual_field_vectors.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numbers/decimal_number.h"

// The readers of the usual field load this many bytes from its first byte,
// whatever its length, in one vector or two words: they must be readable,
// whatever they hold past the field.
constexpr std::size_t usual_field_load = 16;
static_assert(max_field_length <= usual_field_load && max_field_length + 5 <= 16,
              "a field fits one 16-byte load, and leaves room in it for the shuffles");

// A usual field's number as its digits give it: the whole degrees (the
// digits before the minutes' two) and the minutes in millionths of a minute.
// A zero is never negative: the rule turns -0 into +0.
struct usual_number {
    bool negative;
    std::uint32_t whole_degrees; // below 10^4
    std::uint32_t minutes_e6;    // below 10^8
};

// Where a usual field's parts lie: its first digit, its point, and the byte
// after its decimals; and whether a minus sign comes before them.
struct usual_field_shape {
    int start;
    int point;
    int end;
    bool minus;
};

// The field's result as "%f" rounds it, the sign aside; false when it lies
// exactly halfway between two millionths.
//
// For the field I.f, f of j digits (j at most 6), this gives what the rule
// and "%f" give, without their floating-point steps:
// - The rule reads the double nearest I.f. That lies in [I, I + 1), as I.f
//   is 10^-6 or more below I + 1 and the double (below 10^6 < 2^20) within
//   2^-34 of it; so the rule takes d = I / 100 whole degrees, and as minutes
//   the double less 100 d.
// - Its result is within 2^-38.9 degrees of the exact d + M / 60, M the
//   minutes I % 100 + f / 10^j: 2^-34 / 60 from reading the field, 2^-64 and
//   2^-51 from the extended quotient and sum, 2^-40 from rounding to a
//   double (the result is below 2^14).
// - In millionths of a degree the exact value is d 10^6 + k / 60, k being M
//   in millionths of a minute. Unless k % 60 is 30 (exactly halfway between
//   two millionths), it is at least 1/60 of a millionth from halfway, far
//   more than the 2 10^-6 millionths between it and the rule's result: "%f"
//   rounds the one as the exact value rounds.
// - A negative field mirrors a positive one: every step of the rule rounds
//   to nearest, which is symmetric.
//
// This gives the minutes' share, k / 60 rounded, in millionths of a degree:
// below 1666667, as 60 minutes or more carry a whole degree.
inline bool round_minutes(const usual_number& number, std::uint32_t* millionths)
{
    // k + 30 over 60 is k / 60 rounded half up, and a multiple of 60 exactly
    // at halfway; shorter than a remainder and a comparison (measured in
    // bench/). k is below 10^8, so 32 bits hold it.
    const std::uint32_t half_up = number.minutes_e6 + 30;
    if (half_up % 60 == 0)
        return false;
    *millionths = half_up / 60;
    return true;
}

// The field's ddmm number as the general path reads it from the text, for
// the fields that lie halfway: I.f is (d 10^8 + k) / 10^6, a whole number
// below 2^53 over an exact power of ten, which one division rounds
// correctly.
inline double ddmm_value(const usual_number& number)
{
    const double magnitude =
        static_cast<double>(std::uint64_t{number.whole_degrees} * 100000000 + number.minutes_e6) / 1e6;
    return number.negative ? -magnitude : magnitude;
}
