"""One Matcher or MatcherSet over many files, as Dask tasks (needs dask; distributed
for a cluster).

    >>> from dask.distributed import Client
    >>> client = Client("tcp://scheduler:8786")      # or Client() for a cluster on this machine
    >>> gleaner.dask.count_files(["a.log", "b.log"], b"err*[!,#10]")
    [12, 0]
    >>> gleaner.dask.count_files(["a.log", "b.log"], gleaner.MatcherSet([b"err", b"warn"]))
    [[12, 3], [0, 1]]

Each file is one task; a file larger than ``block_size`` is split into blocks,
each a task, that overlap by the pattern's longest match, so that every match
lies whole in the block it starts in. A block owns the matches that start in
it, so each is counted once. A pattern without a longest match (one with
"*") searches each file whole. A set's blocks overlap by the longest match of
any of its patterns, and one pattern without a longest match makes it search
each file whole. The results are those of a local run, in the order of
``paths``, then of offset and length (and index). Every worker must see the
files under the same paths (a shared file system).

The searches run wherever ``dask.compute`` runs them: on the Client made last,
else on the threads of this process; ``scheduler=`` picks another.
"""

import array
import bisect
import mmap
import os

import dask

from ._matcher import Matcher
from ._matcher_set import MatcherSet

DEFAULT_BLOCK_SIZE = 64 << 20

__all__ = ["count_files", "find_files", "DEFAULT_BLOCK_SIZE"]


def _matcher(pattern, options):
    if isinstance(pattern, (Matcher, MatcherSet)):
        if options:
            raise TypeError(f"options go with a pattern, not with a {type(pattern).__name__}")
        matcher = pattern
    else:
        matcher = Matcher(pattern, **options)
    patterns = matcher.patterns if isinstance(matcher, MatcherSet) else (matcher.pattern,)
    if any(isinstance(p, str) for p in patterns):
        raise TypeError("cannot use a string pattern on a bytes-like object")
    return matcher


def _longest(matcher):
    """The longest match of the Matcher or set in bytes, None when unbounded."""
    if isinstance(matcher, Matcher):
        return matcher.max_length
    longest = 0
    for pattern in matcher.patterns:
        most = Matcher(pattern, case=matcher.case, text=matcher.text).max_length
        if most is None:
            return None
        longest = max(longest, most)
    return longest


def _size(path):
    return os.stat(path).st_size


def _blocks(size, block_size, overlap):
    """(start, owned) of each block of a file of `size` bytes."""
    if overlap is None or size <= block_size:
        return [(0, size)]
    return [(start, min(block_size, size - start)) for start in range(0, size, block_size)]


def _search_block(matcher, path, start, owned, overlap, find):
    """The matches that start in [start, start + owned) of the file, as arrays
    (offsets, lengths, and for a set pattern indexes), which travel far faster
    than a list of tuples; or their number (a list of numbers for a set)."""
    of_set = isinstance(matcher, MatcherSet)
    width = 3 if of_set else 2
    with open(path, "rb") as f:
        size = os.fstat(f.fileno()).st_size
        end = size if overlap is None else min(start + owned + overlap, size)
        if end <= start:
            if find:
                return tuple(array.array("q") for _ in range(width))
            return [0] * len(matcher) if of_set else 0
        with mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as whole, memoryview(whole) as view:
            with view[start:end] as block:
                if find:
                    found = matcher.find_all(block)
                    # (owned,) sorts before every match that starts at owned.
                    found = found[: bisect.bisect_left(found, (owned,))]
                    offsets = array.array("q", [start + match[0] for match in found])
                    return (offsets, *(array.array("q", [match[i] for match in found]) for i in range(1, width)))
                # Matches that start in the overlap lie whole in it.
                with block[owned:] as tail:
                    if of_set:
                        return [n - m for n, m in zip(matcher.count(block), matcher.count(tail))]
                    return matcher.count(block) - matcher.count(tail)


def _tasks(paths, matcher, block_size, scheduler, find):
    if not isinstance(block_size, int) or block_size < 1:
        raise ValueError("block_size must be an int of at least 1")
    paths = [os.fspath(p) for p in paths]
    sizes = dask.compute(*[dask.delayed(_size, pure=True)(p) for p in paths], scheduler=scheduler)
    overlap = _longest(matcher)
    search = dask.delayed(_search_block, pure=True)
    tasks = [[search(matcher, path, start, owned, overlap, find) for start, owned in _blocks(size, block_size, overlap)]
             for path, size in zip(paths, sizes)]
    return paths, dask.compute(*tasks, scheduler=scheduler)


def count_files(paths, pattern, *, block_size=DEFAULT_BLOCK_SIZE, scheduler=None, **options):
    """The number of matches of `pattern` (bytes, a Matcher or a MatcherSet) in each
    file of `paths`, as a list in their order; for a set, each file's is a list of
    one count per pattern. `options` are Matcher's (case, limit, threads); `limit`
    applies to each block."""
    matcher = _matcher(pattern, options)
    _, per_file = _tasks(paths, matcher, block_size, scheduler, find=False)
    if isinstance(matcher, MatcherSet):
        return [[sum(counts) for counts in zip(*blocks)] for blocks in per_file]
    return [sum(blocks) for blocks in per_file]


def find_files(paths, pattern, *, block_size=DEFAULT_BLOCK_SIZE, scheduler=None, **options):
    """Every match of `pattern` (bytes, a Matcher or a MatcherSet) in the files of
    `paths`, as a list of (file, offset, length), or (file, offset, length, index)
    for a set: the file as given, the offset 0-based in bytes, by file in the order
    of `paths`, then by offset, then length, then index."""
    names, per_file = _tasks(paths, _matcher(pattern, options), block_size, scheduler, find=True)
    return [(name, *match) for name, blocks in zip(names, per_file) for columns in blocks for match in zip(*columns)]
