#!/usr/bin/python3
"""A position record that leaves a coordinate without a value (a slash
before the third value, an empty value between commas, a null, a repeat of
nulls) is refused by plystak and shiftscan: one line naming the file as
given and the line, in cellgrow's words, exit status 1, no POSCAR and no
scan directory. Each record is put at the first, a middle and the last
position of layer A and of layer B, in the example supercells and in layers
of 40000 positions; in those, also at the first and last record of a part
and of a round of the threaded reader (a part is cut after the record that
holds each 128 KiB mark, a round is 512 KiB a thread, one thread per 8192
records: with records of 256 bytes a round's first part holds 513 records,
the next ones 512 each, and a round of four threads 8192). Every run is made twice, once with the heap's
new memory filled with a pattern (glibc.malloc.perturb), so that a value
taken from memory never written would show; the sanitizer build runs the
same table under ASan.

Usage: unset_positions_test.py PLYSTAK SHIFTSCAN EXAMPLES
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from checks import FAILURES, check  # noqa: E402

ANSWERS = b"15\n3.3\n0 0 0\n0 0 0\n"
HEADER_LINES = 8  # title, scale, three vectors, names, counts, mode
PERTURBED = {"GLIBC_TUNABLES": "glibc.malloc.perturb=170"}

# record, values it gives
RECORDS = [
    ("0.142857142857  0.714285714286 /", 2),
    ("0.142857142857 /", 1),
    ("/", 0),
    ("0.142857142857,,0.5", 2),
    ("0.142857142857, ,0.5", 2),
    (",0.714285714286,0.5", 2),
    ("0.142857142857,0.714285714286,,", 2),
    ("0.142857142857 2*", 1),
    ("0.142857142857 0.714285714286 1*", 2),
]

LONG = 40000
RECORD_BYTES = 256


def long_layer(title):
    """A layer of LONG atoms, each position record RECORD_BYTES long (the
    values, then a label the reader skips)."""
    head = (f"{title}\n   1.0\n   400.0 0.0 0.0\n  -200.0 346.410161513775 0.0\n   0.0 0.0 20.0\n   C\n"
            f"   {LONG}\nDirect\n")
    recs = []
    for i in range(LONG):
        r = f"  0.{i % 200 * 5:03d}000000000  0.{i // 200 * 5:03d}000000000  0.500000000000  C{i}"
        recs.append(r.ljust(RECORD_BYTES - 1) + "\n")
    return head, recs


def with_record(head, recs, at, record):
    """The layer with position record `at` replaced (padded to the same length)."""
    out = list(recs)
    out[at] = record.ljust(len(recs[at]) - 1) + "\n"
    return (head + "".join(out)).encode()


def boundaries():
    """The positions of a long layer where parts and rounds of the threaded
    reader begin and end."""
    threads = max(1, min(LONG // 8192, len(os.sched_getaffinity(0)), 16))
    part = (1 << 17) // RECORD_BYTES  # records of a part
    round_records = threads * (1 << 19) // RECORD_BYTES
    places = {0, 1, part - 1, part, part + 1, 2 * part, 2 * part + 1, LONG // 2, LONG - 2, LONG - 1}
    for r in (1, 2):
        places |= {r * round_records - 1, r * round_records, r * round_records + 1}
    return sorted(p for p in places if 0 <= p < LONG)


def runs(program, tmp, a_name, b_name, a_text, b_text, env_extra):
    """Runs one program on the two layers; (status, stderr, left files)."""
    for name, text in ((a_name, a_text), (b_name, b_text)):
        path = os.path.join(tmp, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(text)
    env = dict(os.environ, **env_extra)
    if os.path.basename(program).startswith("plystak"):
        r = subprocess.run([program], cwd=tmp, input=ANSWERS, capture_output=True, env=env)
    else:
        r = subprocess.run([program, a_name, b_name, "--vacuum", "15", "--distance", "3.3"], cwd=tmp,
                           capture_output=True, env=env)
    left = sorted(os.path.relpath(os.path.join(d, n), tmp) for d, dirs, files in os.walk(tmp) for n in dirs + files)
    return r.returncode, r.stderr.decode(errors="replace"), left


def names_of(word):
    """The layers' files: plystak's own names; for shiftscan one in a folder,
    to show the file named as given."""
    return ("SUPERCELL_A.vasp", "SUPERCELL_B.vasp") if word == "plystak" else ("in/A.vasp", "B.vasp")


def expect_refused(program, word, layers, layer, at, record, given):
    """layers: (A bytes, B bytes) with `record` at position `at` of layer `layer`."""
    names = names_of(word)
    file = names[0 if layer == "A" else 1]
    inputs = sorted(set(names) | {os.path.dirname(n) for n in names if os.path.dirname(n)})
    expected = (f"{word}: {file}, line {HEADER_LINES + at + 1}: expected the three coordinates of atom {at + 1}, "
                f"found {given} value(s)\n")
    for env_extra in ({}, PERTURBED):
        with tempfile.TemporaryDirectory() as tmp:
            status, err, left = runs(program, tmp, names[0], names[1], layers[0], layers[1], env_extra)
        what = f"{word}: {record!r} at position {at} of layer {layer}{' (perturbed heap)' if env_extra else ''}"
        check(status == 1, f"{what}: exit status {status}, not 1")
        check(err == expected, f"{what}: standard error {err!r}, not {expected!r}")
        check(left == inputs, f"{what}: files left {left}, not only the inputs")


def expect_stacked(program, word, layers):
    """The layers without an unusual record are read and stacked."""
    names = names_of(word)
    with tempfile.TemporaryDirectory() as tmp:
        status, err, left = runs(program, tmp, names[0], names[1], layers[0], layers[1], {})
    check(status == 0, f"{word}: the layers as they are: exit status {status} ({err.strip()})")
    check(("POSCAR" if word == "plystak" else "shifts") in left, f"{word}: the layers as they are: left {left}")


def main(plystak, shiftscan, examples):
    with open(os.path.join(examples, "SUPERCELL_A.vasp")) as f:
        ex_a = f.read().splitlines(keepends=True)
    with open(os.path.join(examples, "SUPERCELL_B.vasp")) as f:
        ex_b = f.read().splitlines(keepends=True)
    short = {"A": ("".join(ex_a[:HEADER_LINES]), ex_a[HEADER_LINES:]),
             "B": ("".join(ex_b[:HEADER_LINES]), ex_b[HEADER_LINES:])}
    long = {"A": long_layer("Long A"), "B": long_layer("Long B")}
    plain = {k: (h + "".join(r)).encode() for k, (h, r) in short.items()}
    for program, word in ((plystak, "plystak"), (shiftscan, "shiftscan")):
        expect_stacked(program, word, (plain["A"], plain["B"]))
        if word == "plystak":  # (a scan of it would write thousands of long images)
            expect_stacked(program, word, ((long["A"][0] + "".join(long["A"][1])).encode(), plain["B"]))
        for layer in ("A", "B"):
            other = plain["B" if layer == "A" else "A"]
            head, recs = short[layer]
            for record, given in RECORDS:
                for at in (0, len(recs) // 2, len(recs) - 1):
                    text = with_record(head, recs, at, record)
                    expect_refused(program, word, (text, other) if layer == "A" else (other, text), layer, at,
                                   record, given)
            head, recs = long[layer]
            for k, at in enumerate(boundaries()):
                record, given = RECORDS[k % len(RECORDS)]
                text = with_record(head, recs, at, record)
                expect_refused(program, word, (text, other) if layer == "A" else (other, text), layer, at, record,
                               given)
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed")
        return 1
    print("every unset position refused")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
