# The game program's window at other sizes than the scene's, each run to the
# main menu (the input script's virtual controller through the title chain)
# on a virtual display of its own, the window's picture taken from the X
# server as the player sees it (ImageMagick's import). Each case names the
# window's size and where the picture must sit in it (PICTURE, WxH+X+Y:
# the aspect the game draws for, kept between bars), and may resize the
# window while the game runs (RESIZE, with the picture's place after it),
# turn on the frame rate (FPS) and require log lines (LOG). A picture passes when the menu's light
# backdrop covers most of its place and its texts have ink where they
# stand, every bar is black and no pixel anywhere is the dark magenta of a
# picture left out; with the frame rate on, its text has ink in the top
# right corner, which is blank without it. One case plays into the stage
# instead (STAGE_COUNT) and reads the HUD's count back (TEXT_CHECK). The pictures are taken again
# until they pass or TIME_LIMIT runs out (the menu keeps still for 30 s
# before the title comes back, so a picture that is wrong stays wrong); the
# last one of each case is kept.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_install(${COMPILER})
configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
configure_file(${STAGE_SCRIPT} ${WORK}/stage_script.txt COPYONLY)
synthetic_start_display()
set(program "${WORK}/resources/runtime/${PROGRAM_NAME}")
set(menu_colour 232,224,200)
set(failures "")

