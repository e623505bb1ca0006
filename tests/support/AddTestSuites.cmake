# Lists a test program's tests to CTest; included by the program's listing script (cmake -P), which
# sets the variables below.
#   PROGRAM   the test program
#   LAUNCHER  the command, ';'-separated, that runs the program
#   ENVIRONMENT  the test environment, ';'-separated NAME=VALUE (set by CTest on each entry)
#   OUTPUT    the CTest file to write
#   PER_TEST  ON: one CTest test per test; OFF: one per test suite (Suite.*), so a program's
#             start-up and exit are paid once a suite instead of once a test, and short suites share
#             one entry several at a time (start-up and the leak check at exit cost about a second of
#             processor time under the sanitizers, more than most suites). A slow suite has an entry
#             of its own; the cases of a parameterised suite (Prefix/Suite) are tables of heavy runs:
#             one test each always.
#   COST      added to each entry's cost (long whole-program tests start first)
#   SLOW      ','-separated suites known to run long: they start first, so none is left alone at the end
#   SECONDS   ','-separated NAME=SECONDS: a test whose full name starts with NAME costs that much more
#             (the first match; others 1), so that, of tests split one a test, the longest start first
#   LABEL     the entries' CTest label
#   TIMEOUT   seconds allowed to each entry
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} ${LAUNCHER} "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _rc
  TIMEOUT 120)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${PROGRAM} failed (${_rc}):\n${_listing}\n${_errors}")
endif()

# The listing: "Suite." lines, then "  Test" lines; "  # GetParam() = ..." comments follow names.
string(REPLACE ";" "\\;" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_script "")
set(_suite "")
set(_count 0)

function(_vornk_add name filter cost)
  set(_command "")
  foreach(_part IN LISTS LAUNCHER)
    string(APPEND _command " [==[${_part}]==]")
  endforeach()
  string(APPEND _script
    "add_test([==[${name}]==]${_command} [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT} COST ${cost} LABELS ${LABEL}"
    " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
  set(_script "${_script}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" _slow "${SLOW}")
string(REPLACE "," ";" _seconds "${SECONDS}")

# The known seconds of the test, 1 when none is given.
function(_vornk_seconds name out)
  foreach(_entry IN LISTS _seconds)
    string(FIND "${_entry}" "=" _at REVERSE)
    string(SUBSTRING "${_entry}" 0 ${_at} _prefix)
    math(EXPR _at "${_at} + 1")
    string(SUBSTRING "${_entry}" ${_at} -1 _value)
    string(FIND "${name}" "${_prefix}" _found)
    if(_found EQUAL 0)
      set(${out} ${_value} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} 1 PARENT_SCOPE)
endfunction()

# Short suites gathered for one entry: their names, filters and tests.
set(_group_names "")
set(_group_filter "")
set(_group_count 0)
set(_group_suites 0)
set(_group_most_suites 8)
set(_group_most_tests 40)

macro(_vornk_flush_group)
  if(_group_suites GREATER 0)
    math(EXPR _cost "${COST} + ${_group_count}")
    _vornk_add("${_group_names}" "${_group_filter}" ${_cost})
  endif()
  set(_group_names "")
  set(_group_filter "")
  set(_group_count 0)
  set(_group_suites 0)
endmacro()

macro(_vornk_flush_suite)
  if(NOT _split AND NOT _suite STREQUAL "" AND _count GREATER 0)
    if(_base GREATER ${COST})
      math(EXPR _cost "${_base} + ${_count}")
      _vornk_add("${_suite}" "${_suite}.*" ${_cost})
    else()
      if(_group_suites GREATER 0)
        string(APPEND _group_names ",")
        string(APPEND _group_filter ":")
      endif()
      string(APPEND _group_names "${_suite}")
      string(APPEND _group_filter "${_suite}.*")
      math(EXPR _group_count "${_group_count} + ${_count}")
      math(EXPR _group_suites "${_group_suites} + 1")
      if(_group_suites GREATER_EQUAL _group_most_suites OR _group_count GREATER_EQUAL _group_most_tests)
        _vornk_flush_group()
      endif()
    endif()
  endif()
endmacro()

foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([^ #][^ ]*)\\.")
    _vornk_flush_suite()
    set(_suite "${CMAKE_MATCH_1}")
    set(_count 0)
    set(_split ${PER_TEST})
    set(_base ${COST})
    if(_suite IN_LIST _slow)
      math(EXPR _base "${COST} + 1000")
    endif()
    if(_suite MATCHES "/")
      set(_split ON)
    endif()
  elseif(_line MATCHES "^  ([^ #]+)")
    math(EXPR _count "${_count} + 1")
    if(_split)
      _vornk_seconds("${_suite}.${CMAKE_MATCH_1}" _known)
      math(EXPR _cost "${_base} + ${_known}")
      _vornk_add("${_suite}.${CMAKE_MATCH_1}" "${_suite}.${CMAKE_MATCH_1}" ${_cost})
    endif()
  endif()
endforeach()
_vornk_flush_suite()
_vornk_flush_group()

file(WRITE "${OUTPUT}.new" "${_script}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
