# Types of the package gleaner: the extension gleaner._gleaner and its errors.
import mmap
from typing import Iterator, List, Literal, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

# What a search reads: a str (encoded as ISO 8859-1) or an object with the
# buffer protocol, viewed as one contiguous run of bytes.
Data = Union[str, bytes, bytearray, memoryview, mmap.mmap, npt.NDArray[np.uint8]]
CaseMode = Literal["exact", "latin1", "ascii"]

class PatternError(ValueError):
    offset: Optional[int]
    reason: str
    def __init__(self, message: str, offset: Optional[int] = ..., reason: str = ...) -> None: ...

class TooManyMatches(RuntimeError): ...

class MatchIterator(Iterator[Tuple[int, int]]):
    def __iter__(self) -> MatchIterator: ...
    def __next__(self) -> Tuple[int, int]: ...

class Matcher:
    def __init__(
        self,
        pattern: Union[str, bytes],
        *,
        case: CaseMode = "latin1",
        limit: Optional[int] = None,
        threads: int = 1,
    ) -> None: ...
    def find_all(self, data: Data) -> List[Tuple[int, int]]: ...
    def count(self, data: Data) -> int: ...
    def finditer(self, data: Data) -> MatchIterator: ...
    def find_all_arrays(self, data: Data) -> Tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]]: ...
    @property
    def pattern(self) -> bytes: ...
    @property
    def case(self) -> CaseMode: ...
    @property
    def limit(self) -> Optional[int]: ...
    @property
    def threads(self) -> int: ...
