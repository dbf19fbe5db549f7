"""Times pymatgen's ZSL (Zur-McGill) lattice matching through its public API.

Usage: /usr/bin/python3 zsl_match.py CELL_A CELL_B OUT.json
Matches B (the film, strained) onto A (the substrate) at ZSL's defaults, as
latticefit fits B onto A. Writes the seconds the matching took, the number
of matches and the largest principal strain among them (the strain limit at
which latticefit's set contains ZSL's).
"""
import json
import sys
import time

import numpy as np
from ase.io import read
from pymatgen.analysis.interfaces.zsl import ZSLGenerator


def in_plane(path):
    cell = read(path, format="vasp").cell.array
    return [cell[0], cell[1]]


def worst_strain(match):
    u = np.array(match.substrate_sl_vectors)[:, :3]
    v = np.array(match.film_sl_vectors)[:, :3]
    gu, gv = u @ u.T, v @ v.T
    s = np.sqrt(np.linalg.eigvals(np.linalg.solve(gv, gu)).real)
    return max(s.max() - 1.0, 1.0 - s.min())


def main():
    a, b, out = sys.argv[1], sys.argv[2], sys.argv[3]
    substrate, film = in_plane(a), in_plane(b)
    start = time.perf_counter()
    matches = list(ZSLGenerator()(film, substrate))
    seconds = time.perf_counter() - start
    worst = max((worst_strain(m) for m in matches), default=0.0)
    with open(out, "w") as f:
        json.dump({"seconds": seconds, "matches": len(matches), "worst_strain": worst}, f)


if __name__ == "__main__":
    main()
