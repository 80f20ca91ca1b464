# Run by ctest (cmake -P): configures and builds tests/install/subdirectory,
# which takes Gleaner in with add_subdirectory, and checks what it prints.
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/ConsumerBuild.cmake")

configure_consumer("${SOURCE_DIR}/tests/install/subdirectory" "${WORK_DIR}"
  "-DGLEANER_SOURCE_DIR=${SOURCE_DIR}")
run_checked("${CMAKE_COMMAND}" --build "${WORK_DIR}" --target consumer ${config_args})

set(consumer "${WORK_DIR}/consumer")
if(NOT EXISTS "${consumer}")
  set(consumer "${WORK_DIR}/${CONFIG}/consumer")
endif()
run_checked("${consumer}")
set(expected "9;10\n21;9\n32;8\n9;10\n32;8\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the consumer printed:\n${output}\nexpected:\n${expected}")
endif()
