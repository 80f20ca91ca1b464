"""Gleaner from Python against the re module, on the texts of the C++ benchmarks;
how soon Ctrl-C ends a search; gleaner.dask on a local cluster against one process.

  python3 bench.py          (make bench runs it when make python has built the module)

Against re, two workloads: the meta tags of a 16 MiB HTML page, where re's leftmost
matches are all the matches there are, and "a?c" over 1 MiB of words, every
overlapping match, which re finds only with a lookahead tried at every offset. Each
figure is the best of some runs (200 of a search of a tenth of a millisecond, so that
the best is not one lucky or unlucky run of a few); both sides must give the same matches.
"a?c" is also searched with find_all over the same words as a str of each kind (one, two
and four bytes a character), against re's lookahead and, for the wider kinds, against
the search of the str's UTF-8 bytes with text="utf8".

With GLEANER_BENCH_JSON set, the figures also go to that file as a JSON list of
{"name", "value", "unit", "target"}.
"""
import json
import logging
import mmap
import os
import re
import signal
import tempfile
import threading
import time

import gleaner

FIGURES = []


def figure(name, value, unit, target=None):
    FIGURES.append({"name": name, "value": value, "unit": unit, "target": target})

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


def compare(name, text, pattern, case, theirs, target, repeats, theirs_repeats):
    """find_all_arrays with one thread and with one per CPU the process may use against `theirs`."""
    theirs_s, found = best(theirs, theirs_repeats)
    print(f"{name}: {len(found)} matches in {len(text) >> 20} MiB; re {theirs_s * 1e3:.1f} ms")
    for threads in (1, 0):
        matcher = gleaner.Matcher(pattern, case=case, threads=threads)
        ours_s, (offsets, lengths) = best(lambda: matcher.find_all_arrays(text), repeats)
        assert list(zip(offsets.tolist(), lengths.tolist())) == found, name
        ratio = theirs_s / ours_s
        print(f"  gleaner, threads={threads}: {ours_s * 1e3:.2f} ms, {ratio:.1f}x re "
              f"(target {target}x: {'met' if ratio >= target else 'missed'})")
        figure(f"python: {name}, find_all_arrays, threads={threads}", round(ours_s * 1e3, 3), "ms")
        figure(f"python: {name}, threads={threads}, against re", round(ratio, 2), "x", f">= {target}x")
    figure(f"python: {name}, re", round(theirs_s * 1e3, 3), "ms")


def spiced(text, extra, every=10):
    """`text` (ISO 8859-1 bytes) as a str with `extra` after every `every`-th space, which
    sets the str's kind: one byte a character for "é", two for "€", four for an emoji."""
    parts = text.decode("latin-1").split(" ")
    return " ".join(p + extra if i % every == 0 else p for i, p in enumerate(parts))


def str_kinds(text):
    """"a?c" over the same words as the kinds of str and as bytes: against re's overlapping
    lookahead (the same matches), and a str with characters beyond ISO 8859-1 against the
    search of its UTF-8 bytes with text="utf8" (the same matches, in bytes)."""
    axc = gleaner.Matcher("a?c")
    for kind, extra in (("latin1 str", "\u00e9"), ("ucs2 str", "\u20ac"), ("ucs4 str", "\U0001f600"), ("bytes", None)):
        data = text if extra is None else spiced(text, extra)
        matcher = gleaner.Matcher(b"a?c") if extra is None else axc
        lookahead = re.compile(b"(?=(a.c))" if extra is None else "(?=(a.c))", re.DOTALL)
        theirs_s, found = best(lambda: [(m.start(1), 3) for m in lookahead.finditer(data)], 10)
        ours_s, ours = best(lambda: matcher.find_all(data), 200)
        assert ours == found, kind
        ratio = theirs_s / ours_s
        print(f"a?c over 1 MiB of words, {kind}: {len(found)} matches; find_all {ours_s * 1e3:.3f} ms, "
              f"re {theirs_s * 1e3:.2f} ms, {ratio:.1f}x re (target 20x: {'met' if ratio >= 20 else 'missed'})")
        figure(f"python: a?c overlapping, {kind}, find_all", round(ours_s * 1e3, 3), "ms")
        figure(f"python: a?c overlapping, {kind}, find_all against re", round(ratio, 2), "x", ">= 20x")
        if extra is None or kind == "latin1 str":
            continue
        encoded = data.encode()
        in_bytes = gleaner.Matcher(b"a?c", text="utf8")
        assert len(in_bytes.find_all(encoded)) == len(found)
        for name in ("count", "find_all"):
            search = SEARCHES[name]
            ours_s, _ = best(lambda: search(matcher, data), 200)
            bytes_s, _ = best(lambda: search(in_bytes, encoded), 200)
            ratio = ours_s / bytes_s
            print(f"  {name}: {ours_s * 1e3:.3f} ms, its UTF-8 bytes {bytes_s * 1e3:.3f} ms, {ratio:.2f}x "
                  f"(target 3x: {'met' if ratio <= 3 else 'missed'})")
            figure(f"python: a?c, {kind} {name} against its UTF-8 bytes", round(ratio, 2), "x", "<= 3x")


