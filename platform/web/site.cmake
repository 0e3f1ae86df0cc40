# The browser edition's site: everything the page loads, in one folder that any static web
# server can serve (build-web/site), and the same as a zip for hosting (target web-zip).
set(WARRENS_SITE ${PROJECT_BINARY_DIR}/site)
set(webDirectory ${PROJECT_SOURCE_DIR}/platform/web)

# The game. Its waits are promises (platform/web/window.cpp): ASYNCIFY unwinds only the direct
# calls that lead to them, as the game makes no indirect call on the way; the stack they save
# is small, four times the default is ample room.
set_target_properties(warrens PROPERTIES
    OUTPUT_NAME warrens
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${WARRENS_SITE})
target_link_options(warrens PRIVATE
    -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_STACK_SIZE=16384
    -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createWarrens
    -sENVIRONMENT=web -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=[])

# The music renderer, the project's own (resources/render_music.cpp) with the score inside, for
# the page's worker: the wave is made in the browser instead of downloaded.
add_executable(warrens_music ${PROJECT_SOURCE_DIR}/resources/render_music.cpp)
set(score ${PROJECT_SOURCE_DIR}/resources/theme.score)
set_target_properties(warrens_music PROPERTIES
    OUTPUT_NAME music-renderer
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${WARRENS_SITE}
    LINK_DEPENDS ${score})
target_link_options(warrens_music PRIVATE
    -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createMusicRenderer
    -sENVIRONMENT=worker -sALLOW_MEMORY_GROWTH -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sEXPORTED_RUNTIME_METHODS=[callMain,FS]
    --embed-file ${score}@/theme.score)

# The page and its modules, the Kai face cut down to the game's characters, and its licence.
set(pageFiles index.html style.css page.js screen.js events.js touch.js text.js storage.js
              music.js music-worker.js)
set(siteFiles)
foreach(file ${pageFiles})
    add_custom_command(
        OUTPUT ${WARRENS_SITE}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${webDirectory}/site/${file} ${WARRENS_SITE}/${file}
        DEPENDS ${webDirectory}/site/${file}
        VERBATIM)
    list(APPEND siteFiles ${WARRENS_SITE}/${file})
endforeach()
include(${PROJECT_SOURCE_DIR}/cmake/font_subset.cmake)
warrens_font_subset(${WARRENS_SITE}/kai.woff2)
add_custom_command(
    OUTPUT ${WARRENS_SITE}/kai-licence.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${WARRENS_KAI_LICENCE} ${WARRENS_SITE}/kai-licence.txt
    DEPENDS ${WARRENS_KAI_LICENCE}
    VERBATIM)
# The game's own licence, as the Windows edition ships it.
add_custom_command(
    OUTPUT ${WARRENS_SITE}/licence.txt
    COMMAND ${CMAKE_COMMAND} -DCOPYRIGHT=${PROJECT_SOURCE_DIR}/packaging/copyright
            -DOUTPUT=${WARRENS_SITE}/licence.txt
            -P ${PROJECT_SOURCE_DIR}/packaging/windows/make_licence.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/copyright
            ${PROJECT_SOURCE_DIR}/packaging/windows/make_licence.cmake
    VERBATIM)
list(APPEND siteFiles ${WARRENS_SITE}/kai.woff2 ${WARRENS_SITE}/kai-licence.txt
     ${WARRENS_SITE}/licence.txt)
add_custom_target(warrens_site ALL DEPENDS ${siteFiles})
add_dependencies(warrens_site warrens warrens_music)

# For hosting: the site as one zip, its files at the top.
set(WARRENS_SITE_ZIP ${PROJECT_BINARY_DIR}/warrens-web-${PROJECT_VERSION}.zip)
add_custom_target(web-zip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${WARRENS_SITE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${WARRENS_SITE_ZIP} --format=zip .
    WORKING_DIRECTORY ${WARRENS_SITE}
    COMMENT "Packing the site into ${WARRENS_SITE_ZIP}"
    VERBATIM)
add_dependencies(web-zip warrens_site)
