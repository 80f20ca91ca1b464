#!/usr/bin/env python3
"""Writes bench/RESULTS.md from one run of the benchmark program.

  make_results.py BENCH_JSON [--python PYTHON_JSON] [--output RESULTS.md]

BENCH_JSON is what gleaner-bench writes with --benchmark_out_format=json.
PYTHON_JSON, when given and present, is what python/bench.py writes to
$GLEANER_BENCH_JSON: a list of {"name", "value", "unit", "target"}, where
target is a comparison such as "<= 0.2" or ">= 3" in the value's unit (or
null). Every figure in the output comes from these files or from /proc;
the targets are checked here, against the rows they name.
"""
import argparse
import json
import os
import re
import sys

SUFFIXES = re.compile(r"(/iterations:\d+|/manual_time|/real_time|/repeats:\d+)+$")
THREADS = re.compile(r"^t(\d+)$")


# ---------------------------------------------------------------- the rows

class Row:
    """One benchmark: its time in seconds, or the reason it has none."""

    def __init__(self, entry):
        self.name = SUFFIXES.sub("", entry["name"])
        self.error = entry.get("error_message") if entry.get("error_occurred") else None
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry.get("time_unit", "ns")]
        self.seconds = None if self.error else entry["real_time"] * scale
        self.counters = {k: v for k, v in entry.items() if isinstance(v, (int, float))}

    def counter(self, key):
        return self.counters.get(key)


