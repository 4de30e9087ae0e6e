// The converter: the line reader, the two outputs and the options of a run,
// and the loop that takes each line of an input to its row (convert.cpp).
#pragma once

#include "io/input_decoding.h"
#include "io/line_reader.h"
#include "output/output_buffer.h"
#include "parse_gps_longlat/parse_gps_longlat.h"

struct parse_gps_longlat::converter {
    input_decoding decoding;
    gzip_stage* gzip;
    line_reader reader;
    output_buffer report;
    output_buffer warnings;
    options chosen;
};
