# Compile settings shared by every target of the project.
#
# The game's code rounds to single precision at fixed steps, so floating-point
# contraction and fast-math stay off everywhere.
add_library(tb_compile_options INTERFACE)
target_compile_options(tb_compile_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  -ffp-contract=off -fno-fast-math -fno-strict-aliasing)
if(TB_WERROR)
  target_compile_options(tb_compile_options INTERFACE -Werror)
endif()

if(TB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# The libraries the fuzz targets link are instrumented as well, so the fuzzer
# follows their branches and the sanitizers watch their memory.
if(TB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers are cached too: ccache needs to be told that their
# macros and time stamps are the compiler's business.
find_program(TB_CCACHE ccache)
if(TB_CCACHE)
  set(TB_CCACHE_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${TB_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${TB_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TB_CCACHE_LAUNCHER})
endif()

# Programs that only run in the build tree (tests, benchmarks, fuzz replays)
# are linked position-dependent: a test program starts once per test, and a
# position-independent one under the sanitizers starts with millions of
# relocations to apply first. The shipped programs stay position-independent.
include(CheckPIESupported)
check_pie_supported()

# The headers nearly every file of the game's code reads, compiled once
# (CMAKE_DISABLE_PRECOMPILE_HEADERS=ON turns them off, to check that each
# file includes what it uses). The test programs go without: with them,
# g++ 12 warns falsely (-Warray-bounds) on strings built in test tables.
set(TB_PRECOMPILED_HEADERS
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map> <memory> <optional>
  <string> <string_view> <vector>
  ${PROJECT_SOURCE_DIR}/rexruntime/include/rex/logging.h
  ${PROJECT_SOURCE_DIR}/game/tb_pch/tb_pch.h)

# tb_unity_by_folder(<target> <size>): compiles the target's sources in
# batches of up to <size> files of one folder, one translation unit per
# batch. Files of one folder keep their helpers apart by name; a file whose
# file-local names clash with a neighbour's is left out of the batches with
# SKIP_UNITY_BUILD_INCLUSION. TB_UNITY_BUILD=OFF compiles file by file.
option(TB_UNITY_BUILD "Compile the game's code in batches of files of one folder" ON)
function(tb_unity_by_folder target size)
  if(NOT TB_UNITY_BUILD)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(folder "")
  set(index 0)
  foreach(source ${sources})
    get_source_file_property(alone ${source} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      continue()
    endif()
    get_filename_component(dir ${source} DIRECTORY)
    file(RELATIVE_PATH dir ${source_dir} ${dir})
    if(NOT dir STREQUAL folder)
      set(folder ${dir})
      set(index 0)
    endif()
    math(EXPR batch "${index} / ${size}")
    math(EXPR index "${index} + 1")
    string(MAKE_C_IDENTIFIER "${dir}_${batch}" group)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# tb_glob(<var> <dir>...): the .cpp files below the given folders. Folders hold
# one file per concern, so new files join their target without list edits.
function(tb_glob var)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()
