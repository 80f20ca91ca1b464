# Run by ctest (cmake -P): configures and builds tests/install/subdirectory,
# which takes Gleaner in with add_subdirectory, and checks what it prints.
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(generator_args -G "${GENERATOR}")
if(NOT "${MAKE_PROGRAM}" STREQUAL "")
  list(APPEND generator_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
endif()
run_checked("${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/install/subdirectory" -B "${WORK_DIR}"
  ${generator_args}
  "-DGLEANER_SOURCE_DIR=${SOURCE_DIR}"
  "-DCMAKE_BUILD_TYPE=${CONFIG}"
  "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
  "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
set(build_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(build_args --config "${CONFIG}")
endif()
run_checked("${CMAKE_COMMAND}" --build "${WORK_DIR}" --target consumer ${build_args})

set(consumer "${WORK_DIR}/consumer")
if(NOT EXISTS "${consumer}")
  set(consumer "${WORK_DIR}/${CONFIG}/consumer")
endif()
run_checked("${consumer}")
set(expected "9;10\n21;9\n32;8\n9;10\n32;8\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the consumer printed:\n${output}\nexpected:\n${expected}")
endif()
