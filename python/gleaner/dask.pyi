# Types of gleaner.dask.
import os
from typing import Any, Iterable, List, Optional, Tuple, Union, overload

from . import CaseMode, Matcher, MatcherSet

DEFAULT_BLOCK_SIZE: int
_Path = Union[str, os.PathLike[str]]

@overload
def count_files(paths: Iterable[_Path], pattern: Union[bytes, Matcher[bytes]], *, block_size: int = ...,
                scheduler: Any = ..., case: CaseMode = ..., limit: Optional[int] = ...,
                threads: int = ...) -> List[int]: ...
@overload
def count_files(paths: Iterable[_Path], pattern: MatcherSet[bytes], *, block_size: int = ...,
                scheduler: Any = ...) -> List[List[int]]: ...
@overload
def find_files(paths: Iterable[_Path], pattern: Union[bytes, Matcher[bytes]], *, block_size: int = ...,
               scheduler: Any = ..., case: CaseMode = ..., limit: Optional[int] = ...,
               threads: int = ...) -> List[Tuple[str, int, int]]: ...
@overload
def find_files(paths: Iterable[_Path], pattern: MatcherSet[bytes], *, block_size: int = ...,
               scheduler: Any = ...) -> List[Tuple[str, int, int, int]]: ...
