#!/usr/bin/python3
"""An independent model of cellfit and orthofit, and the table of their
golden cases.

The model is written from the documented behaviour alone: the
list-directed record rules (G24.15E3 doubles, I12 integers, text with one
leading blank, 80-character lines), the edit descriptors Iw and Aw, the
list-directed reading of records 1 to 5 of a structure file, the scale
record (a negative scale is the cell volume), the two searches and the
matrix-file layout. It shares no code with the programs.

  matchers_model.py write   rewrite tests/golden/cases/{cellfit,orthofit}/<case>
                            for every case of the table below
  matchers_model.py check   rebuild every case in a scratch folder and compare
                            it with the stored one (exit 1 on a difference)

Only the case folders named in the table are touched.
"""

import filecmp
import fractions
import math
import os
import re
import shutil
import struct
import sys
import tempfile
from decimal import Decimal, ROUND_HALF_EVEN

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(os.path.dirname(HERE), "cases")
EXAMPLES = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(HERE))), "examples")

# ---------------------------------------------------------------- rendering


def single(x):
    """x rounded to binary32 and widened back."""
    return struct.unpack("f", struct.pack("f", x))[0]


def round_sig(x, digits):
    """(digit string, exponent H) with |x| = 0.d1d2...dn * 10**H, rounded
    from the exact binary value, ties to even."""
    d = abs(Decimal(x))  # exact
    e = d.adjusted()  # d = m * 10**e with 1 <= m < 10
    q = d.scaleb(-e).quantize(Decimal(1).scaleb(1 - digits), rounding=ROUND_HALF_EVEN)
    if q >= 10:
        q = q / 10
        e += 1
    text = format(q, "f").replace(".", "")
    return text.ljust(digits, "0")[:digits], e + 1


def fixed(x, w, d):
    """Fw.d of a finite double."""
    q = Decimal(x).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_EVEN)
    sign = "-" if q < 0 else ""  # a value that rounds to zero has no sign
    whole, _, frac = format(abs(q), "f").partition(".")
    body = ("" if whole == "0" else whole) + "." + frac.ljust(d, "0")
    if body.startswith(".") and len(sign + body) < w:
        body = "0" + body
    text = sign + body
    return "*" * w if len(text) > w else text.rjust(w)


def g_double(x):
    """The 24-character list-directed field of a double."""
    if math.isnan(x):
        return "NaN".rjust(24)
    if math.isinf(x):
        return ("-Infinity" if x < 0 else "Infinity").rjust(24)
    if x == 0:
        return "0.000000000000000E+000".rjust(24)
    _, h = round_sig(x, 15)
    if 0 <= h <= 15:
        return fixed(x, 19, 15 - h) + " " * 5
    digits, h16 = round_sig(x, 16)
    exp = h16 - 1
    text = digits[0] + "." + digits[1:] + "E" + ("-" if exp < 0 else "+") + "%03d" % abs(exp)
    return ("-" + text if x < 0 else text).rjust(24)


def i_w(n, w):
    text = str(n)
    return "*" * w if len(text) > w else text.rjust(w)


def list_records(items, limit=80):
    """Records of one list-directed output statement. Items: str (text),
    int (32-bit integer) or float (double)."""
    records, cur, at_start, last_text = [], "", True, False
    for item in items:
        if isinstance(item, str):
            if at_start:
                field = " " + item
            elif last_text:
                field = item
            else:
                field = " " + item
            if not at_start and len(cur) + len(field) > limit:
                records.append(cur)
                cur, field = "", " " + item
            while len(field) > limit:  # a text longer than a fresh record
                records.append(field[:limit])
                field = " " + field[limit:]
            cur += field
            last_text = True
        else:
            field = i_w(item, 12) if isinstance(item, int) else g_double(item)
            if len(field) > limit - len(cur):
                records.append(cur)
                cur = ""
            cur += field
            last_text = False
        at_start = False
    records.append(cur)
    return records


# ---------------------------------------------------------------- reading


class Stop(Exception):
    """A failing statement: message number, channel, file name."""

    def __init__(self, number, unit, name):
        super().__init__(number)
        self.number, self.unit, self.name = number, unit, name


class Refused(Exception):
    """An input the program refuses in its own words: one line, status 1."""

    def __init__(self, line):
        super().__init__(line)
        self.line = line


MESSAGES = {
    24: "end-of-file during read",
    59: "list-directed I/O syntax error",
    9: "permission to access file denied",
    30: "open failure",
    38: "error during write",
}

NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([EeDd][+-]?\d+)?$")
SEPARATORS = re.compile(r"[ \t]*,[ \t]*|[ \t]+")


