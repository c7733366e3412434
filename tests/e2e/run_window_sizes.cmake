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
# right corner, which is blank without it. The pictures are taken again
# until they pass or TIME_LIMIT runs out (the menu keeps still for 30 s
# before the title comes back, so a picture that is wrong stays wrong); the
# last one of each case is kept. WALK cases walk the front end instead
# (WALK_SCRIPT, whose steps WALK_STEPS names): the program keeps each step's
# picture as the window shows it (WORK/<case>_steps), the main menu's is
# checked as above, and each step's picture, cut to its PICTURE place
# (WORK/<case>_shown), has its texts read back (step_checks.cmake). STAGE
# cases walk into the stage the same way (STAGE_WALK_SCRIPT,
# STAGE_WALK_STEPS): the in-game menu's steps cut to PICTURE (the 16:9 it
# is drawn for while it is up), the stage's to STAGE_PLACE (the stage's
# own ratio).
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/step_checks.cmake)
synthetic_install(${COMPILER})
configure_file(${SCRIPT} ${WORK}/script.txt COPYONLY)
configure_file(${WALK_SCRIPT} ${WORK}/walk.txt COPYONLY)
configure_file(${WALK_STEPS} ${WORK}/walk_steps.txt COPYONLY)
configure_file(${STAGE_WALK_SCRIPT} ${WORK}/stage_walk.txt COPYONLY)
configure_file(${STAGE_WALK_STEPS} ${WORK}/stage_walk_steps.txt COPYONLY)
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

# Takes the window's picture until it shows `size` and passes its check
# (check_shot at PLACE, with the frame rate or not), or the time runs out;
# sets `problems` to the last picture's.
function(wait_for_window window shot size place fps)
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
      else()
        check_shot(${shot} ${size} ${place} "${fps}")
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

# What the walk's steps show, where a 1280 x 720 picture of the front end
# has it (the menu plane's 440 x 330 on the whole of it): the multiplayer
# menu's caption and rows, host or join's rows, OPTIONS' ten rows, the
# keyboard and mouse page's rows and the button bindings' (their values
# before the page's right edge, x 1076), the stage grid's cell and the
# difficulty screen's heading and rows (TEXT_READS); the BACK prompt up the
# screen's right side (TURNED_READS; the stage grid's is black on its dark
# backdrop, which OCR does not read); the pointer the arrows put beside a
# list, level with its row, and that row highlighted (POINTER, HIGHLIGHT).
set(walk_options "INFORMATION|Keyboard & Mouse|Gamepad Settings|Gamepad Look|Video Settings|Online Settings|GAME OPTIONS|Check for Updates|CAST|BACK")
set(walk_reads "system link row@100,40,1100,340=MULTIPLAYER|SPLIT SCREEN|SYSTEM LINK"
    "host row@100,150,1100,250=SYSTEM LINK|HOST A GAME|JOIN A GAME" "options@150,230,1100,450=${walk_options}"
    "mouse page@150,170,950,480=Invert Look Up/Down|Invert Look Left/Right|Mouse Look: ON|Keyboard Controls: ON|Movement|Buttons|Done"
    "key bindings@150,160,926,440=Activate: E|Cycle Gadgets: Q|Reload: R|Cycle Weapons: Mouse Wheel|Precise Aim: Right Click|Toggle Graphics: F|Crouch: Ctrl|Done"
    "stage grid@60,180,600,60=SYNTHETIC" "difficulty@150,240,1000,120=STAGE 9: SYNTHETIC STAGE|DIFFICULTY"
    "difficulty@300,370,900,220=EASY|MEDIUM|HARD")
set(walk_turned "")
foreach(step "system link row" "host row" "options" "mouse page" "key bindings" "difficulty")
  list(APPEND walk_turned "${step}@1080,480,160,220=BACK")
endforeach()
set(walk_pointer "system link row@0,200,1280,200=SYSTEM LINK" "host row@0,150,1280,250=HOST A GAME"
    "options@0,230,1280,450=Online Settings" "mouse page@0,170,1280,480=Mouse Look" "stage grid@0,100,640,200"
    "second row pointed@0,370,1280,220=MEDIUM")
set(walk_highlight "system link row@100,200,1100,200=SYSTEM LINK" "host row@100,150,1100,250=HOST A GAME"
    "options@150,230,1100,450=Online Settings" "second row pointed@300,370,900,220=MEDIUM")

