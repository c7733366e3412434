# Four instances of the game program on the synthetic game, each installed
# on its own with its own loopback address, player name and input script,
# driven through PLAN by tb-link-match (DRIVER): the host hosts a
# system-link game, three others find and join it by keys through the
# menus, and in the match the last joiner's link loses LOSS % of what it
# sends (a tenth sent twice, each datagram held back up to 80 ms) while the
# match goes on, then all of it, until the host removes it, within
# REMOVAL_WAIT seconds (scaled as every wait), and it goes back to its
# front end. The
# host and the first two joiners draw on Vulkan (with COMPILER beside them)
# under a virtual display each and picture STEPS, whose pictures
# step_checks.cmake checks (STAGE and MIN_INK); the lossy one
# draws nothing. Every clean console removes the lossy one and no other, and
# none of them leaves its game or loses its host; a disputed vote on the
# host drops the lossy one alone, on its figures. WAIT_SCALE scales every
# wait as the tree needs, and the run scales it again by the machine's load.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_link_four_players(lossy)
foreach(side host j1 j2)
  string(TOUPPER "${side}" side_upper)
  set(${side_upper}_STEPS ${STEPS})
endforeach()
synthetic_link_pictured_pair()
configure_file(${PLAN} ${root}/plan.in COPYONLY)
synthetic_link_drive()
set(clean host j1 j2)
foreach(side IN LISTS LINK_NAMES)
  set(WORK ${root}/${side})
  synthetic_require_start_up("${${side}_log}")
endforeach()
set(lossy_address "127\\.0\\.0\\.${link_lossy_octet}")
set(WORK ${root}/lossy)
synthetic_require_lines("${lossy_log}" "lossy console" "${lossy_address} drops ${LOSS} % of its outgoing datagrams"
                        "${lossy_address} drops 100 % of its outgoing datagrams")
# The host drops the lossy console, by a disputed vote on its figures or
# once its own link to it failed.
# (The line's own semicolon would split it as a list.)
string(REPLACE ";" "," host_text "${host_log}")
string(REGEX MATCHALL "TBLINK the host drops [^\n]*" disputes "${host_text}")
foreach(dispute IN LISTS disputes)
  message("the host: ${dispute}")
  if(NOT dispute MATCHES "drops peer [0-9]+ \\(${lossy_address}\\) in a disputed vote")
    message(FATAL_ERROR "the host dropped a clean console in a disputed vote: ${dispute} (${root}/host/run.log)")
  endif()
endforeach()
# Each clean console removed the lossy one alone and stayed in its game.
foreach(side IN LISTS clean)
  set(WORK ${root}/${side})
  string(REGEX MATCHALL "TBLINK peer [0-9]+ [^\n]*is removed from the game" removals "${${side}_log}")
  list(LENGTH removals count)
  if(NOT count EQUAL 1 OR NOT removals MATCHES "\\(${lossy_address}\\)")
    message(FATAL_ERROR "the ${side} removed ${removals}, not the lossy console alone (${WORK}/run.log)")
  endif()
  synthetic_forbid_lines("${${side}_log}" "${side}" "TBLINK the network game ended[^\n]*"
                         "TBLINK the front end shows network event[^\n]*")
endforeach()
synthetic_link_faults()
# The clean consoles' pictures: the match with four players and with three.
synthetic_link_step_checks(${clean})
