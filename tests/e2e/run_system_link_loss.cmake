# A long match of two instances of the game program on the synthetic game,
# both without a picture, over bad links: the system-link plan (PLAN) up to
# the host's turn, then MINUTES minutes in which each instance drops LOSS %
# of what it sends, sends DUPLICATE % of it twice and holds each datagram
# back 0 to DELAY ms (so some arrive out of order), then clean links again,
# on which the host turns back and the joiner sees it. Neither may remove
# the other or leave the match, and no console's longest resend delay of a
# minute (its log's once-a-minute line) may pass RESEND_LIMIT ms. The
# figures are printed. Outside the test command (TB_LONG_TESTS).
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
set(root ${WORK})
file(REMOVE_RECURSE ${root})
synthetic_link_pair(${root})
synthetic_link_plan_head(${PLAN} plan)
foreach(name host join)
  string(APPEND plan "send ${name} CVAR=net_drop_percent=${LOSS}\nsend ${name} CVAR=net_duplicate_percent=${DUPLICATE}\n"
         "send ${name} CVAR=net_delay_ms=${DELAY}\n"
         "wait ${name} 10 drops ${LOSS} % of its outgoing datagrams, sends ${DUPLICATE} % of them twice and holds each "
         "back 0 to ${DELAY} ms\n")
endforeach()
math(EXPR span "${MINUTES} * 60000")
string(APPEND plan "sleep ${span}\n")
foreach(name host join)
  string(APPEND plan "send ${name} CVAR=net_delay_ms=0\nsend ${name} CVAR=net_duplicate_percent=0\n"
         "send ${name} CVAR=net_drop_percent=0\nwait ${name} 10 drops 0 % of its outgoing datagrams (seed\n")
endforeach()
string(APPEND plan "send host R=-32000,0,30\nwait host 20 room 1 view 0 yaw 0.0 health 1.00 dead 0 items 2 hand 4 rounds 7\n"
       "wait join 20 view 0 yaw 0.0 health\nstop\n")
file(WRITE ${root}/plan.in "${plan}")
configure_file(${root}/plan.in ${root}/plan.txt @ONLY)
synthetic_machine_tenths(tenths)
math(EXPR scale_whole "${tenths} / 10")
math(EXPR scale_tenth "${tenths} % 10")
set(ENV{TB_WAIT_SCALE} ${scale_whole}.${scale_tenth})
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
math(EXPR limit "${MINUTES} * 60 + 600")
execute_process(COMMAND ${DRIVER} ${root}/plan.txt RESULT_VARIABLE code OUTPUT_VARIABLE steps ERROR_VARIABLE err
                TIMEOUT ${limit})
file(WRITE ${root}/steps.log "${steps}${err}")
file(READ ${HOST_DIR}/run.log host_log)
file(READ ${JOIN_DIR}/run.log join_log)
set(failures "")
if(NOT code EQUAL 0)
  list(APPEND failures "the plan did not run to its end: ${code}\n${steps}${err}")
endif()
foreach(side host join)
  string(REGEX MATCHALL "TBLINK peer [0-9]+ [^\n]*is removed from the game" removals "${${side}_log}")
  string(REGEX MATCHALL "TBLINK the network game ended" ended "${${side}_log}")
  list(LENGTH removals removed)
  list(LENGTH ended left)
  string(REGEX MATCHALL "longest resend delay of the last minute: [0-9-]+ ms" figures "${${side}_log}")
  set(table "")
  set(longest 0)
  foreach(line IN LISTS figures)
    string(REGEX REPLACE ".*: ([0-9-]+) ms" "\\1" ms "${line}")
    string(APPEND table " ${ms}")
    if(ms GREATER longest)
      set(longest ${ms})
    endif()
  endforeach()
  message("${side}: ${removed} peers removed, left the match ${left} times; longest resend delay of each minute (ms):"
          "${table}; the longest ${longest} ms")
  if(removed GREATER 0 OR left GREATER 0)
    list(APPEND failures "the ${side} removed ${removed} peers and left the match ${left} times (${root}/${side}/run.log)")
  endif()
  if(longest GREATER RESEND_LIMIT)
    list(APPEND failures "the ${side} resent after ${longest} ms, past ${RESEND_LIMIT} ms")
  endif()
endforeach()
message("${MINUTES} min at ${LOSS} % loss, ${DUPLICATE} % doubled, 0 to ${DELAY} ms held back (seed ${link_draw})")
if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "${text}")
endif()
