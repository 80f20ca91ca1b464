# What the stub must accept, and the types it must give.
import mmap
from typing import List, Optional, Tuple, assert_type

import gleaner
import gleaner.dask

words = gleaner.Matcher("a?c", case="latin1", limit=None, threads=0)
data = gleaner.Matcher(b"a?c")
assert_type(words.pattern, str)
assert_type(data.pattern, bytes)
assert_type(words.find_all("abc"), List[Tuple[int, int]])
assert_type(data.count(bytearray(b"abc")), int)
assert_type(data.count(memoryview(b"abc")), int)
assert_type(data.count(mmap.mmap(-1, 3)), int)
assert_type(data.limit, Optional[int])
assert_type(data.max_length, Optional[int])
for offset, length, piece in data.finditer(b"abc", with_bytes=True):
    assert_type(piece, bytes)
for offset, length, text in words.finditer("abc", with_bytes=True):
    assert_type(text, str)
for pair in words.finditer("abc"):
    assert_type(pair, Tuple[int, int])
offsets, lengths = data.find_all_arrays(b"abc")
try:
    gleaner.Matcher("*[")
except gleaner.PatternError as error:
    assert_type(error.offset, Optional[int])
    assert_type(error.reason, str)
assert_type(gleaner.dask.count_files(["a"], b"x", block_size=1 << 20, case="ascii"), List[int])
assert_type(gleaner.dask.find_files(["a"], data), List[Tuple[str, int, int]])
rules = gleaner.MatcherSet([b"err", b"warn*[!,#10]"], case="ascii", limit=None, threads=0)
names = gleaner.MatcherSet(["a?c", "b"])
assert_type(rules.patterns, Tuple[bytes, ...])
assert_type(names.find_all("abc"), List[Tuple[int, int, int]])
assert_type(rules.count(mmap.mmap(-1, 3)), List[int])
assert_type(len(rules), int)
for offset, length, index, found in names.finditer("abc", with_bytes=True):
    assert_type(found, str)
for triple in rules.finditer(b"abc"):
    assert_type(triple, Tuple[int, int, int])
offsets, lengths, indexes = rules.find_all_arrays(b"abc")
try:
    gleaner.MatcherSet(["a", "*["])
except gleaner.PatternError as error:
    assert_type(error.index, Optional[int])
assert_type(gleaner.dask.count_files(["a"], rules), List[List[int]])
assert_type(gleaner.dask.find_files(["a"], rules, block_size=1 << 20), List[Tuple[str, int, int, int]])
