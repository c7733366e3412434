# The game program on the synthetic game, driven by the test input script:
# its presses reach the game through a virtual game controller and its keys
# as SDL key events, both through the program's own input layer. The script
# (SCRIPT) leaves the title screen with the start key (Return), walks the
# rest of the title chain with start, takes the main menu's first item and
# opens the stage grid; the run must show SCREENS in that order, see user 0's
# pad connect, the key leave screen 1, and no routine word of the image left 0.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_install()
configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
synthetic_orderly_end(${WORK}/script.txt)
# The script waits on the state lines for each screen before its press.
file(WRITE ${WORK}/resources/userdata/tb.toml
     "tb_debug_no_picture = true\ntb_debug_input_file = \"${WORK}/script.txt\"\ntb_debug_state_frames = 10\n")
# The run ends a second after the last screen comes up, or with STAGE once
# the stage has run STAGE_SECONDS; with ORDERLY_END on the script's QUIT.
list(GET SCREENS -1 last_screen)
if(ORDERLY_END)
  synthetic_run(OFFSCREEN)
elseif(DEFINED STAGE)
  math(EXPR stage_run "${STAGE_SECONDS} + 2")
  synthetic_run_watched(OFFSCREEN UNTIL "TBPROGRESS stage ${STAGE} screen" AFTER ${stage_run})
else()
  synthetic_run_watched(OFFSCREEN UNTIL "TBPROGRESS stage 90 screen ${last_screen}$")
endif()
synthetic_require_start_up("${log}")
synthetic_require_lines("${log}" "input" "The input script's controller is attached" "Pad of user 0 connected")

# Each press the script played, with the screen it was played on.
string(REGEX MATCHALL "TBSCRIPT press buttons=[0-9A-F]+ [^\n]* menu=-?[0-9]+" presses "${log}")
set(played "")
foreach(press IN LISTS presses)
  string(REGEX REPLACE ".*buttons=([0-9A-F]+) .* menu=(-?[0-9]+)" "\\1@\\2" one "${press}")
  if(NOT one MATCHES "^0000@")
    list(APPEND played ${one})
  endif()
endforeach()
string(REGEX MATCHALL "TBSCRIPT key [^\n]* menu=-?[0-9]+" keys "${log}")
foreach(key IN LISTS keys)
  string(REGEX REPLACE "TBSCRIPT key ([^ ]+) .* menu=(-?[0-9]+)" "\\1@\\2" one "${key}")
  list(APPEND played ${one})
endforeach()
# The transit screen (24) comes and goes between screens.
synthetic_screens("${log}" path 24)
string(REPLACE ";" " " shown "${path}")
string(REPLACE ";" " " played_text "${played}")
synthetic_check_end("${code}" "${log}")
set(stop "${STOP_LINE}")
message("scripted menus: screens ${shown}; presses (buttons@screen) ${played_text}; ${stop}")
if(NOT "${played}" MATCHES "(^|;)Return@1(;|$)")
  message(FATAL_ERROR "the script's Return key was not played on screen 1 (presses: ${played_text})")
endif()
# The key alone leaves screen 1: no pad press was played there.
if("${played}" MATCHES "(^|;)[0-9A-F]+@1(;|$)")
  message(FATAL_ERROR "a pad press was played on screen 1 too (presses: ${played_text})")
endif()
synthetic_require_order("${path}" "${SCREENS}")

# With STAGE: the script's presses start that stage, and the program runs on
# it for STAGE_SECONDS or more (by the log's clock) without a stop, until the
# watch (or with ORDERLY_END the script's QUIT) ends the run.
if(DEFINED STAGE)
  set(stamp "\\[[0-9-]+ ([0-9]+):([0-9]+):([0-9]+)\\.[0-9]+\\]")
  if(NOT log MATCHES "${stamp} [^\n]*TBPROGRESS stage ${STAGE} screen")
    message(FATAL_ERROR "stage ${STAGE} never started (screens: ${shown}; log: ${WORK}/run.log)")
  endif()
  math(EXPR started "${CMAKE_MATCH_1} * 3600 + ${CMAKE_MATCH_2} * 60 + ${CMAKE_MATCH_3}")
  string(FIND "${log}" "TBPROGRESS stage ${STAGE} screen" first)
  string(SUBSTRING "${log}" ${first} -1 after)
  string(REGEX MATCHALL "TBPROGRESS stage -?[0-9]+ " stages_after "${after}")
  foreach(one IN LISTS stages_after)
    if(NOT one STREQUAL "TBPROGRESS stage ${STAGE} ")
      message(FATAL_ERROR "the game left stage ${STAGE}: ${one}(log: ${WORK}/run.log)")
    endif()
  endforeach()
  string(FIND "${log}" "\n[" last REVERSE)
  string(SUBSTRING "${log}" ${last} 40 last_line)
  if(NOT last_line MATCHES "${stamp}")
    message(FATAL_ERROR "the log ends without a time stamp (log: ${WORK}/run.log)")
  endif()
  math(EXPR ended "${CMAKE_MATCH_1} * 3600 + ${CMAKE_MATCH_2} * 60 + ${CMAKE_MATCH_3}")
  math(EXPR on_stage "${ended} - ${started}")
  message("stage ${STAGE}: ${on_stage} s on the stage; ${stop}")
  if(NOT ORDERLY_END AND NOT code STREQUAL "watched")
    message(FATAL_ERROR "the game program ended on stage ${STAGE}: ${code} ${stop} (log: ${WORK}/run.log)")
  endif()
  if(on_stage LESS STAGE_SECONDS)
    message(FATAL_ERROR "only ${on_stage} s on stage ${STAGE} (log: ${WORK}/run.log)")
  endif()
  # The stage's models came from their files: the guard's body, the door, the pickup.
  synthetic_require_lines("${log}" "model" "Characters: model 'game:.c_guard.pkg' loaded"
                          "Characters: model 'game:.o_door.pkg' loaded" "Characters: model 'game:.o_pickup.pkg' loaded")
  if(log MATCHES "gave no model|Resources: '[^']+' [^\n]*it is left out")
    message(FATAL_ERROR "a model file did not load (log: ${WORK}/run.log)")
  endif()
endif()
