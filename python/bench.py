"""Gleaner from Python against the re module, on the texts of the C++ benchmarks.

  python3 bench.py          (make bench runs it when make python has built the module)

Two workloads: the meta tags of a 16 MiB HTML page, where re's leftmost matches
are all the matches there are, and "a?c" over 1 MiB of words, every overlapping
match, which re finds only with a lookahead tried at every offset. Each figure is
the best of a few runs; both sides must give the same matches.
"""
import re
import time

import gleaner

WORDS = ("the there other that this they then with and a about cache active search match every "
         "pattern text page thread where whether mouth theme those bathe clothe of in to is was for "
         "on are as his at be from or one had by word but not what all were we when your can said "
         "use each which she do how their if will up out many some so these would make").split()
META_TAGS = ('<meta name="description" content="', '<META NAME="keywords" CONTENT="',
             '<meta\r\n  property="og:title" content="', '<\r\nmeta http-equiv="refresh" content="',
             '< Meta charset="')


class SeededRandom:
    """The LCG of tests/support/SeededRandom.h, so the texts are the C++ bench's."""

    def __init__(self, seed):
        self.state = seed

    def below(self, n):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (self.state >> 33) % n


def words(rng, count):
    return " ".join(WORDS[rng.below(len(WORDS))] for _ in range(count))


def section(rng):
    """One section of the page, as bench/BenchInputs.cpp writes it."""
    out, kind = "", rng.below(6)
    if kind == 0:
        out += '<div class="note">\r\n'
    elif kind == 1:
        out += META_TAGS[rng.below(len(META_TAGS))] + words(rng, 3) + '">\r\n'
    elif kind == 2:
        out += '<a href="/' + words(rng, 1) + '.html">' + words(rng, 2) + "</a>\r\n"
    out += "<p>" + words(rng, 8 + rng.below(16)) + "</p>\r\n"
    if rng.below(4) == 0:
        out += '<img src="pic.png" alt="' + words(rng, 2) + '">\r\n'
    if rng.below(8) == 0:
        out += '<meta name="x" content="y">\r\n'
    return out


def html_page(size):
    rng = SeededRandom(1)
    head = ('<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<title>Sample</title>\r\n'
            '<meta charset="windows-1252">\r\n</head>\r\n<body>\r\n')
    tail = "</body>\r\n</html>\r\n"
    parts, length = [head], len(head)
    while length + len(tail) < size:
        parts.append(section(rng))
        length += len(parts[-1])
    return ("".join(parts)[: size - len(tail)] + tail).encode("latin-1")


def lowercase_words(size):
    rng = SeededRandom(2)
    parts, length = [], 0
    while length < size:
        parts.append(WORDS[rng.below(len(WORDS))] + " ")
        length += len(parts[-1])
    return "".join(parts)[:size].encode("latin-1")


def best(run, repeats):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        result = run()
        times.append(time.perf_counter() - start)
    return min(times), result


def compare(name, text, pattern, case, theirs, target, repeats):
    """find_all_arrays with one thread and with one per core against `theirs`."""
    theirs_s, found = best(theirs, max(1, repeats // 2))
    print(f"{name}: {len(found)} matches in {len(text) >> 20} MiB; re {theirs_s * 1e3:.1f} ms")
    for threads in (1, 0):
        matcher = gleaner.Matcher(pattern, case=case, threads=threads)
        ours_s, (offsets, lengths) = best(lambda: matcher.find_all_arrays(text), repeats)
        assert list(zip(offsets.tolist(), lengths.tolist())) == found, name
        ratio = theirs_s / ours_s
        print(f"  gleaner, threads={threads}: {ours_s * 1e3:.2f} ms, {ratio:.1f}x re "
              f"(target {target}x: {'met' if ratio >= target else 'missed'})")


def main():
    page = html_page(16 << 20)
    meta_re = re.compile(rb"<[ \r\n]*meta[^>]*>", re.IGNORECASE)
    compare("meta tags, not case-sensitive", page, "<*[ ,#13,#10]meta*[!,>]>", "latin1",
            lambda: [(m.start(), m.end() - m.start()) for m in meta_re.finditer(page)], 3, 5)

    text = lowercase_words(1 << 20)
    axc_re = re.compile(rb"(?=(a.c))", re.DOTALL)
    compare("a?c overlapping", text, "a?c", "exact",
            lambda: [(m.start(1), 3) for m in axc_re.finditer(text)], 100, 20)


if __name__ == "__main__":
    main()
