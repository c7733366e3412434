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

find_program(TB_CCACHE ccache)
if(TB_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${TB_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${TB_CCACHE})
endif()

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
