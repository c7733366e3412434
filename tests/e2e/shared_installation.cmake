# A shared installation: its folders open to every user, the synthetic
# package imported by root with a private umask (077: what it makes in the
# shared folders must be open to the others all the same), then the
# installed game run by a second user (nobody) and a third (daemon), each
# with that umask too. Each user's game must find the saves and log folders
# open to it (its own log kept there, the settings read, no box about
# saves), what the second one's game makes there must be open to the third,
# and, with the saves folder closed to it as an earlier launcher left it,
# the second user's game must still play and say in its start-up box that
# it cannot keep saves there.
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
execute_process(COMMAND sh -c "umask 077 && exec \"$0\" --unattended --package \"$1\"" "${root}/Tamberlyn Q88" ${package}
                RESULT_VARIABLE imported OUTPUT_VARIABLE import_out ERROR_VARIABLE import_err TIMEOUT ${import_limit})
file(WRITE ${WORK}/import.log "${import_out}${import_err}")
if(NOT imported EQUAL 0)
  message(FATAL_ERROR "the unattended import ended with ${imported}: ${import_err} (log: ${WORK}/import.log)")
endif()
set(saves "${root}/resources/userdata")
foreach(made ${saves}=777 ${runtime}/logs=777 ${saves}/tb.toml=666 ${root}/resources/assets/default.xex=666)
  string(REPLACE "=" ";" made "${made}")
  list(GET made 0 path)
  list(GET made 1 wanted)
  execute_process(COMMAND stat -c %a ${path} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT mode STREQUAL wanted)
    message(FATAL_ERROR "the import made ${path} with mode ${mode}, closed to the installation's other users")
  endif()
endforeach()

# The second user's game, with no display, ends on its script's QUIT.
file(WRITE ${WORK}/script.txt "R=0,0,30\nQUIT\n")
file(APPEND ${saves}/tb.toml "tb_debug_no_picture = true\ntb_debug_input_file = \"${WORK}/script.txt\"\n")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
function(run_as user group name)
  execute_process(COMMAND sh -c "umask 077 && exec \"$0\" --reuid=$1 --regid=$2 --clear-groups -- \"$3\""
                          ${SETPRIV} ${user} ${group} "${runtime}/Tamberlyn Q88"
                  WORKING_DIRECTORY ${runtime} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT ${TIME_LIMIT})
  file(WRITE ${WORK}/${name}.log "${out}${err}")
  if(NOT code EQUAL 0 OR NOT "${out}${err}" MATCHES "TBSCRIPT quit")
    message(FATAL_ERROR "${user}'s game did not end on its QUIT: ${code} (log: ${WORK}/${name}.log)")
  endif()
  set(log "${out}${err}" PARENT_SCOPE)
endfunction()

set(box "Tamberlyn Q88 can't save in your saves and settings folder")
foreach(user nobody daemon)
  set(group nogroup)
  if(user STREQUAL "daemon")
    set(group daemon)
  endif()
  run_as(${user} ${group} ${user}_run)
  if(log MATCHES "${box}")
    message(FATAL_ERROR "${user}'s game cannot save in the shared installation (log: ${WORK}/${user}_run.log)")
  endif()
  execute_process(COMMAND find ${runtime}/logs -name "tb_*.log" -user ${user} OUTPUT_VARIABLE own_logs)
  if(own_logs STREQUAL "")
    message(FATAL_ERROR "${user}'s game kept no log in ${runtime}/logs (log: ${WORK}/${user}_run.log)")
  endif()
  # What the game made in the shared folders is every user's to read and
  # write, whatever its player's umask.
  execute_process(COMMAND find ${saves} ${runtime}/logs -user ${user} "(" -type d ! -perm -0777 -o -type f ! -perm -0666 ")"
                  OUTPUT_VARIABLE closed)
  if(NOT closed STREQUAL "")
    message(FATAL_ERROR "${user}'s game made these closed to the installation's other users:\n${closed}")
  endif()
endforeach()
execute_process(COMMAND find ${saves} -user nobody -type f OUTPUT_VARIABLE second_users)
if(second_users STREQUAL "")
  message(FATAL_ERROR "the second user's game made nothing in ${saves} for the third to find (log: ${WORK}/nobody_run.log)")
endif()

# As a launcher before this one left it: closed to the others.
execute_process(COMMAND chmod 0755 ${saves})
run_as(nobody nogroup closed_run)
if(NOT log MATCHES "${box}:\n\n${saves}\n\\(it is another user's, closed to you\\)")
  message(FATAL_ERROR "the second user's game did not say it cannot save (log: ${WORK}/closed_run.log)")
endif()
string(REPLACE "\n" " " second_users "${second_users}")
message("shared installation imported with umask 077: the second and third users' games keep their logs, read the "
        "settings and share what they make (${second_users}), and the second says when it cannot save "
        "(logs: ${WORK}/nobody_run.log, ${WORK}/daemon_run.log, ${WORK}/closed_run.log)")
