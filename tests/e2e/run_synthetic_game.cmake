# Installs the game program and the synthetic game side by side, runs the
# program without a display and checks how far start-up gets. The program
# ends with exit code 3 at the first routine that is not built; the stop is
# printed so each run says what blocks the next step.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/resources/runtime ${WORK}/resources/userdata ${WORK}/resources/assets)
file(COPY ${PROGRAM} DESTINATION ${WORK}/resources/runtime)
get_filename_component(name ${PROGRAM} NAME)
execute_process(COMMAND ${SYNTH} ${WORK}/resources/assets RESULT_VARIABLE made ERROR_VARIABLE made_err)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the synthetic game was not written: ${made_err}")
endif()
file(WRITE ${WORK}/resources/userdata/tb.toml "gpu_plugin = \"\"\n")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND ${WORK}/resources/runtime/${name} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 120)
set(log "${out}${err}")
file(WRITE ${WORK}/run.log "${log}")
string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
message("synthetic game: exit code ${code}; ${stop} (log: ${WORK}/run.log)")
foreach(line "placed at 0x82000000" "entry 0x8235E4A8")
  if(NOT log MATCHES "${line}")
    message(FATAL_ERROR "missing start-up line: ${line}")
  endif()
endforeach()
