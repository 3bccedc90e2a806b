# A newcomer's first runs: the console stays quiet (warnings and errors only), --verbose shows the
# diagnostics, every line lands in lexorra.log in the data folder (the previous run's kept as
# lexorra.log.1), and a windowed start without a display stops with one line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(headless_env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)
file(WRITE ${WORK}/start.txt "wait 2\nexpect-screen MainGame\n")  # past the splash, into the game

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${headless_env} ${GAME} --headless --data-dir ${WORK}/data --script ${WORK}/start.txt
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "first run failed (${rc}): ${err}")
endif()
if(NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "a clean first run printed:\n${out}${err}")
endif()
file(READ ${WORK}/data/lexorra.log log)
foreach(line "[debug] test" "[debug] NO SAVED DATA. CREATED NEW ONE(bulbs)" "[info] renderer: ")
  string(FIND "${log}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "lexorra.log lacks \"${line}\":\n${log}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env ${headless_env} ${GAME} --headless --verbose --data-dir ${WORK}/data --script ${WORK}/start.txt
  RESULT_VARIABLE rc ERROR_VARIABLE err)
string(FIND "${err}" "[debug] test" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "--verbose did not print the diagnostics (${rc}):\n${err}")
endif()
if(NOT EXISTS ${WORK}/data/lexorra.log.1)
  message(FATAL_ERROR "the first run's log was not kept as lexorra.log.1")
endif()
file(READ ${WORK}/data/lexorra.log.1 previous)
string(FIND "${previous}" "NO SAVED DATA" at)
if(at EQUAL -1)
  message(FATAL_ERROR "lexorra.log.1 is not the first run's log")
endif()

# No display: the game and scripts/run each say so in one line and fail.
foreach(cmd "${GAME};--data-dir;${WORK}/nodisplay" "bash;${SOURCE}/scripts/run")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER ${cmd}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
  string(STRIP "${out}${err}" said)
  string(FIND "${said}" "\n" newline)
  if(rc EQUAL 0 OR NOT said MATCHES "no display" OR NOT newline EQUAL -1)
    message(FATAL_ERROR "${cmd} without a display: exit ${rc}, said:\n${said}")
  endif()
endforeach()

# A window that cannot be made: one line and exit code 1, not an abort (the sound library is
# still loading on its own thread then).
set(ENV{SDL_VIDEODRIVER} offscreen)  # run directly: `cmake -E env` would report an abort as exit 1
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${GAME} --data-dir ${WORK}/nowindow --window 100000x100000
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot create the window" OR err MATCHES "terminate")
  message(FATAL_ERROR "an impossible window: exit ${rc}, said:\n${out}${err}")
endif()
