// Test helpers: input handed over from memory in pieces of chosen sizes, and
// output gathered in a string.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "output/output_buffer.h"

struct memory_source {
    std::string data;
    std::vector<std::size_t> piece_sizes; // used in turn; empty: as much as asked
    std::size_t position = 0;
    std::size_t next_piece = 0;
    bool fail_at_end = false;         // report a read error instead of the end
    std::size_t largest_capacity = 0; // the most bytes a read was offered

    byte_source source() { return {read, this}; }

    static std::ptrdiff_t read(void* context, char* buffer, std::size_t capacity)
    {
        auto* self = static_cast<memory_source*>(context);
        self->largest_capacity = capacity > self->largest_capacity ? capacity : self->largest_capacity;
        if (self->position == self->data.size()) {
            if (self->fail_at_end) {
                errno = EIO;
                return -1;
            }
            return 0;
        }
        std::size_t count = self->data.size() - self->position;
        if (!self->piece_sizes.empty()) {
            const std::size_t piece = self->piece_sizes[self->next_piece++ % self->piece_sizes.size()];
            count = piece < count ? piece : count;
        }
        count = count < capacity ? count : capacity;
        std::memcpy(buffer, self->data.data() + self->position, count);
        self->position += count;
        return static_cast<std::ptrdiff_t>(count);
    }
};

struct memory_sink {
    std::string data;
    bool full = false; // every write fails as on a full device

    byte_sink sink() { return {write, this}; }

    static bool write(void* context, const char* bytes, std::size_t size)
    {
        auto* self = static_cast<memory_sink*>(context);
        if (self->full) {
            errno = ENOSPC;
            return false;
        }
        self->data.append(bytes, size);
        return true;
    }
};
