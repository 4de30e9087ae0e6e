#include "numbers/soft_extended.h"

// SOFT_EXTENDED_PORTABLE set builds only the plain code, as compilers without
// __int128 and __builtin_clzll do, so that it can be tested anywhere.
#ifndef SOFT_EXTENDED_PORTABLE
#define SOFT_EXTENDED_PORTABLE 0
#endif

#include <cassert>
#include <cmath>
#include <cstring>

#include "numbers/wide_product.h"

namespace {

// A 128-bit unsigned number, portable to compilers without __int128.
struct wide {
    std::uint64_t high;
    std::uint64_t low;
};

int leading_zeros(std::uint64_t x)
{
#if (defined(__GNUC__) || defined(__clang__)) && !SOFT_EXTENDED_PORTABLE
    return x == 0 ? 64 : __builtin_clzll(x);
#else
    int count = 0;
    for (std::uint64_t bit = std::uint64_t{1} << 63; bit != 0 && (x & bit) == 0; bit >>= 1)
        ++count;
    return count;
#endif
}

// x >> count, with every bit shifted out ORed into the lowest bit ("jamming"),
// so that rounding later still sees that something was lost.
wide shift_right_jamming(wide x, int count)
{
    if (count == 0)
        return x;
    if (count >= 128)
        return {0, (x.high | x.low) != 0};
    std::uint64_t lost;
    wide result;
    if (count >= 64) {
        lost = x.low | (count > 64 ? x.high << (128 - count) : 0);
        result = {0, count > 64 ? x.high >> (count - 64) : x.high};
    } else {
        lost = x.low << (64 - count);
        result = {x.high >> count, x.low >> count | x.high << (64 - count)};
    }
    result.low |= lost != 0;
    return result;
}

wide shift_left(wide x, int count)
{
    if (count == 0)
        return x;
    if (count >= 64)
        return {x.low << (count - 64), 0};
    return {x.high << count | x.low >> (64 - count), x.low << count};
}

// The exact value x * 2^(exponent - 127), x not zero, rounded to a 64-bit
// significand, to nearest, ties to even.
soft_extended round_to_extended(bool negative, int exponent, wide x)
{
    assert(x.high != 0 || x.low != 0);
    const int shift = x.high != 0 ? leading_zeros(x.high) : 64 + leading_zeros(x.low);
    x = shift_left(x, shift);
    exponent -= shift;
    std::uint64_t significand = x.high;
    const bool guard = (x.low >> 63) != 0;
    const bool sticky = (x.low << 1) != 0;
    if (guard && (sticky || (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
    }
    return {negative, exponent, significand};
}

bool is_zero(soft_extended a)
{
    return a.significand == 0;
}

bool magnitude_below(soft_extended a, soft_extended b)
{
    if (is_zero(a) || is_zero(b))
        return is_zero(a) && !is_zero(b);
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.significand < b.significand;
}

soft_extended normalized(bool negative, int exponent, std::uint64_t integer)
{
    assert(integer != 0);
    const int shift = leading_zeros(integer);
    return {negative, exponent + 63 - shift, integer << shift};
}

} // namespace

soft_extended soft_from_double(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased_exponent == 0 && fraction == 0)
        return {negative, 0, 0};
    // value = integer * 2^exponent, with integer below 2^53.
    if (biased_exponent == 0)
        return normalized(negative, -1074, fraction);
    return normalized(negative, biased_exponent - 1075, fraction | std::uint64_t{1} << 52);
}

soft_extended soft_from_int(std::int32_t value)
{
    if (value == 0)
        return {false, 0, 0};
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                              : static_cast<std::uint64_t>(value);
    return normalized(value < 0, 0, magnitude);
}

soft_extended soft_add(soft_extended a, soft_extended b)
{
    if (is_zero(a) && is_zero(b))
        return {a.negative && b.negative, 0, 0}; // -0 + -0 is -0, any other sum of zeros +0
    if (magnitude_below(a, b)) {
        const soft_extended larger = b;
        b = a;
        a = larger;
    }
    if (is_zero(b))
        return a;
    // Both significands at the top of 128 bits, the smaller one aligned to
    // the larger; 64 bits below the significand keep the rounding exact.
    const wide larger = {a.significand, 0};
    const wide smaller = shift_right_jamming({b.significand, 0}, a.exponent - b.exponent);
    if (a.negative == b.negative) {
        wide sum = {larger.high + smaller.high, larger.low + smaller.low};
        sum.high += sum.low < larger.low;
        if (sum.high < larger.high) { // carried out of 128 bits
            sum = shift_right_jamming(sum, 1);
            sum.high |= std::uint64_t{1} << 63;
            return round_to_extended(a.negative, a.exponent + 1, sum);
        }
        return round_to_extended(a.negative, a.exponent, sum);
    }
    wide difference = {larger.high - smaller.high, larger.low - smaller.low};
    difference.high -= larger.low < smaller.low;
    if (difference.high == 0 && difference.low == 0)
        return {false, 0, 0}; // x - x is +0 when rounding to nearest
    return round_to_extended(a.negative, a.exponent, difference);
}

soft_extended soft_subtract(soft_extended a, soft_extended b)
{
    b.negative = !b.negative;
    return soft_add(a, b);
}

soft_extended soft_multiply(soft_extended a, soft_extended b)
{
    const bool negative = a.negative != b.negative;
    if (is_zero(a) || is_zero(b))
        return {negative, 0, 0};
    // The product of two significands lies in [2^126, 2^128).
    const wide_product product = multiply_wide(a.significand, b.significand);
    return round_to_extended(negative, a.exponent + b.exponent + 1, {product.high, product.low});
}

namespace {

// One step of restoring division: the next quotient bit of remainder / divisor
// (remainder below divisor), with the remainder doubled and reduced.
void take_quotient_bit(std::uint64_t* remainder, std::uint64_t divisor, wide* quotient)
{
    const bool carry = (*remainder >> 63) != 0;
    *remainder <<= 1;
    const bool take = carry || *remainder >= divisor;
    if (take)
        *remainder -= divisor; // modulo 2^64: right also after a carry
    *quotient = shift_left(*quotient, 1);
    quotient->low |= take;
}

} // namespace

soft_extended soft_divide(soft_extended a, soft_extended b)
{
    const bool negative = a.negative != b.negative;
    if (is_zero(a))
        return {negative, 0, 0};
    // quotient = floor(A * 2^65 / B) for the significands A and B, whose
    // ratio lies in (1/2, 2), so 65 or 66 bits; whatever remains goes into a
    // sticky bit below them.
    wide quotient;
    std::uint64_t remainder;
#if defined(__SIZEOF_INT128__) && !SOFT_EXTENDED_PORTABLE
    // A * 2^65 overflows 128 bits: divide A * 2^63 and take two more bits by
    // hand from the remainder.
    __extension__ using uint128 = unsigned __int128;
    const uint128 dividend = static_cast<uint128>(a.significand) << 63;
    const uint128 high_quotient = dividend / b.significand; // below 2^64
    remainder = static_cast<std::uint64_t>(dividend - high_quotient * b.significand);
    quotient = {0, static_cast<std::uint64_t>(high_quotient)};
    const int bits_by_hand = 2;
#else
    // The top bit, then the other 65 a bit at a time.
    const bool top = a.significand >= b.significand;
    remainder = top ? a.significand - b.significand : a.significand;
    quotient = {0, top};
    const int bits_by_hand = 65;
#endif
    for (int i = 0; i < bits_by_hand; ++i)
        take_quotient_bit(&remainder, b.significand, &quotient);
    wide exact = shift_left(quotient, 1);
    exact.low |= remainder != 0;
    // a / b = exact * 2^(a.exponent - b.exponent - 66)
    return round_to_extended(negative, a.exponent - b.exponent + 61, exact);
}

soft_extended soft_truncate(soft_extended a)
{
    if (is_zero(a) || a.exponent >= 63)
        return a;
    if (a.exponent < 0)
        return {a.negative, 0, 0}; // below 1 in magnitude
    a.significand &= ~((std::uint64_t{1} << (63 - a.exponent)) - 1);
    return a;
}

double soft_to_double(soft_extended a)
{
    std::uint64_t bits = static_cast<std::uint64_t>(a.negative) << 63;
    if (!is_zero(a)) {
        // Keep 53 bits of a normal double, or as many as a subnormal one has
        // (quantum 2^-1074), and round the rest to nearest, ties to even.
        const int dropped = a.exponent >= -1022 ? 11 : -a.exponent - 1011;
        std::uint64_t kept = 0;
        if (dropped < 64) {
            kept = a.significand >> dropped;
            const std::uint64_t rest = a.significand & ((std::uint64_t{1} << dropped) - 1);
            const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
            kept += rest > half || (rest == half && (kept & 1) != 0);
        } else if (dropped == 64) {
            kept = a.significand > std::uint64_t{1} << 63; // exactly half rounds to even 0
        }
        if (a.exponent >= -1022) {
            int exponent = a.exponent;
            if (kept == std::uint64_t{1} << 53) {
                kept >>= 1;
                ++exponent;
            }
            if (exponent > 1023)
                return a.negative ? -HUGE_VAL : HUGE_VAL;
            bits |= static_cast<std::uint64_t>(exponent + 1023) << 52 | (kept & ((std::uint64_t{1} << 52) - 1));
        } else {
            bits |= kept; // rounding up to 2^52 gives the smallest normal
        }
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
