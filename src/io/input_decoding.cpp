#include "io/input_decoding.h"

#include <cerrno>
#include <cstring>
#include <new>

#if HAVE_GZIP
#include <zlib.h>
#endif

namespace {

// A format this program does not read, by its first bytes.
struct refused_format {
    // A shorter magic is padded with zeros, so length says how many bytes count; a zero cannot
    // mark the end, as the magic of xz ends in one.
    unsigned char magic[most_magic_bytes];
    std::size_t length;
    const char* failure;
};

// clang-format off
const refused_format refused_formats[] = {
    {{0x28, 0xb5, 0x2f, 0xfd},             4, "compressed with zstd, which this program does not read; decompress it first"},
    {{0xfd, '7', 'z', 'X', 'Z', 0x00},     6, "compressed with xz, which this program does not read; decompress it first"},
    {{'P', 'K', 0x03, 0x04},               4, "compressed with zip, which this program does not read; decompress it first"},
#if !HAVE_GZIP
    {{0x1f, 0x8b},                         2, "compressed with gzip, which this program does not read; decompress it first"},
#endif
};
// clang-format on

bool starts_with(const unsigned char* bytes, std::size_t length, const unsigned char* magic, std::size_t magic_length)
{
    // The length test comes first to keep memcmp within the bytes read. An input shorter than a
    // magic does not match it: "PK" alone passes as plain.
    return length >= magic_length && std::memcmp(bytes, magic, magic_length) == 0;
}

// bzip2's magic number is "BZh" and the block size, a digit from 1 to 9.
bool is_bzip2(const unsigned char* bytes, std::size_t length)
{
    return length >= 4 && bytes[0] == 'B' && bytes[1] == 'Z' && bytes[2] == 'h' && bytes[3] >= '1' && bytes[3] <= '9';
}

// Hands on what is left of bytes read ahead to look at the input's start,
// from *handed up to held, as much as the buffer takes.
std::ptrdiff_t hand_on_held(const unsigned char* bytes, std::size_t* handed, std::size_t held, char* buffer,
                            std::size_t capacity)
{
    const std::size_t count = held - *handed < capacity ? held - *handed : capacity;
    std::memcpy(buffer, bytes + *handed, count);
    *handed += count;
    return static_cast<std::ptrdiff_t>(count);
}

// Makes the failure permanent: read_decompressed answers later reads from kind and failure_errno
// without touching the source below. The text is kept by pointer, so it must outlive the source,
// as a string literal does. The -1 lets a caller return the result directly.
std::ptrdiff_t fail(decompressing_source* source, const char* failure)
{
    source->kind = decompressing_source::form::failed;
    source->failure = failure;
    source->failure_errno = EIO;
    errno = EIO;
    return -1;
}

} // namespace

#if HAVE_GZIP
const char damaged_gzip[] = "damaged gzip data";

// One stage can serve several inputs in turn; open tells whether an inflateEnd is still owed.
struct gzip_stage {
    z_stream stream;
    bool open;        // inflate's state is made for this input
    bool in_member;   // a member has begun and not yet ended
    bool below_ended; // the compressed input has ended
    unsigned char input[decoding_buffer_size];
};

gzip_stage* create_gzip_stage()
{
    // The parentheses zero the stage, so open is false before start_gzip or destroy_gzip_stage
    // tests it. Without memory the result is null, which matters only once an input turns out to
    // be gzip.
    return new (std::nothrow) gzip_stage();
}

void destroy_gzip_stage(gzip_stage* gzip)
{
    if (gzip != nullptr && gzip->open)
        inflateEnd(&gzip->stream);
    delete gzip;
}

