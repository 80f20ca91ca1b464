# find-all with several patterns: -e repeated and -f, each match line with
# its pattern's number, counts per pattern, and the errors that name a
# pattern. Included by ConsumeInstalledPackage.cmake after FindAllRuns.cmake,
# whose expect_run and files ("a-xb-x" in dashes) it uses.

set(crlf_one "${WORK_DIR}/one-pattern.txt")
file(WRITE "${crlf_one}" "x\r\n")
set(crlf_two "${WORK_DIR}/two-patterns.txt")
file(WRITE "${crlf_two}" "x\r\n?-\r\n")
set(unended "${WORK_DIR}/unended-patterns.txt")
file(WRITE "${unended}" "x\n?-")
set(with_empty "${WORK_DIR}/empty-line-patterns.txt")
file(WRITE "${with_empty}" "x\n\n?-\n")
set(with_bad "${WORK_DIR}/bad-patterns.txt")
file(WRITE "${with_bad}" "x\n*[a\n")
set(two_matches "1;2;2\n3;1;1\n4;2;2\n6;1;1\n")

expect_run(NAME "-e -e: each match gains its pattern's number"
  ARGS -e x -e "?-" "${dashes}" RC 0 STDOUT "${two_matches}")
expect_run(NAME "-f of one pattern prints as one -e does"
  ARGS -f "${crlf_one}" "${dashes}" RC 0 STDOUT "3;1\n6;1\n")
expect_run(NAME "-f with CR LF"
  ARGS -f "${crlf_two}" "${dashes}" RC 0 STDOUT "${two_matches}")
expect_run(NAME "-f: the last line needs no line break"
  ARGS -f "${unended}" "${dashes}" RC 0 STDOUT "${two_matches}")
expect_run(NAME "-f and -e count in the order given"
  ARGS -e "?-" -f "${crlf_one}" "${dashes}" RC 0 STDOUT "1;2;1\n3;1;2\n4;2;1\n6;1;2\n")
expect_run(NAME "-f - reads the patterns from standard input"
  ARGS -f - "${dashes}" INPUT "${crlf_two}" RC 0 STDOUT "${two_matches}")
expect_run(NAME "-f: an empty line is an error that names its line"
  ARGS -f "${with_empty}" "${dashes}" RC 2 STDOUT ""
  STDERR "^find-all: [^\n]*empty-line-patterns.txt: line 2 is empty: a pattern is at least one byte long\n$")
expect_run(NAME "-f /dev/null finds nothing"
  ARGS -f /dev/null "${dashes}" RC 1 STDOUT "")
expect_run(NAME "-f - while the input is standard input too"
  ARGS -f - RC 2 STDOUT "" STDERR "^find-all: -f - cannot be used while the input is standard input too\n")
expect_run(NAME "an invalid pattern names its -f line"
  ARGS -f "${with_bad}" "${dashes}" RC 2 STDOUT ""
  STDERR "^find-all: invalid pattern at 1 \\(-f [^\n]*bad-patterns.txt line 2\\): unterminated class\n$")
string(CONCAT json_matches
  "{\"file\":\"${dashes}\",\"position\":1,\"length\":2,\"pattern\":2,\"text\":\"a-\"}\n"
  "{\"file\":\"${dashes}\",\"position\":3,\"length\":1,\"pattern\":1,\"text\":\"x\"}\n"
  "{\"file\":\"${dashes}\",\"position\":4,\"length\":2,\"pattern\":2,\"text\":\"b-\"}\n"
  "{\"file\":\"${dashes}\",\"position\":6,\"length\":1,\"pattern\":1,\"text\":\"x\"}\n"
  "{\"files\":1,\"matches\":4,\"bytes\":6}\n")
set(one_bad "${WORK_DIR}/one-bad-pattern.txt")
file(WRITE "${one_bad}" "?[\n")
expect_run(NAME "an invalid lone pattern of -f names its line too"
  ARGS -f "${one_bad}" "${dashes}" RC 2 STDOUT ""
  STDERR "^find-all: invalid pattern at 1 \\(-f [^\n]*one-bad-pattern.txt line 1\\): unterminated class\n$")
expect_run(NAME "--json: each match gains \"pattern\""
  ARGS --json -e x -e "?-" "${dashes}" RC 0 STDOUT "${json_matches}")
