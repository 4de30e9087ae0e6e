# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (package
# g++-aarch64-linux-gnu) and runs the programs, the tests among them, under
# qemu-user (package qemu-user) with the cross compiler's own libraries.
# zlib for ARM64 must lie beside them, in /usr/aarch64-linux-gnu: Debian's
# zlib1g-dev and zlib1g of that architecture, made into packages for that
# folder by dpkg-cross (package dpkg-cross), as .ci/run does:
#
#   dpkg --add-architecture arm64 && apt-get update
#   apt-get download zlib1g-dev:arm64 zlib1g:arm64
#   dpkg-cross -M -a arm64 -b zlib1g*_arm64.deb && dpkg -i zlib1g*-arm64-cross_*.deb
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#   cmake --build build-aarch64 -j && ctest --test-dir build-aarch64 -j "$(nproc)"
#
# long double is the 128-bit format here, so the build takes the software
# extended-precision path.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
