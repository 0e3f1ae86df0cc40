# Writes the digest of the music's first SECONDS, as the build machine's synthesiser plays it,
# into OUTPUT as a header: -DTOOL= -DSCORE= -DSECONDS= -DOUTPUT=
execute_process(COMMAND ${TOOL} --digest ${SCORE} ${SECONDS}
                OUTPUT_VARIABLE digest RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
    message(FATAL_ERROR "the music's digest could not be made")
endif()
file(WRITE ${OUTPUT} "// Made by cmake/music_digest.cmake.\n#pragma once\n#include <cstdint>\n"
     "constexpr std::uint64_t MUSIC_DIGEST = 0x${digest}u;\n"
     "constexpr int MUSIC_DIGEST_SECONDS = ${SECONDS};\n")
