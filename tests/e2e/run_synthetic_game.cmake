# Installs the game program and the synthetic game side by side, runs the
# program without a display and checks how far it gets. The program logs each
# stage and front-end screen it moves to; the run must pass through the
# screens up to the furthest one reached so far (FURTHEST_SCREEN), and no
# call may go through a routine word the synthetic image left 0: the run may
# only stop at a routine that is not built yet, which it names (or gives by
# address), or run on until the furthest screen comes up (then a second
# more) or the time limit.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
# SCREENS, when given, are the screens the run must show in that order
# (the title chain passes screen 25, not 6); else every one up to the furthest.
if(NOT DEFINED SCREENS)
  set(SCREENS "")
  foreach(screen RANGE 1 ${FURTHEST_SCREEN})
    list(APPEND SCREENS ${screen})
  endforeach()
endif()
synthetic_install()
file(WRITE ${WORK}/resources/userdata/tb.toml "tb_debug_no_picture = true\n")
synthetic_orderly_end(${WORK}/script.txt ${WORK}/resources/userdata/tb.toml)
if(ORDERLY_END)
  synthetic_run(OFFSCREEN)
else()
  synthetic_run_watched(OFFSCREEN UNTIL "TBPROGRESS stage 90 screen ${FURTHEST_SCREEN}$")
endif()
synthetic_require_start_up("${log}")
synthetic_screens("${log}" path)
string(REPLACE ";" " " shown "${path}")
synthetic_check_end("${code}" "${log}")
if(code EQUAL 3 OR ORDERLY_END)
  message("synthetic game: screens ${shown}; ${STOP_LINE}")
elseif(code STREQUAL "watched")
  message("synthetic game: screens ${shown}; ran until screen ${FURTHEST_SCREEN}")
else()
  message("synthetic game: screens ${shown}; ran until the time limit")
endif()
synthetic_require_order("${path}" "${SCREENS}")
