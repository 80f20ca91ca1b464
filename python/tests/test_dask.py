"""gleaner.dask on a local cluster of two worker processes, against a local
run over the same files: blocks split where matches cross them."""

import logging
import os

import pytest

import gleaner

distributed = pytest.importorskip(
    "distributed", reason="gleaner.dask needs Dask: scripts/install-deps python installs python3-distributed")
import gleaner.dask  # noqa: E402

BLOCK = 64


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  local_directory=str(tmp_path_factory.mktemp("dask")),
                                  silence_logs=logging.ERROR) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    folder = tmp_path_factory.mktemp("files")
    # Matches placed on and around the block edges (63, 64, 127, 128...).
    edge = bytearray(b"." * (5 * BLOCK + 7))
    for at in (0, BLOCK - 3, BLOCK - 1, BLOCK, 2 * BLOCK - 2, 3 * BLOCK + 1, len(edge) - 4):
        edge[at:at + 4] = b"abca"
    contents = {
        "edge": bytes(edge),
        "empty": b"",
        "one block": b"xabc" * (BLOCK // 4),  # exactly one block
        "block and a byte": b"abc" * 21 + b"ab" + b"c",
        "a's": b"a" * (3 * BLOCK + 5),
    }
    paths = []
    for name, content in contents.items():
        path = folder / name
        path.write_bytes(content)
        paths.append(str(path))
    return paths


def local_run(paths, matcher):
    found = []
    for path in paths:
        with open(path, "rb") as f:
            found += [(path, o, n) for o, n in matcher.find_all(f.read())]
    return found


@pytest.mark.parametrize("pattern, options", [
    (b"abc", {}),
    (b"a?c", {}),
    (b"a*[$3,!,x]", {}),  # every match exactly 4 long
    (b"?*[$0,a]a?", {}),
    (b"a", {}),
    (b"A*[$2,b-c]", dict(case="ascii")),
    (b"a*c", {}),  # no longest match: whole files
    (b"??", {}),
])
def test_same_as_a_local_run(client, files, pattern, options):
    expected = local_run(files, gleaner.Matcher(pattern, **options))
    found = gleaner.dask.find_files(files, pattern, block_size=BLOCK, **options)
    assert found == expected
    counts = gleaner.dask.count_files(files, pattern, block_size=BLOCK, **options)
    assert counts == [sum(1 for f, _, _ in expected if f == path) for path in files]
    assert any(counts)


def test_paths_in_the_order_given_and_a_matcher_for_a_pattern(client, files):
    matcher = gleaner.Matcher(b"a?c")
    paths = files[::-1] + files[:1]
    assert gleaner.dask.find_files(paths, matcher, block_size=BLOCK) == local_run(paths, matcher)
    assert gleaner.dask.count_files(paths, matcher) == [len(matcher.find_all(open(p, "rb").read())) for p in paths]


@pytest.mark.parametrize("call, error", [
    (lambda f: gleaner.dask.count_files(f, "abc"), TypeError),  # files are bytes
    (lambda f: gleaner.dask.count_files(f, gleaner.Matcher(b"a"), case="ascii"), TypeError),
    (lambda f: gleaner.dask.count_files(f, b"a", block_size=0), ValueError),
    (lambda f: gleaner.dask.count_files(f, b"*[a"), gleaner.PatternError),
    (lambda f: gleaner.dask.count_files([os.path.join(os.path.dirname(f[0]), "missing")], b"a"), FileNotFoundError),
])
def test_refused(client, files, call, error):
    with pytest.raises(error):
        call(files)


def local_run_of_set(paths, matcher_set):
    found = []
    for path in paths:
        with open(path, "rb") as f:
            found += [(path, o, n, i) for o, n, i in matcher_set.find_all(f.read())]
    return found


@pytest.mark.parametrize("patterns", [
    [b"abc", b"a?c", b"a*[$4,!,x]", b"abc"],  # overlap by the longest, 5
    [b"a", b"??", b"a*c"],  # one without a longest match: whole files
    [],
])
def test_a_set_as_a_local_run(client, files, patterns):
    matcher_set = gleaner.MatcherSet(patterns)
    expected = local_run_of_set(files, matcher_set)
    assert gleaner.dask.find_files(files, matcher_set, block_size=BLOCK) == expected
    counts = gleaner.dask.count_files(files, matcher_set, block_size=BLOCK)
    assert counts == [[sum(1 for f, _, _, i in expected if f == path and i == p) for p in range(len(patterns))]
                      for path in files]
    assert bool(expected) == bool(patterns)


@pytest.mark.parametrize("call", [
    lambda f: gleaner.dask.count_files(f, gleaner.MatcherSet(["a"])),  # files are bytes
    lambda f: gleaner.dask.find_files(f, gleaner.MatcherSet([b"a"]), case="ascii"),
])
def test_a_set_refused(client, files, call):
    with pytest.raises(TypeError):
        call(files)
