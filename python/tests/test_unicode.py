"""str patterns search characters as re does: positions in code points,
whatever the str's kind (one, two or four bytes a character) and lone
surrogates; the same answers as re, overlapping matches included."""

import random
import re

import pytest

import gleaner

ALPHABET = ["a", "b", "é", "ÿ", "€", "語", "\U0001f600", "\ud800", "K", "\u212a"]
ELEMENTS = [("a", "a"), ("é", "é"), ("語", "語"), ("?", "."), ("*", ".*"), ("*[$2]", ".{2}"),
            ("?[a-é]", "[a-é]"), ("?[!,€]", "[^€]"), ("?[#8364]", "€"), ("*[a,\U0001f600]", "[a\U0001f600]*")]


def re_matches(regex, text):
    """Every (start, length) whose text re matches in full: the overlapping reference."""
    compiled = re.compile(regex, re.DOTALL)
    return [(s, e - s) for s in range(len(text)) for e in range(s + 1, len(text) + 1)
            if compiled.fullmatch(text, s, e)]


def test_random_patterns_give_re_positions():
    rng = random.Random(27)
    for _ in range(300):
        chosen = [rng.choice(ELEMENTS) for _ in range(rng.randint(1, 3))]
        pattern = "".join(p for p, _ in chosen)
        regex = "".join(r for _, r in chosen)
        # Strs of each kind: one byte a character too, searched in place.
        alphabet = ALPHABET[:4] if rng.random() < 0.3 else ALPHABET
        text = "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 8)))
        matcher = gleaner.Matcher(pattern)
        expected = re_matches(regex, text)
        assert matcher.find_all(text) == expected, (pattern, text)
        assert matcher.count(text) == len(expected)
        assert [(o, n, text[o:o + n]) for o, n in expected] == list(matcher.finditer(text, with_bytes=True))
        offsets, lengths = matcher.find_all_arrays(text)
        assert list(zip(offsets.tolist(), lengths.tolist())) == expected


def test_positions_past_long_stretches_of_wide_characters():
    # Offsets far into the text, and matches of more than 4 KiB of UTF-8 (their
    # lengths come from a table of counts rather than counted from the start).
    text = "a" + "\u20acx" * 1500 + "c" + "\u00e9" * 300 + "ac" + "ab" * 200 + "\u8a9e" * 100 + "a\U0001f600c"
    starts = [i for i, c in enumerate(text) if c == "a"]
    ends = [i for i, c in enumerate(text) if c == "c"]
    expected = [(s, e - s + 1) for s in starts for e in ends if e > s]
    assert gleaner.Matcher("a*c").find_all(text) == expected
    assert gleaner.Matcher("a?c").find_all(text) == [(s, 3) for s in starts if text[s + 2:s + 3] == "c"]


def test_positions_across_the_chunks_of_the_count():
    # UTF-8 offsets are mapped back a chunk of 64 KiB of the encoded form at a
    # time: matches that start just before a chunk's end and end in the next,
    # a few bytes or more than 4 KiB on, and matches among the last bytes.
    rng = random.Random(64)
    chars = [rng.choice(["b", "\u00e9", "\u20ac", "\u8a9e", "\U0001f600", "\ud800", " "]) for _ in range(70000)]
    sizes = [1 if ord(c) < 0x80 or 0xD800 <= ord(c) <= 0xDFFF else 2 if ord(c) < 0x800 else 3 if ord(c) < 0x10000
             else 4 for c in chars]
    at, offsets = 0, []
    for size in sizes:
        offsets.append(at)
        at += size
    for boundary, far in ((1 << 16, 2500), (1 << 17, 2500), (at - 40, None)):
        first = next(i for i, o in enumerate(offsets) if o >= boundary - 6)
        for i in range(first, first + 8, 2):
            chars[i] = "a"
        chars[first + 9] = "c"
        if far:
            chars[first + far] = "c"
    text = "".join(chars)
    starts = [i for i, c in enumerate(text) if c == "a"]
    ends = [i for i, c in enumerate(text) if c == "c"]
    expected = [(s, e - s + 1) for s in starts for e in ends if e > s]
    matcher = gleaner.Matcher("a*c")
    assert matcher.find_all(text) == expected
    offsets_found, lengths = matcher.find_all_arrays(text)
    assert list(zip(offsets_found.tolist(), lengths.tolist())) == expected
    assert list(matcher.finditer(text)) == expected
    assert gleaner.Matcher("a?c").find_all(text) == [(s, 3) for s in starts if text[s + 2:s + 3] == "c"]


def test_overlapping_lookahead_as_re_gives_them():
    text = "日本語の日?語 日x語"
    assert gleaner.Matcher("日?語").find_all(text) == [(m.start(), 3) for m in re.finditer("(?=日.語)", text)]


def test_lone_surrogate_is_one_character():
    assert gleaner.Matcher("a?b").find_all("a\ud800b\udfffb") == [(0, 3)]
    assert gleaner.Matcher("?[!,x]").count("\ud800\udc00") == 2


@pytest.mark.parametrize("pattern, text, count", [
    ("k", "Kk\u212a", 3),
    ("\u212a", "Kk", 2),
    ("s", "Sſ", 2),
    ("ẞ", "ß", 1),
    ("ß", "ss", 0),
    ("σ", "Σσς", 3),
    ("İ", "İiI", 1),
    ("ä", "Ä", 1),
])
def test_unicode_case(pattern, text, count):
    assert gleaner.Matcher(pattern, case="unicode").count(text) == count


def test_codes_are_code_points_in_every_str():
    # One-byte strs take the in-place path: "#321" must stay Ł there too.
    assert gleaner.Matcher("?[#321]").find_all("AŁ") == [(1, 1)]
    assert gleaner.Matcher("?[#321]").count("A") == 0


def test_lengths_count_characters():
    assert (gleaner.Matcher("日?語").min_length, gleaner.Matcher("日?語").max_length) == (3, 3)
    assert gleaner.Matcher("?[€]€*").max_length is None
    assert gleaner.Matcher(b"?", text="utf8").max_length == 4


def test_bytes_patterns():
    data = "é€".encode()
    assert gleaner.Matcher(b"?", text="utf8").find_all(data) == [(0, 2), (2, 3)]
    assert gleaner.Matcher(b"?").count(data) == 5
    assert gleaner.Matcher(b"k", case="unicode", text="utf8").count("\u212a".encode()) == 1
    with pytest.raises(ValueError):
        gleaner.Matcher(b"a", case="unicode")
    with pytest.raises(ValueError):
        gleaner.Matcher("a", text="utf8")


def test_pattern_errors_count_characters():
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.Matcher("日語?[#1114112]")
    assert (caught.value.offset, caught.value.reason) == (2, "code not a character")
    with pytest.raises(gleaner.PatternError) as caught:
        gleaner.Matcher("日\ud800")
    assert (caught.value.offset, caught.value.reason) == (1, "invalid UTF-8")
