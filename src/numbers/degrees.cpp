#include "numbers/degrees.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "numbers/decimal_number.h"
#include "numbers/soft_extended.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

// The whole-degree count of convert_ddmm relies on double operations being
// rounded once, to a double; x87 excess precision would round twice.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must not use excess precision");
#if !SOFTWARE_EXTENDED_PRECISION && LDBL_MANT_DIG != 64
#error "long double is not the 80-bit extended format: build with SOFTWARE_EXTENDED_PRECISION"
#endif
#define HAVE_X87_LONG_DOUBLE (LDBL_MANT_DIG == 64)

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

// The conversion rule of the notation, for the ddmm number v. The
// whole-degree count is the extended quotient v / 100 truncated to a 32-bit
// int, the minutes are v
// minus 100 times the count, and their sixtieth plus the count, in extended
// precision, rounded to a double once, is the result.
template <typename Extended>
double convert_ddmm(double ddmm)
{
    if (std::fabs(ddmm) < 2147483648.0 * 100) {
        // In range the same values come out of cheaper operations, which
        // shortens the chain of dependent ones (5.6 ns a field against 6.0 ns,
        // micro_benchmark's convert_ddmm_number in bench/):
        // - The double quotient truncates to the same count. Rounding can
        //   change a truncated quotient only by carrying a value just below an
        //   integer n up to n. But v is a multiple of its ulp u (a power of
        //   two no more than 1, as v < 2^53), and so is 100n, so v / 100 lies
        //   at least u / 100 below n: more than half an ulp of n, in extended
        //   and in double precision alike.
        // - The minutes are exact in a double: 100 times the count is a whole
        //   number below 2^38, so the difference is a multiple of u no larger
        //   than v, which the double subtraction gives without rounding.
        const std::int32_t whole_degrees = static_cast<std::int32_t>(ddmm / 100.0);
        const double minutes = ddmm - 100.0 * whole_degrees;
        const auto degrees = Extended::add(Extended::divide(Extended::from_double(minutes), Extended::from_int(60)),
                                           Extended::from_int(whole_degrees));
        return Extended::to_double(degrees);
    }
    // Out of range a cast would be undefined; the quotient is truncated in
    // extended precision instead. No coordinate comes near.
    const auto v = Extended::from_double(ddmm);
    const auto hundred = Extended::from_int(100);
    const auto whole_degrees = Extended::truncate(Extended::divide(v, hundred));
    const auto minutes = Extended::subtract(v, Extended::multiply(whole_degrees, hundred));
    return Extended::to_double(Extended::add(Extended::divide(minutes, Extended::from_int(60)), whole_degrees));
}

} // namespace

double degrees_from_ddmm(double ddmm)
{
#if SOFTWARE_EXTENDED_PRECISION
    return convert_ddmm<software_extended>(ddmm);
#else
    return convert_ddmm<hardware_extended>(ddmm);
#endif
}

double degrees_from_ddmm_in_software(double ddmm)
{
    return convert_ddmm<software_extended>(ddmm);
}

#if HAVE_X87_LONG_DOUBLE
double degrees_from_ddmm_in_hardware(double ddmm)
{
    return convert_ddmm<hardware_extended>(ddmm);
}
#endif

double parse_gps_longlat::to_decimal_degrees(const char* field)
{
    std::size_t length = 0;
    while (length < max_field_length && field[length] != '\0')
        ++length;
    double ddmm = 0;
    std::size_t end;
    return read_decimal_prefix(field, length, &ddmm, &end) ? degrees_from_ddmm(ddmm) : 0.0;
}
