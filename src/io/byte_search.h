// The first of a byte in a run of bytes, as memchr finds it.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

// The C library's memchr, except in WebAssembly, whose C library looks at
// four bytes a step: there sixteen at a time in a vector, which made the
// page's converter module some 30 ms (a tenth) faster on the benchmark's
// receiver log in Chromium, and no slower on its usual track
// (web/tests/module_speed.js, bench/README.md). Whole vectors are loaded
// only within the run; its last bytes go to memchr.
inline const char* find_byte(const char* from, char byte, std::size_t length)
{
#if defined(__wasm_simd128__)
    const v128_t wanted = wasm_i8x16_splat(byte);
    std::size_t at = 0;
    for (; at + 16 <= length; at += 16) {
        const unsigned found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(from + at), wanted));
        if (found != 0)
            return from + at + __builtin_ctz(found);
    }
    return static_cast<const char*>(std::memchr(from + at, byte, length - at));
#else
    return static_cast<const char*>(std::memchr(from, byte, length));
#endif
}
