"""The module against a brute-force checker and find-all, over every kind of
data it takes, lazily, from two threads, and with its errors."""

import itertools
import mmap
import os
import random
import subprocess
import threading

import pytest

import brute_force
import gleaner

DEMO = "<*[ ,#13,#10]meta*[!,>]>"
SAMPLE_PAGE = os.path.join(os.path.dirname(__file__), "..", "..", "demo", "sample-page.html")

# Capitals and small letters inside and outside ASCII, so the three case
# modes disagree; codes, which are never folded; every kind of item.
TOKENS = [b"a", b"A", b"b", b"\xe4", b"\xc4", b"?", b"*", b"?[a-b]", b"?[A,\xe4]", b"*[!,a]",
          b"*[$2,a-b,B]", b"?[#65]", b"*[#196,b]", b"?[!,\xc4-\xe4]"]
TEXT_BYTES = b"aAb\xe4\xc4B-"


def random_cases(seed, n=300):
    rng = random.Random(seed)
    for _ in range(n):
        pattern = b"".join(rng.choice(TOKENS) for _ in range(rng.randint(0, 4)))
        text = bytes(rng.choice(TEXT_BYTES) for _ in range(rng.randint(0, 12)))
        yield pattern, text


def every_entry_point(matcher, data):
    """find_all, after checking that count, finditer and find_all_arrays agree with it."""
    found = matcher.find_all(data)
    offsets, lengths = matcher.find_all_arrays(data)
    assert offsets.dtype.name == lengths.dtype.name == "int64"
    assert list(zip(offsets.tolist(), lengths.tolist())) == found
    assert list(matcher.finditer(data)) == found
    assert matcher.count(data) == len(found)
    return found


@pytest.mark.parametrize("case", ["exact", "latin1", "ascii"])
def test_agrees_with_brute_force(case):
    for pattern, text in random_cases(seed=case):
        expected = brute_force.find_all(pattern, text, case)
        assert every_entry_point(gleaner.Matcher(pattern, case=case), text) == expected, (pattern, text)


# pattern, data, number of matches when exact, latin1, ascii
FOLDING = [
    ("a", "A", 0, 1, 1),
    ("ä", "Ä", 0, 1, 0),  # 196 folds in latin1 only
    ("Þ", "þ", 0, 1, 0),  # so does the pattern's 222
    ("?[A-C]", "b", 0, 1, 1),  # the class is folded with the pattern
    ("?[#65]", "A", 1, 0, 0),  # a code is not
    ("×", "÷", 0, 0, 0),  # 215 is no capital of 247
]


@pytest.mark.parametrize("pattern, data, exact, latin1, ascii", FOLDING)
def test_case_modes(pattern, data, exact, latin1, ascii):
    counts = [gleaner.Matcher(pattern, case=c).count(data) for c in ("exact", "latin1", "ascii")]
    assert counts == [exact, latin1, ascii]


def test_default_case_is_exact():
    assert gleaner.Matcher("ä").case == "exact"
    assert gleaner.Matcher("ä").find_all("xÄä") == [(2, 1)]


@pytest.mark.parametrize("pattern", [DEMO, "*[$3,a-z]e", "<?*>", "t?t"])
@pytest.mark.parametrize("case, flags", [("exact", []), ("latin1", ["-i"]), ("ascii", ["--ascii-fold"])])
def test_agrees_with_find_all(pattern, case, flags):
    find_all = os.environ.get("GLEANER_FIND_ALL")
    if not find_all or not os.access(find_all, os.X_OK):
        pytest.skip("no find-all binary: set GLEANER_FIND_ALL (ctest does)")
    # Bytes mode, where -i folds ISO 8859-1: the C locale.
    out = subprocess.run([find_all, *flags, "--", pattern.encode("latin-1"), SAMPLE_PAGE],
                         check=True, capture_output=True, text=True, env={**os.environ, "LC_ALL": "C"}).stdout
    # find-all counts positions from 1.
    expected = [(int(p) - 1, int(n)) for p, n in (line.split(";") for line in out.splitlines())]
    with open(SAMPLE_PAGE, "rb") as page:
        assert every_entry_point(gleaner.Matcher(pattern.encode("latin-1"), case=case), page.read()) == expected
    assert expected or pattern == "t?t"


def _mmap(tmp_path, content):
    path = tmp_path / "data"
    path.write_bytes(content)
    with open(path, "rb") as f:
        return mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)


def _numpy(content, skip=0):
    np = pytest.importorskip("numpy")
    return np.frombuffer(b"\0" * skip + content, dtype=np.uint8)[skip:]


