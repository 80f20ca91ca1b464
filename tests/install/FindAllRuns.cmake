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

# expect_run(NAME n ARGS ... [INPUT file] [SHELL redirections] [SCRIPT text]
#            [ENV var=value...] RC code [STDOUT text | STDOUT_MATCHES regex]
#            [STDERR regex])
# runs find-all and compares its exit status and its whole standard output
# (or matches it), and matches its standard error against a regular
# expression ("^$" for none). SHELL runs it through sh with redirections
# such as "<&-" (closed standard input) or ">/dev/full". SCRIPT runs a sh
# script in which "$0" is find-all and $W the work folder (with_open_pipe
# below). Every run has
# LC_ALL=C unless ENV says otherwise, and 60 seconds at most.
# A SCRIPT may call with_open_pipe WRITER SECONDS COMMAND...: runs COMMAND
# under timeout, its standard input a fifo that the sh commands WRITER fill
# and that stays open 30 s after, and returns COMMAND's status.
set(open_pipe_function [=[with_open_pipe() {
  f="$W/open.fifo"; rm -f "$f"; mkfifo "$f"
  (eval "$1"; exec sleep 30) >"$f" 2>/dev/null </dev/null & w=$!
  shift; timeout "$@" <"$f"; rc=$?; kill $w; return $rc
}
]=])
function(expect_run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;INPUT;SHELL;SCRIPT;RC;STDOUT;STDOUT_MATCHES;STDERR" "ARGS;ENV")
  if(NOT DEFINED arg_INPUT)
    set(arg_INPUT "${empty}")
  endif()
  set(command "${find_all}" ${arg_ARGS})
  if(DEFINED arg_SHELL)
    set(command sh -c "exec \"$0\" \"$@\" ${arg_SHELL}" ${command})
  elseif(DEFINED arg_SCRIPT)
    # From a file: a list would split the script at its semicolons.
    file(WRITE "${WORK_DIR}/script.sh" "${open_pipe_function}${arg_SCRIPT}\n")
    set(command sh -c ". \"$W/script.sh\"" "${find_all}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "W=${WORK_DIR}" ${arg_ENV} ${command}
    INPUT_FILE "${arg_INPUT}" TIMEOUT 60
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
expect_run(NAME "-i folds bytes above 127 where the locale is not UTF-8, --ascii-fold does not"
  ARGS -i -c "?[#228]" "${umlauts}" RC 0 STDOUT "2\n")
expect_run(NAME "-i --bytes in a UTF-8 locale folds A-Z alone"
  ARGS -i --bytes -c "?[#228]" "${umlauts}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "1\n")
expect_run(NAME "-i in a UTF-8 locale still folds A-Z"
  ARGS -i -c "a" "${umlauts}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "2\n")
expect_run(NAME "--latin1-fold whatever the locale"
  ARGS --latin1-fold -c "?[#228]" "${umlauts}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "2\n")
expect_run(NAME "the last case option wins over --latin1-fold"
  ARGS --latin1-fold -i -c "?[#228]" "${umlauts}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "1\n")
# "Äxä Aa ẞß" in UTF-8, with a byte of no sequence (0xE4) after x: 15 bytes, 10 characters.
set(utf8text "${WORK_DIR}/utf8.txt")
execute_process(COMMAND printf "\\303\\204x\\344\\303\\244 Aa \\341\\272\\236\\303\\237" OUTPUT_FILE "${utf8text}")
expect_run(NAME "a UTF-8 locale reads characters: ? is one, #N a code point"
  ARGS "?[#228]" "${utf8text}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "5;2\n")
expect_run(NAME "a byte of no sequence is one character"
  ARGS "x?" "${utf8text}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "3;2\n")
expect_run(NAME "-i in a UTF-8 locale folds Unicode case"
  ARGS -i "?[#223]" "${utf8text}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "11;3\n14;2\n")
expect_run(NAME "--bytes in a UTF-8 locale: ? is one byte"
  ARGS --bytes -c "x?" "${utf8text}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "1\n")
expect_run(NAME "the C locale reads bytes"
  ARGS -c "?" "${utf8text}" RC 0 STDOUT "15\n")
expect_run(NAME "--utf8 in the C locale"
  ARGS --utf8 -c "?" "${utf8text}" RC 0 STDOUT "10\n")
set(wordtext "${WORK_DIR}/word.txt")
file(WRITE "${wordtext}" "éa b\n")
expect_run(NAME "-w in UTF-8 mode: é is a letter beside a"
  ARGS -w -c "a" "${wordtext}" ENV LC_ALL=C.UTF-8 RC 1 STDOUT "0\n")
expect_run(NAME "-w with --bytes: only ASCII letters are"
  ARGS --bytes -w -c "a" "${wordtext}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "1\n")
expect_run(NAME "--ascii-fold in UTF-8 mode folds A-Z alone"
  ARGS --ascii-fold -c "ä" "${utf8text}" ENV LC_ALL=C.UTF-8 RC 0 STDOUT "1\n")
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
expect_run(NAME "-j past 4 a CPU, and past 64 bits, gives the same list"
  ARGS -j 99999999999999999999999 "*[$2,a-x,#45]" "${dashes}" RC 0 STDOUT "1;2\n2;2\n3;2\n4;2\n5;2\n")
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
expect_run(NAME "a count too large for 32 bits"
  ARGS "*[$99999999999,a]" "${page}" RC 2 STDOUT ""
  STDERR "^find-all: invalid pattern at 1: count prefix too large\n$")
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

# --- grep's habits: names, lists, quiet, patterns after -e ---------------------

expect_run(NAME "-h drops the names of several files"
  ARGS -h x "${dashes}" "${page}" RC 0 STDOUT "3;1\n6;1\n")
expect_run(NAME "-H names one file"
  ARGS -H -c x "${dashes}" RC 0 STDOUT "${dashes}:2\n")
expect_run(NAME "-l lists the files with a match"
  ARGS -l x "${page}" "${dashes}" "${empty}" RC 0 STDOUT "${dashes}\n")
expect_run(NAME "-L lists the files without one; the status says whether any matched"
  ARGS -L x "${page}" "${dashes}" "${empty}" RC 0 STDOUT "${page}\n${empty}\n")
expect_run(NAME "-L when nothing matched"
  ARGS -L zzz "${dashes}" RC 1 STDOUT "${dashes}\n")
expect_run(NAME "the last of -l and -L wins"
  ARGS -L -l x "${page}" "${dashes}" RC 0 STDOUT "${dashes}\n")
expect_run(NAME "-Z ends each name with a zero byte"
  SCRIPT [=["$0" -lZ x "$W/dashes.txt" "$W/page.html" "$W/umlauts.txt" | tr '\0' '|'; "$0" -cZ x "$W/dashes.txt" - <"$W/dashes.txt" | tr '\0' '|']=]
  RC 0 STDOUT "${dashes}|${umlauts}|${dashes}|2\n(standard input)|2\n")
expect_run(NAME "-q prints nothing and stops at the first match, before a missing file"
  ARGS -q x "${dashes}" "${WORK_DIR}/missing.html" RC 0 STDOUT "" STDERR "^$")
expect_run(NAME "-q after an error: a match wins"
  ARGS -q x "${WORK_DIR}/missing.html" "${dashes}" RC 0 STDOUT "" STDERR "missing.html: No such file")
expect_run(NAME "-q without a match"
  ARGS -q zzz "${dashes}" RC 1 STDOUT "")
expect_run(NAME "-s keeps quiet about missing files, not about the status"
  ARGS -s -c x "${WORK_DIR}/missing.html" "${dashes}" RC 2 STDOUT "${dashes}:2\n" STDERR "^$")
expect_run(NAME "-e takes a pattern that starts with -"
  ARGS -c -e -x "${dashes}" RC 0 STDOUT "2\n")
expect_run(NAME "-e makes every operand a file"
  ARGS -e x "${dashes}" "${empty}" RC 0 STDOUT "${dashes}:3;1\n${dashes}:6;1\n")

# --- -r and -R over a tree --------------------------------------------------------

# Each file holds one x; the links below the tree are followed with -R alone,
# the pipe never, so that -r cannot hang on it.
set(tree "${WORK_DIR}/tree")
file(REMOVE_RECURSE "${tree}")
foreach(name IN ITEMS a.txt b.md sub/c.txt .git/d.txt)
  file(WRITE "${tree}/${name}" "x\n")
endforeach()
file(CREATE_LINK "${dashes}" "${tree}/link-file" SYMBOLIC)
file(CREATE_LINK "sub" "${tree}/link-dir" SYMBOLIC)
execute_process(COMMAND mkfifo "${tree}/pipe")
expect_run(NAME "-r: the files below, by name, without links or pipes"
  ARGS -r -c x "${tree}" RC 0
  STDOUT "${tree}/.git/d.txt:1\n${tree}/a.txt:1\n${tree}/b.md:1\n${tree}/sub/c.txt:1\n")
expect_run(NAME "-R follows the links"
  ARGS -R -l x "${tree}" RC 0
  STDOUT "${tree}/.git/d.txt\n${tree}/a.txt\n${tree}/b.md\n${tree}/link-dir/c.txt\n${tree}/link-file\n${tree}/sub/c.txt\n")
expect_run(NAME "-r follows a link named on the command line"
  ARGS -r -l x "${tree}/link-dir" RC 0 STDOUT "${tree}/link-dir/c.txt\n")
expect_run(NAME "--include and --exclude-dir"
  ARGS -r -l --include=*.txt --exclude-dir=.git x "${tree}" RC 0 STDOUT "${tree}/a.txt\n${tree}/sub/c.txt\n")
expect_run(NAME "--exclude"
  ARGS -r -l --exclude=*.txt x "${tree}" RC 0 STDOUT "${tree}/b.md\n")
expect_run(NAME "the last glob that matches decides"
  ARGS -r -l --include=*.md --exclude=b* x "${tree}" RC 1 STDOUT "")
expect_run(NAME "no glob matches and the first is --exclude: searched"
  ARGS -r -l --exclude=*.md --include=*.txt x "${tree}/sub" RC 0 STDOUT "${tree}/sub/c.txt\n")
expect_run(NAME "-r with no operand: the working directory, names without ./"
  SCRIPT [=[cd "$W/tree/sub" && "$0" -r -n x]=] RC 0 STDOUT "c.txt:1:1;1\n")
expect_run(NAME "-r names a single file"
  ARGS -r x "${dashes}" RC 0 STDOUT "${dashes}:3;1\n${dashes}:6;1\n")
set(loop "${WORK_DIR}/loop")
file(REMOVE_RECURSE "${loop}")
file(WRITE "${loop}/in/f" "x")
file(CREATE_LINK ".." "${loop}/in/up" SYMBOLIC)
expect_run(NAME "-R stops at a loop of links"
  ARGS -R -c x "${loop}" RC 2 STDOUT "${loop}/in/f:1\n"
  STDERR "^find-all: [^\n]*loop/in/up: recursive directory loop\n$")

# --- lines, line numbers and what -o prints -----------------------------------------

set(lines "${WORK_DIR}/lines.txt")
execute_process(COMMAND printf "a\\r\\n\\rb\\n" OUTPUT_FILE "${lines}")
expect_run(NAME "-o escapes line ends, one match a line"
  ARGS -o "?" "${lines}" RC 0 STDOUT "1;1:a\n2;1:\\r\n3;1:\\n\n4;1:\\r\n5;1:b\n6;1:\\n\n")
expect_run(NAME "--lines: no LF, and no CR before it"
  ARGS --lines -o "?" "${lines}" RC 0 STDOUT "1;1:a\n4;1:\\r\n5;1:b\n")
expect_run(NAME "--lines keeps a match within its line"
  ARGS --lines -o "*[$2]" "${lines}" RC 0 STDOUT "4;2:\\rb\n")
expect_run(NAME "-n: line and column of each start"
  ARGS -n -o "?[b,#13]" "${lines}" RC 0 STDOUT "1:2;1:\\r\n2:1;1:\\r\n2:2;1:b\n")
set(bytes "${WORK_DIR}/bytes.bin")
execute_process(COMMAND printf "\\001\\\\\\tA\\177\\033" OUTPUT_FILE "${bytes}")
expect_run(NAME "-o escapes control bytes, DEL and the backslash"
  ARGS -o "*[$6]" "${bytes}" RC 0 STDOUT "1;6:\\x01\\\\\\tA\\x7f\\x1b\n")
expect_run(NAME "--raw prints the bytes as they are"
  SCRIPT [=["$0" --raw '*[$6]' "$W/bytes.bin" | od -An -tx1]=] RC 0 STDOUT " 31 3b 36 3a 01 5c 09 41 7f 1b 0a\n")
set(pairs "${WORK_DIR}/pairs.txt")
execute_process(COMMAND sh -c "yes 'the quick brown fox jumps over the lazy dog' | head -n 100000" OUTPUT_FILE "${pairs}")
expect_run(NAME "--lines: one match a line where * would cross them"
  ARGS --lines -c "quick*lazy" "${pairs}" RC 0 STDOUT "100000\n")
expect_run(NAME "--lines over a stream, without a bound on the length"
  SCRIPT [=[cat "$W/pairs.txt" | "$0" --lines -c 'quick*lazy']=] RC 0 STDOUT "100000\n")

# --- the line view, against grep ---------------------------------------------------

# Line 1 holds two matches of "a" (so -m and -c count lines, not matches);
# the context of lines 1 and 3 overlaps, that of 3 and 6 touches (no "--"),
# and a gap of one line stands before line 10.
set(grep_lines "${WORK_DIR}/grep-lines.txt")
file(WRITE "${grep_lines}" "one a a\ntwo\nthree a\nfour\nfive\nsix a\nseven\neight\nnine\nten a\n")
find_program(GREP grep REQUIRED)
# expect_as_grep(ARGS...): find-all --show-lines ARGS prints what grep ARGS
# prints, with its exit status.
function(expect_as_grep)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${GREP}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  expect_run(NAME "--show-lines ${ARGN} as grep prints it" ARGS --show-lines ${ARGN} RC ${rc} STDOUT "${out}")
endfunction()
expect_as_grep(-n a "${grep_lines}")
expect_as_grep(-v a "${grep_lines}")
expect_as_grep(-C 1 a "${grep_lines}")
expect_as_grep(-A 0 -C 1 -n a "${grep_lines}")
expect_as_grep(-n -B 2 -v e "${grep_lines}")
expect_as_grep(-c a "${grep_lines}")
expect_as_grep(-m 2 -n a "${grep_lines}")
expect_as_grep(-m 1 -A 2 a "${grep_lines}")
expect_as_grep(--color=always -n a "${grep_lines}")
expect_as_grep(--color=always -C 1 -v a "${grep_lines}")
expect_as_grep(-A 1 -H x "${dashes}" "${grep_lines}" "${dashes}")
set(words "${WORK_DIR}/words.txt")
file(WRITE "${words}" "ab\nxab\nab_\n-ab-ab9\nabab\n")
expect_as_grep(--color=always -w -n ab "${words}")
expect_as_grep(-x -n "two" "${grep_lines}")
expect_run(NAME "-v implies the line view"
  ARGS -v -c a "${grep_lines}" RC 0 STDOUT "6\n")
expect_run(NAME "--color=auto does not colour a pipe"
  ARGS --show-lines --color=auto ten "${grep_lines}" RC 0 STDOUT "ten a\n")
expect_run(NAME "--show-lines and -o"
  ARGS --show-lines -o a "${grep_lines}" RC 2 STDOUT "" STDERR "^find-all: -o cannot be used with --show-lines\n${usage}")
expect_run(NAME "-C and --json"
  ARGS --json -C 1 a "${grep_lines}" RC 2 STDOUT "" STDERR "^find-all: --json cannot be used with -C\n${usage}")
expect_run(NAME "a bad context length"
  ARGS -A x a "${grep_lines}" RC 2 STDOUT "" STDERR "^find-all: invalid context length 'x'\n${usage}")

# A zero byte in the first 32 KiB makes a file binary: its lines are not
# printed, counts are; -a prints them. A zero byte past them does not.
set(binary "${WORK_DIR}/binary.bin")
execute_process(COMMAND printf "xa\\nb\\000\\nya\\n" OUTPUT_FILE "${binary}")
set(late_zero "${WORK_DIR}/late-zero.txt")
execute_process(COMMAND sh -c [=[printf 'xa\n'; head -c 33000 /dev/zero | tr '\0' y; head -c 8 /dev/zero]=] OUTPUT_FILE "${late_zero}")
expect_run(NAME "a binary file matches"
  ARGS --show-lines a "${binary}" RC 0 STDOUT "" STDERR "^find-all: [^\n]*binary.bin: binary file matches\n$")
expect_run(NAME "a piped binary file matches"
  ARGS -n a INPUT "${binary}" RC 0 STDOUT "1:2;1\n3:2;1\n" STDERR "^$")
expect_run(NAME "a binary file, piped to the line view"
  ARGS -v a INPUT "${binary}" RC 0 STDOUT "" STDERR "^find-all: \\(standard input\\): binary file matches\n$")
expect_run(NAME "a binary file's lines counted"
  ARGS --show-lines -c a "${binary}" RC 0 STDOUT "2\n" STDERR "^$")
expect_run(NAME "-a prints a binary file's lines"
  SCRIPT [=["$0" -a -v -n a "$W/binary.bin" | tr '\0' '@']=] RC 0 STDOUT "2:b@\n" STDERR "^$")
expect_run(NAME "a zero byte past the first 32 KiB"
  ARGS --show-lines a "${late_zero}" RC 0 STDOUT "xa\n" STDERR "^$")

# --- -w, -x and the empty pattern, in every output mode -------------------------------

expect_run(NAME "-w: no letter, digit or _ on either side"
  ARGS -w -o "?[a,x]" "${dashes}" RC 0 STDOUT "1;1:a\n6;1:x\n")
expect_run(NAME "-w counts"
  ARGS -w -c x "${dashes}" RC 0 STDOUT "1\n")
expect_run(NAME "-w under --json"
  ARGS -w --json -c "b?[-]" "${dashes}" RC 1 STDOUT "{\"file\":\"${dashes}\",\"count\":0}\n{\"files\":1,\"matches\":0,\"bytes\":6}\n")
expect_run(NAME "-w in a UTF-8 locale: a letter of two bytes is a word character"
  SCRIPT [=[printf '\303\244x x' | "$0" -w x]=] ENV LC_ALL=C.UTF-8 RC 0 STDOUT "5;1\n")
expect_run(NAME "-w in bytes: only ASCII letters are word characters"
  SCRIPT [=[printf '\303\244x x' | "$0" -w x]=] RC 0 STDOUT "3;1\n5;1\n")
expect_run(NAME "-x: whole lines, which --lines keeps from crossing"
  ARGS -x -n "t*a" "${grep_lines}" RC 0 STDOUT "3:1;7\n10:1;5\n")
# Through sh: a list would drop the empty argument.
expect_run(NAME "an empty pattern"
  SCRIPT [=["$0" '' "$W/grep-lines.txt"]=] RC 2 STDOUT "" STDERR "^find-all: the pattern is empty: a match is at least one byte long\n$")
expect_run(NAME "an empty pattern after -e"
  SCRIPT [=["$0" -c -e '' "$W/grep-lines.txt"]=] RC 2 STDOUT "" STDERR "^find-all: the pattern is empty")

# --- JSON, read back ------------------------------------------------------------------

# Each object as its sorted members, the matched bytes in hex.
set(read_json [=[import base64, json, sys
for line in sys.stdin:
    o = json.loads(line)
    b = o.pop("text").encode() if "text" in o else base64.b64decode(o.pop("base64")) if "base64" in o else None
    print(sorted(o.items()), "-" if b is None else b.hex())]=])
set(json_text "${WORK_DIR}/json.txt")
execute_process(COMMAND printf "x\\\"\\\\\\t\\303\\244\\nx\\377\\377\\377\\377\\377" OUTPUT_FILE "${json_text}")
expect_run(NAME "--json: text when UTF-8, base64 otherwise, then the summary"
  SCRIPT "cd \"$W\" && \"$0\" --json -n 'x?*[$4]' json.txt | python3 -c '${read_json}'" RC 0
  STDOUT "[('column', 1), ('file', 'json.txt'), ('length', 6), ('line', 1), ('position', 1)] 78225c09c3a4
[('column', 1), ('file', 'json.txt'), ('length', 6), ('line', 2), ('position', 8)] 78ffffffffff
[('bytes', 13), ('files', 1), ('matches', 2)] -
")
expect_run(NAME "--json: control bytes as JSON escapes"
  SCRIPT "\"$0\" --json '?[#1-#31]' \"$W/bytes.bin\" | python3 -c '${read_json}'" RC 0
  STDOUT_MATCHES "^[^\n]*'position', 1\\)\\] 01\n[^\n]*'position', 3\\)\\] 09\n[^\n]*'position', 6\\)\\] 1b\n")
foreach(pair IN ITEMS "?[#255];ff" "?[#255]?[#255];ffff" "?[#255]*[$3];ffffffff")
  list(GET pair 0 pattern)
  list(GET pair 1 hex)
  expect_run(NAME "--json: base64 of ${hex}"
    SCRIPT "\"$0\" --json -m 1 '${pattern}' \"$W/json.txt\" | python3 -c '${read_json}'" RC 0
    STDOUT_MATCHES "^[^\n]* ${hex}\n")
endforeach()
# UTF-8 as JSON takes it: overlong forms, surrogates and code points past
# U+10FFFF are not text.
foreach(case IN ITEMS "\\300\\200|2|\"base64\":\"wIA=\"" "\\355\\240\\200|3|\"base64\":\"7aCA\""
                      "\\364\\220\\200\\200|4|\"base64\":\"9JCAgA==\"" "\\360\\237\\230\\200|4|\"text\":\"")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 utf8_bytes)
  list(GET case 1 utf8_length)
  list(GET case 2 utf8_member)
  expect_run(NAME "--json: ${utf8_bytes} gives ${utf8_member}"
    SCRIPT "printf '${utf8_bytes}' | \"$0\" --json '*[$${utf8_length}]'" RC 0
    STDOUT_MATCHES "^{\"file\":\"\\(standard input\\)\",\"position\":1,\"length\":${utf8_length},${utf8_member}")
endforeach()
expect_run(NAME "--json with -c"
  SCRIPT "cd \"$W\" && \"$0\" --json -c x dashes.txt | python3 -c '${read_json}'" RC 0
  STDOUT "[('count', 2), ('file', 'dashes.txt')] -\n[('bytes', 6), ('files', 1), ('matches', 2)] -\n")

# --- streams ----------------------------------------------------------------------------

expect_run(NAME "a pipe, bounded pattern"
  SCRIPT [=[printf 'a-xb-x' | "$0" -o -- -x]=] RC 0 STDOUT "2;2:-x\n5;2:-x\n")
expect_run(NAME "a pipe, unbounded pattern: through a temporary file"
  SCRIPT [=[printf 'a-xb-x' | "$0" 'a*x']=] RC 0 STDOUT "1;3\n1;6\n")
expect_run(NAME "no temporary file to be had"
  SCRIPT [=[printf 'a-xb-x' | TMPDIR="$W/none" "$0" 'a*x']=] RC 2 STDOUT ""
  STDERR "^find-all: \\(standard input\\): cannot make a temporary file in [^\n]*/none: No such file or directory\n$")
expect_run(NAME "standard input read from its offset, not from the start of the file"
  SCRIPT [=[(dd bs=1 count=2 of=/dev/null 2>/dev/null; "$0" -- -x) <"$W/dashes.txt"]=] RC 0 STDOUT "3;2\n")
expect_run(NAME "-m stops reading an endless stream"
  SCRIPT [=[yes | timeout 20 "$0" -m 2 y]=] RC 0 STDOUT "1;1\n3;1\n")
foreach(option IN ITEMS "-m 1" -q -l)
  set(out_of "1;1\n")
  if(option STREQUAL "-q")
    set(out_of "")
  elseif(option STREQUAL "-l")
    set(out_of "(standard input)\n")
  endif()
  expect_run(NAME "${option} answers while the pipe stays open"
    SCRIPT "with_open_pipe \"printf 'y\\n'\" 20 \"$0\" ${option} y"
    RC 0 STDOUT "${out_of}")
endforeach()
# Unbounded: the stream is copied to a temporary file, and a part of it that
# holds enough matches answers before the end.
foreach(option IN ITEMS -q -l "-c -m 1")
  set(out_of "")
  if(option STREQUAL "-l")
    set(out_of "(standard input)\n")
  elseif(option STREQUAL "-c -m 1")
    set(out_of "1\n")
  endif()
  expect_run(NAME "${option}, unbounded pattern: answers while the pipe stays open"
    SCRIPT "with_open_pipe \"printf 'x error\\nz timeout\\n'\" 10 \"$0\" ${option} 'error*timeout'"
    RC 0 STDOUT "${out_of}")
endforeach()
# A part searched before the stream ends: its matches are not counted again,
# and one whose -w needs the byte after the part waits for it.
expect_run(NAME "-c -m, unbounded pattern: a part's matches counted once"
  SCRIPT [=[(printf 'a-x'; sleep 0.5; printf 'b') | "$0" -c -m 2 'a*x']=] RC 0 STDOUT "1\n")
expect_run(NAME "-c -m, unbounded pattern: matches across parts up to the limit"
  SCRIPT [=[(printf 'a-x'; sleep 0.5; printf 'b-xx') | "$0" -c -m 2 'a*x']=] RC 0 STDOUT "2\n")
expect_run(NAME "-w -q, unbounded pattern: the byte after a part decides"
  SCRIPT [=[(printf 'a-x'; sleep 0.5; printf 'y') | "$0" -w -q 'a*x']=] RC 1 STDOUT "")
# -m N lists the same first N, whatever is read when.
expect_run(NAME "-m N of an unbounded pattern, a file"
  ARGS -m 2 "a*x" "${dashes}" RC 0 STDOUT "1;3\n1;6\n")
expect_run(NAME "-m N of an unbounded pattern, a pipe read in parts"
  SCRIPT [=[(printf 'a-x'; sleep 0.5; printf 'b-xa-x') | "$0" -m 3 'a*x']=] RC 0 STDOUT "1;3\n1;6\n1;9\n")
# Unbounded, listed: a match goes out once no earlier start may still have a
# match to come. The writer keeps the pipe open (a find-all that waits for
# its end is stopped by timeout, and fails the row).
expect_run(NAME "-m 1, unbounded pattern: printed while the pipe stays open"
  SCRIPT [=[with_open_pipe "printf 'x error\nz timeout\n'" 20 "$0" -m 1 'error*timeout']=]
  RC 0 STDOUT "3;15\n")
expect_run(NAME "a listing of an unbounded pattern read by head -n 1 ends while the pipe stays open"
  SCRIPT [=[with_open_pipe "printf 'x error\nz timeout\n timeout'" 20 sh -c '"$0" "error*timeout" | head -n 1' "$0"]=]
  RC 0 STDOUT "3;15\n")
# "a-x ax" alone holds 1;3 1;6 5;2, but start 1 stays open until the line
# feed: its 1;8 comes before 5;2.
expect_run(NAME "-m 3, unbounded pattern: an earlier start still open holds a later one back"
  SCRIPT [=[with_open_pipe "printf 'a-x ax'; sleep 1; printf -- '-x\nax'" 20 "$0" -m 3 'a*[!,#10]x']=]
  RC 0 STDOUT "1;3\n1;6\n1;8\n")
# The same first N, and the same whole listing, as the file gives, with the
# pipe read in two parts.
expect_run(NAME "-m N and a listing of an unbounded pattern from a pipe are the file's"
  SCRIPT [=[printf 'x error a\nerror b timeout\nc timeout error\ntimeout -x\nerror\n' >"$W/log.txt"
for m in "-m 4" "-m 6" ""; do
  "$0" $m -n 'error*?[!,#10]t' "$W/log.txt" >"$W/batch"
  (head -c 30 "$W/log.txt"; sleep 0.5; tail -c +31 "$W/log.txt") | "$0" $m -n 'error*?[!,#10]t' >"$W/piped"
  cmp "$W/batch" "$W/piped" || exit 1
done
cat "$W/piped"]=]
  RC 0 STDOUT "1:3;17\n1:3;23\n1:3;27\n1:3;33\n1:3;47\n2:1;9\n2:1;15\n2:1;19\n2:1;25\n2:1;39\n3:11;13\n")
expect_run(NAME "a listing ends with its reader, not at its next write"
  SCRIPT [=[with_open_pipe "printf 'ab\n'" 10 sh -c '"$0" "a?" | head -n 1' "$0"]=]
  RC 0 STDOUT "1;2\n")
expect_run(NAME "a match is printed once it is final, before the stream ends"
  SCRIPT [=[i="$W/in.fifo"; o="$W/out.fifo"; rm -f "$i" "$o"; mkfifo "$i" "$o"
(printf 'ab\nab'; exec sleep 30) >"$i" 2>/dev/null </dev/null & w=$!
"$0" -o 'a?' <"$i" >"$o" & r=$!
timeout 20 head -n 1 <"$o"; kill $w; wait $r; exit 0]=]
  RC 0 STDOUT "1;2:ab\n")
# Reads that end inside a match: the first part comes alone.
expect_run(NAME "a match across two reads"
  SCRIPT [=[(printf 'xa'; sleep 0.5; printf 'b') | "$0" ab]=] RC 0 STDOUT "2;2\n")
expect_run(NAME "--lines: a CR is not final before the byte after it"
  SCRIPT [=[(printf 'a\r'; sleep 0.5; printf '\nab') | "$0" --lines -o 'a?']=] RC 0 STDOUT "4;2:ab\n")
expect_run(NAME "--lines without a bound: a line across two reads"
  SCRIPT [=[(printf 'quick '; sleep 0.5; printf 'lazy\n') | "$0" --lines -c 'quick*lazy']=] RC 0 STDOUT "1\n")
expect_run(NAME "a closed output ends the program quietly, by SIGPIPE"
  SCRIPT [=[head -c 1048576 /dev/zero >"$W/zeros"; { "$0" '?' "$W/zeros"; echo $? >"$W/status"; } | head -n 1; cat "$W/status"]=]
  RC 0 STDOUT "1;1\n141\n" STDERR "^$")
expect_run(NAME "a file of size 0 in /proc is read"
  ARGS -c "Name:" /proc/self/status RC 0 STDOUT "1\n")
expect_run(NAME "a read error names the file"
  ARGS x /proc/self/mem RC 2 STDOUT "" STDERR "^find-all: /proc/self/mem: read error: Input/output error\n$")

# Matches across the 16 MiB windows, and line numbers past them: 2^24 - 1 line
# feeds, then "ab\nab", mapped and piped.
set(windows "${WORK_DIR}/windows.txt")
execute_process(COMMAND sh -c [=[head -c 16777215 /dev/zero | tr '\0' '\n'; printf 'ab\nab']=]
  OUTPUT_FILE "${windows}")
expect_run(NAME "mapped: line numbers past a window"
  ARGS -n ab "${windows}" RC 0 STDOUT "16777216:1;2\n16777217:1;2\n")
expect_run(NAME "piped: line numbers past a window"
  SCRIPT [=[cat "$W/windows.txt" | "$0" -n ab]=] RC 0 STDOUT "16777216:1;2\n16777217:1;2\n")
expect_run(NAME "mapped: the line view past a window, each line once"
  ARGS --show-lines -n -B 1 ab "${windows}" RC 0 STDOUT "16777215-\n16777216:ab\n16777217:ab\n")
expect_run(NAME "piped: the line view past a window, each line once"
  SCRIPT [=[cat "$W/windows.txt" | "$0" --show-lines -n ab]=] RC 0 STDOUT "16777216:ab\n16777217:ab\n")
expect_run(NAME "mapped: the line view counts over windows"
  ARGS --show-lines -c ab "${windows}" RC 0 STDOUT "2\n")
expect_run(NAME "mapped: counts over windows"
  ARGS -c ab "${windows}" RC 0 STDOUT "2\n")
expect_run(NAME "piped: counts over windows"
  SCRIPT [=[cat "$W/windows.txt" | "$0" -c ab]=] RC 0 STDOUT "2\n")

# -w around a window's edge: "aa" ends the first window, its next byte in
# the tail; "ax" starts the second, its previous byte in the first.
set(word_edge "${WORK_DIR}/word-edge.txt")
execute_process(COMMAND sh -c [=[head -c 16777215 /dev/zero | tr '\0' '\n'; printf 'aax ab']=]
  OUTPUT_FILE "${word_edge}")
expect_run(NAME "mapped: -w looks past a window's edges"
  ARGS -w "a?" "${word_edge}" RC 0 STDOUT "16777220;2\n")
expect_run(NAME "piped: -w looks past a window's edges"
  SCRIPT [=[cat "$W/word-edge.txt" | "$0" -w -c 'a?']=] RC 0 STDOUT "1\n")
file(REMOVE "${word_edge}")

# --- the progress line --------------------------------------------------------------------

set(sparse "${WORK_DIR}/sparse.bin")
execute_process(COMMAND truncate -s 65M "${sparse}")
expect_run(NAME "no progress line when standard error is not a terminal"
  ARGS -c "?[#1]" "${sparse}" RC 1 STDOUT "0\n" STDERR "^$")
file(REMOVE "${sparse}" "${windows}" "${WORK_DIR}/zeros")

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
