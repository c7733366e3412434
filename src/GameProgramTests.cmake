# Runs the built game program as a player would, without a display.
enable_testing()
add_test(NAME game_program.no_game_data
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tb-game> -DWORK=${CMAKE_BINARY_DIR}/game_program_run/no_data
          -DMODE=no_data -P ${CMAKE_CURRENT_SOURCE_DIR}/run_game_program.cmake)
add_test(NAME game_program.unreadable_settings
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tb-game> -DWORK=${CMAKE_BINARY_DIR}/game_program_run/settings
          -DMODE=unreadable_settings -P ${CMAKE_CURRENT_SOURCE_DIR}/run_game_program.cmake)
add_test(NAME game_program.no_compiler
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tb-game> -DWORK=${CMAKE_BINARY_DIR}/game_program_run/no_compiler
          -DMODE=no_compiler -P ${CMAKE_CURRENT_SOURCE_DIR}/run_game_program.cmake)
add_test(NAME game_program.test_image
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tb-game> -DWORK=${CMAKE_BINARY_DIR}/game_program_run/image
          -DMODE=image -P ${CMAKE_CURRENT_SOURCE_DIR}/run_game_program.cmake)
add_test(NAME game_program.native_renderer
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:tb-game> -DCOMPILER=$<TARGET_FILE:tb_dxcompiler>
          -DWORK=${CMAKE_BINARY_DIR}/game_program_run/native -DMODE=native -P ${CMAKE_CURRENT_SOURCE_DIR}/run_game_program.cmake)
