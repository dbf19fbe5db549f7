#!/usr/bin/python3
"""An independent model of one plystak run, written from the rules of its
records, dialogue and geometry (not from the program's code), used to derive
the expected bytes of the golden cases.

run(directory, stdin_bytes) -> Result(stdout, stderr_line, status, files)
reads SUPERCELL_A.vasp / SUPERCELL_B.vasp in the directory (a missing one
is created empty, as the program's open does) and returns what the program
must print and leave: `files` maps "POSCAR" to its bytes when one is written.

Arithmetic is binary64 in the order the rules give; decimals are rendered
from the exact binary value (Python's formatting is correctly rounded).
"""
import math
import re
import struct
from decimal import Decimal
from pathlib import Path

# ---- failures ---------------------------------------------------------------

MESSAGES = {
    24: "end-of-file during read",
    59: "list-directed I/O syntax error",
    38: "error during write",
}


class Stop(Exception):
    """A failure report (message, unit, file) or a refusal (text)."""

    def __init__(self, status, line):
        super().__init__(line)
        self.status = status
        self.line = line


def failure(message, unit, file):
    return Stop(message, f"textio: severe ({message}): {MESSAGES[message]}, unit {unit}, file {file}")


def refusal(text):
    return Stop(1, "plystak: " + text)


# ---- output fields ----------------------------------------------------------

def fixed(x, w, d):
    """Fw.d of a double."""
    if math.isnan(x):
        return "NaN".rjust(w) if w >= 3 else "*" * w
    if math.isinf(x):
        word = "Infinity" if w >= (9 if x < 0 else 8) else "Inf"
        word = ("-" if x < 0 else "") + word
        return word.rjust(w) if len(word) <= w else "*" * w
    text = f"{abs(x):.{d}f}"
    if float(text) != 0.0 and x < 0:
        text = "-" + text
    if len(text) > w:
        # the only optional character is the 0 before the point
        bare = text.replace("0.", ".", 1) if text.lstrip("-").startswith("0.") else text
        return bare.rjust(w) if len(bare) <= w else "*" * w
    return text.rjust(w)


def fixed_len(x, d):
    """Length of the Fw.d text of a finite value with room for all of it."""
    text = f"{abs(x):.{d}f}"
    return len(text) + (1 if x < 0 and float(text) != 0.0 else 0)


def single(x):
    """The binary32 value nearest x, as a double."""
    return struct.unpack("f", struct.pack("f", x))[0]


def list_double(x):
    """The 24-character list-directed double field."""
    if math.isnan(x):
        return "NaN".rjust(24)
    if math.isinf(x):
        return ("-Infinity" if x < 0 else "Infinity").rjust(24)
    if x != 0.0:
        h = int(f"{x:.14e}".split("e")[1]) + 1
        if 0 <= h <= 15:
            return fixed(x, 19, 15 - h) + " " * 5
    m, e = f"{abs(x):.15e}".split("e")
    e = int(e)
    return (("-" if x < 0 else "") + m + "E" + ("-" if e < 0 else "+") + f"{abs(e):03d}").rjust(24)


def list_record(items):
    """One list-directed output statement: the records it writes."""
    records, cur, at_start, last_text = [], "", True, False
    for item in items:
        if isinstance(item, str):
            if not at_start and len(" " * (0 if last_text else 1) + item) > 80 - len(cur):
                records.append(cur)
                cur, at_start = "", True
            if at_start:
                piece = " " + item
                while len(piece) > 80:
                    records.append(piece[:80])
                    piece = " " + piece[80:]
                cur += piece
            else:
                cur += ("" if last_text else " ") + item
            at_start, last_text = False, True
        else:
            field = f"{item:12d}" if isinstance(item, int) else list_double(item)
            if len(field) > 80 - len(cur):
                records.append(cur)
                cur = ""
            cur += field
            at_start, last_text = False, False
    records.append(cur)
    return records


def a_w(text, w):
    return text[:w] if len(text) >= w else " " * (w - len(text)) + text


def i_w(v, w):
    t = str(v)
    return t.rjust(w) if len(t) <= w else "*" * w


# ---- record input -----------------------------------------------------------

