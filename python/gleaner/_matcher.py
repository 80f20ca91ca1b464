"""gleaner.Matcher: the compiled pattern as a Python value, over gleaner._gleaner.Core."""

import operator

from . import _gleaner
from ._value import ImmutableValue

_CASES = ("exact", "latin1", "ascii", "unicode")
_TEXTS = (None, "bytes", "utf8")
# The most threads the library is told; it takes at most 4 a CPU in any case.
_MOST_THREADS = (1 << 32) - 1
# The library's "no limit"; a limit must stay below it.
_NO_LIMIT = (1 << 64) - 1


def _rebuild(pattern, case, limit, threads, text=None):
    return Matcher(pattern, case=case, limit=limit, threads=threads, text=text)


def _index(name, value):
    if isinstance(value, bool):
        raise TypeError(f"{name} must be an int, not bool")
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an int, not {type(value).__name__}") from None


def _checked_options(kind, case, limit, threads, text):
    """(limit, threads) as ints, once every option is checked for patterns of
    `kind` (str or bytes; None: either)."""
    if not isinstance(case, str):
        raise TypeError(f"case must be a str, not {type(case).__name__}")
    if case not in _CASES:
        raise ValueError(f'case must be "exact", "latin1", "ascii" or "unicode", not "{case}"')
    if text not in _TEXTS:
        raise ValueError(f'text must be "bytes" or "utf8", not {text!r}')
    if kind is str and text is not None:
        raise ValueError("text applies to bytes patterns; a str pattern searches characters")
    if kind is bytes and case == "unicode" and text != "utf8":
        raise ValueError('case="unicode" needs a str pattern, or text="utf8" with a bytes one')
    if limit is not None:
        limit = _index("limit", limit)
        if limit < 0:
            raise ValueError("limit must be None or at least 0")
        if limit >= _NO_LIMIT:
            raise OverflowError(f"limit must be below {_NO_LIMIT}")
    threads = _index("threads", threads)
    if threads < 0:
        raise ValueError(f"threads must be at least 0, not {threads}")
    return limit, threads


class Matcher(ImmutableValue):
    """A pattern compiled once, searched over any number of texts, from any number of threads.

    pattern  str or bytes, in Gleaner's syntax: literals, "?", "*", classes
             "?[a-z]", "*[!,>]", "*[$3,0-9]". As in re, a str pattern searches str
             texts and a bytes pattern bytes-like ones; the other kind raises TypeError.
    case     "exact" (the default); "latin1" folds ISO 8859-1 capitals to small
             letters; "ascii" folds "A"-"Z" only and leaves bytes of 128 and above
             alone (safe on UTF-8); "unicode" folds by Unicode simple case folding
             (str patterns, or bytes ones with text="utf8"; ValueError otherwise).
    text     bytes patterns only: "bytes" (the default), "?" is one byte; "utf8"
             searches the bytes as UTF-8, "?" one character, offsets in bytes.
    limit    None, or the most matches one search may hand out; one more raises
             TooManyMatches.
    threads  threads one search uses, 0 or more (0: one per CPU this process may run
             on); more than 4 a CPU are taken as 4 a CPU. The results are the same.

    A str pattern searches the characters of any str as re does: "?" is one code
    point, offsets and lengths count code points, and text[offset:offset + length]
    is the match; a lone surrogate is one character. Bytes-like texts are bytes,
    bytearray, memoryview, mmap.mmap, a NumPy uint8 array, anything with the buffer
    protocol whose items are single bytes (others raise TypeError), read in place.

    Matches are (offset, length): the offset counted from 0, the length at least
    1, ordered by offset, then length, overlapping ones included. A malformed
    pattern raises PatternError, whose offset is 0-based. Every search raises
    KeyboardInterrupt on Ctrl-C and MemoryError when memory runs out.

    Matchers are immutable values: they compare, hash, copy and pickle by pattern
    and options.
    """

    __slots__ = ("_core", "_pattern", "_case", "_limit", "_threads", "_text")

    def __init__(self, pattern, *, case="exact", limit=None, threads=1, text=None):
        if not isinstance(pattern, (str, bytes)):
            raise TypeError(f"pattern must be str or bytes, not {type(pattern).__name__}")
        limit, threads = _checked_options(str if isinstance(pattern, str) else bytes, case, limit, threads, text)
        self._core = _gleaner.Core(pattern, isinstance(pattern, str), case, text == "utf8", limit,
                                   min(threads, _MOST_THREADS))
        self._text = text
        self._pattern, self._case, self._limit, self._threads = pattern, case, limit, threads

    @property
    def pattern(self):
        """The pattern as given, str or bytes."""
        return self._pattern

    @property
    def min_length(self):
        """The fewest characters (bytes for a bytes pattern) a match takes; 0 for an empty pattern."""
        return self._core.min_length

    @property
    def max_length(self):
        """The most characters (bytes) a match takes, or None when it has no bound (a "*")."""
        return self._core.max_length

    def find_all(self, text):
        """Every match as a list of (offset, length) tuples."""
        return self._core.find_all(text)

    def count(self, text):
        """The number of matches, without a list."""
        return self._core.count(text)

    def finditer(self, text, with_bytes=False):
        """The matches one at a time, found as they are asked for: (offset, length), or
        with with_bytes (offset, length, text[offset:offset + length]), the matched
        text as bytes (as str for a str text).

        The text stays exported (a bytearray cannot be resized) until the iterator is
        exhausted or dropped; after KeyboardInterrupt it is exhausted.
        """
        return self._core.finditer(text, bool(with_bytes))

    def find_all_arrays(self, text):
        """Every match as two NumPy int64 arrays (offsets, lengths), without a Python
        object per match."""
        return self._core.find_all_arrays(text)

    def _key(self):
        return (type(self._pattern), self._pattern, self._case, self._limit, self._threads, self._text)

    def _first(self):
        return self._pattern

    _rebuild = staticmethod(_rebuild)