function(count_pixels out)
  execute_process(COMMAND ${CHECK} ${ARGN} RESULT_VARIABLE read OUTPUT_VARIABLE counts ERROR_VARIABLE err)
  if(NOT read EQUAL 0)
    set(${out} "unreadable: ${err}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX MATCHALL "[0-9]+" counts "${counts}")
  set(${out} "${counts}" PARENT_SCOPE)
endfunction()

# Sets `problems` to what the picture `shot` of a window of `size` shows
# wrong, the picture expected at `place` (both "WxH", place "WxH+X+Y").
function(check_shot shot size place fps)
  set(found "")
  string(REGEX MATCH "^([0-9]+)x([0-9]+)$" m "${size}")
  set(ww ${CMAKE_MATCH_1})
  set(wh ${CMAKE_MATCH_2})
  string(REGEX MATCH "^([0-9]+)x([0-9]+)\\+([0-9]+)\\+([0-9]+)$" m "${place}")
  set(pw ${CMAKE_MATCH_1})
  set(ph ${CMAKE_MATCH_2})
  set(px ${CMAKE_MATCH_3})
  set(py ${CMAKE_MATCH_4})
  count_pixels(magenta --near 77,0,77 ${shot} 0 0 ${ww} ${wh})
  if(NOT magenta STREQUAL "0")
    list(APPEND found "${magenta} dark magenta pixels")
  endif()
  math(EXPR area "${pw} * ${ph}")
  math(EXPR enough "${area} * 8 / 10")
  count_pixels(backdrop --near ${menu_colour} ${shot} ${px} ${py} ${pw} ${ph})
  if(NOT backdrop MATCHES "^[0-9]+$" OR backdrop LESS enough)
    list(APPEND found "the menu's backdrop covers ${backdrop} of the ${area} pixels at ${place}")
  endif()
  # The menu's texts, 180,320 740x250 of the 1280x720 scene, where the picture shows them.
  math(EXPR tx "${px} + 180 * ${pw} / 1280")
  math(EXPR ty "${py} + 320 * ${ph} / 720")
  math(EXPR tw "740 * ${pw} / 1280")
  math(EXPR th "250 * ${ph} / 720")
  math(EXPR ink_wanted "2000 * ${area} / 921600")
  count_pixels(ink ${shot} ${tx} ${ty} ${tw} ${th})
  if(NOT ink MATCHES "^[0-9]+$" OR ink LESS ink_wanted)
    list(APPEND found "${ink} pixels of the menu's texts at ${tx},${ty} ${tw}x${th}, fewer than ${ink_wanted}")
  endif()
  # The bars: above and below, or left and right.
  set(bars "")
  if(py GREATER 0)
    math(EXPR below "${py} + ${ph}")
    math(EXPR below_h "${wh} - ${below}")
    list(APPEND bars "0 0 ${ww} ${py}" "0 ${below} ${ww} ${below_h}")
  endif()
  if(px GREATER 0)
    math(EXPR right "${px} + ${pw}")
    math(EXPR right_w "${ww} - ${right}")
    list(APPEND bars "0 0 ${px} ${wh}" "${right} 0 ${right_w} ${wh}")
  endif()
  foreach(bar IN LISTS bars)
    string(REPLACE " " ";" rect "${bar}")
    list(GET rect 2 bw)
    list(GET rect 3 bh)
    math(EXPR bar_area "${bw} * ${bh}")
    count_pixels(black --near 0,0,0 ${shot} ${rect})
    if(NOT black STREQUAL "${bar_area}")
      list(APPEND found "the bar at ${bar} has ${black} black pixels of ${bar_area}")
    endif()
  endforeach()
  # The frame rate's text sits in the top right corner, as high as 3% of the window (16 pixels at least).
  math(EXPR e "${wh} * 3 / 100")
  if(e LESS 16)
    set(e 16)
  endif()
  math(EXPR fx "${ww} - 8 * ${e}")
  math(EXPR fh "2 * ${e}")
  math(EXPR fw "8 * ${e}")
  count_pixels(rate ${shot} ${fx} 0 ${fw} ${fh})
  math(EXPR right "${px} + ${pw}")
  if(fps AND (NOT rate MATCHES "^[0-9]+$" OR rate LESS 20))
    list(APPEND found "the frame rate has ${rate} pixels of ink at ${fx},0 ${fw}x${fh}")
  elseif(NOT fps AND py EQUAL 0 AND right EQUAL ww AND NOT rate STREQUAL "0")
    # (Where the corner is the picture's: a bar there is checked as a bar.)
    list(APPEND found "${rate} pixels of ink in the top right corner without the frame rate")
  endif()
  set(problems "${found}" PARENT_SCOPE)
endfunction()

# Takes the window's picture until it shows `size` and passes its check, or
# the time runs out; sets `problems` to the last picture's. The check is
# "picture PLACE FPS" (check_shot) or "count RECT COUNT": the HUD's count of
# rounds reads COUNT at RECT ("x,y,w,h", tb-text-check).
function(wait_for_window window shot size check)
  string(TIMESTAMP start "%s")
  foreach(attempt RANGE 100000)
    execute_process(COMMAND import -window ${window} ${shot} RESULT_VARIABLE taken OUTPUT_QUIET ERROR_QUIET)
    set(problems "no picture of the window")
    if(taken EQUAL 0)
      execute_process(COMMAND xdotool getwindowgeometry --shell ${window} OUTPUT_VARIABLE geometry)
      string(REGEX MATCH "WIDTH=([0-9]+)" m "${geometry}")
      set(shown "${CMAKE_MATCH_1}")
      string(REGEX MATCH "HEIGHT=([0-9]+)" m "${geometry}")
      set(shown "${shown}x${CMAKE_MATCH_1}")
      if(NOT shown STREQUAL size)
        set(problems "the window is ${shown}, not ${size}")
      elseif(check STREQUAL "picture")
        check_shot(${shot} ${size} ${ARGV4} "${ARGV5}")
      else()
        execute_process(COMMAND ${TEXT_CHECK} ${shot} "read@${ARGV4}=${ARGV5}" RESULT_VARIABLE read OUTPUT_VARIABLE said)
        set(problems "")
        if(NOT read EQUAL 0)
          string(REGEX MATCH "read \"[^\n]*\"" seen "${said}")
          set(problems "the HUD's count at ${ARGV4} is not ${ARGV5}: ${seen}")
        endif()
      endif()
    endif()
    string(TIMESTAMP now "%s")
    math(EXPR spent "${now} - ${start}")
    if(NOT problems OR spent GREATER ${TIME_LIMIT})
      break()
    endif()
    execute_process(COMMAND sleep 0.3)
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

function(run_case name)
  cmake_parse_arguments(C "FPS" "SIZE;PICTURE;RESIZE;RESIZED;STAGE_COUNT" "SETTINGS;LOG" ${ARGN})
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" file "${name}")
  set(log ${WORK}/${file}.log)
  set(settings "tb_debug_input_file = \"${WORK}/script.txt\"\n")
  # STAGE_COUNT "x,y,w,h=count": into the stage (STAGE_SCRIPT, which waits
  # on state lines), where the HUD's count must read whole once the weapon
  # is up.
  set(until "TBPROGRESS stage 90 screen 7\n")
  if(C_STAGE_COUNT)
    set(settings "tb_debug_input_file = \"${WORK}/stage_script.txt\"\ntb_debug_state_frames = 10\n")
    set(until "TBSTATE frame [0-9]+ stage 9 [^\n]* hand 4 rounds 8 [^\n]* held 0")
  endif()
  foreach(setting IN LISTS C_SETTINGS)
    string(APPEND settings "${setting}\n")
  endforeach()
  file(WRITE ${WORK}/resources/userdata/tb.toml "${settings}")
  file(REMOVE ${log})
  execute_process(COMMAND sh -c "'${program}' >'${log}' 2>&1 & echo $!" OUTPUT_VARIABLE pid)
  string(STRIP "${pid}" pid)
  # The main menu (screen 7) waits for a press: the picture keeps still.
  set(text "")
  string(TIMESTAMP start "%s")
  foreach(attempt RANGE 100000)
    execute_process(COMMAND sleep 0.2)
    if(EXISTS ${log})
      file(READ ${log} text)
    endif()
    string(TIMESTAMP now "%s")
    math(EXPR spent "${now} - ${start}")
    if(text MATCHES "${until}" OR spent GREATER ${TIME_LIMIT})
      break()
    endif()
  endforeach()
  set(case_failures "")
  if(NOT text MATCHES "${until}")
    list(APPEND case_failures "the run never showed '${until}' (log: ${log})")
  elseif(C_STAGE_COUNT)
    execute_process(COMMAND xdotool search --sync --name "^Tamberlyn Q88$" OUTPUT_VARIABLE window TIMEOUT 30)
    string(REGEX MATCH "[0-9]+" window "${window}")
    string(REPLACE "=" ";" rect_count "${C_STAGE_COUNT}")
    list(GET rect_count 0 rect)
    list(GET rect_count 1 count)
    wait_for_window("${window}" ${WORK}/${file}.png ${C_SIZE} count ${rect} "${count}")
    foreach(p IN LISTS problems)
      list(APPEND case_failures "${p} (picture: ${WORK}/${file}.png)")
    endforeach()
  else()
    execute_process(COMMAND xdotool search --sync --name "^Tamberlyn Q88$" OUTPUT_VARIABLE window TIMEOUT 30)
    string(REGEX MATCH "[0-9]+" window "${window}")
    wait_for_window("${window}" ${WORK}/${file}.png ${C_SIZE} picture ${C_PICTURE} "${C_FPS}")
    foreach(p IN LISTS problems)
      list(APPEND case_failures "${p} (picture: ${WORK}/${file}.png)")
    endforeach()
    if(C_RESIZE AND NOT problems)
      # At the display's corner, as full screen puts it, so all of it shows.
      string(REPLACE "x" ";" wh "${C_RESIZE}")
      execute_process(COMMAND xdotool windowmove ${window} 0 0)
      execute_process(COMMAND xdotool windowsize ${window} ${wh})
      wait_for_window("${window}" ${WORK}/${file}_resized.png ${C_RESIZE} picture ${C_RESIZED} "${C_FPS}")
      foreach(p IN LISTS problems)
        list(APPEND case_failures "after the resize to ${C_RESIZE}: ${p} (picture: ${WORK}/${file}_resized.png)")
      endforeach()
    endif()
  endif()
  execute_process(COMMAND kill ${pid})
  # Ends with the program: its log is complete.
  execute_process(COMMAND sh -c "while kill -0 ${pid} 2>/dev/null; do sleep 0.1; done" TIMEOUT 30)
  file(READ ${log} text)
  synthetic_vulkan_failures("${text}" case_failures)
  foreach(line IN LISTS C_LOG)
    if(NOT text MATCHES "${line}")
      list(APPEND case_failures "no line \"${line}\" in the log (${log})")
    endif()
  endforeach()
  if(case_failures)
    message("window ${name}: failed")
  elseif(C_STAGE_COUNT)
    message("window ${name}: the HUD's count reads at ${C_STAGE_COUNT} (${WORK}/${file}.png)")
  elseif(C_RESIZE)
    message("window ${name}: the picture at ${C_PICTURE}, resized to ${C_RESIZE} at ${C_RESIZED} (${WORK}/${file}.png)")
  else()
    message("window ${name}: the picture at ${C_PICTURE} (${WORK}/${file}.png)")
  endif()
  foreach(f IN LISTS case_failures)
    list(APPEND failures "${name}: ${f}")
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A 4:3 window: the game draws for 4:3, which fills it.
run_case("960x720" SIZE 960x720 PICTURE 960x720+0+0
         SETTINGS "tb_window_width = 960" "tb_window_height = 720")
# The 16:9 picture asked for in a 4:3 window: bars above and below.
run_case("800x600 at 16:9" SIZE 800x600 PICTURE 800x450+0+75
         SETTINGS "tb_window_width = 800" "tb_window_height = 600" "tb_screen_ratio = \"16:9\"")
# A smaller 16:9 window, the frame rate shown, V-Sync off: the virtual
# display's surface offers immediate presents.
run_case("1024x576 with the frame rate" SIZE 1024x576 PICTURE 1024x576+0+0 FPS
         SETTINGS "tb_window_width = 1024" "tb_window_height = 576" "tb_show_fps = true" "vsync = false"
         LOG "TBNATIVE swap chain 1024x576, V-Sync off: immediate presents")
# Resized while the game runs to the 1280x800 display's size, as full screen
# makes it (the virtual display has no window manager to make a window full
# screen): the 16:9 picture between bars above and below.
run_case("resized to the display" SIZE 1280x720 PICTURE 1280x720+0+0 RESIZE 1280x800 RESIZED 1280x720+0+40)
# Resized to a 2:1 window (the game stays at 16:9): bars at the sides.
run_case("resized to 2:1" SIZE 1280x720 PICTURE 1280x720+0+0 RESIZE 1100x550 RESIZED 978x550+61+0)
# The stage in a 4:3 window (the game draws for 4:3, which fills it), once
# the weapon is up: the HUD's rounds, 8 in the hand and 16 in reserve, read
# whole in the picture's lower right (tb-text-check).
run_case("the stage at 640x480" SIZE 640x480 STAGE_COUNT "320,300,320,180=8 16"
         SETTINGS "tb_window_width = 640" "tb_window_height = 480")
execute_process(COMMAND kill ${XVFB_PID})

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "window sizes:\n  ${text}")
endif()
