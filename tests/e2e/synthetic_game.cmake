# Steps the synthetic game's runs share (included by the run scripts, which
# set PROGRAM, SYNTH and WORK).

# How much longer than on an idle machine a run may take on this one, in
# tenths: 10, and 10 more for each load of as many runnable tasks as the
# machine has cores (the load of the last minute, at the run's start), at
# most 100.
function(synthetic_machine_tenths out)
  set(tenths 10)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  if(EXISTS /proc/loadavg AND cores GREATER 0)
    file(READ /proc/loadavg loads)
    if(loads MATCHES "^([0-9]+)\\.([0-9])")
      math(EXPR tenths "10 + (${CMAKE_MATCH_1} * 10 + ${CMAKE_MATCH_2}) / ${cores}")
    endif()
  endif()
  if(tenths GREATER 100)
    set(tenths 100)
  endif()
  set(${out} ${tenths} PARENT_SCOPE)
endfunction()

# TIME_LIMIT is the tree's limit of a run (longer in the sanitizer tree); it
# scales with the machine. A run ends on the state it waits for; the limit
# only ends one that never gets there.
if(DEFINED TIME_LIMIT)
  synthetic_machine_tenths(SYNTHETIC_MACHINE_TENTHS)
  math(EXPR TIME_LIMIT "${TIME_LIMIT} * ${SYNTHETIC_MACHINE_TENTHS} / 10")
  message("time limit ${TIME_LIMIT} s (${SYNTHETIC_MACHINE_TENTHS} tenths of the tree's for this machine's load)")
endif()

# Puts `file` into `folder` under its own name as a hard link to the built
# one (a copy where the two are on different file systems): the sanitizer
# tree's program is about 0.5 GB and a run would otherwise hold a copy of it
# per installation. Only files the run never writes are placed this way.
function(synthetic_place_file file folder)
  get_filename_component(name ${file} NAME)
  file(CREATE_LINK ${file} ${folder}/${name} RESULT placed COPY_ON_ERROR)
  if(NOT placed EQUAL 0)
    message(FATAL_ERROR "${file} was not placed in ${folder}: ${placed}")
  endif()
endfunction()

# A fresh installation in WORK as the launcher's import leaves it: the program
# and any further files given in resources/runtime, the synthetic game
# written into resources/assets. Sets PROGRAM_NAME.
function(synthetic_install)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/resources/runtime ${WORK}/resources/userdata ${WORK}/resources/assets)
  foreach(given IN ITEMS ${PROGRAM} ${ARGN})
    synthetic_place_file(${given} ${WORK}/resources/runtime)
  endforeach()
  get_filename_component(name ${PROGRAM} NAME)
  set(PROGRAM_NAME ${name} PARENT_SCOPE)
  execute_process(COMMAND ${SYNTH} ${WORK}/resources/assets RESULT_VARIABLE made ERROR_VARIABLE made_err)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "the synthetic game was not written: ${made_err}")
  endif()
endfunction()

# Fails unless every line given (a regular expression) is in `log`.
function(synthetic_require_lines log what)
  foreach(line IN LISTS ARGN)
    if(NOT log MATCHES "${line}")
      message(FATAL_ERROR "missing ${what} line: ${line} (log: ${WORK}/run.log)")
    endif()
  endforeach()
endfunction()

# Fails if any line given (a regular expression) is in `log`.
function(synthetic_forbid_lines log what)
  foreach(line IN LISTS ARGN)
    if(log MATCHES "${line}")
      message(FATAL_ERROR "a ${what} line that must not be there: ${CMAKE_MATCH_0} (log: ${WORK}/run.log)")
    endif()
  endforeach()
endfunction()

# Fails on a sanitizer's report (a leak report alone also gives exit code 23).
function(synthetic_no_sanitizer_report log)
  string(REGEX MATCH "(ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer|runtime error: )[^\n]*" report "${log}")
  if(report)
    message(FATAL_ERROR "a sanitizer reported: ${report} (log: ${WORK}/run.log)")
  endif()
