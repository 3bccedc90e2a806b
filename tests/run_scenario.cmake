# Runs one harness script against a fresh data folder. A script's first lines may carry
# "#! args: ..." with extra command-line arguments for the game, and "#! save: ..." lines that
# put the player into a state first, run as `lexorra-save --data-dir DATA ...` in order
# (for example "#! save: set Player_Level_New 93 --protected").
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} header REGEX "^#! args: ")
set(extra "")
foreach(line ${header})
  string(REGEX REPLACE "^#! args: " "" args "${line}")
  separate_arguments(args UNIX_COMMAND "${args}")
  list(APPEND extra ${args})
endforeach()
file(STRINGS ${SCRIPT} saves REGEX "^#! save: ")
foreach(line ${saves})
  string(REGEX REPLACE "^#! save: " "" args "${line}")
  separate_arguments(args UNIX_COMMAND "${args}")
  execute_process(COMMAND ${SAVE} --data-dir ${WORK}/data ${args} RESULT_VARIABLE src OUTPUT_VARIABLE sout ERROR_VARIABLE serr)
  if(NOT src EQUAL 0)
    message(FATAL_ERROR "save setup failed (${line}):\n${sout}\n${serr}")
  endif()
endforeach()
execute_process(COMMAND ${GAME} --headless --data-dir ${WORK}/data --script ${SCRIPT} ${extra}
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scenario failed (${rc}):\n${out}\n${err}")
endif()
