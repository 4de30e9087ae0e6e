// Whether the conversion may use SSSE3 vectors: built where the compiler
// targets x86-64 and can give single functions SSSE3, used where the
// processor running the program has it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HAVE_VECTOR_PATH 1
#define VECTOR_CODE __attribute__((target("ssse3")))
#include <immintrin.h>
#elif defined(__wasm_simd128__) && defined(__SSSE3__)
// WebAssembly SIMD, onto which Emscripten maps SSSE3's intrinsics (built
// with -msimd128 -mssse3): every engine that runs the module has it.
#define HAVE_VECTOR_PATH 1
#define VECTOR_CODE
#include <tmmintrin.h>
#else
#define HAVE_VECTOR_PATH 0
#endif

inline bool processor_has_vectors()
{
#if HAVE_VECTOR_PATH && defined(__wasm__)
    return true;
#elif HAVE_VECTOR_PATH
    return __builtin_cpu_supports("ssse3");
#else
    return false;
#endif
}
