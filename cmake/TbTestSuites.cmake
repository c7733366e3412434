# Lists a test program's suites when ctest starts and gives ctest one entry
# per suite. A suite runs in one process: thousands of tiny tests each paying
# a program start (and a sanitizer runtime's set-up) cost more than the tests.
# Used as a TEST_INCLUDE_FILES script; TB_SUITE_* come from the caller.
if(NOT EXISTS "${TB_SUITE_PROGRAM}")
  add_test("${TB_SUITE_TARGET}.not_built" "${TB_SUITE_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${TB_SUITE_PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 120)
if(NOT listed EQUAL 0)
  # An entry that fails names the program that could not list its tests.
  add_test("${TB_SUITE_TARGET}.listing" "${TB_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
# The suites that take a minute or more: in a tree without timings yet
# ctest starts them early (after the end-to-end runs) instead of last.
set(long_suites Seeds/LossyLinkTest InstallUpdateTest KdQueryTest Floods/FloodTableTest)
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with '.', perhaps followed
  # by a "# TypeParam = ..." comment; test lines are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${TB_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES ENVIRONMENT "${TB_SUITE_ENVIRONMENT}"
      WORKING_DIRECTORY "${TB_SUITE_WORKING_DIRECTORY}")
    list(FIND long_suites "${suite}" long)
    if(NOT long EQUAL -1)
      set_tests_properties("${suite}" PROPERTIES COST 50)
    endif()
  endif()
endforeach()
