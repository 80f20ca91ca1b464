# The table of find-all runs: arguments, input, expected output and exit
# status, one row each. Included by ConsumeInstalledPackage.cmake, which sets
# find_all and WORK_DIR.

# Three meta tags: one in capitals, one whose attributes start on the next line.
set(page "${WORK_DIR}/page.html")
file(WRITE "${page}"
  "<html>\r\n<head>\r\n<meta charset=\"latin1\">\r\n<META name=\"a\">\r\n"
  "<meta\r\nname=\"b\" content=\"c\">\r\n</head>\r\n</html>\r\n")
set(empty "${WORK_DIR}/empty.txt")
file(WRITE "${empty}" "")
set(dashes "${WORK_DIR}/dashes.txt")
file(WRITE "${dashes}" "a-xb-x")
# "Äxä Aa" in ISO 8859-1: the letters that only -i folds.
set(umlauts "${WORK_DIR}/umlauts.txt")
execute_process(COMMAND printf "\\304x\\344 Aa" OUTPUT_FILE "${umlauts}")
set(meta "<*[ ,#13,#10]meta*[!,>]>")
set(usage "Usage: find-all \\[OPTION\\]\\.\\.\\. PATTERN \\[FILE\\]\\.\\.\\.\nTry 'find-all --help' for more information\\.\n$")