namespace {

// Starts inflating, the first bytes already read its first input.
bool start_gzip(decompressing_source* source)
{
    gzip_stage* gzip = source->gzip;
    if (gzip == nullptr)
        return false;
    // State left by an earlier input is released first; clearing the stream below would lose the
    // only pointer to it.
    if (gzip->open) {
        inflateEnd(&gzip->stream);
        gzip->open = false;
    }
    // Zeroed allocator fields make zlib use its own default allocation.
    gzip->stream = z_stream();
    // 15 bits of window, and 16 for a gzip header and trailer.
    if (inflateInit2(&gzip->stream, 15 + 16) != Z_OK)
        return false;
    gzip->open = true;
    gzip->in_member = false;
    gzip->below_ended = false;
    // The bytes read to recognise the format are the head of the gzip header, so inflate must see
    // them before anything read later.
    std::memcpy(gzip->input, source->start, source->start_length);
    gzip->stream.next_in = gzip->input;
    gzip->stream.avail_in = static_cast<uInt>(source->start_length);
    return true;
}

// Inflates into buffer, member after member, reading the compressed input
// as it needs it. Where the data turns out damaged, what was inflated
// before goes out first, and the failure with the next read.
std::ptrdiff_t read_gzip(decompressing_source* source, char* buffer, std::size_t capacity)
{
    gzip_stage* gzip = source->gzip;
    z_stream* stream = &gzip->stream;
    // avail_out is a uInt, which may be narrower than size_t, so the room is capped before the
    // cast.
    const uInt room = static_cast<uInt>(capacity < decoding_buffer_size ? capacity : decoding_buffer_size);
    stream->next_out = reinterpret_cast<Bytef*>(buffer);
    stream->avail_out = room;
    const auto damaged = [&]() -> std::ptrdiff_t {
        if (stream->avail_out == room)
            return fail(source, damaged_gzip);
        source->kind = decompressing_source::form::failed;
        source->failure = damaged_gzip;
        source->failure_errno = EIO;
        return static_cast<std::ptrdiff_t>(room - stream->avail_out);
    };
    // Goes on until at least one byte comes out, because a return of 0 means the end. A header or
    // an empty member takes input and gives no output.
    while (stream->avail_out == room) {
        if (stream->avail_in == 0 && !gzip->below_ended) {
            const std::ptrdiff_t count =
                source->below.read(source->below.context, reinterpret_cast<char*>(gzip->input), sizeof gzip->input);
            // Input is read only while nothing has been inflated in this call, so returning here
            // drops no output.
            if (count < 0)
                return -1; // the read's own errno
            gzip->below_ended = count == 0;
            stream->next_in = gzip->input;
            stream->avail_in = static_cast<uInt>(count);
        }
        if (stream->avail_in == 0) {
            // The end of the input, between members or inside one.
            if (gzip->in_member)
                return damaged();
            break;
        }
        // Set before inflate sees the bytes: whatever follows a finished member must be another
        // member, and an input that stops partway through its header counts as damaged.
        gzip->in_member = true;
        // Z_BUF_ERROR only says that no progress was possible with the present input, so the loop
        // carries on and reads more.
        const int status = inflate(stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            gzip->in_member = false;
            // The reset leaves next_in and avail_in alone, so the next member starts from the
            // bytes that follow this one in the input buffer.
            if (inflateReset(stream) != Z_OK)
                return damaged();
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return damaged();
        }
    }
    return static_cast<std::ptrdiff_t>(room - stream->avail_out);
}

} // namespace

#else

struct gzip_stage { };

gzip_stage* create_gzip_stage()
{
    // Null is no failure here: without zlib, gzip's magic is among the refused formats, so no
    // stage is needed.
    return nullptr;
}

void destroy_gzip_stage(gzip_stage*) { }

#endif

