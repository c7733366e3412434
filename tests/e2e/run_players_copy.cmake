# The synthetic game as a player's own copy would be to the port: no block
# file, so the port's unplaced block holds only the program's built-in
# values and the player's data it stands for reads 0. Without a press the
# start-up chain must play through to the title screen's end (screen 5)
# on its own; the plan (PLAN, which tb-link-match, DRIVER, plays: each line
# goes to the input script once the state lines show what it waits for,
# WAIT seconds at most) then takes the menus into the stage (STAGE) and
# quits. The run must end on its QUIT, log where the block's words came
# from, and name each feature that ran without its data (the stage grid's
# pictures among them).
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_install()
file(REMOVE ${WORK}/resources/assets/port_block.bin)
file(WRITE ${WORK}/script.txt "")
set(PROGRAM resources/runtime/${PROGRAM_NAME})
math(EXPR WAIT "${WAIT} * ${SYNTHETIC_MACHINE_TENTHS} / 10")
configure_file(${PLAN} ${WORK}/plan.txt @ONLY)
file(WRITE ${WORK}/resources/userdata/tb.toml
     "tb_debug_no_picture = true\ntb_debug_input_file = \"${WORK}/script.txt\"\ntb_debug_state_frames = 10\n")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${DRIVER} ${WORK}/plan.txt RESULT_VARIABLE code OUTPUT_VARIABLE plan_steps
                ERROR_VARIABLE plan_err TIMEOUT ${TIME_LIMIT})
file(WRITE ${WORK}/plan.log "${plan_steps}${plan_err}")
file(READ ${WORK}/run.log log)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the plan did not run to its end (${WORK}/plan.log):\n${plan_steps}${plan_err}")
endif()
synthetic_require_lines("${log}" "start-up" "placed at 0x82000000" "entry 0x8235E4A8"
                        "Port block: no [^\n]*; the built-in values only"
                        "Unplaced words of all: [1-9][0-9]* built in, 0 from the block file, [0-9]+ read 0")
# The stage grid, which the run passes, says why its cell shows no picture.
synthetic_require_lines("${log}" "unplaced" "TBUNPLACED kFrontEndEntryNames reads 0: the stage pictures among them"
                        "TBUNPLACED kGridBrightness reads 0")
synthetic_screens("${log}" path 24)
string(REPLACE ";" " " shown "${path}")
string(REGEX MATCHALL "TBUNPLACED [^\n]*" fallbacks "${log}")
list(LENGTH fallbacks fallback_count)
string(REPLACE ";" "\n  " fallback_text "${fallbacks}")
message("player's copy: screens ${shown}; ${fallback_count} features without their data:\n  ${fallback_text}")
# The script ends on its QUIT, as the sanitizer tree's runs do.
set(ORDERLY_END ON)
synthetic_check_end("${code}" "${log}")
# No press came before the chain had reached screen 5.
string(REGEX MATCH "TBSCRIPT (press buttons=[0-9A-F]*[1-9A-F][0-9A-F]*|key) [^\n]* menu=(-?[0-9]+)" first "${log}")
if(NOT CMAKE_MATCH_2 STREQUAL "5")
  message(FATAL_ERROR "the first press came on screen ${CMAKE_MATCH_2}, not on the title's end (5): ${first}")
endif()
synthetic_require_order("${path}" "${SCREENS}")
if(NOT log MATCHES "TBPROGRESS stage ${STAGE} screen")
  message(FATAL_ERROR "stage ${STAGE} never started (screens: ${shown}; log: ${WORK}/run.log)")
endif()