# expect_run(NAME n ARGS ... [INPUT file] [SHELL redirections] RC code
#            [STDOUT text | STDOUT_MATCHES regex] [STDERR regex])
# runs find-all and compares its exit status and its whole standard output
# (or matches it), and matches its standard error against a regular
# expression ("^$" for none). SHELL runs it through sh with redirections
# such as "<&-" (closed standard input) or ">/dev/full".
function(expect_run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;INPUT;SHELL;RC;STDOUT;STDOUT_MATCHES;STDERR" "ARGS")
  if(NOT DEFINED arg_INPUT)
    set(arg_INPUT "${empty}")
  endif()
  set(command "${find_all}" ${arg_ARGS})
  if(DEFINED arg_SHELL)
    set(command sh -c "exec \"$0\" \"$@\" ${arg_SHELL}" ${command})
  endif()
  execute_process(COMMAND ${command}
    INPUT_FILE "${arg_INPUT}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(problems)
  if(NOT "${rc}" STREQUAL "${arg_RC}")
    string(APPEND problems "exit status ${rc}, expected ${arg_RC}\n")
  endif()
  if(DEFINED arg_STDOUT_MATCHES)
    if(NOT out MATCHES "${arg_STDOUT_MATCHES}")
      string(APPEND problems "standard output:\n${out}does not match '${arg_STDOUT_MATCHES}'\n")
    endif()
  elseif(NOT "${out}" STREQUAL "${arg_STDOUT}")
    string(APPEND problems "standard output:\n${out}expected:\n${arg_STDOUT}")
  endif()
  if(DEFINED arg_STDERR AND NOT err MATCHES "${arg_STDERR}")
    string(APPEND problems "standard error '${err}' does not match '${arg_STDERR}'\n")
  endif()
  if(problems)
    message(SEND_ERROR "find-all ${arg_NAME}:\n${problems}")
  endif()
endfunction()

# --- matches, exit status 0 and 1 ---------------------------------------------

expect_run(NAME "case-sensitive by default"
  ARGS "${meta}" "${page}" RC 0 STDOUT "17;23\n59;28\n" STDERR "^$")
expect_run(NAME "-i folds ISO 8859-1 capitals"
  ARGS -i "${meta}" "${page}" RC 0 STDOUT "17;23\n42;15\n59;28\n")
expect_run(NAME "-i folds bytes above 127, --ascii-fold does not"
  ARGS -i -c "?[#228]" "${umlauts}" RC 0 STDOUT "2\n")
expect_run(NAME "--ascii-fold folds A-Z"
  ARGS --ascii-fold -c "?[#228]a" "${umlauts}" RC 1 STDOUT "0\n")
expect_run(NAME "--ascii-fold matches capitals A-Z"
  ARGS --ascii-fold a "${umlauts}" RC 0 STDOUT "5;1\n6;1\n")
expect_run(NAME "the last case option wins"
  ARGS -i --case-sensitive -c "${meta}" "${page}" RC 0 STDOUT "2\n")
expect_run(NAME "count from standard input"
  ARGS -c "${meta}" INPUT "${page}" RC 0 STDOUT "2\n")
expect_run(NAME "\"-\" reads standard input, options after the operands"
  ARGS "${meta}" - -c INPUT "${page}" RC 0 STDOUT "2\n")
expect_run(NAME "-o prints the matched bytes"
  ARGS -o -- -x "${dashes}" RC 0 STDOUT "2;2:-x\n5;2:-x\n")
expect_run(NAME "-m stops after N matches"
  ARGS -m 1 -o "${meta}" "${page}" RC 0 STDOUT "17;23:<meta charset=\"latin1\">\n")
expect_run(NAME "-m caps the count"
  ARGS -m 1 -c "${meta}" "${page}" RC 0 STDOUT "1\n")
expect_run(NAME "-m above the count"
  ARGS -m 3 -c "${meta}" "${page}" RC 0 STDOUT "2\n")
expect_run(NAME "-m 0 finds nothing"
  ARGS -m 0 "${meta}" "${page}" RC 1 STDOUT "")
expect_run(NAME "-j gives the same list"
  ARGS -j 3 "*[$2,a-x,#45]" "${dashes}" RC 0 STDOUT "1;2\n2;2\n3;2\n4;2\n5;2\n")
expect_run(NAME "report with line breaks, then the matches"
  ARGS --report "a?c" INPUT "${empty}" RC 1
  STDOUT "Pattern definition\n\n1. part: count: 1; chars: [#97]\n2. part: count: 1; chars: [#0..#255]\n3. part: count: 1; chars: [#99]\n")
expect_run(NAME "no match"
  ARGS "zzz" "${page}" RC 1 STDOUT "" STDERR "^$")
expect_run(NAME "an empty input"
  ARGS -c "a" "${empty}" RC 1 STDOUT "0\n")

# --- several files --------------------------------------------------------------

expect_run(NAME "several files: each line after the file name"
  ARGS x "${dashes}" "${page}" "${empty}" RC 0
  STDOUT "${dashes}:3;1\n${dashes}:6;1\n")
expect_run(NAME "several counts, the file name first"
  ARGS -c "${meta}" "${page}" "${empty}" RC 0 STDOUT "${page}:2\n${empty}:0\n")
expect_run(NAME "standard input among files"
  ARGS -c a "${dashes}" - INPUT "${dashes}" RC 0 STDOUT "${dashes}:1\n(standard input):1\n")

# --- errors: exit status 2, always with a message ---------------------------------

expect_run(NAME "bad pattern, with where and why"
  ARGS "ab*[x" "${page}" RC 2 STDOUT "" STDERR "^find-all: invalid pattern at 3: unterminated class\n$")
expect_run(NAME "missing file"
  ARGS "${meta}" "${WORK_DIR}/missing.html" RC 2 STDOUT ""
  STDERR "^find-all: [^\n]*missing.html: No such file or directory\n$")
expect_run(NAME "a directory among files: the other results, then status 2"
  ARGS -c "${meta}" "${WORK_DIR}" "${page}" RC 2 STDOUT "${page}:2\n"
  STDERR "^find-all: [^\n]*: Is a directory\n$")
expect_run(NAME "closed standard input"
  ARGS a SHELL "<&-" RC 2 STDOUT "" STDERR "^find-all: \\(standard input\\): Bad file descriptor\n$")
expect_run(NAME "a failed write ends the search"
  ARGS a "${dashes}" SHELL ">/dev/full" RC 2 STDOUT "" STDERR "^find-all: write error: No space left on device\n$")
expect_run(NAME "standard input that does not fit in memory"
  ARGS -c x SHELL "</dev/zero" INPUT "${empty}" RC 2 STDOUT ""
  STDERR "^find-all: \\(standard input\\): out of memory while reading\n$")
expect_run(NAME "no pattern"
  RC 2 STDOUT "" STDERR "^find-all: no pattern given\n${usage}")
expect_run(NAME "unknown option, named"
  ARGS --bogus "${meta}" RC 2 STDOUT "" STDERR "^find-all: unrecognized option '--bogus'\n${usage}")
expect_run(NAME "a missing option argument"
  ARGS "${meta}" -m RC 2 STDOUT "" STDERR "^find-all: option requires an argument -- 'm'\n${usage}")
expect_run(NAME "a bad count"
  ARGS -m 1x "${meta}" RC 2 STDOUT "" STDERR "^find-all: invalid max count '1x'\n${usage}")
expect_run(NAME "no threads"
  ARGS -j 0 "${meta}" RC 2 STDOUT "" STDERR "^find-all: invalid number of threads '0'\n${usage}")

# --- help and version, wherever they stand ------------------------------------------

expect_run(NAME "--help after the operands"
  ARGS "${meta}" "${page}" --help RC 0 STDOUT_MATCHES "^Usage: find-all .*--max-count=N.*Exit status" STDERR "^$")
expect_run(NAME "--help beats a bad option"
  ARGS --bogus --help RC 0 STDOUT_MATCHES "^Usage: find-all " STDERR "^$")
expect_run(NAME "--version"
  ARGS x --version RC 0 STDOUT_MATCHES "^find-all \\(Gleaner\\) 2\\.[0-9]+\\.[0-9]+\n$")

# --- a file past 4 GiB: positions stay exact ----------------------------------------

# Sparse, so that it takes no room: 4.5 GiB of zeros with "meta" 100 bytes
# before the end. File systems without holes skip this row.
set(big "${WORK_DIR}/big.bin")
math(EXPR big_size "9 * 512 * 1024 * 1024")
math(EXPR meta_at "${big_size} - 100")
execute_process(COMMAND truncate -s ${big_size} "${big}" RESULT_VARIABLE rc)
if(rc EQUAL 0)
  execute_process(COMMAND sh -c "printf meta | dd of=\"$0\" bs=1 seek=${meta_at} conv=notrunc 2>/dev/null" "${big}")
  execute_process(COMMAND du -k "${big}" OUTPUT_VARIABLE used)
  string(REGEX MATCH "^[0-9]+" used "${used}")
endif()
if(NOT rc EQUAL 0 OR used GREATER 4096)
  message(STATUS "skipped: the file system here keeps no sparse file of ${big_size} bytes")
else()
  math(EXPR position "${meta_at} + 1")
  expect_run(NAME "a match past 4 GiB" ARGS meta "${big}" RC 0 STDOUT "${position};4\n")
endif()
file(REMOVE "${big}")
