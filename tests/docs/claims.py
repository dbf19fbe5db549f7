#!/usr/bin/python3
"""Claims of the documentation that are not transcripts, checked.

    claims.py see-also ROOT          every manual page names every other program
    claims.py images ROOT SHIFTSCAN  the README's way to read --images works

see-also: the programs are the folders of ROOT with a main.cpp; each must have
man/PROGRAM.1, whose SEE ALSO section names, as `.BR NAME (1)` lines, every
other program and nothing else.

images: the README's Python block after the marker line
`<!-- tested: tests/docs/claims.py images -->` is run as it stands in a scan
directory of the example supercells, whose frames file has the name the block
reads; the frames it gives must be the scan's images (the cells, species and
positions of the POSCARs, in the order of shifts.csv), and the call shown in
man/shiftscan.1 must be the block's own call. Uses ASE through
/usr/bin/python3.
"""
import csv
import os
import re
import subprocess
import sys
import tempfile

REFERENCE = re.compile(r"^\.BR (\S+) \((\d)\),?$")
MARKER = "<!-- tested: tests/docs/claims.py images -->"


def see_also(text):
    """The (name, section) pairs of the SEE ALSO section, None without one."""
    lines = text.split("\n")
    if ".SH SEE ALSO" not in lines:
        return None
    found = []
    for line in lines[lines.index(".SH SEE ALSO") + 1:]:
        if line.startswith(".SH"):
            break
        if not line.strip():
            continue
        m = REFERENCE.match(line)
        found.append((m.group(1), m.group(2)) if m else (line, None))
    return found


def see_also_problems(root):
    """What is wrong with the SEE ALSO sections."""
    programs = sorted(n for n in os.listdir(root) if os.path.isfile(os.path.join(root, n, "main.cpp")))
    problems = []
    for p in programs:
        page = os.path.join(root, "man", p + ".1")
        if not os.path.isfile(page):
            problems.append(f"{p} has no manual page man/{p}.1")
            continue
        with open(page, encoding="utf-8") as f:
            named = see_also(f.read())
        if named is None:
            problems.append(f"man/{p}.1 has no SEE ALSO section")
            continue
        odd = [name for name, section in named if section != "1" or name not in programs or name == p]
        missing = [q for q in programs if q != p and (q, "1") not in named]
        if odd:
            problems.append(f"man/{p}.1: SEE ALSO names {', '.join(odd)}, not another program of the suite")
        if missing:
            problems.append(f"man/{p}.1: SEE ALSO leaves out {', '.join(missing)}")
    return problems, f"the pages of {', '.join(programs)} each name the other {len(programs) - 1}"


def readme_block(root):
    """The lines of the fenced Python block right after the marker."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines.count(MARKER) != 1:
        sys.exit(f"README.md: expected one line {MARKER!r}, found {lines.count(MARKER)}")
    k = lines.index(MARKER) + 1
    while k < len(lines) and lines[k] == "":
        k += 1
    if k >= len(lines) or lines[k] != "```python":
        sys.exit("README.md: the marker is not followed by a ```python block")
    end = lines.index("```", k + 1)
    return lines[k + 1:end]


def man_text(root):
    """man/shiftscan.1 with its escapes for a minus and a backslash undone."""
    with open(os.path.join(root, "man", "shiftscan.1"), encoding="utf-8") as f:
        return f.read().replace("\\-", "-").replace("\\e", "\\")


def images_problems(root, shiftscan):
    """What is wrong with the README's block for the frames file."""
    import ase.io
    import numpy as np

    block = readme_block(root)
    calls = [line.split("=", 1)[1].split("#")[0].strip() for line in block if "ase.io.read(" in line]
    if len(calls) != 1:
        sys.exit(f"README.md: the block should call ase.io.read once, found {len(calls)}")
    names = re.findall(r'ase\.io\.read\("([^"]+)"', calls[0])
    if not names:
        sys.exit("README.md: the block's call does not read a file named in quotes")
    problems = []
    if calls[0] not in man_text(root):
        problems.append(f"man/shiftscan.1 does not show the README's call {calls[0]}")

    examples = os.path.join(root, "examples")
    with tempfile.TemporaryDirectory() as d:
        subprocess.run([shiftscan, os.path.join(examples, "SUPERCELL_A.vasp"), os.path.join(examples, "SUPERCELL_B.vasp"),
                        "--vacuum", "15", "--distance", "3.3", "--grid", "3x2", "--images", names[0]],
                       cwd=d, check=True, stdout=subprocess.DEVNULL)
        here = os.getcwd()
        os.chdir(d)
        try:
            scope = {}
            exec(compile("\n".join(block) + "\n", "README.md (images block)", "exec"), scope)
        finally:
            os.chdir(here)
        frames = scope.get("frames")
        with open(os.path.join(d, "shifts", "shifts.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        if frames is None or len(frames) != len(rows):
            sys.exit(f"the block gives {'no frames' if frames is None else len(frames)} for {len(rows)} images")
        for k, r in enumerate(rows):
            at = ase.io.read(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp")
            same = (np.allclose(frames[k].cell, at.cell, atol=1e-12)
                    and frames[k].get_chemical_symbols() == at.get_chemical_symbols()
                    and np.allclose(frames[k].get_scaled_positions(wrap=False),
                                    at.get_scaled_positions(wrap=False), atol=1e-12))
            if not same:
                problems.append(f"frame {k + 1} is not the image shift_{r['i']}_{r['j']}")
    return problems, f"the README's block reads {len(rows)} frames, the scan's images"


def main(argv):
    if len(argv) == 3 and argv[1] == "see-also":
        problems, done = see_also_problems(os.path.abspath(argv[2]))
    elif len(argv) == 4 and argv[1] == "images":
        problems, done = images_problems(os.path.abspath(argv[2]), os.path.abspath(argv[3]))
    else:
        sys.exit(__doc__)
    for p in problems:
        print("FAIL:", p)
    if problems:
        sys.exit(1)
    print("ok:", done)


if __name__ == "__main__":
    main(sys.argv)
