# The synthetic stage drawn by the native renderer on Vulkan under a virtual
# display of its own, with the validation layer on: the input script (SCRIPT)
# walks the menus into the stage, and frame CAPTURE_FRAME, some seconds into
# the stage, is captured as a PNG. The run must reach the stage, capture the
# frame there, log no validation message and no vertex shader or declaration
# that was not created, and the picture must show the rooms' floor and walls: at
# least MIN_INK pixels off the backdrop. The program is ended once the
# capture is written (or at TIME_LIMIT seconds).
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_install(${COMPILER})
set(capture ${WORK}/stage.png)
configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
file(WRITE ${WORK}/resources/userdata/tb.toml
     "gpu_native_debug_layer = true\ngpu_native_capture_frame = ${CAPTURE_FRAME}\ngpu_native_capture_file = \"${capture}\"\ntb_debug_input_file = \"${WORK}/script.txt\"\ntb_debug_state_frames = 10\n")
synthetic_orderly_end(${WORK}/script.txt)
synthetic_start_display()
# The program is ended a second after the capture line, so the run lasts no
# longer than the capture needs. With ORDERLY_END the script's QUIT, after
# the capture, ends it.
if(ORDERLY_END)
  synthetic_run()
else()
  synthetic_run_watched(UNTIL "TBCAPTURE frame")
endif()
execute_process(COMMAND kill ${XVFB_PID})

set(failures "")
if(NOT log MATCHES "TBPROGRESS stage ${STAGE} screen")
  list(APPEND failures "stage ${STAGE} never started")
endif()
synthetic_vulkan_failures("${log}" failures)
# The capture is taken on the stage: no screen change after the stage's start.
string(FIND "${log}" "TBPROGRESS stage ${STAGE} screen" started)
string(FIND "${log}" "TBCAPTURE frame" captured)
if(started GREATER -1 AND captured GREATER -1 AND captured LESS started)
  list(APPEND failures "frame ${CAPTURE_FRAME} was captured before the stage started")
endif()
if(started GREATER -1)
  string(SUBSTRING "${log}" ${started} -1 on_stage)
  string(REGEX MATCH "[^\n]*Vertex (shader|declaration) not created[^\n]*" missing "${on_stage}")
  if(missing)
    list(APPEND failures "on the stage: ${missing}")
  endif()
endif()
if(ORDERLY_END)
  synthetic_check_end("${code}" "${log}")
endif()
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "stage picture run (log: ${WORK}/run.log):\n  ${text}")
endif()

# The whole frame: the floor's tiles and the walls along its edges are what
# the stage draws, on the cleared backdrop.
execute_process(COMMAND ${CHECK} ${capture} 0 0 1280 720 RESULT_VARIABLE checked OUTPUT_VARIABLE counts)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the capture ${capture} cannot be read")
endif()
string(STRIP "${counts}" ink)
message("stage picture: ${ink} pixels of the rooms' floor and walls (capture: ${capture})")
if(ink LESS ${MIN_INK})
  message(FATAL_ERROR "the rooms' floor and walls are not in the picture: ${ink} pixels off the backdrop (capture: ${capture})")
endif()
