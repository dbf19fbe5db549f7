#!/usr/bin/python3
"""The README's Python block after its marker line, run as written in an
empty folder: it must run through and leave the POSCAR it writes, and that
POSCAR must hold the heterostructure of the first match (graphene over
MoS2, read back by ASE).

Usage: readme_test.py ROOT
"""
import os
import sys
import tempfile

MARKER = "<!-- tested: tests/python/readme_test.py -->"


def block(root):
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    if lines.count(MARKER) != 1:
        sys.exit(f"README.md: expected one line {MARKER!r}, found {lines.count(MARKER)}")
    k = lines.index(MARKER) + 1
    if k >= len(lines) or lines[k] != "```python":
        sys.exit("README.md: the marker is not followed by a ```python block")
    return lines[k + 1:lines.index("```", k + 1)]


def main(root):
    code = "\n".join(block(root)) + "\n"
    with tempfile.TemporaryDirectory() as tmp:
        os.chdir(tmp)
        scope = {}
        exec(compile(code, "README.md (plystak block)", "exec"), scope)
        from ase.io import read
        written = read(os.path.join(tmp, "POSCAR"), format="vasp")
        problems = []
        if written.get_chemical_formula() != "C24Mo7S14":
            problems.append(f"the block's POSCAR holds {written.get_chemical_formula()}, not match 1's C24Mo7S14")
        if scope.get("best") is None or scope["best"].n != 1:
            problems.append("the block's best is not match 1")
    for p in problems:
        print(p)
    print("README block: " + ("FAIL" if problems else "ok"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
