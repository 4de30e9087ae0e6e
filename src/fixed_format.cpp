#include "fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

#if defined(__SIZEOF_INT128__)
#define HAVE_SMALL_VALUE_PATH 1

// Formats the values a report holds several times faster than to_chars
// (measured in bench/), and as exactly.

__extension__ typedef unsigned __int128 uint128;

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

} // namespace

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
    // to_chars with a precision is exact too: the decimal digits of the
    // binary value, rounded half to even, as glibc's printf rounds them.
    return std::to_chars(out, out + max_fixed6_length, value, std::chars_format::fixed, 6).ptr;
}
