# Writes the licence as a Windows text file: the Expat text of packaging/copyright with its
# copyright line, in plain paragraphs and CRLF line ends, which makes it the LICENSE file of the
# sources word for word.
#   cmake -DCOPYRIGHT=<packaging/copyright> -DOUTPUT=<licence.txt> -P make_licence.cmake
file(STRINGS "${COPYRIGHT}" lines)
set(text "")
set(inLicense OFF)
foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright: (.*)$")
        set(holder "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^License: Expat")
        set(inLicense ON)
    elseif(inLicense AND line MATCHES "^ \\.$")
        string(APPEND text "\r\n")
    elseif(inLicense AND line MATCHES "^ (.*)$")
        string(APPEND text "${CMAKE_MATCH_1}\r\n")
    elseif(inLicense)
        set(inLicense OFF)
    endif()
endforeach()
if(NOT holder OR text STREQUAL "")
    message(FATAL_ERROR "${COPYRIGHT} holds no Expat licence with a copyright line")
endif()
file(WRITE "${OUTPUT}" "MIT License\r\n\r\nCopyright (c) ${holder}\r\n\r\n${text}")
