"""latticefit --batch, --shard and --merge against single-pair runs of the same
program: every batch row is the row of `latticefit A B` for its pair, for any
number of threads; shards merged give the unsharded CSV byte for byte; bad
entries of the list cost their own pairs only; the progress line appears on a
terminal alone.

  batch_test.py CASE latticefit=PATH
"""
import csv
import io
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile

import cells
import lfrun

LIMITS = ["--max-area", "120", "--max-strain", "0.03"]

# The cells of the batches: the example cells, and textbook cells of
# other lattices (oblique, a centred cell that is searched as its primitive
# cell).
LAYERS = {
    "graphene.vasp": "graphene",
    "mos2.vasp": "mos2",
    "black_p.vasp": "black_p",
    "oblique_73.vasp": "oblique_73",
    "oblique_101.vasp": "oblique_101",
    "hbn.vasp": "hbn",
    "graphene_centred.vasp": "graphene_centred",
}
LIST = ["graphene.vasp", "mos2.vasp", "black_p.vasp", "oblique_73.vasp", "oblique_101.vasp",
        "graphene_centred.vasp"]

# Pairs compared with single-pair runs: hexagonal on hexagonal, rectangular
# on hexagonal, oblique on oblique, oblique on hexagonal, a centred cell, a
# cell with itself.
PAIRS = [
    ("graphene.vasp", "mos2.vasp"),
    ("black_p.vasp", "graphene.vasp"),
    ("oblique_73.vasp", "oblique_101.vasp"),
    ("oblique_73.vasp", "hbn.vasp"),
    ("graphene_centred.vasp", "mos2.vasp"),
    ("mos2.vasp", "mos2.vasp"),
]

THREADS = [["taskset", "-c", "0"], ["taskset", "-c", "0,1"], []]

SHARED = ("n,cells_a,cells_b,atoms_a,atoms_b,area_a,area_b,twist_deg,twist_stacked_deg,strain_max,strain_1,"
          "strain_2,exx,eyy,exy,layer_a_strain_1,layer_a_strain_2,layer_b_strain_1,layer_b_strain_2,len_a1,len_a2,"
          "angle_a,len_b1,len_b2,angle_b,variants,pa11,pa12,pa21,pa22,pb11,pb12,pb21,pb22,tran_a,tran_b").split(",")


def setup(d, names=LAYERS):
    for file, layer in names.items():
        cells.write(layer, os.path.join(d, file))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def read_csv(text):
    """The first line, the header and the rows (dicts) of a batch CSV."""
    first, _, rest = text.partition("\n")
    rows = list(csv.DictReader(io.StringIO(rest)))
    return first, rest.partition("\n")[0], rows


def batch(exe, d, args, prefix=(), expect=0):
    return lfrun.run([*prefix, exe, *args], d, expect=expect)


def single_rows(exe, d, a, b, options):
    """The CSV rows of one pair as `latticefit A B` writes them."""
    r = lfrun.run([exe, *options, "--write", "0", "--show", "1", "--csv", "-", a, b], d)
    rows = list(csv.DictReader(io.StringIO(r.stdout.decode())))
    for row in rows:
        for side, given in (("a", a), ("b", b)):
            row[f"over_{side}"] = "cell" if row.get(f"cell_{side}", given) == given else "primitive"
    return rows


def check_against_single(checks, exe, d, rows, pairs, options, best, label):
    """Every pair's batch rows are the first `best` rows of its single run."""
    by_pair = {}
    for row in rows:
        by_pair.setdefault(int(row["pair"]), []).append(row)
    for p, (a, b) in enumerate(pairs, start=1):
        want = single_rows(exe, d, a, b, options)[:best]
        got = by_pair.get(p, [])
        checks.check(len(got) == len(want), f"{label}: pair {p} {a} {b}: {len(got)} rows, single run {len(want)}")
        for k, (g, w) in enumerate(zip(got, want), start=1):
            checks.check(g["cell_a"] == a and g["cell_b"] == b and g["rank"] == str(k),
                         f"{label}: pair {p} row {k}: names {g['cell_a']} {g['cell_b']} rank {g['rank']}")
            for col in SHARED + ["over_a", "over_b"]:
                if not checks.check(g[col] == w[col], f"{label}: pair {p} {a} {b} row {k}: {col} {g[col]} != {w[col]}"):
                    break