endfunction()

# The program ended by itself, the way a player's quit ends it: its game
# thread ended as asked, the run completed, no sanitizer reported (the exit
# code the caller checks).
function(synthetic_check_own_exit log)
  synthetic_no_sanitizer_report("${log}")
  synthetic_require_lines("${log}" "exit" "Guest thread [0-9]+ ended at the host's request" "Execution complete")
  synthetic_forbid_lines("${log}" "exit" "still running at shutdown" "Game crashed[^\n]*")
endfunction()

# The lines of the start-up every run must log: the image placed, the title
# entry started, the port block loaded (with PLAYERS_COPY, a run without
# the block file as on a player's copy: the built-in values only) and both
# sound banks.
function(synthetic_require_start_up log)
  set(block "Port block: [0-9]+ records")
  if(PLAYERS_COPY)
    set(block "Port block: no [^\n]*; the built-in values only")
  endif()
  synthetic_require_lines("${log}" "start-up" "placed at 0x82000000" "entry 0x8235E4A8" "${block}"
                          "Wave bank \"sfx\": 4 waves" "Sound bank \"sfx\": 4 cues" "Wave bank \"music\": 2 waves"
                          "Sound bank \"music\": 2 cues")
endfunction()

# The front-end screens in the order the program showed them (its TBPROGRESS
# lines), without screen 0 and the screens given after `out`.
function(synthetic_screens log out)
  string(REGEX MATCHALL "TBPROGRESS stage -?[0-9]+ screen -?[0-9]+" places "${log}")
  set(path "")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ".* screen " "" screen "${place}")
    list(FIND ARGN ${screen} left_out)
    if(screen GREATER 0 AND left_out EQUAL -1)
      list(APPEND path ${screen})
    endif()
  endforeach()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# Fails unless `path` shows `screens` in that order.
function(synthetic_require_order path screens)
  string(REPLACE ";" " " shown "${path}")
  set(rest ${path})
  foreach(screen IN LISTS screens)
    list(FIND rest ${screen} seen)
    if(seen EQUAL -1)
      message(FATAL_ERROR "screen ${screen} was never shown in its turn (screens: ${shown}; log: ${WORK}/run.log)")
    endif()
    list(SUBLIST rest ${seen} -1 rest)
  endforeach()
endfunction()

# ORDERLY_END (the sanitizer tree): the run ends on the input script's QUIT,
# QUIT_AFTER frames after the script's last press, through the program's
# normal exit: the game's thread ends, the app is torn down and the exit
# handlers run, so LeakSanitizer checks the heap. Appends the wait and the
# QUIT to `script` (which it starts when there is none) and, with a
# settings file given, points the program at the script.
function(synthetic_orderly_end script)
  if(NOT ORDERLY_END)
    return()
  endif()
  if(NOT DEFINED QUIT_AFTER)
    set(QUIT_AFTER 60)
  endif()
  file(APPEND ${script} "R=0,0,${QUIT_AFTER}\nQUIT\n")
  if(ARGC GREATER 1)
    file(APPEND ${ARGV1} "tb_debug_input_file = \"${script}\"\n")
  endif()
endfunction()

# A run may end only at a routine that is not built yet (exit code 3, named
# by the stop line), by its watch once it reached its state ("watched") or
# at its time limit; a call through a routine word the synthetic image left
# 0 fails it. Sets STOP_LINE.
function(synthetic_check_end code log)
  string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
  set(STOP_LINE "${stop}" PARENT_SCOPE)
  # With ORDERLY_END only the QUIT may end it, with exit code 0, and no
  # sanitizer may have reported (a leak report alone also gives exit code 23).
  if(ORDERLY_END)
    synthetic_no_sanitizer_report("${log}")
    if(NOT code EQUAL 0 OR NOT log MATCHES "TBSCRIPT quit")
      message(FATAL_ERROR "the run did not end on its QUIT: ${code} ${stop} (log: ${WORK}/run.log)")
    endif()
    set(STOP_LINE "ended on its QUIT" PARENT_SCOPE)
    return()
  endif()
  if(code EQUAL 3 AND stop MATCHES "indirect call to guest 0x00000000 ")
    message(FATAL_ERROR "a routine word of the synthetic image is missing: ${stop} (log: ${WORK}/run.log)")
  elseif(NOT code EQUAL 3 AND NOT code MATCHES "timeout|watched")
    message(FATAL_ERROR "unexpected end of the game program: ${code} (log: ${WORK}/run.log)")
  endif()
