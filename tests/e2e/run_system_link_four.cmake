# Four instances of the game program on the synthetic game, each installed
# on its own with its own loopback address, player name and input script,
# driven through PLAN by tb-link-match (DRIVER): the host hosts a
# system-link game, three others find and join it by keys through the
# menus, and in the match the last joiner's link loses LOSS % of what it
# sends (a tenth sent twice, each datagram held back up to 80 ms) while the
# match goes on, then all of it, until the host removes it, within
# REMOVAL_WAIT seconds (scaled as every wait), and it goes back to its
# front end. Then the host leaves by its menu: the two joiners left carry
# the match on under one of them and tell their players the host was lost.
# The host and the first two joiners draw on Vulkan (with COMPILER beside
# them) under a virtual display each and picture their steps (the host
# STEPS, the joiners JOINER_STEPS, their texts read back as
# JOINER_TEXT_READS says), whose pictures step_checks.cmake checks (STAGE
# and MIN_INK); the lossy one draws nothing. Every clean console removes the
# lossy one first and no other before the host leaves, and none of them
# ends its game on a network event; a disputed vote on the host drops the
# lossy one alone, on its figures. WAIT_SCALE scales every wait as the tree
# needs, and the run scales it again by the machine's load.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_link_four_players(lossy)
set(HOST_STEPS ${STEPS})
foreach(side j1 j2)
  string(TOUPPER "${side}" side_upper)
  set(${side_upper}_STEPS ${JOINER_STEPS})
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
# Each clean console removed the lossy one first and stayed in its game;
# the joiners then removed the host alone when it left, and the host the
# joiners only as its own game ended after its leave.
set(host_address "127\\.0\\.0\\.${link_host_octet}")
foreach(side IN LISTS clean)
  set(WORK ${root}/${side})
  string(REGEX MATCHALL "TBLINK peer [0-9]+ [^\n]*is removed from the game" removals "${${side}_log}")
  list(LENGTH removals count)
  list(GET removals 0 first)
  if(NOT first MATCHES "\\(${lossy_address}\\)")
    message(FATAL_ERROR "the ${side} removed ${first} first, not the lossy console (${WORK}/run.log)")
  endif()
  if(side STREQUAL "host")
    string(FIND "${host_log}" "TBLINK network mode 4 -> 5" left)
    string(SUBSTRING "${host_log}" 0 ${left} before_leave)
    string(REGEX MATCHALL "is removed from the game" before "${before_leave}")
    list(LENGTH before before_count)
    if(left LESS 0 OR NOT before_count EQUAL 1)
      message(FATAL_ERROR "the host removed ${before_count} peers before it left, not the lossy console alone "
                          "(${WORK}/run.log)")
    endif()
  else()
    list(GET removals -1 last)
    if(NOT count EQUAL 2 OR NOT last MATCHES "\\(${host_address}\\)")
      message(FATAL_ERROR "the ${side} removed ${removals}, not the lossy console and then the host (${WORK}/run.log)")
    endif()
    synthetic_require_lines("${${side}_log}" "${side}" "TBLINK the host is lost: the consoles left choose a new host")
  endif()
  synthetic_forbid_lines("${${side}_log}" "${side}" "TBLINK the network game ended[^\n]*"
                         "TBLINK the front end shows network event[^\n]*")
endforeach()
# One of the two joiners left hosts the match now, and the other follows it.
set(new_hosts 0)
foreach(side j1 j2)
  if(${side}_log MATCHES "TBLINK the host was lost: this console hosts the game now")
    math(EXPR new_hosts "${new_hosts} + 1")
  endif()
endforeach()
if(NOT new_hosts EQUAL 1)
  message(FATAL_ERROR "${new_hosts} of the joiners left host the match, not one (${root}/j1/run.log, ${root}/j2/run.log)")
endif()
synthetic_link_faults()
# The clean consoles' pictures: the match with four players and with three;
# the joiners' with two once the host has left, telling it (TEXT_READS).
foreach(side IN LISTS clean)
  set(WORK ${root}/${side})
  set(PICTURES ${WORK}/steps)
  set(log "${${side}_log}")
  set(TEXT_READS "")
  if(NOT side STREQUAL "host")
    set(TEXT_READS "${JOINER_TEXT_READS}")
  endif()
  step_checks_read(${WORK}/steps.txt)
  message("the ${side}'s steps:")
  step_checks()
endforeach()