def case_rows(checks, exe, d):
    setup(d)
    write(os.path.join(d, "pairs"), "".join(f"{a} {b}\n" for a, b in PAIRS))
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in LAYERS))
    for best in (3, 1000):
        args = ["--batch", "LIST", "--pairs", "pairs", "--best", str(best), *LIMITS, "--csv", "-"]
        outputs = []
        for prefix in THREADS:
            out = batch(exe, d, args, prefix).stdout
            outputs.append(out)
            label = f"--best {best} under {' '.join(prefix) or 'every CPU'}"
            checks.check(out == outputs[0], f"{label}: other bytes than under {' '.join(THREADS[0])}")
        first, _, rows = read_csv(outputs[-1].decode())
        check_against_single(checks, exe, d, rows, PAIRS, LIMITS, best, f"--best {best}")
        checks.check(any(r["over_a"] == "primitive" for r in rows), "no row over the centred cell's primitive cell")
    # The JSON holds the CSV's rows.
    r = batch(exe, d, ["--batch", "LIST", "--pairs", "pairs", *LIMITS, "--json", "-", "--quiet"])
    doc = json.loads(r.stdout)
    _, _, rows = read_csv(batch(exe, d, ["--batch", "LIST", "--pairs", "pairs", *LIMITS, "--quiet"]).stdout.decode())
    flat = [(p["pair"], p["cell_a"], p["cell_b"], m) for p in doc["pairs"] for m in p["matches"]]
    checks.check(len(flat) == len(rows), f"JSON {len(flat)} matches, CSV {len(rows)} rows")
    for (p, a, b, m), row in zip(flat, rows):
        same = (str(p) == row["pair"] and a == row["cell_a"] and b == row["cell_b"] and
                all(str(m[c]) == row[c] for c in ("rank", "atoms_a", "pa11", "pb22", "variants", "over_a")) and
                float(m["strain_max"]) == float(row["strain_max"]))
        checks.check(same, f"JSON match of pair {p} differs from its CSV row")
    checks.check([p["status"] for p in doc["pairs"]].count("matched") == len({r["pair"] for r in rows}),
                 "JSON statuses do not say which pairs matched")


def case_shards(checks, exe, d):
    setup(d)
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in LIST))
    for extra in ([], ["--self"]):
        batch(exe, d, ["--batch", "LIST", *extra, *LIMITS, "--csv", "whole.csv", "--quiet"])
        with open(os.path.join(d, "whole.csv"), "rb") as f:
            want = f.read()
        npairs = len(LIST) * (len(LIST) + (1 if extra else -1)) // 2
        checks.check(want.startswith(f"# latticefit batch: shard 1/1 of {npairs} pairs, run ".encode()),
                     f"{extra}: first line {want.splitlines()[0]!r}")
        for n in (1, 3, 7):
            files = []
            for i in range(1, n + 1):
                out = f"shard_{i}_of_{n}.csv"
                batch(exe, d, ["--batch", "LIST", *extra, *LIMITS, "--shard", f"{i}/{n}", "--csv", out, "--quiet"])
                with open(os.path.join(d, out)) as f:
                    pairs = {int(r["pair"]) for r in read_csv(f.read())[2]}
                checks.check(all((p - 1) % n == i - 1 for p in pairs), f"{extra} shard {i}/{n} holds pairs {sorted(pairs)}")
                files.append(out)
            for order in (files, files[::-1]):
                r = batch(exe, d, ["--merge", *order, "--csv", "-"])
                checks.check(r.stdout == want, f"{extra} shards of {n} merged ({order[0]} first) differ from the whole run")
    # The shards' pair sets split the list of pairs.
    batch(exe, d, ["--batch", "LIST", *LIMITS, "--best", "1", "--shard", "2/3", "--csv", "s.csv", "--quiet"])
    with open(os.path.join(d, "s.csv")) as f:
        rows = read_csv(f.read())[2]
    want_pairs = [(LIST[i], LIST[j]) for i in range(len(LIST)) for j in range(i + 1, len(LIST))][1::3]
    got_pairs = [(r["cell_a"], r["cell_b"]) for r in rows]
    checks.check(got_pairs == [p for p in want_pairs if p in got_pairs] and len(set(got_pairs)) >= 3,
                 f"shard 2/3 holds {got_pairs}")
    # Names that CSV quotes (a comma, a quote) lead their rows; the merge
    # still finds each row's pair after them.
    quoted = 'graphene, "one".vasp'
    shutil.copy(os.path.join(d, LIST[0]), os.path.join(d, quoted))
    write(os.path.join(d, "QUOTED"), "".join(f"{n}\n" for n in [quoted] + LIST[1:4]))
    whole = batch(exe, d, ["--batch", "QUOTED", *LIMITS, "--quiet"]).stdout
    checks.check(b'"graphene, ""one"".vasp"' in whole, "the quoted name is not in the rows")
    for i in (1, 2):
        batch(exe, d, ["--batch", "QUOTED", *LIMITS, "--shard", f"{i}/2", "--csv", f"q{i}.csv", "--quiet"])
    r = batch(exe, d, ["--merge", "q1.csv", "q2.csv", "--csv", "-"])
    checks.check(r.stdout == whole, "the shards of a list with quoted names merged differ from the whole run")


