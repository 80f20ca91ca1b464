"""gleaner.MatcherSet: each pattern finds what its Matcher finds, tagged with its
index, in one order; str positions as re gives them; the kinds of patterns and
texts; errors that name the pattern; a set as a value."""

import copy
import pickle
import random
import re

import pytest

import gleaner
from test_unicode import ALPHABET, ELEMENTS, re_matches


def every_entry_point(matcher_set, text):
    """find_all, after checking that count, finditer and find_all_arrays agree with it."""
    found = matcher_set.find_all(text)
    assert all(type(n) is int for match in found for n in match)
    offsets, lengths, indexes = matcher_set.find_all_arrays(text)
    assert offsets.dtype.name == lengths.dtype.name == indexes.dtype.name == "int64"
    assert list(zip(offsets.tolist(), lengths.tolist(), indexes.tolist())) == found
    assert list(matcher_set.finditer(text)) == found
    assert [(o, n, i, text[o:o + n]) for o, n, i in found] == list(matcher_set.finditer(text, with_bytes=True))
    assert matcher_set.count(text) == [sum(1 for _, _, i in found if i == p) for p in range(len(matcher_set))]
    return found


@pytest.mark.parametrize("patterns, text, expected", [
    # Ties on the start go to the shorter match first, then to the lower index.
    (["ab", "a"], "ab", [(0, 1, 1), (0, 2, 0)]),
    (["a*", "?", "a"], "ab", [(0, 1, 0), (0, 1, 1), (0, 1, 2), (0, 2, 0), (1, 1, 1)]),
    # Identical patterns are reported each under its own index.
    ([b"b", b"a", b"b"], b"abb", [(0, 1, 1), (1, 1, 0), (1, 1, 2), (2, 1, 0), (2, 1, 2)]),
    ([b"x"], b"abc", []),
])
def test_order_and_types(patterns, text, expected):
    matcher_set = gleaner.MatcherSet(patterns)
    assert every_entry_point(matcher_set, text) == expected == sorted(expected)


TOKENS = [b"a", b"A", b"b", b"\xe4", b"?", b"*", b"?[a-b]", b"*[!,a]", b"*[$2,a-b,B]", b"?[#65]"]


@pytest.mark.parametrize("case", ["exact", "latin1", "ascii"])
def test_the_union_of_single_matchers(case):
    rng = random.Random(case)
    for _ in range(100):
        patterns = [b"".join(rng.choice(TOKENS) for _ in range(rng.randint(1, 3))) for _ in range(rng.randint(1, 4))]
        if rng.random() < 0.3:
            patterns.append(rng.choice(patterns))
        text = bytes(rng.choice(b"aAb\xe4B-") for _ in range(rng.randint(0, 10)))
        expected = sorted((o, n, i) for i, p in enumerate(patterns)
                          for o, n in gleaner.Matcher(p, case=case).find_all(text))
        assert every_entry_point(gleaner.MatcherSet(patterns, case=case), text) == expected, (patterns, text)


def test_str_positions_are_those_of_re():
    rng = random.Random(26)
    for _ in range(100):
        chosen = [[rng.choice(ELEMENTS) for _ in range(rng.randint(1, 2))] for _ in range(rng.randint(1, 3))]
        patterns = ["".join(p for p, _ in c) for c in chosen]
        # Strs of one byte a character too, which a set may search in place.
        alphabet = ALPHABET[:4] if rng.random() < 0.3 else ALPHABET
        text = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 8)))
        regexes = ["".join(r for _, r in c) for c in chosen]
        expected = sorted((o, n, i) for i, regex in enumerate(regexes) for o, n in re_matches(regex, text))
        assert every_entry_point(gleaner.MatcherSet(patterns), text) == expected, (patterns, text)


def test_one_pattern_beyond_latin1_searches_every_str_as_characters():
    # "ÿ" is one byte in the str; the set must not search it as bytes when
    # one of its patterns cannot be.
    assert gleaner.MatcherSet(["ÿ?", "€", "?[#255]"]).find_all("aÿbÿ") == [(1, 1, 2), (1, 2, 0), (3, 1, 2)]
    # "#321" is "Ł" in a str, where bytes mode would take its low 8 bits, "A".
    assert gleaner.MatcherSet(["ÿ?", "?[#321]"]).find_all("ÿbA") == [(0, 2, 0)]


@pytest.mark.parametrize("patterns, message", [
    (["a", b"b"], "patterns must be all str or all bytes: patterns[0] is str, patterns[1] is bytes"),
    ([b"a", b"b", "c"], "patterns must be all str or all bytes: patterns[0] is bytes, patterns[2] is str"),
    (["a", None], "patterns[1] must be str or bytes, not NoneType"),
    ([b"a", bytearray(b"b")], "patterns[1] must be str or bytes, not bytearray"),
    ("abc", "patterns must be an iterable of str or bytes patterns, not str"),
    (b"abc", "patterns must be an iterable of str or bytes patterns, not bytes"),
    (3, "patterns must be an iterable of str or bytes patterns, not int"),
])
def test_refused_patterns(patterns, message):
    with pytest.raises(TypeError) as caught:
        gleaner.MatcherSet(patterns)
    assert str(caught.value) == message


@pytest.mark.parametrize("patterns, text", [(["a"], b"a"), ([b"a"], "a"), ([b"a"], 97), ([], 97), ([], None)])
@pytest.mark.parametrize("search", ["find_all", "count", "finditer", "find_all_arrays"])
def test_text_of_the_other_kind_is_refused(patterns, text, search):
    with pytest.raises(TypeError) as caught:
        getattr(gleaner.MatcherSet(patterns), search)(text)
    if patterns:
        with pytest.raises(TypeError) as single:
            getattr(gleaner.Matcher(patterns[0]), search)(text)
        assert str(caught.value) == str(single.value)


