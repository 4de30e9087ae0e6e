// What kind a line is, which decides what it gives, in this order:
// - a comment: it begins with '#'; nothing;
// - an encapsulated sentence (AIS): it begins with '!'; nothing;
// - a position sentence: at the first '$' of the line's head followed by a
//   position head (nmea_sentence.h); whatever comes before that '$' is no
//   part of it;
// - a ZDA sentence, found as a position sentence is: it dates the fixes
//   after it in the formats that write dates; no row;
// - another sentence: the line begins with '$', or a '$' in its head is
//   followed by an upper-case letter; nothing;
// - a blank line: its record columns hold only white space; nothing;
// - otherwise a fixed-column record (fixed_record.h).
#pragma once

#include <cstddef>

#include "io/line_reader.h"
#include "lines/nmea_sentence.h"

enum class line_kind { comment, encapsulated, position_sentence, date_sentence, other_sentence, blank, record };

struct line_class {
    line_kind kind;
    std::size_t sentence_start; // a position or date sentence's '$', from the line's start
    sentence_type type;         // a position sentence's type
};

line_class classify(const input_line& line);

// Whether the unread input at text, of available bytes, may begin a record
// line: a line that begins with '$', '#' or '!' never does, and a log of
// sentences need not try its lines for the records of a known shape.
inline bool may_begin_record(const char* text, std::size_t available)
{
    return available == 0 || (text[0] != '$' && text[0] != '#' && text[0] != '!');
}
