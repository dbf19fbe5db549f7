#!/usr/bin/python3
"""Real inputs, as users have them: cells written by ASE, relaxed layers at
the cell's z = 0 face, a leaning vector 3, CR LF files and answers, selective dynamics, volume
scales, supercells from ase.build.make_supercell, cells of the wrong shape
and impossible answers. Each row of the table is one fixture run through
the programs; the structure plystak writes is then checked independently
through ASE:

  sound    every atom's nearest neighbour within its layer as in the unit
           cell (within the printed strain of the match), the gap between
           the layers equal to the typed distance, no pair across the
           layers closer than it, the vacuum as typed, species and counts
           as given (A's, then B's);
  warning  the program's line starting "<program>: warning: ", exit 0, and
           for plystak a POSCAR still written;
  refused  one line "plystak: ...", exit status 1, no POSCAR.

Usage: real_inputs_test.py CELLFIT ORTHOFIT CELLGROW PLYSTAK EXAMPLES
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from checks import FAILURES, check  # noqa: E402

try:
    import numpy as np
    import ase
    import ase.io
    from ase.build import make_supercell
    from ase.constraints import FixAtoms
    from ase.geometry import get_distances
except ImportError as e:  # a missing module is a failure, never a skip
    print("FAIL: ASE is needed:", e)
    sys.exit(1)

VACUUM, DIST = 15.0, 3.3
ANSWERS = b"15\n3.3\n0 0 0\n0 0 0\n"
STRAIN = 0.03  # the example pair strains each layer by about 1.5 %

# ---- the unit cells and supercells of the rows --------------------------


def graphene(z=(0.5, 0.5), a=2.46, sixty=False):
    v2 = [a / 2, a * 3 ** 0.5 / 2, 0] if sixty else [-a / 2, a * 3 ** 0.5 / 2, 0]
    cell = [[a, 0, 0], v2, [0, 0, 20]]
    second = [2 / 3, 1 / 3] if sixty else [1 / 3, 2 / 3]
    return ase.Atoms("C2", cell=cell, pbc=True, scaled_positions=[[0, 0, z[0]], second + [z[1]]])


def mos2(z=(0.5, 0.57825, 0.42175)):
    a = 3.16
    cell = [[a, 0, 0], [-a / 2, a * 3 ** 0.5 / 2, 0], [0, 0, 20]]
    return ase.Atoms("MoS2", cell=cell, pbc=True,
                     scaled_positions=[[0, 0, z[0]], [1 / 3, 2 / 3, z[1]], [1 / 3, 2 / 3, z[2]]])


def leaning(atoms, dx, dy):
    """The same layer in a cell whose vector 3 leans by (dx, dy), atoms kept
    in place (as a cell cut from a monoclinic stacking has it)."""
    a = atoms.copy()
    cell = a.cell.array.copy()
    cell[2] += [dx, dy, 0]
    a.set_cell(cell, scale_atoms=False)
    a.wrap()
    return a


def turned(atoms):
    """The same layer turned by 90 degrees about x, cell and all: its plane
    is then xz, its vacuum along y."""
    a = atoms.copy()
    a.rotate(90, "x", rotate_cell=True)
    return a


def vasp_text(atoms, **kw):
    """The POSCAR text ASE writes for the atoms."""
    with tempfile.NamedTemporaryFile("r", suffix=".vasp") as f:
        ase.io.write(f.name, atoms, format="vasp", **kw)
        return open(f.name).read()


def with_volume_scale(text):
    """The same structure with the scale record as the cell volume."""
    lines = text.split("\n")
    scale = float(lines[1])
    rows = np.array([[float(x) for x in lines[k].split()[:3]] for k in (2, 3, 4)]) * scale
    lines[1] = "  %.12f" % -abs(np.linalg.det(rows))
    for k in (2, 3, 4):
        lines[k] = "  " + "  ".join("%.12f" % x for x in rows[k - 2] / 2)  # the volume restores them
    return "\n".join(lines)


def nearest_neighbours(atoms):
    """Per atom, the distance to its nearest other atom (periodic images)."""
    _, d = get_distances(atoms.positions, cell=atoms.cell, pbc=atoms.pbc)
    np.fill_diagonal(d, np.inf)
    return d.min(axis=1)


# ---- running a row --------------------------------------------------------


def run(cmd, cwd, stdin=b""):
    return subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True)


def workflow(tools, d, cell_a, cell_b, answers=ANSWERS):
    """cellfit on the two unit cells, cellgrow --pair of match 1, plystak."""
    with open(os.path.join(d, "02_Graphene_POSCAR"), "w") as f:
        f.write(cell_a)
    with open(os.path.join(d, "02_MoS2_POSCAR"), "w") as f:
        f.write(cell_b)
    r = run([tools["cellfit"]], d)
    check(r.returncode == 0 and os.path.exists(os.path.join(d, "TRAN_A1")), f"{d}: cellfit found no match")
    r = run([tools["cellgrow"], "--pair", "02_Graphene_POSCAR", "TRAN_A1", "02_MoS2_POSCAR", "TRAN_B1"], d)
    check(r.returncode == 0, f"{d}: cellgrow --pair failed: {r.stderr.decode()}")
    return run([tools["plystak"]], d, answers)


def stack(tools, d, sup_a, sup_b, answers=ANSWERS):
    """plystak on two supercell texts (str or bytes)."""
    for name, text in (("SUPERCELL_A.vasp", sup_a), ("SUPERCELL_B.vasp", sup_b)):
        with open(os.path.join(d, name), "wb") as f:
            f.write(text if isinstance(text, bytes) else text.encode())
    return run([tools["plystak"]], d, answers)


def matcher(tools, d, program, files):
    for name, text in files.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    return run([tools[program]], d)


def sound(name, d, r, unit_a, unit_b, strain=STRAIN):
    """The independent check of the structure plystak wrote."""
    check(r.returncode == 0, f"{name}: plystak exited {r.returncode}: {r.stderr.decode()}")
    path = os.path.join(d, "POSCAR")
    if not os.path.exists(path):
        check(False, f"{name}: no POSCAR")
        return
    st = ase.io.read(path, format="vasp")
    sa = ase.io.read(os.path.join(d, "SUPERCELL_A.vasp"), format="vasp")
    sb = ase.io.read(os.path.join(d, "SUPERCELL_B.vasp"), format="vasp")
    na = len(sa)
    check(st.get_chemical_symbols() == sa.get_chemical_symbols() + sb.get_chemical_symbols(),
          f"{name}: species and counts {st.get_chemical_formula()} are not A's then B's")
    if len(st) != na + len(sb):
        return
    z = st.positions[:, 2]
    za, zb = z[:na], z[na:]
    c = st.cell[2, 2]
    check(abs((za.min() - zb.max()) - DIST) < 1e-6, f"{name}: gap {za.min() - zb.max()} instead of {DIST}")
    check(abs((zb.min() + c - za.max()) - VACUUM) < 1e-6, f"{name}: vacuum {zb.min() + c - za.max()}")
    _, across = get_distances(st.positions[:na], st.positions[na:], cell=st.cell, pbc=True)
    check(across.min() >= DIST - 1e-6, f"{name}: atoms of the two layers {across.min()} apart, closer than {DIST}")
    for layer, part, unit in (("A", st[:na], unit_a), ("B", st[na:], unit_b)):
        part.pbc = (True, True, False)
        part.cell = st.cell
        got = nearest_neighbours(part)
        want = {s: nn for s, nn in zip(unit.get_chemical_symbols(), nearest_neighbours(unit))}
        ratio = np.array([g / want[s] for g, s in zip(got, part.get_chemical_symbols())])
        check(np.abs(ratio - 1).max() <= strain,
              f"{name}: layer {layer}: a nearest neighbour changed by {np.abs(ratio - 1).max():.4f}")


def warning(name, r, program, d=None):
    lines = r.stderr.decode().splitlines()
    check(r.returncode == 0, f"{name}: {program} exited {r.returncode}")
    check(any(l.startswith(program + ": warning: ") for l in lines), f"{name}: no '{program}: warning:' line")
    if d is not None:
        check(os.path.exists(os.path.join(d, "POSCAR")), f"{name}: POSCAR not written")


def refused(name, r, d):
    lines = r.stderr.decode().splitlines()
    check(r.returncode == 1, f"{name}: exit status {r.returncode}, not 1")
    check(len(lines) == 1 and lines[0].startswith("plystak: "), f"{name}: not one 'plystak:' line: {lines}")
    check(not os.path.exists(os.path.join(d, "POSCAR")), f"{name}: POSCAR written")


# ---- the table -------------------------------------------------------------


def rows(examples):
    ex_a = open(os.path.join(examples, "SUPERCELL_A.vasp")).read()
    ex_b = open(os.path.join(examples, "SUPERCELL_B.vasp")).read()
    g, m = graphene(), mos2()
    sup_a = make_supercell(g, [[1, 3, 0], [-3, -2, 0], [0, 0, 1]])
    sup_b = make_supercell(m, [[2, 0, 0], [0, 2, 0], [0, 0, 1]])
    fixed = sup_b.copy()
    fixed.set_constraint(FixAtoms(indices=[0, 1]))
    return [
        ("cells written by ASE", "sound", g, m,
         lambda t, d: workflow(t, d, vasp_text(g, direct=True), vasp_text(m, direct=True))),
        ("graphene relaxed at the face, z 0.00001 and 0.99999", "sound", g, m,
         lambda t, d: workflow(t, d, vasp_text(graphene(z=(0.00001, 0.99999)), direct=True, wrap=False),
                               vasp_text(m, direct=True))),
        ("MoS2 centred on z = 0, through cellgrow", "sound", g, m,
         lambda t, d: workflow(t, d, vasp_text(g, direct=True),
                               vasp_text(mos2(z=(0.0, 0.07825, -0.07825)), direct=True, wrap=False))),
        ("vector 3 leaning in both cells, through cellgrow", "sound", g, m,
         lambda t, d: workflow(t, d, vasp_text(leaning(g, -2.0, 1.0), direct=True),
                               vasp_text(leaning(m, 4.0, 2.0), direct=True),
                               b"15\n3.3\n0.1 0.2 0.3\n0.3 0.1 0.5\n")),
        ("Cartesian supercells written by ASE", "sound", g, m,
         lambda t, d: stack(t, d, vasp_text(ase.io.read(os.path.join(examples, "SUPERCELL_A.vasp"), format="vasp")),
                            vasp_text(ase.io.read(os.path.join(examples, "SUPERCELL_B.vasp"), format="vasp")))),
        ("CR LF files and CR LF answers", "sound", g, m,
         lambda t, d: stack(t, d, ex_a.replace("\n", "\r\n"), ex_b.replace("\n", "\r\n"),
                            ANSWERS.replace(b"\n", b"\r\n"))),
        ("selective dynamics written by ASE", "sound", g, m,
         lambda t, d: stack(t, d, ex_a, vasp_text(fixed, direct=True))),
        ("a volume scale", "sound", g, m, lambda t, d: stack(t, d, with_volume_scale(ex_a), ex_b)),
        ("unit cells with volume scales, through cellfit and cellgrow", "sound", g, m,
         lambda t, d: workflow(t, d, with_volume_scale(vasp_text(g, direct=True)),
                               with_volume_scale(vasp_text(m, direct=True)))),
        ("supercells from ase.build.make_supercell", ("warning", "plystak"), None, None,
         lambda t, d: stack(t, d, vasp_text(sup_a, direct=True), vasp_text(sup_b, direct=True))),
        ("graphene turned with its vacuum along y", ("warning", "plystak"), None, None,
         lambda t, d: stack(t, d, vasp_text(turned(g), direct=True), vasp_text(turned(g), direct=True))),
        ("a 120-degree cell given to orthofit", ("warning", "orthofit"), None, None,
         lambda t, d: matcher(t, d, "orthofit", {"03_black_P_POSCAR": open(os.path.join(examples, "03_black_P_POSCAR")).read(),
                                                 "03_Graphene_POSCAR_rect": vasp_text(g, direct=True)})),
        ("a 60-degree cell given to cellfit", ("warning", "cellfit"), None, None,
         lambda t, d: matcher(t, d, "cellfit", {"02_Graphene_POSCAR": vasp_text(graphene(sixty=True), direct=True),
                                                "02_MoS2_POSCAR": vasp_text(m, direct=True)})),
        ("a negative vacuum", "refused", None, None, lambda t, d: stack(t, d, ex_a, ex_b, b"-15\n3.3\n0 0 0\n0 0 0\n")),
        ("a negative distance", "refused", None, None, lambda t, d: stack(t, d, ex_a, ex_b, b"15\n-3.3\n0 0 0\n0 0 0\n")),
        ("counts 20 -6", "refused", None, None,
         lambda t, d: stack(t, d, ex_a, ex_b.replace("   4    8", "   20   -6") + "    0.1 0.1 0.5\n" * 2)),
    ]


def main(cellfit, orthofit, cellgrow, plystak, examples):
    tools = {"cellfit": cellfit, "orthofit": orthofit, "cellgrow": cellgrow, "plystak": plystak}
    for name, expect, unit_a, unit_b, make in rows(examples):
        with tempfile.TemporaryDirectory() as d:
            r = make(tools, d)
            if expect == "sound":
                sound(name, d, r, unit_a, unit_b)
            elif expect == "refused":
                refused(name, r, d)
            else:
                warning(name, r, expect[1], d if expect[1] == "plystak" else None)
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed")
        return 1
    print("every real input gave a sound structure or a clear line")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
