"""Prints latticefit --batch's rows of the bench/run table from its result files.

Usage: /usr/bin/python3 batch_table.py RESULTS_DIR
"""
import json
import os
import statistics
import sys


def medians(path):
    with open(path) as f:
        return [r["median"] for r in json.load(f)["results"]]


def pinned(res, k):
    """The median time of the batch on k CPUs over all the rounds' runs."""
    times = []
    for name in sorted(os.listdir(res)):
        if name.startswith(f"batch-cpus-{k}-round-") and name.endswith(".json"):
            with open(os.path.join(res, name)) as f:
                times += json.load(f)["results"][0]["times"]
    if not times:
        sys.exit(f"batch_table.py: no runs on {k} CPUs in {res}")
    return statistics.median(times)


def verdict(ok):
    return "met" if ok else "NOT met"


def main():
    res = sys.argv[1]
    read = lambda name: open(os.path.join(res, name)).read()  # noqa: E731
    pairs = int(read("batch-pairs.txt"))
    rows = []
    batch, one_by_one = medians(os.path.join(res, "batch-all.json"))
    cpus = [int(k) for k in read("batch-scaling.txt").split()]
    rows.append((f"latticefit --batch, {pairs} pairs at 400 A^2, 3 %, {cpus[-1]} CPUs", f"{batch:.3f} s",
                 f"one process per pair, one after another {one_by_one:.3f} s", f"{one_by_one / batch:.1f}x faster",
                 ">= 10x", verdict(one_by_one / batch >= 10)))
    t1 = pinned(res, 1)
    for k in cpus[1:]:
        t = pinned(res, k)
        eff = t1 / t / k
        last = k == cpus[-1]
        rows.append((f"latticefit --batch on {k} CPUs", f"{t:.3f} s", f"on 1 CPU {t1:.3f} s",
                     f"{t1 / t:.2f}x, {eff:.2f}x linear", ">= 0.7x linear" if last else "",
                     verdict(eff >= 0.7) if last else ""))
    memory = [tuple(int(v) for v in line.split()) for line in read("batch-memory.txt").splitlines() if line]
    mb = lambda kb: f"{kb * 1024 / 1e6:.1f} MB"  # noqa: E731
    for count, one, every in memory:
        rows.append((f"latticefit --batch peak memory, {count} pairs", f"{mb(one)} on 1 CPU, {mb(every)} on {cpus[-1]}",
                     f"{memory[0][0]} pairs {mb(memory[0][1])} on 1 CPU", f"{one / memory[0][1]:.2f}x on 1 CPU", "", ""))
    rows.append((f"  (the list: {read('batch-list.txt').strip()})", "", "", "", "", ""))
    widths = [max(len(r[i]) for r in rows) for i in range(6)]
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main()
