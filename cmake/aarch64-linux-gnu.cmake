# Cross build for 64-bit ARM Linux with Debian's cross compiler (package
# g++-aarch64-linux-gnu); its programs run here under qemu-user (package
# qemu-user), which finds the target's shared libraries in the cross
# compiler's root. Used by `make cross-test TARGET=arm64`.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)  # for GoogleTest's own project

set(tri2tec_target_root /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${tri2tec_target_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${tri2tec_target_root})

# The name the tests know the target by (tests/support/target.py), and the
# Debian architecture of its package.
set(TRI2TEC_TARGET arm64)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
