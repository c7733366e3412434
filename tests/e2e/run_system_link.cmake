# Two instances of the game program on the synthetic game, each installed
# on its own with its own loopback address, player name and input script,
# driven through PLAN by tb-link-match (DRIVER): the host hosts a
# system-link game, the other finds and joins it, both by keys through the
# menus. Both draw on Vulkan (with COMPILER beside them), each under a
# virtual display of its own, and picture their steps (HOST_STEPS,
# JOIN_STEPS), whose pictures step_checks.cmake checks, each console with
# its own texts read back (HOST_TEXT_READS, JOIN_TEXT_READS, and the rows
# and ink of <SIDE>_ROWS_APART and <SIDE>_PICTURE_INK with INK_SHARE).
# The match's run plays on: their links are cut for less than their
# time-out and the match goes on, it goes on too over links that lose,
# double and reorder what both send; both leave it (the joiner, having
# changed its match's options, saves its profile as it leaves), and the
# joiner hosts a second match, which the first host joins. Its host leaves
# it: the first host goes back to the front end and tells its player that
# the host was lost: the host-lost text on the menu it ends on, and the menu
# once the text has gone, whose difference in the text's box (MESSAGE_BOX
# "x,y,w,h") CHECK counts, at least MESSAGE_INK pixels.
# With LOBBY_LOST (a plan's tail) the run plays PLAN up to both consoles in
# the lobby, then the tail: the host is lost there, and the joiner goes
# back to the multiplayer menu.
# A state line every 30 frames shows the screens and the host's shot, and
# the game's own fixed step makes the host's turn the same number of ticks
# however slow the frames. The port base is drawn at random so parallel
# runs do not hear each other's broadcasts. WAIT_SCALE scales every wait of
# the plan as the tree needs, and the run scales it again by the machine's
# load as it does its limit.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_link_pictured_pair()
if(LOBBY_LOST)
  synthetic_link_plan_head(${PLAN} plan MARK lobby-lost)
  file(READ ${LOBBY_LOST} tail)
  file(WRITE ${root}/plan.in "${plan}${tail}")
  # The host pictures its steps up to the lobby, where it is lost.
  file(READ ${HOST_DIR}/steps.txt host_steps)
  string(FIND "${host_steps}" "# (The lobby-lost run pictures the steps up to here.)" cut)
  string(SUBSTRING "${host_steps}" 0 ${cut} host_steps)
  file(WRITE ${HOST_DIR}/steps.txt "${host_steps}")
else()
  configure_file(${PLAN} ${root}/plan.in COPYONLY)
endif()
synthetic_link_drive()
set(WORK ${HOST_DIR})
synthetic_require_start_up("${host_log}")
synthetic_require_lines("${host_log}" "host" "TBLINK network mode 1 -> 4")
set(WORK ${JOIN_DIR})
synthetic_require_start_up("${join_log}")
synthetic_require_lines("${join_log}" "joiner" "TBLINK found the game of 127\\.0\\.0\\.${link_host_octet}\n"
                        "TBLINK network mode [0-3] -> 4" "TBPROGRESS stage 90 screen 31\n")
if(LOBBY_LOST)
  synthetic_require_lines("${join_log}" "joiner" "TBLINK the lobby's session ended: back to the multiplayer menu")
else()
  # The second match, its roles swapped.
  set(WORK ${JOIN_DIR})
  synthetic_require_lines("${join_log}" "joiner" "TBLINK network mode 1 -> 4")
  set(WORK ${HOST_DIR})
  synthetic_require_lines("${host_log}" "host" "TBLINK found the game of 127\\.0\\.0\\.${link_join_octet}\n"
                          "TBLINK network mode [0-3] -> 4")
  synthetic_require_lines("${host_log}" "host"
                          "127\\.0\\.0\\.${link_host_octet} drops 20 % [^\n]* 0 to 80 ms \\(seed ${link_draw}\\)")
  synthetic_require_lines("${join_log}" "joiner"
                          "127\\.0\\.0\\.${link_join_octet} drops 20 % of its outgoing datagrams, sends 10 %"
                          "TBSAVE leaving stage 9: the changed profiles are saved")
  # The short cut removed nobody: each removed the other once in each
  # match, as the game ended.
  set(host_removes ${link_join_octet})
  set(join_removes ${link_host_octet})
  foreach(side IN ITEMS host join)
    string(REGEX MATCHALL "TBLINK peer [0-9]+ [^\n]*is removed from the game" removals "${${side}_log}")
    string(REGEX MATCHALL "TBLINK peer [0-9]+ \\(127\\.0\\.0\\.${${side}_removes}\\) is removed from the game"
           others "${${side}_log}")
    list(LENGTH removals count)
    list(LENGTH others other_count)
    if(NOT count EQUAL 2 OR NOT other_count EQUAL 2)
      message(FATAL_ERROR "the ${side} removed ${count} peers (${other_count} of them the other console), not the other "
                          "once in each match (${root}/${side}/run.log)")
    endif()
  endforeach()
endif()
# The joiner ended on the multiplayer menu, its last screen of the run
# (and so did the host, its second match's host lost).
set(ended join)
if(NOT LOBBY_LOST)
  list(APPEND ended host)
endif()
foreach(side IN LISTS ended)
  synthetic_screens("${${side}_log}" path 24)
  list(GET path -1 last_screen)
  if(NOT last_screen EQUAL 27)
    message(FATAL_ERROR "the ${side} ended on screen ${last_screen}, not the multiplayer menu (27)")
  endif()
endforeach()
synthetic_link_faults()
# Each console's steps met in their turn and pictured, and what its
# screens show read back (the front end's steps hold no rooms to count).
set(MIN_INK 0)
foreach(side IN ITEMS host join)
  string(TOUPPER "${side}" side_upper)
  set(WORK ${root}/${side})
  set(PICTURES ${WORK}/steps)
  set(log "${${side}_log}")
  set(TEXT_READS "${${side_upper}_TEXT_READS}")
  set(ROWS_APART "${${side_upper}_ROWS_APART}")
  set(PICTURE_INK "${${side_upper}_PICTURE_INK}")
  set(PICTURE_CHANGES "${${side_upper}_PICTURE_CHANGES}")
  set(PICTURE_KEEPS "${${side_upper}_PICTURE_KEEPS}")
  step_checks_read(${WORK}/steps.txt)
  message("the ${side}'s steps:")
  step_checks()
endforeach()
if(LOBBY_LOST)
  return()
endif()
# The host-lost text's box on the first host's menu: its pixels differ from
# the same menu's once the text has gone.
set(pictures ${HOST_DIR}/steps)
string(REPLACE "," ";" box "${MESSAGE_BOX}")
execute_process(COMMAND ${CHECK} --against ${pictures}/message_gone.png ${pictures}/host_lost.png ${box}
                RESULT_VARIABLE checked OUTPUT_VARIABLE ink ERROR_VARIABLE check_err)
string(STRIP "${ink}" ink)
message("the host-lost text's box: ${ink} pixels differ from the menu without it")
if(NOT checked EQUAL 0 OR NOT ink MATCHES "^[0-9]+$" OR ink LESS MESSAGE_INK)
  message(FATAL_ERROR "the host's host-lost text is not in its picture (${pictures}/host_lost.png): ${ink} ${check_err}")
endif()
