# Installs the game into a scratch prefix the way a packager would, validates the menu entry and
# the AppStream metadata, then starts the installed game from elsewhere: it must take its assets
# from the prefix (not the source tree) and keep its data in the XDG data folder.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/elsewhere)
set(P ${WORK}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${P} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()

set(id org.lexorra.Lexorra)
foreach(f bin/lexorra share/applications/${id}.desktop share/metainfo/${id}.metainfo.xml
          share/icons/hicolor/scalable/apps/${id}.svg share/icons/hicolor/48x48/apps/${id}.png
          share/icons/hicolor/256x256/apps/${id}.png share/lexorra/assets/Data share/lexorra/assets/layouts
          share/lexorra/assets/fonts/Fredoka-SemiBold.ttf share/lexorra/assets/sounds/click.ogg)
  if(NOT EXISTS ${P}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(EXISTS ${P}/share/lexorra/assets/sounds/.made)
  message(FATAL_ERROR "build stamp files were installed")
endif()

execute_process(COMMAND desktop-file-validate ${P}/share/applications/${id}.desktop RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${P}/share/metainfo/${id}.metainfo.xml RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "appstreamcli validate: ${out}")
endif()
execute_process(COMMAND file ${P}/share/icons/hicolor/48x48/apps/${id}.png OUTPUT_VARIABLE out)
if(NOT out MATCHES "48 x 48")
  message(FATAL_ERROR "the 48 px icon is not 48 x 48: ${out}")
endif()

# The installed game, started from an unrelated folder with a clean XDG data home.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LEXORRA_ASSETS XDG_DATA_HOME=${WORK}/xdg HOME=${WORK}/home
                  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
                  ${P}/bin/lexorra --headless --screenshot first.png
  WORKING_DIRECTORY ${WORK}/elsewhere RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}): ${out}")
endif()
set(data ${WORK}/xdg/Lexorra/Lexorra)
foreach(f preferences.json lexorra.log)
  if(NOT EXISTS ${data}/${f})
    message(FATAL_ERROR "no ${f} in the XDG data folder ${data}")
  endif()
endforeach()
file(READ ${data}/lexorra.log log)
string(FIND "${log}" "assets: ${P}/share/lexorra/assets" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed game did not take its assets from the prefix:\n${log}")
endif()
if(NOT EXISTS ${WORK}/elsewhere/first.png)
  message(FATAL_ERROR "the installed game rendered no frame")
endif()