namespace {

std::ptrdiff_t read_decompressed(void* context, char* buffer, std::size_t capacity)
{
    auto* source = static_cast<decompressing_source*>(context);
    using form = decompressing_source::form;
    if (source->kind == form::failed) {
        errno = source->failure_errno;
        return -1;
    }
    if (source->kind == form::undecided) {
        while (source->start_length < most_magic_bytes) {
            const std::ptrdiff_t count =
                source->below.read(source->below.context, reinterpret_cast<char*>(source->start + source->start_length),
                                   most_magic_bytes - source->start_length);
            if (count < 0)
                return -1;
            if (count == 0)
                break;
            source->start_length += static_cast<std::size_t>(count);
        }
        const unsigned char* const start = source->start;
        const std::size_t length = source->start_length;
        for (const refused_format& refused : refused_formats) {
            if (starts_with(start, length, refused.magic, refused.length))
                return fail(source, refused.failure);
        }
        if (is_bzip2(start, length))
            return fail(source, "compressed with bzip2, which this program does not read; decompress it first");
#if HAVE_GZIP
        static const unsigned char gzip_magic[] = {0x1f, 0x8b};
        if (starts_with(start, length, gzip_magic, sizeof gzip_magic)) {
            if (!start_gzip(source))
                return fail(source, "no memory to decompress gzip data");
            source->kind = form::gzip;
        }
#endif
        if (source->kind == form::undecided)
            source->kind = form::plain;
    }
#if HAVE_GZIP
    if (source->kind == form::gzip)
        return read_gzip(source, buffer, capacity);
#endif
    // Plain: the first bytes, then straight from below.
    if (source->start_handed < source->start_length)
        return hand_on_held(source->start, &source->start_handed, source->start_length, buffer, capacity);
    return source->below.read(source->below.context, buffer, capacity);
}

// The bytes of UTF-8 for a code point, at out; how many.
std::size_t put_utf8(std::uint32_t code_point, char* out)
{
    // Surrogates are not checked for here; read_utf16 joins or replaces them before calling.
    if (code_point < 0x80) {
        out[0] = static_cast<char>(code_point);
        return 1;
    }
    // For example, 0xe9 gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
    if (code_point < 0x800) {
        out[0] = static_cast<char>(0xc0 | code_point >> 6);
        out[1] = static_cast<char>(0x80 | (code_point & 0x3f));
        return 2;
    }
    if (code_point < 0x10000) {
        out[0] = static_cast<char>(0xe0 | code_point >> 12);
        out[1] = static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
        out[2] = static_cast<char>(0x80 | (code_point & 0x3f));
        return 3;
    }
    out[0] = static_cast<char>(0xf0 | code_point >> 18);
    out[1] = static_cast<char>(0x80 | (code_point >> 12 & 0x3f));
    out[2] = static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
    out[3] = static_cast<char>(0x80 | (code_point & 0x3f));
    return 4;
}

constexpr std::uint32_t replacement_character = 0xfffd;
constexpr std::size_t longest_utf8 = 4;

// Reads more from below into the buffer, after what is left of it.
void refill_utf16(utf16_source* source)
{
    // Called with fewer than two unread bytes, so at most one is moved. It lands right before the
    // new bytes, which keeps the halves of a code unit together and leaves room to read.
    const std::size_t left = source->filled - source->position;
    std::memmove(source->bytes, source->bytes + source->position, left);
    source->position = 0;
    source->filled = left;
    if (source->below_ended || source->below_failed)
        return;
    const std::ptrdiff_t count = source->below.read(
        source->below.context, reinterpret_cast<char*>(source->bytes + left), sizeof source->bytes - left);
    if (count < 0) {
        // Recorded rather than returned, since characters already decoded go out first and errno
        // may change meanwhile.
        source->below_failed = true;
        source->below_errno = errno;
    } else if (count == 0) {
        source->below_ended = true;
    } else {
        source->filled += static_cast<std::size_t>(count);
    }
}

// UTF-16 decoded into buffer, which has room for two code points at least.
std::ptrdiff_t read_utf16(utf16_source* source, char* buffer, std::size_t capacity)
{
    const bool little = source->kind == utf16_source::form::little_endian;
    std::size_t out = 0;
    // One pass can write two code points: a replacement for an unpaired high surrogate, then the
    // unit after it. With a capacity below 8 the loop would not run, and the 0 returned would look
    // like the end.
    while (capacity - out >= 2 * longest_utf8) {
        if (source->filled - source->position < 2) {
            while (source->filled - source->position < 2 && !source->below_ended && !source->below_failed)
                refill_utf16(source);
            if (source->filled - source->position < 2) {
                // The end, or a failed read: a lone byte or a first half
                // left is no character.
                if ((source->filled > source->position || source->high_surrogate != 0) && !source->below_failed) {
                    // One replacement covers both a lone byte and a waiting high surrogate.
                    // Clearing both makes the next call return 0.
                    out += put_utf8(replacement_character, buffer + out);
                    source->position = source->filled;
                    source->high_surrogate = 0;
                }
                break;
            }
        }
        const unsigned char* const pair = source->bytes + source->position;
        const std::uint32_t first = pair[0];
        const std::uint32_t second = pair[1];
        const std::uint32_t unit = little ? (first | second << 8U) : (first << 8U | second);
        source->position += 2;
        if (source->high_surrogate != 0) {
            if (unit >= 0xdc00 && unit <= 0xdfff) {
                // 0xd83d then 0xde00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1f600. The first
                // half is kept in the source, so a pair may be split between two reads.
                out += put_utf8(0x10000 + ((source->high_surrogate - 0xd800) << 10) + (unit - 0xdc00), buffer + out);
                source->high_surrogate = 0;
                continue;
            }
            // Only the waiting half is replaced; the present unit is still handled below. 0xd800
            // then 0x0041 gives U+FFFD and "A".
            out += put_utf8(replacement_character, buffer + out);
            source->high_surrogate = 0;
        }
        if (unit >= 0xd800 && unit <= 0xdbff)
            source->high_surrogate = unit;
        else if (unit >= 0xdc00 && unit <= 0xdfff)
            out += put_utf8(replacement_character, buffer + out);
        else
            out += put_utf8(unit, buffer + out);
    }
    // With characters in hand the error waits: the next call decodes nothing and reports it.
    if (out == 0 && source->below_failed) {
        errno = source->below_errno;
        return -1;
    }
    return static_cast<std::ptrdiff_t>(out);
}

std::ptrdiff_t read_text(void* context, char* buffer, std::size_t capacity)
{
    auto* source = static_cast<utf16_source*>(context);
    using form = utf16_source::form;
    if (source->kind == form::undecided) {
        while (source->filled < 2 && !source->below_ended && !source->below_failed)
            refill_utf16(source);
        const unsigned char* const mark = source->bytes;
        if (source->filled >= 2 && mark[0] == 0xff && mark[1] == 0xfe)
            source->kind = form::little_endian;
        else if (source->filled >= 2 && mark[0] == 0xfe && mark[1] == 0xff)
            source->kind = form::big_endian;
        else
            source->kind = form::utf8;
        if (source->kind != form::utf8)
            source->position = 2;
    }
    if (source->kind != form::utf8)
        return read_utf16(source, buffer, capacity);
    // UTF-8 or anything else: what was read to decide, then straight from
    // below.
    if (source->position < source->filled)
        return hand_on_held(source->bytes, &source->position, source->filled, buffer, capacity);
    if (source->below_failed) {
        errno = source->below_errno;
        return -1;
    }
    if (source->below_ended)
        return 0;
    return source->below.read(source->below.context, buffer, capacity);
}

} // namespace