endfunction()

# A virtual display of the run's own (Xvfb picks the number and writes it to
# a file once it takes clients; xvfb-run is not needed), set as DISPLAY for
# the program, with SDL's real video driver and no sound. Sets XVFB_PID.
function(synthetic_start_display)
  find_program(XVFB Xvfb)
  if(NOT XVFB)
    message(FATAL_ERROR "Xvfb is needed (scripts/deps.sh installs it)")
  endif()
  set(ENV{SDL_AUDIODRIVER} dummy)
  unset(ENV{SDL_VIDEODRIVER})
  set(number_file ${WORK}/display)
  execute_process(COMMAND sh -c "exec 3>'${number_file}'; '${XVFB}' -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >'${WORK}/xvfb.log' 2>&1 & echo $! >'${WORK}/xvfb.pid'")
  file(READ ${WORK}/xvfb.pid pid)
  string(STRIP "${pid}" pid)
  # Until the server writes its number or ends, however long a loaded
  # machine takes.
  set(number "")
  set(alive 0)
  while(alive EQUAL 0)
    if(EXISTS ${number_file})
      file(READ ${number_file} number)
      if(number MATCHES "[0-9]+\n")
        break()
      endif()
    endif()
    execute_process(COMMAND kill -0 ${pid} RESULT_VARIABLE alive OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND sleep 0.1)
  endwhile()
  string(STRIP "${number}" number)
  if(NOT number MATCHES "^[0-9]+$")
    execute_process(COMMAND kill ${pid})
    message(FATAL_ERROR "Xvfb did not start (log: ${WORK}/xvfb.log)")
  endif()
  set(ENV{DISPLAY} ":${number}")
  set(XVFB_PID ${pid} PARENT_SCOPE)
endfunction()

# Appends to the list named `list_name` what a Vulkan run's log shows wrong: the renderer not
# up on Vulkan, no capture of frame CAPTURE_FRAME (when it is set), any
# validation message, a stop of the game's main thread (unless STOP_ALLOWED:
# synthetic_check_end judges the stop).
function(synthetic_vulkan_failures log list_name)
  cmake_parse_arguments(VK "STOP_ALLOWED" "" "" ${ARGN})
  set(found ${${list_name}})
  if(NOT log MATCHES "TBNATIVE Vulkan device up")
    list(APPEND found "the native renderer did not start on Vulkan")
  endif()
  if(DEFINED CAPTURE_FRAME AND NOT log MATCHES "TBCAPTURE frame ${CAPTURE_FRAME} written")
    list(APPEND found "frame ${CAPTURE_FRAME} was not captured")
  endif()
  string(REGEX MATCHALL "Vulkan validation: [^\n]*" messages "${log}")
  list(LENGTH messages message_count)
  if(message_count GREATER 0)
    list(GET messages 0 first)
    list(APPEND found "${message_count} validation messages, the first: ${first}")
  endif()
  string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
  if(stop AND NOT VK_STOP_ALLOWED)
    list(APPEND found "${stop}")
  endif()
  set(${list_name} ${found} PARENT_SCOPE)
endfunction()