def case_merge_refusals(checks, exe, d):
    setup(d)
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in LIST))
    for i in (1, 2, 3):
        batch(exe, d, ["--batch", "LIST", *LIMITS, "--shard", f"{i}/3", "--csv", f"s{i}.csv", "--quiet"])
    batch(exe, d, ["--batch", "LIST", *LIMITS, "--max-strain", "0.02", "--shard", "3/3", "--csv", "other3.csv", "--quiet"])
    batch(exe, d, ["--batch", "LIST", *LIMITS, "--shard", "3/4", "--csv", "n4.csv", "--quiet"])
    write(os.path.join(d, "plain.csv"), "n,cells_a\n1,2\n")
    with open(os.path.join(d, "s1.csv")) as f:
        run_id = f.readline().split()[-1]
    other_id = open(os.path.join(d, "other3.csv")).readline().split()[-1]
    cases = [
        ("missing", ["s1.csv", "s3.csv"], f"latticefit: shard 2/3 of run {run_id} is missing: none of the files given holds it"),
        ("repeated", ["s1.csv", "s2.csv", "s2.csv", "s3.csv"], "latticefit: s2.csv: shard 2/3 again (s2.csv holds it)"),
        ("other run", ["s1.csv", "s2.csv", "other3.csv"],
         f"latticefit: other3.csv: shard 3/3 of run {other_id} is not of the run of s1.csv (shard 1/3 of run {run_id})"),
        ("other N", ["s1.csv", "s2.csv", "n4.csv"],
         f"latticefit: n4.csv: shard 3/4 of run {run_id} is not of the run of s1.csv (shard 1/3 of run {run_id})"),
        ("no shard", ["s1.csv", "plain.csv"],
         "latticefit: plain.csv: not a shard of a latticefit batch (its first line is not "
         "'# latticefit batch: shard I/N of P pairs, run ID')"),
        ("no file", ["s1.csv", "gone.csv"], "latticefit: gone.csv: no such file"),
    ]
    for label, files, line in cases:
        out = os.path.join(d, "merged.csv")
        if os.path.exists(out):
            os.remove(out)
        r = batch(exe, d, ["--merge", *files, "--csv", "merged.csv"], expect=None)
        checks.check(r.returncode == 1, f"{label}: exit {r.returncode}")
        checks.check(r.stderr.decode() == line + "\n", f"{label}: stderr {r.stderr.decode()!r}, not {line!r}")
        checks.check(not os.path.exists(out), f"{label}: merged.csv written")
        r = batch(exe, d, ["--merge", *files], expect=None)
        checks.check(r.returncode == 1 and r.stdout == b"", f"{label}: to standard output: exit {r.returncode}, "
                                                          f"{len(r.stdout)} bytes")


