#!/usr/bin/python3
"""The layering of the sources: every program builds on common/ alone, and
common/'s folders build on those below them.

Usage: layering.py ROOT PROGRAM...   (the programs of the suite, from its one list)

common/ is one folder per concern, each its own library, lowest first:
threads, text (the text layer), geometry, formats, stacking, program (the
kit of our programs); pictures (SVG pictures) builds on threads and text
alone. A folder's sources include in quotes only their own
folder's headers and the public headers of the folders it builds on (the
text layer's also its own text/internal/). The public headers of the kit are
included by their folder's name ("program/run.h"), every other public header
by its name alone.

For every program folder, each header it includes in quotes is its own or a
public header of common/ (never one under an internal/ folder, never another
program's), and no header of a program shares its name with a public header
of common/, so that an include names one file whatever the include path.
"""
import os
import re
import sys

PROGRAMS = ()  # set by main from the command line
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Each folder of common/ and the folders it builds on.
LAYERS = {
    "threads": (),
    "text": ("threads",),
    "geometry": (),
    "formats": ("threads", "text", "geometry"),
    "stacking": ("threads", "text", "geometry", "formats"),
    "program": ("threads", "text", "geometry", "formats", "stacking"),
    "pictures": ("threads", "text"),
}
BY_FOLDER = ("program",)  # public headers named with their folder


def headers(folder):
    return {n for n in os.listdir(folder) if n.endswith(".h")} if os.path.isdir(folder) else set()


def public(root, folder):
    """The names by which the public headers of common/FOLDER are included."""
    names = headers(os.path.join(root, "common", folder))
    return {folder + "/" + n for n in names} if folder in BY_FOLDER else names


def sources(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith((".h", ".cpp"))) if os.path.isdir(folder) else []


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def problems(root):
    """Each breach of the layering, as a line."""
    found = []
    common = set()
    for folder in LAYERS:
        common |= public(root, folder)
    for entry in sorted(os.listdir(os.path.join(root, "common"))):
        if os.path.isdir(os.path.join(root, "common", entry)) and entry not in LAYERS:
            found.append(f"common/{entry} is not a folder of the layers ({', '.join(LAYERS)})")
    for folder, below in LAYERS.items():
        path = os.path.join(root, "common", folder)
        seen = headers(path) | set().union(*(public(root, b) for b in below))
        if folder == "text":
            seen |= headers(os.path.join(path, "internal"))
        if folder in BY_FOLDER:
            seen |= public(root, folder)
        for sub in ("", "internal"):
            for name in sources(os.path.join(path, sub)):
                for inc in includes(os.path.join(path, sub, name)):
                    if inc not in seen:
                        found.append(f"common/{folder}/{os.path.join(sub, name) if sub else name} includes \"{inc}\", "
                                     f"not of {folder}/ or the folders below it ({', '.join(below) or 'none'})")
    for program in PROGRAMS:
        folder = os.path.join(root, program)
        own = headers(folder)
        found += [f"{program}/{n} has the name of a header of common/" for n in sorted(own & common)]
        for name in sources(folder):
            for inc in includes(os.path.join(folder, name)):
                if inc not in own and inc not in common:
                    found.append(f"{program}/{name} includes \"{inc}\", neither its own nor common/'s")
    return found


def self_test():
    """The check on a made-up tree: a clean one passes, each breach is named."""
    import tempfile
    cases = [
        # name, files (path: text), the breaches expected
        ("clean", {"common/geometry/lattice.h": "", "cellgrow/a.h": "",
                   "cellgrow/a.cpp": '#include "a.h"\n#include "lattice.h"\n'},
         []),
        ("another program's header", {"common/geometry/lattice.h": "", "cellgrow/supercell.h": "",
                                      "shiftscan/b.cpp": '#include "supercell.h"\n'},
         ["shiftscan/b.cpp includes \"supercell.h\", neither its own nor common/'s"]),
        ("a private header of the text layer", {"common/text/internal/units.h": "", "plystak/main.cpp": '#include "units.h"\n'},
         ["plystak/main.cpp includes \"units.h\", neither its own nor common/'s"]),
        ("the text layer's own private header", {"common/text/internal/units.h": "",
                                                 "common/text/units.cpp": '#include "units.h"\n'},
         []),
        ("the program kit by its folder", {"common/program/run.h": "", "latticefit/main.cpp": '#include "program/run.h"\n'},
         []),
        ("the program kit without its folder", {"common/program/run.h": "", "latticefit/main.cpp": '#include "run.h"\n'},
         ["latticefit/main.cpp includes \"run.h\", neither its own nor common/'s"]),
        ("a name shared with common/", {"common/program/console.h": "", "common/text/textio.h": "",
                                        "cellgrow/textio.h": "", "cellgrow/main.cpp": '  #  include "textio.h"\n'},
         ["cellgrow/textio.h has the name of a header of common/"]),
        ("a folder below reaching up", {"common/stacking/stacking.h": "", "common/geometry/lattice.cpp":
                                        '#include "stacking.h"\n'},
         ["common/geometry/lattice.cpp includes \"stacking.h\", not of geometry/ or the folders below it (none)"]),
        ("a folder above reaching down", {"common/geometry/lattice.h": "", "common/text/textio.h": "",
                                          "common/stacking/stacking.cpp": '#include "lattice.h"\n#include "textio.h"\n'},
         []),
        ("a folder outside the layers", {"common/misc/x.h": ""},
         ["common/misc is not a folder of the layers (threads, text, geometry, formats, stacking, program, "
          "pictures)"]),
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
