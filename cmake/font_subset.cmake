# The Kai face cut down to the characters the game draws (tools/subset_font.py), for the
# editions that carry a face of their own: Windows in its program file, the browser as a web
# font. The Linux edition uses the installed face through fontconfig.
#
# fontTools is Debian's (python3-fonttools, python3-brotli for WOFF2), so Debian's own python
# runs the script even where another python3 comes first on PATH.
find_program(WARRENS_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(WARRENS_KAI_COLLECTION /usr/share/fonts/truetype/arphic/ukai.ttc CACHE FILEPATH
    "The AR PL UKai collection the carried face is cut from")
set(WARRENS_KAI_LICENCE /usr/share/doc/fonts-arphic-ukai/copyright CACHE FILEPATH
    "The licence of that face, which travels with every copy of it")

# Makes `output` (.ttf or .woff2) from the collection and the characters of the text table.
function(warrens_font_subset output)
    set(script ${PROJECT_SOURCE_DIR}/tools/subset_font.py)
    set(texts ${PROJECT_SOURCE_DIR}/shell/texts.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${WARRENS_FONT_PYTHON} ${script} ${WARRENS_KAI_COLLECTION} ${texts} ${output}
        DEPENDS ${script} ${texts} ${WARRENS_KAI_COLLECTION}
        COMMENT "Cutting the Kai face down to the game's characters"
        VERBATIM)
endfunction()
