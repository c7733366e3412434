# The synthetic game's title screen drawn by the native renderer on the
# installed Vulkan driver with its validation layer, in a window of a
# virtual display of its own (Xvfb picks the display number): the program
# and the shader compiler library beside it, the synthetic game as the
# launcher's import leaves it. The run captures one frame of the title
# screen from the renderer's read-back (CAPTURE_FRAME) and must show the
# title screen, present frames to the window, write the capture, log no
# validation message, and put the title texts' ink where their rows are
# (at least MIN_INK pixels) with none between them; REQUIRE_INK off only
# prints the counts. The scene keeps the default multisampling.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_install(${COMPILER})
set(capture ${WORK}/title_screen.png)
file(WRITE ${WORK}/resources/userdata/tb.toml
     "gpu_native_debug_layer = true\ngpu_native_capture_frame = ${CAPTURE_FRAME}\ngpu_native_capture_file = \"${capture}\"\n")
synthetic_orderly_end(${WORK}/script.txt ${WORK}/resources/userdata/tb.toml)
synthetic_start_display()
if(ORDERLY_END)
  synthetic_run()
else()
  synthetic_run_watched(UNTIL "TBCAPTURE frame ${CAPTURE_FRAME} written")
endif()
execute_process(COMMAND kill ${XVFB_PID})

set(failures "")
if(NOT log MATCHES "TBPROGRESS stage -?[0-9]+ screen 1\n")
  list(APPEND failures "the title screen (screen 1) was never shown")
endif()
if(NOT log MATCHES "TBNATIVE frames on screen: [0-9]+\n" OR log MATCHES "frames on screen: [0-9]+ \\(headless\\)")
  list(APPEND failures "no frame was presented to the window")
endif()
synthetic_vulkan_failures("${log}" failures)
# A healthy start warns only where the port's block places no data
# (TBUNPLACED, the README), and with the watchdog's stall line while the
# software driver makes its first frames on a busy machine.
synthetic_unexpected_lines("${log}" failures
  "TBUNPLACED k[A-Za-z0-9_]+(, k[A-Za-z0-9_]+)* reads? 0"
  "TBNATIVE no frame for [0-9]+ ms")
if(ORDERLY_END)
  synthetic_check_end("${code}" "${log}")
endif()
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "title screen run (log: ${WORK}/run.log):\n  ${text}")
endif()

# The title rows (centred at x 640): the name at y 220 and the prompt at y
# 520 have ink; the band between them, where the rows' texts are empty,
# has none.
execute_process(COMMAND ${CHECK} ${capture} 320 190 640 60  320 490 640 60  0 300 1280 160
                RESULT_VARIABLE checked OUTPUT_VARIABLE counts)
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "the capture ${capture} cannot be read")
endif()
string(REGEX MATCHALL "[0-9]+" counts "${counts}")
list(GET counts 0 name_ink)
list(GET counts 1 prompt_ink)
list(GET counts 2 between_ink)
message("title screen: ink ${name_ink} in the name's row, ${prompt_ink} in the prompt's, ${between_ink} between (capture: ${capture})")
if(NOT REQUIRE_INK)
  if(name_ink LESS ${MIN_INK} OR prompt_ink LESS ${MIN_INK})
    message("title screen: the title texts are not in the picture yet")
  endif()
  return()
endif()
if(name_ink LESS ${MIN_INK} OR prompt_ink LESS ${MIN_INK})
  message(FATAL_ERROR "the title texts are not drawn where their rows are (capture: ${capture})")
endif()
if(NOT between_ink EQUAL 0)
  message(FATAL_ERROR "ink between the title rows, where nothing is drawn (capture: ${capture})")
endif()
# The rows are readable: their ink stands off their backdrop by a contrast
# ratio of at least MIN_CONTRAST / 100.
execute_process(COMMAND ${CHECK} --contrast ${capture} 320 190 640 60  320 490 640 60
                RESULT_VARIABLE checked OUTPUT_VARIABLE contrasts)
string(REGEX MATCHALL "[0-9]+" contrasts "${contrasts}")
list(GET contrasts 0 name_contrast)
list(GET contrasts 1 prompt_contrast)
message("title screen: contrast ${name_contrast} in the name's row, ${prompt_contrast} in the prompt's (x 100)")
if(name_contrast LESS ${MIN_CONTRAST} OR prompt_contrast LESS ${MIN_CONTRAST})
  message(FATAL_ERROR "a title row is unreadable: contrast below ${MIN_CONTRAST} / 100 (capture: ${capture})")
endif()
# With TEXT_CHECK (tb-text-check) the rows read back by OCR: the synthetic
# game's name and its prompt, and the corner rows below them.
if(TEXT_CHECK)
  execute_process(COMMAND ${TEXT_CHECK} ${capture} "read@100,170,1080,100=SYNTHETIC GAME" "read@200,470,880,100=PRESS START"
                          "read@0,620,1280,100=TEST DATA|V1"
                  RESULT_VARIABLE read OUTPUT_VARIABLE said ERROR_VARIABLE why)
  message("title screen texts:\n${said}")
  if(NOT read EQUAL 0)
    message(FATAL_ERROR "the title rows do not read as the title screen's texts (capture: ${capture}) ${why}")
  endif()
endif()