# What the stage walk's steps show, where a 1280 x 720 picture of the
# in-game menu (its 16:9) or of the stage has it: the menu's heading whole
# from its first letter (MISSION, 62 from the left edge) and the mission's
# state, the options tab's volume labels (MENU_READS); the HUD's rounds, 8
# in the hand and 16 in reserve, in the stage's lower right (STAGE_READS).
# The options tab's volume bars end 1158 from the left, inside the picture:
# the bars' unlit part (its colour, menu_bar) stands left of their end and
# nothing of it right of it (bar_end, bar_past, both across the two bars'
# rows).
set(walk_menu_reads "menu open@0,100,1280,120=MISSION|UNDER WAY" "options tab@150,80,500,180=MUSIC|EFFECTS")
set(walk_stage_reads "arrived@640,450,640,270=8 16")
set(menu_bar 28,56,28)
set(walk_bar_end "options tab@1118,110,36,110")
set(walk_bar_past "options tab@1168,110,112,110")

# The items ("step@x,y,w,h[=names]", in a 1280 x 720 picture's pixels) of
# the lists named, for a picture of w x h: the same names, the lists' own.
function(scaled_checks w h)
  foreach(list IN LISTS ARGN)
    set(items "")
    foreach(item IN LISTS walk_${list})
      string(REGEX MATCH "^(.*)@([0-9]+),([0-9]+),([0-9]+),([0-9]+)(=.*)?$" parsed "${item}")
      set(step "${CMAKE_MATCH_1}")
      set(names "${CMAKE_MATCH_6}")
      math(EXPR x "${CMAKE_MATCH_2} * ${w} / 1280")
      math(EXPR y "${CMAKE_MATCH_3} * ${h} / 720")
      math(EXPR rw "${CMAKE_MATCH_4} * ${w} / 1280")
      math(EXPR rh "${CMAKE_MATCH_5} * ${h} / 720")
      list(APPEND items "${step}@${x},${y},${rw},${rh}${names}")
    endforeach()
    set(${list} "${items}" PARENT_SCOPE)
  endforeach()
endfunction()

# The picture of the last step of the walk `steps` names, kept in `taken`.
function(walk_last_picture taken steps out)
  set(PICTURES ${taken})
  step_checks_read(${steps})
  set(${out} ${last_picture} PARENT_SCOPE)
endfunction()

# Sets `out` to the steps named with no picture in PICTURES.
function(missing_pictures out)
  set(found "")
  foreach(name IN LISTS ARGN)
    step_picture("${name}" picture)
    if(NOT EXISTS ${picture})
      list(APPEND found "no picture of step '${name}'")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Cuts the pictures of the steps named (in PICTURES) to `place` into `shown`;
