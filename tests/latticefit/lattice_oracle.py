"""Geometry of two stacked 2-D layers, computed from the definitions with numpy.

This is the reference that latticefit's output is checked against; it shares
no code and no loop structure with the program.

  Cell                 one layer: in-plane basis in its own frame, atoms
  read_poscar(path)    a Cell from a POSCAR file (Direct or Cartesian)
  canonical(PA, PB)    the 8-integer key: PA in Hermite normal form by row
                       operations of determinant +1, the same applied to PB
  is_multiple(PA, PB)  the gcd of the six 2x2 minors of [PA | PB] exceeds 1
  point_ops(cell)      in-plane operations that keep the lattice metric and
                       map the atoms onto atoms of the same species and height
  Classes              equivalence classes of correspondences under the two
                       layers' operations (rotations of either layer alone, a
                       mirror of both together)
  geometry(A, B, PA, PB)  every number a result row reports for one pair
"""
import math
from functools import reduce

import numpy as np

FLIP = np.array([[0, 1], [1, 0]], dtype=np.int64)


class Cell:
    """A layer: basis (2x2, rows a1 a2, a1 along +x, a2 with positive y) and
    atoms as (species, in-plane fractional coordinates, height in Angstrom)."""

    def __init__(self, name, basis, atoms):
        self.name = name
        self.basis = np.asarray(basis, dtype=float)
        self.atoms = atoms

    @property
    def natoms(self):
        return len(self.atoms)

    @property
    def area(self):
        return float(np.linalg.det(self.basis))

    @property
    def gram(self):
        return self.basis @ self.basis.T


def cell_from_vectors(name, vectors, species, frac):
    """A Cell from three 3-D lattice vectors (rows, scale applied) and atoms in
    fractional coordinates of those vectors."""
    L = np.asarray(vectors, dtype=float)
    a1, a2, a3 = L
    normal = np.cross(a1, a2)
    if np.dot(normal, a3) <= 0:
        raise ValueError(f"{name}: left-handed cell or vector 3 in the plane")
    x = a1 / np.linalg.norm(a1)
    nhat = normal / np.linalg.norm(normal)
    y = np.cross(nhat, x)
    basis = np.array([[np.dot(a1, x), 0.0], [np.dot(a2, x), np.dot(a2, y)]])
    inv = np.linalg.inv(basis)
    atoms = []
    for s, f in zip(species, frac):
        r = np.asarray(f, dtype=float) @ L
        plane = np.array([np.dot(r, x), np.dot(r, y)]) @ inv
        atoms.append((s, plane, float(np.dot(r, nhat))))
    return Cell(name, basis, atoms)


def read_poscar(path):
    """The layer of a POSCAR file with species and counts records."""
    with open(path) as f:
        lines = f.read().splitlines()
    scale = float(lines[1].split()[0])
    vectors = [[float(v) for v in lines[i].split()[:3]] for i in (2, 3, 4)]
    if scale < 0:
        raise ValueError("volume scale not used here")
    vectors = np.array(vectors) * scale
    names = lines[5].split()
    counts = [int(c) for c in lines[6].split()]
    k = 7
    if lines[k].strip()[:1] in "sS":
        k += 1
    cartesian = lines[k].strip()[:1] in "cCkK"
    species, frac = [], []
    inv = np.linalg.inv(vectors)
    row = k + 1
    for name, count in zip(names, counts):
        for _ in range(count):
            p = np.array([float(v) for v in lines[row].split()[:3]])
            species.append(name)
            frac.append(p * scale @ inv if cartesian else p)
            row += 1
    return cell_from_vectors(lines[0].split()[0] if lines[0].split() else path, vectors, species, frac)


# ---- integer keys ---------------------------------------------------------

def canonical(PA, PB):
    """Row-style Hermite normal form [[a, b], [0, d]] (a, d > 0, 0 <= b < d) of
    PA, reached by unimodular row operations of determinant +1 that are
    applied to PB as well; the key is the 8 integers pa11..pb22."""
    r0 = [int(PA[0][0]), int(PA[0][1]), int(PB[0][0]), int(PB[0][1])]
    r1 = [int(PA[1][0]), int(PA[1][1]), int(PB[1][0]), int(PB[1][1])]
    while r1[0] != 0:
        q = r0[0] // r1[0]
        r0 = [x - q * y for x, y in zip(r0, r1)]
        r0, r1 = r1, [-x for x in r0]
    if r0[0] < 0:
        r0, r1 = [-x for x in r0], [-x for x in r1]
    if r0[0] * r1[1] <= 0:
        raise ValueError("canonical: det PA must be positive")
    q = r0[1] // r1[1]
    r0 = [x - q * y for x, y in zip(r0, r1)]
    return (r0[0], r0[1], r1[0], r1[1], r0[2], r0[3], r1[2], r1[3])


