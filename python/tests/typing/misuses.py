# Each line marked "refused" must be a type error; "refused with numpy" only
# where NumPy's types are there (without them a bytes text is Any).
import gleaner
import gleaner.dask

words = gleaner.Matcher("a?c")
data = gleaner.Matcher(b"a?c")
words.count(b"abc")  # refused
data.count("abc")  # refused with numpy
data.find_all(3)  # refused with numpy
gleaner.Matcher(b"a", case="upper")  # refused
gleaner.Matcher(b"a", 1)  # refused
words.finditer("abc", with_bytes=True).__next__()[2].decode()  # refused
gleaner.dask.count_files(["a"], "x")  # refused
gleaner.dask.count_files(["a"], words)  # refused
numbers: gleaner.Matcher[int]  # refused
names = gleaner.MatcherSet(["a", "b"])
rules = gleaner.MatcherSet([b"a", b"b"])
gleaner.MatcherSet(["a", b"b"])  # refused
gleaner.MatcherSet(["a"], text="utf8")  # refused
names.count(b"abc")  # refused
rules.count("abc")  # refused with numpy
rules.count(b"abc")[0].bit_length() + rules.find_all(b"abc")[0][3]  # refused
gleaner.dask.count_files(["a"], names)  # refused
gleaner.dask.count_files(["a"], rules, case="ascii")  # refused
sets: gleaner.MatcherSet[int]  # refused
