# find-all at the edges of what it reads: matches at the edge of a 16 MiB
# window and of a stream's pieces, the byte total of a piped input read in
# pieces, a line too long for the stream buffer, -q with --json, and a match
# that ends inside a UTF-8 sequence. Included by ConsumeInstalledPackage.cmake
# after FindAllRuns.cmake, whose expect_run and files it uses.

# --- a window's edge: 2^24 - 1 line feeds, then "aaa": "a?" at the last start
# of the first window and at the first start of the second ------------------

set(edge "${WORK_DIR}/edge.txt")
execute_process(COMMAND sh -c [=[head -c 16777215 /dev/zero | tr '\0' '\n'; printf 'aaa\n']=]
  OUTPUT_FILE "${edge}")
expect_run(NAME "--lines: matches at a window's edge, each once"
  ARGS --lines "a?" "${edge}" RC 0 STDOUT "16777216;2\n16777217;2\n")
expect_run(NAME "--lines: matches at a window's edge, each counted once"
  ARGS --lines -c "a?" "${edge}" RC 0 STDOUT "2\n")
expect_run(NAME "--lines: matches at a piece's edge of a pipe, each once"
  SCRIPT [=[cat "$W/edge.txt" | "$0" --lines "a?"]=] RC 0 STDOUT "16777216;2\n16777217;2\n")
file(REMOVE "${edge}")

# --- a stream's pieces: the first read ends where the next piece begins -------
# (a reader that comes late reads both at once; the rows then still hold)

# Bounded: the piece keeps the last byte, and "aa" at 2 is the next piece's.
expect_run(NAME "--lines: a match at a stream piece's edge, once"
  SCRIPT [=[(printf 'xaa'; sleep 0.5; printf 'a\n') | "$0" --lines 'a?']=] RC 0 STDOUT "2;2\n3;2\n")
expect_run(NAME "--lines: a match at a stream piece's edge, counted once"
  SCRIPT [=[(printf 'xaa'; sleep 0.5; printf 'a\n') | "$0" --lines -c 'a?']=] RC 0 STDOUT "2\n")
# Unbounded: the piece ends after its last line feed, and "ab" at 3 is the next piece's.
expect_run(NAME "--lines without a bound: a match at a piece's edge, once"
  SCRIPT [=[(printf 'x\nab'; sleep 0.5; printf 'c\n') | "$0" --lines 'a*b']=] RC 0 STDOUT "3;2\n")
expect_run(NAME "--lines without a bound: a match at a piece's edge, counted once"
  SCRIPT [=[(printf 'x\nab'; sleep 0.5; printf 'c\n') | "$0" --lines -c 'a*b']=] RC 0 STDOUT "1\n")
expect_run(NAME "--json: the bytes of a pipe read in pieces, the kept tail once"
  SCRIPT [=[(printf 'xab'; sleep 0.5; printf 'cd\n') | "$0" --json ab]=] RC 0
  STDOUT "{\"file\":\"(standard input)\",\"position\":2,\"length\":2,\"text\":\"ab\"}\n{\"files\":1,\"matches\":1,\"bytes\":6}\n")

# --- a piped line longer than the stream's buffer goes to a temporary file,
# the bytes read before it included -----------------------------------------

expect_run(NAME "--lines without a bound: a piped line over 16 MiB, searched to its end"
  SCRIPT [=[{ head -c 17000000 /dev/zero | tr '\0' a; printf 'bxc\n'; } | "$0" --lines --json 'b*c']=] RC 0
  STDOUT "{\"file\":\"(standard input)\",\"position\":17000001,\"length\":3,\"text\":\"bxc\"}\n{\"files\":1,\"matches\":1,\"bytes\":17000004}\n")

# --- -q with --json: the status alone ------------------------------------------

expect_run(NAME "-q --json without a match prints nothing"
  ARGS -q --json zzz "${dashes}" RC 1 STDOUT "")
expect_run(NAME "-q --json with a match prints nothing"
  ARGS -q --json x "${dashes}" RC 0 STDOUT "")

# --- UTF-8 that a match cuts: "x" and the lead byte of "ä" are not text, even
# though the byte after the match would complete it ----------------------------

expect_run(NAME "--json: a match ending in a lead byte is base64"
  SCRIPT [=[printf 'x\303\244' | "$0" --json 'x?']=] RC 0
  STDOUT_MATCHES "^{\"file\":\"\\(standard input\\)\",\"position\":1,\"length\":2,\"base64\":\"eMM=\"}\n")

# --- a stream's piece that ends inside a UTF-8 character: the next piece
# starts at the character, so its continuation byte is no character ---------

expect_run(NAME "--utf8: a piece of a pipe cut inside a character"
  SCRIPT [=[(printf 'ab\303\251xy'; sleep 0.5; printf 'z') | "$0" --utf8 '?']=] RC 0
  STDOUT "1;1\n2;1\n3;2\n5;1\n6;1\n7;1\n")
expect_run(NAME "--utf8, several patterns: a piece of a pipe cut inside a character"
  SCRIPT [=[(printf 'ab\303\251xy'; sleep 0.5; printf 'z') | "$0" --utf8 -e '?' -e '??'  | tr '\n' ' ']=] RC 0
  STDOUT "1;1;1 1;2;2 2;1;1 2;3;2 3;2;1 3;3;2 5;1;1 5;2;2 6;1;1 6;2;2 7;1;1 ")