def test_an_empty_set_takes_either_kind_and_finds_nothing():
    empty = gleaner.MatcherSet([])
    for text in ("", "語a", "ÿ", b"abc", bytearray(b"a"), memoryview(b"a")):
        assert every_entry_point(empty, text) == []
        assert empty.count(text) == []
    assert len(empty) == 0 and empty.patterns == ()
    # text= belongs to bytes patterns: with it, an empty set is one of bytes.
    with pytest.raises(TypeError):
        gleaner.MatcherSet([], text="utf8").count("a")
    assert gleaner.MatcherSet([], text="utf8").count(b"a") == []


@pytest.mark.parametrize("patterns, index, offset, reason", [
    ([b"a", b"b*[x", b"?[a,,b]"], 1, 1, "unterminated class"),  # the first bad one
    (["語", "日語?[#1114112]"], 1, 2, "code not a character"),  # offset in characters
    (["a", "b", "?[a,,b]"], 2, 0, "empty element"),
])
def test_pattern_errors_name_the_pattern(patterns, index, offset, reason):
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.MatcherSet(patterns)
    error = caught.value
    assert (error.index, error.offset, error.reason) == (index, offset, reason)
    assert str(error) == f"invalid pattern patterns[{index}] at offset {offset}: {reason}"
    assert patterns[error.index][error.offset:error.offset + 1] in ("*", "?", b"*", b"?")


def test_errors_of_a_matcher_and_of_options_name_no_pattern():
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.Matcher("a*[x")
    assert caught.value.index is None
    with pytest.raises(ValueError) as caught:
        gleaner.MatcherSet([b"a"], case="unicode")
    assert not isinstance(caught.value, gleaner.PatternError)
    with pytest.raises(ValueError):
        gleaner.MatcherSet(["a"], text="utf8")


@pytest.mark.parametrize("search", ["find_all", "count", "find_all_arrays"])
def test_the_limit_counts_every_pattern_together(search):
    run = lambda limit: getattr(gleaner.MatcherSet([b"a", b"a"], limit=limit), search)(b"aa")
    with pytest.raises(gleaner.TooManyMatches):
        run(3)
    run(4)  # exactly at the limit is allowed


def test_threads_give_the_same_matches():
    rng = random.Random(7)
    text = bytes(rng.choice(b"ab c") for _ in range(100_000))
    patterns = [b"a*[!, ]b", b"b?a", b"c"]
    assert gleaner.MatcherSet(patterns, threads=4).find_all(text) == gleaner.MatcherSet(patterns).find_all(text) != []


VALUES = [
    gleaner.MatcherSet(["a?c", "b", "a?c"]),
    gleaner.MatcherSet([b"a?c"], case="latin1", limit=5, threads=0),
    gleaner.MatcherSet([b"?"], text="utf8"),
    gleaner.MatcherSet([]),
]


@pytest.mark.parametrize("matcher_set", VALUES, ids=repr)
def test_copies_and_pickles_keep_patterns_and_options(matcher_set):
    for twin in (copy.copy(matcher_set), copy.deepcopy(matcher_set), pickle.loads(pickle.dumps(matcher_set)),
                 eval(repr(matcher_set), {"gleaner": gleaner})):
        assert twin == matcher_set and hash(twin) == hash(matcher_set) and repr(twin) == repr(matcher_set)
        assert (twin.patterns, twin.case, twin.limit, twin.threads, twin.text) == \
            (matcher_set.patterns, matcher_set.case, matcher_set.limit, matcher_set.threads, matcher_set.text)
        text = "xa-c abc" if matcher_set.patterns and isinstance(matcher_set.patterns[0], str) else b"xa-c abc"
        assert twin.find_all(text) == matcher_set.find_all(text)


def test_equality_follows_patterns_and_every_option():
    base = gleaner.MatcherSet(["a", "b"])
    others = [gleaner.MatcherSet(["b", "a"]), gleaner.MatcherSet(["a"]), gleaner.MatcherSet([b"a", b"b"]),
              gleaner.MatcherSet(["a", "b"], case="ascii"), gleaner.MatcherSet(["a", "b"], limit=3),
              gleaner.MatcherSet(["a", "b"], threads=2), gleaner.MatcherSet([]), gleaner.MatcherSet([], text="bytes")]
    assert base == gleaner.MatcherSet(iter(["a", "b"]))
    assert len({base, *others}) == len(others) + 1
    assert base != gleaner.Matcher("a") and base != ["a", "b"]


def test_repr_len_and_immutability():
    matcher_set = gleaner.MatcherSet((b"a'?", b"b"), case="latin1", limit=9, threads=4)
    assert repr(matcher_set) == "gleaner.MatcherSet([b\"a'?\", b'b'], case='latin1', limit=9, threads=4)"
    assert len(matcher_set) == 2 and matcher_set.patterns == (b"a'?", b"b")
    with pytest.raises(AttributeError):
        matcher_set.case = "exact"


def test_finditer_walks_lazily():
    # Past the limit only at the eleventh match: an eager walk would raise at once.
    it = gleaner.MatcherSet([b"*"], limit=10).finditer(b"a" * 100_000)
    assert [next(it) for _ in range(10)] == [(0, n, 0) for n in range(1, 11)]
    with pytest.raises(gleaner.TooManyMatches):
        next(it)
    assert list(it) == []


def test_overlapping_matches_as_re_lookaheads_give_them():
    text = "日本語の日?語 日x語 本"
    found = gleaner.MatcherSet(["日?語", "本"]).find_all(text)
    assert found == sorted([(m.start(), 3, 0) for m in re.finditer("(?=日.語)", text)] +
                           [(m.start(), 1, 1) for m in re.finditer("本", text)])