def case_long_list(checks, exe, d):
    """A list of hundreds of pairs, far more than the threads hold at once:
    the CSV and the JSON, written as the pairs finish, hold every pair once,
    in the order of the pairs, each with the rows of its cells."""
    setup(d)
    copies = 3
    names = []
    for c in range(copies):
        for n in LAYERS:
            name = f"copy{c}_{n}"
            shutil.copy(os.path.join(d, n), os.path.join(d, name))
            names.append(name)
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in names))
    pairs = [(names[i], names[j]) for i in range(len(names)) for j in range(i, len(names))]
    args = ["--batch", "LIST", "--self", *LIMITS, "--quiet"]
    both = []
    for prefix in THREADS:
        label = " ".join(prefix) or "every CPU"
        batch(exe, d, [*args, "--csv", "b.csv", "--json", "b.json"], prefix)
        with open(os.path.join(d, "b.csv"), "rb") as f, open(os.path.join(d, "b.json"), "rb") as g:
            both.append((f.read(), g.read()))
        checks.check(both[-1] == both[0], f"{label}: other bytes than under {' '.join(THREADS[0])}")
    csv_bytes, json_bytes = both[-1]
    checks.check(batch(exe, d, [*args, "--csv", "-"]).stdout == csv_bytes, "the CSV alone differs from the CSV beside the JSON")
    checks.check(batch(exe, d, [*args, "--json", "-"]).stdout == json_bytes, "the JSON alone differs from the JSON beside the CSV")
    _, _, rows = read_csv(csv_bytes.decode())
    order = [int(r["pair"]) for r in rows]
    checks.check(order == sorted(order), "the CSV's rows are not in the order of the pairs")
    doc = json.loads(json_bytes)
    checks.check([p["pair"] for p in doc["pairs"]] == list(range(1, len(pairs) + 1)),
                 "the JSON does not hold every pair once, in order")
    # A pair of copies has the rows of the pair of its originals.
    original = {n: n.partition("_")[2] for n in names}
    by_cells = {}
    for r in rows:
        checks.check((r["cell_a"], r["cell_b"]) == pairs[int(r["pair"]) - 1], f"pair {r['pair']}: cells {r['cell_a']} {r['cell_b']}")
        key = (original[r["cell_a"]], original[r["cell_b"]], r["rank"])
        values = [r[c] for c in SHARED + ["over_a", "over_b"]]
        by_cells.setdefault(key, values)
        checks.check(by_cells[key] == values, f"pair {r['pair']} rank {r['rank']}: other rows than the same cells' first pair")
    checks.check(sum(p["status"] == "matched" for p in doc["pairs"]) == len({r["pair"] for r in rows}) > len(pairs) // 2,
                 "the JSON statuses do not follow the CSV's rows")


def bad_vasp4(d):
    write(os.path.join(d, "bad.vasp"), "Graphene\n1.0\n2.46 0 0\n-1.23 2.1304225 0\n0 0 20\n2\nDirect\n"
                                        "0 0 0.5\n0.3333333333 0.6666666667 0.5\n")
    return "bad.vasp"


def bad_left_handed(d):
    title, v, species, frac = cells.layer_data("graphene")
    write(os.path.join(d, "bad.vasp"), cells.poscar_text(title, [v[1], v[0], v[2]], species, frac))
    return "bad.vasp"


def bad_directory(d):
    os.mkdir(os.path.join(d, "bad.vasp"))
    return "bad.vasp"


def linked(d, link):
    link(os.path.join(d, "mos2.vasp"), os.path.join(d, "link.vasp"))
    return "link.vasp"


# A bad entry put third in the list: what it is, the line latticefit
# prints for it (None: the single-pair run's first line for the same file;
# "": none), and whether it counts as a cell that failed (its pairs skipped,
# exit 1) or is only passed over.
EMPTY_LINE = ("latticefit: warning: LIST, line 3: an empty line, passed over (each line names one cell file; "
              "'#' starts a comment)")
