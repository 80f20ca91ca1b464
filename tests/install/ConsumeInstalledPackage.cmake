# Run by ctest (cmake -P): installs the build into WORK_DIR/prefix, checks
# that find-all and its man page came with the library, runs the table of
# find-all runs on the installed program, builds a probe with
# find_package(Gleaner 2.0), checks that 1.0, 2.2 and 3.0 requests are
# refused, and builds and runs the probe from `pkg-config --cflags --libs gleaner`.
cmake_minimum_required(VERSION 3.25)

foreach(var IN ITEMS BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR GENERATOR CXX_COMPILER)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

include("${CMAKE_CURRENT_LIST_DIR}/ConsumerBuild.cmake")

# --- install: the library, find-all and its man page --------------------------

run_checked("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args})
set(find_all "${prefix}/bin/find-all")
if(NOT EXISTS "${find_all}")
  message(FATAL_ERROR "find-all is not installed: ${find_all}")
endif()
set(man_page "${prefix}/share/man/man1/find-all.1")
if(NOT EXISTS "${man_page}")
  message(FATAL_ERROR "the man page of find-all is not installed: ${man_page}")
endif()
file(READ "${man_page}" man_text)
if(NOT man_text MATCHES "max.-count" OR NOT man_text MATCHES "Exit status"
   OR NOT man_text MATCHES "EXAMPLES" OR NOT man_text MATCHES "PATTERN SYNTAX"
   OR NOT man_text MATCHES "UTF.-8" OR NOT man_text MATCHES "LINE VIEW" OR NOT man_text MATCHES "word.-regexp")
  message(FATAL_ERROR "the man page does not describe the options, the syntax and examples:\n${man_text}")
endif()

# Without help2man the configure step says so and goes on (HELP2MAN=OFF
# stands for such a machine: find_program keeps a value that is not
# NOTFOUND); GLEANER_BUILD_FIND_ALL=OFF leaves the tool out.
set(plain_build "${WORK_DIR}/plain")
set(plain_args -S "${SOURCE_DIR}" -B "${plain_build}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    -DGLEANER_BUILD_TESTS=OFF -DGLEANER_BUILD_DEMO=OFF)
execute_process(COMMAND "${CMAKE_COMMAND}" ${plain_args} -DHELP2MAN=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "no man page, help2man was not found")
  message(FATAL_ERROR "configuring without help2man (${rc}):\n${out}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" ${plain_args} -DGLEANER_BUILD_FIND_ALL=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ "${plain_build}/cmake_install.cmake" plain_install)
if(NOT rc EQUAL 0 OR out MATCHES "find-all" OR plain_install MATCHES "tools/find-all")
  message(FATAL_ERROR "GLEANER_BUILD_FIND_ALL=OFF still builds find-all (${rc}):\n${out}")
endif()

# --- a program built against the installed package ---------------------------

set(probe_source "${WORK_DIR}/probe-source")
file(WRITE "${probe_source}/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(probe LANGUAGES CXX)\n"
  "find_package(Gleaner 2.0 REQUIRED)\n"
  "add_executable(probe \"${CMAKE_CURRENT_LIST_DIR}/PkgConfigProbe.cpp\")\n"
  "target_link_libraries(probe PRIVATE gleaner::gleaner)\n"
  "target_compile_features(probe PRIVATE cxx_std_20)\n")
set(probe_build "${WORK_DIR}/probe")
configure_consumer("${probe_source}" "${probe_build}" "-DCMAKE_PREFIX_PATH=${prefix}")
# The package must come from the fresh prefix, not from the build tree or the system.
file(STRINGS "${probe_build}/CMakeCache.txt" gleaner_dir REGEX "^Gleaner_DIR:")
if(NOT gleaner_dir STREQUAL "Gleaner_DIR:PATH=${prefix}/${LIBDIR}/cmake/Gleaner")
  message(FATAL_ERROR "find_package found the wrong package: ${gleaner_dir}")
endif()
run_checked("${CMAKE_COMMAND}" --build "${probe_build}" ${config_args})
set(cmake_probe "${probe_build}/probe")
if(NOT EXISTS "${cmake_probe}")
  set(cmake_probe "${probe_build}/${CONFIG}/probe")
endif()
run_checked("${cmake_probe}")
if(NOT output STREQUAL "1;2\n4;2\n2;1\n6\n")
  message(FATAL_ERROR "the probe built with find_package printed:\n${output}")
endif()

# --- the installed find-all's behaviour --------------------------------------------------

include("${CMAKE_CURRENT_LIST_DIR}/FindAllRuns.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/FindAllEdgeRuns.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/FindAllSetRuns.cmake")

# --- the version file refuses another major version ---------------------------

set(too_new "${WORK_DIR}/too-new")
file(WRITE "${too_new}/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(too-new LANGUAGES CXX)\n"
  "foreach(version IN ITEMS 1.0 3.0 2.2)\n"
  "  find_package(Gleaner \${version} QUIET)\n"
  "  if(Gleaner_FOUND)\n    message(FATAL_ERROR \"Gleaner \${version} accepted\")\n  endif()\n"
  "endforeach()\n"
  "find_package(Gleaner 2.1 REQUIRED)\n")
run_checked("${CMAKE_COMMAND}" -S "${too_new}" -B "${too_new}/build" "-DCMAKE_PREFIX_PATH=${prefix}")

# --- pkg-config ---------------------------------------------------------------

if("${PKG_CONFIG}" STREQUAL "" OR PKG_CONFIG MATCHES "NOTFOUND$")
  message(FATAL_ERROR "pkg-config was not found; scripts/install-deps test installs it")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
          "${PKG_CONFIG}" --cflags --libs gleaner
  RESULT_VARIABLE rc OUTPUT_VARIABLE pc_flags ERROR_VARIABLE pc_error
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs gleaner failed: ${pc_error}")
endif()
if(NOT pc_flags MATCHES "-I[^ ]*include" OR NOT pc_flags MATCHES "-lgleaner -lgleaner_platform")
  message(FATAL_ERROR "unexpected pkg-config flags: ${pc_flags}")
endif()

separate_arguments(pc_args UNIX_COMMAND "${pc_flags}")
separate_arguments(cxx_args UNIX_COMMAND "${CXX_FLAGS}")
separate_arguments(link_args UNIX_COMMAND "${EXE_LINKER_FLAGS}")
set(probe "${WORK_DIR}/pkg-config-probe")
run_checked("${CXX_COMPILER}" ${cxx_args} -std=c++20 "${CMAKE_CURRENT_LIST_DIR}/PkgConfigProbe.cpp"
  ${pc_args} ${link_args} -o "${probe}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${probe}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "1;2\n4;2\n2;1\n6\n")
  message(FATAL_ERROR "pkg-config probe: exit code ${rc}, output:\n${out}${err}")
endif()