DOUBLE = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")
INTEGER = re.compile(r"[+-]?\d+$")
REPEAT = re.compile(r"(\d+)\*(.*)$")


class Records:
    """A sequence of records read forward, with list-directed statements."""

    def __init__(self, data, unit, file, internal=False):
        text = data.decode("latin-1")
        recs = text.split("\n")
        if recs and recs[-1] == "":
            recs.pop()  # the line feed ends the last record
        # A carriage return before a line feed, or as the last byte, belongs
        # to the line ending.
        recs = [r[:-1] if r.endswith("\r") else r for r in recs]
        self.recs, self.pos, self.unit, self.file = recs, 0, unit, file
        self.internal = internal

    def _next(self):
        if self.pos >= len(self.recs):
            raise failure(24, self.unit, self.file)
        r = self.recs[self.pos]
        self.pos += 1
        return r

    def record(self, width=255):
        """The next record whole into a text of the width."""
        return self._next()[:width].ljust(width)

    def values(self, kinds, keep=None):
        """One list-directed statement; kinds: 'd', 'i' or a text width.
        Targets a null value or a slash leaves keep their values in keep
        (None when not given)."""
        out = list(keep) if keep is not None else [None] * len(kinds)
        if not kinds:
            self._next()
            return out
        k = 0
        first = True
        while k < len(kinds):
            rec = self._next()
            i, n = 0, len(rec)
            after_value = False  # a value (or null) was just taken
            comma_seen = False
            while k < len(kinds):
                while i < n and rec[i] in " \t":
                    i += 1
                if i >= n:
                    break
                c = rec[i]
                if c == ",":
                    if (first and not after_value and not comma_seen) or comma_seen:
                        k += 1  # null value
                    comma_seen, after_value = True, False
                    i += 1
                    first = False
                    continue
                if c == "/":
                    return out
                first = False
                if c in "'\"":
                    j, val = i + 1, ""
                    while j < n:
                        if rec[j] == c:
                            if j + 1 < n and rec[j + 1] == c:
                                val += c
                                j += 2
                                continue
                            break
                        val += rec[j]
                        j += 1
                    i = j + 1
                else:
                    j = i
                    while j < n and rec[j] not in " \t,/":
                        j += 1
                    val, i = rec[i:j], j
                    repeat = REPEAT.match(val)
                    if repeat:  # r*c: r copies of c; r*: r null values
                        r, val = int(repeat.group(1)), repeat.group(2)
                        if r == 0:
                            raise failure(59, self.unit, self.file)
                        for _ in range(min(r, len(kinds) - k)):
                            if val:
                                out[k] = self._convert(val, kinds[k])
                            k += 1
                        comma_seen, after_value = False, True
                        continue
                out[k] = self._convert(val, kinds[k])
                k += 1
                comma_seen, after_value = False, True
            if k >= len(kinds):
                return out
        return out

    def _convert(self, val, kind):
        if kind == "d":
            if not DOUBLE.match(val):
                raise failure(59, self.unit, self.file)
            return float(val.replace("d", "e").replace("D", "e"))
        if kind == "i":
            if not INTEGER.match(val):
                raise failure(59, self.unit, self.file)
            return int(val)
        return val[:kind].ljust(kind)


def internal(text):
    return Records(text.encode("latin-1") + b"\n", -5, "Internal List-Directed Read", internal=True)


# ---- the run ----------------------------------------------------------------

BANNER = [
    "=" * 71,
    "Author name: The plystak suite developers",
    "Email: plystak-suite@users.noreply.invalid",
    "Affiliation: The plystak suite project",
    "Usage description:",
    "1. build: cmake -S . -B build && cmake --build build (or: make demo)",
    "2. prepare SUPERCELL_A.vasp and SUPERCELL_B.vasp as input files",
    "3. run plystak.x and the output file is POSCAR",
    "version: 1.0",
    "Last Modified Time: 2019.07.30",
    "=" * 70,
]


def num_elements(text):
    count, last = 0, False
    for c in text:
        now = c in "0123456789."
        if last and not now:
            count += 1
        last = now
    return count + (1 if last else 0)


class Layer:
    pass


