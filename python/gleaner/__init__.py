"""Gleaner: wildcard search that finds every distinct match in a byte string.

Overlapping matches and matches that share a start included::

    >>> import gleaner
    >>> gleaner.Matcher("a?c", case="exact").find_all(b"abcaxc")
    [(0, 3), (3, 3)]
"""

from ._errors import PatternError, TooManyMatches
from ._gleaner import Matcher, MatchIterator

__all__ = ["Matcher", "MatchIterator", "PatternError", "TooManyMatches"]
__version__ = "2.0.0"