# Appends to the list named `list_name` each warning, error or critical line
# of `log` that matches none of the expressions given after it: the lines a
# healthy start may log, each for a reason its caller gives.
function(synthetic_unexpected_lines log list_name)
  set(found ${${list_name}})
  # A semicolon would split a line in two list items.
  string(REPLACE ";" "," text "${log}")
  string(REGEX MATCHALL "[^\n]*\\] \\[(warning|error|critical)\\] [^\n]*" lines "${text}")
  foreach(line IN LISTS lines)
    set(allowed FALSE)
    foreach(expression IN LISTS ARGN)
      if(line MATCHES "${expression}")
        set(allowed TRUE)
        break()
      endif()
    endforeach()
    if(NOT allowed)
      string(REGEX REPLACE "^\\[[^]]*\\] \\[[0-9]+\\] " "" line "${line}")
      list(APPEND found "a line a healthy start does not log: ${line}")
    endif()
  endforeach()
  set(${list_name} ${found} PARENT_SCOPE)
endfunction()

# Runs the installed program (on the display synthetic_start_display made,
# or with OFFSCREEN on SDL's offscreen video and no sound; PROGRAM_PATH
# another program, run in its own folder) with its output going to
# WORK/run.log, which a watch reads: the program is ended AFTER seconds
# after a line matching UNTIL (a grep expression) is in the log, or at
# TIME_LIMIT seconds, so the run lasts no longer than its checks need. Sets
# `code` (the exit code when the program ended by itself, "watched" when the
# watch ended it, "timeout" at the limit) and `log`.
function(synthetic_run_watched)
  cmake_parse_arguments(RUN "OFFSCREEN" "UNTIL;AFTER;PROGRAM_PATH" "" ${ARGN})
  if(NOT DEFINED RUN_AFTER)
    set(RUN_AFTER 1)
  endif()
  if(RUN_OFFSCREEN)
    set(ENV{SDL_VIDEODRIVER} offscreen)
    set(ENV{SDL_AUDIODRIVER} dummy)
  endif()
  set(program "${WORK}/resources/runtime/${PROGRAM_NAME}")
  if(RUN_PROGRAM_PATH)
    set(program "${RUN_PROGRAM_PATH}")
  endif()
  get_filename_component(folder "${program}" DIRECTORY)
  math(EXPR shell_limit "${TIME_LIMIT} + ${RUN_AFTER} + 60")
  file(REMOVE ${WORK}/run.code)
  execute_process(
    COMMAND sh -c "cd '${folder}' && { '${program}' >'${WORK}/run.log' 2>&1 & pid=$!; t=0; ended=timeout
      while kill -0 $pid 2>/dev/null && [ $t -lt ${TIME_LIMIT}0 ]; do
        if grep -q -e '${RUN_UNTIL}' '${WORK}/run.log'; then sleep ${RUN_AFTER}; ended=watched; break; fi
        sleep 0.1; t=$((t + 1))
      done
      if kill -0 $pid 2>/dev/null; then kill $pid; wait $pid; echo $ended >'${WORK}/run.code'
      else wait $pid; echo $? >'${WORK}/run.code'; fi
      exit 0; }"
    TIMEOUT ${shell_limit})
  file(READ ${WORK}/run.log out)
  set(result "timeout")
  if(EXISTS ${WORK}/run.code)
    file(STRINGS ${WORK}/run.code result LIMIT_COUNT 1)
  endif()
  set(code "${result}" PARENT_SCOPE)
  set(log "${out}" PARENT_SCOPE)
endfunction()

# Runs the installed program (headless with OFFSCREEN: SDL's offscreen video
# and no sound) until it ends or TIME_LIMIT seconds pass, and keeps its
# output as WORK/run.log. Sets `code` (the exit code or the timeout's text)
# and `log`.
function(synthetic_run)
  cmake_parse_arguments(RUN "OFFSCREEN" "" "" ${ARGN})
  if(RUN_OFFSCREEN)
    set(ENV{SDL_VIDEODRIVER} offscreen)
    set(ENV{SDL_AUDIODRIVER} dummy)
  endif()
  execute_process(COMMAND ${WORK}/resources/runtime/${PROGRAM_NAME} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT ${TIME_LIMIT})
  file(WRITE ${WORK}/run.log "${out}${err}")
  set(code "${result}" PARENT_SCOPE)
  set(log "${out}${err}" PARENT_SCOPE)