SEARCHES = {
    "count": lambda m, t: m.count(t),
    "find_all": lambda m, t: m.find_all(t),
    "find_all_arrays": lambda m, t: m.find_all_arrays(t),
    "finditer": lambda m, t: sum(1 for _ in m.finditer(t)),
}


def interrupt_latency(text, pattern, search, after=0.3):
    """Seconds from SIGINT to KeyboardInterrupt, or None when the search ended first."""
    sent = []

    def send():
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(after, send)
    timer.start()
    try:
        search(gleaner.Matcher(pattern), text)
    except KeyboardInterrupt:
        return time.perf_counter() - sent[0]
    finally:
        timer.cancel()
    try:  # the signal may still come; let it end here
        time.sleep(after)
    except KeyboardInterrupt:
        pass
    return None


def ctrl_c():
    """Ctrl-C during searches of a TiB of zeros (mapped, so no memory): "?" matches
    every byte, "?[!,#0]" none. A list of a match at every byte is refused as too
    many matches (it passes the memory budget) before the signal comes."""
    size = 1 << 40
    with mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS, prot=mmap.PROT_READ) as zeros:
        for pattern in (b"?", b"?[!,#0]"):
            for name, search in SEARCHES.items():
                label = f"python: Ctrl-C during {name} {pattern.decode()!r} over 1 TiB"
                try:
                    latency = interrupt_latency(zeros, pattern, search)
                except gleaner.TooManyMatches:
                    print(f"{label}: refused as too many matches before the signal")
                    continue
                if latency is None:
                    print(f"{label}: the search ended before the signal")
                    continue
                print(f"{label}: KeyboardInterrupt after {latency * 1e3:.1f} ms "
                      f"(target 200 ms: {'met' if latency <= 0.2 else 'missed'})")
                figure(label, round(latency * 1e3, 1), "ms", "<= 200 ms")


def dask_files():
    """count_files and find_files over 8 files of 64 MiB, 4 worker processes against
    one process searching the files one after the other."""
    try:
        import distributed

        import gleaner.dask
    except ImportError:
        print("dask: not installed (scripts/install-deps python installs python3-distributed)")
        return
    words = lowercase_words(1 << 20)
    with tempfile.TemporaryDirectory(prefix="gleaner-bench-") as folder:
        paths = []
        for i in range(8):
            paths.append(os.path.join(folder, f"words-{i}.txt"))
            with open(paths[-1], "wb") as f:
                for k in range(64):
                    f.write(words[(i * 64 + k) % 4096:] + words[:(i * 64 + k) % 4096])
        # Many matches to count; for the list, few, so that moving them is not all it measures.
        matchers = {False: gleaner.Matcher(b"th*[!, ]e"), True: gleaner.Matcher(b"whe*[!, ]er")}

        def local(find):
            matcher = matchers[find]
            out = []
            for path in paths:
                with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as text:
                    out.append([(path, o, n) for o, n in matcher.find_all(text)] if find else matcher.count(text))
            return [m for ms in out for m in ms] if find else out

        with distributed.LocalCluster(n_workers=4, threads_per_worker=1, processes=True, dashboard_address=None,
                                      local_directory=folder, silence_logs=logging.ERROR) as cluster, \
                distributed.Client(cluster):
            for find, run in ((False, gleaner.dask.count_files), (True, gleaner.dask.find_files)):
                one_s, expected = best(lambda: local(find), 3)
                cluster_s, found = best(lambda: run(paths, matchers[find]), 3)
                assert found == expected
                name = "find_files" if find else "count_files"
                print(f"dask {name}, 8 files of 64 MiB ({len(found) if find else sum(found)} matches): "
                      f"4 workers {cluster_s:.2f} s, one process {one_s:.2f} s, {one_s / cluster_s:.1f}x")
                figure(f"python: dask {name} 8 x 64 MiB, 4 workers", round(cluster_s, 3), "s")
                figure(f"python: dask {name} 8 x 64 MiB, one process", round(one_s, 3), "s")
                figure(f"python: dask {name} 8 x 64 MiB, 4 workers against one process", round(one_s / cluster_s, 2),
                       "x")


def main():
    page = html_page(16 << 20)
    meta_re = re.compile(rb"<[ \r\n]*meta[^>]*>", re.IGNORECASE)
    compare("meta tags, not case-sensitive", page, b"<*[ ,#13,#10]meta*[!,>]>", "latin1",
            lambda: [(m.start(), m.end() - m.start()) for m in meta_re.finditer(page)], 3, 5, 2)

    text = lowercase_words(1 << 20)
    axc_re = re.compile(rb"(?=(a.c))", re.DOTALL)
    compare("a?c overlapping", text, b"a?c", "exact",
            lambda: [(m.start(1), 3) for m in axc_re.finditer(text)], 90, 200, 10)
    str_kinds(text)

    ctrl_c()
    dask_files()
    if os.environ.get("GLEANER_BENCH_JSON"):
        with open(os.environ["GLEANER_BENCH_JSON"], "w", encoding="utf-8") as f:
            json.dump(FIGURES, f, indent=1)


if __name__ == "__main__":
    main()
