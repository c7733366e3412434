# The game program on the synthetic stage, driven by the input script as
# run_scripted_menus.cmake drives it, with a state line every STATE_FRAMES
# frames (tb_debug_state_frames), drawn by the native renderer on Vulkan
# under a virtual display of its own with the validation layer on: the run
# must show the state lines of STEPS (a file of "name: regular expression"
# lines) in that order, the stage reached, no validation message and no
# stop at a routine word of the image left 0. The program meets the same
# steps on its state lines (tb_debug_step_file) and captures the picture of
# each (tb_debug_step_pictures), which step_checks.cmake looks at with
# CHECK (the checks the test names, below). The run is ended PLAY_ON seconds after the last step's picture (or at
# TIME_LIMIT); with ORDERLY_END the script's QUIT ends it.
# With PLAN in place of SCRIPT, tb-link-match (DRIVER) runs the program and
# writes its script as the plan's waits on its log come true (WAIT seconds
# at most each, scaled by the machine's load as TIME_LIMIT is); the plan
# ends with the program's own exit, which must be its normal one with exit
# code 0, or with STOPPED the one a stop signal asks for (the plan names
# its code). NO_CONTROLLER: the run must not plug a controller (a script of
# keys and the mouse only). PLAYERS_COPY: the synthetic game without its
# block file, as the port sees a player's copy. AGAIN: the program starts
# again on the installation an earlier run in WORK left, with the settings
# and profile that run saved: nothing is installed and the settings file
# stays as it is (its debug lines name the same script, steps and pictures);
# the earlier run's log and pictures move to run_before.log and
# steps_before. BLOCK_SETTINGS: a folder in place of the settings file's
# temporary name for the run, so no save of the settings goes through (as
# in a folder the player may not write, even for root).
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
set(PICTURES ${WORK}/steps)
if(AGAIN)
  if(NOT EXISTS ${WORK}/resources/userdata/tb.toml OR NOT EXISTS ${WORK}/run.log)
    message(FATAL_ERROR "no earlier run's installation in ${WORK} to start again")
  endif()
  get_filename_component(PROGRAM_NAME ${PROGRAM} NAME)
  file(REMOVE_RECURSE ${WORK}/steps_before)
  file(RENAME ${PICTURES} ${WORK}/steps_before)
  file(RENAME ${WORK}/run.log ${WORK}/run_before.log)
else()
  synthetic_install(${COMPILER})
  if(PLAYERS_COPY)
    file(REMOVE ${WORK}/resources/assets/port_block.bin)
  endif()
endif()
file(MAKE_DIRECTORY ${PICTURES})
if(PLAN)
  file(WRITE ${WORK}/script.txt "")
  set(PROGRAM resources/runtime/${PROGRAM_NAME})
  math(EXPR WAIT "${WAIT} * ${SYNTHETIC_MACHINE_TENTHS} / 10")
  configure_file(${PLAN} ${WORK}/plan.txt @ONLY)
else()
  configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
  synthetic_orderly_end(${WORK}/script.txt)
endif()
configure_file(${STEPS} ${WORK}/steps.txt COPYONLY)
# A hand run's own settings (EXTRA_SETTINGS, "name = value" items: a trace, a clear colour).
set(extra "")
foreach(setting IN LISTS EXTRA_SETTINGS)
  string(APPEND extra "${setting}\n")
endforeach()
if(AGAIN)
  file(READ ${WORK}/resources/userdata/tb.toml saved)
  if(NOT saved MATCHES "tb_debug_step_file = \"${WORK}/steps.txt\"")
    message(FATAL_ERROR "the settings file the earlier run saved lost its steps file (${WORK}/resources/userdata/tb.toml)")
  endif()
else()
  file(WRITE ${WORK}/resources/userdata/tb.toml
       "gpu_native_debug_layer = true\ngpu_native_msaa = 1\ntb_debug_fixed_step = true\ntb_debug_input_file = \"${WORK}/script.txt\"\ntb_debug_state_frames = ${STATE_FRAMES}\n"
       "tb_debug_step_file = \"${WORK}/steps.txt\"\ntb_debug_step_pictures = \"${PICTURES}\"\n${extra}")
endif()

step_checks_read(${STEPS})
set(blocked ${WORK}/resources/userdata/tb.toml.tmp)
if(BLOCK_SETTINGS)
  file(MAKE_DIRECTORY ${blocked})
endif()

synthetic_start_display()
if(PLAN)
  execute_process(COMMAND ${DRIVER} ${WORK}/plan.txt RESULT_VARIABLE code OUTPUT_VARIABLE plan_steps
                  ERROR_VARIABLE plan_err TIMEOUT ${TIME_LIMIT})
  file(WRITE ${WORK}/plan.log "${plan_steps}${plan_err}")
  file(READ ${WORK}/run.log log)
elseif(ORDERLY_END)
  synthetic_run()
else()
  if(NOT DEFINED PLAY_ON)
    set(PLAY_ON 5)
  endif()
  synthetic_run_watched(UNTIL "TBCAPTURE frame [0-9]* written to ${last_picture} " AFTER ${PLAY_ON})
endif()
execute_process(COMMAND kill ${XVFB_PID})
if(BLOCK_SETTINGS)
  file(REMOVE_RECURSE ${blocked})
endif()
synthetic_require_start_up("${log}")
if(PLAN)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the plan did not run to its end (${WORK}/plan.log):\n${plan_steps}${plan_err}")
  endif()
  if(STOPPED)
    synthetic_no_sanitizer_report("${log}")
    synthetic_require_lines("${log}" "stop" "Signal [0-9]+: the game ends once the profiles are saved"
                            "Title terminated; hard-exiting process")
    synthetic_forbid_lines("${log}" "stop" "Game crashed[^\n]*")
  else()
    synthetic_check_own_exit("${log}")
  endif()
else()
  synthetic_check_end("${code}" "${log}")
endif()
if(NO_CONTROLLER)
  synthetic_forbid_lines("${log}" "controller" "The input script's controller is attached" "Pad of user [0-3] connected")
endif()
synthetic_screens("${log}" path 24)
synthetic_require_order("${path}" "${SCREENS}")
set(failures "")
synthetic_vulkan_failures("${log}" failures STOP_ALLOWED)
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "scripted play run (log: ${WORK}/run.log):\n  ${text}")
endif()

step_checks()
