#!/usr/bin/python3
"""Writes the plystak golden cases under tests/golden/cases/plystak/.

Each case's inputs are defined here; its expected bytes come from
plystak_model.py, an independent model of what plystak does (never from
running plystak). Cases that must give the same result as another case
(scale factors, Cartesian input) are checked against that case here, so a
model error cannot make them agree by accident.

Usage: tests/stack/tools/make_plystak_cases.py         (rewrites every case)
       tests/stack/tools/make_plystak_cases.py check   (rebuilds them in a scratch folder
                                                        and compares; exit 1 on a difference)
"""
import filecmp
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import plystak_model  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
CASES = ROOT / "tests" / "golden" / "cases" / "plystak"
EX_A = (ROOT / "examples" / "SUPERCELL_A.vasp").read_bytes()
EX_B = (ROOT / "examples" / "SUPERCELL_B.vasp").read_bytes()

# A POSCAR left from an earlier run: every failing run must leave it as it is.
OLD_POSCAR = b"old POSCAR of an earlier run\n   1.0\n  must stay byte for byte\n"

STDIN = b"15\n3.3\n0 0 0\n0 0 0\n"


def structure(title, lattice, names, counts, positions, scale="1.0", mode="Direct"):
    """POSCAR text; names None leaves out the names record (older layout)."""
    recs = [title, "   " + scale] + ["  " + row for row in lattice]
    if names is not None:
        recs.append("   " + names)
    recs += ["   " + counts, mode] + ["  " + p for p in positions]
    return ("\n".join(recs) + "\n").encode()


def rt3_half(a):
    """a times sqrt(3)/2, to 15 decimals: the y of a 120-degree vector 2."""
    return str((Decimal(a) * Decimal(3).sqrt() / 2).quantize(Decimal("1e-15")))


def hex_c20(a, n=1):
    """Vectors of n x n hexagonal cells of constant a, 120 degrees, c = 20."""
    a = Decimal(a) * n
    return [f"{a}  0.0  0.0", f"{-a / 2}  {rt3_half(a)}  0.0", "0.0  0.0  20.0"]


def rect_2x1(a):
    """A 2 x 1 hexagonal supercell: vector 1 twice a along x, vector 2 at 120 degrees."""
    a = Decimal(a)
    return [f"{2 * a}  0.0  0.0", f"{-a / 2}  {rt3_half(a)}  0.0", "0 0 20"]


GRAPHENE = structure("Graphene_on_top of MoSe2", hex_c20("2.46"), "c", "2",
                     ["0.0 0.0 0.5", "0.333333333333 0.666666666667 0.5"])
MOSE2 = structure("  MoSe2 monolayer, 2H", hex_c20("3.29"), "Mo_pv  Se_GW", "1  2",
                  ["0.0 0.0 0.5  T T T",
                   "0.333333333333  0.666666666667  0.583500000000  F F T",
                   "0.333333333333, 0.666666666667, 0.416500000000  Se"])
HBN = structure("hBN monolayer", hex_c20("2.50"), "B N", "1 1",
                ["0.0 0.0 0.5", "0.333333333333 0.666666666667 0.5"])
WS2 = structure("WS2 2H 2x2", hex_c20("3.18", 2), "W S", "4 8",
                ["0.0 0.0 0.5", "0.0 0.5 0.5", "0.5 0.0 0.5", "0.5 0.5 0.5",
                 "0.166666666667 0.333333333333 0.4215", "0.166666666667 0.833333333333 0.4215",
                 "0.666666666667 0.333333333333 0.4215", "0.666666666667 0.833333333333 0.4215",
                 "0.166666666667 0.333333333333 0.5785", "0.166666666667 0.833333333333 0.5785",
                 "0.666666666667 0.333333333333 0.5785", "0.666666666667 0.833333333333 0.5785"])
