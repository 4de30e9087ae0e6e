#include "fixed_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

#if defined(__SIZEOF_INT128__)
#define HAVE_SMALL_VALUE_PATH 1

// Formats the values a report holds about five times faster than to_chars
// (measured in bench/), and as exactly.

__extension__ typedef unsigned __int128 uint128;

const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* write_pair(char* out, std::uint32_t pair)
{
    std::memcpy(out, digit_pairs + 2 * pair, 2);
    return out + 2;
}

// value is m * 2^-shift exactly, m below 2^53 and shift from 1 to 63, so the
// product m * 10^6 (below 2^73) and its rounding to a whole number of
// millionths, half to even, are exact in 128 bits: the one rounding "%f"
// makes. Returns false for any other value.
bool millionths_of(double value, std::uint64_t* millionths)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased_exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const int shift = 1075 - biased_exponent;
    if (biased_exponent == 0 || shift < 1 || shift > 63)
        return false;
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;

    const uint128 scaled = static_cast<uint128>(significand) * 1000000u;
    const std::uint64_t low = static_cast<std::uint64_t>(scaled);
    const std::uint64_t high = static_cast<std::uint64_t>(scaled >> 64);
    const std::uint64_t whole = low >> shift | high << (64 - shift);
    const std::uint64_t remainder = low & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    *millionths = whole + (remainder > half || (remainder == half && (whole & 1) != 0));
    return true;
}

// Below 2^34 degrees the whole number of millionths stays below 2^54.
constexpr double max_small_value = 17179869184.0; // 2^34

char* format_small(char* out, double value, std::uint64_t millionths)
{
    if (std::signbit(value))
        *out++ = '-';
    std::uint64_t whole = millionths / 1000000;
    const std::uint32_t fraction = static_cast<std::uint32_t>(millionths % 1000000);
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        out = write_pair(out, static_cast<std::uint32_t>(whole));
    } else if (whole < 1000) {
        *out++ = static_cast<char>('0' + whole / 100);
        out = write_pair(out, static_cast<std::uint32_t>(whole % 100));
    } else {
        char reversed[20];
        int count = 0;
        for (; whole != 0; whole /= 10)
            reversed[count++] = static_cast<char>('0' + whole % 10);
        while (count > 0)
            *out++ = reversed[--count];
    }
    *out++ = '.';
    out = write_pair(out, fraction / 10000);
    out = write_pair(out, fraction / 100 % 100);
    return write_pair(out, fraction % 100);
}

#endif

} // namespace

char* format_fixed6(char* out, double value)
{
#if HAVE_SMALL_VALUE_PATH
    std::uint64_t millionths;
    if (std::fabs(value) < max_small_value && millionths_of(value, &millionths))
        return format_small(out, value, millionths);
#endif
    // to_chars with a precision is exact too: the decimal digits of the
    // binary value, rounded half to even, as glibc's printf rounds them.
    return std::to_chars(out, out + max_fixed6_length, value, std::chars_format::fixed, 6).ptr;
}
