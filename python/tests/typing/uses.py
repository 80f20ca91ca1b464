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
