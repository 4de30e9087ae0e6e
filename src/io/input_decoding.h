// An input as text, whatever it came as: a gzip file decompressed as it is
// read (every member of it), a file of UTF-16 with a byte-order mark
// decoded to UTF-8, and any other file as it is. The first bytes decide:
// 1F 8B is gzip, and the decompressed bytes are looked at again; FF FE and
// FE FF are UTF-16, little- and big-endian. zstd, xz, bzip2 and zip are
// known by their first bytes too, and refused, with their names.
//
// Each stage is a byte source reading from the one below it, with a fixed
// buffer of its own; what fails (damaged gzip data, a format not read) is
// said in a text of its own, where a failed read of the input below has its
// errno.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parse_gps_longlat/parse_gps_longlat.h"

using parse_gps_longlat::byte_source;

// Whether this build reads gzip (it has zlib); the WebAssembly build for
// the page does not: the page decompresses with the browser's own.
#if defined(PARSE_GPS_LONGLAT_HAS_ZLIB)
#define HAVE_GZIP 1
#else
#define HAVE_GZIP 0
#endif

constexpr std::size_t decoding_buffer_size = 64 * 1024;

// The first bytes of an input, held until it is known what it is.
constexpr std::size_t most_magic_bytes = 6;

struct gzip_stage;

// Decompression, where the input is gzip.
struct decompressing_source {
    byte_source below;
    enum class form { undecided, plain, gzip, failed } kind;
    unsigned char start[most_magic_bytes]; // the first bytes, while undecided
    std::size_t start_length;
    std::size_t start_handed; // of the first bytes, handed on so far (plain)
    gzip_stage* gzip;         // the decompressor's state, where the input is gzip
    const char* failure;      // why reading failed, where it is not the errno of a read below
    int failure_errno;
};

// UTF-16 to UTF-8, where the text begins with a byte-order mark of UTF-16.
struct utf16_source {
    byte_source below;
    enum class form { undecided, utf8, little_endian, big_endian } kind;
    unsigned char bytes[decoding_buffer_size]; // read from below, not yet decoded
    std::size_t filled;
    std::size_t position;
    bool below_ended;
    bool below_failed;
    int below_errno;
    std::uint32_t high_surrogate; // the first half of a pair, waiting for its second; 0 for none
};

// Both stages, as convert_input puts them under the line reader.
struct input_decoding {
    decompressing_source decompressing;
    utf16_source utf16;
};

// Starts decoding the input; the decoded text is decoded_source's.
void start_decoding(input_decoding* decoding, gzip_stage* gzip, byte_source input);
byte_source decoded_source(input_decoding* decoding);

// Why reading the input failed where the decoding said it in a text of its
// own ("damaged gzip data"), else null: the errno of the failed read says.
const char* decoding_failure(const input_decoding& decoding);

// The decompressor's state, made and freed with the converter; null where
// the build has no zlib.
gzip_stage* create_gzip_stage();
void destroy_gzip_stage(gzip_stage* gzip);
