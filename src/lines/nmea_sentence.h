// The position sentences of NMEA 0183: where one starts on a line, its
// checksum, its fix and where its fields are, each type's layout a row of
// one table. Converting their numbers is the same as a fixed-column field's.
#pragma once

#include <cstddef>

#include "io/line_reader.h"
#include "output/warnings.h"

enum class sentence_type { gga, rmc, gll, gns };
constexpr int sentence_type_count = 4;

// "$", a talker of two bytes, the type and a comma: "$GPGGA,".
constexpr std::size_t position_head_length = 7;

// Whether the bytes at text (position_head_length of them) are the head of
// a position sentence: '$', a talker whose first byte is not 'P' (a maker's
// own sentence), GGA, RMC, GLL or GNS, and a comma; and of which type.
bool is_position_head(const char* text, sentence_type* type);

// The warning of a malformed sentence of the type: "malformed GGA sentence".
warning malformed_warning(sentence_type type);

enum class sentence_verdict {
    no_fix,         // a sentence without a measured fix: no row and no warning
    position,       // a fix: the fields are in the sentence_position
    wrong_checksum, // a checksum that is wrong or cannot be read
    no_checksum,    // no checksum, where earlier sentences of the input had one
    cut_short,      // a last line without a newline and without a checksum
    malformed,      // too few fields, or a position field of the wrong form
};

// Where a fix's fields lie in the line. The numbers are digits, optionally a
// point and more digits, never empty, and followed by a comma; their values
// are finite as doubles.
struct sentence_position {
    sentence_type type;
    bool had_star; // whether the sentence has a '*', for every verdict
    field_text latitude;
    field_text longitude;
    bool south;
    bool west;
    field_text time; // empty where the sentence has none
    // The values beside the position, as written, where they were asked for
    // and the type has them; empty otherwise.
    field_text satellites;
    field_text hdop;
    field_text altitude;
    field_text speed;
    field_text course;
    field_text date;
};

// Reads the position sentence of the type that starts at byte start of the
// line, where is_position_head holds. checksums_seen: whether an earlier position
// sentence of the input had a '*'; a sentence without one is then taken no
// more. The checks come in this order: the checksum (or its absence), the
// number of fields, the fix, the fields' form.
// with_values: whether the values beside the position are wanted.
sentence_verdict read_sentence(const input_line& line, std::size_t start, sentence_type type, bool checksums_seen,
                               bool with_values, sentence_position* position);

// Whether the bytes at text (position_head_length of them) are the head of
// a ZDA sentence, which gives the date and time: '$', a talker that does
// not begin with 'P' (as for a position head), "ZDA,".
bool is_zda_head(const char* text);

// A ZDA sentence's time and date fields, as written.
struct sentence_zda {
    field_text time;
    field_text day;
    field_text month;
    field_text year;
};

// Reads the ZDA sentence that starts at byte start of the line; false where
// its checksum is wrong or it has too few fields (it then dates nothing).
bool read_zda(const input_line& line, std::size_t start, sentence_zda* zda);