BAD_ENTRIES = [
    ("missing file", lambda d: "bad.vasp", None, True),
    ("directory", bad_directory, None, True),
    ("VASP 4 file", bad_vasp4, None, True),
    ("left-handed cell", bad_left_handed, None, True),
    ("duplicated cell", lambda d: "./mos2.vasp", "latticefit: LIST, line 3: ./mos2.vasp is the file of line 2 (mos2.vasp) again",
     True),
    ("cell by a symbolic link", lambda d: linked(d, os.symlink), "latticefit: LIST, line 3: link.vasp is the file of line 2 "
     "(mos2.vasp) again", True),
    ("cell by a hard link", lambda d: linked(d, os.link), "latticefit: LIST, line 3: link.vasp is the file of line 2 "
     "(mos2.vasp) again", True),
    ("empty line", lambda d: "", EMPTY_LINE, False),
    ("blank line", lambda d: "   ", EMPTY_LINE, False),
    ("comment", lambda d: "  # graphene.vasp", "", False),
]


def case_bad_entries(checks, exe, d0):
    good = ["graphene.vasp", "mos2.vasp", "black_p.vasp", "oblique_73.vasp"]
    for label, make, line, counted in BAD_ENTRIES:
        d = tempfile.mkdtemp(dir=d0)
        setup(d, {n: LAYERS[n] for n in good})
        entry = make(d)
        write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in good[:2] + [entry] + good[2:]))
        write(os.path.join(d, "GOOD"), "".join(f"{n}\n" for n in good))
        if line is None:
            single = lfrun.run([exe, entry, "graphene.vasp"], d, expect=1)
            line = single.stderr.decode().splitlines()[0]
        r = batch(exe, d, ["--batch", "LIST", *LIMITS], expect=None)
        rest = read_csv(batch(exe, d, ["--batch", "GOOD", *LIMITS, "--quiet"]).stdout.decode())[2]
        n = len(good) + (1 if counted else 0)
        pairs = n * (n - 1) // 2
        skipped = n - 1 if counted else 0
        matched = len({x["pair"] for x in rest})
        summary = (f"latticefit: batch: {pairs} pairs, {matched} with matches, {pairs - skipped - matched} without, "
                   f"{skipped} skipped")
        want = ([line] if line else []) + [summary]
        checks.check(r.stderr.decode().splitlines() == want, f"{label}: stderr {r.stderr.decode()!r}, not {want!r}")
        checks.check(r.returncode == (1 if counted else 0), f"{label}: exit {r.returncode}")
        # The other pairs are those of the list without the entry.
        got = read_csv(r.stdout.decode())[2]
        key = lambda row: {k: v for k, v in row.items() if k != "pair"}  # noqa: E731
        checks.check([key(x) for x in got] == [key(x) for x in rest], f"{label}: the other pairs' rows differ")


def case_pairs_file(checks, exe, d):
    setup(d)
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in LIST))
    good = [
        ("positions", "2 1\n# a comment\n\n3 3  # itself\n6 1\n",
         [("mos2.vasp", "graphene.vasp"), ("black_p.vasp", "black_p.vasp"), ("graphene_centred.vasp", "graphene.vasp")]),
        ("names", "oblique_73.vasp graphene.vasp\n1 oblique_101.vasp\n",
         [("oblique_73.vasp", "graphene.vasp"), ("graphene.vasp", "oblique_101.vasp")]),
    ]
    for label, text, pairs in good:
        write(os.path.join(d, "pairs"), text)
        rows = read_csv(batch(exe, d, ["--batch", "LIST", "--pairs", "pairs", *LIMITS, "--quiet"]).stdout.decode())[2]
        check_against_single(checks, exe, d, rows, pairs, LIMITS, 3, label)
    bad = [
        ("one word", "1\n", "latticefit: pairs, line 1: expected two cells (positions I J or names of the list), found 1 word(s)"),
        ("beyond the list", "1 2\n1 7\n",
         "latticefit: pairs, line 2: '7' is neither a position from 1 to 6 nor a name of the list"),
        ("unknown name", "graphene.vasp wse2.vasp\n",
         "latticefit: pairs, line 1: 'wse2.vasp' is neither a position from 1 to 6 nor a name of the list"),
    ]
    for label, text, line in bad:
        write(os.path.join(d, "pairs"), text)
        r = batch(exe, d, ["--batch", "LIST", "--pairs", "pairs", *LIMITS], expect=None)
        checks.check(r.returncode == 1 and r.stderr.decode() == line + "\n" and r.stdout == b"",
                     f"{label}: exit {r.returncode}, stderr {r.stderr.decode()!r}")


