# A fresh installation (the launcher at its top, the game program in
# resources/runtime), the synthetic game packed as a console package outside
# it, the launcher's unattended import of that package, and then the
# installed program, run as the launcher starts it, until title screen 1.
# The import must unpack every file as the tool wrote it (the English text
# bank with the launcher's menu wording in it) and leave its marker.
include(${CMAKE_CURRENT_LIST_DIR}/synthetic_game.cmake)
synthetic_package_installation()

# The launcher was "made from" the synthetic default.xex.
file(SHA256 ${loose}/default.xex digest)
string(TOUPPER ${digest} digest)

math(EXPR import_limit "${IMPORT_LIMIT} * ${SYNTHETIC_MACHINE_TENTHS} / 10")
execute_process(COMMAND "${root}/Tamberlyn Q88" --unattended --package ${package}
                RESULT_VARIABLE imported OUTPUT_VARIABLE import_out ERROR_VARIABLE import_err TIMEOUT ${import_limit})
file(WRITE ${WORK}/import.log "${import_out}${import_err}")
if(NOT imported EQUAL 0)
  message(FATAL_ERROR "the unattended import ended with ${imported}: ${import_err} (log: ${WORK}/import.log)")
endif()
if(NOT import_out MATCHES "100%  READY FOR DUTY")
  message(FATAL_ERROR "the import did not report its end (log: ${WORK}/import.log)")
endif()

set(assets "${root}/resources/assets")
if(NOT EXISTS "${assets}/.tb-import-ok")
  message(FATAL_ERROR "the import left no marker in ${assets}")
endif()
file(READ "${assets}/.tb-import-ok" marker)
if(NOT marker MATCHES "default_xex_sha256 = ${digest}\n")
  message(FATAL_ERROR "the marker names another build: ${marker}")
endif()
file(GLOB_RECURSE written RELATIVE ${loose} ${loose}/*)
file(GLOB_RECURSE installed RELATIVE ${assets} ${assets}/*)
list(REMOVE_ITEM installed .tb-import-ok)
list(SORT written)
list(SORT installed)
if(NOT written STREQUAL installed)
  message(FATAL_ERROR "installed files differ from the written ones:\n${installed}\nagainst\n${written}")
endif()
set(bank "files/loc/english/title/default.str")
foreach(file IN LISTS written)
  file(SHA256 ${loose}/${file} before)
  file(SHA256 ${assets}/${file} after)
  if(file STREQUAL bank)
    if(before STREQUAL after)
      message(FATAL_ERROR "the import left the menu wording of ${bank} as it was")
    endif()
  elseif(NOT before STREQUAL after)
    message(FATAL_ERROR "${file} was not unpacked as written")
  endif()
endforeach()
# "PC SETTINGS" in UTF-16, big-endian.
file(READ ${assets}/${bank} bank_hex HEX)
if(NOT bank_hex MATCHES "00500043002000530045005400540049004e00470053")
  message(FATAL_ERROR "${bank} does not hold the launcher's menu wording")
endif()

# The program as the launcher starts it: from its own folder, with the
# settings the import wrote; no display here, so it runs without drawing.
set(settings "${root}/resources/userdata/tb.toml")
if(NOT EXISTS ${settings})
  message(FATAL_ERROR "the import wrote no settings file")
endif()
file(APPEND ${settings} "tb_debug_no_picture = true\n")
synthetic_orderly_end(${WORK}/script.txt ${settings})
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
if(ORDERLY_END)
  execute_process(COMMAND "${runtime}/Tamberlyn Q88" WORKING_DIRECTORY ${runtime}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${TIME_LIMIT})
  set(log "${out}${err}")
  file(WRITE ${WORK}/run.log "${log}")
else()
  # Ended a second after title screen 1 comes up.
  synthetic_run_watched(UNTIL "TBPROGRESS stage 90 screen 1$" PROGRAM_PATH "${runtime}/Tamberlyn Q88")
endif()
foreach(line "placed at 0x82000000" "entry 0x8235E4A8")
  if(NOT log MATCHES "${line}")
    message(FATAL_ERROR "the installed default.xex was not started (missing: ${line}; log: ${WORK}/run.log)")
  endif()
endforeach()
# The banks the import unpacked are the ones the audio start-up loads.
foreach(bank "Wave bank \"sfx\"" "Sound bank \"sfx\"" "Wave bank \"music\"" "Sound bank \"music\"")
  string(FIND "${log}" "${bank}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the installed game did not load its ${bank} (log: ${WORK}/run.log)")
  endif()
endforeach()
if(NOT log MATCHES "TBPROGRESS stage 90 screen 1")
  string(REGEX MATCH "The game's main thread stopped at [^\n]*" stop "${log}")
  message(FATAL_ERROR "the installed game never showed title screen 1 (${code}; ${stop}; log: ${WORK}/run.log)")
endif()
synthetic_check_end("${code}" "${log}")
# Start-up to the first frame of title screen 1, from the log's own clock:
# the runtime's first line to the frame that logs the screen.
function(log_milliseconds line out)
  string(REGEX MATCH "([0-9][0-9]):([0-9][0-9]):([0-9][0-9])\\.([0-9][0-9][0-9])\\]" stamp "${line}")
  math(EXPR ms "${CMAKE_MATCH_1} * 3600000 + ${CMAKE_MATCH_2} * 60000 + ${CMAKE_MATCH_3} * 1000 + ${CMAKE_MATCH_4}")
  set(${out} ${ms} PARENT_SCOPE)
endfunction()
string(REGEX MATCH "^[^\n]*" first_line "${log}")
string(REGEX MATCH "[^\n]*TBPROGRESS stage 90 screen 1[^\n]*" title_line "${log}")
log_milliseconds("${first_line}" first_ms)
log_milliseconds("${title_line}" title_ms)
math(EXPR start_up "(${title_ms} - ${first_ms} + 86400000) % 86400000")
message("synthetic package: imported into ${root}; start-up to the first frame of title screen 1: ${start_up} ms "
        "(log: ${WORK}/run.log)")
