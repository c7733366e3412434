# Four instances of the game program on the synthetic game, each installed
# on its own with its own loopback address, player name and input script,
# driven through PLAN by tb-link-match (DRIVER), all four on two processors
# (taskset; the pair drawn at random) and each stepping its game by its
# frame's time, not one fixed tick a frame: the first two joiners draw on
# Vulkan (with COMPILER beside them) under a virtual display each and
# picture STEPS, whose pictures step_checks.cmake checks (STAGE and
# MIN_INK); the host and the third joiner draw nothing. The host's
# countdown, left for the set-up page, stops on every console and starts no
# match; then the host and the drawing joiners run at a few frames a second
# (tb_debug_frame_floor_ms), the third joiner many times faster, and the
# host's next countdown takes all four into one match of four; the third
# joiner leaves it by its menu and the three others play on with three. No console drops a datagram its reader refuses or whose class
# it cannot read, and none leaves its game but the one that left. WAIT_SCALE
# scales every wait as the tree needs, and the run scales it again by the
# machine's load.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_link_four_players(j3)
set(J1_STEPS ${STEPS})
set(J2_STEPS ${STEPS})
set(LINK_FREE_STEP ON)
set(LINK_STATE_FRAMES 5)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
string(RANDOM LENGTH 3 ALPHABET 0123456789 drawn_core)
math(EXPR core "1${drawn_core} % ${cores}")
math(EXPR second_core "(${core} + 1) % ${cores}")
foreach(side IN LISTS LINK_NAMES)
  set(link_cores_${side} ${core},${second_core})
endforeach()
synthetic_link_pictured_pair()
configure_file(${PLAN} ${root}/plan.in COPYONLY)
synthetic_link_drive()
message("all four on processors ${core} and ${second_core}")
foreach(side IN LISTS LINK_NAMES)
  set(WORK ${root}/${side})
  synthetic_require_start_up("${${side}_log}")
  # A datagram's reader that takes a message short, or a class it cannot
  # read, loses the rest of the datagram: the start's messages among them.
  synthetic_forbid_lines("${${side}_log}" "${side}" "dropped [^\n]*(with a body its reader refused|naming a class it cannot read)[^\n]*")
  # One match each: the cancelled countdown started none.
  string(REGEX MATCHALL "TBPROGRESS stage 9 screen" starts "${${side}_log}")
  list(LENGTH starts count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the ${side} entered the match's stage ${count} times, not once (${WORK}/run.log)")
  endif()
  string(REGEX MATCHALL "tb minute: [0-9.]+ fps" rates "${${side}_log}")
  message("the ${side}: ${rates}")
endforeach()
foreach(side IN ITEMS host j1 j2)
  set(WORK ${root}/${side})
  synthetic_forbid_lines("${${side}_log}" "${side}" "TBLINK the network game ended[^\n]*"
                         "TBLINK the front end shows network event[^\n]*")
endforeach()
synthetic_link_faults()
synthetic_link_step_checks(j1 j2)