expect_run(NAME "-c counts every pattern, position and length: identical patterns twice"
  ARGS -c -e x -e x "${dashes}" RC 0 STDOUT "4\n")
expect_run(NAME "--json -c: a count per pattern"
  ARGS --json -c -e x -e "?-" -e zz "${dashes}" RC 0
  STDOUT "{\"file\":\"${dashes}\",\"count\":4,\"counts\":[2,2,0]}\n{\"files\":1,\"matches\":4,\"bytes\":6}\n")
expect_run(NAME "-m over all the patterns together"
  ARGS -m 3 -e x -e "?-" "${dashes}" RC 0 STDOUT "1;2;2\n3;1;1\n4;2;2\n")
expect_run(NAME "-q and -l with several patterns"
  ARGS -l -e zz -e "b?" "${dashes}" "${empty}" RC 0 STDOUT "${dashes}\n")
expect_run(NAME "several patterns from a pipe, with -n and -o"
  ARGS -n -o -e x -e "?-" SHELL "< \"${dashes}\"" RC 0
  STDOUT "1:1;2;2:a-\n1:3;1;1:x\n1:4;2;2:b-\n1:6;1;1:x\n")
# A pipe that stays open: several patterns answer as one does (a find-all
# that waits for the end is stopped by timeout, and fails the row).
foreach(option IN ITEMS -q -l "-m 1")
  set(out_of "")
  if(option STREQUAL "-l")
    set(out_of "(standard input)\n")
  elseif(option STREQUAL "-m 1")
    set(out_of "3;15;1\n")
  endif()
  expect_run(NAME "several patterns, ${option}: answers while the pipe stays open"
    SCRIPT "with_open_pipe \"printf 'x error\\nz timeout\\n'\" 20 \"$0\" ${option} -e 'error*timeout' -e zz"
    RC 0 STDOUT "${out_of}")
endforeach()
# "a-x ax" alone holds 1;3;1 1;6;1 2;2;2 5;2;1, but start 1 of the first
# pattern stays open until the line feed: its 1;8;1 comes before 2;2;2.
expect_run(NAME "several patterns, -m 4: an earlier start still open holds a later one back"
  SCRIPT [=[with_open_pipe "printf 'a-x ax'; sleep 1; printf -- '-x\nax'" 20 "$0" -m 4 -e 'a*[!,#10]x' -e '-?']=]
  RC 0 STDOUT "1;3;1\n1;6;1\n1;8;1\n2;2;2\n")
expect_run(NAME "several patterns from a pipe read in parts list what the file lists"
  SCRIPT [=[printf 'x error a\nerror b timeout\nc timeout error\ntimeout -x\nerror\n' >"$W/log.txt"
for m in "-m 5" "-c" "-w" ""; do
  "$0" $m -e 'error*?[!,#10]t' -e 'e?' -e '?[!,#10]*[$2]x' "$W/log.txt" >"$W/batch"
  (head -c 30 "$W/log.txt"; sleep 0.5; tail -c +31 "$W/log.txt") | "$0" $m -e 'error*?[!,#10]t' -e 'e?' -e '?[!,#10]*[$2]x' >"$W/piped"
  cmp "$W/batch" "$W/piped" || exit 1
done
wc -l <"$W/piped"]=]
  RC 0 STDOUT "19\n")
# The line view: a line once, whichever patterns match in it.
set(three_lines "${WORK_DIR}/three-lines.txt")
file(WRITE "${three_lines}" "a-x\nbb\ncx-\n")
expect_run(NAME "several patterns in the line view: each line once"
  ARGS --show-lines -n -e x -e "?-" "${three_lines}" RC 0 STDOUT "1:a-x\n3:cx-\n")
expect_run(NAME "several patterns in the line view: -v, and -C from a pipe"
  SCRIPT [=[printf 'a-x\nbb\ncx-\n' | "$0" -v -e x -e '?-'; printf 'a-x\nbb\ncx-\n' | "$0" -C 1 -e zz -e '?-' -m 1]=]
  RC 0 STDOUT "bb\na-x\nbb\n")
# Patterns of plain bytes whose matches never overlap: grep marks the same.
expect_as_grep(--color=always -n -e "a-" -e "x-" -e "b" "${three_lines}")
expect_as_grep(-C 1 -v -e "a-" -e "x-" "${three_lines}")
