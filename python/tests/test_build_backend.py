"""The in-tree build backend makes a wheel that pip installs and that works:
its extension (here the one this build tree made, so no second build) and
every file of the package, each as RECORD lists it."""

import base64
import csv
import hashlib
import io
import os
import shutil
import subprocess
import sys
import sysconfig
import zipfile

import pytest

import gleaner

BACKEND = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build_backend")
BUILT = os.path.dirname(os.path.abspath(gleaner.__file__))


@pytest.fixture()
def backend(monkeypatch):
    monkeypatch.syspath_prepend(BACKEND)
    import gleaner_build
    monkeypatch.setattr(gleaner_build, "_build_extension", lambda build, package: shutil.copytree(
        BUILT, package, ignore=shutil.ignore_patterns("__pycache__")))
    return gleaner_build


def test_nothing_to_download(backend):
    assert backend.get_requires_for_build_wheel() == [] == backend.get_requires_for_build_sdist()


def test_wheel_is_complete_and_installs(backend, tmp_path):
    name = backend.build_wheel(str(tmp_path))
    version = f"{sys.version_info[0]}{sys.version_info[1]}"
    assert name.startswith(f"gleaner-{gleaner.__version__}-cp{version}-cp{version}")
    assert name.endswith(sysconfig.get_platform().replace("-", "_").replace(".", "_") + ".whl")
    with zipfile.ZipFile(tmp_path / name) as wheel:
        dist_info = f"gleaner-{gleaner.__version__}.dist-info"
        record = list(csv.reader(io.StringIO(wheel.read(f"{dist_info}/RECORD").decode())))
        assert sorted(row[0] for row in record) == sorted(wheel.namelist())
        for path, digest, size in record:
            if path.endswith("RECORD"):
                continue
            data = wheel.read(path)
            assert digest == "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            assert int(size) == len(data)
        names = set(wheel.namelist())
        for needed in ("__init__.py", "__init__.pyi", "_matcher.py", "_matcher_set.py", "_errors.py", "dask.py",
                       "dask.pyi", "py.typed"):
            assert f"gleaner/{needed}" in names
        assert any(n.startswith("gleaner/_gleaner.") and n.endswith(".so") for n in names)
        assert f"Version: {gleaner.__version__}" in wheel.read(f"{dist_info}/METADATA").decode()
    if subprocess.run([sys.executable, "-m", "pip", "--version"], capture_output=True).returncode:
        pytest.skip(f"no pip for {sys.executable}")
    target = tmp_path / "site"
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-index", "--no-deps",
                    "--target", str(target), str(tmp_path / name)], check=True, capture_output=True)
    env = dict(os.environ, PYTHONPATH=str(target))
    out = subprocess.run([sys.executable, "-c", "import gleaner; print(gleaner.__file__, "
                          "gleaner.Matcher('a?c').find_all('abcaxc'))"],
                         check=True, capture_output=True, text=True, env=env, cwd=tmp_path).stdout
    assert out == f"{target / 'gleaner' / '__init__.py'} [(0, 3), (3, 3)]\n"


def test_no_source_distribution(backend, tmp_path):
    with pytest.raises(RuntimeError, match="from a checkout"):
        backend.build_sdist(str(tmp_path))
