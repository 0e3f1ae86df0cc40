# Cross-building the Windows edition on Debian with mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Tests run under wine through scripts/wine-run.sh, in a prefix of the build's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(WARRENS_MINGW x86_64-w64-mingw32)
# The -posix compilers: std::thread and the other threads of the standard library.
set(CMAKE_C_COMPILER ${WARRENS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WARRENS_MINGW}-g++-posix)
set(CMAKE_ASM_COMPILER ${WARRENS_MINGW}-gcc-posix)
set(CMAKE_RC_COMPILER ${WARRENS_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${WARRENS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One program file that needs no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The build's own prefix for its tests (see cross_tests.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine-prefix)