class Result:
    def __init__(self, stdout, stderr_line, status, files):
        self.stdout, self.stderr_line, self.status, self.files = stdout, stderr_line, status, files


def length(v, scale):
    return math.sqrt((v[0] * v[0] + v[1] * v[1]) + v[2] * v[2]) * scale


def to_fractional(p, L):
    """Fractional coordinates of a Cartesian point over the rows of L, by
    the reciprocal vectors (cross products over the volume)."""
    def cross(a, b):
        return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])

    def dot(a, b):
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]

    a1, a2, a3 = L
    vol = dot(a1, cross(a2, a3))
    return [dot(p, cross(a2, a3)) / vol, dot(p, cross(a3, a1)) / vol, dot(p, cross(a1, a2)) / vol]


def length_factor(scale, lat):
    """The scale itself when positive; a negative scale is the volume."""
    if scale > 0:
        return scale
    def dot(a, b):
        return (a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]
    v1, v2, v3 = lat
    c = (v2[1] * v3[2] - v2[2] * v3[1], v2[2] * v3[0] - v2[0] * v3[2], v2[0] * v3[1] - v2[1] * v3[0])
    det = dot(v1, c)
    return math.cbrt(-scale / abs(det)) if det != 0 else math.inf


def shortest(x):
    """The shortest decimal text that reads back as x: the shortest digits,
    written plainly or with an exponent (at least two digits), whichever is
    shorter, plainly on a tie."""
    if x == 0:
        return "-0" if math.copysign(1.0, x) < 0 else "0"
    sign = "-" if x < 0 else ""
    digits, exp = Decimal(repr(abs(x))).normalize().as_tuple()[1:]
    ds = "".join(map(str, digits))
    point = len(ds) + exp  # digits before the decimal point
    if point <= 0:
        plain = "0." + "0" * -point + ds
    elif point >= len(ds):
        plain = ds + "0" * (point - len(ds))
    else:
        plain = ds[:point] + "." + ds[point:]
    e = point - 1
    sci = ds[0] + ("." + ds[1:] if len(ds) > 1 else "") + "e" + ("-" if e < 0 else "+") + f"{abs(e):02d}"
    return sign + (plain if len(plain) <= len(sci) else sci)


def first_nonblank(record):
    stripped = record.lstrip(" \t")
    return stripped[:1]


def contiguous(zs):
    """The z values with 1 added below the largest gap, when that gap is
    not the one across the cell face."""
    if len(zs) < 2 or not all(math.isfinite(z) for z in zs):
        return zs
    srt = sorted(zs)
    across = (srt[0] + 1.0) - srt[-1]
    gaps = [srt[i + 1] - srt[i] for i in range(len(srt) - 1)]
    widest = max(gaps)
    if across >= widest:
        return zs
    below = srt[gaps.index(widest)]
    return [z + 1.0 if z <= below else z for z in zs]


def principal_strains(frm, to):
    """Singular values of F (F l_k = m_k on x, y of vectors 1 and 2) minus 1,
    largest first, from the closed form of a 2x2 matrix."""
    (l1, l2), (m1, m2) = frm, to
    det = l1[0] * l2[1] - l2[0] * l1[1]
    a = (m1[0] * l2[1] - m2[0] * l1[1]) / det
    b = (m2[0] * l1[0] - m1[0] * l2[0]) / det
    c = (m1[1] * l2[1] - m2[1] * l1[1]) / det
    d = (m2[1] * l1[0] - m1[1] * l2[0]) / det
    tr = a * a + b * b + c * c + d * d
    dt = abs(a * d - b * c)
    disc = math.sqrt(max(tr * tr - 4 * dt * dt, 0.0))
    s1 = math.sqrt((tr + disc) / 2)
    s2 = dt / s1 if s1 > 0 else 0.0
    return s1 - 1.0, s2 - 1.0


def percent(e):
    t = f"{e * 100:.2f}"
    if float(t) == 0.0:
        t = t.lstrip("-")
    return (t if t.startswith("-") else "+" + t) + " %"