class Channel:
    """A structure file read by list-directed statements (plain values
    only: words, numbers, blanks, tabs and commas)."""

    def __init__(self, unit, name, data):
        self.unit, self.name = unit, name
        text = data.decode()
        self.records = text.split("\n")
        if text.endswith("\n"):
            self.records.pop()
        # a carriage return before a line feed, or as the last byte, ends
        # the record with it
        self.records = [r[:-1] if r.endswith("\r") else r for r in self.records]
        self.next = 0

    def values(self, count):
        found = []
        while len(found) < count:
            if self.next >= len(self.records):
                raise Stop(24, self.unit, self.name)
            record = self.records[self.next].strip(" \t")
            self.next += 1
            if record:
                found += [v for v in SEPARATORS.split(record) if v != ""]
        return found[:count]

    def text(self, width):
        word = re.split(r"[ \t,/]", self.values(1)[0])[0]
        return word[:width].ljust(width)

    def doubles(self, count):
        out = []
        for v in self.values(count):
            if not NUMBER.match(v):
                raise Stop(59, self.unit, self.name)
            out.append(float(v.replace("D", "E").replace("d", "e")))
        return out


# ---------------------------------------------------------------- programs

BANNER_COMMON = [
    "=" * 71,
    "Author name: The plystak suite developers",
    "Email: plystak-suite@users.noreply.invalid",
    "Affiliation: The plystak suite project",
    "Usage description:",
    "1. build: cmake -S . -B build && cmake --build build (or: make demo)",
]
BANNER_TAIL = [
    "3. run orthofit.x and the output files are TRAN_A1,TRAN_B1,TRAN_A2,TRAN_B2,....",
    "version: 1.0",
    "Last Modified Time: 2019.07.30",
    "=" * 71,
]
MATCH_TOL = single(0.05)
assert MATCH_TOL == 0.05000000074505806


def length(v, scale):
    return math.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) * scale


def determinant(v):
    """v1 . (v2 x v3): the cross product by components, then the dot
    product summed from the first component on."""
    a, b, c = v
    n = (b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0])
    return (a[0] * n[0] + a[1] * n[1]) + a[2] * n[2]


def left_handed(v):
    """The exact determinant of the vectors as read is negative."""
    f = [[fractions.Fraction(x) for x in row] for row in v]
    det = (f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1])
           - f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0])
           + f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]))
    return det < 0


def shortest(x):
    """The shortest text that reads back as x, without a point for a whole number."""
    t = repr(x)
    return t[:-2] if t.endswith(".0") else t


def length_factor(program, name, scale, v):
    """A negative scale is the volume of the cell: the factor is the cube
    root of -scale over |det|; any other scale is used as it is. Vectors
    in one plane cannot have a volume: refused."""
    if not scale < 0:
        return scale
    volume = abs(determinant(v))
    if volume == 0:
        raise Refused("%s: %s: the scale factor %s is the cell volume, but the three lattice vectors lie in one "
                      "plane and enclose none, so no length factor gives it; put vector 3 out of the plane of "
                      "vectors 1 and 2" % (program, name, shortest(scale)))
    return math.cbrt(-scale / volume)


def handedness_line(program, name):
    return ("%s: warning: %s: the cell is left-handed (vector 3 lies below the plane of vectors 1 and 2): "
            "cellgrow, latticefit and shiftscan refuse it; exchange vectors 1 and 2 (and, in Direct mode, the "
            "first two coordinates of every position)" % (program, name))


