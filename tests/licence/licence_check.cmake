# One licence, named alike wherever the project names it: the MIT licence of LICENSE, held by
# The Warrens developers (Expat in Debian's copyright file, whose format calls it so).
#   cmake -DSOURCE=<repository> -DSCRATCH=<folder> -P licence_check.cmake
set(failures "")
function(expect file pattern why)
    file(READ "${SOURCE}/${file}" text)
    if(NOT text MATCHES "${pattern}")
        set(failures "${failures}\n  ${file}: ${why}" PARENT_SCOPE)
    endif()
endfunction()

set(holder "The Warrens developers")
# Each place, and what it must say.
expect(LICENSE "^MIT License\n\nCopyright \\(c\\) 2026 ${holder}\n\nPermission is hereby granted"
       "the MIT licence under the copyright line")
expect(packaging/copyright "\nCopyright: 2026 ${holder}\nLicense: Expat\n"
       "the files' holder and licence")
expect(packaging/io.github.warrens.Warrens.metainfo.xml "<project_license>MIT</project_license>"
       "the project's licence as SPDX names it")
expect(packaging/io.github.warrens.Warrens.metainfo.xml "<developer_name>${holder}</developer_name>"
       "the holder as the developer")
expect(README.md "the MIT licence[^\n]*\\(LICENSE\\)" "the licence, and where its text is")
expect(packaging/windows/readme.txt "\nMIT licence: see licence.txt" "the licence of the zip")
expect(packaging/windows/warrens.nsi "MUI_PAGE_LICENSE \"[^\"]*/licence.txt\""
       "the installer's licence page")
expect(packaging/windows/warrens.nsi "\"LegalCopyright\" \"\\\${COPYRIGHT}\""
       "the installer's copyright, the programs' own")
expect(resources/CMakeLists.txt "set\\(WARRENS_COPYRIGHT \"© 2026 ${holder}\"\\)"
       "the copyright line of the Windows programs' version information")
expect(platform/web/site/index.html "MIT licence" "the page's licence")
# No place names any other licence for the game.
foreach(file LICENSE packaging/copyright packaging/io.github.warrens.Warrens.metainfo.xml README.md
             packaging/windows/readme.txt packaging/windows/warrens.nsi)
    file(READ "${SOURCE}/${file}" text)
    if(text MATCHES "(GPL|BSD|Apache|Mozilla Public|ISC|Unlicense|[Pp]ublic [Dd]omain)")
        set(failures "${failures}\n  ${file}: names ${CMAKE_MATCH_1}")
    endif()
endforeach()
file(STRINGS "${SOURCE}/packaging/copyright" licenceLines REGEX "^License:")
foreach(line IN LISTS licenceLines)
    if(NOT line STREQUAL "License: Expat")
        set(failures "${failures}\n  packaging/copyright: ${line}")
    endif()
endforeach()

# The licence that the Windows packages and the web site ship is LICENSE word for word.
execute_process(
    COMMAND ${CMAKE_COMMAND} -DCOPYRIGHT=${SOURCE}/packaging/copyright
            -DOUTPUT=${SCRATCH}/licence.txt -P ${SOURCE}/packaging/windows/make_licence.cmake
    RESULT_VARIABLE status)
file(READ "${SOURCE}/LICENSE" licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE "${SCRATCH}/LICENSE.crlf" "${licence}")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${SCRATCH}/LICENSE.crlf"
                        "${SCRATCH}/licence.txt" RESULT_VARIABLE differs)
if(NOT status EQUAL 0 OR NOT differs EQUAL 0)
    set(failures "${failures}\n  licence.txt of the packages and the site is not LICENSE")
endif()

if(failures)
    message(FATAL_ERROR "The licence is not named alike everywhere:${failures}")
endif()
