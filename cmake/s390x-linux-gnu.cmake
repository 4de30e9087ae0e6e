# Cross-builds for IBM Z Linux, a big-endian machine, with Debian's cross
# compiler (package g++-s390x-linux-gnu) and runs the programs, the tests
# among them, under qemu-user (package qemu-user) with the cross compiler's
# own libraries. zlib for IBM Z must lie beside them, in
# /usr/s390x-linux-gnu: Debian's zlib1g-dev and zlib1g of that
# architecture, made into packages for that folder by dpkg-cross (package
# dpkg-cross), as .ci/run does:
#
#   dpkg --add-architecture s390x && apt-get update
#   apt-get download zlib1g-dev:s390x zlib1g:s390x
#   dpkg-cross -M -a s390x -b zlib1g*_s390x.deb && dpkg -i zlib1g*-s390x-cross_*.deb
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
#   cmake --build build-s390x -j && ctest --test-dir build-s390x -j "$(nproc)"
#
# long double is the 128-bit format here, so the build takes the software
# extended-precision path.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