# Each makes "xxäabcabc" (ä one byte) and nothing else; "a?c" is at 3 and 6.
BUFFERS = {
    "bytes": lambda tmp, s: s,
    "bytearray": lambda tmp, s: bytearray(s),
    "memoryview": lambda tmp, s: memoryview(s),
    "memoryview slice": lambda tmp, s: memoryview(b"__" + s + b"_a_c")[2:-4],
    "mmap": _mmap,
    "numpy uint8": lambda tmp, s: _numpy(s),
    "numpy slice": lambda tmp, s: _numpy(s, skip=5),
    "str": lambda tmp, s: s.decode("latin-1"),
}


@pytest.mark.parametrize("make", BUFFERS.values(), ids=BUFFERS.keys())
def test_buffer_types(make, tmp_path):
    data = make(tmp_path, "xxäabcabc".encode("latin-1"))
    pattern = "a?c" if isinstance(data, str) else b"a?c"
    assert every_entry_point(gleaner.Matcher(pattern), data) == [(3, 3), (6, 3)]


def test_finditer_is_lazy():
    # Past the limit only at the eleventh match: an eager walk would raise at once.
    it = gleaner.Matcher(b"*", limit=10).finditer(b"a" * 100_000)
    assert list(itertools.islice(it, 10)) == [(0, n) for n in range(1, 11)]
    with pytest.raises(gleaner.TooManyMatches):
        next(it)
    assert list(it) == []


def test_finditer_holds_the_buffer_until_the_end():
    data = bytearray(b"abcabc")
    it = gleaner.Matcher(b"a?c").finditer(data)
    assert next(it) == (0, 3)
    with pytest.raises(BufferError):  # the search may read it without the GIL
        data.extend(b"abc")
    assert list(it) == [(3, 3)]
    data.extend(b"abc")  # released once exhausted
    dropped = gleaner.Matcher(b"a?c").finditer(data)
    next(dropped)
    del dropped
    data.extend(b"abc")  # and once dropped


def test_two_threads_search_one_matcher_at_once():
    matcher = gleaner.Matcher(b"a*[!, ]e")
    texts = [b"the ace and a bee " * 2000, bytearray(b"a e axe apple " * 3000)]
    expected = [brute_force.find_all(b"a*[!, ]e", t[:200], "exact") for t in texts]
    barrier, results = threading.Barrier(2), [None, None]

    def search(i):
        barrier.wait()
        results[i] = [matcher.find_all(texts[i]) for _ in range(5)]

    workers = [threading.Thread(target=search, args=(i,)) for i in range(2)]
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    for i, text in enumerate(texts):
        assert all(r == results[i][0] for r in results[i])
        assert [m for m in results[i][0] if sum(m) <= 200] == expected[i]


def test_threads_option_gives_the_same_matches():
    rng = random.Random(4)
    text = bytes(rng.choice(b"ab c") for _ in range(200_000))
    one = gleaner.Matcher(b"a*[!, ]b", threads=1)
    four = gleaner.Matcher(b"a*[!, ]b", threads=4)
    assert four.threads == 4
    assert every_entry_point(four, text) == one.find_all(text) != []
    # Past 4 a CPU, and past what an unsigned int holds: clamped, not refused.
    for threads in (100_000, 2**32, 2**64):
        assert every_entry_point(gleaner.Matcher(b"a*[!, ]b", threads=threads), text) == one.find_all(text)


@pytest.mark.parametrize("pattern, offset, reason", [
    ("ab*[x", 2, "unterminated class"),  # 0-based: the "*" of the class
    ("?[a,,b]", 0, "empty element"),
    ("xy*[$q,a]", 2, "count prefix not a number"),
    ("x*[$99999999999,a]", 1, "count prefix too large"),
    ("?[#$100000000]", 0, "code too large"),
])
def test_pattern_errors(pattern, offset, reason):
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.Matcher(pattern)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value) == f"invalid pattern at offset {offset}: {reason}"
    assert (caught.value.offset, caught.value.reason) == (offset, reason)
    assert pattern[caught.value.offset] in "*?"


def test_a_pattern_error_with_no_element_at_fault_has_no_offset():
    # 2^31 - 1 zero bytes that are never touched: refused before any copy.
    try:
        pattern = bytes((1 << 31) - 1)
    except MemoryError:
        pytest.skip("no room to reserve 2 GiB of address space")
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.Matcher(pattern)
    assert str(caught.value) == "invalid pattern: pattern too long"
    assert (caught.value.offset, caught.value.reason) == (None, "pattern too long")


@pytest.mark.parametrize("search", ["find_all", "count", "find_all_arrays"])
def test_too_many_matches(search):
    run = lambda limit: getattr(gleaner.Matcher(b"a", limit=limit), search)(b"aaa")
    with pytest.raises(gleaner.TooManyMatches, match="^Matcher: too many matches$") as caught:
        run(2)
    assert isinstance(caught.value, RuntimeError)
    run(3)  # exactly at the limit is allowed


