#!/usr/bin/env python3
"""Runs the examples of README.md as the README writes them, and compares their output.

Which blocks run:
  ```console   a transcript: each "$ " line is a command (a line ending in "\\" goes on
               on the next), the lines after it up to the next "$ " are its output,
               standard output and standard error together.
  ```python    a script, when the next block is a ```text block (prose may stand between):
               its expected standard output.
  ```cpp       a program, when the next block is a ```text block: compiled with the README's
               own compile line (the one that builds first.cpp), then run.
Any other block is left alone; without --python-path, so are the transcripts' python3
lines. Every command runs from the checkout's root, with the find-all of this build first
on PATH and this build's Python package on PYTHONPATH, as the README's quick start sets
them up.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\S*)\s*$")


def blocks(readme):
    """(info, text, line) of every fenced block, in order."""
    found, info, lines, start = [], None, [], 0
    with open(readme, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fence = FENCE.match(line.rstrip("\n"))
            if info is None:
                if fence:
                    info, lines, start = fence.group(1), [], number
            elif line.rstrip("\n") == "```":
                found.append((info, "".join(lines), start))
                info = None
            else:
                lines.append(line)
    return found


def with_expected(all_blocks, language):
    """(code, expected output, line) of each `language` block that a text block follows."""
    return [(code, expected, line)
            for (info, code, line), (next_info, expected, _) in zip(all_blocks, all_blocks[1:])
            if info == language and next_info == "text"]


def transcript(text):
    """(command, expected output) of each "$ " line of a console block."""
    runs, command, output, going_on = [], None, [], False
    for line in text.splitlines(keepends=True):
        if going_on:
            command += line
            going_on = line.rstrip("\n").endswith("\\")
        elif line.startswith("$ "):
            if command is not None:
                runs.append((command, "".join(output)))
            command, output = line[2:], []
            going_on = line.rstrip("\n").endswith("\\")
        elif command is not None:
            output.append(line)
    if command is not None:
        runs.append((command, "".join(output)))
    return runs


class Checker:
    def __init__(self, args):
        self.args = args
        self.failures = 0
        self.runs = 0

    def compare(self, where, what, expected, result):
        self.runs += 1
        actual = result.stdout
        if actual == expected and (result.returncode == 0 or what.startswith("$")):
            return
        self.failures += 1
        print(f"README.md:{where}: {what.strip()}\n--- expected\n{expected}--- got "
              f"(exit {result.returncode})\n{actual}{result.stderr or ''}---", file=sys.stderr)

    def environment(self, bin_dir):
        env = dict(os.environ)
        if bin_dir:
            env["PATH"] = bin_dir + os.pathsep + env.get("PATH", "")
        if self.args.python_path:
            env["PYTHONPATH"] = self.args.python_path
        env["LC_ALL"] = "C.UTF-8"
        return env

    def console(self, all_blocks, work):
        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        if self.args.find_all:
            os.symlink(os.path.abspath(self.args.find_all), os.path.join(bin_dir, "find-all"))
        if self.args.python:
            os.symlink(os.path.abspath(self.args.python), os.path.join(bin_dir, "python3"))
        env = self.environment(bin_dir)
        for info, text, line in all_blocks:
            if info != "console":
                continue
            for command, expected in transcript(text):
                if command.startswith("python3") and not self.args.python_path:
                    continue  # a build without the Python module
                result = subprocess.run(["bash", "-c", command], cwd=self.args.root, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, timeout=120)
                self.compare(line, "$ " + command, expected, result)

    def python(self, all_blocks, work):
        env = self.environment(None)
        for number, (code, expected, line) in enumerate(with_expected(all_blocks, "python")):
            script = os.path.join(work, f"example{number}.py")
            with open(script, "w", encoding="utf-8") as f:
                f.write(code)
            result = subprocess.run([self.args.python, script], cwd=self.args.root, env=env,
                                    capture_output=True, text=True, timeout=300)
            self.compare(line, code.splitlines()[0], expected, result)

    def compile_line(self, all_blocks):
        for info, text, _ in all_blocks:
            if info == "sh":
                for line in text.replace("\\\n", " ").splitlines():
                    if line.startswith("c++ ") and "first.cpp" in line:
                        return shlex.split(line)
        raise SystemExit("README.md has no compile line for first.cpp")

    def cpp(self, all_blocks, work):
        line_args = self.compile_line(all_blocks)
        for number, (code, expected, line) in enumerate(with_expected(all_blocks, "cpp")):
            source = os.path.join(work, f"example{number}.cpp")
            program = os.path.join(work, f"example{number}")
            with open(source, "w", encoding="utf-8") as f:
                f.write(code)
            command = [self.args.cxx]
            for arg, before in zip(line_args[1:], line_args):
                if arg == "first.cpp":
                    arg = source
                elif before == "-o":
                    arg = program
                else:
                    arg = arg.replace("build/release/", self.args.build_dir + "/")
                command.append(arg)
            command += shlex.split(self.args.cxx_flags)
            built = subprocess.run(command, cwd=self.args.root, capture_output=True, text=True)
            if built.returncode != 0:
                self.compare(line, " ".join(command), expected, built)
                continue
            result = subprocess.run([program], cwd=self.args.root, capture_output=True,
                                    text=True, timeout=60)
            self.compare(line, code.splitlines()[0], expected, result)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("kind", choices=["console", "python", "cpp"])
    parser.add_argument("--root", required=True, help="the checkout's root, holding README.md")
    parser.add_argument("--find-all", help="the find-all program of this build")
    parser.add_argument("--python", default=sys.executable, help="the interpreter of the module")
    parser.add_argument("--python-path", help="the folder that holds the package gleaner")
    parser.add_argument("--build-dir", help="the build whose libraries stand for build/release")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--cxx-flags", default="", help="flags of this build, added to the line")
    args = parser.parse_args()

    all_blocks = blocks(os.path.join(args.root, "README.md"))
    checker = Checker(args)
    with tempfile.TemporaryDirectory(prefix="readme-") as work:
        getattr(checker, args.kind)(all_blocks, work)
    if checker.runs == 0:
        raise SystemExit(f"README.md has no {args.kind} examples to run")
    print(f"{checker.runs} {args.kind} examples run, {checker.failures} failed")
    return 1 if checker.failures else 0


if __name__ == "__main__":
    sys.exit(main())
