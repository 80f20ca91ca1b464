#!/usr/bin/env python3
"""scripts/install-deps and scripts/check-display, run against stand-ins of
dpkg-query, apt-get, id and sleep: what they print, and what they ask apt-get."""
import os
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Every package is installed but those in MISSING; apt-get fails for a held
# lock as long as LOCKED (a file of one number) counts down, and logs its
# arguments to LOG.
STAND_INS = {
    "id": 'echo 0\n',
    "sleep": 'echo "sleep $*" >>"$LOG"\n',
    "dpkg-query": 'for p in $MISSING; do [ "$p" = "${!#}" ] && exit 1; done\necho "install ok installed"\n',
    "apt-get": '''echo "apt-get $*" >>"$LOG"
left=$(cat "$LOCKED" 2>/dev/null || echo 0)
if [ "$left" -gt 0 ]; then
  echo $((left - 1)) >"$LOCKED"
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
[ -n "${BROKEN:-}" ] && { echo "E: Unable to locate package $BROKEN" >&2; exit 100; }
case " $* " in *" install "*) echo "Setting up ${!#} ..." ;; esac
''',
}


class InstallDepsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        bin_dir = os.path.join(self.folder.name, "bin")
        os.mkdir(bin_dir)
        for name, body in STAND_INS.items():
            path = os.path.join(bin_dir, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write("#!/usr/bin/env bash\n" + body)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        self.log = os.path.join(self.folder.name, "log")
        self.locked = os.path.join(self.folder.name, "locked")
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], LOG=self.log,
                        LOCKED=self.locked, MISSING="", INSTALL_DEPS_LOCK_WAIT="20")
        self.env.pop("BROKEN", None)

    def tearDown(self):
        self.folder.cleanup()

    def run_script(self, *groups, locked=0, **env):
        with open(self.locked, "w", encoding="utf-8") as f:
            f.write(str(locked))
        run = subprocess.run([os.path.join(ROOT, "scripts", "install-deps"), *groups], capture_output=True,
                             text=True, env=dict(self.env, **env), stdin=subprocess.DEVNULL)
        if not os.path.exists(self.log):
            return run, []
        with open(self.log, encoding="utf-8") as f:
            return run, f.read().splitlines()

    def test_silent_and_untouched_when_everything_is_there(self):
        run, calls = self.run_script("test", "demo")
        self.assertEqual((run.returncode, run.stdout, run.stderr, calls), (0, "", "", []))

    def test_an_unknown_group_is_an_error(self):
        run, calls = self.run_script("demo", "docs", MISSING="qt6-base-dev")
        self.assertEqual((run.returncode, run.stderr, calls), (2, "install-deps: unknown group 'docs'\n", []))

    def test_installs_only_what_is_missing_and_shows_the_progress(self):
        run, calls = self.run_script("demo", MISSING="qt6-base-dev")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(calls, ["apt-get -q -o DPkg::Lock::Timeout=0 update",
                                 "apt-get -q -o DPkg::Lock::Timeout=0 install -y --no-install-recommends qt6-base-dev"])
        self.assertIn("Setting up qt6-base-dev ...\n", run.stdout)  # apt-get's own lines pass through
        self.assertEqual(run.stderr, "")

    def test_waits_for_a_held_lock_with_one_message(self):
        # Held for the update's first try: one message, one wait, the same step again.
        run, calls = self.run_script("demo", locked=1, MISSING="qt6-base-dev")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual([c.split()[-1] for c in calls], ["update", "5", "update", "qt6-base-dev"])
        self.assertEqual(run.stderr, "install-deps: the package lock is held by process 4242 (apt-get); "
                                     "waiting for it to finish (at most 20 s)\n")

    def test_gives_up_once_the_wait_is_over(self):
        run, calls = self.run_script("demo", locked=100, MISSING="qt6-base-dev")
        self.assertEqual(run.returncode, 100)
        self.assertEqual(calls.count("sleep 5"), 4)  # 20 s
        self.assertTrue(run.stderr.endswith("It is held by process 4242 (apt-get)\n"), run.stderr)
        self.assertEqual(run.stderr.count("waiting"), 1)

    def test_other_failures_are_shown_at_once(self):
        run, calls = self.run_script("demo", MISSING="qt6-base-dev", BROKEN="qt6-base-dev")
        self.assertEqual(run.returncode, 100)
        self.assertEqual(len(calls), 1)
        self.assertEqual(run.stderr, "E: Unable to locate package qt6-base-dev\n")


class CheckDisplayTest(unittest.TestCase):
    def check(self, **env):
        base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        return subprocess.run([os.path.join(ROOT, "scripts", "check-display")], capture_output=True, text=True,
                              env=dict(base, **env))

    def test_a_display_or_a_chosen_platform_passes_in_silence(self):
        for env in (dict(DISPLAY=":0"), dict(WAYLAND_DISPLAY="wayland-0"), dict(QT_QPA_PLATFORM="offscreen")):
            run = self.check(**env)
            self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""), env)

    def test_no_display_says_what_to_do(self):
        for env in ({}, dict(DISPLAY="")):
            run = self.check(**env)
            self.assertEqual(run.returncode, 1, env)
            self.assertIn("xvfb-run -a make demo", run.stderr)
            self.assertIn("QT_QPA_PLATFORM=offscreen make demo", run.stderr)


if __name__ == "__main__":
    unittest.main()
