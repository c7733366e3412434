# Two instances of the game program on the synthetic game, installed and
# driven as the system-link run's (its plan's head, PLAN, up to the match's
# play, then LEAVE_PLAN; DRIVER tb-link-match), the joiner drawing on
# Vulkan (with COMPILER beside it), its steps (JOIN_STEPS) pictured. SCENARIO "joiner": the joiner
# replays the host's shot from the host's player's hand; its picture
# follows its own player (the host's turn changes fewer than SAME_INK
# pixels of it, its own turn at least TURN_INK); its in-game menu reads
# RESUME, OPTIONS and QUIT GAME on their rows (TEXT_CHECK), and QUIT GAME
# takes it back to the multiplayer menu while the host removes it and plays
# on, then leaves by its menu too. SCENARIO "host": the host leaves by its
# menu and the joiner shows the host-lost text (in MESSAGE_BOX) on the
# multiplayer menu. WAIT_SCALE scales every wait as the tree needs, and the
# run scales it again by the machine's load.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_link_pictured_pair()
synthetic_link_plan_head(${PLAN} plan MARK leave UNPICTURED)
file(READ ${LEAVE_PLAN} tail)
file(WRITE ${root}/plan.in "${plan}${tail}")
synthetic_link_drive()
synthetic_link_faults()
set(WORK ${JOIN_DIR})
set(pictures ${JOIN_DIR}/steps)
# The replayed shot found the host's player's hand.
synthetic_forbid_lines("${join_log}" "joiner" "firing display asked for hand [^\n]*")
# The joiner's own view: the host's turn leaves its picture as it was, its
# own turn changes it.
function(pixels_between first second out)
  execute_process(COMMAND ${CHECK} --against ${pictures}/${first}.png ${pictures}/${second}.png 0 0 1280 720
                  RESULT_VARIABLE checked OUTPUT_VARIABLE ink ERROR_VARIABLE check_err)
  string(STRIP "${ink}" ink)
  if(NOT checked EQUAL 0 OR NOT ink MATCHES "^[0-9]+$")
    message(FATAL_ERROR "the joiner's pictures ${first} and ${second} cannot be compared: ${ink} ${check_err}")
  endif()
  set(${out} ${ink} PARENT_SCOPE)
endfunction()
# A picture's texts, read back by tb-text-check (its checks after the
# picture's name) when the tree has it.
function(text_check picture)
  if(NOT TEXT_CHECK)
    return()
  endif()
  execute_process(COMMAND ${TEXT_CHECK} ${pictures}/${picture} ${ARGN}
                  RESULT_VARIABLE read OUTPUT_VARIABLE said ERROR_VARIABLE why)
  message("the joiner's ${picture}:\n${said}")
  if(NOT read EQUAL 0)
    message(FATAL_ERROR "the joiner's ${picture} does not read as its screen (${pictures}) ${why}")
  endif()
endfunction()
if(SCENARIO STREQUAL "joiner")
  pixels_between(own_view host_turned host_turn)
  pixels_between(host_turned joiner_turned own_turn)
  message("the joiner's picture: ${host_turn} pixels changed by the host's turn, ${own_turn} by its own")
  if(NOT host_turn LESS SAME_INK)
    message(FATAL_ERROR "the joiner's picture turned with the host's player (${host_turn} pixels, ${pictures})")
  endif()
  if(own_turn LESS TURN_INK)
    message(FATAL_ERROR "the joiner's picture did not turn with its own player (${own_turn} pixels, ${pictures})")
  endif()
  text_check(menu.png "read@400,430,340,150=RESUME|OPTIONS|QUIT GAME" "rows@400,430,340,150=RESUME|OPTIONS|QUIT GAME")
  text_check(left.png "read@100,40,1100,340=MULTIPLAYER|SPLIT SCREEN|SYSTEM LINK")
else()
  text_check(host_left.png "read@${MESSAGE_BOX}=THE HOST WAS LOST")
endif()
