# Run by CTest before the tests (through a TEST_INCLUDE_FILES entry that sets the variables
# below): lists the tests of a test program and writes one test per group into CTEST_FILE, so a
# whole group runs in one process. A group is a suite, or (TEST_GROUP_BY "param") every test of
# one parameter value, such as one window size, whatever its suite; tests without a value
# parameter (plain and typed tests alike) form the group "plain", whose filter names each of them,
# so that every test listed runs in exactly one group. Suites named X11* are left out, as in the
# per-test runs. CTest includes this file with no policy set, so it uses nothing that needs one
# (IN_LIST would need CMP0057).
# Each test is named <TEST_PREFIX><group>.<TEST_SUFFIX> (without a suffix: <TEST_PREFIX><group>);
# the prefix (the program) keeps two programs' groups of one name apart, whose properties would
# otherwise be set on both.
#
#   TEST_EXECUTABLE  the program        TEST_PREFIX      put before each group's name
#   TEST_WORKING_DIR its folder         TEST_SUFFIX      appended to each group's name
#   TEST_LABELS      ;-list of labels   TEST_ENVIRONMENT ;-list of NAME=VALUE for every group
#   TEST_GROUP_BY    suite or param     TEST_COST_EACH   the weight of each test of a group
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
if(NOT TEST_GROUP_BY)
  set(TEST_GROUP_BY suite)
endif()
if(NOT TEST_COST_EACH)
  set(TEST_COST_EACH 1)
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

# Each group: its filter and how many tests it holds, in the order the groups first appear.
set(groups "")
macro(count_test group filter)
  list(FIND groups "${group}" known)
  if(known EQUAL -1)
    list(APPEND groups "${group}")
    set(filter_${group} "${filter}")
    set(count_${group} 0)
  endif()
  math(EXPR count_${group} "${count_${group}} + 1")
endmacro()

set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    # A suite ("Name." or "Prefix/Name.  # TypeParam = ..."); its tests follow, indented.
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^X11" OR suite MATCHES "^DISABLED_" OR suite MATCHES "/DISABLED_")
      set(suite "")
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT suite STREQUAL "")
    set(test "${CMAKE_MATCH_1}")
    if(NOT test MATCHES "^DISABLED_")
      if(TEST_GROUP_BY STREQUAL "param")
        if(test MATCHES "/([^/]+)$")
          # A value parameter ends the test's name: "Frames/Suite.Test/640x1136".
          count_test("${CMAKE_MATCH_1}" "*/${CMAKE_MATCH_1}")
        else()
          # Any other test, a typed one too ("Suite/0.Test"), by its whole name.
          count_test("plain" "")
          if(filter_plain STREQUAL "")
            set(filter_plain "${suite}.${test}")
          else()
            string(APPEND filter_plain ":${suite}.${test}")
          endif()
        endif()
      else()
        count_test("${suite}" "${suite}.*")
      endif()
    endif()
  endif()
endforeach()

set(script "")
foreach(group IN LISTS groups)
  if(TEST_SUFFIX STREQUAL "")
    set(test_name "${TEST_PREFIX}${group}")
  else()
    set(test_name "${TEST_PREFIX}${group}.${TEST_SUFFIX}")
  endif()
  math(EXPR cost "${count_${group}} * ${TEST_COST_EACH}")
  string(APPEND script
    "add_test([==[${test_name}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter_${group}}]==])\n"
    "set_tests_properties([==[${test_name}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]\n"
    "  ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]\n"
    "  LABELS [==[${TEST_LABELS}]==]\n"
    # The larger groups start first on a run without timings of its own.
    "  COST ${cost})\n")
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
