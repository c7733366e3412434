# The game program in an installed layout of its own: resources/runtime/.
# MODE no_data: no assets, so start-up stops with exit code 1.
# MODE unreadable_settings: a folder where the settings file goes: start-up
# stops with exit code 1 and names the file.
# MODE image: a small console executable in resources/assets, drawing nothing
# (tb_debug_no_picture); the guest main thread starts at the title entry and
# runs the game's main function until a routine that is not built, or a call
# through a routine word the empty image leaves 0: the program names the stop
# and exits with 3.
# MODE no_compiler: the same image without the shader compiler and told to
# draw: start-up stops with exit code 1 and names the compiler's file.
# MODE native: the same image with the shader compiler library (COMPILER)
# beside the program: the native renderer draws, and the run goes on to the
# same stop as the image's.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/resources/runtime ${WORK}/resources/userdata)
# A hard link to the built program (a copy across file systems): the run
# only reads it, and the sanitizer tree's program is about 0.5 GB.
get_filename_component(name ${PROGRAM} NAME)
file(CREATE_LINK ${PROGRAM} ${WORK}/resources/runtime/${name} RESULT placed COPY_ON_ERROR)
if(NOT placed EQUAL 0)
  message(FATAL_ERROR "the program was not placed: ${placed}")
endif()
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
if(MODE STREQUAL "unreadable_settings")
  file(MAKE_DIRECTORY ${WORK}/resources/userdata/tb.toml ${WORK}/resources/assets)
endif()
if(MODE STREQUAL "image" OR MODE STREQUAL "native" OR MODE STREQUAL "no_compiler")
  # Header: signature, data at 0x400, security info at 0x100, three optional headers.
  # Entry point 0x8235E4A8, the title entry.
  set(hex "58455832000000000000040000000000000001000000000300000" "3FF00000300000101008235"
          "E4A8000400060000032000000000")
  string(CONCAT hex ${hex})
  string(LENGTH ${hex} len)
  math(EXPR pad "2048 - ${len}")
  string(REPEAT "0" ${pad} zeros)
  set(hex "${hex}${zeros}")
  # Security info: image size 0x1000 at +4, load address 0x82000000 at +0x110.
  string(SUBSTRING ${hex} 0 520 a)
  string(SUBSTRING ${hex} 528 -1 b)
  set(hex "${a}00001000${b}")
  string(SUBSTRING ${hex} 0 1056 a)
  string(SUBSTRING ${hex} 1064 -1 b)
  set(hex "${a}82000000${b}")
  # File format info at 0x300 (size 8, no encryption, no compression), title id at 0x320+12.
  string(SUBSTRING ${hex} 0 1536 a)
  string(SUBSTRING ${hex} 1544 -1 b)
  set(hex "${a}00000008${b}")
  string(SUBSTRING ${hex} 0 1624 a)
  string(SUBSTRING ${hex} 1632 -1 b)
  set(hex "${a}54425138${b}")
  string(REPEAT "00" 4096 image)
  file(WRITE ${WORK}/image.hex "${hex}${image}")
  file(MAKE_DIRECTORY ${WORK}/resources/assets)
  # CMake has no binary write; perl (part of every Debian system) packs the hex.
  execute_process(COMMAND perl -e "local $/; print pack('H*', <STDIN>)" INPUT_FILE ${WORK}/image.hex
                  OUTPUT_FILE ${WORK}/resources/assets/default.xex)
  if(MODE STREQUAL "native")
    file(COPY ${COMPILER} DESTINATION ${WORK}/resources/runtime)
  elseif(NOT MODE STREQUAL "no_compiler")
    file(WRITE ${WORK}/resources/userdata/tb.toml "tb_debug_no_picture = true\n")
  endif()
endif()
execute_process(COMMAND ${WORK}/resources/runtime/${name} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
message("${out}${err}")
if(MODE STREQUAL "no_data" OR MODE STREQUAL "unreadable_settings" OR MODE STREQUAL "no_compiler")
  if(NOT code EQUAL 1)
    message(FATAL_ERROR "expected exit code 1, got ${code}")
  endif()
  set(said "game data has not been imported yet")
  if(MODE STREQUAL "unreadable_settings")
    set(said "settings file [^\n]*tb.toml cannot be read \\(it is a folder\\)")
  elseif(MODE STREQUAL "no_compiler")
    set(said "shader compiler [^\n]*libdxcompiler.so could not be loaded [^\n]*\nThe game cannot draw without it")
  endif()
  if(NOT err MATCHES "${said}")
    message(FATAL_ERROR "the message is missing: ${said}")
  endif()
else()
  if(NOT code EQUAL 3)
    message(FATAL_ERROR "expected exit code 3, got ${code}")
  endif()
  # Named by its guest address: a routine that is not built, or the routine
  # whose indirect call (a routine word of the image) found no function.
  if(NOT "${out}${err}" MATCHES "The game's main thread stopped at [A-Za-z_0-9]+ \\(guest 0x8[0-9A-F]+\\), (which is not built|whose indirect call to guest 0x[0-9A-F]+ reaches no function)")
    message(FATAL_ERROR "the routine that stopped the game is not named")
  endif()
  if(MODE STREQUAL "native" AND "${out}${err}" MATCHES "could not be loaded|without drawing")
    message(FATAL_ERROR "the native renderer did not start")
  endif()
  foreach(line "placed at 0x82000000" "Execution complete")
    if(NOT "${out}${err}" MATCHES "${line}")
      message(FATAL_ERROR "missing start-up line: ${line}")
    endif()
  endforeach()
endif()
