// The converter: the line reader, the two outputs and the options of a run,
// and the loop that takes each line of an input to its row (convert.cpp).
#pragma once

#include "io/input_decoding.h"
#include "io/line_reader.h"
#include "output/output_buffer.h"
#include "output/track_formats.h"
#include "parse_gps_longlat/parse_gps_longlat.h"
#include "row_batch.h"

// What a conversion remembers from line to line (convert.cpp).
struct run_state;

struct parse_gps_longlat::converter {
    input_decoding decoding;
    gzip_stage* gzip;
    line_reader reader;
    output_buffer report;
    output_buffer warnings;
    output_buffer waiting; // GeoJSON's and KML's points, on their way to a spool
    options chosen;
    track_writer track;
    track_point points[batch_size];                     // a batch's rows, for the formats beside the report
    parse_gps_longlat::row_numbers numbers[batch_size]; // a batch's rows, for a listener that wants them
    const run_state* running;                           // while an input is converted, what it remembers
    // A continuation's lines before its own, once its first warning asked.
    std::uint64_t lines_before;
    bool lines_before_known;
};
