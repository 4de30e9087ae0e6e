// A field's number on its way to a row: its digits, where the field is
// usual (usual_number.h), or its ddmm value as a double, for the general
// path.
#pragma once

#include <cstdint>

#include "numbers/degrees.h"
#include "numbers/usual_number.h"

struct field_number {
    bool usual;
    usual_number number; // where usual, with its sign
    double ddmm;         // signed, where not
};

inline double converted_degrees(const field_number& value)
{
    return degrees_from_ddmm(value.usual ? ddmm_value(value.number) : value.ddmm);
}

// Whether the two convert to the same double; a zero is a zero whatever its
// sign, as doubles compare.
//
// Two usual numbers of the same digits and sign do. Of different values
// they do not: their exact values in degrees, d + k / (60 10^6), then differ
// by 1 / (60 10^6) or more, and the rule's result lies within 2^-38.9 of the
// exact value (the reasoning is in usual_number.h). Only numbers of one
// value in other digits (4800.000 and 4760.000, 48 degrees each) need the
// rule run on both.
inline bool converts_alike(const field_number& a, const field_number& b)
{
    if (a.usual && b.usual) {
        const usual_number& x = a.number;
        const usual_number& y = b.number;
        if (x.whole_degrees == y.whole_degrees && x.minutes_e6 == y.minutes_e6 && x.negative == y.negative)
            return true;
        // Millionths of a minute, exact in 64 bits; a zero is never negative.
        const auto total = [](const usual_number& n) {
            const std::int64_t minutes = std::int64_t{n.whole_degrees} * 60000000 + n.minutes_e6;
            return n.negative ? -minutes : minutes;
        };
        if (total(x) != total(y))
            return false;
    }
    return converted_degrees(a) == converted_degrees(b);
}
