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
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_install(${COMPILER})
set(PICTURES ${WORK}/steps)
file(MAKE_DIRECTORY ${PICTURES})
configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
configure_file(${STEPS} ${WORK}/steps.txt COPYONLY)
synthetic_orderly_end(${WORK}/script.txt)
# A hand run's own settings (EXTRA_SETTINGS, "name = value" items: a trace, a clear colour).
set(extra "")
foreach(setting IN LISTS EXTRA_SETTINGS)
  string(APPEND extra "${setting}\n")
endforeach()
file(WRITE ${WORK}/resources/userdata/tb.toml
     "gpu_native_debug_layer = true\ngpu_native_msaa = 1\ntb_debug_fixed_step = true\ntb_debug_input_file = \"${WORK}/script.txt\"\ntb_debug_state_frames = ${STATE_FRAMES}\n"
     "tb_debug_step_file = \"${WORK}/steps.txt\"\ntb_debug_step_pictures = \"${PICTURES}\"\n${extra}")

step_checks_read(${STEPS})

synthetic_start_display()
if(ORDERLY_END)
  synthetic_run()
else()
  if(NOT DEFINED PLAY_ON)
    set(PLAY_ON 5)
  endif()
  synthetic_run_watched(UNTIL "TBCAPTURE frame [0-9]* written to ${last_picture} " AFTER ${PLAY_ON})
endif()
execute_process(COMMAND kill ${XVFB_PID})
synthetic_require_start_up("${log}")
synthetic_check_end("${code}" "${log}")
synthetic_screens("${log}" path 24)
synthetic_require_order("${path}" "${SCREENS}")
set(failures "")
synthetic_vulkan_failures("${log}" failures STOP_ALLOWED)
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "scripted play run (log: ${WORK}/run.log):\n  ${text}")
endif()

step_checks()
