"""Prints latticefit's rows of the bench/run table from its result files.

Usage: /usr/bin/python3 latticefit_table.py RESULTS_DIR
"""
import json
import os
import statistics
import sys

PAIRS = ["graphene_MoS2", "graphene_hBN", "MoS2_WSe2", "blackP_graphene-rect"]


def median(path, k=0):
    with open(path) as f:
        return json.load(f)["results"][k]["median"]


def pooled_median(paths, k):
    """The median of every run of command k over the hyperfine files."""
    times = []
    for path in paths:
        with open(path) as f:
            times += json.load(f)["results"][k]["times"]
    return statistics.median(times)


def peak_and_time(path):
    """/usr/bin/time -f "%M %e": the peak in kB and the seconds (its last
    line: a refused run has a line about its exit status first)."""
    with open(path) as f:
        kb, secs = f.read().split("\n")[-2].split()[:2]
    return int(kb), float(secs)


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    res = sys.argv[1]
    rows = []
    for name in PAIRS:
        with open(os.path.join(res, f"zsl-{name}.json")) as f:
            zsl = json.load(f)
        t = median(os.path.join(res, f"lf-zsl-{name}.json"))
        t5 = median(os.path.join(res, f"lf-5-{name}.json"))
        ratio = zsl["seconds"] / t
        rows.append((f"latticefit {name}, 400 A^2, strain {zsl['worst_strain']:.4f}", f"{t * 1e3:.2f} ms",
                     f"ZSL {zsl['seconds']:.2f} s ({zsl['matches']} matches)", f"{ratio:.0f}x faster",
                     ">= 500x, <= 20 ms", verdict(ratio >= 500 and t <= 0.020)))
        zsl_test = os.path.join(res, f"lf-zsl-test-{name}.json")
        if os.path.exists(zsl_test):
            tz = median(zsl_test)
            rows.append((f"latticefit {name}, 400 A^2, strain {zsl['worst_strain']:.4f}, --zsl 0.03:0.01",
                         f"{tz * 1e3:.2f} ms", f"ZSL {zsl['seconds']:.2f} s", f"{zsl['seconds'] / tz:.0f}x faster",
                         "<= 20 ms", verdict(tz <= 0.020)))
        rows.append((f"latticefit {name}, 400 A^2, strain 0.05", f"{t5 * 1e3:.2f} ms", "", "", "<= 100 ms",
                     verdict(t5 <= 0.100)))
    rounds = [os.path.join(res, f"lf-startup-{r}.json") for r in range(1, 6)]
    floor, helped, t = (pooled_median(rounds, k) for k in range(3))
    rows.append(("latticefit start to end, small pair", f"{t * 1e3:.2f} ms", f"empty C++ program {floor * 1e3:.2f} ms",
                 f"{t / floor:.2f}x floor", "<= 1.5x floor", verdict(t / floor <= 1.5)))
    rows.append(("latticefit start to end, small pair", f"{t * 1e3:.2f} ms", f"latticefit --help {helped * 1e3:.2f} ms",
                 f"{t / helped:.2f}x --help", "<= 1.5x --help", verdict(t / helped <= 1.5)))
    for area in (2000, 3000):
        kb, secs = peak_and_time(os.path.join(res, f"lf-mem-{area}.txt"))
        rows.append((f"latticefit graphene_MoS2 5 %, {area} A^2: peak memory", f"{kb * 1024 / 1e6:.1f} MB, {secs:.2f} s",
                     "--max-memory 2G (the default)", "", "", ""))
    unbounded = os.path.join(res, "lf-mem-3000-unbounded.txt")
    if os.path.exists(unbounded):
        kb, secs = peak_and_time(unbounded)
        bounded_kb, _ = peak_and_time(os.path.join(res, "lf-mem-3000.txt"))
        rows.append(("latticefit graphene_MoS2 5 %, 3000 A^2: peak memory", f"{kb * 1024 / 1e6:.1f} MB, {secs:.2f} s",
                     "--max-memory 16G (the bound out of the way)", f"{kb / bounded_kb:.0f}x the refusal", "", ""))
    tm = median(os.path.join(res, "lf-magic.json"))
    with open(os.path.join(res, "lf-magic-mem.txt")) as f:
        mem_mb = int(f.read().split()[0]) * 1024 / 1e6
    rows.append(("latticefit twisted graphene 0.5-1.5 deg, 15610 A^2", f"{tm:.2f} s, {mem_mb:.1f} MB", "", "",
                 "<= 10 s, <= 16 MB", verdict(tm <= 10 and mem_mb <= 16 * 1.048576)))
    none = median(os.path.join(res, "lf-write-none.json"))
    with open(os.path.join(res, "lf-write-files.txt")) as f:
        files = int(f.read())
    for kind, label in (("new", "into an empty directory"), ("over", "over the earlier set")):
        t = median(os.path.join(res, f"lf-write-{kind}.json"))
        rows.append((f"latticefit {files} matrix files {label}", f"{t:.2f} s",
                     f"the same search writing none {none:.2f} s", f"{(t - none) / files * 1e6:.0f} us per file",
                     "", ""))
    widths = [max(len(r[i]) for r in rows) for i in range(6)]
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
