# A shared installation: its folders open to every user, the synthetic
# package imported by root (umask 022: the folders it makes are 0755 by
# that, the files readable by all), then the installed game run
# by a second user (nobody). That user's game must find the saves and log
# folders open to it (its own log kept there, no box about saves), and, with
# the saves folder closed to it as an earlier launcher left it, still play
# and say in its start-up box that it cannot keep saves there.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND id -u nobody RESULT_VARIABLE no_nobody OUTPUT_QUIET ERROR_QUIET)
find_program(SETPRIV setpriv)
if(NOT uid STREQUAL "0" OR NOT no_nobody EQUAL 0 OR NOT SETPRIV)
  message("skipped: a second user's game needs root, the user nobody and setpriv")
  return()
endif()
synthetic_package_installation()
# Whoever shares the installation opens its folders to the others.
execute_process(COMMAND chmod 0777 ${root} ${root}/resources ${runtime})
execute_process(COMMAND chmod 0755 ${WORK})

math(EXPR import_limit "${IMPORT_LIMIT} * ${SYNTHETIC_MACHINE_TENTHS} / 10")
execute_process(COMMAND sh -c "umask 022 && exec \"$0\" --unattended --package \"$1\"" "${root}/Tamberlyn Q88" ${package}
                RESULT_VARIABLE imported OUTPUT_VARIABLE import_out ERROR_VARIABLE import_err TIMEOUT ${import_limit})
file(WRITE ${WORK}/import.log "${import_out}${import_err}")
if(NOT imported EQUAL 0)
  message(FATAL_ERROR "the unattended import ended with ${imported}: ${import_err} (log: ${WORK}/import.log)")
endif()
set(saves "${root}/resources/userdata")
foreach(folder ${saves} ${runtime}/logs)
  execute_process(COMMAND stat -c %a ${folder} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL "777")
    message(FATAL_ERROR "the import made ${folder} with mode ${mode}, closed to the installation's other users")
  endif()
endforeach()

# The second user's game, with no display, ends on its script's QUIT.
file(WRITE ${WORK}/script.txt "R=0,0,30\nQUIT\n")
file(APPEND ${saves}/tb.toml "tb_debug_no_picture = true\ntb_debug_input_file = \"${WORK}/script.txt\"\n")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
function(run_as_nobody name)
  execute_process(COMMAND ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups -- "${runtime}/Tamberlyn Q88"
                  WORKING_DIRECTORY ${runtime} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT ${TIME_LIMIT})
  file(WRITE ${WORK}/${name}.log "${out}${err}")
  if(NOT code EQUAL 0 OR NOT "${out}${err}" MATCHES "TBSCRIPT quit")
    message(FATAL_ERROR "the second user's game did not end on its QUIT: ${code} (log: ${WORK}/${name}.log)")
  endif()
  set(log "${out}${err}" PARENT_SCOPE)
endfunction()

set(box "Tamberlyn Q88 can't save in your saves and settings folder")
run_as_nobody(open_run)
if(log MATCHES "${box}")
  message(FATAL_ERROR "the second user's game cannot save in the shared installation (log: ${WORK}/open_run.log)")
endif()
execute_process(COMMAND find ${runtime}/logs -name "tb_*.log" -user nobody OUTPUT_VARIABLE own_logs)
if(own_logs STREQUAL "")
  message(FATAL_ERROR "the second user's game kept no log in ${runtime}/logs (log: ${WORK}/open_run.log)")
endif()

# As a launcher before this one left it: closed to the others.
execute_process(COMMAND chmod 0755 ${saves})
run_as_nobody(closed_run)
if(NOT log MATCHES "${box}:\n\n${saves}\n\\(it is another user's, closed to you\\)")
  message(FATAL_ERROR "the second user's game did not say it cannot save (log: ${WORK}/closed_run.log)")
endif()
message("shared installation: the second user's game keeps its log (${own_logs}) and says when it cannot save "
        "(logs: ${WORK}/open_run.log, ${WORK}/closed_run.log)")
