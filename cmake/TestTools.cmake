# Tools that only tests use. Building and running the programs needs nothing but CMake and a C++17
# compiler; a test tool that is missing turns off only the checks that need it. Each such check
# still runs as a test that reports itself skipped (exit status 77), so nothing passes silently.
# With -DKORLIN_REQUIRE_TEST_TOOLS=ON (what CI sets after installing them) a missing tool is a
# configure error instead.
option(KORLIN_REQUIRE_TEST_TOOLS "Fail at configure time when a test tool is missing" OFF)

# Exit status by which a test script says that it did not run; ctest shows it as skipped.
set(KORLIN_SKIP_STATUS 77)

# korlin_missing(WHAT CHECKS): reports once that WHAT was not found and which checks it turns off.
function(korlin_missing what checks)
  if(KORLIN_REQUIRE_TEST_TOOLS)
    message(FATAL_ERROR "${what} not found; it is required (KORLIN_REQUIRE_TEST_TOOLS=ON) for ${checks}")
  endif()
  message(STATUS "${what} not found: ${checks} will be reported skipped")
endfunction()

# korlin_find_tool(VAR PROGRAM PACKAGE CHECKS): finds PROGRAM into VAR, or reports it missing.
function(korlin_find_tool var program package checks)
  find_program(${var} ${program})
  if(NOT ${var})
    korlin_missing("${program} (Debian package ${package})" "${checks}")
  endif()
endfunction()

# korlin_skipped_test(NAME REASON): a test that only says why its check did not run.
function(korlin_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()
