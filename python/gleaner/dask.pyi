# Types of gleaner.dask.
import os
from typing import Any, Iterable, List, Optional, Tuple, Union

from . import CaseMode, Matcher

DEFAULT_BLOCK_SIZE: int
_Path = Union[str, os.PathLike[str]]

def count_files(paths: Iterable[_Path], pattern: Union[bytes, Matcher[bytes]], *, block_size: int = ...,
                scheduler: Any = ..., case: CaseMode = ..., limit: Optional[int] = ...,
                threads: int = ...) -> List[int]: ...
def find_files(paths: Iterable[_Path], pattern: Union[bytes, Matcher[bytes]], *, block_size: int = ...,
               scheduler: Any = ..., case: CaseMode = ..., limit: Optional[int] = ...,
               threads: int = ...) -> List[Tuple[str, int, int]]: ...
