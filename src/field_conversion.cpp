#include "field_conversion.h"

#include "soft_extended.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The fast path below relies on double operations being rounded once, to a
// double; x87 excess precision would round twice.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use excess precision");
#if !SOFTWARE_EXTENDED_PRECISION && LDBL_MANT_DIG != 64
#error "long double is not the 80-bit extended format: build with SOFTWARE_EXTENDED_PRECISION"
#endif
#define HAVE_X87_LONG_DOUBLE (LDBL_MANT_DIG == 64)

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

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define HAVE_USUAL_FIELD_PATH 1

// The usual field is read in 64-bit words of eight bytes, the first byte in
// the lowest, with no branch on the digits to mispredict. The bytes are
// xored with '0' first, which turns digits into their values.

constexpr std::uint64_t repeated(unsigned char byte)
{
    return 0x0101010101010101u * byte;
}

// The high bit of every byte of values (bytes xored with '0') that is not a
// digit. Adding 0x76 to a byte's low seven bits sets its high bit exactly
// when they are 10 or more, and cannot carry into the next byte.
std::uint64_t non_digit_flags(std::uint64_t values)
{
    const std::uint64_t ten_or_more = (values & repeated(0x7f)) + repeated(0x76);
    return (ten_or_more | values) & repeated(0x80);
}

// The number whose decimal digits are the eight byte values, the first the
// most significant: neighbours are combined into pairs, pairs into fours and
// fours into eight, and no lane overflows into the next.
std::uint64_t eight_digit_value(std::uint64_t values)
{
    values = (values * (10 * 256 + 1)) >> 8;
    values = ((values & 0x00ff00ff00ff00ff) * (100 * 65536 + 1)) >> 16;
    return ((values & 0x0000ffff0000ffff) * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32;
}

// The byte index of the first non-digit of the eight, or 7 when there is
// none before byte 7.
int first_non_digit(std::uint64_t values)
{
    return __builtin_ctzll(non_digit_flags(values) | std::uint64_t{1} << 63) / 8;
}

#endif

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
    const double magnitude = exponent >= 0
        ? static_cast<double>(significand) * exact_powers_of_ten[exponent]
        : static_cast<double>(significand) / exact_powers_of_ten[-exponent];
    *value = negative ? -magnitude : magnitude;
    return true;
}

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
    int exponent = 0;
    int digit_count = 0;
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

namespace {

#if HAVE_X87_LONG_DOUBLE
// The x87 unit: long double operations, each rounded to a 64-bit significand
// (so long as the control word keeps its default precision; see
// use_extended_precision).
struct hardware_extended {
    using number = long double;
    static number from_double(double value) { return value; }
    static number from_int(std::int32_t value) { return value; }
    static number add(number a, number b) { return a + b; }
    static number subtract(number a, number b) { return a - b; }
    static number multiply(number a, number b) { return a * b; }
    static number divide(number a, number b) { return a / b; }
    static number truncate(number a) { return std::trunc(a); }
    static double to_double(number a) { return static_cast<double>(a); }
};
#endif

// The same operations in software, rounded alike.
struct software_extended {
    using number = soft_extended;
    static number from_double(double value) { return soft_from_double(value); }
    static number from_int(std::int32_t value) { return soft_from_int(value); }
    static number add(number a, number b) { return soft_add(a, b); }
    static number subtract(number a, number b) { return soft_subtract(a, b); }
    static number multiply(number a, number b) { return soft_multiply(a, b); }
    static number divide(number a, number b) { return soft_divide(a, b); }
    static number truncate(number a) { return soft_truncate(a); }
    static double to_double(number a) { return soft_to_double(a); }
};

// The conversion rule of the notation. The whole-degree count is the
// extended quotient v / 100 truncated to a 32-bit int, the minutes are v
// minus 100 times the count, and their sixtieth plus the count, in extended
// precision, rounded to a double once, is the result.
template <typename Extended>
double convert_packed(double packed)
{
    if (std::fabs(packed) < 2147483648.0 * 100) {
        // In range the same values come out of cheaper operations, which
        // shortens the chain of dependent ones (measured in bench/):
        // - The double quotient truncates to the same count. Rounding can
        //   change a truncated quotient only by carrying a value just below an
        //   integer n up to n. But v is a multiple of its ulp u (a power of
        //   two no more than 1, as v < 2^53), and so is 100n, so v / 100 lies
        //   at least u / 100 below n: more than half an ulp of n, in extended
        //   and in double precision alike.
        // - The minutes are exact in a double: 100 times the count is a whole
        //   number below 2^38, so the difference is a multiple of u no larger
        //   than v, which the double subtraction gives without rounding.
        const std::int32_t whole_degrees = static_cast<std::int32_t>(packed / 100.0);
        const double minutes = packed - 100.0 * whole_degrees;
        const auto degrees = Extended::add(Extended::divide(Extended::from_double(minutes), Extended::from_int(60)),
                                           Extended::from_int(whole_degrees));
        return Extended::to_double(degrees);
    }
    // Out of range a cast would be undefined; the quotient is truncated in
    // extended precision instead. No coordinate comes near.
    const auto v = Extended::from_double(packed);
    const auto hundred = Extended::from_int(100);
    const auto whole_degrees = Extended::truncate(Extended::divide(v, hundred));
    const auto minutes = Extended::subtract(v, Extended::multiply(whole_degrees, hundred));
    return Extended::to_double(Extended::add(Extended::divide(minutes, Extended::from_int(60)), whole_degrees));
}

} // namespace

