"""gleaner.MatcherSet: many patterns compiled as one value, over gleaner._gleaner.SetCore."""

from . import _gleaner
from ._value import ImmutableValue
from ._matcher import _MOST_THREADS, _checked_options


def _rebuild(patterns, case, limit, threads, text=None):
    return MatcherSet(patterns, case=case, limit=limit, threads=threads, text=text)


def _kind_of(patterns):
    """str or bytes, which every pattern is; None for no patterns."""
    kind = None
    for i, pattern in enumerate(patterns):
        if not isinstance(pattern, (str, bytes)):
            raise TypeError(f"patterns[{i}] must be str or bytes, not {type(pattern).__name__}")
        this = str if isinstance(pattern, str) else bytes
        if kind is None:
            kind = this
        elif this is not kind:
            raise TypeError(f"patterns must be all str or all bytes: patterns[0] is {kind.__name__}, "
                            f"patterns[{i}] is {this.__name__}")
    return kind


class MatcherSet(ImmutableValue):
    """Many patterns compiled once with one set of options, searched together: every
    match says which pattern made it.

    patterns  str patterns or bytes patterns, any iterable of them (kept as a tuple,
              in their order), in the syntax of Matcher. A mix of the two raises
              TypeError. The texts are those of a Matcher of the same patterns: str
              for str patterns, with offsets in code points, bytes-like for bytes.
              Identical patterns are separate entries, each reporting its own
              matches. An empty set finds nothing in a text of either kind (with
              text= given, bytes-like texts only), and counts [].
    case, limit, threads, text
              as Matcher's, over the whole set: limit caps the matches of all the
              patterns together in one search.

    Matches are (offset, length, index), index being the pattern's place in
    patterns, ordered by offset, then length, then index, as sorted() orders them;
    each pattern finds what its Matcher finds. A malformed pattern raises
    PatternError, whose index names it; the first bad one in order is reported.

    MatcherSets are immutable values: they compare, hash, copy and pickle by
    patterns and options.
    """

    __slots__ = ("_core", "_patterns", "_kind", "_case", "_limit", "_threads", "_text")

    def __init__(self, patterns, *, case="exact", limit=None, threads=1, text=None):
        # A str or bytes is itself an iterable, of characters or ints.
        if isinstance(patterns, (str, bytes, bytearray, memoryview)):
            raise TypeError(f"patterns must be an iterable of str or bytes patterns, not {type(patterns).__name__}")
        try:
            patterns = tuple(patterns)
        except TypeError:
            raise TypeError("patterns must be an iterable of str or bytes patterns, "
                            f"not {type(patterns).__name__}") from None
        kind = _kind_of(patterns)
        # text applies to bytes patterns only: an empty set with it takes bytes.
        if kind is None and text is not None:
            kind = bytes
        limit, threads = _checked_options(kind, case, limit, threads, text)
        self._core = _gleaner.SetCore(patterns, None if kind is None else kind.__name__, case, text == "utf8",
                                      limit, min(threads, _MOST_THREADS))
        self._kind, self._text = kind, text
        self._patterns, self._case, self._limit, self._threads = patterns, case, limit, threads

    @property
    def patterns(self):
        """The patterns as given, a tuple of str or of bytes."""
        return self._patterns

    def __len__(self):
        return len(self._patterns)

    def find_all(self, text):
        """Every match as a list of (offset, length, index) tuples."""
        return self._core.find_all(text)

    def count(self, text):
        """The number of matches of each pattern, a list in the order of patterns."""
        return self._core.count(text)

    def finditer(self, text, with_bytes=False):
        """The matches one at a time, found as they are asked for: (offset, length, index),
        or with with_bytes (offset, length, index, text[offset:offset + length]).

        The text stays exported until the iterator is exhausted or dropped, as with a
        Matcher's finditer.
        """
        return self._core.finditer(text, bool(with_bytes))

    def find_all_arrays(self, text):
        """Every match as three NumPy int64 arrays (offsets, lengths, indexes), without a
        Python object per match."""
        return self._core.find_all_arrays(text)

    def _key(self):
        return (self._kind, self._patterns, self._case, self._limit, self._threads, self._text)

    def _first(self):
        return list(self._patterns)

    _rebuild = staticmethod(_rebuild)
