#!/usr/bin/python3
"""The layering of the sources: every program builds on common/ alone.

Usage: layering.py ROOT PROGRAM...   (the programs of the suite, from its one list)

For every program folder, each header it includes in quotes is its own or
one of common/'s public headers (those of common/ and, by their folder's name,
of common/program/, the kit of our programs; never common/internal/, never
another program's), and no header of a program shares its name with one of
common/'s, so that an include names one file whatever the include path.
"""
import os
import re
import sys

PROGRAMS = ()  # set by main from the command line
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def headers(folder):
    return {n for n in os.listdir(folder) if n.endswith(".h")} if os.path.isdir(folder) else set()


def problems(root):
    """Each breach of the layering, as a line."""
    common = headers(os.path.join(root, "common"))
    common |= {"program/" + n for n in headers(os.path.join(root, "common", "program"))}
    found = []
    for program in PROGRAMS:
        folder = os.path.join(root, program)
        own = headers(folder)
        found += [f"{program}/{n} has the name of common/{n}" for n in sorted(own & common)]
        for name in sorted(os.listdir(folder)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for inc in INCLUDE.findall(f.read()):
                    if inc not in own and inc not in common:
                        found.append(f"{program}/{name} includes \"{inc}\", neither its own nor common/'s")
    return found


def self_test():
    """The check on a made-up tree: a clean one passes, each breach is named."""
    import tempfile
    cases = [
        # name, files (path: text), the breaches expected
        ("clean", {"common/lattice.h": "", "cellgrow/a.h": "", "cellgrow/a.cpp": '#include "a.h"\n#include "lattice.h"\n'},
         []),
        ("another program's header", {"common/lattice.h": "", "cellgrow/supercell.h": "",
                                      "shiftscan/b.cpp": '#include "supercell.h"\n'},
         ["shiftscan/b.cpp includes \"supercell.h\", neither its own nor common/'s"]),
        ("a private header of the text layer", {"common/internal/units.h": "", "plystak/main.cpp": '#include "units.h"\n'},
         ["plystak/main.cpp includes \"units.h\", neither its own nor common/'s"]),
        ("the program kit by its folder", {"common/program/run.h": "", "latticefit/main.cpp": '#include "program/run.h"\n'},
         []),
        ("the program kit without its folder", {"common/program/run.h": "", "latticefit/main.cpp": '#include "run.h"\n'},
         ["latticefit/main.cpp includes \"run.h\", neither its own nor common/'s"]),
        ("a name shared with common/", {"common/console.h": "", "cellgrow/console.h": "",
                                        "cellgrow/main.cpp": '  #  include "console.h"\n'},
         ["cellgrow/console.h has the name of common/console.h"]),
    ]
    failures = 0
    for name, files, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for program in PROGRAMS + ("common",):
                os.makedirs(os.path.join(root, program), exist_ok=True)
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w") as f:
                    f.write(text)
            got = problems(root)
        if got != expected:
            failures += 1
            print(f"FAIL self-test {name}: {got} instead of {expected}")
    return failures


def main(root, programs):
    global PROGRAMS
    PROGRAMS = tuple(programs)
    found = problems(root)
    for line in found:
        print("FAIL:", line)
    return 1 if found or self_test() else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
