#!/usr/bin/python3
"""match on two Python threads at once gives what it gives on one thread
after the other: for each row, two calls started together at a barrier
(the search runs without the interpreter's lock, so they overlap), several
rounds, every row's to_dict and warnings compared with the calls made one
after another.

Usage: threads_test.py
"""
import sys
import threading
import warnings

import structures as st

ROUNDS = 4

# name, the two calls' (layer A, layer B, options)
ROWS = [
    ("two pairs", (st.ase_graphene, st.ase_mos2, {"max_strain": 0.02, "max_area": 300}),
     (st.pmg_black_p, st.ase_graphene, {"max_strain": 0.03, "max_area": 150})),
    ("the same pair twice", (st.ase_mos2, st.ase_wse2, {"max_strain": 0.05, "max_area": 250}),
     (st.ase_mos2, st.ase_wse2, {"max_strain": 0.05, "max_area": 250})),
    ("a file and a structure", (lambda: st.example("02_Graphene_POSCAR"), st.ase_hbn, {"max_strain": 0.02}),
     (st.ase_hbn, lambda: st.example("03_black_P_POSCAR"), {"max_strain": 0.04, "max_area": 120})),
]


def run(call):
    import plystak
    make_a, make_b, options = call
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        rows = [m.to_dict() for m in plystak.match(make_a(), make_b(), **options)]
    return rows, [str(w.message) for w in caught]


def together(calls):
    barrier = threading.Barrier(len(calls))
    results = [None] * len(calls)
    failures = []

    def work(k):
        try:
            barrier.wait()
            results[k] = run(calls[k])
        except Exception as e:  # noqa: BLE001 - reported as the row's failure
            failures.append(f"call {k + 1}: {type(e).__name__}: {e}")

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(calls))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results, failures


def main():
    bad = 0
    for name, *calls in ROWS:
        alone = [run(c) for c in calls]
        if not all(rows for rows, _ in alone):
            print(f"{name}: a call without matches compares nothing")
            bad += 1
        for r in range(ROUNDS):
            results, failures = together(calls)
            for f in failures:
                print(f"{name}, round {r + 1}: {f}")
            bad += len(failures)
            for k, (got, want) in enumerate(zip(results, alone)):
                if got != want:
                    print(f"{name}, round {r + 1}: call {k + 1} on two threads differs from it alone")
                    bad += 1
    print(f"{len(ROWS)} rows, {ROUNDS} rounds: {bad} problems")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
