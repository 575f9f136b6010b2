# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler, the POSIX
# threads variant (package g++-mingw-w64-x86-64-posix); its programs run here
# under wine (packages wine, wine64), in a wine prefix of the build
# directory's own, without wine's debugging chatter. Used by
# `make cross-test TARGET=windows` and `make package TARGET=windows`.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(TRI2TEC_WINE env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all wine)
# ctest starts the test programs through wine_run.sh, which runs one once
# more when wine itself refused to start it; the scripts start the program
# through wine alone, as they tell such a start apart themselves.
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_CURRENT_LIST_DIR}/wine_run.sh ${TRI2TEC_WINE})

# The name the tests know the target by (tests/support/target.py).
set(TRI2TEC_TARGET windows)

# Every program static, the test programs too: the compiler's runtime
# libraries are not where wine (or a Windows user) would look for them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