def split(key):
    """(PA, PB) as integer arrays from a key."""
    return (np.array([[key[0], key[1]], [key[2], key[3]]], dtype=np.int64),
            np.array([[key[4], key[5]], [key[6], key[7]]], dtype=np.int64))


def det2(P):
    return int(P[0][0]) * int(P[1][1]) - int(P[0][1]) * int(P[1][0])


def is_multiple(PA, PB):
    """True when [PA | PB] is an integer multiple K [PA' | PB'], |det K| > 1."""
    rows = [[int(PA[i][0]), int(PA[i][1]), int(PB[i][0]), int(PB[i][1])] for i in range(2)]
    minors = [rows[0][i] * rows[1][j] - rows[0][j] * rows[1][i] for i in range(4) for j in range(i + 1, 4)]
    return reduce(math.gcd, minors) > 1


# ---- symmetry from the atoms ----------------------------------------------

def lattice_points(basis, radius):
    """All (coefficients, Cartesian) of lattice points with length <= radius."""
    G = basis @ basis.T
    Ginv = np.linalg.inv(G)
    bi = int(math.ceil(radius * math.sqrt(Ginv[0, 0]))) + 1
    bj = int(math.ceil(radius * math.sqrt(Ginv[1, 1]))) + 1
    i, j = np.meshgrid(np.arange(-bi, bi + 1), np.arange(-bj, bj + 1), indexing="ij")
    coeffs = np.stack([i.ravel(), j.ravel()], axis=1).astype(np.int64)
    cart = coeffs @ basis
    norms = np.hypot(cart[:, 0], cart[:, 1])
    keep = norms <= radius
    return coeffs[keep], cart[keep], norms[keep]


def _maps_atoms(cell, W, tol):
    atoms = cell.atoms
    s0, f0, h0 = atoms[0]
    for s, f, h in atoms:
        if s != s0 or abs(h - h0) > tol:
            continue
        t = f - f0 @ W
        if all(_has_atom(cell, s1, f1 @ W + t, h1, tol) for s1, f1, h1 in atoms):
            return True
    return False


def _has_atom(cell, species, f, h, tol):
    for s, g, hh in cell.atoms:
        if s == species and abs(hh - h) <= tol:
            d = f - g
            d = d - np.round(d)
            if np.linalg.norm(d @ cell.basis) <= tol:
                return True
    return False


def point_ops(cell, tol=1e-5):
    """(rotations, mirrors): integer matrices W (acting on row coefficients,
    p -> p W) with W G W^T = G that map the atoms onto atoms of the same
    species at the same height, up to an in-plane translation."""
    G = cell.gram
    l1, l2 = math.sqrt(G[0, 0]), math.sqrt(G[1, 1])
    coeffs, _, norms = lattice_points(cell.basis, max(l1, l2) * (1 + 1e-9))
    first = [c for c, n in zip(coeffs, norms) if abs(n - l1) <= 1e-9 * l1]
    second = [c for c, n in zip(coeffs, norms) if abs(n - l2) <= 1e-9 * l2]
    rotations, mirrors = [], []
    for p in first:
        for q in second:
            W = np.array([p, q], dtype=np.int64)
            if abs(det2(W)) != 1:
                continue
            if not np.allclose(W @ G @ W.T, G, rtol=0, atol=1e-9 * G[0, 0]):
                continue
            if _maps_atoms(cell, W, tol):
                (rotations if det2(W) == 1 else mirrors).append(W)
    return rotations, mirrors


def _tuple(W):
    return ((int(W[0][0]), int(W[0][1])), (int(W[1][0]), int(W[1][1])))


def _mul(P, W):
    """P W for 2x2 matrices as nested tuples."""
    return ((P[0][0] * W[0][0] + P[0][1] * W[1][0], P[0][0] * W[0][1] + P[0][1] * W[1][1]),
            (P[1][0] * W[0][0] + P[1][1] * W[1][0], P[1][0] * W[0][1] + P[1][1] * W[1][1]))


def _swap(P):
    """FLIP P: the rows exchanged."""
    return (P[1], P[0])


