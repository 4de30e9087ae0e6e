// What makes one fix, and so one row. Receivers write several sentences for
// every fix (a GGA and an RMC, often a GLL or GNS), each with the fix's time.
//
// A fix is a run of position sentences that each pass every check and whose
// time fields are not empty and equal, as times: their texts the same after
// dropping trailing zeros after a point, and then a trailing point (130712,
// 130712.0 and 130712.000 are one time). Lines that make no row do not
// interrupt a run; a record's row does. The fix's row is the position of
// its GGA if it has one, else of its GNS, else of its RMC, else of its GLL
// (the first of that type in the run), written when the run ends: at a
// position sentence of another time, at a record's row, or at the end of the
// input.
//
// A sentence whose time field is empty makes a row of its own, unless the
// row before it came from a sentence with an empty time and the same signed
// position.
#pragma once

#include <cstddef>
#include <cstring>

#include "io/line_reader.h"
#include "lines/fix_values.h"
#include "lines/nmea_sentence.h"
#include "numbers/characters.h"
#include "numbers/field_number.h"

// A sentence's position, converted, and the line it was read from.
struct sentence_fix {
    sentence_type type;
    field_number latitude;
    field_number longitude;
    std::uint64_t line;
};

// The run of sentences of one time that is not written yet.
struct fix_run {
    bool open;
    std::size_t time_length;
    char time[longest_line_head]; // as the run's first sentence wrote it
    sentence_fix fix;             // the position its row will have
    fix_values values;            // what the fix carries, where they are wanted
};

// The row before, where it came from a sentence with an empty time.
struct untimed_row {
    bool last; // the row before came from such a sentence
    sentence_fix fix;
};

// The time's text as times compare: without trailing zeros after a point,
// and then without a trailing point.
inline field_text comparable_time(field_text time)
{
    // A time is a few bytes: plain loops, no call.
    std::size_t point = 0;
    while (point < time.length && time.text[point] != '.')
        ++point;
    if (point == time.length)
        return time;
    while (time.length > 0 && time.text[time.length - 1] == '0')
        --time.length;
    if (time.length > 0 && time.text[time.length - 1] == '.')
        --time.length;
    return time;
}

inline bool same_text(field_text a, field_text b)
{
    if (a.length != b.length)
        return false;
    for (std::size_t i = 0; i < a.length; ++i) {
        if (a.text[i] != b.text[i])
            return false;
    }
    return true;
}

// Whether the sentence of that time belongs to the open run. Most
// sentences of one fix write its time alike, and most of another fix
// differ from it in a digit before any point, which no dropped zero can
// make equal: only the others are compared without their trailing zeros.
inline bool joins_run(const fix_run& run, field_text time)
{
    if (!run.open)
        return false;
    const field_text first = {run.time, run.time_length};
    const std::size_t shorter = first.length < time.length ? first.length : time.length;
    std::size_t i = 0;
    bool after_point = false;
    while (i < shorter && first.text[i] == time.text[i]) {
        after_point = after_point || time.text[i] == '.';
        ++i;
    }
    if (i == first.length && i == time.length)
        return true;
    if (!after_point && i < shorter && is_digit(first.text[i]) && is_digit(time.text[i]))
        return false;
    return same_text(comparable_time(first), comparable_time(time));
}

// How the run's position is chosen: the types in order of preference.
inline int preference(sentence_type type)
{
    switch (type) {
    case sentence_type::gga:
        return 0;
    case sentence_type::gns:
        return 1;
    case sentence_type::rmc:
        return 2;
    case sentence_type::gll:
        return 3;
    }
    return 3;
}

inline void start_run(fix_run* run, field_text time, const sentence_fix& fix)
{
    run->open = true;
    run->time_length = time.length;
    std::memcpy(run->time, time.text, time.length);
    run->fix = fix;
}

// A sentence of the run's time: its position is the run's where its type is
// preferred to every one before it.
inline void join_run(fix_run* run, const sentence_fix& fix)
{
    if (preference(fix.type) < preference(run->fix.type))
        run->fix = fix;
}

// Whether a sentence with an empty time repeats the row before.
inline bool repeats_untimed_row(const untimed_row& before, const sentence_fix& fix)
{
    return before.last && converts_alike(before.fix.latitude, fix.latitude)
        && converts_alike(before.fix.longitude, fix.longitude);
}
