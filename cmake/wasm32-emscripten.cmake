# Builds for WebAssembly with Debian's Emscripten (package emscripten): the
# web page, with the record path as its converter module, in build-wasm/web/,
# and the program and its tests, which run under Node.js:
#
#   cmake --preset wasm && cmake --build --preset wasm && ctest --test-dir build-wasm -j "$(nproc)"
#
# WebAssembly has no x87 unit, so the build takes the software
# extended-precision path.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's Emscripten runs its optimiser with the machine's Node.js, which
# finds the acorn module only with NODE_PATH.
set(CMAKE_CXX_COMPILER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)

find_program(NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE})

# WebAssembly SIMD, onto which Emscripten maps the SSSE3 intrinsics of the
# record path's vector way: the page converts a sixth faster (measured with
# web/tests/speed.js). Chromium, Firefox, Safari and Node.js all run it.
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -mssse3")