endfunction()

# Instances of a system-link run, one for each name of LINK_NAMES (host
# and join when it is not set; the first hosts), each installed under ROOT
# on a loopback address of its own (the host's first, then one after the
# other) with an empty input script, on a port base drawn at random so
# parallel runs do not hear each other's broadcasts (SEED, when given, fixes
# the draw, which also seeds the links' drops). Each instance's settings
# file holds the variable `link_drawing_<name>`'s lines (no picture when it
# is not set), then the link's own; each is installed with the files
# `link_files_<name>` names. Sets link_draw, link_port_base,
# link_<name>_octet, <NAME>_DIR (HOST_DIR, JOIN_DIR ...), HOST_ADDRESS,
# PROGRAM and WORK (ROOT). With LINK_FREE_STEP the game's pass steps by
# the time its frame took, as a player's does, not one tick a frame; each
# logs its state line every LINK_STATE_FRAMES frames (30 when not set).
macro(synthetic_link_pair root)
  if(NOT DEFINED LINK_NAMES)
    set(LINK_NAMES host join)
  endif()
  string(RANDOM LENGTH 4 ALPHABET 0123456789 link_draw)
  # Without leading zeros, which the settings file does not take in a number.
  math(EXPR link_draw "1${link_draw} - 10000")
  if(DEFINED SEED)
    set(link_draw ${SEED})
  endif()
  # Below the kernel's ephemeral ports (32768 on): a socket that sent
  # unbound holds its port for every address, and the game's bind to it
  # would fail.
  math(EXPR link_port_base "2000 + (${link_draw} % 3600) * 8")
  math(EXPR link_octet "2 + (${link_draw} % 60) * 4")
  set(link_step "tb_debug_fixed_step = true\n")
  if(NOT DEFINED LINK_STATE_FRAMES)
    set(LINK_STATE_FRAMES 30)
  endif()
  if(LINK_FREE_STEP)
    set(link_step "")
  endif()
  foreach(link_name IN LISTS LINK_NAMES)
    set(link_${link_name}_octet ${link_octet})
    math(EXPR link_octet "${link_octet} + 1")
    set(WORK ${root}/${link_name})
    synthetic_install(${link_files_${link_name}})
    if(NOT DEFINED link_drawing_${link_name})
      set(link_drawing_${link_name} "tb_debug_no_picture = true\n")
    endif()
    file(WRITE ${WORK}/script.txt "")
    file(WRITE ${WORK}/resources/userdata/tb.toml
         "${link_drawing_${link_name}}tb_debug_input_file = \"${WORK}/script.txt\"\n"
         "net_address = \"127.0.0.${link_${link_name}_octet}\"\nnet_port_base = ${link_port_base}\n"
         "net_drop_seed = ${link_draw}\ntb_debug_state_frames = ${LINK_STATE_FRAMES}\n${link_step}")
    string(TOUPPER "${link_name}" link_upper)
    set(${link_upper}_DIR ${root}/${link_name})
  endforeach()
  set(WORK ${root})
  set(HOST_ADDRESS 127.0.0.${link_host_octet})
  set(PROGRAM resources/runtime/${PROGRAM_NAME})
endmacro()

# Four consoles' names: the host (Alder) and three joiners, Brook, Cedar and
# Dune, the last one's name in the run `last` (LINK_NAMES and player_<name>).
macro(synthetic_link_four_players last)
  set(LINK_NAMES host j1 j2 ${last})
  set(player_host Alder)
  set(player_j1 Brook)
  set(player_j2 Cedar)
  set(player_${last} Dune)
endmacro()

