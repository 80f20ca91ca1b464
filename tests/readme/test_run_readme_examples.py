#!/usr/bin/env python3
"""The README runner's reading of blocks: a slip here would run fewer examples and still pass."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_readme_examples as runner  # noqa: E402

README = """intro
```sh
make python
```

```python
print(1)
```

```text
1
```
prose between
```python
print(2)
```
```cpp
int main() {}
```
prose may stand between a program and its output
```text
nothing
```
"""


class ReadingTest(unittest.TestCase):
    def setUp(self):
        with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
            f.write(README)
        self.addCleanup(os.unlink, f.name)
        self.blocks = runner.blocks(f.name)

    def test_every_block_with_its_kind_and_line(self):
        self.assertEqual([(info, line) for info, _, line in self.blocks],
                         [("sh", 2), ("python", 6), ("text", 10), ("python", 14), ("cpp", 17),
                          ("text", 21)])

    def test_a_program_runs_when_its_next_block_is_text(self):
        self.assertEqual(runner.with_expected(self.blocks, "python"), [("print(1)\n", "1\n", 6)])
        self.assertEqual(runner.with_expected(self.blocks, "cpp"), [("int main() {}\n", "nothing\n", 17)])

    def test_a_transcript_keeps_each_command_with_its_output(self):
        text = ("$ printf 'a\\n' \\\n  'b'\na\nb\n"
                "$ true\n"
                "$ echo last\nlast\n")
        self.assertEqual(runner.transcript(text), [
            ("printf 'a\\n' \\\n  'b'\n", "a\nb\n"),
            ("true\n", ""),
            ("echo last\n", "last\n")])


if __name__ == "__main__":
    unittest.main()
