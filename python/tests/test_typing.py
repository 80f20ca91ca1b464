"""The stub under mypy --strict, with NumPy's types and without them: what a
user writes type-checks with the right types, and misuses are refused."""

import os
import re
import subprocess
import sys
import types

import pytest

import gleaner

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typing")
PACKAGE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(gleaner.__file__)))


def refused_lines(name, with_numpy):
    marks = ("# refused", "# refused with numpy") if with_numpy else ("# refused",)
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return {(name, n) for n, line in enumerate(f, 1) if line.rstrip().endswith(marks)}


@pytest.mark.parametrize("with_numpy", [True, False], ids=["numpy", "no numpy"])
def test_stub_under_mypy_strict(with_numpy, tmp_path):
    if subprocess.run([sys.executable, "-c", "import mypy"], capture_output=True).returncode:
        pytest.skip(f"no mypy for {sys.executable}: scripts/install-deps python installs it")
    files = ["uses.py", "misuses.py", "annotated.py"] + (["uses_numpy.py"] if with_numpy else [])
    cache = os.environ.get("GLEANER_MYPY_CACHE", str(tmp_path))
    command = [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--show-absolute-path",
               "--cache-dir", os.path.join(cache, "numpy" if with_numpy else "no-numpy")]
    if not with_numpy:
        command.append("--no-site-packages")  # NumPy's types are out of reach
    env = dict(os.environ, MYPYPATH=PACKAGE_ROOT)
    env.pop("PYTHONPATH", None)
    out = subprocess.run(command + [os.path.join(HERE, f) for f in files], capture_output=True, text=True,
                         env=env, cwd=HERE).stdout
    errors = re.findall(r"^(.*?):(\d+): error:", out, re.MULTILINE)
    found = {(os.path.relpath(path, HERE), int(line)) for path, line in errors}
    assert found == refused_lines("misuses.py", with_numpy), out


def test_annotations_hold_at_run_time():
    # The script mypy passes above, run as a user runs it.
    run = subprocess.run([sys.executable, os.path.join(HERE, "annotated.py")], capture_output=True, text=True)
    assert (run.returncode, run.stdout, run.stderr) == (0, "annotations hold\n", "")


@pytest.mark.parametrize("item", [int, (str, bytes), ()])
@pytest.mark.parametrize("generic", [gleaner.Matcher, gleaner.MatcherSet], ids=lambda g: g.__name__)
def test_a_matcher_of_anything_but_str_or_bytes_is_refused(generic, item):
    with pytest.raises(TypeError, match=rf"^gleaner\.{generic.__name__}\[\.\.\.\] takes"):
        generic[item]
    assert isinstance(generic[bytes], types.GenericAlias) and generic[str].__origin__ is generic