# Four species over three: seven names, one species record and one counts record.
ALLOY_4 = structure("MoWSSe alloy 2x1", rect_2x1("3.2"),
                    "Mo W S Se", "1 1 2 2",
                    ["0.0 0.0 0.5", "0.5 0.0 0.5", "0.166666666667 0.666666666667 0.578",
                     "0.666666666667 0.666666666667 0.578", "0.166666666667 0.666666666667 0.422",
                     "0.666666666667 0.666666666667 0.422"])
ALLOY_3 = structure("NbTaTe2 2x1", rect_2x1("3.3"), "Nb Ta Te", "1 1 4",
                    ["0.0 0.0 0.5", "0.5 0.0 0.5", "0.166666666667 0.666666666667 0.585",
                     "0.666666666667 0.666666666667 0.585", "0.166666666667 0.666666666667 0.415",
                     "0.666666666667 0.666666666667 0.415"])
# Cells whose written lattice components do not fit F16.12 with a blank:
# 103.3 and -12.5 (16 characters each, the second one after the first in
# its record); with vacuum 100 the cell height is 103.3 as well.
WIDE_A = structure("wideC", ["103.3 -12.5 0.0", "0.0 30.0 0.0", "0.0 0.0 20.0"], "C", "2",
                   ["0.0 0.0 0.5", "0.5 0.5 0.5"])
WIDE_B = structure("wideN", ["103.3 -12.5 0.0", "0.0 30.0 0.0", "0.0 0.0 20.0"], "N", "1",
                   ["0.25 0.25 0.5"])


def edit(data, old, new, count=1):
    text = data.decode()
    assert text.count(old) >= count, (old, text[:200])
    return text.replace(old, new, count).encode()


def lines(data):
    return data.decode().split("\n")


def scaled_twin(data, scale, factor):
    """The same structure with the given scale and lattice times factor."""
    recs = lines(data)
    recs[1] = "   " + scale
    for k in (2, 3, 4):
        recs[k] = "  " + "  ".join(str(Decimal(x) * Decimal(factor)) for x in recs[k].split())
    return "\n".join(recs).encode()


def cartesian_twin(data, mode):
    """The same structure with its positions in Cartesian form, exactly."""
    recs = lines(data)
    lat = [[Decimal(x) for x in recs[k].split()] for k in (2, 3, 4)]
    natom = sum(int(c) for c in recs[6].split())
    recs[7] = mode
    for i in range(8, 8 + natom):
        f = [Decimal(x) for x in recs[i].split()]
        recs[i] = "  " + "  ".join(str(sum(f[k] * lat[k][j] for k in range(3))) for j in range(3))
    return "\n".join(recs).encode()


def crlf(data):
    """The same file with CR LF line endings."""
    return data.replace(b"\n", b"\r\n")


def with_z(data, z_of):
    """The same structure with each position's third value replaced by
    z_of(index, z), written with 12 decimals."""
    recs = lines(data)
    natom = sum(int(c) for c in recs[6].split())
    for k, i in enumerate(range(8, 8 + natom)):
        f = recs[i].split()
        f[2] = f"{z_of(k, Decimal(f[2])):.12f}"
        recs[i] = "    " + "    ".join(f)
    return "\n".join(recs).encode()


def volume_twin(data, factor):
    """The same structure with its lattice divided by factor and a negative
    scale: the volume of the original cell."""
    recs = lines(data)
    lat = [[Decimal(x) for x in recs[k].split()] for k in (2, 3, 4)]
    det = (lat[0][0] * (lat[1][1] * lat[2][2] - lat[1][2] * lat[2][1])
           - lat[0][1] * (lat[1][0] * lat[2][2] - lat[1][2] * lat[2][0])
           + lat[0][2] * (lat[1][0] * lat[2][1] - lat[1][1] * lat[2][0]))
    recs[1] = f"   {-abs(det)}"
    for k in (2, 3, 4):
        recs[k] = "  " + "  ".join(str(x / Decimal(factor)) for x in lat[k - 2])
    return "\n".join(recs).encode()


def names_cut_at_255():
    """A names record in which Se starts at character 255: only S is kept."""
    names = "Mo" + " " * 252 + "Se   (a comment after the record's 255th character)"
    assert names.index("Se") == 254
    recs = lines(MOSE2)
    recs[5] = names
    return "\n".join(recs).encode()


