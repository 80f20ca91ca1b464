"""Gleaner: wildcard search that finds every distinct match in a text.

Overlapping matches and matches that share a start included::

    >>> import gleaner
    >>> gleaner.Matcher("a?c").find_all("abcaxc")
    [(0, 3), (3, 3)]
    >>> gleaner.MatcherSet(["a?c", "b"]).find_all("abcaxc")
    [(0, 3, 0), (1, 1, 1), (3, 3, 0)]

gleaner.dask runs one Matcher or MatcherSet over many files as Dask tasks.
"""

import types as _types

from ._errors import PatternError, TooManyMatches
from ._gleaner import MatchIterator, SetMatchIterator
from ._matcher import Matcher
from ._matcher_set import MatcherSet

# Generic in the stub, so subscripted in annotations: MatchIterator[Tuple[int, int]].
MatchIterator.__class_getitem__ = classmethod(_types.GenericAlias)
SetMatchIterator.__class_getitem__ = classmethod(_types.GenericAlias)

__all__ = ["Matcher", "MatcherSet", "MatchIterator", "PatternError", "SetMatchIterator", "TooManyMatches"]
__version__ = "2.1.0"
