#!/usr/bin/env python3
"""make_results.py on small runs made up here: names, units, caps and targets."""
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_results  # noqa: E402


def entry(name, time, unit="ms", **counters):
    row = {"name": name, "run_type": "iteration", "real_time": time, "cpu_time": time, "time_unit": unit}
    row.update(counters)
    return row


def failed(name, message):
    return {"name": name, "run_type": "iteration", "error_occurred": True, "error_message": message,
            "real_time": 0, "cpu_time": 0, "time_unit": "ms"}


def targets(entries, python_items=()):
    rows = {}
    for e in entries:
        row = make_results.Row(e)
        rows[row.name] = row
    return {line.split(" | ")[0][2:]: line for line in make_results.check_targets(rows, list(python_items))}


def verdict(line):
    return line.rstrip(" |").rsplit("| ", 1)[1]


class LoadTest(unittest.TestCase):
    def test_the_quickest_repetition_of_a_row_is_kept(self):
        runs = [entry("html-meta/64KiB/count", 30, "us", matches=174),
                entry("html-meta/64KiB/count", 17, "us", matches=174),
                failed("html-meta/64KiB/count", "stopped"),
                entry("html-meta/64KiB/count", 21, "us", matches=174),
                {"name": "html-meta/64KiB/count_mean", "run_type": "aggregate", "real_time": 1, "time_unit": "us"}]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bench.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"benchmarks": runs}, f)
            _, rows = make_results.load_rows(path)
        self.assertAlmostEqual(rows["html-meta/64KiB/count"].seconds, 17e-6)


