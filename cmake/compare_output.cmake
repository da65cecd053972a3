# cmake -DPROGRAM=<exe> -DEXPECTED=<file> -P compare_output.cmake
#
# Fails when what PROGRAM prints differs from the committed EXPECTED file.
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE actual RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed with ${code}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${EXPECTED} is out of date: run ${PROGRAM} ${EXPECTED}")
endif()
