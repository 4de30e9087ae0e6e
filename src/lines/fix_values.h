// What a fix carries beside its position, from the sentences of its run:
// its time of day, its date, the altitude, the satellites in use, the
// horizontal dilution of precision, the speed and the course. Each is taken
// from the first sentence of the run that has it, in its form; a value that
// is empty or not of its form is absent, never zero.
//
// The date is RMC's (ddmmyy, a two-digit year 19yy from 80 to 99, else
// 20yy), or else the last date seen before the fix in the same input, an
// RMC's or a ZDA's, moved on a day where the fix's time of day is earlier
// than that sentence's, or than that of the last fix it dated (midnight
// passed); the moved date is carried on from that fix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/line_reader.h"
#include "lines/nmea_sentence.h"

// A value's text as it is written out; length 0 where the value is absent.
// Longer values than this are taken for none (no receiver writes them).
constexpr std::size_t most_value_length = 31;
struct value_text {
    std::uint8_t length;
    char text[most_value_length];
};

struct calendar_date {
    int year;
    int month; // 1 to 12
    int day;   // 1 to the month's last
};

// A time of day as a receiver writes it, hhmmss with any fraction.
struct time_of_day {
    value_text text; // hh:mm:ss and the fraction as written: 12:35:19.00
    double seconds;  // since midnight, for telling which of two is earlier
};

struct fix_values {
    bool has_time;
    time_of_day time;
    bool has_date; // the run's own, an RMC's
    calendar_date date;
    value_text altitude;
    value_text satellites; // without leading zeros
    value_text hdop;
    value_text speed; // in metres per second, three decimals
    value_text course;
};

// No values yet, for a run that starts.
void clear_values(fix_values* values);

// Takes from a sentence of the run the values the fix does not have yet;
// its speed and course only where with_speed_and_course.
void take_values(fix_values* values, const sentence_position& sentence, bool with_speed_and_course);

bool read_time_of_day(field_text field, time_of_day* time);

// RMC's speed in knots (digits, optionally a point and decimals) in metres
// per second, knots * 1852 / 3600, rounded half up to three decimals;
// false where the field is not of that form or has more than 16
// significant digits or 18 decimals.
bool metres_per_second(field_text knots, value_text* speed);

// A ZDA sentence's date: dd, mm, yyyy.
bool read_zda_date(const sentence_zda& zda, calendar_date* date);

calendar_date next_day(calendar_date date);

// Days from 1970-01-01 to the date, negative before it.
std::int64_t days_since_1970(calendar_date date);

// The last date seen in an input, and the time of day of the sentence that
// gave it (or of the last fix it dated).
struct carried_date {
    bool known;
    calendar_date date;
    double seconds;
};

// The fix's date, decided as its row is written: its run's own, or the
// carried one, moved on past midnight; the carried date follows.
bool date_of_fix(const fix_values& values, carried_date* carried, calendar_date* date);
