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

# The music's synthesiser with the compiled piece inside, for the page's worker: the same piece
# and synthesiser as the desktop editions', rendered as it plays.
add_executable(warrens_music ${webDirectory}/music_worker.cpp
               ${PROJECT_SOURCE_DIR}/platform/music_synth.cpp
               ${PROJECT_SOURCE_DIR}/platform/music_room.cpp
               ${PROJECT_SOURCE_DIR}/platform/music_math.cpp
               ${PROJECT_SOURCE_DIR}/platform/music_piece.cpp)
add_dependencies(warrens_music warrens_music_piece)
target_include_directories(warrens_music PRIVATE ${PROJECT_SOURCE_DIR}
                           ${PROJECT_BINARY_DIR}/resources)
target_compile_options(warrens_music PRIVATE -ffp-contract=off)
set_target_properties(warrens_music PROPERTIES
    OUTPUT_NAME music-renderer
    SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${WARRENS_SITE})
target_link_options(warrens_music PRIVATE
    -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createMusicRenderer
    -sENVIRONMENT=worker -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=[_musicWaveHead,_musicWaveHeadBytes,_musicStart,_musicRender,_musicDigestHalf]
    -sEXPORTED_RUNTIME_METHODS=[HEAPU8,HEAP16])

# The page and its modules, the Kai face cut down to the game's characters, and its licence.
set(pageFiles style.css page.js screen.js events.js touch.js text.js storage.js view.js music.js
              music-worker.js wave.js)
set(siteFiles)
foreach(file ${pageFiles})
    add_custom_command(
        OUTPUT ${WARRENS_SITE}/${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${webDirectory}/site/${file} ${WARRENS_SITE}/${file}
        DEPENDS ${webDirectory}/site/${file}
        VERBATIM)
    list(APPEND siteFiles ${WARRENS_SITE}/${file})
endforeach()
# What the page shares with the game (key codes, events, the canvas's size, the settings file's
# names...), taken from the game's headers: a module for the page's modules (constants.js), and
# the page itself, whose inline start runs before any module.
add_custom_command(
    OUTPUT ${WARRENS_SITE}/constants.js ${WARRENS_SITE}/index.html
    COMMAND ${warrens_page_constants_COMMAND} ${WARRENS_SITE}/constants.js
            ${webDirectory}/site/index.html ${WARRENS_SITE}/index.html
    DEPENDS ${warrens_page_constants_DEPENDS} ${webDirectory}/site/index.html
    COMMENT "Giving the page the values it shares with the game"
    VERBATIM)
list(APPEND siteFiles ${WARRENS_SITE}/constants.js ${WARRENS_SITE}/index.html)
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

# The icons of the installed game and of the page: the player figure, as the desktop's are made,
# at the sizes browsers ask for (the tab, a phone's home screen, an install and its splash).
set(figureFile ${PROJECT_BINARY_DIR}/resources/explorer.bmp)
foreach(size 48 180 192 512)
    add_custom_command(
        OUTPUT ${WARRENS_SITE}/icon-${size}.png
        COMMAND ${warrens_make_icon_COMMAND} ${figureFile} ${size} ${WARRENS_SITE}/icon-${size}.png
        DEPENDS ${warrens_make_icon_DEPENDS} ${figureFile}
        COMMENT "Making the page's ${size}x${size} icon"
        VERBATIM)
    list(APPEND siteFiles ${WARRENS_SITE}/icon-${size}.png)
endforeach()
add_custom_target(warrens_site ALL DEPENDS ${siteFiles})
add_dependencies(warrens_site warrens warrens_music warrens_resources)

# For hosting (build-web/release): the site with every file but the page in a folder named by
# the hash of its contents, a manifest and a service worker for installing and offline play,
# each text file also gzip'd and Brotli'd beside itself, and a read-me of how to host it.
find_program(WARRENS_NODE NAMES node nodejs REQUIRED)
set(WARRENS_RELEASE ${PROJECT_BINARY_DIR}/release)
add_custom_target(web-release
    COMMAND ${WARRENS_NODE} ${webDirectory}/release.mjs ${WARRENS_SITE} ${WARRENS_RELEASE}
            ${PROJECT_VERSION}
    COMMENT "Making the release of the site in ${WARRENS_RELEASE}"
    VERBATIM)
add_dependencies(web-release warrens_site)

# The release as one zip, its files at the top.
set(WARRENS_SITE_ZIP ${PROJECT_BINARY_DIR}/warrens-web-${PROJECT_VERSION}.zip)
add_custom_target(web-zip
    COMMAND ${CMAKE_COMMAND} -E rm -f ${WARRENS_SITE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${WARRENS_SITE_ZIP} --format=zip .
    WORKING_DIRECTORY ${WARRENS_RELEASE}
    COMMENT "Packing the release into ${WARRENS_SITE_ZIP}"
    VERBATIM)
add_dependencies(web-zip web-release)
