# Steps the synthetic game's runs share (included by the run scripts, which
# set PROGRAM, SYNTH and WORK).

# A fresh installation in WORK as the launcher's import leaves it: the program
# and any further files given in resources/runtime, the synthetic game
# written into resources/assets. Sets PROGRAM_NAME.
function(synthetic_install)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/resources/runtime ${WORK}/resources/userdata ${WORK}/resources/assets)
  file(COPY ${PROGRAM} ${ARGN} DESTINATION ${WORK}/resources/runtime)
  get_filename_component(name ${PROGRAM} NAME)
  set(PROGRAM_NAME ${name} PARENT_SCOPE)
  execute_process(COMMAND ${SYNTH} ${WORK}/resources/assets RESULT_VARIABLE made ERROR_VARIABLE made_err)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "the synthetic game was not written: ${made_err}")
  endif()
endfunction()

# Fails unless every line given (a regular expression) is in `log`.
function(synthetic_require_lines log what)
  foreach(line IN LISTS ARGN)
    if(NOT log MATCHES "${line}")
      message(FATAL_ERROR "missing ${what} line: ${line} (log: ${WORK}/run.log)")
    endif()
  endforeach()
endfunction()

# The lines of the start-up every run must log: the image placed, the title
# entry started, the port block loaded and both sound banks.
function(synthetic_require_start_up log)
  synthetic_require_lines("${log}" "start-up" "placed at 0x82000000" "entry 0x8235E4A8" "Port block: [0-9]+ records"
                          "Wave bank \"sfx\": 4 waves" "Sound bank \"sfx\": 4 cues" "Wave bank \"music\": 2 waves"
                          "Sound bank \"music\": 2 cues")
endfunction()

# The front-end screens in the order the program showed them (its TBPROGRESS
# lines), without screen 0 and the screens given after `out`.
function(synthetic_screens log out)
  string(REGEX MATCHALL "TBPROGRESS stage -?[0-9]+ screen -?[0-9]+" places "${log}")
  set(path "")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ".* screen " "" screen "${place}")
    list(FIND ARGN ${screen} left_out)
    if(screen GREATER 0 AND left_out EQUAL -1)
      list(APPEND path ${screen})
    endif()
  endforeach()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# Fails unless `path` shows `screens` in that order.
function(synthetic_require_order path screens)
  string(REPLACE ";" " " shown "${path}")
  set(rest ${path})
  foreach(screen IN LISTS screens)
    list(FIND rest ${screen} seen)
    if(seen EQUAL -1)
      message(FATAL_ERROR "screen ${screen} was never shown in its turn (screens: ${shown}; log: ${WORK}/run.log)")
    endif()
    list(SUBLIST rest ${seen} -1 rest)
  endforeach()
endfunction()

# ORDERLY_END (the sanitizer tree): the run ends on the input script's QUIT,
# QUIT_AFTER frames after the script's last press, through the program's
# normal exit: the game's thread ends, the app is torn down and the exit
# handlers run, so LeakSanitizer checks the heap. Appends the wait and the
# QUIT to `script` (which it starts when there is none) and, with a
# settings file given, points the program at the script.
function(synthetic_orderly_end script)
  if(NOT ORDERLY_END)
    return()
  endif()
  if(NOT DEFINED QUIT_AFTER)
    set(QUIT_AFTER 60)
  endif()
  file(APPEND ${script} "R=0,0,${QUIT_AFTER}\nQUIT\n")
  if(ARGC GREATER 1)
    file(APPEND ${ARGV1} "tb_debug_input_file = \"${script}\"\n")
  endif()
endfunction()

# A run may end only at a routine that is not built yet (exit code 3, named
# by the stop line) or at its time limit; a call through a routine word the
# synthetic image left 0 fails it. Sets STOP_LINE.
function(synthetic_check_end code log)
  string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
  set(STOP_LINE "${stop}" PARENT_SCOPE)
  # With ORDERLY_END only the QUIT may end it, with exit code 0, and no
  # sanitizer may have reported (a leak report alone also gives exit code 23).
  if(ORDERLY_END)
    string(REGEX MATCH "(ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer|runtime error: )[^\n]*" report "${log}")
    if(report)
      message(FATAL_ERROR "a sanitizer reported: ${report} (log: ${WORK}/run.log)")
    endif()
    if(NOT code EQUAL 0 OR NOT log MATCHES "TBSCRIPT quit")
      message(FATAL_ERROR "the run did not end on its QUIT: ${code} ${stop} (log: ${WORK}/run.log)")
    endif()
    set(STOP_LINE "ended on its QUIT" PARENT_SCOPE)
    return()
  endif()
  if(code EQUAL 3 AND stop MATCHES "indirect call to guest 0x00000000 ")
    message(FATAL_ERROR "a routine word of the synthetic image is missing: ${stop} (log: ${WORK}/run.log)")
  elseif(NOT code EQUAL 3 AND NOT code MATCHES "timeout")
    message(FATAL_ERROR "unexpected end of the game program: ${code} (log: ${WORK}/run.log)")
  endif()
endfunction()