double degrees_from_packed(double packed)
{
#if SOFTWARE_EXTENDED_PRECISION
    return convert_packed<software_extended>(packed);
#else
    return convert_packed<hardware_extended>(packed);
#endif
}

double degrees_from_packed_in_software(double packed)
{
    return convert_packed<software_extended>(packed);
}

#if HAVE_X87_LONG_DOUBLE
double degrees_from_packed_in_hardware(double packed)
{
    return convert_packed<hardware_extended>(packed);
}
#endif

bool rounded_millionths(const char* text, std::size_t length, std::uint64_t* millionths)
{
#if HAVE_USUAL_FIELD_PATH
    // For the field I.f, f of j digits (j at most 6), this gives what the
    // rule and "%f" give, without their floating-point steps:
    // - The rule reads the double nearest I.f. That lies in [I, I + 1), as
    //   I.f is 10^-6 or more below I + 1 and the double (below 10^6 < 2^20)
    //   within 2^-34 of it; so the rule takes d = I / 100 whole degrees, and
    //   as minutes the double less 100 d.
    // - Its result is within 2^-38.9 degrees of the exact d + M / 60, M the
    //   minutes I % 100 + f / 10^j: 2^-34 / 60 from reading the field, 2^-64
    //   and 2^-51 from the extended quotient and sum, 2^-40 from rounding to
    //   a double (the result is below 2^14).
    // - In millionths of a degree the exact value is d 10^6 + k / 60, k being
    //   M in millionths of a minute. Unless k % 60 is 30 (exactly halfway
    //   between two millionths), it is at least 1/60 of a millionth from
    //   halfway, far more than the 2 10^-6 millionths between it and the
    //   rule's result: "%f" rounds the one as the exact value rounds. The
    //   halfway fields are left to the general path.
    if (length < 8)
        return false;
    // Bytes 0 to 7, and the bytes after them (at most three) with zeros
    // above; both loads stay inside the field.
    std::uint64_t head, tail;
    std::memcpy(&head, text, 8);
    std::memcpy(&tail, text + length - 8, 8);
    tail = length > 8 ? tail >> (8 * (16 - length)) : 0;
    head ^= repeated('0');
    tail ^= repeated('0');

    // 1 to 6 digits, the point, 1 to 6 digits, then no digit and no exponent.
    const int point = first_non_digit(head);
    if (point == 0 || point > 6 || (head >> (8 * point) & 0xff) != ('.' ^ '0'))
        return false;
    // The field as if moved up to put its point in byte 8: the integer digits
    // end the low word, behind zeros, and the seven bytes after the point
    // follow.
    const int shift = 8 * (8 - point); // 16 to 56
    const std::uint64_t integer_digits = head << shift;
    const std::uint64_t after_point = (tail << shift | head >> (64 - shift)) >> 8;
    const int fraction_digits = first_non_digit(after_point);
    const std::uint64_t after = after_point >> (8 * fraction_digits) & 0xff;
    if (fraction_digits == 0 || fraction_digits > 6 || after == ('e' ^ '0') || after == ('E' ^ '0'))
        return false;

    // The minutes in millionths of a minute have the eight digits of the two
    // before the point and the fraction, padded with zeros; the whole degrees
    // are the digits before those two.
    const std::uint64_t fraction = after_point & ((std::uint64_t{1} << (8 * fraction_digits)) - 1);
    const std::uint64_t minutes_e6 = eight_digit_value(integer_digits >> 48 | fraction << 16);
    const std::uint64_t whole_degrees = eight_digit_value(integer_digits << 16);
    const std::uint64_t below = minutes_e6 / 60;
    const std::uint64_t remainder = minutes_e6 % 60;
    if (remainder == 30)
        return false;
    *millionths = whole_degrees * 1000000 + below + (remainder > 30);
    return true;
#else
    (void)text;
    (void)length;
    (void)millionths;
    return false;
#endif
}

#if HAVE_X87_LONG_DOUBLE && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
unsigned use_extended_precision()
{
    // Precision control (bits 8 and 9) to 64 bits, rounding control (10 and
    // 11) to nearest; the exception masks stay as they are.
    std::uint16_t saved;
    __asm__ __volatile__("fnstcw %0" : "=m"(saved));
    const std::uint16_t wanted = static_cast<std::uint16_t>((saved & ~0x0f00u) | 0x0300u);
    __asm__ __volatile__("fldcw %0" : : "m"(wanted));
    return saved;
}

void restore_precision(unsigned saved)
{
    const std::uint16_t control_word = static_cast<std::uint16_t>(saved);
    __asm__ __volatile__("fldcw %0" : : "m"(control_word));
}
#else
unsigned use_extended_precision()
{
    return 0; // the software path does not depend on the unit's state
}

void restore_precision(unsigned) {}
#endif

double to_decimal_degrees(const char* field)
{
    std::size_t length = 0;
    while (length < max_field_length && field[length] != '\0')
        ++length;
    double packed = 0;
    return read_decimal_prefix(field, length, &packed) ? degrees_from_packed(packed) : 0.0;
}