# sets `out` to the failures.
function(cut_pictures out shown place)
  set(found "")
  foreach(name IN LISTS ARGN)
    step_picture("${name}" picture)
    get_filename_component(file ${picture} NAME)
    execute_process(COMMAND convert ${picture} -crop ${place} +repage ${shown}/${file} RESULT_VARIABLE cut)
    if(NOT cut EQUAL 0)
      list(APPEND found "the picture of step '${name}' cannot be cut to ${place}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# In a check function: the walk's steps (`names`) from `steps`, their
# pictures in `taken` and an empty `shown` for their cut copies; a step
# without a picture ends the function with `problems` naming it.
macro(walk_pictures taken shown steps)
  set(PICTURES ${taken})
  step_checks_read(${steps})
  missing_pictures(missing ${names})
  if(missing)
    set(problems "${missing}" PARENT_SCOPE)
    return()
  endif()
  file(REMOVE_RECURSE ${shown})
  file(MAKE_DIRECTORY ${shown})
endmacro()

# Sets `problems` to what the walk's pictures (in `taken`) of a window of
# `size` show wrong, the front end expected at `place`.
function(walk_checks taken shown size place)
  walk_pictures(${taken} ${shown} ${WORK}/walk_steps.txt)
  step_picture("main menu" menu)
  check_shot(${menu} ${size} ${place} "")
  set(found "${problems}")
  string(REGEX MATCH "^([0-9]+)x([0-9]+)" m "${place}")
  set(pw ${CMAKE_MATCH_1})
  set(ph ${CMAKE_MATCH_2})
  cut_pictures(cut_failures ${shown} ${place} ${names})
  list(APPEND found ${cut_failures})
  set(PICTURES ${shown})
  scaled_checks(${pw} ${ph} reads turned pointer highlight)
  set(TEXT_READS "${reads}")
  set(TURNED_READS "${turned}")
  set(POINTER "${pointer}")
  set(HIGHLIGHT "${highlight}")
  step_text_checks(text_failures)
  list(APPEND found ${text_failures})
  set(problems "${found}" PARENT_SCOPE)
endfunction()

# Sets `problems` to what the stage walk's pictures (in `taken`) show
# wrong: the in-game menu's steps whole at `place`, the stage's at
# `stage_place`.
function(stage_walk_checks taken shown place stage_place)
  walk_pictures(${taken} ${shown} ${WORK}/stage_walk_steps.txt)
  set(found "")
  cut_pictures(cut_failures ${shown} ${place} "menu open" "options tab")
  list(APPEND found ${cut_failures})
  cut_pictures(cut_failures ${shown} ${stage_place} "arrived")
  list(APPEND found ${cut_failures})
  set(PICTURES ${shown})
  string(REGEX MATCH "^([0-9]+)x([0-9]+)" m "${place}")
  set(pw ${CMAKE_MATCH_1})
  set(ph ${CMAKE_MATCH_2})
  scaled_checks(${pw} ${ph} menu_reads bar_end bar_past)
  string(REGEX MATCH "^([0-9]+)x([0-9]+)" m "${stage_place}")
  scaled_checks(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} stage_reads)
  # The volume bars whole: their unlit part ends inside the picture.
  step_picture("options tab" options)
  string(REGEX MATCH "@(.*)$" m "${bar_end}")
  string(REPLACE "," ";" end_rect "${CMAKE_MATCH_1}")
  string(REGEX MATCH "@(.*)$" m "${bar_past}")
  string(REPLACE "," ";" past_rect "${CMAKE_MATCH_1}")
  count_pixels(bar --near ${menu_bar} ${options} ${end_rect} ${past_rect})
  list(LENGTH bar counted)
  if(NOT counted EQUAL 2)
    list(APPEND found "the options tab's bars cannot be counted: ${bar}")
  else()
    list(GET bar 0 at_end)
    list(GET bar 1 past_end)
    list(GET end_rect 2 ew)
    list(GET end_rect 3 eh)
    math(EXPR enough "${ew} * ${eh} / 5")
    if(at_end LESS enough OR NOT past_end EQUAL 0)
      list(APPEND found "the options tab's volume bars do not end inside the picture: ${at_end} of their pixels at ${bar_end} (${enough} wanted), ${past_end} past it at ${bar_past} (none wanted), picture ${options}")
    endif()
  endif()
  set(TEXT_READS ${menu_reads} ${stage_reads})
  set(TURNED_READS "")
  set(POINTER "")
  set(HIGHLIGHT "")
  step_text_checks(text_failures)
  list(APPEND found ${text_failures})
  set(problems "${found}" PARENT_SCOPE)
endfunction()

