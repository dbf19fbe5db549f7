#!/usr/bin/python3
"""contrib/slurm on a real one-node Slurm cluster (tests/slurm/cluster.py).

The monolayer set of examples/monolayers/ is screened at small limits:
  1. contrib/slurm/screen --wait: the array job of N tasks and the merge
     job after it; the merged CSV is byte for byte the CSV of one
     `latticefit --batch` process, and each shard is the slice it names;
  2. a task rerun by its index alone (sbatch --array=K screen.sbatch ...,
     sbatch --wait merge.sbatch OUT N, the two lines of the README) after its
     shard was lost: the same merged bytes;
  3. a screen whose tasks fail (a cell of its list unreadable): screen exits
     1 naming the tasks to rerun, the merge job is cancelled and writes
     nothing; with the cell back, `screen --tasks` on those tasks alone
     completes it, to the same bytes as one process on that list.
A cluster that cannot start fails the test.

Usage: slurm_test.py ROOT LATTICEFIT
"""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import cluster  # noqa: E402

LIMITS = ["--max-area", "120", "--best", "2"]
TASKS = 4
STARTS = 3  # a port taken between choosing it and binding it: the cluster is started again


def check(condition, message, failures):
    if not condition:
        failures.append(message)


def one_process(c, latticefit, listing, csv):
    run = c.run([latticefit, "--batch", str(listing), *LIMITS, "--quiet", "--csv", str(csv)])
    if run.returncode != 0:
        raise AssertionError(f"latticefit --batch {listing}: exit {run.returncode}: {run.stderr}")
    return csv.read_bytes()


def shard_problems(out, n):
    found = []
    for i in range(1, n + 1):
        first = (out / f"shard_{i}_of_{n}.csv").read_text().splitlines()[0]
        if not first.startswith(f"# latticefit batch: shard {i}/{n} of "):
            found.append(f"shard_{i}_of_{n}.csv starts {first!r}")
    return found


def screen_and_compare(c, root, work, latticefit, failures):
    monolayers = root / "examples" / "monolayers" / "LIST"
    screen = root / "contrib" / "slurm"
    reference = one_process(c, latticefit, monolayers, work / "one_process.csv")

    out = work / "screen"
    run = c.run([str(screen / "screen"), "--wait", str(monolayers), str(out), str(TASKS), *LIMITS], cwd=work)
    check(run.returncode == 0, f"screen --wait: exit {run.returncode}\n{run.stdout}{run.stderr}", failures)
    merged = out / "screen.csv"
    if not merged.is_file():
        failures.append(f"screen --wait wrote no {merged}\n{c.logs()}")
        return
    check(merged.read_bytes() == reference, "the merged CSV differs from one process's", failures)
    failures += shard_problems(out, TASKS)

    # One task again, by its index, with the two sbatch lines of the README.
    lost = out / f"shard_2_of_{TASKS}.csv"
    lost.unlink()
    merged.unlink()
    task = c.run(["sbatch", "--wait", "--array=2", f"--output={out}/logs/rerun_%a.out", str(screen / "screen.sbatch"),
                  str(monolayers), str(out), str(TASKS), *LIMITS], cwd=work)
    check(task.returncode == 0 and lost.is_file(), f"sbatch --array=2: exit {task.returncode}: {task.stderr}", failures)
    merge = c.run(["sbatch", "--wait", f"--output={out}/logs/remerge.out", str(screen / "merge.sbatch"),
                   str(out), str(TASKS)], cwd=work)
    check(merge.returncode == 0 and merged.is_file() and merged.read_bytes() == reference,
          f"the merge after the rerun task: exit {merge.returncode}, not the one process's CSV", failures)


def failing_shards(listing, name, n):
    """The shards (1-based) holding a pair with the cell `name`: pair p of
    the pairs i < j in list order is in shard p mod n + 1."""
    entries = [e for e in (line.split("#", 1)[0].strip() for line in listing.read_text().splitlines()) if e]
    pairs = [(a, b) for i, a in enumerate(entries) for b in entries[i + 1:]]
    return sorted({p % n + 1 for p, pair in enumerate(pairs) if name in pair})


def failed_tasks_resumed(c, root, work, latticefit, failures):
    cells = work / "cells"
    shutil.copytree(root / "examples" / "monolayers", cells)
    listing = cells / "LIST"
    reference = one_process(c, latticefit, listing, work / "one_process_copy.csv")
    broken = cells / "GaSe.vasp"
    kept = broken.read_bytes()
    broken.write_text("not a cell\n")

    out = work / "failing"
    screen = str(root / "contrib" / "slurm" / "screen")
    run = c.run([screen, "--wait", str(listing), str(out), str(TASKS), *LIMITS], cwd=work)
    expected = ",".join(str(i) for i in failing_shards(listing, broken.name, TASKS))
    check(run.returncode == 1, f"screen --wait with failing tasks: exit {run.returncode}", failures)
    check(f"rerun them with --tasks {expected} " in run.stderr,
          f"screen does not name tasks {expected} to rerun:\n{run.stderr}", failures)
    check(not (out / "screen.csv").exists(), "the merge job ran after failed tasks", failures)

    broken.write_bytes(kept)
    run = c.run([screen, "--wait", "--tasks", expected, str(listing), str(out), str(TASKS), *LIMITS], cwd=work)
    merged = out / "screen.csv"
    check(run.returncode == 0 and merged.is_file() and merged.read_bytes() == reference,
          f"screen --tasks {expected}: exit {run.returncode}, not the one process's CSV\n{run.stderr}", failures)


def main(argv):
    root, latticefit = Path(argv[1]).resolve(), str(Path(argv[2]).resolve())
    work = Path(tempfile.mkdtemp(prefix="slurm-screen-"))
    failures = []
    try:
        for attempt in range(1, STARTS + 1):
            folder = work / f"cluster{attempt}"
            folder.mkdir()
            try:
                with cluster.Cluster(folder) as c:
                    c.env["LATTICEFIT"] = latticefit
                    try:
                        screen_and_compare(c, root, work, latticefit, failures)
                        failed_tasks_resumed(c, root, work, latticefit, failures)
                    except (AssertionError, OSError, subprocess.TimeoutExpired) as e:
                        failures.append(f"{type(e).__name__}: {e}")
                    if failures:
                        failures.append(c.logs())
                break
            except cluster.ClusterError as e:
                if attempt == STARTS:
                    failures.append(f"the Slurm cluster did not start: {e}")
    finally:
        if not failures and not os.environ.get("SLURM_TEST_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print(f)
    if failures:
        print(f"work folder kept: {work}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
