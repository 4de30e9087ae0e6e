// The program's input and outputs on C streams: the byte source that reads
// input.txt and the byte sinks that write standard output and standard
// error.
#pragma once

#include <cstdio>

#include "record_reader.h"
#include "report_writer.h"

// A stream read as a byte source. A read error ends the input at once: the
// bytes read before it are handed on, then every later read fails with the
// error's own errno, and the stream is read no more.
struct stream_input {
    std::FILE* file;
    bool failed;
    int read_errno;
};

byte_source stream_source(stream_input* input, std::FILE* file);

byte_sink stream_sink(std::FILE* file);
