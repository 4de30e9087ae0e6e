// The warnings, "<name>:<line>: <what>": what each says, in one table, and
// how one is written into the warnings' buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/output_buffer.h"

// What a warning is about. A line that is not a record, for the first reason
// its columns give: a field without a number, or with more digits or a sign
// after its number in its columns; a longitude cut at the record's last
// column. A row left out of a track (GPX, GeoJSON, KML), which has no place
// for a latitude or longitude off the Earth. A position sentence that cannot
// be read.
enum class warning : int {
    latitude_without_number,
    longitude_without_number,
    latitude_more_digits,
    longitude_more_digits,
    longitude_past_last_column,
    latitude_off_the_earth,
    longitude_off_the_earth,
    wrong_checksum,
    no_checksum,
    cut_short,
    malformed_gga,
    malformed_rmc,
    malformed_gll,
    malformed_gns,
};
constexpr int warning_count = static_cast<int>(warning::malformed_gns) + 1;

struct warning_text {
    const char* text;
    std::size_t length;
};

// What follows "<name>:<line>: ".
warning_text text_of(warning what);

// The warning "<input_name>:<line_number>: <what>" and a newline, the name
// given with its length. A warning is handed on whole, in one block, unless
// it is longer than a block.
void write_warning(output_buffer* warnings, const char* input_name, std::size_t name_length, std::uint64_t line_number,
                   warning_text what);
