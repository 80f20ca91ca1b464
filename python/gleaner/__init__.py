"""Gleaner: wildcard search that finds every distinct match in a text.

Overlapping matches and matches that share a start included::

    >>> import gleaner
    >>> gleaner.Matcher("a?c").find_all("abcaxc")
    [(0, 3), (3, 3)]

gleaner.dask runs one Matcher over many files as Dask tasks.
"""

import types as _types

from ._errors import PatternError, TooManyMatches
from ._gleaner import MatchIterator
from ._matcher import Matcher

# Generic in the stub, so subscripted in annotations: MatchIterator[Tuple[int, int]].
MatchIterator.__class_getitem__ = classmethod(_types.GenericAlias)

__all__ = ["Matcher", "MatchIterator", "PatternError", "TooManyMatches"]
__version__ = "2.0.0"
