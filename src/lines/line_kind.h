// What kind a line is, which decides what it gives: a sentence of NMEA 0183
// (a row where it is a position sentence with a fix, see nmea_sentence.h),
// an encapsulated sentence (AIS: nothing), a blank line (nothing), or a
// fixed-column record (a row, see fixed_record.h).
#pragma once

#include "io/line_reader.h"
#include "lines/fixed_record.h"

enum class line_kind { sentence, encapsulated, blank, record };

// A line that begins with this is a sentence, never a record.
constexpr char sentence_start = '$';
// A line that begins with this is an encapsulated sentence.
constexpr char encapsulated_start = '!';

inline line_kind kind_of(const input_line& line)
{
    if (line.length > 0 && line.text[0] == sentence_start)
        return line_kind::sentence;
    if (line.length > 0 && line.text[0] == encapsulated_start)
        return line_kind::encapsulated;
    return is_blank(line) ? line_kind::blank : line_kind::record;
}

// Whether the unread input at text, of available bytes, may begin a record:
// a line that begins with sentence_start never does, and a log of sentences
// need not try its lines for the records of a known shape.
inline bool may_begin_record(const char* text, std::size_t available)
{
    return available == 0 || text[0] != sentence_start;
}
