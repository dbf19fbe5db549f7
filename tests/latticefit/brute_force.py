"""Every correspondence of two layers within small limits, by exhaustion.

For every sublattice SA of A (every Hermite normal form up to the area
limit) with a Lagrange-reduced basis (u1, u2), every pair (v1, v2) of B
lattice points with |v1| and |v2| in the annuli that a strain limit allows
(|u|/(1+e) <= |v| <= |u|/(1-e)) and with a positive determinant is a proper
basis of one sublattice SB of B; each is kept when the singular values of
F = U V^-1 (numpy's SVD) lie in [1-e, 1+e] and both areas are within the
limit. Every correspondence is met exactly once, since SA has one basis here
and every basis of every SB is tried.

  correspondences(A, B, max_area, max_strain, multiples=False, cells=None)
      {canonical key: geometry}; cells=(na, nb) restricts to those indices
  classes(A, B, found, symmetry=True, mirrors=True)
      {class key: (representative key, variants)} for a set of keys
"""
import math

import numpy as np

import lattice_oracle as lo

SLACK = 1e-12


def hermite_forms(n):
    """Every [[a, b], [0, d]] with a d = n and 0 <= b < d."""
    for a in range(1, n + 1):
        if n % a == 0:
            d = n // a
            for b in range(d):
                yield np.array([[a, b], [0, d]], dtype=np.int64)


def reduced(P, basis):
    """The rows of P brought to a Lagrange-reduced basis of the same lattice,
    determinant kept positive."""
    P = P.copy()
    G = basis @ basis.T
    for _ in range(1000):
        n0, n1 = P[0] @ G @ P[0], P[1] @ G @ P[1]
        if n1 < n0:
            P = np.array([P[1], -P[0]])
            n0, n1 = n1, n0
        mu = (P[0] @ G @ P[1]) / n0
        if abs(mu) <= 0.5 + 1e-12:
            return P
        P = np.array([P[0], P[1] - int(round(mu)) * P[0]])
    raise RuntimeError("reduction did not end")


def correspondences(A, B, max_area, max_strain, multiples=False, cells=None):
    lo_s, hi_s = 1 - max_strain, 1 + max_strain
    area_cap = max_area * (1 + SLACK)
    sas = []
    for n in range(1, int(math.floor(area_cap / A.area)) + 1):
        if cells and n != cells[0]:
            continue
        for H in hermite_forms(n):
            P = reduced(H, A.basis)
            sas.append((n, P, P @ A.basis))
    if not sas:
        return {}
    reach = max(np.linalg.norm(U, axis=1).max() for _, _, U in sas) / lo_s * (1 + 1e-9)
    coeffs, _, norms = lo.lattice_points(B.basis, reach)
    found = {}
    for n, PA, U in sas:
        lu = np.linalg.norm(U, axis=1)
        in1 = np.nonzero((norms >= lu[0] / hi_s * (1 - 1e-9)) & (norms <= lu[0] / lo_s * (1 + 1e-9)))[0]
        in2 = np.nonzero((norms >= lu[1] / hi_s * (1 - 1e-9)) & (norms <= lu[1] / lo_s * (1 + 1e-9)))[0]
        c1, c2 = coeffs[in1], coeffs[in2]
        det = np.outer(c1[:, 0], c2[:, 1]) - np.outer(c1[:, 1], c2[:, 0])
        for i, j in zip(*np.nonzero(det > 0)):
            m = int(det[i, j])
            if cells and m != cells[1]:
                continue
            if m * B.area > area_cap:
                continue
            PB = np.array([c1[i], c2[j]])
            F = U.T @ np.linalg.inv((PB @ B.basis).T)
            s = np.linalg.svd(F, compute_uv=False)
            if s[0] > hi_s * (1 + SLACK) or s[1] < lo_s * (1 - SLACK):
                continue
            if not multiples and lo.is_multiple(PA, PB):
                continue
            key = lo.canonical(PA, PB)
            if key in found:
                raise AssertionError(f"brute force met {key} twice")
            found[key] = lo.geometry(A, B, PA, PB)
    return found


def classes(A, B, found, symmetry=True, mirrors=True):
    """Groups the keys into classes; every member of a class's orbit must be
    among the keys (the limits do not depend on the variant)."""
    groups = lo.Classes(A, B, symmetry=symmetry, mirrors=mirrors)
    out = {}
    for key in found:
        orbit = groups.orbit(key)
        ck = min(orbit)
        if ck in out:
            continue
        missing = orbit - set(found)
        if missing:
            raise AssertionError(f"class of {key}: variants {sorted(missing)[:3]} not found")
        rep, _ = lo.representative(A, B, orbit)
        out[ck] = (rep, len(orbit))
    return out, groups
