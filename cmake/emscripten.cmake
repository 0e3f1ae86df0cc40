# The browser edition: Debian's emscripten (package emscripten), used from its own place.
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake
#
# emcc runs node scripts that need Debian's node modules; another node first on PATH does not
# see them, so every emcc of the configure and of the build is given NODE_PATH. The package's
# prebuilt system libraries are used as they are (its cache is frozen), so nothing is built
# into it and no user needs to write there.
set(WARRENS_NODE_PATH /usr/share/nodejs CACHE PATH "Where emcc's node modules are")
set(ENV{NODE_PATH} ${WARRENS_NODE_PATH})
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

set(warrensEnv ${CMAKE_COMMAND} -E env NODE_PATH=${WARRENS_NODE_PATH})
set(CMAKE_C_COMPILER_LAUNCHER ${warrensEnv})
set(CMAKE_CXX_COMPILER_LAUNCHER ${warrensEnv})
set(CMAKE_C_LINKER_LAUNCHER ${warrensEnv})
set(CMAKE_CXX_LINKER_LAUNCHER ${warrensEnv})
set(CMAKE_BUILD_TYPE Release CACHE STRING "The browser edition is built for size and speed, without debugging data")