BIG_SETUP = """\
# SUPERCELL_A.vasp: a 100 x 100 square net of 10000 carbon atoms, written here
# so that the case folder stays small.
{
  echo "big 100x100 net"
  echo "   1.0"
  echo "  250.0  0.0  0.0"
  echo "  0.0  250.0  0.0"
  echo "  0.0  0.0  20.0"
  echo "   C"
  echo "   10000"
  echo "Direct"
  for i in $(seq 0 99); do
    for j in $(seq 0 99); do
      printf '.%02d .%02d .5\\n' "$i" "$j"
    done
  done
} > SUPERCELL_A.vasp
"""

# name: (files, stdin, setup, note) -- note says what the case shows.
CASES_DEF = {
    "example_run": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B}, STDIN, None,
                    "the example supercells: graphene sqrt7 over MoS2 2x2"),
    "dialogue_spread": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B},
                        b"\n\n15 99\n\n   \n3.3,4.4 5\n0.5\n\n0.25\n0.1 7 8\n\t0.1 0.2\n0.3 junk\n", None,
                        "values over several lines, the rest of a line discarded, empty lines skipped;"
                        " origins off zero"),
    "reading_names": ({"SUPERCELL_A.vasp": GRAPHENE, "SUPERCELL_B.vasp": MOSE2}, STDIN, None,
                      "title words cut to 8, lower-case and Mo_pv/Se_GW names, flags and labels after"
                      " the third value, a comma-separated position"),
    "reading_names_over_255": ({"SUPERCELL_A.vasp": GRAPHENE, "SUPERCELL_B.vasp": names_cut_at_255()}, STDIN,
                               None, "a names record cut after its 255th character: Se becomes S"),
    "reading_old_layout": ({"SUPERCELL_A.vasp": b"\n".join(l for l in GRAPHENE.split(b"\n") if l != b"   c"),
                            "SUPERCELL_B.vasp": MOSE2, "POSCAR": OLD_POSCAR}, STDIN, None,
                           "no names record (the VASP 4 layout): refused, the line says how to fix the file"),
    "reading_too_few_positions": ({"SUPERCELL_A.vasp": EX_A.rsplit(b"\n", 2)[0] + b"\n", "SUPERCELL_B.vasp": EX_B,
                                   "POSCAR": OLD_POSCAR}, STDIN, None, "13 position records for 14 atoms: 24"),
    "reading_letters": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": edit(EX_B, "0.500000000000    0.500000000000    0.5",
                                                                              "0.500000000000    O.500000000000    0.5"),
                         "POSCAR": OLD_POSCAR}, STDIN, None, "letters in a position record: 59 on unit 18"),
    "reading_selective_record": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": edit(EX_B, "Direct",
                                                                                       "Selective dynamics\nDirect"),
                                  "POSCAR": OLD_POSCAR}, STDIN, None,
                                 "a selective-dynamics record before the mode record: skipped, the POSCAR"
                                 " of the example"),
    "reading_fewer_names_than_counts": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": edit(EX_B, "Mo   S", "Mo"),
                                         "POSCAR": OLD_POSCAR}, STDIN, None,
                                        "two counts, one name: 24 on the internal unit -5"),
    "writing_title_2_1": ({"SUPERCELL_A.vasp": EX_B, "SUPERCELL_B.vasp": EX_A}, STDIN, None,
                          "MoS2 over Graphene: title MoS2  Graphe, species Mo S C"),
    "writing_elements_2_2": ({"SUPERCELL_A.vasp": EX_B, "SUPERCELL_B.vasp": WS2}, STDIN, None,
                            "Mo S over W S: the four names in one record, nothing merged"),
    "writing_elements_4_3": ({"SUPERCELL_A.vasp": ALLOY_4, "SUPERCELL_B.vasp": ALLOY_3}, STDIN, None,
                            "seven species in one species record and one counts record"),
    "writing_wide_lattice": ({"SUPERCELL_A.vasp": WIDE_A, "SUPERCELL_B.vasp": WIDE_B}, b"100\n3.3\n0 0 0\n0 0 0\n",
                             None, "103.3 and -12.5 lattice components and a 103.3 cell height, each with a"
                             " blank before it; equal lengths give a mismatch of 0"),
    "writing_10000_atoms": ({"SUPERCELL_B.vasp": EX_B}, STDIN, BIG_SETUP,
                            "10000 atoms in one layer: more than 5000 positions, a count written whole"),
    "fail_prompt_text": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B, "POSCAR": OLD_POSCAR},
                         b"15\n3.3\n0 0 0\n0 0 zero\n", None, "text at a prompt: 59 on unit -4"),
    "fail_end_of_input": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B, "POSCAR": OLD_POSCAR},
                          b"15\n3.3\n0 0 0\n0 0\n", None, "input ends inside the last triple: 24 on unit -4"),
    "fail_poscar_dev_full": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B}, STDIN,
                             "ln -s /dev/full POSCAR\n", "POSCAR cannot be written: 38 on unit 20"),
    "refuse_empty_layer": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": edit(edit(EX_B, "   4    8", "   0"),
                                                                                  "Mo   S", "Mo"),
                            "POSCAR": OLD_POSCAR}, STDIN, None, "a layer of 0 atoms is refused"),
    "refuse_negative_count": ({"SUPERCELL_A.vasp": edit(EX_A, "   14\n", "   -3\n"), "SUPERCELL_B.vasp": EX_B,
                               "POSCAR": OLD_POSCAR}, STDIN, None, "a count of -3: refused, memory untouched"),
    "refuse_zero_scale": ({"SUPERCELL_A.vasp": edit(EX_A, "   1.0\n", "   0.0\n"), "SUPERCELL_B.vasp": EX_B,
                           "POSCAR": OLD_POSCAR}, STDIN, None, "a scale factor of 0 is refused"),
    "refuse_zero_cell_height": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": HBN, "POSCAR": OLD_POSCAR},
                                b"0\n0\n0 0 0\n0 0 0\n", None,
                                "vacuum 0 and distance 0 over flat layers: cell height 0, refused"),
    "refuse_negative_vacuum": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": HBN, "POSCAR": OLD_POSCAR},
                               b"-3.3\n3.3\n0 0 0\n0 0 0\n", None,
                               "vacuum -3.3: refused before any file is opened, POSCAR untouched"),
    "refuse_negative_distance": ({"POSCAR": OLD_POSCAR}, b"15\n-1e-3\n0 0 0\n0 0 0\n", None,
                                 "distance -0.001: refused before the structure files are opened (none is"
                                 " created)"),
    "refuse_negative_count_among_others": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": edit(EX_B, "   4    8",
                                                                                             "   16   -4"),
                                            "POSCAR": OLD_POSCAR}, STDIN, None,
                                           "counts 16 and -4 (a total of 12): refused once the layer is read"),
    "refuse_position_slash": ({"SUPERCELL_A.vasp": edit(EX_A, "    0.142857142857    0.714285714286    0.500000000000",
                                                       "0.142857142857  0.714285714286 /"),
                               "SUPERCELL_B.vasp": EX_B, "POSCAR": OLD_POSCAR}, STDIN, None,
                              "a slash before the third value of A's atom 3 (line 11): refused with the file and"
                              " line, POSCAR untouched"),
    "refuse_position_empty_value": ({"SUPERCELL_A.vasp": edit(EX_A, "    0.142857142857    0.714285714286    "
                                                              "0.500000000000", "0.142857142857,,0.5"),
                                     "SUPERCELL_B.vasp": EX_B, "POSCAR": OLD_POSCAR}, STDIN, None,
                                    "an empty value between commas in A's atom 3 (line 11): refused, POSCAR"
                                    " untouched"),
    "refuse_position_repeat_null": ({"SUPERCELL_A.vasp": EX_A,
                                     "SUPERCELL_B.vasp": edit(EX_B, "    0.666666666667    0.833333333333    "
                                                              "0.578000000000\n", "    0.666666666667 2*\n"),
                                     "POSCAR": OLD_POSCAR}, STDIN, None,
                                    "a repeat of nulls (2*) in B's last position record: refused after A's"
                                    " report, POSCAR untouched"),
    "origin_b_null_keeps_a": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B},
                              b"15\n3.3\n0.1 0.2 0.3\n,0.7,0.5\n", None,
                              "B's origin ',0.7,0.5' after A's '0.1 0.2 0.3': B's first value stays 0.1"),
    "origin_b_slash_keeps_a": ({"SUPERCELL_A.vasp": EX_A, "SUPERCELL_B.vasp": EX_B},
                               b"15\n3.3\n0.1 0.2 0.3\n0.13 /\n", None,
                               "B's origin '0.13 /' after A's '0.1 0.2 0.3': B's last values stay 0.2 and 0.3"),
    "mode_after_tab": ({"SUPERCELL_A.vasp": cartesian_twin(EX_A, "\tcart"), "SUPERCELL_B.vasp": EX_B}, STDIN,
                       None, "a mode record '<TAB>cart': Cartesian positions, the POSCAR of the example"),
    "crlf_files_and_answers": ({"SUPERCELL_A.vasp": crlf(EX_A), "SUPERCELL_B.vasp": crlf(EX_B)},
                               crlf(STDIN), None, "CR LF line endings in both files and in the answers: the"
                               " report and POSCAR of the example"),
    "crlf_last_byte": ({"SUPERCELL_A.vasp": crlf(EX_A)[:-1], "SUPERCELL_B.vasp": EX_B}, STDIN, None,
                       "a file whose last byte is the carriage return of its last line: the example"),
    "layer_across_face": ({"SUPERCELL_A.vasp": with_z(EX_A, lambda k, z: Decimal("0.00001") if k % 2
                                                       else Decimal("0.99999")),
                           "SUPERCELL_B.vasp": EX_B}, STDIN, None,
                          "graphene at fractions 0.00001 and 0.99999: one layer 0.0004 thick, not torn"),
    "layer_centred_on_face": ({"SUPERCELL_A.vasp": EX_A,
                               "SUPERCELL_B.vasp": with_z(EX_B, lambda k, z: (z - Decimal("0.5")) % 1)},
                              STDIN, None, "MoS2 with its Mo plane at z = 0 and S at 0.922 and 0.078: stacked"
                              " whole, 3.12 thick"),
    "volume_scale_applied": ({"SUPERCELL_A.vasp": volume_twin(EX_A, "2"), "SUPERCELL_B.vasp": EX_B}, STDIN, None,
                          "a negative scale: the cell volume, the halved lattice scaled back to the example's"),
    "warn_misfit_handedness": ({"SUPERCELL_A.vasp": HBN,
                                "SUPERCELL_B.vasp": edit(HBN, "-1.25  2.165063509461097  0.0",
                                                         "-1.25  -2.165063509461097  0.0")}, STDIN, None,
                               "two hBN cells of opposite handedness: a warning for each layer, POSCAR written"),
    "scale_factors_applied": ({"SUPERCELL_A.vasp": scaled_twin(EX_B, "2.0", "0.5"),
                            "SUPERCELL_B.vasp": scaled_twin(WS2, "0.5", "2")}, STDIN, None,
                           "scale 2 over halved vectors and 0.5 over doubled ones: the POSCAR of"
                           " writing_elements_2_2"),
    "cartesian_positions": ({"SUPERCELL_A.vasp": cartesian_twin(EX_A, "Cartesian"),
                        "SUPERCELL_B.vasp": cartesian_twin(EX_B, "  cartesian")}, STDIN, None,
                       "Cartesian positions: the POSCAR of the Direct twins (the example)"),
}


