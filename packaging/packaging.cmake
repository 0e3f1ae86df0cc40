# Installing the game on a Linux desktop (`cmake --install`) and its Debian package
# (`cpack -G DEB` in the build directory).
include(GNUInstallDirs)

# One id names the desktop entry, the icon and the AppStream component alike.
set(WARRENS_APP_ID io.github.warrens.Warrens)
set(WARRENS_ICON_SIZES 16 32 48 64 128 256)
# .invalid never resolves: the project has no mailbox of its own to name.
set(WARRENS_DEBIAN_MAINTAINER "Warrens developers <developers@warrens.invalid>" CACHE STRING
    "The Debian package's maintainer, as 'name <address>'")
# Debian keeps games apart from other programs, in /usr/games (or /usr/local/games).
set(WARRENS_INSTALL_GAMESDIR games)

set(packagingSource ${CMAKE_CURRENT_LIST_DIR})
set(packagingBinary ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packagingBinary})

# The icons: the player figure as resources/ draws it, scaled up without blurring.

set(figureFile ${PROJECT_BINARY_DIR}/resources/explorer.bmp)
set(iconFiles)
foreach(size IN LISTS WARRENS_ICON_SIZES)
    set(icon ${packagingBinary}/icons/${size}x${size}/${WARRENS_APP_ID}.png)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packagingBinary}/icons/${size}x${size}
        COMMAND ${warrens_make_icon_COMMAND} ${figureFile} ${size} ${icon}
        DEPENDS ${warrens_make_icon_DEPENDS} ${figureFile}
        COMMENT "Making the ${size}x${size} icon"
        VERBATIM)
    list(APPEND iconFiles ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page, compressed as Debian keeps them; -n leaves the time out for repeatable builds.
find_program(WARRENS_GZIP gzip REQUIRED)
configure_file(${packagingSource}/warrens.6.in ${packagingBinary}/warrens.6 @ONLY)
add_custom_command(
    OUTPUT ${packagingBinary}/warrens.6.gz
    COMMAND ${WARRENS_GZIP} -n -9 -k -f ${packagingBinary}/warrens.6
    DEPENDS ${packagingBinary}/warrens.6
    COMMENT "Compressing the man page"
    VERBATIM)

# The package's changelog, compressed as Debian wants it: at the highest level, without a time.
configure_file(${packagingSource}/changelog ${packagingBinary}/changelog COPYONLY)
add_custom_command(
    OUTPUT ${packagingBinary}/changelog.gz
    COMMAND ${WARRENS_GZIP} -n -9 -k -f ${packagingBinary}/changelog
    DEPENDS ${packagingBinary}/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)

add_custom_target(warrens_desktop_files ALL
    DEPENDS ${iconFiles} ${packagingBinary}/warrens.6.gz ${packagingBinary}/changelog.gz)
# The figure is made by the resources library's rules, in another directory.
add_dependencies(warrens_desktop_files warrens_resources)

install(TARGETS warrens RUNTIME DESTINATION ${WARRENS_INSTALL_GAMESDIR})
# The compiler's version notes are of no use in an installed program.
find_program(WARRENS_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy REQUIRED)
install(CODE "execute_process(COMMAND \"${WARRENS_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${WARRENS_INSTALL_GAMESDIR}/$<TARGET_FILE_NAME:warrens>\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${packagingSource}/${WARRENS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packagingSource}/${WARRENS_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${packagingBinary}/warrens.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${packagingSource}/copyright ${packagingBinary}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package checks in tests/e2e need to know where to build the package from.
if(TARGET package_e2e_tests)
    target_compile_definitions(package_e2e_tests PRIVATE
        WARRENS_BUILD_DIR="${PROJECT_BINARY_DIR}"
        WARRENS_CPACK="${CMAKE_CPACK_COMMAND}"
        WARRENS_APP_ID="${WARRENS_APP_ID}"
        WARRENS_VERSION="${PROJECT_VERSION}"
        WARRENS_FIGURE_FILE="${figureFile}"
        WARRENS_README="${PROJECT_SOURCE_DIR}/README.md")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME warrens)
set(CPACK_PACKAGE_VENDOR "Warrens developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard maze game")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Walk a small explorer through mazes drawn as grids of square cells: a\n"
    "campaign of eight fixed levels reached along a level-select corridor, and a\n"
    "random-maze mode that carves a fresh maze in one of six sizes each time.\n"
    "Chinese and English texts, background music. The settings are kept in\n"
    "warrens.ini in the directory the game is started from.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${WARRENS_DEBIAN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages (SDL2, SDL2_ttf, fontconfig, the C and C++ run-times) are read off
# the program by dpkg-shlibdeps; the Kai face is found by fontconfig at run time, so it is named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# fontconfig brings fc-cache, without which every start scans all the fonts on the machine.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-arphic-ukai")
# A package without the libraries' dependencies is an error, never a quiet success: cpack stops
# before packing when the tools that read them are missing, and checks the package it made.
set(CPACK_PROJECT_CONFIG_FILE ${packagingSource}/cpack_checks.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${packagingSource}/check_depends.cmake)
include(CPack)
