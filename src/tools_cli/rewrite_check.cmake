# Runs `brickmoor-records rewrite IN OUT` and fails unless OUT has exactly the bytes of IN.
execute_process(COMMAND ${TOOL} rewrite ${IN} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rewrite failed with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${IN} ${OUT} RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "rewritten file differs from ${IN}")
endif()
