# Run by ctest (cmake -P): installs the build into WORK_DIR/prefix, builds
# examples/find-all there with find_package(Gleaner 2.0), runs it over a small
# page and checks its output and exit codes, checks that 1.0, 2.1 and 3.0 requests are
# refused, and builds and runs a probe from `pkg-config --cflags --libs gleaner`.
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

# --- install, then build the example against the installed package ----------

run_checked("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --component gleaner ${config_args})

set(example_build "${WORK_DIR}/find-all")
configure_consumer("${SOURCE_DIR}/examples/find-all" "${example_build}" "-DCMAKE_PREFIX_PATH=${prefix}")

# The package must come from the fresh prefix, not from the build tree or the system.
file(STRINGS "${example_build}/CMakeCache.txt" gleaner_dir REGEX "^Gleaner_DIR:")
if(NOT gleaner_dir STREQUAL "Gleaner_DIR:PATH=${prefix}/${LIBDIR}/cmake/Gleaner")
  message(FATAL_ERROR "find_package found the wrong package: ${gleaner_dir}")
endif()

run_checked("${CMAKE_COMMAND}" --build "${example_build}" ${config_args})
set(find_all "${example_build}/find-all")
if(NOT EXISTS "${find_all}")
  set(find_all "${example_build}/${CONFIG}/find-all")
endif()

# --- the example's behaviour --------------------------------------------------

# Three meta tags: one in capitals, one whose attributes start on the next line.
set(page "${WORK_DIR}/page.html")
file(WRITE "${page}"
  "<html>\r\n<head>\r\n<meta charset=\"latin1\">\r\n<META name=\"a\">\r\n"
  "<meta\r\nname=\"b\" content=\"c\">\r\n</head>\r\n</html>\r\n")
set(empty "${WORK_DIR}/empty.txt")
file(WRITE "${empty}" "")
set(dashes "${WORK_DIR}/dashes.txt")
file(WRITE "${dashes}" "a-xb-x")
set(meta "<*[ ,#13,#10]meta*[!,>]>")

# expect_run(NAME n ARGS ... [INPUT file] RC code [STDOUT text] [STDERR regex])
# runs find-all and compares its exit code, its whole standard output and, when
# given, matches its standard error against a regular expression.
function(expect_run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;INPUT;RC;STDOUT;STDERR" "ARGS")
  if(NOT DEFINED arg_INPUT)
    set(arg_INPUT "${empty}")
  endif()
  execute_process(COMMAND "${find_all}" ${arg_ARGS}
    INPUT_FILE "${arg_INPUT}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problems)
  if(NOT "${rc}" STREQUAL "${arg_RC}")
    string(APPEND problems "exit code ${rc}, expected ${arg_RC}\n")
  endif()
  if(NOT "${out}" STREQUAL "${arg_STDOUT}")
    string(APPEND problems "standard output:\n${out}expected:\n${arg_STDOUT}")
  endif()
  if(DEFINED arg_STDERR AND NOT err MATCHES "${arg_STDERR}")
    string(APPEND problems "standard error '${err}' does not match '${arg_STDERR}'\n")
  endif()
  if(problems)
    message(SEND_ERROR "find-all ${arg_NAME}:\n${problems}")
  endif()
endfunction()

expect_run(NAME "meta tags in a file"
  ARGS "${meta}" "${page}" RC 0 STDOUT "17;23\n42;15\n59;28\n")
expect_run(NAME "case-sensitive count from standard input"
  ARGS --case-sensitive --count "${meta}" INPUT "${page}" RC 0 STDOUT "2\n")
expect_run(NAME "\"-\" reads standard input"
  ARGS --count "${meta}" - INPUT "${page}" RC 0 STDOUT "3\n")
expect_run(NAME "report with line breaks, then the matches"
  ARGS --report "a?c" INPUT "${empty}" RC 0
  STDOUT "Pattern definition\n\n1. part: count: 1; chars: [#97]\n2. part: count: 1; chars: [#0..#255]\n3. part: count: 1; chars: [#99]\n")
expect_run(NAME "a pattern after --"
  ARGS -- -x "${dashes}" RC 0 STDOUT "2;2\n5;2\n")
expect_run(NAME "no match"
  ARGS "zzz" "${page}" RC 0 STDOUT "")
expect_run(NAME "bad pattern"
  ARGS "*[a" "${page}" RC 2 STDOUT "" STDERR "^TPatternPart.create: invalid pattern\n$")
expect_run(NAME "missing file"
  ARGS "${meta}" "${WORK_DIR}/missing.html" RC 1 STDOUT "" STDERR "^find-all: cannot open '.*missing.html'")
expect_run(NAME "no pattern"
  RC 2 STDOUT "" STDERR "^usage: find-all ")
expect_run(NAME "unknown option"
  ARGS --bogus "${meta}" RC 2 STDOUT "" STDERR "^usage: find-all ")
expect_run(NAME "two files"
  ARGS "${meta}" "${page}" "${page}" RC 2 STDOUT "" STDERR "^usage: find-all ")

# --- the version file refuses another major version ---------------------------

set(too_new "${WORK_DIR}/too-new")
file(WRITE "${too_new}/CMakeLists.txt"
  "cmake_minimum_required(VERSION 3.25)\n"
  "project(too-new LANGUAGES CXX)\n"
  "foreach(version IN ITEMS 1.0 3.0 2.1)\n"
  "  find_package(Gleaner \${version} QUIET)\n"
  "  if(Gleaner_FOUND)\n    message(FATAL_ERROR \"Gleaner \${version} accepted\")\n  endif()\n"
  "endforeach()\n"
  "find_package(Gleaner 2.0 REQUIRED)\n")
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