def load_rows(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    rows = {}
    for entry in data.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration":
            continue
        row = Row(entry)
        # Of a row's repetitions, the quickest: what the machine let it do.
        kept = rows.get(row.name)
        if kept is None or (row.seconds is not None and (kept.seconds is None or row.seconds < kept.seconds)):
            rows[row.name] = row
    return data.get("context", {}), rows


def split_name(name):
    """(workload, engine, threads): the engine is the last part, or the last
    two when they end in a thread count ("count/t8")."""
    parts = name.split("/")
    threads = None
    if len(parts) > 2 and THREADS.match(parts[-1]):
        threads = int(THREADS.match(parts[-1]).group(1))
        parts = parts[:-1]
    return "/".join(parts[:-1]), parts[-1], threads


# ---------------------------------------------------------------- numbers

def sig(x):
    """A number with about three significant digits, thousands grouped."""
    if x is None:
        return "–"
    a = abs(x)
    if a == 0:
        return "0"
    if a >= 100:
        return f"{x:,.0f}"
    if a >= 10:
        return f"{x:.1f}"
    if a >= 1:
        return f"{x:.2f}"
    return f"{x:.3g}"


def count_text(x):
    if x is None:
        return "–"
    x = float(x)
    if x >= 1e9:
        return f"{x / 1e9:.3g} billion"
    if x >= 1e7:
        return f"{x / 1e6:.3g} million"
    return f"{int(round(x)):,}"


def time_cell(row, unit):
    if row is None:
        return "–"
    if row.error:
        return row.error
    return sig(row.seconds / unit)


def ratio_text(x):
    return "–" if x is None else f"{x:.2f}×"


def escape(text):
    """Plain table text: no emphasis, no cell breaks."""
    return text.replace("|", "\\|").replace("*", "\\*")


def code(text):
    """A code span in a table: only the cell separator needs its backslash."""
    return "`" + text.replace("|", "\\|") + "`"


# ---------------------------------------------------------------- machine

def read_proc(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def machine_lines(context):
    cpuinfo = read_proc("/proc/cpuinfo")
    models = re.findall(r"^model name\s*:\s*(.*)$", cpuinfo, re.M)
    meminfo = read_proc("/proc/meminfo")
    mem = re.search(r"^MemTotal:\s*(\d+) kB", meminfo, re.M)
    try:
        usable = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        usable = None
    lines = []
    cpu = models[0] if models else "unknown CPU"
    mhz = context.get("mhz_per_cpu")
    lines.append(f"- **Machine:** {len(models) or context.get('num_cpus', '?')} × {cpu}"
                 + (f" at {mhz / 1000:.2f} GHz" if mhz else "")
                 + (f", {usable} usable by this process" if usable else "")
                 + (f", {int(mem.group(1)) / (1 << 20):.1f} GiB of memory" if mem else "") + ".")
    caches = [c for c in context.get("caches", []) if c.get("type") in ("Unified", "Data")]
    if caches:
        lines.append("- **Caches:** " + ", ".join(
            f"L{c['level']} {c['size'] >> 10} KiB" + (f" shared by {c['num_sharing']}" if c.get("num_sharing", 1) > 1
                                                     else " per core") for c in caches) + ".")
    load = context.get("load_avg")
    if load:
        lines.append(f"- **Load at the start:** {load[0]:.2f} {load[1]:.2f} {load[2]:.2f} (1, 5, 15 minutes)."
                     " The machine may be shared; rows taken at a high load are noisy, and ratios of"
                     " rows taken close together are steadier than absolute times.")
    if context.get("date"):
        lines.append(f"- **Date:** {context['date']} by the machine's clock.")
    build = [context.get(k) for k in ("gleaner_build", "compiler", "pcre2", "hyperscan")]
    build_text = ", ".join(b for b in build if b)
    lib = context.get("library_build_type")
    if lib:
        build_text += (", " if build_text else "") + f"Google Benchmark library built as {lib}"
    if build_text:
        lines.append(f"- **Build:** {build_text}.")
    return lines


# ---------------------------------------------------------------- tables

ENGINE_ORDER = ["count", "forEach", "findAll", "gleaner", "automatic-count-only", "span-count-only",
                "component-findFirst", "component-findFirst-handler", "pcre2-dfa-unanchored",
                "pcre2-dfa-anchored", "pcre2-jit-leftmost", "hyperscan", "reference", "memchr-floor",
                "vector-fill-floor", "vector-fill-floor-16B", "memchr-scan", "-j1", "-j8", "file", "pipe",
                "pipe-floor"]
ENGINE_TITLES = {"gleaner": "findAll", "automatic-count-only": "automatic", "span-count-only": "span",
                 "component-findFirst": "component", "component-findFirst-handler": "component + handler",
                 "pcre2-dfa-unanchored": "PCRE2 DFA", "pcre2-dfa-anchored": "PCRE2 DFA anchored",
                 "pcre2-jit-leftmost": "PCRE2 JIT leftmost", "hyperscan": "Hyperscan",
                 "memchr-floor": "memchr", "vector-fill-floor": "fill 8 B", "vector-fill-floor-16B": "fill 16 B",
                 "memchr-scan": "memchr, whole text", "pipe-floor": "wc -c, same pipe"}
# Engines of the peers' table; every other engine goes in Gleaner's.
PEERS = {"pcre2-dfa-unanchored", "pcre2-dfa-anchored", "pcre2-jit-leftmost", "reference", "memchr-floor",
         "vector-fill-floor", "vector-fill-floor-16B", "memchr-scan"}
PRIMARY = ["count", "forEach", "findAll", "gleaner", "file", "pipe", "-j1"]


def engine_key(engine):
    return ENGINE_ORDER.index(engine) if engine in ENGINE_ORDER else len(ENGINE_ORDER)


def group_rows(rows, groups):
    """{workload: {engine: row}} for the rows whose first part is in `groups`,
    in the order of the run."""
    table = {}
    for name, row in rows.items():
        workload, engine, threads = split_name(name)
        if workload.split("/")[0] not in groups or threads is not None:
            continue
        table.setdefault(workload, {})[engine] = row
    return table


def matches_of(engines):
    for engine in PRIMARY + list(engines):
        row = engines.get(engine)
        if row and row.counter("matches") is not None:
            return row.counter("matches")
    return None


def side_by_side(rows, groups, unit, unit_name, peak=False, only=None, leave=None):
    """A table of `groups`' workloads against their engines (those of `only`
    when given, all but those of `leave`, and Hyperscan), with the Gleaner
    row against Hyperscan's."""
    table = group_rows(rows, groups)
    if only is not None or leave is not None:
        def keep(engine):
            return engine == "hyperscan" or ((only is None or engine in only) and engine not in (leave or ()))
        table = {w: {e: r for e, r in cols.items() if keep(e)} for w, cols in table.items()}
        table = {w: cols for w, cols in table.items() if set(cols) - {"hyperscan"}}
    if not table:
        return []
    engines = sorted({e for cols in table.values() for e in cols}, key=engine_key)
    head = ["Workload (matches)"] + [ENGINE_TITLES.get(e, e) for e in engines]
    with_ratio = "hyperscan" in engines and any(e in PRIMARY for e in engines)
    if with_ratio:
        head.append("Gleaner / Hyperscan")
    if peak:
        head.append("peak MiB")
    out = [f"Times in {unit_name} per search.", "", "| " + " | ".join(head) + " |",
           "|" + "---|" * len(head)]
    for workload, cols in table.items():
        cells = [f"{escape(workload)} ({count_text(matches_of(cols))})"]
        cells += [time_cell(cols.get(e), unit) for e in engines]
        primary = next((cols[e] for e in PRIMARY if e in cols), None)
        if with_ratio:
            hs = cols.get("hyperscan")
            cells.append(ratio_text(primary.seconds / hs.seconds)
                         if primary and hs and primary.seconds and hs.seconds else "–")
        if peak:
            cells.append(sig(primary.counter("peak_MiB")) if primary and not primary.error else "–")
        out.append("| " + " | ".join(cells) + " |")
    return out


def threads_table(rows):
    table = {}
    hyperscan = {}
    for name, row in rows.items():
        workload, engine, threads = split_name(name)
        if not workload.startswith("threads/"):
            continue
        if engine == "hyperscan":
            hyperscan[workload] = row
        elif threads is not None:
            table.setdefault((workload, engine), {})[threads] = row
    if not table:
        return []
    counts = sorted({t for cols in table.values() for t in cols})
    head = ["Search (matches)"] + [f"{t} thread{'s' if t > 1 else ''}" for t in counts] + \
           [f"{counts[-1]} against 1", "Hyperscan, 1 thread"]
    out = ["Wall-clock ms per search, `Matcher` with `threads` = N.", "",
           "| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for (workload, how), cols in table.items():
        found = next((r.counter("matches") for r in cols.values() if r.counter("matches") is not None), None)
        cells = [f"{escape(workload)}, `{how}` ({count_text(found)})"]
        cells += [time_cell(cols.get(t), 1e-3) for t in counts]
        one, last = cols.get(1), cols.get(counts[-1])
        cells.append(ratio_text(one.seconds / last.seconds) if one and last and one.seconds and last.seconds
                     else "–")
        cells.append(time_cell(hyperscan.get(workload), 1e-3))
        out.append("| " + " | ".join(cells) + " |")
    return out


def flat_table(rows, group, unit, unit_name):
    """One line a row, with its own peak memory: for rows that differ in
    their options rather than their engine."""
    out = []
    for name, row in rows.items():
        if name.split("/")[0] != group:
            continue
        workload, engine, _ = split_name(name)
        peak = row.counter("peak_MiB")
        out.append(f"| {escape(workload[len(group) + 1:])}, {escape(engine)} | {time_cell(row, unit)} | "
                   f"{'–' if row.error or peak is None else sig(peak)} | {count_text(row.counter('matches'))} |")
    if not out:
        return []
    return [f"| Run | {unit_name} | Peak resident MiB | Matches |", "|---|---|---|---|"] + out


def memory_table(rows):
    out = []
    for name, row in rows.items():
        per = row.counter("peak_B/match")
        if per and not row.error:
            workload, engine, _ = split_name(name)
            out.append(f"| {escape(workload)} | {ENGINE_TITLES.get(engine, engine)} | "
                       f"{count_text(row.counter('matches'))} | {sig(row.counter('peak_MiB'))} | {sig(per)} |")
    if not out:
        return []
    return ["Peak resident growth of one search (from `VmHWM` after resetting it).", "",
            "| Workload | Search | Matches | Peak MiB | Bytes a match |", "|---|---|---|---|---|"] + out


SET_WORKLOADS = [("100", "64MiB"), ("1000", "64MiB"), ("10000", "16MiB")]
KEYLESS = 100  # patterns of the family without a key


def set_workload(patterns, size):
    return f"sets/{patterns} patterns/{size}"


def quotient(a, b):
    """t(a) / t(b) as a table cell."""
    return ratio_text(a.seconds / b.seconds) if a and b and a.seconds and b.seconds else "–"


def sets_table(rows):
    """Each set's workload against Hyperscan's multi-pattern scan, its own
    8 threads and its patterns' Matchers one after another."""
    table = {}
    for name, row in rows.items():
        workload, engine, threads = split_name(name)
        if workload.split("/")[0] == "sets":
            table.setdefault(workload, {})[engine if threads is None else f"{engine}/t{threads}"] = row
    if not table:
        return []
    out = ["Wall-clock ms per search over text of words drawn from the patterns' vocabulary; `count` is"
           " `MatcherSet::count`, \"Matchers\" one `Matcher` a pattern, each counting, one after another;"
           " Hyperscan reports match ends only;"
           " `findAll` lists them, the Matchers each with their own `findAll`.", "",
           "| Workload (matches) | `count`, 1 thread | `count`, 8 threads | 8 against 1 | Matchers | Hyperscan"
           " multi | Gleaner / Hyperscan | Matchers / `count` | `findAll`, 1 thread | Matchers' `findAll` |",
           "|---|---|---|---|---|---|---|---|---|---|"]
    for workload, cols in table.items():
        one, eight, each, hs, listed, eachListed = (
            cols.get(k) for k in ("count/t1", "count/t8", "matchers", "hyperscan", "findAll/t1", "matchers-findAll"))
        searches = (one, eight, each, listed, eachListed)
        found = next((r.counter("matches") for r in searches if r and r.counter("matches") is not None), None)
        cells = [f"{escape(workload[len('sets/'):])} ({count_text(found)})"]
        # A search that counts otherwise than the first is wrong, whatever its time.
        timed = [time_cell(r, 1e-3) for r in searches]
        for k, r in enumerate(searches):
            if r and not r.error and r.counter("matches") not in (None, found):
                timed[k] += f" (counts {count_text(r.counter('matches'))})"
        cells += timed[:2] + [quotient(one, eight), timed[2], time_cell(hs, 1e-3)]
        cells += [quotient(one, hs), quotient(each, one), timed[3], timed[4]]
        out.append("| " + " | ".join(cells) + " |")
    return out


def set_compile_table(rows):
    out = []
    for name, row in rows.items():
        workload, engine, _ = split_name(name)
        if workload.split("/")[0] != "set-compile" or engine != "MatcherSet":
            continue
        hs = rows.get(f"{workload}/hs_compile_multi")
        per = None if row.error else row.counter("B/pattern")
        peak = None if row.error else row.counter("peak_MiB")
        out.append(f"| {escape(workload[len('set-compile/'):])} | {time_cell(row, 1e-3)} | {time_cell(hs, 1e-3)} |"
                   f" {quotient(row, hs)} | {sig(per)} | {sig(peak)} |")
    if not out:
        return []
    return ["Wall-clock ms of one compile: the `MatcherSet` constructor, and `hs_compile_multi` alone. Bytes a"
            " pattern: the resident growth while the first set built is held, over its patterns; peak: the"
            " resident growth at the height of that build.", "",
            "| Patterns | `MatcherSet` | `hs_compile_multi` | `MatcherSet` / Hyperscan | Bytes a pattern |"
            " Peak MiB |", "|---|---|---|---|---|---|"] + out


# ---------------------------------------------------------------- targets

class Targets:
    """Checks each target against the rows it names. A missing row gives no
    line; a row without a time (over its cap, failed) is not met."""

    def __init__(self, rows):
        self.rows = rows
        self.lines = []

    def row(self, name):
        return self.rows.get(name)

    def add(self, target, figure, met):
        verdict = "met" if met else "not met"
        self.lines.append(f"| {target} | {figure} | {verdict} |")

    def ratio(self, a, b):
        """t(a) / t(b) and a text for it; (None, why) when one has no time."""
        ra, rb = self.row(a), self.row(b)
        if ra is None or rb is None:
            return None, None
        for r in (ra, rb):
            if r.error:
                return None, escape(f"{split_name(r.name)[0]} {split_name(r.name)[1]}: {r.error}")
        if not rb.seconds:
            return None, "no time"
        return ra.seconds / rb.seconds, None

    def at_most(self, target, pairs, limit, labels=None):
        """Every t(a)/t(b) of `pairs` at most `limit`."""
        figures, met, seen = [], True, False
        for k, (a, b) in enumerate(pairs):
            value, why = self.ratio(a, b)
            if value is None and why is None:
                continue
            seen = True
            label = f"{labels[k]} " if labels else ""
            if value is None:
                figures.append(label + why)
                met = False
            else:
                figures.append(label + f"{value:.2f}")
                met = met and value <= limit
        if seen:
            self.add(target, "; ".join(figures), met)

    def at_most_either(self, target, choices):
        """Met where any (a, b, limit, label) of `choices` has t(a)/t(b) at most its limit."""
        figures, met, seen = [], False, False
        for a, b, limit, label in choices:
            value, why = self.ratio(a, b)
            if value is None and why is None:
                continue
            seen = True
            figures.append(f"{label} {why if value is None else f'{value:.2f}'}")
            met = met or (value is not None and value <= limit)
        if seen:
            self.add(target, "; ".join(figures), met)

    def growth_against(self, target, ours, floor, limit):
        """t(ours[0])/t(ours[1]) at most `limit` times t(floor[0])/t(floor[1])."""
        grown, why = self.ratio(*ours)
        floor_grown, floor_why = self.ratio(*floor)
        if grown is None and why is None:
            return
        if grown is None or floor_grown is None:
            self.add(target, why or floor_why or "no floor", False)
            return
        value = grown / floor_grown
        self.add(target, f"{grown:.2f} against {floor_grown:.2f}: {value:.2f}", value <= limit)

    def at_least(self, target, a, b, limit):
        value, why = self.ratio(a, b)
        if value is None and why is None:
            return
        self.add(target, why if value is None else f"{value:.2f}", value is not None and value >= limit)

    def counter_at_most(self, target, name, key, limit):
        r = self.row(name)
        if r is None:
            return
        if r.error:
            self.add(target, r.error, False)
        else:
            value = r.counter(key)
            self.add(target, sig(value), value is not None and value <= limit)

    def spread(self, target, names, limit):
        found = [self.row(n) for n in names if self.row(n) is not None]
        if not found:
            return
        failed = [r for r in found if r.error]
        if failed:
            self.add(target, "; ".join(escape(f"{split_name(r.name)[0]}: {r.error}") for r in failed), False)
            return
        times = [r.seconds for r in found]
        value = max(times) / min(times)
        self.add(target, f"slowest / fastest = {value:.2f}", value <= limit)

    def stated(self, target, name, figure):
        """A figure that has no limit, only to be given: "stated" where the
        row ran, with `figure(row)` its text."""
        r = self.row(name)
        if r is None:
            return
        if r.error:
            self.add(target, escape(r.error), False)
            return
        self.lines.append(f"| {target} | {figure(r)} | stated |")

    def stated_ratio(self, target, a, b, figure):
        """t(a) / t(b), a figure without a limit: "stated" where both rows
        ran, with `figure(ratio, row a, row b)` its text."""
        value, why = self.ratio(a, b)
        if value is None and why is None:
            return
        if value is None:
            self.add(target, why, False)
            return
        self.lines.append(f"| {target} | {figure(value, self.row(a), self.row(b))} | stated |")

    def speedup_on_free_cores(self, target, name, threads, least):
        """t(1 thread) / t(`threads`) at least `least`; "n/a" where fewer
        cores than `threads` were free when the many-thread row began."""
        one, many = self.row(f"{name}/t1"), self.row(f"{name}/t{threads}")
        if one is None or many is None:
            return
        free = many.counter("free_cores")
        if free is not None and free < threads:
            self.lines.append(f"| {target} | {free:.0f} free cores | n/a |")
            return
        self.at_least(target, f"{name}/t1", f"{name}/t{threads}", least)
    def counter_max(self, target, prefix, key, limit):
        """The largest `key` of the rows named from `prefix`, at most `limit`."""
        found = [r for name, r in self.rows.items() if name.startswith(prefix)]
        if not found:
            return
        failed = [r for r in found if r.error or r.counter(key) is None]
        if failed:
            self.add(target, "; ".join(escape(f"{split_name(r.name)[0]}: {r.error or 'no ' + key}") for r in failed),
                     False)
            return
        worst = max(found, key=lambda r: r.counter(key))
        value = worst.counter(key)
        self.add(target, f"{len(found)} cases, at most {value:.2f} ({escape(split_name(worst.name)[0])})",
                 value <= limit)

    def spread_per_byte(self, target, names, limit):
        """The slowest of `names` per byte against the quickest, at most `limit`."""
        found = [self.row(n) for n in names if self.row(n) is not None]
        if not found:
            return
        failed = [r for r in found if r.error or not r.counter("bytes_per_second")]
        if failed:
            self.add(target, "; ".join(escape(f"{split_name(r.name)[0]}: {r.error or 'no rate'}") for r in failed),
                     False)
            return
        per_byte = [1e9 / r.counter("bytes_per_second") for r in found]
        value = max(per_byte) / min(per_byte)
        figures = ", ".join(f"{x:.2f}" for x in per_byte)
        self.add(target, f"ns a byte {figures}: slowest / fastest = {value:.2f}", value <= limit)

    def threads(self, workload, how, eight_at_least):
        rows = {t: self.row(f"{workload}/{how}/t{t}") for t in (1, 2, 4, 8)}
        if rows[1] is None:
            return
        target = (f"{escape(workload[len('threads/'):])}, `{how}`: 2, 4, 8 threads faster than 1;"
                  f" 8 threads ≥ {eight_at_least}×")
        failed = [f"{t}: {r.error}" for t, r in rows.items() if r is not None and r.error]
        if failed:
            self.add(target, "; ".join(failed), False)
            return
        speedups = {t: rows[1].seconds / r.seconds for t, r in rows.items() if t > 1 and r is not None}
        figure = ", ".join(f"{t}: {s:.2f}×" for t, s in speedups.items())
        met = all(s > 1 for s in speedups.values()) and speedups.get(8, 0) >= eight_at_least
        self.add(target, figure, met)


def check_targets(rows, python_items):
    t = Targets(rows)
    for size in ("64KiB", "1MiB", "16MiB"):
        t.at_most(f"Demo pattern, HTML page {size}, 1 thread: `count` ≤ 1.0× Hyperscan",
                  [(f"html-meta/{size}/count", f"html-meta/{size}/hyperscan")], 1.0)
    t.at_most("Demo pattern, 16 MiB of pages with meta tags in their heads and near misses: `count` ≤ 1.0× Hyperscan",
              [("pages-heads/16MiB/count", "pages-heads/16MiB/hyperscan")], 1.0)
    t.at_most("`th*[a-z]e`, 1 MiB of words of English letters: `count` ≤ 1.2× Hyperscan",
              [("english-1MiB/th*[a-z]e/count", "english-1MiB/th*[a-z]e/hyperscan")], 1.2)
    for pattern in ("a*b", "a*bb", "*b", 'href*.pdf"'):
        t.at_most_either(f"Nothing found, {code(pattern)}, 64 KiB: `count` ≤ 1.5× Hyperscan, or ≤ 2× glibc `memchr`"
                         " over the same text",
                         [(f"none/{pattern}/64KiB/count", f"none/{pattern}/64KiB/hyperscan", 1.5, "Hyperscan"),
                          (f"none/{pattern}/64KiB/count", f"none/{pattern}/64KiB/memchr-scan", 2, "memchr")])
        sizes = ("256KiB", "16MiB")
        t.at_most(f"Nothing found, {code(pattern)}: `count` ≤ 1.5× Hyperscan at 256 KiB, 16 MiB",
                  [(f"none/{pattern}/{s}/count", f"none/{pattern}/{s}/hyperscan") for s in sizes], 1.5,
                  labels=sizes)
    growth = ["log error*timeout", "ee*zq away from samples", "163-byte literal over {a,b}",
              "bbbaba*b*[!,b]bbbaba over 95% a", "a*b forEach over a+bc", "aabaaa*a*[!,b]ababab over 90% a"]
    for shape in growth:
        how = "forEach" if "forEach" in shape else "count"
        t.at_most(f"Growth, {escape(shape)}, 1 thread: t(64 MiB) / t(16 MiB) ≤ 5",
                  [(f"growth/{shape}/64MiB/{how}", f"growth/{shape}/16MiB/{how}")], 5)
    for pattern in ("*[!,#10]?", "*[a-z]?", "?*[!,#10]"):
        t.at_most(f"Lines, {code(pattern)}: t(64 MiB) / t(16 MiB) ≤ 5",
                  [(f"lines/{pattern}/64MiB/count", f"lines/{pattern}/16MiB/count")], 5)
    t.spread("Fixed runs `a` + k × `?` + `b`, k = 30, 62, 63, 200, over 32 MiB: within 2× of each other",
             [f"fixed-run/a+{k}?+b/32MiB/count" for k in (30, 62, 63, 200)], 2)
    t.at_most("Equivalent patterns, over 80,000 x: t(`(*?)` × 8,000) / t(`?` × 8,000 then `*`) ≤ 1.5",
              [("equivalent/(*?) x 8000 over x/80000B/count",
                "equivalent/? x 8000 then * over x/80000B/count")], 1.5)
    cliff = "cliff/70-byte literal *[a]a over {a,b}"
    t.spread_per_byte(f"{escape(cliff[len('cliff/'):])}, `count` at 4,000,000 B, 4 MiB, 4,500,000 B, 8 MiB, 16 MiB:"
                      " ns a byte within 2× of each other",
                      [f"{cliff}/{size}/count" for size in ("4000000B", "4MiB", "4500000B", "8MiB", "16MiB")], 2)
    for pattern in ("ab*[c]cc", "ad*[a,c]ab"):
        shape = f"cliff/{pattern} over a-d"
        t.at_most(f"{code(pattern)} over random a–d text, `count`: growth ≤ 5× each step, 1 → 4 → 16 MiB",
                  [(f"{shape}/4MiB/count", f"{shape}/1MiB/count"), (f"{shape}/16MiB/count", f"{shape}/4MiB/count")],
                  5, labels=("1 → 4", "4 → 16"))
    t.at_most("`error*timeout`, log: t(1 GiB) / t(128 MiB) ≤ 9",
              [("big/log error*timeout/1GiB/count", "big/log error*timeout/128MiB/count")], 9)
    t.at_most("`error*timeout`, 1 GiB log, 1 thread: a `forEach` that stops at its first match ≤ 0.02× the full `count`",
              [("big/log error*timeout/1GiB/forEach-first", "big/log error*timeout/1GiB/count")], 0.02)
    t.counter_at_most("`error*timeout`, 1 GiB log: working memory beside the text ≤ 300 MiB (peak MiB)",
                      "big/log error*timeout/1GiB/count", "peak_MiB", 300)
    for workload in ("threads/html meta/256MiB", "threads/log error*timeout/256MiB"):
        for how, least in (("count", 5), ("findAll", 5), ("forEach", 3)):
            t.threads(workload, how, least)
    t.speedup_on_free_cores("`aabaaa*a*[!,b]ababab` over 64 MiB of 90 % a, `count`: 8 threads ≥ 5× faster than 1",
                            "threads/aabaaa*a*[!,b]ababab over 90% a/64MiB/count", 8, 5)
    for workload, label in (("html-tags/256KiB", "`<*>` over 256 KiB"), ("star/4KiB", "`*` over 4 KiB"),
                            ("run-a3000/*a*a*a*", "`*a*a*a*` over 3000 a")):
        t.at_most(f"Output-bound, {label}: component ≤ 2.5× the 8-byte fill",
                  [(f"{workload}/component-findFirst", f"{workload}/vector-fill-floor")], 2.5)
        t.at_most(f"Output-bound, {label}: `findAll` ≤ 2× the 16-byte fill",
                  [(f"{workload}/gleaner", f"{workload}/vector-fill-floor-16B")], 2)
    for workload, label in (("installed-html-tags/256KiB", "installed HTML pages"),
                            ("generated-html-tags/256KiB", "a generated page (no installed HTML pages)")):
        t.at_most(f"Output-bound, `<*>` over 256 KiB of {label}: `findAll` ≤ 3× the 16-byte fill",
                  [(f"{workload}/gleaner", f"{workload}/vector-fill-floor-16B")], 3)
    t.at_most("Output-bound, `*a*a*a*`, component: t(3000 a) / t(1000 a) ≤ 12",
              [("run-a3000/*a*a*a*/component-findFirst", "run-a1000/*a*a*a*/component-findFirst")], 12)
    t.growth_against("Output-bound, `*a*a*a*`, `findAll`: its growth t(3000 a) / t(1000 a) ≤ 1.3× the 16-byte"
                     " fill's own growth in the same run",
                     ("run-a3000/*a*a*a*/gleaner", "run-a1000/*a*a*a*/gleaner"),
                     ("run-a3000/*a*a*a*/vector-fill-floor-16B", "run-a1000/*a*a*a*/vector-fill-floor-16B"), 1.3)
    t.at_least("find-all `-c -i`, demo pattern, 512 MiB of HTML: `-j8` ≥ 4× faster than `-j1`",
               "find-all/html 512MiB -c -i meta/-j1", "find-all/html 512MiB -c -i meta/-j8", 4)
    early = [f"find-all/log 1GiB early {pattern}/{how}"
             for pattern in ("error*timeout", "error*[!,#10]timeout") for how in ("-q", "-l", "-m 1", "head")]
    t.at_most("find-all `-q`, `-l`, `-m 1` and `| head -n 1` of `error*timeout` and `error*[!,#10]timeout`, 1 GiB log"
              " whose first match ends in its first 100 KiB: each ≤ 0.2× `-j1 -c error` over the same file",
              [(row, "find-all/log 1GiB -c error/-j1") for row in early], 0.2,
              labels=[row.split("early ")[1] for row in early])
    t.counter_at_most("find-all `-c`, 1 GiB piped in, bounded pattern: peak resident ≤ 64 MiB (MiB)",
                      "find-all/log 1GiB -c err?r/pipe", "peak_MiB", 64)
    t.at_most("find-all `-c`, 1 GiB piped in: time ≤ 1.3× `wc -c` of the same bytes through the same pipe",
              [("find-all/log 1GiB -c err?r/pipe", "find-all/log 1GiB -c err?r/pipe-floor")], 1.3)
    for pattern in ("e?t", "?[à-ÿ]?", "<*[!,>]>"):
        t.at_most(f"UTF-8, {code(pattern)}, 16 MiB, 10 % beyond ASCII: UTF-8 mode ≤ 2× bytes mode",
                  [(f"utf8/{pattern}/16MiB/utf8", f"utf8/{pattern}/16MiB/bytes")], 2)
        t.at_most(f"UTF-8, {code(pattern)}, 16 MiB: `CaseMode::unicode` ≤ 1.5× exact",
                  [(f"utf8/{pattern}/16MiB/unicode", f"utf8/{pattern}/16MiB/utf8")], 1.5)
    t.counter_max("Seeded random patterns × texts, 64 KiB to 4.5 MiB: the planner ≤ 3× the fastest engine alone",
                  "planner-set/", "ratio", 3)
    for patterns, size in SET_WORKLOADS:
        workload = set_workload(patterns, size)
        label = f"{int(patterns):,} patterns over {size[:-3]} MiB of words"
        t.at_most(f"Pattern sets, {label}, 1 thread: `MatcherSet::count` ≤ 1.0× Hyperscan's multi-pattern scan",
                  [(f"{workload}/count/t1", f"{workload}/hyperscan")], 1.0)
        if patterns == "1000":
            t.at_least(f"Pattern sets, {label}: `MatcherSet::count` ≥ 20× faster than one `Matcher` after another",
                       f"{workload}/matchers", f"{workload}/count/t1", 20)
        t.speedup_on_free_cores(f"Pattern sets, {label}, `count`: 8 threads ≥ 5× faster than 1",
                                f"{workload}/count", 8, 5)
    few = set_workload("10", "64MiB")
    t.at_most("Pattern sets, 10 patterns over 64 MiB of words, 1 thread: `count` and `findAll` ≤ 1.2× one `Matcher`"
              " after another",
              [(f"{few}/count/t1", f"{few}/matchers"), (f"{few}/findAll/t1", f"{few}/matchers-findAll")], 1.2,
              labels=["count", "findAll"])
    dozens = set_workload("30", "64MiB")
    t.stated_ratio("Pattern sets, 30 patterns over 64 MiB of words, 1 thread: `MatcherSet::count` against one"
                   " `Matcher` after another",
                   f"{dozens}/matchers", f"{dozens}/count/t1",
                   lambda x, each, one: f"speed-up {x:.2f}× (set {time_cell(one, 1e-3)} ms, Matchers"
                                        f" {time_cell(each, 1e-3)} ms)")
    hundred = set_workload("100", "64MiB")
    t.at_most("Pattern sets, 100 patterns over 64 MiB of words, 1 thread: `findAll` ≤ 1.5× `count`",
              [(f"{hundred}/findAll/t1", f"{hundred}/count/t1")], 1.5)
    keyless = set_workload(f"keyless {KEYLESS}", "16MiB")
    mixed = set_workload(f"1000 + {KEYLESS} keyless", "64MiB")
    t.stated_ratio(f"Pattern sets, {KEYLESS} keyless patterns over 16 MiB of words, 1 thread: `MatcherSet::count`"
                   " against one `Matcher` after another",
                   f"{keyless}/matchers", f"{keyless}/count/t1",
                   lambda x, each, one: f"speed-up {x:.2f}× (set {time_cell(one, 1e-3)} ms, Matchers"
                                        f" {time_cell(each, 1e-3)} ms)")
    t.stated_ratio(f"Pattern sets, 1,000 patterns and {KEYLESS} keyless over 64 MiB of words, 1 thread: `count`"
                   " against the 1,000 alone",
                   f"{mixed}/count/t1", set_workload("1000", "64MiB") + "/count/t1",
                   lambda x, both, alone: f"{x:.2f}× ({time_cell(both, 1e-3)} ms against"
                                          f" {time_cell(alone, 1e-3)} ms)")
    t.at_most("Compile of 10,000 patterns: `MatcherSet` ≤ 0.2× `hs_compile_multi`",
              [("set-compile/10000 patterns/MatcherSet", "set-compile/10000 patterns/hs_compile_multi")], 0.2)
    t.stated("The memory a pattern costs: the heap a 10,000-pattern set holds, over 10,000",
             "set-compile/10000 patterns/MatcherSet",
             lambda r: f"{sig(r.counter('B/pattern'))} bytes a pattern"
                       f" (peak of the build {sig(r.counter('peak_MiB'))} MiB)")
    for item in python_items:
        check_python(t, item)
    return t.lines


# A comparison, with the value's unit after the number or not: "<= 0.2",
# ">= 3x", "<= 200 ms".
COMPARISON = re.compile(r"^\s*(<=|>=|<|>|≤|≥)\s*([-+0-9.eE]+)\s*([A-Za-zµ%]*)\s*$")


def check_python(t, item):
    name, value, unit, target = item.get("name"), item.get("value"), item.get("unit", ""), item.get("target")
    if not target:
        return
    name = re.sub(r"^python:\s*", "", str(name), flags=re.I)
    match = COMPARISON.match(str(target))
    if match and match.group(3) and match.group(3) != unit:
        match = None  # a limit in another unit than the figure's
    figure = f"{sig(value)} {unit}".strip() if isinstance(value, (int, float)) else str(value)
    if not match or not isinstance(value, (int, float)):
        t.lines.append(f"| Python: {escape(str(name))}: {escape(str(target))} {unit} | {figure} | unknown |")
        return
    op, limit = match.group(1), float(match.group(2))
    met = {"<=": value <= limit, "≤": value <= limit, "<": value < limit,
           ">=": value >= limit, "≥": value >= limit, ">": value > limit}[op]
    t.add(f"Python: {escape(str(name))}: {op} {match.group(2)} {unit}".strip(), figure, met)


def python_table(items):
    if not items:
        return []
    out = ["| Figure | Value | Target |", "|---|---|---|"]
    for item in items:
        value = item.get("value")
        out.append(f"| {escape(str(item.get('name')))} | "
                   f"{sig(value) if isinstance(value, (int, float)) else value} {item.get('unit', '')} | "
                   f"{escape(str(item.get('target') or '–'))} |")
    return out


# ---------------------------------------------------------------- page

PREAMBLE = """\
# Benchmark results

Written by `make bench` from one run; do not edit by hand. `make bench` builds the `bench` preset
(Release, no tests, no demo) with the release build of `tools/find-all`, runs
`build/bench/bench/gleaner-bench` with its JSON output (`BENCH_ARGS` are passed on), then
`python/bench.py` when `make python` has built the module, and renders both with
`bench/make_results.py`.

How the figures are made:
- Rows of up to 16 MiB run in the benchmark process, repeated until their minimal time has passed,
  three times over: the figure is the mean time of one search in the quickest of the three.
- Rows over larger texts, the growth, lines, fixed-run and thread rows, run in a forked child with a
  time cap: the best of two or three runs, or of up to 100 while they take under a quarter of a
  second in all, wall-clock. Growth and lines rows start each run from cold caches (a store to
  every line of twice the last-level cache), so that both sizes read their text from memory. A row
  that passes its cap is killed and shows "over N s"; its targets count as not met.
- find-all rows spawn the program over files written to the temporary folder (removed after):
  wall-clock from spawn to exit, peak resident size from `wait4`, best of two or three runs.
- Engines: `count`, `forEach` and `findAll` are the `Matcher`'s (1 thread unless a column says
  otherwise); `automatic` (the planner) and `span` run one engine alone and count; `component` is
  `TGleaner::findFirst` with its 8-byte match list; PCRE2's DFA and the reference do the same job
  and are checked to give Gleaner's list; Hyperscan reports match ends only (less work, a lower
  bound); the fills write the same matches into a reserved vector (8- or 16-byte entries).
  "Gleaner / Hyperscan" is the time of the first of `count`, `forEach`, `findAll` in the row
  against Hyperscan's.
- Pattern sets: 100, 1,000 or 10,000 patterns drawn with a fixed seed from the 5,000-word
  vocabulary of the text they search (40 % a word with one letter turned into `?`, 30 % a word,
  `*[!,#32]` and the first three letters of another word, 30 % a plain word), run in a forked
  child as the growth rows are; Hyperscan compiles their regexes in one database with
  `HS_FLAG_DOTALL`. "keyless" rows take 100 patterns of a second such family, whose fixed bytes
  are too few or too common for a key of 3 or 4 rare bytes (25 % two neighbouring common letters
  of a word, as `te`; 25 % `?` and a class of five letters around a word's letter, then the next
  letter or a class around it, as `??[c-g]n`; 25 % `*[!,#32]` and the last three letters of a
  word; 25 % `??` and two common letters), alone or beside the 1,000 of the first. grep and rg
  beside find-all `-f` run in the C locale over regexes of the same patterns and count the lines
  that match, not the matches.
- Targets are checked by the script against the rows they name; a row that did not run gives no
  target line.
"""


def render(context, rows, python_items):
    out = [PREAMBLE, "## Machine and build", ""]
    out += machine_lines(context)
    small = {"html-meta", "pages-heads", "html-meta-sparse", "words-1MiB", "english-1MiB", "run-a300",
             "run-a1000", "run-a3000", "star", "html-tags", "installed-html-tags",
             "generated-html-tags", "long-literal"}
    sections = [
        ("Searches of up to 16 MiB", side_by_side(rows, small, 1e-6, "µs", leave=PEERS)),
        ("The same searches by the peers, and the floors", side_by_side(rows, small, 1e-6, "µs", only=PEERS)),
        ("Searches that find nothing", side_by_side(rows, {"none"}, 1e-6, "µs")),
        ("Growth with the text", side_by_side(rows, {"growth", "big"}, 1e-3, "ms", peak=True)),
        ("The same text on both sides of the thresholds", side_by_side(rows, {"cliff"}, 1e-3, "ms")),
        ("Lines and fixed runs", side_by_side(rows, {"lines", "fixed-run", "equivalent"}, 1e-3, "ms", peak=True)),
        ("Threads", threads_table(rows)),
        ("Pattern sets", sets_table(rows)),
        ("Compiling a pattern set", set_compile_table(rows)),
        ("find-all, whole process", flat_table(rows, "find-all", 1e-3, "ms")),
        ("Peak memory", memory_table(rows)),
        ("Python (`python/bench.py`, same run)", python_table(python_items)),
    ]
    for title, lines in sections:
        if lines:
            out += ["", f"## {title}", ""] + lines
    targets = check_targets(rows, python_items)
    if targets:
        out += ["", "## Targets", "", "Each target checked against the rows above.", "",
                "| Target | Figure | Met |", "|---|---|---|"] + targets
    return "\n".join(out) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench_json")
    parser.add_argument("--python", dest="python_json")
    parser.add_argument("--output", "-o")
    args = parser.parse_args(argv)
    context, rows = load_rows(args.bench_json)
    python_items = []
    if args.python_json and os.path.exists(args.python_json):
        with open(args.python_json, encoding="utf-8") as f:
            python_items = json.load(f)
    text = render(context, rows, python_items)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
