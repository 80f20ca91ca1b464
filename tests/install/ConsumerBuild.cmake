# Shared by the consumer tests (cmake -P scripts): running a command, and
# configuring a consumer project with the compiler and flags of this build.
# Expects GENERATOR, MAKE_PROGRAM, CONFIG, CXX_COMPILER, CXX_FLAGS and
# EXE_LINKER_FLAGS; sets config_args for --build and --install.

set(config_args)
if(NOT "${CONFIG}" STREQUAL "")
  set(config_args --config "${CONFIG}")
endif()

# Runs a command and stops the test with its output when it fails; the
# output is left in `output`.
function(run_checked)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# Configures the project in `source` into `build`; further arguments go to cmake.
function(configure_consumer source build)
  set(generator_args -G "${GENERATOR}")
  if(NOT "${MAKE_PROGRAM}" STREQUAL "")
    list(APPEND generator_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  run_checked("${CMAKE_COMMAND}" -S "${source}" -B "${build}"
    ${generator_args}
    ${ARGN}
    "-DCMAKE_BUILD_TYPE=${CONFIG}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}")
endfunction()
