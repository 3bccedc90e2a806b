# Runs one harness script against a fresh data folder. A script's first lines may carry
# "#! args: ..." with extra command-line arguments for the game.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} header REGEX "^#! args: ")
set(extra "")
foreach(line ${header})
  string(REGEX REPLACE "^#! args: " "" args "${line}")
  separate_arguments(args UNIX_COMMAND "${args}")
  list(APPEND extra ${args})
endforeach()
execute_process(COMMAND ${GAME} --headless --data-dir ${WORK}/data --script ${SCRIPT} ${extra}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario failed (${rc}):\n${out}\n${err}")
endif()
