# The Kai face measured as the Linux edition's renderer (SDL2_ttf on FreeType) sets it, at the
# game's cell heights (tools/text_metrics.cpp): what the browser edition lays its lines out
# by, made the same way for the web build and for the Linux test that holds the layout against
# SDL2_ttf itself.
include(${CMAKE_CURRENT_LIST_DIR}/font_subset.cmake)

# Makes `output`, an include file of the measures.
function(warrens_text_metrics output)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${warrens_text_metrics_COMMAND} ${WARRENS_KAI_COLLECTION}
                ${PROJECT_SOURCE_DIR}/shell/texts.cpp ${output} 13 16 26 30 60
        DEPENDS ${warrens_text_metrics_DEPENDS} ${PROJECT_SOURCE_DIR}/shell/texts.cpp
                ${WARRENS_KAI_COLLECTION}
        COMMENT "Measuring the Kai face as the desktop renders it"
        VERBATIM)
endfunction()
