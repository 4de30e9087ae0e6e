#include "output/fixed_format.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "numbers/wide_product.h"

namespace {

constexpr std::uint32_t powers_of_ten[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

#if defined(__SIZEOF_INT128__)
#define HAVE_SMALL_VALUE_PATH 1

// Formats the values a report holds five times faster than to_chars (10 ns
// a value against 50 ns, and 204 ns for snprintf: micro_benchmark in
// bench/), and as exactly.

__extension__ using uint128 = unsigned __int128;

// Values from 2^-11 to 2^33 degrees: m * 2^-shift exactly, m below 2^53 and
// shift from 20 to 63.
constexpr int min_shift = 20;
constexpr int max_shift = 63;

// Writes |value| = m * 2^-shift as "%f" does. The whole degrees are m's
// high bits. The fraction f (below 2^shift) times 10^6 * 2^(64 - shift), a
// factor below 2^64, is a 128-bit product whose high word is the whole
// number of millionths and whose low word is what is left, in 2^-64: an
// exact product, rounded once, half to even, as "%f" rounds.
char* format_small(char* out, std::uint64_t significand, int shift)
{
    const std::uint64_t whole = significand >> shift;
    const std::uint64_t fraction = significand & ((std::uint64_t{1} << shift) - 1);
    const uint128 scaled = static_cast<uint128>(fraction) * (std::uint64_t{1000000} << (64 - shift));
    std::uint64_t millionths = static_cast<std::uint64_t>(scaled >> 64);
    const std::uint64_t rest = static_cast<std::uint64_t>(scaled);
    const std::uint64_t half = std::uint64_t{1} << 63;
    millionths += rest > half || (rest == half && (millionths & 1) != 0);
    return format_millionths(out, whole * 1000000 + millionths);
}

#endif

// The portable code, for libraries without a floating-point to_chars with a
// precision: the value's exact binary digits turned into decimal ones.

// The decimal digits of significand * 2^exponent, a whole number of up to
// 1024 bits: its 32-bit limbs divided by 10^9 again and again.
char* write_whole_number(char* out, std::uint64_t significand, int exponent)
{
    assert(exponent >= 0 && exponent <= 1024 - 53);
    std::uint32_t limbs[1024 / 32 + 2] = {};
    int count = exponent / 32 + 3;
    const int shift = exponent % 32;
    const std::uint64_t low = significand << shift;
    const std::uint64_t high = shift == 0 ? 0 : significand >> (64 - shift);
    limbs[exponent / 32] = static_cast<std::uint32_t>(low);
    limbs[exponent / 32 + 1] = static_cast<std::uint32_t>(low >> 32);
    limbs[exponent / 32 + 2] = static_cast<std::uint32_t>(high);
    std::uint32_t groups[1024 / 29 + 1]; // of nine digits, lowest first
    // At least one group, the highest, which to_chars writes without
    // leading zeros.
    int group_count = 0;
    do {
        std::uint64_t remainder = 0;
        for (int i = count - 1; i >= 0; --i) {
            const std::uint64_t part = remainder << 32 | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(part / 1000000000);
            remainder = part % 1000000000;
        }
        groups[group_count++] = static_cast<std::uint32_t>(remainder);
        while (count > 0 && limbs[count - 1] == 0)
            --count;
    } while (count > 0);
    out = std::to_chars(out, out + 10, groups[--group_count]).ptr;
    while (group_count > 0) {
        const std::uint32_t group = groups[--group_count];
        for (int i = 8; i >= 0; --i)
            out[8 - i] = static_cast<char>('0' + group / powers_of_ten[i] % 10);
        out += 9;
    }
    return out;
}

} // namespace

// |value| = m * 2^e. For e >= 0 it is a whole number, its decimals zeros.
// Otherwise the whole part is m >> -e, and the millionths the fraction's
// bits times 10^6 over 2^-e: an exact product of at most 73 bits, rounded
// once, half to even, as "%f" rounds. Below 2^-75 times that no fraction
// reaches half a millionth.
char* format_fixed6_portably(char* out, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *out = '-';
    out += bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased != 0)
        significand |= std::uint64_t{1} << 52;
    const int exponent = (biased == 0 ? 1 : biased) - 1075;
    if (exponent >= 0) {
        out = write_whole_number(out, significand, exponent);
        std::memcpy(out, ".000000", 7);
        return out + 7;
    }
    const int shift = -exponent;
    std::uint64_t whole = shift < 64 ? significand >> shift : 0;
    const std::uint64_t fraction = shift < 64 ? significand & ((std::uint64_t{1} << shift) - 1) : significand;
    std::uint64_t millionths = 0;
    if (shift < 128) {
        const wide_product scaled = multiply_wide(fraction, 1000000);
        // scaled >> shift, and what is shifted out against half of 2^shift.
        bool above_half, at_half;
        if (shift < 64) {
            millionths = scaled.high << (64 - shift) | scaled.low >> shift;
            const std::uint64_t rest = scaled.low & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            above_half = rest > half;
            at_half = rest == half;
        } else {
            millionths = shift == 64 ? scaled.high : scaled.high >> (shift - 64);
            const std::uint64_t rest_high = shift == 64 ? 0 : scaled.high & ((std::uint64_t{1} << (shift - 64)) - 1);
            const std::uint64_t half_high = shift == 64 ? 0 : std::uint64_t{1} << (shift - 65);
            const bool half_in_low = shift == 64;
            above_half = half_in_low ? scaled.low > std::uint64_t{1} << 63
                                     : rest_high > half_high || (rest_high == half_high && scaled.low != 0);
            at_half = half_in_low ? scaled.low == std::uint64_t{1} << 63 : rest_high == half_high && scaled.low == 0;
        }
        millionths += above_half || (at_half && (millionths & 1) != 0);
    }
    if (millionths == 1000000) {
        ++whole;
        millionths = 0;
    }
    out = std::to_chars(out, out + 20, whole).ptr;
    *out = '.';
    for (int i = 6; i >= 1; --i) {
        out[i] = static_cast<char>('0' + millionths % 10);
        millionths /= 10;
    }
    return out + 7;
}

char* format_fixed6(char* out, double value)
{
#if HAVE_SMALL_VALUE_PATH
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int shift = 1075 - static_cast<int>((bits >> 52) & 0x7ff);
    if (shift >= min_shift && shift <= max_shift) {
        *out = '-';
        out += bits >> 63;
        const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
        return format_small(out, significand, shift);
    }
#endif
#if defined(__cpp_lib_to_chars)
    // to_chars with a precision is exact too: the decimal digits of the
    // binary value, rounded half to even, as glibc's printf rounds them.
    return std::to_chars(out, out + max_fixed6_length, value, std::chars_format::fixed, 6).ptr;
#else
    return format_fixed6_portably(out, value);
#endif
}