class TargetTest(unittest.TestCase):
    def test_ratios_at_the_limit_are_met_and_units_are_converted(self):
        found = targets([
            # 16 ms against 16,000 µs: exactly 1.0, met.
            entry("html-meta/16MiB/count/iterations:10", 16),
            entry("html-meta/16MiB/hyperscan", 16000, "us"),
            # 1.21 against 1.2: not met.
            entry("english-1MiB/th*[a-z]e/count", 1.21),
            entry("english-1MiB/th*[a-z]e/hyperscan", 1.0),
        ])
        page = next(v for k, v in found.items() if "HTML page 16MiB" in k)
        self.assertIn("| 1.00 |", page)
        self.assertEqual(verdict(page), "met")
        words = next(v for k, v in found.items() if "th" in k and "English" in k)
        self.assertEqual(verdict(words), "not met")

    def test_a_row_over_its_cap_fails_its_target_and_says_why(self):
        found = targets([
            entry("growth/log error*timeout/16MiB/count/iterations:1/manual_time", 10),
            failed("growth/log error*timeout/64MiB/count/iterations:1/manual_time", "over 20 s"),
        ])
        line = next(v for k, v in found.items() if "log error" in k)
        self.assertIn("over 20 s", line)
        self.assertEqual(verdict(line), "not met")

    def test_rows_not_run_give_no_target_line(self):
        self.assertEqual(targets([entry("growth/log error*timeout/16MiB/count", 10)]), {})

    def test_one_pair_over_the_limit_fails_a_target_of_several(self):
        rows = []
        for size, ours in (("256KiB", 1.5), ("16MiB", 1.51)):
            rows += [entry(f"none/a*b/{size}/count", ours), entry(f"none/a*b/{size}/hyperscan", 1.0)]
        line = next(v for k, v in targets(rows).items() if "`a*b`" in k and "256 KiB" in k)
        self.assertEqual(verdict(line), "not met")
        rows[-2] = entry("none/a*b/16MiB/count", 1.5)
        line = next(v for k, v in targets(rows).items() if "`a*b`" in k and "256 KiB" in k)
        self.assertEqual(verdict(line), "met")

    def test_nothing_found_at_64_kib_is_met_by_either_floor(self):
        def run(memchr):
            rows = [entry("none/a*b/64KiB/count", 1.6), entry("none/a*b/64KiB/hyperscan", 1.0),
                    entry("none/a*b/64KiB/memchr-scan", memchr)]
            return verdict(next(v for k, v in targets(rows).items() if "`a*b`" in k and "64 KiB" in k))

        self.assertEqual(run(0.8), "met")       # 1.6× Hyperscan, 2.0× memchr
        self.assertEqual(run(0.79), "not met")  # 1.6× Hyperscan, 2.03× memchr

    def test_output_bound_growth_against_the_fill_s_own(self):
        def run(ours_3000):
            rows = [entry("run-a1000/*a*a*a*/gleaner", 10), entry("run-a3000/*a*a*a*/gleaner", ours_3000),
                    entry("run-a1000/*a*a*a*/vector-fill-floor-16B", 1),
                    entry("run-a3000/*a*a*a*/vector-fill-floor-16B", 100)]
            return verdict(next(v for k, v in targets(rows).items() if "fill's own growth" in k))

        self.assertEqual(run(1300), "met")      # 130 against 100
        self.assertEqual(run(1310), "not met")  # 131 against 100

    def test_threads_need_every_count_faster_and_the_eighth_far_enough(self):
        def run(times):
            rows = [entry(f"threads/html meta/256MiB/count/t{t}/manual_time", s) for t, s in times.items()]
            return verdict(next(v for k, v in targets(rows).items() if "`count`" in k))

        self.assertEqual(run({1: 100, 2: 60, 4: 30, 8: 20}), "met")          # 5.0× on 8
        self.assertEqual(run({1: 100, 2: 60, 4: 30, 8: 20.5}), "not met")    # 4.9× on 8
        self.assertEqual(run({1: 100, 2: 101, 4: 30, 8: 10}), "not met")     # 2 threads slower

    def test_a_speedup_on_too_few_free_cores_reads_n_a(self):
        def run(eight, free):
            name = "threads/aabaaa*a*[!,b]ababab over 90% a/64MiB/count"
            rows = [entry(f"{name}/t1/manual_time", 100), entry(f"{name}/t8/manual_time", eight, free_cores=free)]
            return verdict(next(v for k, v in targets(rows).items() if "aabaaa" in k and "8 threads" in k))

        self.assertEqual(run(20, 8.0), "met")        # 5.0×
        self.assertEqual(run(20.5, 14.0), "not met")  # 4.9×
        self.assertEqual(run(50, 7.0), "n/a")

    def test_the_fixed_runs_spread(self):
        def run(times):
            rows = [entry(f"fixed-run/a+{k}?+b/32MiB/count", s) for k, s in zip((30, 62, 63, 200), times)]
            return verdict(next(v for k, v in targets(rows).items() if "Fixed runs" in k))

        self.assertEqual(run((10, 20, 15, 12)), "met")
        self.assertEqual(run((10, 20.5, 15, 12)), "not met")

    def test_find_all_speedup_and_stream_memory(self):
        found = targets([
            entry("find-all/html 512MiB -c -i meta/-j1/manual_time", 400),
            entry("find-all/html 512MiB -c -i meta/-j8/manual_time", 101),
            entry("find-all/log 1GiB -c err?r/file/manual_time", 100, peak_MiB=1100.0),
            entry("find-all/log 1GiB -c err?r/pipe/manual_time", 150, peak_MiB=64.0),
            entry("find-all/log 1GiB -c err?r/pipe-floor/manual_time", 116),
        ])
        self.assertEqual(verdict(next(v for k, v in found.items() if "-j8" in k)), "not met")  # 3.96×
        self.assertEqual(verdict(next(v for k, v in found.items() if "peak resident" in k)), "met")
        self.assertEqual(verdict(next(v for k, v in found.items() if "same pipe" in k)), "met")  # 1.29×

    def test_python_figures_against_their_own_targets(self):
        found = targets([], [
            {"name": "Ctrl-C latency", "value": 0.2, "unit": "s", "target": "<= 0.2"},
            {"name": "dask speedup", "value": 2.9, "unit": "x", "target": ">= 3"},
            {"name": "python: latency in ms", "value": 21.8, "unit": "ms", "target": "<= 200 ms"},
            {"name": "ratio with its unit", "value": 2.01, "unit": "x", "target": ">= 3x"},
            {"name": "unit unlike the figure's", "value": 21.8, "unit": "ms", "target": "<= 0.2 s"},
            {"name": "odd", "value": 1, "unit": "", "target": "about 1"},
            {"name": "no target", "value": 1, "unit": "", "target": None},
        ])
        self.assertEqual(verdict(next(v for k, v in found.items() if "Ctrl-C" in k)), "met")
        self.assertEqual(verdict(next(v for k, v in found.items() if "dask" in k)), "not met")
        self.assertEqual(verdict(next(v for k, v in found.items() if "latency in ms" in k)), "met")
        self.assertFalse(any("python: latency" in k for k in found))
        self.assertEqual(verdict(next(v for k, v in found.items() if "ratio with" in k)), "not met")
        self.assertEqual(verdict(next(v for k, v in found.items() if "unlike" in k)), "unknown")
        self.assertEqual(verdict(next(v for k, v in found.items() if "odd" in k)), "unknown")
        self.assertFalse(any("no target" in k for k in found))


