# Two instances of the game program on the synthetic game, each installed
# on its own with its own loopback address and input script, driven through
# PLAN by tb-link-match (DRIVER): the host hosts a system-link game, the
# other finds and joins it, both lose a tenth of their datagrams, and the
# joiner is killed while the host runs on; a state line every 30 frames of
# a stage shows the host's shot, and the game's own fixed step makes the
# host's turn the same number of ticks however slow the frames. The port base is drawn at random
# so parallel runs do not hear each other's broadcasts.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
set(root ${WORK})
file(REMOVE_RECURSE ${root})
string(RANDOM LENGTH 4 ALPHABET 0123456789 draw)
# Without leading zeros, which the settings file does not take in a number.
math(EXPR draw "1${draw} - 10000")
math(EXPR port_base "20000 + (${draw} % 4000) * 8")
math(EXPR host_octet "2 + (${draw} % 120) * 2")
math(EXPR join_octet "${host_octet} + 1")
set(addresses host 127.0.0.${host_octet} join 127.0.0.${join_octet})
foreach(name host join)
  set(WORK ${root}/${name})
  synthetic_install()
  list(FIND addresses ${name} at)
  math(EXPR at "${at} + 1")
  list(GET addresses ${at} address)
  file(WRITE ${WORK}/script.txt "")
  file(WRITE ${WORK}/resources/userdata/tb.toml
       "gpu_plugin = \"\"\ntb_debug_input_file = \"${WORK}/script.txt\"\nnet_address = \"${address}\"\n"
       "net_port_base = ${port_base}\nnet_drop_seed = ${draw}\ntb_debug_state_frames = 30\ntb_debug_fixed_step = true\n")
endforeach()
set(WORK ${root})
set(HOST_DIR ${root}/host)
set(JOIN_DIR ${root}/join)
set(HOST_ADDRESS 127.0.0.${host_octet})
set(PROGRAM resources/runtime/${PROGRAM_NAME})
configure_file(${PLAN} ${root}/plan.txt @ONLY)
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
# The plan's waits scale as the run's limit does: with the tree and the machine.
math(EXPR link_tenths "${SYNTHETIC_MACHINE_TENTHS} * ${TREE_SLOW}")
set(ENV{TB_LINK_TIME_TENTHS} ${link_tenths})
execute_process(COMMAND ${DRIVER} ${root}/plan.txt RESULT_VARIABLE code OUTPUT_VARIABLE steps ERROR_VARIABLE err
                TIMEOUT ${TIME_LIMIT})
file(WRITE ${root}/steps.log "${steps}${err}")
message("system link on port base ${port_base}, host 127.0.0.${host_octet}:\n${steps}${err}")
file(READ ${HOST_DIR}/run.log host_log)
file(READ ${JOIN_DIR}/run.log join_log)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the plan did not run to its end: ${code} (logs: ${HOST_DIR}/run.log, ${JOIN_DIR}/run.log)")
endif()
set(WORK ${HOST_DIR})
synthetic_require_start_up("${host_log}")
synthetic_require_lines("${host_log}" "host" "TBLINK network mode 1 -> 4"
                        "127\\.0\\.0\\.${host_octet} drops 10 % of its outgoing datagrams \\(seed ${draw}\\)")
set(WORK ${JOIN_DIR})
synthetic_require_start_up("${join_log}")
synthetic_require_lines("${join_log}" "joiner" "TBLINK found the game of 127\\.0\\.0\\.${host_octet}\n"
                        "TBLINK network mode [0-3] -> 4" "TBPROGRESS stage 90 screen 31\n"
                        "127\\.0\\.0\\.${join_octet} drops 10 % of its outgoing datagrams")
# Each ran until the plan ended it: the joiner by its kill, the host after
# that, without a stop of its own.
if(steps MATCHES "ended by itself")
  message(FATAL_ERROR "an instance ended before the plan ended it (${root}/steps.log)")
endif()
foreach(log IN ITEMS host_log join_log)
  if(${log} MATCHES "The game's main thread stopped at [^\n]*")
    message(FATAL_ERROR "${log}: ${CMAKE_MATCH_0}")
  endif()
endforeach()
