# Run by CTest before the tests (through a TEST_INCLUDE_FILES entry that sets the variables
# below): lists the suites of a test program and writes one test per suite into CTEST_FILE, so a
# whole suite runs in one process. Suites named X11* are left out, as in the per-test runs.
# Each test is named <TEST_PREFIX><Suite>.<TEST_SUFFIX>; the prefix (the program) keeps two
# programs' suites of one name apart, whose properties would otherwise be set on both.
#
#   TEST_EXECUTABLE  the program        TEST_PREFIX      put before each suite's name
#   TEST_WORKING_DIR its folder         TEST_SUFFIX      appended to each suite's name
#   TEST_LABELS      ;-list of labels   TEST_ENVIRONMENT ;-list of NAME=VALUE for every suite
#                                       CTEST_FILE       the file written (then included)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  RESULT_VARIABLE listed
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  TIMEOUT 60)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "Could not list the tests of ${TEST_EXECUTABLE} (${listed}):\n${listing}\n${listing_errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(script "")
set(suite "")
set(count 0)
macro(flush_suite)
  if(NOT suite STREQUAL "" AND count GREATER 0)
    set(test_name "${TEST_PREFIX}${suite}.${TEST_SUFFIX}")
    string(APPEND script
      "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]\n"
      "  ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]\n"
      "  LABELS [==[${TEST_LABELS}]==]\n"
      # The larger suites start first on a run without timings of its own.
      "  COST ${count})\n")
  endif()
  set(count 0)
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    # A suite ("Name." or "Prefix/Name.  # TypeParam = ..."); its tests follow, indented.
    flush_suite()
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^X11" OR suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      set(suite "")
    endif()
  elseif(line MATCHES "^  ([^ ]+)")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR count "${count} + 1")
    endif()
  endif()
endforeach()
flush_suite()

file(WRITE "${CTEST_FILE}" "${script}")
