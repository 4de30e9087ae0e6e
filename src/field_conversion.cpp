#include "field_conversion.h"

#include "soft_extended.h"
#include "ways_for_tests.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// exact_decimal and the whole-degree count of convert_packed rely on double
// operations being rounded once, to a double; x87 excess precision would
// round twice.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use excess precision");
#if !SOFTWARE_EXTENDED_PRECISION && LDBL_MANT_DIG != 64
#error "long double is not the 80-bit extended format: build with SOFTWARE_EXTENDED_PRECISION"
#endif
#define HAVE_X87_LONG_DOUBLE (LDBL_MANT_DIG == 64)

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
    const double magnitude = exponent >= 0
        ? static_cast<double>(significand) * exact_powers_of_ten[exponent]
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
    std::size_t end;
    return read_decimal_prefix(field, length, &packed, &end) ? degrees_from_packed(packed) : 0.0;
}