class Classes:
    """Equivalence classes of correspondences for one pair of layers.

    symmetry=False merges nothing beyond the basis; mirrors=False keeps
    mirror images of the bilayer apart."""

    def __init__(self, A, B, symmetry=True, mirrors=True):
        self.rotA, self.mirA = point_ops(A) if symmetry else ([], [])
        self.rotB, self.mirB = point_ops(B) if symmetry else ([], [])
        if not mirrors:
            self.mirA, self.mirB = [], []
        self._orbit = {}

    def orbit(self, key):
        """Every canonical key equivalent to key (a frozenset)."""
        if key in self._orbit:
            return self._orbit[key]
        # 2x2 integer matrices as nested tuples: numpy's overhead on arrays this
        # small is most of the work otherwise.
        rot_a, rot_b = [_tuple(W) for W in self.rotA], [_tuple(W) for W in self.rotB]
        mir = [(_tuple(MA), _tuple(MB)) for MA in self.mirA for MB in self.mirB]
        seen, todo = {key}, [key]
        while todo:
            k = todo.pop()
            PA, PB = ((k[0], k[1]), (k[2], k[3])), ((k[4], k[5]), (k[6], k[7]))
            images = [canonical(_mul(PA, W), PB) for W in rot_a]
            images += [canonical(PA, _mul(PB, W)) for W in rot_b]
            images += [canonical(_swap(_mul(PA, MA)), _swap(_mul(PB, MB))) for MA, MB in mir]
            for k in images:
                if k not in seen:
                    seen.add(k)
                    todo.append(k)
        orbit = frozenset(seen)
        for k in orbit:
            self._orbit[k] = orbit
        return orbit

    def class_key(self, key):
        return min(self.orbit(key))


# ---- numbers of one correspondence ----------------------------------------

def rot(angle):
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c, -s], [s, c]])


def wrap_deg(t):
    """An angle in degrees brought to (-180, 180]."""
    t = math.fmod(t, 360.0)
    if t <= -180.0:
        t += 360.0
    elif t > 180.0:
        t -= 360.0
    return t


def standard(U):
    """Columns U turned so that column 1 lies on +x; also the angle removed."""
    phi = math.atan2(U[1, 0], U[0, 0])
    return rot(-phi) @ U, phi


def principal(F):
    """Singular values s1 >= s2 and the rotation angle (degrees) of F = R S."""
    Uo, s, Vt = np.linalg.svd(F)
    R = Uo @ Vt
    return s[0], s[1], math.degrees(math.atan2(R[1, 0], R[0, 0]))


def angle_between(u, v):
    return math.degrees(math.atan2(u[0] * v[1] - u[1] * v[0], u[0] * v[0] + u[1] * v[1]))


def geometry(A, B, PA, PB):
    """Every number of one correspondence, named as latticefit's CSV columns."""
    PA = np.asarray(PA, dtype=float)
    PB = np.asarray(PB, dtype=float)
    U = (PA @ A.basis).T
    V = (PB @ B.basis).T
    F = U @ np.linalg.inv(V)
    s1, s2, theta = principal(F)
    SU, phiu = standard(U)
    SV, phiv = standard(V)
    M = (SU + SV) / 2
    FA = M @ np.linalg.inv(SU)
    FB = M @ np.linalg.inv(SV)
    la1, la2, _ = principal(FA)
    lb1, lb2, _ = principal(FB)
    # Each layer reaches the stacked cell by G = F_X rot(-phi): B's twist
    # against A there is the difference of the rotations of their polar
    # decompositions (no vector of either lattice singled out).
    turn_a, turn_b = principal(FA @ rot(-phiu))[2], principal(FB @ rot(-phiv))[2]
    na, nb = det2(np.rint(PA).astype(np.int64)), det2(np.rint(PB).astype(np.int64))
    return {
        "cells_a": na, "cells_b": nb,
        "atoms_a": na * A.natoms, "atoms_b": nb * B.natoms,
        "area_a": float(np.linalg.det(U)), "area_b": float(np.linalg.det(V)),
        "twist_deg": wrap_deg(theta),
        "twist_stacked_deg": wrap_deg(turn_b - turn_a),
        "strain_max": max(s1 - 1, 1 - s2), "strain_1": s1 - 1, "strain_2": s2 - 1,
        "layer_a_strain_1": la1 - 1, "layer_a_strain_2": la2 - 1,
        "layer_b_strain_1": lb1 - 1, "layer_b_strain_2": lb2 - 1,
        "len_a1": float(np.linalg.norm(U[:, 0])), "len_a2": float(np.linalg.norm(U[:, 1])),
        "angle_a": angle_between(U[:, 0], U[:, 1]),
        "len_b1": float(np.linalg.norm(V[:, 0])), "len_b2": float(np.linalg.norm(V[:, 1])),
        "angle_b": angle_between(V[:, 0], V[:, 1]),
        "F": F, "mean": M, "std_a": SU, "std_b": SV,
    }


def representative(A, B, keys):
    """The variant a class is shown by: smallest |twist|, then twist >= 0, then
    the smallest key (twists within 1e-9 degrees count as equal)."""
    twists = {k: geometry(A, B, *split(k))["twist_deg"] for k in keys}
    least = min(abs(t) for t in twists.values())
    tied = [k for k in keys if abs(twists[k]) - least <= 1e-9]
    positive = [k for k in tied if twists[k] >= -1e-9]
    return min(positive or tied), twists