# Cases run with arguments: name -> (files, stdin, arguments, note).
ARGS_DEF = {
    "help": ({"POSCAR": OLD_POSCAR}, STDIN, ["--help"],
             "--help: the usage on standard output, status 0, no file read, created or written"),
    "help_short_among_others": ({"SUPERCELL_A.vasp": EX_A, "POSCAR": OLD_POSCAR}, STDIN, ["extra", "-h"],
                                "-h after another argument: the usage, nothing else"),
}


def model_case(files, stdin, setup, args=()):
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in files.items():
            (Path(tmp) / name).write_bytes(data)
        if setup:
            subprocess.run(["bash", "-c", setup], cwd=tmp, check=True)
        inputs = {p.name: p.read_bytes() for p in Path(tmp).iterdir() if p.is_file() and not p.is_symlink()}
        result = plystak_model.run(tmp, stdin, args)
        left = {p.name: p.read_bytes() for p in Path(tmp).iterdir() if p.is_file() and not p.is_symlink()}
    return result, inputs, left


def write_case(name, files, stdin, setup, note, args=()):
    result, inputs, left = model_case(files, stdin, setup, args)
    if name == "fail_poscar_dev_full":
        # The model writes POSCAR as a file; here POSCAR is /dev/full, so the
        # run completes its report and the write fails with 38 on unit 20.
        assert result.status == 0
        result.status = 38
        result.stderr_line = "textio: severe (38): error during write, unit 20, file @DIR@/POSCAR"
        left = inputs
    else:
        left.update(result.files)
    if result.status != 0:
        assert left.get("POSCAR") == files.get("POSCAR"), name  # an old POSCAR survives

    d = CASES / name
    if d.exists():
        shutil.rmtree(d)
    (d / "in").mkdir(parents=True)
    for fname, data in files.items():
        (d / "in" / fname).write_bytes(data)
    if stdin is not None:
        (d / "stdin").write_bytes(stdin)
    if args:
        (d / "args").write_text("".join(a + "\n" for a in args))
    if setup:
        (d / "setup").write_text(setup)
    (d / "README").write_text(note + "\n")
    exp = d / "expected"
    (exp / "files").mkdir(parents=True)
    (exp / "stdout").write_bytes(result.stdout)
    (exp / "stderr").write_text(result.stderr_line + "\n" if result.stderr_line else "")
    (exp / "status").write_text(f"{result.status}\n")
    for fname, data in left.items():
        (exp / "files" / fname).write_bytes(data)
    return result, left


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    return not mismatch and not errors and all(same_tree(Path(a) / d, Path(b) / d) for d in cmp.common_dirs)


