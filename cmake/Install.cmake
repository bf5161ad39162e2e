# The installed layout under the prefix (the runtime finds the demo game as
# ../share/harbor-lane/demo-game beside itself, so these paths are fixed):
#   bin/harbor-lane, bin/hlc, share/harbor-lane/demo-game/,
#   share/applications/, share/icons/hicolor/<size>/apps/, share/metainfo/,
#   share/man/man1/hlc.1, share/man/man6/harbor-lane.6,
#   share/bash-completion/completions/hlc
# and a Debian package of the same files (cpack -G DEB in the build folder).
set(HL_APP_ID "org.harborlane.Casebook")
set(HL_GENERATED ${CMAKE_BINARY_DIR}/share)

add_subdirectory(tools/icons)
add_custom_command(OUTPUT ${HL_GENERATED}/icons/hicolor/256x256/apps/harbor-lane.png
  COMMAND hl-icons ${HL_GENERATED}/icons/hicolor harbor-lane
  DEPENDS hl-icons COMMENT "Drawing the icons")

# The runtime's manual page from its --help text.
function(hl_man_page program section summary)
  set(out ${HL_GENERATED}/man/man${section}/${program}.${section})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program} -DSECTION=${section}
            "-DSUMMARY=${summary}" -DVERSION=${PROJECT_VERSION} -DOUT=${out} ${ARGN}
            -P ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/HelpToMan.cmake
    COMMENT "Writing the manual page of ${program}")
  set_property(GLOBAL APPEND PROPERTY HL_MAN_PAGES ${out})
endfunction()
hl_man_page(harbor-lane 6 "play the Harbor Lane Casebook adventure")
# The toolkit writes its own page and its bash completion from the command
# definitions its parser uses, so neither can drift from the program.
add_custom_command(OUTPUT ${HL_GENERATED}/man/man1/hlc.1 ${HL_GENERATED}/bash-completion/completions/hlc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${HL_GENERATED}/man/man1 ${HL_GENERATED}/bash-completion/completions
  COMMAND hlc --man-page ${HL_GENERATED}/man/man1/hlc.1
  COMMAND hlc --bash-completion ${HL_GENERATED}/bash-completion/completions/hlc
  DEPENDS hlc COMMENT "Writing the manual page and the bash completion of hlc")
set_property(GLOBAL APPEND PROPERTY HL_MAN_PAGES ${HL_GENERATED}/man/man1/hlc.1
  ${HL_GENERATED}/bash-completion/completions/hlc)
get_property(HL_MAN_PAGES GLOBAL PROPERTY HL_MAN_PAGES)

configure_file(packaging/harbor-lane.metainfo.xml.in ${HL_GENERATED}/metainfo/${HL_APP_ID}.metainfo.xml @ONLY)
add_custom_target(install-data ALL
  DEPENDS ${HL_GENERATED}/icons/hicolor/256x256/apps/harbor-lane.png ${HL_MAN_PAGES})

install(TARGETS harbor-lane hlc RUNTIME DESTINATION bin)
# The demo game, whatever the build has made of it so far, without what a
# play with -userdatainapp leaves in its folder: the log, the settings, saved
# games and their temporary files.
install(DIRECTORY ${CMAKE_BINARY_DIR}/demo-game/ DESTINATION share/harbor-lane/demo-game OPTIONAL
  REGEX "/demo-game/(results\\.log|settings\\.ini(\\.tmp[0-9]*)?|[^/]*\\.sav(\\.tmp)?)$" EXCLUDE)
install(FILES packaging/harbor-lane.desktop DESTINATION share/applications RENAME ${HL_APP_ID}.desktop)
install(DIRECTORY ${HL_GENERATED}/icons/ DESTINATION share/icons)
install(FILES ${HL_GENERATED}/metainfo/${HL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${HL_GENERATED}/man/man6/harbor-lane.6 DESTINATION share/man/man6)
install(FILES ${HL_GENERATED}/man/man1/hlc.1 DESTINATION share/man/man1)
install(FILES ${HL_GENERATED}/bash-completion/completions/hlc DESTINATION share/bash-completion/completions)

# Debian package: runtime dependencies computed from the binaries, plus the
# libraries the program loads itself (libGL and a driver for it).
# Packaging installs what is built; it does not build every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harbor-lane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${HL_COMPANY_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Harbor Lane Casebook, a point-and-click detective adventure")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HL_COMPANY_NAME} <games@harborlane.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The media libraries are loaded at run time rather than linked
# (src/platform/PlatformLibrary.h), so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-2.0-0, libopenal1, libvorbisfile3, libx11-6, libxext6, libfreetype6, libpng16-16, libgl1, libgl1-mesa-dri | libgl1-amber-dri")
include(CPack)
