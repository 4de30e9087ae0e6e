#include "numbers/x87_precision.h"

#include <cfloat>
#include <cstdint>

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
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

void restore_precision(unsigned) { }
#endif