class SetTest(unittest.TestCase):
    """Pattern-set rows under the names the benchmark program gives them."""
    SETS = "sets/1000 patterns/64MiB"
    COMPILE = "set-compile/10000 patterns"

    def set_rows(self, count=100.0, eight=20.0, matchers=2000.0, hyperscan=100.0, free=14.0):
        w = self.SETS
        return [entry(f"{w}/count/t1/iterations:1/manual_time", count, matches=1000.0),
                entry(f"{w}/count/t8/iterations:1/manual_time", eight, matches=1000.0, free_cores=free),
                entry(f"{w}/matchers/iterations:1/manual_time", matchers, matches=1000.0),
                entry(f"{w}/hyperscan/iterations:1/manual_time", hyperscan, ends=990.0)]

    def verdict_of(self, rows, *words):
        return verdict(next(v for k, v in targets(rows).items() if all(w in k for w in words)))

    def test_each_set_target_at_its_limit_and_past_it(self):
        cases = [  # (row times, words of the target, verdict)
            ({}, ("1,000 patterns", "1 thread", "Hyperscan"), "met"),              # 1.00×
            ({"count": 101.0}, ("1,000 patterns", "1 thread", "Hyperscan"), "not met"),
            ({}, ("1,000 patterns", "one `Matcher` after another"), "met"),       # 20×
            ({"matchers": 1990.0}, ("1,000 patterns", "one `Matcher` after another"), "not met"),
            ({"matchers": 5.0}, ("1,000 patterns", "one `Matcher` after another"), "not met"),  # the set slower
            ({}, ("1,000 patterns", "8 threads"), "met"),                          # 5×
            ({"eight": 20.5}, ("1,000 patterns", "8 threads"), "not met"),
            ({"eight": 50.0, "free": 7.0}, ("1,000 patterns", "8 threads"), "n/a"),
        ]
        for changes, words, expected in cases:
            with self.subTest(changes=changes, target=words):
                self.assertEqual(self.verdict_of(self.set_rows(**changes), *words), expected)

    def test_every_set_workload_has_its_targets(self):
        rows = []
        for patterns, size in (("100", "64MiB"), ("10000", "16MiB")):
            w = f"sets/{patterns} patterns/{size}"
            rows += [entry(f"{w}/count/t1", 10), entry(f"{w}/count/t8", 2, free_cores=8.0),
                     entry(f"{w}/hyperscan", 10)]
        found = targets(rows)
        for label in ("100 patterns over 64 MiB", "10,000 patterns over 16 MiB"):
            self.assertEqual(self.verdict_of(rows, label, "Hyperscan"), "met")
            self.assertEqual(self.verdict_of(rows, label, "8 threads"), "met")
        self.assertFalse(any("after another" in k for k in found))   # only at 1,000

    def test_the_keyless_rows_are_stated_as_ratios(self):
        keyless, mixed = "sets/keyless 100 patterns/16MiB", "sets/1000 + 100 keyless patterns/64MiB"
        rows = [entry(f"{keyless}/count/t1/iterations:1/manual_time", 10.0, matches=5.0),
                entry(f"{keyless}/matchers/iterations:1/manual_time", 80.0, matches=5.0),
                entry(f"{mixed}/count/t1/iterations:1/manual_time", 150.0, matches=9.0)] + self.set_rows()
        found = targets(rows)
        line = next(v for k, v in found.items() if "100 keyless patterns" in k)
        self.assertIn("speed-up 8.00× (set 10.0 ms, Matchers 80.0 ms)", line)
        self.assertEqual(verdict(line), "stated")
        line = next(v for k, v in found.items() if "100 keyless over 64 MiB" in k)
        self.assertIn("1.50× (150 ms against 100 ms)", line)   # against the 1,000 alone
        self.assertEqual(verdict(line), "stated")
        rows[1] = failed(f"{keyless}/matchers/iterations:1/manual_time", "over 60 s")
        line = next(v for k, v in targets(rows).items() if "100 keyless patterns" in k)
        self.assertIn("over 60 s", line)
        self.assertEqual(verdict(line), "not met")
        self.assertFalse(any("keyless" in k for k in targets(rows[2:3])))   # no row to compare with

    def test_compile_against_hyperscan_and_the_memory_a_pattern_costs(self):
        def run(ours, **counters):
            return [entry(f"{self.COMPILE}/MatcherSet/iterations:1/manual_time", ours, **counters),
                    entry(f"{self.COMPILE}/hs_compile_multi/iterations:1/manual_time", 1000.0, patterns=10000.0)]

        self.assertEqual(self.verdict_of(run(200.0), "Compile of 10,000"), "met")
        self.assertEqual(self.verdict_of(run(201.0), "Compile of 10,000"), "not met")
        rows = run(250.0, **{"B/pattern": 1536.0, "peak_MiB": 40.0})
        line = next(v for k, v in targets(rows).items() if "memory a pattern costs" in k)
        self.assertIn("1,536 bytes a pattern", line)
        self.assertIn("40.0 MiB", line)
        self.assertEqual(verdict(line), "stated")
        rows[0] = failed(f"{self.COMPILE}/MatcherSet/iterations:1/manual_time", "over 60 s")
        line = next(v for k, v in targets(rows).items() if "memory a pattern costs" in k)
        self.assertIn("over 60 s", line)
        self.assertEqual(verdict(line), "not met")

    def test_the_sets_tables(self):
        rows = {}
        compile = [entry(f"{self.COMPILE}/MatcherSet", 300.0, **{"B/pattern": 1536.0, "peak_MiB": 40.0}),
                   entry(f"{self.COMPILE}/hs_compile_multi", 1500.0)]
        for e in self.set_rows() + compile:
            row = make_results.Row(e)
            rows[row.name] = row
        page = make_results.render({}, rows, [])
        self.assertIn("| 1000 patterns/64MiB (1,000) | 100 | 20.0 | 5.00× | 2,000 | 100 | 1.00× | 20.00× |", page)
        self.assertIn("| 10000 patterns | 300 | 1,500 | 0.20× | 1,536 | 40.0 |", page)

    def test_a_search_that_counts_otherwise_says_so(self):
        rows = {}
        for e in self.set_rows()[:2] + [entry(f"{self.SETS}/matchers", 2000.0, matches=1001.0)]:
            row = make_results.Row(e)
            rows[row.name] = row
        page = make_results.render({}, rows, [])
        self.assertIn("| 100 | 20.0 | 5.00× | 2,000 (counts 1,001) |", page)