def angle(a, b):
    """Degrees between two vectors: atan2(|a x b|, a . b)."""
    c = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
    return math.atan2(length(c, 1.0), (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) * (180.0 / 3.14159265358979323846)


def decimals(x, d):
    t = "%.*f" % (d, x)
    if t.startswith("-") and not any(ch in "123456789" for ch in t):
        t = t[1:]
    return t


def shape_line(program, file, l1, l2, ang, assumption):
    return ("%s: warning: %s: vectors 1 and 2 are %s and %s long at %s degrees; the deviations assume %s"
            % (program, file, decimals(l1, 6), decimals(l2, 6), decimals(ang, 2), assumption))


HEXAGONAL = ("hexagonal cells, vectors 1 and 2 of equal length at 120 degrees (a 60-degree cell becomes one "
             "with cellgrow and the matrix 1 0 0 / -1 1 0 / 0 0 1)")
RECTANGULAR = ("rectangular cells, vectors 1 and 2 at 90 degrees (a 120-degree hexagonal cell becomes one with "
               "cellgrow and the matrix 1 0 0 / 1 2 0 / 0 0 1)")


class Run:
    """One run: console lines, the files of the directory, and the faults
    that the case's setup arranges (names that cannot be opened or
    written, a directory where nothing can be created)."""

    def __init__(self, files, open_fails=None, write_fails=(), read_only_dir=False):
        self.files = dict(files)
        self.out = []
        self.open_fails = open_fails or {}
        self.write_fails = set(write_fails)
        self.read_only_dir = read_only_dir
        self.warnings = []

    def warn(self, line):
        self.warnings.append(line)

    def say(self, *items):
        self.out += list_records(list(items))

    def open_input(self, unit, name):
        if name not in self.files:
            self.files[name] = b""  # created empty
        return Channel(unit, name, self.files[name])

    def write_matrix(self, unit, name, rows):
        if name in self.open_fails:
            raise Stop(self.open_fails[name], unit, name)
        if name not in self.files and self.read_only_dir:
            raise Stop(9, unit, name)
        if name in self.write_fails:
            raise Stop(38, unit, name)
        text = "# TRANSFORMATION  MATRIX".rjust(24) + "\n"
        for r in rows:
            text += "".join(i_w(v, 4) for v in r) + "\n"
        self.files[name] = text.encode()

    def side_by_side(self, a, b):
        for ra, rb in zip(a, b):
            self.out.append("".join(i_w(v, 4) for v in ra) + "|" + "".join(i_w(v, 4) for v in rb))

    def names(self, n):
        """FORM by (I1)/(I2)/(I3), then NAME = blank, prefix, digits, padded."""
        form = str(n).ljust(12)
        assert len(form.rstrip()) == (1 if n <= 9 else 2 if n <= 99 else 3)
        return tuple((" " + p + form.rstrip()).ljust(12) for p in ("TRAN_A", "TRAN_B"))

    def result(self, body):
        try:
            body()
            return self.finish(0, "")
        except Refused as r:
            return self.finish(1, r.line)
        except Stop as s:
            line = "textio: severe (%d): %s, unit %d, file @DIR@/%s" % (
                s.number, MESSAGES[s.number], s.unit, s.name)
            return self.finish(s.number, line)

    def finish(self, status, err):
        if self.warnings:  # the first line of standard error
            err = self.warnings[0]
        stdout = "".join(line + "\n" for line in self.out)
        return {"stdout": stdout.encode(), "stderr": err, "status": status, "files": self.files}


USAGE = {
    "cellfit": (
        "Usage: cellfit\n\n"
        "Matches two hexagonal cells (vectors 1 and 2 of equal length at 120\n"
        "degrees). Reads cell A from 02_Graphene_POSCAR and cell B from\n"
        "02_MoS2_POSCAR in the current directory (POSCAR records 1 to 5), prints\n"
        "their in-plane lengths and mismatch, and for every pair of supercells\n"
        "that agree within 5 % writes the matrices TRAN_A<n> and TRAN_B<n>.\n"
        "Asks nothing. Build the supercells with cellgrow --pair.\n\n"
        "  -h, --help  print this help and exit\n\n"
        "The manual: man cellfit\n"),
    "orthofit": (
        "Usage: orthofit\n\n"
        "Matches two rectangular cells (vectors 1 and 2 at 90 degrees). Reads\n"
        "cell A from 03_black_P_POSCAR and cell B from 03_Graphene_POSCAR_rect\n"
        "in the current directory (POSCAR records 1 to 5), prints their in-plane\n"
        "lengths, and for every pair of multiples that agree within 5 %, axis by\n"
        "axis or crosswise, writes the matrices TRAN_A<n> and TRAN_B<n>.\n"
        "Asks nothing. Build the supercells with cellgrow --pair.\n\n"
        "  -h, --help  print this help and exit\n\n"
        "The manual: man orthofit\n"),
}


def help_run(program, files, args):
    """--help or -h anywhere among the arguments: the usage, nothing else."""
    if not any(a in ("--help", "-h") for a in args):
        return None
    return {"stdout": USAGE[program].encode(), "stderr": "", "status": 0, "files": dict(files), "args": args}


def cellfit(files, args=(), **faults):
    if help_run("cellfit", files, args):
        return help_run("cellfit", files, args)
    run = Run(files, **faults)

    def cell(unit, name):
        ch = run.open_input(unit, name)
        sysname = ch.text(8)
        run.say(sysname)
        scale = ch.doubles(1)[0]
        vectors = [ch.doubles(3) for _ in range(3)]
        if left_handed(vectors):
            run.warn(handedness_line("cellfit", name))
        factor = length_factor("cellfit", name, scale, vectors)
        l1 = length(vectors[0], factor)
        run.say(l1)
        l2 = length(vectors[1], factor)
        run.say(l2)
        ang = angle(vectors[0], vectors[1])
        if not (abs(divide(l2, l1) - 1.0) <= 0.001 and abs(ang - 120.0) <= 0.1):
            run.warn(shape_line("cellfit", name, l1, l2, ang, HEXAGONAL))
        return l1

    def body():
        for line in BANNER_COMMON + ["2. prepare input files: 02_Graphene_POSCAR and 02_MoS2_POSCAR"] + BANNER_TAIL:
            run.say(line)
        la1 = cell(17, "02_Graphene_POSCAR")
        lb1 = cell(18, "02_MoS2_POSCAR")
        run.say("lattice mismatch is:", divide(la1, lb1) - 1.0)
        nmatch = 0
        for ia in range(1, 4):
            for ja in range(0, 4):
                na = ia * ia + ja * ja - ia * ja
                la = single(math.sqrt(na)) * la1
                for ib in range(1, 4):
                    for jb in range(0, 4):
                        nb = ib * ib + jb * jb - ib * jb
                        lb = single(math.sqrt(nb)) * lb1
                        dev = abs(divide(la, lb) - 1.0)
                        if not dev <= MATCH_TOL:
                            continue
                        run.say(dev, ia, ja, ib, jb)
                        nmatch += 1
                        a = [(ia, ja, 0), (-ja, ia - ja, 0), (0, 0, 1)]
                        b = [(ib, jb, 0), (-jb, ib - jb, 0), (0, 0, 1)]
                        name_a, name_b = run.names(nmatch)
                        run.write_matrix(19, name_a.strip(), a)
                        run.write_matrix(20, name_b.strip(), b)
                        run.side_by_side(a, b)

    return run.result(body)


def divide(x, y):
    """IEEE division: x/0 is an infinity (or NaN for 0/0), not an error."""
    if y == 0:
        if x == 0 or math.isnan(x):
            return math.nan
        return math.copysign(math.inf, x) * math.copysign(1.0, y)
    return x / y


def orthofit(files, args=(), **faults):
    if help_run("orthofit", files, args):
        return help_run("orthofit", files, args)
    run = Run(files, **faults)

    def body():
        for line in BANNER_COMMON + ["2. prepare input files: 03_black_P_POSCAR and 03_Graphene_POSCAR_rect"] + BANNER_TAIL:
            run.say(line)
        a = run.open_input(17, "03_black_P_POSCAR")
        run.say(a.text(16))
        scale_a = a.doubles(1)[0]
        run.say(scale_a)
        va = []
        for _ in range(3):
            va.append(a.doubles(3))
            run.say(*va[-1])
        if left_handed(va):
            run.warn(handedness_line("orthofit", P))
        factor_a = length_factor("orthofit", P, scale_a, va)  # the scale stays echoed as read
        la1, la2 = length(va[0], factor_a), length(va[1], factor_a)
        run.say(la1)
        run.say(la2)
        if not abs(angle(va[0], va[1]) - 90.0) <= 0.1:
            run.warn(shape_line("orthofit", "03_black_P_POSCAR", la1, la2, angle(va[0], va[1]), RECTANGULAR))
        b = run.open_input(18, "03_Graphene_POSCAR_rect")
        run.say(b.text(16))
        scale_b = b.doubles(1)[0]
        vb = [b.doubles(3) for _ in range(3)]
        if left_handed(vb):
            run.warn(handedness_line("orthofit", R))
        factor_b = length_factor("orthofit", R, scale_b, vb)
        lb1, lb2 = length(vb[0], factor_b), length(vb[1], factor_b)
        run.say(lb1)
        run.say(lb2)
        if not abs(angle(vb[0], vb[1]) - 90.0) <= 0.1:
            run.warn(shape_line("orthofit", "03_Graphene_POSCAR_rect", lb1, lb2, angle(vb[0], vb[1]), RECTANGULAR))
        nmatch = 0

        def dev(ma, l_a, mb, l_b):
            return abs(divide(float(ma) * l_a, float(mb) * l_b) - 1.0)

        def report(d1, d2, m):
            nonlocal nmatch
            run.say(d1, d2, *m)
            nmatch += 1
            name_a, name_b = run.names(nmatch)
            run.say("name = ", name_a)
            run.say("ntot is", nmatch)
            ma = [(m[0], 0, 0), (0, m[1], 0), (0, 0, 1)]
            mb = [(m[2], 0, 0), (0, m[3], 0), (0, 0, 1)]
            run.write_matrix(19, name_a.strip(), ma)
            run.write_matrix(20, name_b.strip(), mb)
            run.side_by_side(ma, mb)

        for a1 in range(1, 11):
            for a2 in range(1, 11):
                for b1 in range(1, 11):
                    for b2 in range(1, 11):
                        d11, d22 = dev(a1, la1, b1, lb1), dev(a2, la2, b2, lb2)
                        d12, d21 = dev(a1, la1, b2, lb2), dev(a2, la2, b1, lb1)
                        if d11 <= MATCH_TOL and d22 <= MATCH_TOL:
                            report(d11, d22, (a1, a2, b1, b2))
                        if d12 <= MATCH_TOL and d21 <= MATCH_TOL:
                            report(d12, d21, (a1, a2, b1, b2))

    return run.result(body)


# ---------------------------------------------------------------- inputs


def example(name):
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def poscar(title, scale, v1, v2, v3, tail="   X\n     1\nDirect\n  0.0 0.0 0.5\n"):
    """A structure file; numbers given as text are written as they are."""
    def num(x):
        return x if isinstance(x, str) else repr(float(x))
    lines = [title, "   " + num(scale)]
    for v in (v1, v2, v3):
        lines.append(v if isinstance(v, str) else "  " + "  ".join(num(x) for x in v))
    return ("\n".join(lines) + "\n" + tail).encode()


def rect(title, a, b, scale=1.0):
    return poscar(title, scale, (a, 0, 0), (0, b, 0), (0, 0, 20))


def hexa(title, a, scale=1.0):
    # Vector 2 of the hexagonal cell; only vector 1 enters the search.
    return poscar(title, scale, (a, 0, 0), (-a / 2, a * math.sqrt(3) / 2, 0), (0, 0, 20))


G, M = "02_Graphene_POSCAR", "02_MoS2_POSCAR"
P, R = "03_black_P_POSCAR", "03_Graphene_POSCAR_rect"
ROOT_ONLY_DIR = "chmod 0644 02_Graphene_POSCAR 02_MoS2_POSCAR\nchmod 0555 .\n"


def crlf(data):
    return data.replace(b"\n", b"\r\n")


def with_scale(data, scale):
    lines = data.decode().split("\n")
    lines[1] = "   " + scale
    return "\n".join(lines).encode()


def vectors_of(data):
    return [[float(x) for x in line.split()[:3]] for line in data.decode().split("\n")[2:5]]


def volume_twin(data):
    """The same cell with the scale record as its volume (scale 1 before)."""
    return with_scale(data, repr(-abs(determinant(vectors_of(data)))))


def vector3_down(data):
    """Vector 3 turned to the other side of the plane of vectors 1 and 2."""
    lines = data.decode().split("\n")
    lines[4] = "  " + "  ".join(repr(-x) for x in vectors_of(data)[2])
    return "\n".join(lines).encode()


# In-plane vectors 1 and 2 with vector 3 beside them: a cell in one plane.
FLAT = ((2.46, 0, 0), (-1.23, 2.1304224933097191, 0), (1.23, 2.1304224933097191, 0))


def cellfit_cases():
    ex = {G: example(G), M: example(M)}
    neg = {G: with_scale(ex[G], "-1.0"), M: with_scale(ex[M], "-1.0")}
    earlier = dict(ex)
    earlier["TRAN_B3"] = b"".join(b"old record %d of an earlier run\n" % k for k in range(12))
    earlier["TRAN_A9"] = b"# TRANSFORMATION  MATRIX\n   3   0   0\n   0   3   0\n   0   0   1\n"
    earlier["TRAN_B9"] = b"left over\n"
    return [
        ("examples", ex, {}, None, None),
        ("missing_cell_a", {M: ex[M]}, {}, None, None),
        ("missing_cell_b", {G: ex[G]}, {}, None, None),
        ("four_records", {G: b"\n".join(ex[G].split(b"\n")[:4]) + b"\n", M: ex[M]}, {}, None, None),
        ("letters_in_lattice", {G: ex[G], M: poscar("MoS2", 1.0, (3.16, 0, 0), "  -1.58 two 0.0", (0, 0, 20))},
         {}, None, None),
        ("zero_length_b", {G: ex[G], M: poscar("Zero", 1.0, (0, 0, 0), (0, 1, 0), (0, 0, 20))}, {}, None, None),
        ("zero_lengths_both", {G: poscar("Null", 0.0, (2.46, 0, 0), (0, 1, 0), (0, 0, 20)),
                               M: poscar("Zero", 1.0, (0, 0, 0), (0, 1, 0), (0, 0, 20))}, {}, None, None),
        ("equal_lengths", {G: ex[G], M: ex[G]}, {}, None, None),
        ("tolerance_above_005", {G: hexa("Wide", 1.0500000005), M: hexa("Unit", 1.0)}, {}, None, None),
        ("tolerance_exceeded", {G: hexa("Wider", 1.0500000008), M: hexa("Unit", 1.0)}, {}, None, None),
        ("one_negative_scale", {G: neg[G], M: ex[M]}, {}, None, None),
        ("both_negative_scales", neg, {}, None, None),
        ("volume_scale", {G: volume_twin(ex[G]), M: volume_twin(ex[M])}, {}, None, None),
        ("left_handed", {G: vector3_down(ex[G]), M: volume_twin(vector3_down(ex[M]))}, {}, None, None),
        ("flat_volume_scale", {G: poscar("Flat", -100.0, *FLAT), M: ex[M]}, {}, None, None),
        ("flat_zero_scale", {G: poscar("Flat", 0.0, *FLAT), M: ex[M]}, {}, None, None),
        ("tran_a1_directory", ex, {"open_fails": {"TRAN_A1": 30}}, "mkdir TRAN_A1\n", None),
        ("tran_a1_full", ex, {"write_fails": {"TRAN_A1"}}, "ln -s /dev/full TRAN_A1\n", None),
        ("earlier_run_files", earlier, {}, None, None),
        ("unwritable_dir", ex, {"read_only_dir": True}, ROOT_ONLY_DIR, "nobody"),
        ("warn_sixty_degrees", {G: poscar("Graphene60", 1.0, (2.46, 0, 0), (1.23, 2.130422493309719, 0),
                                          (0, 0, 20)), M: ex[M]}, {}, None, None),
        ("warn_unequal_lengths", {G: ex[G], M: poscar("Stretched", 1.0, (3.16, 0, 0), (-1.6, 2.736640275959, 0),
                                                      (0, 0, 20))}, {}, None, None),
        ("crlf_cells", {G: crlf(ex[G]), M: crlf(ex[M])}, {}, None, None),
        ("help", ex, {"args": ("--help",)}, None, None),
        ("help_short_among_others", ex, {"args": ("extra", "-h")}, None, None),
    ]


def orthofit_cases():
    ex = {P: example(P), R: example(R)}
    echo_a = (b"Phosphorene_sheet and more words\n"
              b"  -1.0   2.0 extra words\n"
              b"  3.0, 0.0, 0.0   7.5  junk\n"
              b"  0.0  4.0  0.0  0.0\n"
              b"  -5.5  1e3  0\n"
              b"   P\n     4\nDirect\n")
    return [
        ("examples", ex, {}, None, None),
        ("all_lengths_equal", {P: rect("Square", 1.0, 1.0), R: rect("Square", 1.0, 1.0)}, {}, None, None),
        ("three_four", {P: rect("Rect34", 3.0, 4.0), R: rect("Rect34", 3.0, 4.0)}, {}, None, None),
        ("no_match", {P: rect("Small", 1.0, 1.0), R: rect("Large", 100.0, 100.0)}, {}, None, None),
        ("zero_scale", {P: rect("Zero", 3.31, 4.38, 0.0), R: ex[R]}, {}, None, None),
        ("one_negative_scale", {P: ex[P], R: with_scale(ex[R], "-1.0")}, {}, None, None),
        ("both_negative_scales", {P: with_scale(ex[P], "-1.0"), R: with_scale(ex[R], "-1.0")}, {}, None, None),
        ("volume_scale", {P: volume_twin(ex[P]), R: volume_twin(ex[R])}, {}, None, None),
        ("left_handed", {P: vector3_down(ex[P]), R: volume_twin(vector3_down(ex[R]))}, {}, None, None),
        ("flat_volume_scale", {P: ex[P], R: poscar("Flat", -7.5, *FLAT)}, {}, None, None),
        ("single_match", {P: rect("One", 1.0, 1.37), R: rect("Two", 9.6, 13.9)}, {}, None, None),
        ("echo_cell_a", {P: echo_a, R: ex[R]}, {}, None, None),
        ("missing_cell_b", {P: ex[P]}, {}, None, None),
        ("letters_in_lattice", {P: b"\n".join(ex[P].split(b"\n")[:3]) + b"\n   0.0 four 0.0\n" + ex[P]
                                .split(b"\n", 5)[5], R: ex[R]}, {}, None, None),
        ("tran_a1_directory", ex, {"open_fails": {"TRAN_A1": 30}}, "mkdir TRAN_A1\n", None),
        ("tran_a1_full", ex, {"write_fails": {"TRAN_A1"}}, "ln -s /dev/full TRAN_A1\n", None),
        ("subnormal_component", {P: b"\n".join(ex[P].split(b"\n")[:2]) + b"\n  3.31  1e-310  0.0\n" +
                                 ex[P].split(b"\n", 3)[3], R: ex[R]}, {}, None, None),
        ("warn_hexagonal_cell", {P: ex[P], R: hexa("Graphene120", 2.46)}, {}, None, None),
        ("crlf_cells", {P: crlf(ex[P]), R: crlf(ex[R])}, {}, None, None),
        ("help", ex, {"args": ("--help",)}, None, None),
    ]


# ---------------------------------------------------------------- self-test
# The model is anchored to the worked examples of the documented behaviour;
# every literal below was derived by hand from the rules, not from a run.


def match_lines(stdout):
    """(deviation fields, multiples) of each match of an orthofit run."""
    lines = stdout.decode().split("\n")
    found = []
    for k, line in enumerate(lines):
        if line.startswith(" name = "):
            first, second = lines[k - 2], lines[k - 1]
            found.append((first[:48], tuple(int(x) for x in (first[48:] + second).split())))
    return found


def selftest():
    fields = {1.0: "   1.00000000000000     ", 0.5: "  0.500000000000000     ",
              2.46: "   2.46000000000000     ", 12.345678: "   12.3456780000000     ",
              1.0e-5: "  1.000000000000000E-005", 0.05: "  5.000000000000000E-002",
              -3.0: "  -3.00000000000000     ", 100000.0: "   100000.000000000     ",
              0.0: "  0.000000000000000E+000", 1.0e15: "  1.000000000000000E+015",
              0.09999999999999999: "  0.100000000000000     ",
              math.inf: " " * 16 + "Infinity", math.nan: " " * 21 + "NaN"}
    for x, field in fields.items():
        assert g_double(x) == field, (x, g_double(x))
    assert list_records(["ntot is", 24]) == [" ntot is          24"]
    assert list_records(["x = ", "ab  "]) == [" x = ab  "]
    assert list_records([1.0, 2.0, 1, 2, 3, 4]) == [
        "   1.00000000000000        2.00000000000000                1           2",
        "           3           4"]
    assert list_records(["b" * 80]) == [" " + "b" * 79, " b"]
    assert [fixed(2.46, 16, 12), fixed(single(2.46), 16, 12), fixed(-1e-13, 16, 12),
            fixed(0.5, 3, 2), fixed(0.125, 5, 2)] == [
        "  2.460000000000", "  2.460000038147", "  0.000000000000", ".50", " 0.12"]
    assert "".join(i_w(v, 4) for v in (-3, -2, 0)) == "  -3  -2   0"
    assert Run({}).names(12) == (" TRAN_A12   ", " TRAN_B12   ")
    assert single(math.sqrt(3)) == 1.7320507764816284
    assert single(math.sqrt(7)) == 2.6457512378692627

    # cellfit, 2.46 against 3.16: eight matches, NA = 7 and NB = 4.
    r = cellfit({G: hexa("A", 2.46), M: hexa("B", 3.16)})
    out = r["stdout"].decode().split("\n")
    devs = [l for l in out if l.startswith("  2.98")]
    assert [tuple(int(x) for x in l[24:].split()) for l in devs] == [
        (1, 3, 2, 0), (1, 3, 2, 2), (2, 3, 2, 0), (2, 3, 2, 2),
        (3, 1, 2, 0), (3, 1, 2, 2), (3, 2, 2, 0), (3, 2, 2, 2)]
    assert devs[0] == g_double(0.029833551449111706) + "           1           3           2           0"
    k = out.index(devs[0])
    assert out[k + 1:k + 4] == ["   1   3   0|   2   0   0", "  -3  -2   0|   0   2   0",
                                "   0   0   1|   0   0   1"]
    assert r["files"]["TRAN_A1"] == b"# TRANSFORMATION  MATRIX\n   1   3   0\n  -3  -2   0\n   0   0   1\n"

    # cellfit, equal lengths: 32 matches of DEV 0; the first two by hand.
    r = cellfit({G: hexa("A", 2.46), M: hexa("A", 2.46)})
    out = r["stdout"].decode().split("\n")
    zero = "  0.000000000000000E+000"
    assert out[18:26] == [
        zero + "           1           0           1           0",
        "   1   0   0|   1   0   0", "   0   1   0|   0   1   0", "   0   0   1|   0   0   1",
        zero + "           1           0           1           1",
        "   1   0   0|   1   1   0", "   0   1   0|  -1   0   0", "   0   0   1|   0   0   1"]
    assert sum(1 for l in out if l.startswith(zero)) == 32 and "TRAN_B32" in r["files"]

    # orthofit, all four lengths 1.0: 200 matches.
    r = orthofit({P: rect("S", 1.0, 1.0), R: rect("S", 1.0, 1.0)})
    m = match_lines(r["stdout"])
    assert len(m) == 200 and all(d == zero + zero for d, _ in m)
    assert [x for _, x in m[:2]] == [(1, 1, 1, 1)] * 2 and [x for _, x in m[-2:]] == [(10,) * 4] * 2
    assert r["files"]["TRAN_B200"] == b"# TRANSFORMATION  MATRIX\n  10   0   0\n   0  10   0\n   0   0   1\n"

    # orthofit, 3.0/4.0 against 3.0/4.0: 116 matches, 100 aligned.
    r = orthofit({P: rect("S", 3.0, 4.0), R: rect("S", 3.0, 4.0)})
    m = match_lines(r["stdout"])
    assert len(m) == 116
    assert m[32][1] == m[33][1] == (4, 3, 4, 3)
    assert m[66] == ("  5.000000000000004E-002" + zero, (7, 3, 4, 5))
    assert 21 / 20 - 1 == 0.050000000000000044 > 0.05
    text = r["stdout"].decode()
    assert ("  5.000000000000004E-002  0.000000000000000E+000           7           3\n"
            "           4           5\n"
            " name =  TRAN_A67   \n"
            " ntot is          67\n"
            "   7   0   0|   4   0   0\n"
            "   0   3   0|   0   5   0\n"
            "   0   0   1|   0   0   1\n") in text

    # orthofit, 1.0 against 100.0: nothing after the 21 records.
    r = orthofit({P: rect("S", 1.0, 1.0), R: rect("L", 100.0, 100.0)})
    assert r["stdout"].count(b"\n") == 21 and list(r["files"]) == [P, R] and r["status"] == 0


# ---------------------------------------------------------------- twins
# A cell with its volume as the scale is the same cell as with the length
# factor: the pairs below must print the same and write the same matrices,
# except the scale that orthofit echoes (its record 13). A left-handed
# cell changes only standard error.

TWINS = [
    # (program, case, its twin, console records allowed to differ, stderr the same)
    ("cellfit", "volume_scale", "examples", set(), True),
    ("orthofit", "volume_scale", "examples", {12}, True),
    ("cellfit", "left_handed", "examples", set(), False),
]


def twin_problems(results):
    problems = []
    for program, case, twin, differ, same_err in TWINS:
        a, b = results[program, case], results[program, twin]
        la, lb = a["stdout"].split(b"\n"), b["stdout"].split(b"\n")
        if len(la) != len(lb) or any(x != y for k, (x, y) in enumerate(zip(la, lb)) if k not in differ):
            problems.append("%s/%s: standard output is not that of %s" % (program, case, twin))
        if any(la[k] == lb[k] for k in differ):
            problems.append("%s/%s: record %s should differ from %s" % (program, case, differ, twin))
        files = lambda r: {n: d for n, d in r["files"].items() if n.startswith("TRAN_")}
        if files(a) != files(b) or not files(a):
            problems.append("%s/%s: the matrix files are not those of %s" % (program, case, twin))
        if (a["stderr"] == b["stderr"]) != same_err or a["status"] != b["status"]:
            problems.append("%s/%s: standard error or status against %s" % (program, case, twin))
    return problems


# ---------------------------------------------------------------- case folders


def write_case(folder, files_in, result, setup, user):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(os.path.join(folder, "in"))
    os.makedirs(os.path.join(folder, "expected", "files"))
    for name, data in files_in.items():
        with open(os.path.join(folder, "in", name), "wb") as f:
            f.write(data)
    if setup:
        with open(os.path.join(folder, "setup"), "w") as f:
            f.write(setup)
    if user:
        with open(os.path.join(folder, "user"), "w") as f:
            f.write(user + "\n")
    if result.get("args"):
        with open(os.path.join(folder, "args"), "w") as f:
            f.write("".join(a + "\n" for a in result["args"]))
    exp = os.path.join(folder, "expected")
    with open(os.path.join(exp, "stdout"), "wb") as f:
        f.write(result["stdout"])
    with open(os.path.join(exp, "stderr"), "w") as f:
        f.write(result["stderr"])
    with open(os.path.join(exp, "status"), "w") as f:
        f.write("%d\n" % result["status"])
    for name, data in result["files"].items():
        with open(os.path.join(exp, "files", name), "wb") as f:
            f.write(data)


def all_cases():
    for program, model, table in (("cellfit", cellfit, cellfit_cases()),
                                  ("orthofit", orthofit, orthofit_cases())):
        for name, files_in, faults, setup, user in table:
            yield program, name, files_in, model(files_in, **faults), setup, user


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


def main(argv):
    if len(argv) != 2 or argv[1] not in ("write", "check"):
        print(__doc__)
        return 2
    selftest()
    bad = 0
    results = {}
    scratch = tempfile.mkdtemp()
    try:
        for program, name, files_in, result, setup, user in all_cases():
            results[program, name] = result
            stored = os.path.join(CASES, program, name)
            target = stored if argv[1] == "write" else os.path.join(scratch, program, name)
            write_case(target, files_in, result, setup, user)
            if argv[1] == "check" and not (os.path.isdir(stored) and same_tree(stored, target)):
                print("differs: %s/%s" % (program, name))
                bad += 1
    finally:
        shutil.rmtree(scratch)
    for line in twin_problems(results):
        print(line)
        bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