# The instances of synthetic_link_pair in a fresh WORK (the root), each
# console drawing on Vulkan (with COMPILER beside it) when its steps file
# is given (<NAME>_STEPS: HOST_STEPS, JOIN_STEPS ...) and picturing those
# steps into <root>/<name>/steps, else without a picture; each player with
# the name `player_<name>` (Alder hosts, Brook joins), which the others'
# screens show. Each has a virtual display of its own, as each player has a
# screen of their own: the keys go to the window that has the focus, and
# one display gives it to one window alone; each program starts on its own
# through a wrapper (PROGRAM), on the processors `link_cores_<name>` lists
# (taskset's list) when that is set. Sets root and `displays_pids` besides
# synthetic_link_pair's.
macro(synthetic_link_pictured_pair)
  set(root ${WORK})
  file(REMOVE_RECURSE ${root})
  if(NOT DEFINED LINK_NAMES)
    set(LINK_NAMES host join)
  endif()
  if(NOT DEFINED player_host)
    set(player_host Alder)
    set(player_join Brook)
  endif()
  foreach(side IN LISTS LINK_NAMES)
    string(TOUPPER "${side}" side_upper)
    if(DEFINED ${side_upper}_STEPS)
      set(link_files_${side} ${COMPILER})
      string(CONCAT link_drawing_${side} "gpu_native_msaa = 1\ntb_debug_step_file = \"${root}/${side}/steps.txt\"\n"
             "tb_debug_step_pictures = \"${root}/${side}/steps\"\ntb_username = \"${player_${side}}\"\n")
    else()
      set(link_drawing_${side} "tb_debug_no_picture = true\ntb_username = \"${player_${side}}\"\n")
    endif()
  endforeach()
  synthetic_link_pair(${root})
  set(displays_pids "")
  foreach(side IN LISTS LINK_NAMES)
    string(TOUPPER "${side}" side_upper)
    set(WORK ${root}/${side})
    if(DEFINED ${side_upper}_STEPS)
      configure_file(${${side_upper}_STEPS} ${WORK}/steps.txt COPYONLY)
      file(MAKE_DIRECTORY ${WORK}/steps)
    endif()
    synthetic_start_display()
    list(APPEND displays_pids ${XVFB_PID})
    set(pinned "")
    if(DEFINED link_cores_${side})
      set(pinned "taskset -c ${link_cores_${side}} ")
    endif()
    file(WRITE ${WORK}/on_display.sh "#!/bin/sh\nDISPLAY=$ENV{DISPLAY} exec ${pinned}'./${PROGRAM}'\n")
    file(CHMOD ${WORK}/on_display.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  set(WORK ${root})
  set(PROGRAM on_display.sh)
endmacro()

# Drives the instances of synthetic_link_pictured_pair through the plan in
# <root>/plan.in (its @names@ filled in as plan.txt) with DRIVER, their
# displays ended afterwards: the waits scale as the run's limit does, with
# the tree (WAIT_SCALE) and with the machine's load (TIME_LIMIT, scaled on
# including this file). Sets `steps` (the driver's report, also in
# steps.log), `scale`, `took` (seconds) and each instance's `<name>_log`;
# fails unless the plan ran to its end.
macro(synthetic_link_drive)
  configure_file(${root}/plan.in ${root}/plan.txt @ONLY)
  math(EXPR scale_tenths "${WAIT_SCALE} * ${SYNTHETIC_MACHINE_TENTHS}")
  math(EXPR scale_whole "${scale_tenths} / 10")
  math(EXPR scale_tenth "${scale_tenths} % 10")
  set(scale ${scale_whole}.${scale_tenth})
  set(ENV{TB_WAIT_SCALE} ${scale})
  string(TIMESTAMP began "%s")
  execute_process(COMMAND ${DRIVER} ${root}/plan.txt RESULT_VARIABLE code OUTPUT_VARIABLE steps ERROR_VARIABLE err
                  TIMEOUT ${TIME_LIMIT})
  string(TIMESTAMP ended "%s")
  math(EXPR took "${ended} - ${began}")
  execute_process(COMMAND kill ${displays_pids})
  string(APPEND steps "${err}")
  file(WRITE ${root}/steps.log "${steps}")
  message("system link on port base ${link_port_base}, host 127.0.0.${link_host_octet}, waits scaled ${scale} times, "
          "the plan in ${took} s:\n${steps}")
  foreach(side IN LISTS LINK_NAMES)
    file(READ ${root}/${side}/run.log ${side}_log)
  endforeach()
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the plan did not run to its end: ${code} (logs: ${root}/<console>/run.log)")
  endif()
  # Each ran until the plan ended it (or killed it), without a stop of its own.
  if(steps MATCHES "ended by itself")
    message(FATAL_ERROR "an instance ended before the plan ended it (${root}/steps.log)")
  endif()
endmacro()

# Fails when an instance's game thread stopped, or a drawing console's
# pictures show a fault of the renderer.
function(synthetic_link_faults)
  set(failures "")
  foreach(side IN LISTS LINK_NAMES)
    string(TOUPPER "${side}" side_upper)
    if(${side}_log MATCHES "The game's main thread stopped at [^\n]*")
      message(FATAL_ERROR "the ${side}: ${CMAKE_MATCH_0}")
    endif()
    if(DEFINED ${side_upper}_STEPS)
      synthetic_vulkan_failures("${${side}_log}" failures)
    endif()
  endforeach()
  if(failures)
    string(REPLACE ";" "\n  " text "${failures}")
    message(FATAL_ERROR "the consoles' pictures (logs: ${root}/<console>/run.log):\n  ${text}")
  endif()
endfunction()

# Each console named (after the run's drive, with step_checks.cmake
# included) fails the run on a step not met in its turn or a picture that
# does not show what its step names.
macro(synthetic_link_step_checks)
  foreach(side IN ITEMS ${ARGN})
    set(WORK ${root}/${side})
    set(PICTURES ${WORK}/steps)
    set(log "${${side}_log}")
    step_checks_read(${WORK}/steps.txt)
    message("the ${side}'s steps:")
    step_checks()
  endforeach()
endmacro()

# The system-link plan's text up to a mark: by default where the long runs
# take over, whose instances picture nothing, so the waits for steps and
# pictures are left out; with MARK (a run's name in the mark's line) up to
# that run's, all of it.
function(synthetic_link_plan_head plan_file out)
  cmake_parse_arguments(HEAD "" "MARK" "" ${ARGN})
  set(mark "# (The long run of the match's memory plays the plan up to here.)")
  if(HEAD_MARK)
    set(mark "# (The ${HEAD_MARK} run plays the plan up to here.)")
  endif()
  file(READ ${plan_file} plan)
  string(FIND "${plan}" "${mark}" cut)
  if(cut LESS 0)
    message(FATAL_ERROR "the plan ${plan_file} has no mark \"${mark}\"")
  endif()
  string(SUBSTRING "${plan}" 0 ${cut} plan)
  if(NOT HEAD_MARK)
    string(REGEX REPLACE "\nwait [a-z]+ [0-9]+ (TBSTEP|~TBCAPTURE)[^\n]*" "" plan "${plan}")
  endif()
  set(${out} "${plan}" PARENT_SCOPE)
endfunction()

# A fresh installation under WORK (the launcher at its top, the game program
# in resources/runtime) and the synthetic game packed as a console package
# outside it, as a player downloads it. Sets root, runtime, loose (the
# game's files as the tool wrote them) and package.
macro(synthetic_package_installation)
  file(REMOVE_RECURSE ${WORK})
  set(root "${WORK}/installation")
  set(runtime "${root}/resources/runtime")
  set(loose "${WORK}/written")
  set(package "${WORK}/downloads/544251380000000000000000000000000000000000")
  file(MAKE_DIRECTORY ${runtime} ${WORK}/downloads)
  file(COPY_FILE ${PROGRAM} "${runtime}/Tamberlyn Q88")
  file(COPY_FILE ${LAUNCHER} "${root}/Tamberlyn Q88")
  execute_process(COMMAND ${SYNTH} ${loose} --package ${package} RESULT_VARIABLE made ERROR_VARIABLE made_err)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "the synthetic package was not written: ${made_err}")
  endif()
endmacro()