def misfit_lines(cells, mean):
    """The warning lines for layers A and B (cells: in-plane vectors in
    lengths) against the written in-plane vectors."""
    def area(v):
        return v[0][0] * v[1][1] - v[0][1] * v[1][0]
    (a1, _), (b1, _) = cells[0], cells[1]
    s = a1[0] * b1[1] - a1[1] * b1[0]
    apart = math.atan2(math.sqrt(s * s), a1[0] * b1[0] + a1[1] * b1[1]) * (180.0 / 3.14159265358979323846)
    opposite = area(cells[0]) * area(cells[1]) < 0
    lines = []
    for letter, cell in zip("AB", cells):
        try:
            e1, e2 = principal_strains(cell, mean)
        except ZeroDivisionError:
            e1 = e2 = math.nan
        if not (abs(e1) > 0.10 or abs(e2) > 0.10 or opposite):
            continue
        line = (f"plystak: warning: layer {letter} (SUPERCELL_{letter}.vasp) has principal strains "
                f"{percent(e1)} and {percent(e2)} in the written cell, its vector 1 lies {apart:.2f} degrees "
                "from the other layer's")
        if opposite:
            line += ", and the two in-plane cells have opposite handedness"
        lines.append(line + "; supercells not built by cellgrow --pair, or cells of different shapes?")
    return lines


USAGE = (
    "Usage: plystak\n\n"
    "Stacks two matched supercells into one cell. Reads SUPERCELL_A.vasp (the\n"
    "upper layer) and SUPERCELL_B.vasp (the lower one) in the current\n"
    "directory, as cellgrow --pair writes them, and asks on standard input\n"
    "for the vacuum height, the distance between the layers (both in\n"
    "Angstrom, not negative) and each layer's origin as three fractional\n"
    "coordinates. Writes the heterostructure to POSCAR.\n\n"
    "  -h, --help  print this help and exit\n\n"
    "The manual: man plystak\n")


