"""What a user of re expects: which texts a pattern takes, what offsets mean
for a str, refused arguments, and a Matcher that is a value like any other."""

import array
import copy
import inspect
import mmap
import multiprocessing
import os
import pickle
import re
import subprocess
import sys
import textwrap

import pytest

import gleaner


def re_error(pattern, text):
    with pytest.raises(TypeError) as caught:
        re.search(pattern, text)
    return str(caught.value)


# A str pattern takes str texts only and a bytes pattern bytes-like ones only,
# with re's own messages.
@pytest.mark.parametrize("pattern, text", [
    ("a", b"a"),
    ("a", bytearray(b"a")),
    ("a", memoryview(b"a")),
    (b"a", "a"),
    ("a", 97),
    (b"a", 97),
    (b"a", None),
])
@pytest.mark.parametrize("search", ["find_all", "count", "finditer", "find_all_arrays"])
def test_text_of_the_other_kind_is_refused_as_re_does(pattern, text, search):
    with pytest.raises(TypeError) as caught:
        getattr(gleaner.Matcher(pattern), search)(text)
    assert str(caught.value) == re_error(pattern, text)


def test_str_offsets_count_characters():
    # Characters up to U+00FF are one byte each, so offsets are re's.
    text = "ÿé-àbc-\x00ébc"
    matcher = gleaner.Matcher("?bc")
    found = list(matcher.finditer(text, with_bytes=True))
    assert found == [(m.start(), 3, m.group()) for m in re.finditer(".bc", text, re.DOTALL)]
    assert [(o, n) for o, n, _ in found] == matcher.find_all(text) == [(3, 3), (8, 3)]
    assert all(text[o:o + n] == piece for o, n, piece in found)


def test_characters_above_ff_count_as_one():
    assert gleaner.Matcher("a€").find_all("xa€a") == [(1, 2)]
    assert gleaner.Matcher("a").count("a\U0001f600a") == 2


def _numpy(dtype):
    np = pytest.importorskip("numpy")
    return np.frombuffer(b"abcaxcab", dtype=dtype)


# Buffers are searched only when their items are single bytes.
@pytest.mark.parametrize("make, ok", [
    (lambda: memoryview(b"abcaxcab"), True),
    (lambda: memoryview(array.array("i", b"abcaxcab")).cast("B"), True),
    (lambda: array.array("B", b"abcaxcab"), True),
    (lambda: array.array("b", b"abcaxcab"), True),
    (lambda: _numpy("int8"), True),
    (lambda: _numpy("uint8").reshape(2, 4), True),
    (lambda: array.array("i", b"abcaxcab"), False),
    (lambda: memoryview(array.array("i", b"abcaxcab")), False),
    (lambda: memoryview(b"abcaxcab").cast("H"), False),
    (lambda: _numpy("int32"), False),
    (lambda: _numpy("float64"), False),
    (lambda: _numpy("uint16"), False),
])
def test_buffer_item_sizes(make, ok):
    matcher = gleaner.Matcher(b"a?c")
    if ok:
        assert matcher.find_all(make()) == [(0, 3), (3, 3)]
        return
    for search in ("find_all", "count", "finditer", "find_all_arrays"):
        with pytest.raises(TypeError, match="-byte items"):
            getattr(matcher, search)(make())


@pytest.mark.parametrize("options, error", [
    (dict(case="upper"), ValueError),
    (dict(case=1), TypeError),
    (dict(limit=-1), ValueError),
    (dict(limit=2**64 - 1), OverflowError),  # would read as no limit
    (dict(limit=2**64), OverflowError),
    (dict(limit=1.0), TypeError),
    (dict(limit=True), TypeError),
    (dict(threads=-1), ValueError),
    (dict(threads=2.0), TypeError),
    (dict(threads=False), TypeError),
])
def test_refused_options(options, error):
    with pytest.raises(error):
        gleaner.Matcher(b"a", **options)


# Threads past 4 a CPU are kept as given and taken as 4 a CPU by the library.
@pytest.mark.parametrize("options", [dict(limit=0), dict(limit=2**64 - 2), dict(threads=0), dict(threads=1025),
                                     dict(threads=2**32), dict(threads=2**64)])
def test_options_at_their_bounds(options):
    matcher = gleaner.Matcher(b"a", **options)
    assert {name: getattr(matcher, name) for name in options} == options


@pytest.mark.parametrize("pattern, error", [(97, TypeError), (bytearray(b"a"), TypeError), (None, TypeError)])
def test_refused_patterns(pattern, error):
    with pytest.raises(error):
        gleaner.Matcher(pattern)


def test_memory_running_out_raises_memory_error():
    # A list of 2^26 matches in an address space that cannot hold it; the
    # budget alone would allow it.
    script = textwrap.dedent("""
        import resource, gleaner
        resource.setrlimit(resource.RLIMIT_AS, (600 << 20, 600 << 20))
        text = b"a" * 8192
        for search in ("find_all", "find_all_arrays"):
            try:
                getattr(gleaner.Matcher(b"*"), search)(text)
            except MemoryError:
                print(search, "MemoryError")
    """)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60)
    assert out.stdout.split("\n")[:2] == ["find_all MemoryError", "find_all_arrays MemoryError"], out.stderr


