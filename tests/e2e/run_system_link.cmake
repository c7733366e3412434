# Two instances of the game program on the synthetic game, each installed
# on its own with its own loopback address and input script, driven
# through PLAN by tb-link-match (DRIVER): the host hosts a system-link
# game, the other finds and joins it, their links are cut for less than
# their time-out and the match goes on, it goes on too over links that
# lose, double and reorder what both send, and the links are cut for good:
# the host removes the joiner and hosts on, the joiner goes back to the
# front end and tells its player that the host was lost. The host runs
# without a picture; the joiner draws on Vulkan (with COMPILER beside it)
# under a virtual display of the run's own, and its steps (JOIN_STEPS) are
# pictured: the host-lost text on the menu it ends on, and the menu once
# the text has gone, whose difference in the text's box (MESSAGE_BOX
# "x,y,w,h") CHECK counts, at least MESSAGE_INK pixels. A state line every
# 30 frames of a stage shows the host's shot, and the game's own fixed
# step makes the host's turn the same number of ticks however slow the
# frames. The port base is drawn at random so parallel runs do not hear
# each other's broadcasts. WAIT_SCALE scales every wait of the plan as the
# tree needs, and the run scales it again by the machine's load as it does
# its limit.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_link_pictured_pair()
configure_file(${PLAN} ${root}/plan.txt @ONLY)
synthetic_start_display()
synthetic_link_drive()
set(WORK ${HOST_DIR})
synthetic_require_start_up("${host_log}")
synthetic_require_lines("${host_log}" "host" "TBLINK network mode 1 -> 4"
                        "127\\.0\\.0\\.${link_host_octet} drops 20 % [^\n]* 0 to 80 ms \\(seed ${link_draw}\\)")
set(WORK ${JOIN_DIR})
synthetic_require_start_up("${join_log}")
synthetic_require_lines("${join_log}" "joiner" "TBLINK found the game of 127\\.0\\.0\\.${link_host_octet}\n"
                        "TBLINK network mode [0-3] -> 4" "TBPROGRESS stage 90 screen 31\n"
                        "127\\.0\\.0\\.${link_join_octet} drops 20 % of its outgoing datagrams, sends 10 %")
# The short cut removed nobody: each removed the other once, at the end.
foreach(side IN ITEMS host join)
  string(REGEX MATCHALL "TBLINK peer [0-9]+ is removed from the game" removals "${${side}_log}")
  list(LENGTH removals count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the ${side} removed ${count} peers, not the one at the end (${root}/${side}/run.log)")
  endif()
endforeach()
# The joiner ended on the multiplayer menu, its last screen of the run.
synthetic_screens("${join_log}" path 24)
list(GET path -1 last_screen)
if(NOT last_screen EQUAL 27)
  message(FATAL_ERROR "the joiner ended on screen ${last_screen}, not the multiplayer menu (27)")
endif()
# Each ran until the plan ended it, without a stop of its own.
if(steps MATCHES "ended by itself")
  message(FATAL_ERROR "an instance ended before the plan ended it (${root}/steps.log)")
endif()
synthetic_link_faults("${host_log}" "${join_log}")
# The host-lost text's box on the joiner's menu: its pixels differ from the
# same menu's once the text has gone.
string(REPLACE "," ";" box "${MESSAGE_BOX}")
execute_process(COMMAND ${CHECK} --against ${pictures}/message_gone.png ${pictures}/host_lost.png ${box}
                RESULT_VARIABLE checked OUTPUT_VARIABLE ink ERROR_VARIABLE check_err)
string(STRIP "${ink}" ink)
message("the host-lost text's box: ${ink} pixels differ from the menu without it")
if(NOT checked EQUAL 0 OR NOT ink MATCHES "^[0-9]+$" OR ink LESS MESSAGE_INK)
  message(FATAL_ERROR "the joiner's host-lost text is not in its picture (${pictures}/host_lost.png): ${ink} ${check_err}")
endif()
# With TEXT_CHECK (tb-text-check) the text read back by OCR in its box, and
# the multiplayer menu's caption and rows, apart, once it has gone.
if(TEXT_CHECK)
  set(said "")
  execute_process(COMMAND ${TEXT_CHECK} ${pictures}/host_lost.png "read@${MESSAGE_BOX}=THE HOST WAS LOST"
                  RESULT_VARIABLE lost_read OUTPUT_VARIABLE lost_said ERROR_VARIABLE lost_why)
  execute_process(COMMAND ${TEXT_CHECK} ${pictures}/message_gone.png "read@100,40,1100,340=MULTIPLAYER|SPLIT SCREEN|SYSTEM LINK"
                          "rows@100,200,1100,200=SPLIT SCREEN|SYSTEM LINK"
                  RESULT_VARIABLE menu_read OUTPUT_VARIABLE menu_said ERROR_VARIABLE menu_why)
  message("the joiner's texts:\n${lost_said}${menu_said}")
  if(NOT lost_read EQUAL 0 OR NOT menu_read EQUAL 0)
    message(FATAL_ERROR "the joiner's pictures do not read as its screens (${pictures}) ${lost_why}${menu_why}")
  endif()
endif()
