// One row for each fix. Receivers write a GGA and an RMC sentence (and often
// a GLL) for every fix, each with the fix's time and position: a sentence
// that repeats the fix of the row before makes no row. It repeats it when
// its time field's text and its converted position, signs included, are
// those of the sentence that made that row; lines that make no row in
// between do not matter, a record's row does.
#pragma once

#include <cstddef>
#include <cstring>

#include "io/line_reader.h"
#include "numbers/field_number.h"

// The fix of the sentence that made the last row.
struct last_fix {
    bool valid; // false after a record's row, or before any row
    std::size_t time_length;
    char time[longest_line_head];
    field_number latitude;
    field_number longitude;
};

inline void forget_fix(last_fix* last)
{
    last->valid = false;
}

// Whether a sentence of this time and position repeats the last fix; if it
// does not, it is the last fix from now on.
inline bool repeats_last_fix(last_fix* last, field_text time, const field_number& latitude,
                             const field_number& longitude)
{
    const bool same_time = last->time_length == time.length && std::memcmp(last->time, time.text, time.length) == 0;
    if (last->valid && same_time && converts_alike(last->latitude, latitude)
        && converts_alike(last->longitude, longitude))
        return true;
    last->valid = true;
    last->time_length = time.length;
    std::memcpy(last->time, time.text, time.length);
    last->latitude = latitude;
    last->longitude = longitude;
    return false;
}
