#!/usr/bin/python3
"""Every test carries the label of its folder: a test named AREA.rest comes
from tests/AREA/ and has the label AREA, so that `ctest -L AREA` runs that
folder's tests; `slow` (left out by `ctest -LE slow`) is only ever added.

Usage: labels.py ROOT BUILD_DIR        (the check on a configured build)
       labels.py --self-test           (the check on made-up listings)
"""
import json
import os
import subprocess
import sys


def problems(tests, areas):
    """Each test that breaks the rule, as a line; tests are (name, labels)."""
    found = []
    for name, labels in tests:
        area = name.split(".", 1)[0]
        if area not in areas:
            found.append(f"{name}: its name does not start with a test folder ({', '.join(sorted(areas))})")
        elif area not in labels:
            found.append(f"{name}: labels {sorted(labels)} lack its folder's label {area!r}")
    return found


def listed(build):
    out = subprocess.run(["ctest", "-N", "--show-only=json-v1"], cwd=build, capture_output=True, check=True).stdout
    tests = []
    for t in json.loads(out)["tests"]:
        labels = set()
        for p in t.get("properties", []):
            if p["name"] == "LABELS":
                labels.update(p["value"])
        tests.append((t["name"], labels))
    return tests


def self_test():
    areas = {"unit", "golden"}
    rows = [
        ([("unit.Lattice.X", {"unit"})], []),
        ([("golden.cellfit.examples", {"golden", "cellfit"})], []),
        ([("unit.Lattice.X", set())], ["unit.Lattice.X: labels [] lack its folder's label 'unit'"]),
        ([("Lattice.X", {"unit"})], ["Lattice.X: its name does not start with a test folder (golden, unit)"]),
        ([("golden.x", {"unit"})], ["golden.x: labels ['unit'] lack its folder's label 'golden'"]),
    ]
    bad = [(t, want, problems(t, areas)) for t, want in rows if problems(t, areas) != want]
    for t, want, got in bad:
        print(f"self-test: {t}: expected {want}, got {got}")
    return 1 if bad else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    root, build = argv[1], argv[2]
    areas = {e for e in os.listdir(os.path.join(root, "tests")) if os.path.isdir(os.path.join(root, "tests", e))}
    tests = listed(build)
    if not tests:
        print("no tests listed")
        return 1
    found = problems(tests, areas)
    for line in found:
        print(line)
    print(f"{len(tests)} tests, {len(found)} without their folder's label")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
