# Desktop install: cmake --install BUILD [--prefix P] puts the game in bin/, its assets in
# share/lexorra/assets (found relative to the executable, see Paths.cpp), a menu entry, the
# icon (SVG and PNG sizes) and AppStream metadata in the standard places under the prefix.
include(GNUInstallDirs)
set(LEXORRA_APP_ID org.lexorra.Lexorra)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS lexorra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lexorra/assets
  PATTERN ".*" EXCLUDE)
install(FILES ${_pkg}/${LEXORRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/${LEXORRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/lexorra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
  RENAME ${LEXORRA_APP_ID}.svg)

find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_icons "")
  foreach(size 16 24 32 48 64 128 256 512)
    set(png ${CMAKE_BINARY_DIR}/icons/${size}/${LEXORRA_APP_ID}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
      COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${_pkg}/lexorra.svg -o ${png}
      DEPENDS ${_pkg}/lexorra.svg VERBATIM)
    list(APPEND _icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(lexorra_icons ALL DEPENDS ${_icons})
else()
  message(STATUS "rsvg-convert not found (scripts/deps installs it): only the SVG icon will be installed")
endif()
