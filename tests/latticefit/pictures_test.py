"""latticefit --plot and --draw rendered by headless Chromium, the pixels
checked against numbers the test computes itself from the run's CSV.

Cases (the first argument):
  plot        the marker of match 1 lies where its atoms and mismatch put it
              on the axis mapping the picture states on its root element
              (data-x-scale, data-x-lo/hi, data-y-lo/hi, data-left/right/
              top/bottom: see latticefit/plot.h) and has the colour of its
              |twist| on the ramp (dark blue, teal, green, yellow: the five
              stops below); the colour bar's box is not blank
  draw        the corners of the supercell outline of match 1 lie where the
              mean of the two supercells in the standard orientation (from
              the CSV's lengths and angles) puts them through data-scale and
              data-origin-x/y (latticefit/drawing.h); the legend is not blank;
              each layer's group holds one disc per atom of its supercell
  broken_svg  the picture of `draw` with its root element left unclosed:
              Chromium shows its error page, and the checks must say so
Chromium missing is a failure, never a skip.
"""
import csv
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from rendering import around, caught_unclosed, check, chromium_or_exit, legend_not_blank, near, picture_size, ramp, \
    render, root_attributes, run_case  # noqa: E402

EXAMPLES = os.path.join(HERE, "..", "..", "examples")
CELLS = ["02_Graphene_POSCAR", "02_MoS2_POSCAR"]


def check_plot(chromium, svg, row):
    data, text = root_attributes(svg)
    width, height = picture_size(text)
    rows = render(chromium, svg, width, height)
    atoms = int(row["atoms_a"]) + int(row["atoms_b"])
    mismatch = float(row["strain_max"]) * 100.0
    f = math.log10 if data["x-scale"] == "log" else (lambda v: v)
    left, right, top, bottom = (float(data[k]) for k in ("left", "right", "top", "bottom"))
    x = left + (f(atoms) - f(float(data["x-lo"]))) / (f(float(data["x-hi"])) - f(float(data["x-lo"]))) * (right - left)
    y = bottom - (mismatch - float(data["y-lo"])) / (float(data["y-hi"]) - float(data["y-lo"])) * (bottom - top)
    want = ramp(abs(float(row["twist_deg"])) / float(data["twist-hi"]))
    got = rows[int(y)][int(x)]
    check(near(got, want, 6), f"plot: the pixel of match 1 ({atoms} atoms, {mismatch:.4f} %) at ({x:.1f}, {y:.1f}) "
                              f"is {got}, not its colour {want}")
    legend_not_blank(rows, data["legend"], "plot")


def check_draw(chromium, svg, row):
    data, text = root_attributes(svg)
    width, height = picture_size(text)
    rows = render(chromium, svg, width, height)

    def standard(l1, l2, angle):
        t = math.radians(angle)
        return [(l1, 0.0), (l2 * math.cos(t), l2 * math.sin(t))]

    ua = standard(*(float(row[k]) for k in ("len_a1", "len_a2", "angle_a")))
    ub = standard(*(float(row[k]) for k in ("len_b1", "len_b2", "angle_b")))
    m1, m2 = [tuple((p + q) / 2 for p, q in zip(ua[k], ub[k])) for k in (0, 1)]
    scale, ox, oy = (float(data[k]) for k in ("scale", "origin-x", "origin-y"))
    for name, (cx, cy) in (("vector 1", m1), ("vector 2", m2), ("vector 1 + 2", (m1[0] + m2[0], m1[1] + m2[1])),
                           ("the middle of side 1", (m1[0] / 2, m1[1] / 2))):
        px, py = ox + scale * cx, oy - scale * cy
        darkest = min(max(p) for p in around(rows, px, py, 2))
        check(darkest < 90, f"draw: no outline at the supercell's {name} ({px:.1f}, {py:.1f}): darkest {darkest}")
    legend_not_blank(rows, data["legend"], "draw")
    # Every atom of each supercell is one disc of its layer's group.
    for layer in "ab":
        group = re.search(r'<g id="layer-%s"[^>]*>(.*?)</g>' % layer, text, re.S)
        discs = len(re.findall(r"<circle ", group.group(1))) if group else 0
        check(discs == int(row["atoms_" + layer]), f"draw: {discs} atoms drawn in layer {layer.upper()}, "
                                                   f"not its supercell's {row['atoms_' + layer]}")


def main():
    case = sys.argv[1]
    programs = dict(a.split("=", 1) for a in sys.argv[2:])
    chromium = chromium_or_exit()
    with tempfile.TemporaryDirectory() as d:
        for c in CELLS:
            shutil.copy(os.path.join(EXAMPLES, c), d)
        subprocess.run([programs["latticefit"], "--write", "0", "--csv", "m.csv", "--plot", "plot.svg", "--draw", "1",
                        "draw.svg"] + CELLS, cwd=d, check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(d, "m.csv"), newline="") as f:
            row = next(csv.DictReader(f))
        plot, draw = os.path.join(d, "plot.svg"), os.path.join(d, "draw.svg")
        run_case(case, {"plot": lambda: check_plot(chromium, plot, row),
                        "draw": lambda: check_draw(chromium, draw, row),
                        "broken_svg": lambda: caught_unclosed(draw, lambda broken: check_draw(chromium, broken, row))})


if __name__ == "__main__":
    main()