function(run_case name)
  cmake_parse_arguments(C "FPS;WALK;STAGE" "SIZE;PICTURE;RESIZE;RESIZED;STAGE_PLACE" "SETTINGS;LOG" ${ARGN})
  string(REGEX REPLACE "[^A-Za-z0-9]+" "_" file "${name}")
  set(log ${WORK}/${file}.log)
  set(settings "tb_debug_input_file = \"${WORK}/script.txt\"\n")
  set(until "TBPROGRESS stage 90 screen 7\n")
  # WALK and STAGE: until the last step's picture is written.
  set(taken ${WORK}/${file}_steps)
  set(walk "")
  if(C_WALK)
    set(walk walk)
  elseif(C_STAGE)
    set(walk stage_walk)
  endif()
  if(walk)
    file(REMOVE_RECURSE ${taken})
    file(MAKE_DIRECTORY ${taken})
    set(settings "tb_debug_input_file = \"${WORK}/${walk}.txt\"\ntb_debug_state_frames = 10\n")
    string(APPEND settings "tb_debug_step_file = \"${WORK}/${walk}_steps.txt\"\ntb_debug_step_pictures = \"${taken}\"\n")
    walk_last_picture(${taken} ${WORK}/${walk}_steps.txt last_picture)
    set(until "TBCAPTURE frame [0-9]+ written to ${last_picture} ")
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
  elseif(walk)
    # Its pictures are checked once the program has ended (below).
  else()
    execute_process(COMMAND xdotool search --sync --name "^Tamberlyn Q88$" OUTPUT_VARIABLE window TIMEOUT 30)
    string(REGEX MATCH "[0-9]+" window "${window}")
    wait_for_window("${window}" ${WORK}/${file}.png ${C_SIZE} ${C_PICTURE} "${C_FPS}")
    foreach(p IN LISTS problems)
      list(APPEND case_failures "${p} (picture: ${WORK}/${file}.png)")
    endforeach()
    if(C_RESIZE AND NOT problems)
      # At the display's corner, as full screen puts it, so all of it shows.
      string(REPLACE "x" ";" wh "${C_RESIZE}")
      execute_process(COMMAND xdotool windowmove ${window} 0 0)
      execute_process(COMMAND xdotool windowsize ${window} ${wh})
      wait_for_window("${window}" ${WORK}/${file}_resized.png ${C_RESIZE} ${C_RESIZED} "${C_FPS}")
      foreach(p IN LISTS problems)
        list(APPEND case_failures "after the resize to ${C_RESIZE}: ${p} (picture: ${WORK}/${file}_resized.png)")
      endforeach()
    endif()
  endif()
  execute_process(COMMAND kill ${pid})
  # Ends with the program: its log is complete.
  execute_process(COMMAND sh -c "while kill -0 ${pid} 2>/dev/null; do sleep 0.1; done" TIMEOUT 30)
  file(READ ${log} text)
  if(walk AND NOT case_failures)
    if(C_WALK)
      walk_checks(${taken} ${WORK}/${file}_shown ${C_SIZE} ${C_PICTURE})
    else()
      stage_walk_checks(${taken} ${WORK}/${file}_shown ${C_PICTURE} ${C_STAGE_PLACE})
    endif()
    foreach(p IN LISTS problems)
      list(APPEND case_failures "${p} (pictures: ${taken})")
    endforeach()
  endif()
  synthetic_vulkan_failures("${text}" case_failures)
  foreach(line IN LISTS C_LOG)
    if(NOT text MATCHES "${line}")
      list(APPEND case_failures "no line \"${line}\" in the log (${log})")
    endif()
  endforeach()
  if(case_failures)
    message("window ${name}: failed")
  elseif(C_WALK)
    message("window ${name}: the front end whole at ${C_PICTURE}, its texts read back (${taken})")
  elseif(C_STAGE)
    message("window ${name}: the in-game menu whole at ${C_PICTURE}, the stage's HUD at ${C_STAGE_PLACE}, read back (${taken})")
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

# A 4:3 window: the front end keeps its 16:9 between bars above and below.
run_case("960x720" SIZE 960x720 PICTURE 960x540+0+90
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
# The front end walked in a 4:3 and in a portrait window, each between bars
# above and below: the multiplayer menu, host or join, OPTIONS, the keyboard
# and mouse page and its button bindings, the stage grid and the difficulty
# screen, whole and read back.
run_case("the front end at 640x480" SIZE 640x480 PICTURE 640x360+0+60 WALK
         SETTINGS "tb_window_width = 640" "tb_window_height = 480")
run_case("the front end at 640x800" SIZE 640x800 PICTURE 640x360+0+220 WALK
         SETTINGS "tb_window_width = 640" "tb_window_height = 800")
# The stage walked in a 4:3 and in a portrait window: Escape on the stage's
# first state line opens the in-game menu, drawn for 16:9 between bars
# above and below while it is up, its heading whole from its first letter
# and its options tab's volume labels and bars whole; once it is closed
# the game draws for 4:3 again (which fills the 4:3 window, between bars in
# the portrait one), the HUD's rounds read whole in the lower right.
run_case("the stage at 640x480" SIZE 640x480 PICTURE 640x360+0+60 STAGE_PLACE 640x480+0+0 STAGE
         SETTINGS "tb_window_width = 640" "tb_window_height = 480")
run_case("the stage at 640x800" SIZE 640x800 PICTURE 640x360+0+220 STAGE_PLACE 640x480+0+160 STAGE
         SETTINGS "tb_window_width = 640" "tb_window_height = 800")
execute_process(COMMAND kill ${XVFB_PID})

if(failures)
  string(REPLACE ";" "\n  " text "${failures}")
  message(FATAL_ERROR "window sizes:\n  ${text}")
endif()