def under_terminal(cmd, cwd):
    """Runs cmd with standard error a pseudo-terminal: (status, stdout, what the terminal got)."""
    master, slave = pty.openpty()
    p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    seen = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal's other side closed
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    out = p.stdout.read()
    p.wait()
    return p.returncode, out, seen.replace(b"\r\n", b"\n")


def case_progress(checks, exe, d):
    setup(d)
    write(os.path.join(d, "LIST"), "".join(f"{n}\n" for n in LIST))
    args = [exe, "--batch", "LIST", *LIMITS]
    plain = lfrun.run(args, d)
    matched = len({r["pair"] for r in read_csv(plain.stdout.decode())[2]})
    summary = f"latticefit: batch: 15 pairs, {matched} with matches, {15 - matched} without, 0 skipped\n".encode()
    checks.check(plain.stderr == summary, f"not a terminal: stderr {plain.stderr!r}")
    status, out, seen = under_terminal(args, d)
    checks.check(status == 0 and out == plain.stdout, f"on a terminal: exit {status}, other CSV")
    checks.check(b"\rlatticefit: " in seen and b" of 15 pairs (" in seen, f"on a terminal: no progress line in {seen!r}")
    checks.check(seen.endswith(b"\r" + summary), f"on a terminal: the line is not cleared before the summary: {seen[-200:]!r}")
    status, out, seen = under_terminal(args + ["--quiet"], d)
    checks.check(status == 0 and out == plain.stdout and seen == b"", f"--quiet on a terminal: exit {status}, {seen!r}")
    # One long search (a few seconds): the sublattices walked.
    single = [exe, "graphene.vasp", "mos2.vasp", "--max-area", "25000", "--max-strain", "0.00001", "--write", "0"]
    status, out, seen = under_terminal(single, d)
    want = lfrun.run(single, d)
    checks.check(status == 0 and out == want.stdout and want.stderr == b"", f"single search: exit {status}, "
                                                                             f"stderr off a terminal {want.stderr!r}")
    drawn = [m.groups() for m in re.finditer(rb"\rlatticefit: (\d+) of (\d+) sublattices \((\d+) %\)", seen)]
    done = [int(x[0]) for x in drawn]
    checks.check(drawn and len({x[1] for x in drawn}) == 1 and done == sorted(done) and done[-1] > 0 and
                 all(int(x[2]) == int(x[0]) * 100 // int(x[1]) for x in drawn),
                 f"single search: no progress of the sublattices in {seen[:300]!r}")
    checks.check(seen.endswith(b"\r") and seen.strip(b" \r") != b"" and b"\n" not in seen,
                 f"single search: the line is not cleared at the end: {seen[-200:]!r}")
    status, _, seen = under_terminal(single + ["--quiet"], d)
    checks.check(status == 0 and seen == b"", f"single search with --quiet: {seen[:200]!r}")


CASES = {
    "rows": case_rows,
    "shards": case_shards,
    "merge_refusals": case_merge_refusals,
    "bad_entries": case_bad_entries,
    "pairs_file": case_pairs_file,
    "progress": case_progress,
    "long_list": case_long_list,
}


def main():
    name = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    checks = lfrun.Checks(f"batch.{name}")
    d = tempfile.mkdtemp(prefix="lf_batch_")
    try:
        CASES[name](checks, exe, d)
    finally:
        shutil.rmtree(d, ignore_errors=True)
    checks.done()


if __name__ == "__main__":
    main()
