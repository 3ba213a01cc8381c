# Runs PROGRAM and fails unless it exits with 0 and its standard error is
# exactly EXPECTED_PASSES lines, each beginning with "PASS: ".
execute_process(
  COMMAND ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

message("${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote to standard output")
endif()

string(REGEX MATCHALL "[^\n]*\n" lines "${err}")
list(LENGTH lines nlines)
set(npasses 0)
foreach(line ${lines})
  if(line MATCHES "^PASS: ")
    math(EXPR npasses "${npasses} + 1")
  endif()
endforeach()

if(NOT nlines EQUAL EXPECTED_PASSES OR NOT npasses EQUAL EXPECTED_PASSES)
  message(FATAL_ERROR "expected ${EXPECTED_PASSES} PASS lines, got ${npasses} of ${nlines} lines")
endif()
