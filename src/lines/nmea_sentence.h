// The position sentences of NMEA 0183: which sentences carry a position,
// their checksum, their fix and where their fields are, each type's layout a
// row of one table. Converting their numbers is the same as a fixed-column
// field's.
#pragma once

#include <cstddef>

#include "io/line_reader.h"
#include "output/warnings.h"

enum class sentence_type { gga, rmc, gll, gns };
constexpr int sentence_type_count = 4;

// The warning of a malformed sentence of the type: "malformed GGA sentence".
warning malformed_warning(sentence_type type);

enum class sentence_verdict {
    no_position,    // not a position sentence, or one without a fix: no row and no warning
    position,       // a fix: the fields are in the sentence_position
    wrong_checksum, // a checksum that is wrong or cannot be read
    cut_short,      // a last line without a newline and without a checksum
    malformed,      // too few fields, or a position field of the wrong form
};

// Where a fix's fields lie in the line. The numbers are digits, optionally a
// point and more digits, never empty, and followed by a comma; their values
// are finite as doubles.
struct sentence_position {
    sentence_type type;
    field_text latitude;
    field_text longitude;
    bool south;
    bool west;
    field_text time; // empty where the sentence has none
};

// Reads the line, which begins with '$'. position->type is set for every
// verdict but no_position.
sentence_verdict read_sentence(const input_line& line, sentence_position* position);