// Resets both stages in full, so the same input_decoding can be used for another input. The gzip
// stage is borrowed, not owned, and may be null; what an earlier input left in it is released by
// start_gzip.
void start_decoding(input_decoding* decoding, gzip_stage* gzip, byte_source input)
{
    decompressing_source* decompressing = &decoding->decompressing;
    decompressing->below = input;
    decompressing->kind = decompressing_source::form::undecided;
    decompressing->start_length = 0;
    decompressing->start_handed = 0;
    decompressing->gzip = gzip;
    decompressing->failure = nullptr;
    decompressing->failure_errno = 0;
    utf16_source* utf16 = &decoding->utf16;
    // Points into the same input_decoding, so a copied or moved one would still read through the
    // old address.
    utf16->below = {read_decompressed, decompressing};
    utf16->kind = utf16_source::form::undecided;
    utf16->filled = 0;
    utf16->position = 0;
    utf16->below_ended = false;
    utf16->below_failed = false;
    utf16->below_errno = 0;
    utf16->high_surrogate = 0;
}

byte_source decoded_source(input_decoding* decoding)
{
    return {read_text, &decoding->utf16};
}

const char* decoding_failure(const input_decoding& decoding)
{
    // Null after an ordinary read error, where errno alone tells the reason. For damaged gzip data
    // it is set while the last good bytes are still being handed on, so it explains a failure only
    // once a read has returned -1.
    return decoding.decompressing.failure;
}
