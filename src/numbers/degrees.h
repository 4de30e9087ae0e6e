// The conversion rule of the notation: a number in degrees and decimal
// minutes as receivers write it (ddmm.mmmm, dddmm.mmmm: degrees times 100
// plus minutes, called ddmm here) to decimal degrees, in extended precision.
#pragma once

// The whole-degree count is the number over 100, truncated; the minutes are
// the number less 100 times the count; the result is their sixtieth plus the
// count. The steps run in 80-bit extended precision (a 64-bit significand,
// each rounded to nearest), on the x87 unit's long double, or in software
// where the build selects SOFTWARE_EXTENDED_PRECISION; the result is rounded
// to a double once.
double degrees_from_ddmm(double ddmm);

// The same rule in software and on the x87 unit, side by side, for the
// tests that compare them; the hardware one exists where long double is the
// 80-bit format.
double degrees_from_ddmm_in_software(double ddmm);
double degrees_from_ddmm_in_hardware(double ddmm);
