// The program's input file and its two outputs as byte sources and sinks.
//
// Where the system has the POSIX calls, they are the descriptors themselves,
// read with read and written with write: the report is already gathered in
// large blocks, so a C stream's buffer would only copy it once more. A call
// that a signal interrupts is made again, and a descriptor that another
// process left non-blocking is waited on with poll until it is ready, so that
// a slow reader or writer at the other end of a pipe loses no byte.
//
// On Windows they are C streams, as the runtime has no poll: the input is
// read as bytes and the outputs are written as text, with CR LF line ends.
#pragma once

#include <cstdio>

#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::byte_sink;
using parse_gps_longlat::byte_source;

struct input_file {
#if defined(_WIN32)
    std::FILE* file;
    // A read error ends the input at once: fread can hand on bytes and fail
    // in the same call, so the bytes go first and every later read fails with
    // the error's own errno, and the stream is read no more.
    bool failed;
    int read_errno;
#else
    int descriptor;
#endif
};

struct output_file {
#if defined(_WIN32)
    std::FILE* file;
#else
    int descriptor;
#endif
};

// Opens the named file for reading as bytes. False, with errno set, when it
// cannot be opened.
bool open_input(input_file* input, const char* name);

// Standard input, read as bytes.
void use_standard_input(input_file* input);

// The input as a byte source, read once.
byte_source input_source(input_file* input);

void close_input(input_file* input);

output_file standard_output();
output_file standard_error();

byte_sink output_sink(output_file* output);

// The output written as bytes, its line ends LF on every platform (on
// Windows it is text, with CR LF line ends, until this).
void write_as_bytes(output_file* output);

// Ends the output: some file systems report a failed write only when the
// file is closed. False, with errno set, on such a failure.
bool close_output(output_file* output);
