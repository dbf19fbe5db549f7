#!/usr/bin/python3
# %% [markdown]
# # Graphene on MoS2 with plystak from Python
#
# The layers come from ASE's builders (textbook lattice constants: graphene
# 2.46 A, MoS2 3.16 A); plystak.match finds every pair of supercells that
# fits within a strain limit at any twist, ranked by atoms and strain, as
# latticefit does. Run it with the package importable (the demo sets
# PYTHONPATH to the build's python/ folder); it writes into the current
# directory.

# %%
import warnings

from ase.build import graphene, mx2
from ase.io import write

import plystak

upper = graphene(a=2.46, vacuum=10.0)
lower = mx2("MoS2", kind="2H", a=3.16, thickness=3.17, vacuum=10.0)

# %% [markdown]
# ## The three best cells under 2 % strain

# %%
matches = plystak.match(upper, lower, max_strain=0.02, max_area=400)
print(f"{len(matches)} distinct matches under 2 %")
best = matches[:3]
for m in best:
    print(f"match {m.n}: {m.atoms} atoms, twist {m.twist_deg:.3f} deg, largest strain {100 * m.strain_max:.3f} %, "
          f"A {m.matrix_a[:2]}, B {m.matrix_b[:2]}")

# %% [markdown]
# Each as a heterostructure (ASE Atoms): graphene 3.3 A above MoS2, 15 A of
# vacuum, both layers strained to the mean cell.

# %%
cells = [plystak.build(upper, lower, m, vacuum=15.0, distance=3.3) for m in best]
for m, atoms in zip(best, cells):
    a, b, c = atoms.cell.lengths()
    print(f"match {m.n}: {atoms.get_chemical_formula()}, |a| = {a:.4f} A, |b| = {b:.4f} A, c = {c:.4f} A")

# %% [markdown]
# ## One built and written
#
# The first, written by the suite's own POSCAR writer and by ASE's.

# %%
stack = cells[0]
plystak.write_poscar(stack, "POSCAR_graphene_MoS2")
write("graphene_MoS2.xyz", stack)
print("written: POSCAR_graphene_MoS2, graphene_MoS2.xyz")

# %% [markdown]
# ## Its registries scanned
#
# Graphene shifted over a 3 x 3 grid of the cell of distinct registries:
# each image with its shift, the closest C-Mo/S distance and what sits over
# what.

# %%
with warnings.catch_warnings():
    warnings.simplefilter("error", plystak.PlystakWarning)  # a well-matched pair warns of nothing
    images = list(plystak.scan(upper, lower, best[0], vacuum=15.0, distance=3.3, grid=(3, 3)))
for im in images:
    print(f"shift ({im.shift[0]:+.4f}, {im.shift[1]:+.4f}): closest {im.closest_ab:.4f} A, {im.registry}")
closest = min(images, key=lambda im: im.closest_ab)
print(f"closest approach at shift {closest.i},{closest.j}: {closest.closest_ab:.4f} A")
