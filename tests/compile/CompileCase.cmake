# Compiles one case of SOURCE (the macro CASE defined) without code generation,
# and expects the outcome that the case's name gives: REFUSED_* fails on a
# deleted function, TAKEN_* compiles.
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only -D${CASE} -I${INCLUDE_A} -I${INCLUDE_B} ${SOURCE}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(CASE MATCHES "^REFUSED_")
  if(result EQUAL 0)
    message(FATAL_ERROR "${CASE} compiled; it must be refused")
  endif()
  if(NOT output MATCHES "deleted")
    message(FATAL_ERROR "${CASE} failed, but not on a deleted function:\n${output}")
  endif()
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "${CASE} must compile:\n${output}")
endif()