def run(directory, stdin=b"", args=()):
    d = Path(directory)
    if any(a in ("--help", "-h") for a in args):
        return Result(USAGE.encode(), "", 0, {})  # nothing read, asked or written
    out = []

    def say(*items):
        out.extend(list_record(list(items)))

    def formatted(text):
        out.append(text)

    console = Records(stdin, -4, "stdin")
    files = {}

    def read_structure(unit, name):
        path = d / name
        if not path.exists():
            path.write_bytes(b"")
        f = Records(path.read_bytes(), unit, f"@DIR@/{name}")
        s = Layer()
        (s.name,) = f.values([8])
        say(s.name)
        (s.scale,) = f.values(["d"])
        s.lat = [f.values(["d", "d", "d"]) for _ in range(3)]
        s.len1 = length(s.lat[0], s.scale)
        say(s.len1)
        s.len2 = length(s.lat[1], s.scale)
        say(s.len2)
        line1 = f.record()
        line2 = f.record()
        n = num_elements(line2)
        formatted("   " + "Found " + i_w(n, 5) + " atom type(s)")
        s.names = internal(line1).values([2] * max(n, 0))
        s.counts = internal(line2).values(["i"] * max(n, 0))
        formatted("   Number of atom for each type:")
        formatted("     Type   No.")
        for i, c in enumerate(s.counts):
            formatted("     " + i_w(i + 1, 3) + i_w(c, 6))
        s.natom = sum(s.counts)
        if not -2**31 <= s.natom < 2**31:
            raise refusal(f"{name}: the atom counts add up to {s.natom}, more than a structure can hold")
        formatted("     Total No. atom:" + i_w(s.natom, 5))
        mode = f.record()
        if first_nonblank(mode) in ("S", "s"):
            mode = f.record()  # the selective-dynamics record came first
        s.pos = []
        for i in range(max(s.natom, 0)):
            p = f.values(["d", "d", "d"])
            if None in p:  # a null value or a slash left a coordinate without one
                given = sum(v is not None for v in p)
                raise refusal(f"{name}, line {f.pos}: expected the three coordinates of atom {i + 1}, "
                              f"found {given} value(s)")
            s.pos.append(p)
        if n == 0:
            raise refusal(f"{name}: line 7, where the atom counts belong, holds no numbers: a file without the "
                          "species line (the VASP 4 layout)? add a line with the element names, in the order of "
                          "the counts, between the lattice vectors and the counts")
        if s.natom <= 0:
            raise refusal(f"{name}: the layer has no atoms (total {s.natom}), nothing to stack")
        for i, c in enumerate(s.counts):
            if c < 0:
                raise refusal(f"{name}: the atom count {c} of species {i + 1} is negative, nothing to stack")
        if not (s.scale > 0 or s.scale < 0):
            raise refusal(f"{name}: the scale factor must be positive to stack the layer")
        if first_nonblank(mode) in ("C", "c", "K", "k"):
            s.pos = [to_fractional(p, s.lat) for p in s.pos]
        s.factor = length_factor(s.scale, s.lat)
        return s

    def process(s, off):
        hz = s.lat[2][2] * s.factor
        for p, z in zip(s.pos, contiguous([p[2] for p in s.pos])):
            p[2] = z
        for p in s.pos:
            p[0] = p[0] - off[0]
            p[1] = p[1] - off[1]
            p[2] = (p[2] - off[2]) * hz

    try:
        for line in BANNER:
            say(line)
        say()
        say("input the height of vallcum:")
        (vacuum,) = console.values(["d"])
        say("input the distance between nearby layers")
        (dist,) = console.values(["d"])
        for value, what in ((vacuum, "vacuum height"), (dist, "interlayer distance")):
            if value is not None and value < 0:
                raise refusal(f"the {what} {shortest(value)} is negative, the layers would overlap; nothing written")
        a = read_structure(17, "SUPERCELL_A.vasp")
        say("A off_centre = (x,y,z) as new origine")
        off = console.values(["d", "d", "d"], keep=[0.0, 0.0, 0.0])
        process(a, off)
        say(9)
        b = read_structure(18, "SUPERCELL_B.vasp")
        say("B off_centre = (x,y,z) as new origine")
        process(b, console.values(["d", "d", "d"], keep=off))
        say("lattice mismatch is:", a.len1 / b.len1 - 1)
        say("combination of A and B:", a.name, "_", b.name)
        ha = [p[2] for p in a.pos]
        hb = [p[2] for p in b.pos]
        delta_a = max(ha) - min(ha)
        say("delta A distance is :", delta_a)
        delta_b = max(hb) - min(hb)
        say("delta B distance is :", delta_b)
        cell_c = ((vacuum + dist) + delta_a) + delta_b
        shift_a = (dist - min(ha)) + max(hb)

        vec = []
        for k in range(2):
            vec.append([(a.lat[k][j] * a.factor + b.lat[k][j] * b.factor) * 0.5 for j in range(3)])
        if not cell_c > 0:
            raise refusal("the combined cell height is not positive (vacuum + distance + thicknesses), "
                          "POSCAR not written")
        rows = [[p[0], p[1], (p[2] + shift_a) / cell_c] for p in a.pos]
        rows += [[p[0], p[1], p[2] / cell_c] for p in b.pos]
        if not all(math.isfinite(x) for r in rows + vec for x in r):
            raise refusal("a coordinate of the stacked structure is not finite, POSCAR not written")
        cells = [[[v[0] * s.factor, v[1] * s.factor] for v in s.lat[:2]] for s in (a, b)]
        warnings = misfit_lines(cells, [v[:2] for v in vec])

        def real(x):
            w = max(16, fixed_len(x, 12) + 1)
            return fixed(x, w, 12)

        names = a.names + b.names
        counts = a.counts + b.counts
        rec = [a_w(a.name[:6], 6) + a_w(b.name[:6], 6), fixed(single(1.0), 12, 8)]
        rec += ["".join(real(x) for x in v) for v in vec]
        rec.append(fixed(single(0.0), 16, 12) * 2 + real(cell_c))
        rec.append("  ".join(a_w(nm, 4) for nm in names))
        rec.append("  ".join(i_w(c, max(4, len(str(c)))) for c in counts))
        rec.append(a_w("Direct", 8))
        rec += ["".join(real(x) for x in r) for r in rows]
        files["POSCAR"] = "".join(r + "\n" for r in rec).encode("latin-1")
        status, err = 0, (warnings[0] if warnings else "")
    except Stop as stop:
        status, err = stop.status, stop.line
    return Result("".join(r + "\n" for r in out).encode("latin-1"), err, status, files)
