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

# The backend: the program, its systemd unit (pointing at the installed program and at the
# operator's files in SYSCONFDIR/lexorra-server) and an empty name blocklist there. Called by
# server/CMakeLists.txt once the target exists.
function(lexorra_install_server)
  install(TARGETS lexorra-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # Configured at install time, so `cmake --install --prefix P` points the unit at P.
  install(CODE "
    set(LEXORRA_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_SYSCONFDIR}\")
      set(LEXORRA_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")
    elseif(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"/usr\")
      set(LEXORRA_SYSCONFDIR /etc)  # as GNUInstallDirs has it
    else()
      set(LEXORRA_SYSCONFDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_SYSCONFDIR}\")
    endif()
    # One configured copy per prefix: two installs at once (the tests do) must not share it.
    string(MD5 _unit_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(_unit \"${CMAKE_BINARY_DIR}/install-units/\${_unit_dir}/lexorra-server.service\")
    configure_file(\"${_pkg}/lexorra-server.service.in\" \"\${_unit}\" @ONLY)
    file(INSTALL \"\${_unit}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    if(NOT EXISTS \"\$ENV{DESTDIR}\${LEXORRA_SYSCONFDIR}/lexorra-server/name-blocklist.txt\")
      file(INSTALL \"${_pkg}/name-blocklist.txt\" DESTINATION \"\${LEXORRA_SYSCONFDIR}/lexorra-server\")
    endif()
  " COMPONENT server)
endfunction()
