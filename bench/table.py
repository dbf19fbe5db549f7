"""Prints the one table of bench/run from the result files it left.

Usage: /usr/bin/python3 table.py RESULTS_DIR "SIZES"
"""
import json
import os
import statistics
import sys


def hyperfine(path):
    """Median seconds of each command of a hyperfine JSON export, in order."""
    with open(path) as f:
        return [r["median"] for r in json.load(f)["results"]]


def micro(path):
    """Median ns per iteration of each benchmark."""
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            out[b["run_name"]] = b["real_time"] * scale
    return out


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    res, sizes = sys.argv[1], sys.argv[2].split()
    rows = []  # (measure, value, reference, ratio, target, verdict)

    for prog in ("cellfit", "orthofit"):
        empty, files, t = hyperfine(os.path.join(res, prog + ".json"))
        with open(os.path.join(res, prog + "-pairs.txt")) as f:
            pairs = int(f.read())
        r = t / empty
        rows.append((f"{prog} start to end", f"{t * 1e3:.2f} ms", f"empty C++ program {empty * 1e3:.2f} ms",
                     f"{r:.2f}x empty", "<= 1.5x empty", verdict(r <= 1.5)))
        # The floor is the empty program plus the system calls of the
        # matrix files alone: its own ratio shows what the files cost.
        rows.append((f"{prog} beside its file work", f"{t * 1e3:.2f} ms",
                     f"file-work floor, {2 * pairs} files {files * 1e3:.2f} ms ({files / empty:.2f}x empty)",
                     f"{t / files:.2f}x file floor", "", ""))

    per_atom = []
    for n in sizes:
        (t,) = hyperfine(os.path.join(res, f"stack-{n}.json"))
        (cat,) = hyperfine(os.path.join(res, f"cat-{n}.json"))
        (ase,) = hyperfine(os.path.join(res, f"ase-{n}.json"))
        floor, one_core, floor_one_core = hyperfine(os.path.join(res, f"floor-{n}.json"))
        with open(os.path.join(res, f"bytes-{n}.txt")) as f:
            a_bytes, b_bytes, out_bytes = (int(x) for x in f.read().split())
        with open(os.path.join(res, f"mem-{n}.txt")) as f:
            peak_kb = statistics.median(int(x) for x in f.read().split())
        atoms_file = os.path.join(os.path.dirname(res), f"stack-{n}", "atoms")
        with open(atoms_file) as f:
            na, nb = (int(x) for x in f.read().split())
        mb = (a_bytes + b_bytes + out_bytes) / 1e6
        table_mb = (na + nb) * 24 / 1e6
        mem_mb = peak_kb * 1024 / 1e6
        mem_limit = 3 * table_mb + 16 * 1.048576
        label = f"plystak {na}+{nb} atoms"
        big = n == "1000000"
        rows.append((label + ": time", f"{t:.3f} s", f"ASE {ase:.2f} s", f"ASE/plystak {ase / t:.1f}x",
                     ">= 50x" if big else "", verdict(ase / t >= 50) if big else ""))
        rows.append((label + ": beside the floor", f"{t:.3f} s", f"floor {floor:.3f} s (ASE/floor {ase / floor:.1f}x)",
                     f"plystak/floor {t / floor:.2f}", "", ""))
        rows.append((label + ": one core", f"{one_core:.3f} s", f"floor on one core {floor_one_core:.3f} s",
                     f"plystak/floor {one_core / floor_one_core:.2f}", "<= 1.3" if big else "",
                     verdict(one_core / floor_one_core <= 1.3) if big else ""))
        rows.append((label + ": text in+out", f"{mb / t:.0f} MB/s ({mb:.1f} MB)", f"cat same bytes {mb / cat:.0f} MB/s",
                     f"{cat / t:.2f} of cat speed", ">= 250 MB/s" if big else "",
                     verdict(mb / t >= 250) if big else ""))
        rows.append((label + ": peak memory", f"{mem_mb:.1f} MB", f"position tables {table_mb:.1f} MB",
                     f"{mem_mb / table_mb:.2f}x tables", "<= 3x tables + 16 MB" if big else "",
                     verdict(mem_mb <= mem_limit) if big else ""))
        per_atom.append((na + nb, t))
    if len(per_atom) >= 2:
        # Growth between the two largest sizes: at the smallest the fixed
        # start-up still shows in the time per atom.
        (a1, t1), (a2, t2) = per_atom[-2], per_atom[-1]
        growth = (t2 / a2) / (t1 / a1)
        rows.append(("plystak time per atom", " / ".join(f"{t / a * 1e9:.0f} ns" for a, t in per_atom),
                     "per atom, the two largest sizes", f"{growth:.2f}x", "linear (about 1x)",
                     verdict(growth <= 1.25)))

    big = sizes[-1]
    (grow,) = hyperfine(os.path.join(res, f"cellgrow-{big}.json"))
    (stack,) = hyperfine(os.path.join(res, f"stack-{big}.json"))
    with open(os.path.join(os.path.dirname(res), f"stack-{big}", "atoms")) as f:
        na, nb = (int(x) for x in f.read().split())
    rows.append((f"cellgrow {nb}-atom cell, unit matrix", f"{grow:.3f} s", f"plystak {na}+{nb} atoms {stack:.3f} s",
                 f"{grow / stack:.2f}x plystak", "<= 1x plystak", verdict(grow <= stack)))

    scan = os.path.join(res, "scan.json")
    if os.path.exists(scan):
        t, floor, one_core = hyperfine(scan)
        (before,) = hyperfine(os.path.join(res, "scan-all-pairs.json"))
        with open(os.path.join(res, "scan-atoms.txt")) as f:
            label = f"shiftscan twisted bilayer {int(f.read())} atoms, 6x6"
        rows.append((label + ": time", f"{t:.3f} s", f"contact over all pairs {before:.2f} s",
                     f"{before / t:.0f}x faster", "", ""))
        rows.append((label + ": beside its images", f"{t:.3f} s", f"without the contact {floor:.3f} s",
                     f"{t / floor:.2f}x", "", ""))
        rows.append((label + ": one core", f"{one_core:.3f} s", f"all cores {t:.3f} s", f"{one_core / t:.2f}x",
                     "", ""))

    m = micro(os.path.join(res, "micro.json"))
    pairs = [
        ("list-directed double field", "BM_ListDouble_textio", "BM_ListDouble_snprintf", 2.0),
        ("F16.12", "BM_F16_12_textio", "BM_F16_12_snprintf", 2.0),
        ("I4", "BM_I4_textio", "BM_I4_snprintf", None),
        ("5(A4,2X)", "BM_5A4_2X_textio", "BM_5A4_2X_snprintf", None),
        ("read one double", "BM_ReadDouble_to_double", "BM_ReadDouble_strtod", 2.0),
        ("read a three-double record", "BM_Read3_textio", "BM_Read3_strtod", 2.0),
        ("position record to a file", "BM_PositionRecord_textio", "BM_PositionRecord_snprintf", None),
    ]
    for name, ours, theirs, target in pairs:
        if ours not in m or theirs not in m:
            continue
        r = m[theirs] / m[ours]
        base = "strtod" if "strtod" in theirs else "snprintf"
        rows.append((f"text layer: {name}", f"{m[ours]:.1f} ns", f"{base} {m[theirs]:.1f} ns", f"{r:.2f}x faster",
                     f">= {target:g}x" if target else "", verdict(r >= target) if target else ""))

    head = ("measure", "this suite", "reference", "ratio", "target", "")
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    line = lambda r: "| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |"
    print(line(head))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))


if __name__ == "__main__":
    main()
