# Copies a text file as a Windows text file, CRLF line ends, after a heading of its own.
#   cmake -DINPUT=<file> -DOUTPUT=<file> [-DHEADING=<line>] -P windows_text.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
if(HEADING)
    set(text "${HEADING}\n\n${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