VALUES = [
    gleaner.Matcher("a?c"),
    gleaner.Matcher(b"a?c"),
    gleaner.Matcher(b"a?c", case="latin1", limit=5, threads=0),
    gleaner.Matcher("*[!,>]ä", case="ascii", limit=0, threads=3),
]


@pytest.mark.parametrize("matcher", VALUES, ids=repr)
def test_copies_and_pickles_keep_pattern_and_options(matcher):
    for twin in (copy.copy(matcher), copy.deepcopy(matcher), pickle.loads(pickle.dumps(matcher))):
        assert twin == matcher and hash(twin) == hash(matcher) and repr(twin) == repr(matcher)
        assert (twin.pattern, twin.case, twin.limit, twin.threads) == \
            (matcher.pattern, matcher.case, matcher.limit, matcher.threads)
        assert type(twin.pattern) is type(matcher.pattern)
        text = "xa-c abc" if isinstance(matcher.pattern, str) else b"xa-c abc"
        if matcher.limit != 0:
            assert twin.find_all(text) == matcher.find_all(text)


def test_equality_follows_pattern_and_every_option():
    base = dict(case="exact", limit=None, threads=1)
    others = [("b?c", base), (b"a?c", base), ("a?c", dict(base, case="ascii")),
              ("a?c", dict(base, limit=7)), ("a?c", dict(base, threads=2))]
    matcher = gleaner.Matcher("a?c", **base)
    assert matcher == gleaner.Matcher("a?c") and hash(matcher) == hash(gleaner.Matcher("a?c"))
    for pattern, options in others:
        assert matcher != gleaner.Matcher(pattern, **options), (pattern, options)
    assert len({gleaner.Matcher(p, **o) for p, o in others}) == len(others)
    assert matcher != "a?c"


def test_repr_shows_every_option():
    matcher = gleaner.Matcher(b"a'?", case="latin1", limit=9, threads=4)
    assert repr(matcher) == "gleaner.Matcher(b\"a'?\", case='latin1', limit=9, threads=4)"
    assert eval(repr(matcher), {"gleaner": gleaner}) == matcher


def test_matcher_is_immutable():
    matcher = gleaner.Matcher("a")
    with pytest.raises(AttributeError):
        matcher.threads = 2
    with pytest.raises(AttributeError):
        matcher.case = "ascii"
    assert matcher.threads == 1 and matcher.case == "exact"


def test_signature():
    parameters = inspect.signature(gleaner.Matcher).parameters
    assert [(p.name, p.kind.name, p.default) for p in parameters.values()] == [
        ("pattern", "POSITIONAL_OR_KEYWORD", inspect.Parameter.empty),
        ("case", "KEYWORD_ONLY", "exact"),
        ("limit", "KEYWORD_ONLY", None),
        ("threads", "KEYWORD_ONLY", 1),
        ("text", "KEYWORD_ONLY", None),
    ]


@pytest.mark.parametrize("limit, shown", [(None, None), (0, 0), (12, 12)])
def test_limit(limit, shown):
    assert gleaner.Matcher("a", limit=limit).limit == shown


@pytest.mark.parametrize("pattern, shortest, longest", [
    (b"a?c", 3, 3), (b"a*[$3,x]c", 5, 5), (b"a*c", 2, None), (b"", 0, 0), ("?[a-c]ä", 2, 2)])
def test_match_lengths(pattern, shortest, longest):
    matcher = gleaner.Matcher(pattern)
    assert (matcher.min_length, matcher.max_length) == (shortest, longest)


@pytest.mark.parametrize("start", ["spawn", "fork"])
def test_matcher_goes_to_a_process_pool(start):
    matcher = gleaner.Matcher(b"a?c", case="ascii")
    texts = [b"abc", b"AXC aBc", b"nothing", b"abc-" * 1000]  # the last long enough for a worker thread
    assert matcher.count(texts[-1]) == 1000  # a forked child inherits no worker thread: it must make its own
    with multiprocessing.get_context(start).Pool(2) as pool:
        assert pool.map_async(matcher.count, texts).get(timeout=60) == [1, 2, 0, 1000]


@pytest.mark.parametrize("make", [bytes, bytearray, memoryview, lambda b: mmap_of(b)])
def test_finditer_with_bytes(make):
    text = make(b"xabcaxc")
    assert list(gleaner.Matcher(b"a?c").finditer(text, with_bytes=True)) == [(1, 3, b"abc"), (4, 3, b"axc")]
    assert list(gleaner.Matcher(b"a?c").finditer(text)) == [(1, 3), (4, 3)]


def mmap_of(content):
    m = mmap.mmap(-1, len(content))
    m.write(content)
    return m
