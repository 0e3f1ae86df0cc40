# Run by cpack after it has made the Debian package: the package must name the libraries the
# program loads, as dpkg-shlibdeps read them off it, or it is removed and cpack fails.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    execute_process(COMMAND dpkg-deb -f ${package} Depends
        OUTPUT_VARIABLE depends RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    foreach(library IN ITEMS libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1)
        if(NOT status EQUAL 0 OR NOT depends MATCHES "(^|, )${library}( |,|$)")
            file(REMOVE ${package})
            message(FATAL_ERROR
                "${package} does not depend on ${library} (Depends: ${depends}); the libraries' "
                "packages were not read off the program. Removed.")
        endif()
    endforeach()
endforeach()