def check():
    """Rebuilds every case in a scratch folder; 1 when a stored one differs."""
    global CASES
    stored = CASES
    with tempfile.TemporaryDirectory() as scratch:
        CASES = Path(scratch)
        write_all()
        bad = [name for name in list(CASES_DEF) + list(ARGS_DEF)
               if not (stored / name).is_dir() or not same_tree(stored / name, CASES / name)]
    CASES = stored
    for name in bad:
        print("differs from the model: plystak/" + name)
    return 1 if bad else 0


def main(argv):
    if argv[1:] == ["check"]:
        return check()
    write_all()
    return 0


def write_all():
    CASES.mkdir(parents=True, exist_ok=True)
    results = {name: write_case(name, *definition) for name, definition in CASES_DEF.items()}
    for name, (files, stdin, args, note) in ARGS_DEF.items():
        write_case(name, files, stdin, None, note, args)
    # The rules that need another run to check: scale factors and Cartesian input
    # must give the report and POSCAR of their twins.
    for name, twin in (("scale_factors_applied", "writing_elements_2_2"), ("cartesian_positions", "example_run"),
                       ("mode_after_tab", "example_run"), ("crlf_files_and_answers", "example_run"),
                       ("crlf_last_byte", "example_run"), ("reading_selective_record", "example_run")):
        (r, left), (base, base_files) = results[name], results[twin]
        assert r.stdout == base.stdout and left["POSCAR"] == base_files["POSCAR"], name
    base = results["example_run"][0]
    # The spread dialogue differs from the example run only by its origins.
    assert results["dialogue_spread"][0].stdout == base.stdout


if __name__ == "__main__":
    sys.exit(main(sys.argv))
