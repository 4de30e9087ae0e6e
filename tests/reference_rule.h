// Test helper: the conversion rule written out as plainly as possible, as
// the oracle for the program's own: strtod reads the field, the steps run in
// long double, printf's "%f" writes the result.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

inline double reference_degrees(long double v)
{
    // Truncated in long double, where a cast to int would overflow for the
    // huge numbers a sentence may hold.
    const long double d = std::trunc(v / 100.0L);
    const long double minutes = v - d * 100;
    return static_cast<double>(minutes / 60 + d);
}

// The field's text as a report shows it; negated, as for a latitude.
inline std::string reference_field_text(const std::string& field, bool negate = false)
{
    const double degrees = reference_degrees(std::strtod(field.c_str(), nullptr));
    char text[400];
    std::snprintf(text, sizeof text, "%f", negate ? -degrees : degrees);
    return text;
}