class PageTest(unittest.TestCase):
    def test_the_page_from_files(self):
        bench = {
            "context": {"date": "2026-12-30T10:00:00+00:00", "load_avg": [3.5, 2.0, 1.0], "num_cpus": 2,
                        "gleaner_build": "Release"},
            "benchmarks": [
                entry("threads/html meta/256MiB/count/t1/iterations:1/manual_time", 80, matches=5.0),
                entry("threads/html meta/256MiB/count/t8/iterations:1/manual_time", 10, matches=5.0),
                entry("none/a*b/64KiB/count", 0.5, "us", matches=0.0),
                entry("none/a*b/64KiB/hyperscan", 0.25, "us", ends=0.0),
                {"name": "none/a*b/64KiB/count_mean", "run_type": "aggregate", "real_time": 99, "time_unit": "us"},
            ],
        }
        python = [{"name": "Ctrl-C latency", "value": 0.05, "unit": "s", "target": "<= 0.2"}]
        with tempfile.TemporaryDirectory() as folder:
            paths = [os.path.join(folder, n) for n in ("bench.json", "python.json", "RESULTS.md")]
            for path, data in zip(paths, (bench, python)):
                with open(path, "w", encoding="utf-8") as f:
                    json.dump(data, f)
            make_results.main([paths[0], "--python", paths[1], "--output", paths[2]])
            with open(paths[2], encoding="utf-8") as f:
                page = f.read()
        self.assertIn("3.50 2.00 1.00", page)
        self.assertIn("2026-12-30T10:00:00+00:00", page)
        self.assertIn("| none/a\\*b/64KiB (0) | 0.5 | 0.25 | 2.00× |", page)   # not the aggregate's 99
        self.assertIn("| 80.0 | 10.0 | 8.00× |", page)
        self.assertIn("| Python: Ctrl-C latency: <= 0.2 s | 0.05 s | met |", page)

    def test_an_engine_of_a_new_name_gets_a_column(self):
        rows = {}
        for e in (entry("html-meta/1MiB/count", 1.0), entry("html-meta/1MiB/live-count-only", 0.9),
                  entry("html-meta/1MiB/pcre2-dfa-unanchored", 5.0)):
            row = make_results.Row(e)
            rows[row.name] = row
        page = make_results.render({}, rows, [])
        ours = page.split("## Searches of up to 16 MiB")[1].split("## The same searches")[0]
        self.assertIn("live-count-only", ours)
        self.assertNotIn("PCRE2", ours)

    def test_no_python_file_is_no_python_section(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "bench.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"context": {}, "benchmarks": []}, f)
            out = os.path.join(folder, "RESULTS.md")
            make_results.main([path, "--python", os.path.join(folder, "absent.json"), "--output", out])
            with open(out, encoding="utf-8") as f:
                self.assertNotIn("## Python", f.read())


if __name__ == "__main__":
    unittest.main()
