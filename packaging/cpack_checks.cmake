# Read by cpack before it makes the Debian package. The libraries' packages are read off the
# program by dpkg-shlibdeps (dpkg-dev), which finds the program with `file`; without either,
# cpack would quietly make a package that installs but cannot start, so it stops here instead.
cmake_policy(SET CMP0109 NEW) # a program must be executable to count as found
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(WARRENS_SHLIBDEPS dpkg-shlibdeps)
    find_program(WARRENS_FILE file)
    if(NOT WARRENS_SHLIBDEPS OR NOT WARRENS_FILE)
        message(FATAL_ERROR
            "The package needs dpkg-shlibdeps (package dpkg-dev) and file to read the libraries "
            "it depends on; `scripts/setup.sh --package` installs them.")
    endif()
endif()
