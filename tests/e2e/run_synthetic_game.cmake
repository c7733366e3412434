# Installs the game program and the synthetic game side by side, runs the
# program without a display and checks how far it gets. The program logs each
# stage and front-end screen it moves to; the run must pass through the
# screens up to the furthest one reached so far (FURTHEST_SCREEN), and no
# call may go through a routine word the synthetic image left 0: the run may
# only stop at a routine that is not built yet, which it names (or gives by
# address), or run on until the time limit.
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
                TIMEOUT ${TIME_LIMIT})
set(log "${out}${err}")
file(WRITE ${WORK}/run.log "${log}")
foreach(line "placed at 0x82000000" "entry 0x8235E4A8")
  if(NOT log MATCHES "${line}")
    message(FATAL_ERROR "missing start-up line: ${line}")
  endif()
endforeach()
# The audio start-up loads both sound banks of the synthetic game.
foreach(line "Wave bank \"sfx\": 4 waves" "Sound bank \"sfx\": 4 cues" "Wave bank \"music\": 2 waves"
             "Sound bank \"music\": 2 cues")
  string(FIND "${log}" "${line}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "missing audio start-up line: ${line} (log: ${WORK}/run.log)")
  endif()
endforeach()

if(NOT log MATCHES "Port block: [0-9]+ records")
  string(REGEX MATCH "Port block: [^\n]*" why "${log}")
  message(FATAL_ERROR "the synthetic game's port block was not loaded: ${why}")
endif()

# The front-end screens in the order the game showed them.
string(REGEX MATCHALL "TBPROGRESS stage -?[0-9]+ screen -?[0-9]+" places "${log}")
set(path "")
foreach(place IN LISTS places)
  string(REGEX REPLACE ".* screen " "" screen "${place}")
  if(screen GREATER 0)
    list(APPEND path ${screen})
  endif()
endforeach()
string(REPLACE ";" " " shown "${path}")
string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
if(code EQUAL 3)
  message("synthetic game: screens ${shown}; ${stop}")
  if(stop MATCHES "indirect call to guest 0x00000000 ")
    message(FATAL_ERROR "a routine word of the synthetic image is missing (log: ${WORK}/run.log)")
  endif()
elseif(code MATCHES "timeout")
  message("synthetic game: screens ${shown}; ran until the time limit")
else()
  message(FATAL_ERROR "unexpected end of the game program: ${code} (log: ${WORK}/run.log)")
endif()
# SCREENS, when given, are the screens the run must show in that order
# (the title chain passes screen 25, not 6); else every one up to the furthest.
if(NOT DEFINED SCREENS)
  set(SCREENS "")
  foreach(screen RANGE 1 ${FURTHEST_SCREEN})
    list(APPEND SCREENS ${screen})
  endforeach()
endif()
set(rest ${path})
foreach(screen IN LISTS SCREENS)
  list(FIND rest ${screen} seen)
  if(seen EQUAL -1)
    message(FATAL_ERROR "screen ${screen} was never shown in its turn (screens: ${shown}; log: ${WORK}/run.log)")
  endif()
  list(SUBLIST rest ${seen} -1 rest)
endforeach()
