# With NumPy: its arrays go in and come out typed.
import numpy as np
import numpy.typing as npt
from typing import Tuple, assert_type

import gleaner

data = gleaner.Matcher(b"a?c")
assert_type(data.count(np.zeros(4, dtype=np.uint8)), int)
assert_type(data.find_all_arrays(b"abc"), Tuple[npt.NDArray[np.int64], npt.NDArray[np.int64]])
assert_type(gleaner.MatcherSet([b"a"]).find_all_arrays(b"abc"),
            Tuple[npt.NDArray[np.int64], npt.NDArray[np.int64], npt.NDArray[np.int64]])
