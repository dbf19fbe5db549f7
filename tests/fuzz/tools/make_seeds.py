#!/usr/bin/python3
"""Writes the seed corpus of each fuzz target into tests/fuzz/corpus/<target>.

Seeds are our own realistic inputs (the example structures, typical answers
at the prompts, the formats the programs use) and broken variants of them.
Files already in a corpus directory (findings kept as regression inputs)
are left alone; seeds are named seed_*.
"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
fuzz = os.path.dirname(here)
root = os.path.dirname(os.path.dirname(fuzz))


def put(target, name, data):
    d = os.path.join(fuzz, "corpus", target)
    os.makedirs(d, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(d, "seed_" + name), "wb") as f:
        f.write(data)


def example(name):
    with open(os.path.join(root, "examples", name), "rb") as f:
        return f.read()


# ---- list_read: statements header, then the records ----------------------
D, I, T2, T8, T16 = 0, 1, 2, 3, 4


def stmts(*lists):
    out = bytes([len(lists) - 1])
    for kinds in lists:
        out += bytes([len(kinds)]) + bytes(kinds)
    return out


list_cases = {
    "three_doubles": (stmts([D, D, D]), "1.0 2.0 3.0\n"),
    "over_records": (stmts([D, D, D], [D]), "1.0\n\n2.0\n   \n3.0\n7\n"),
    "slash": (stmts([D, D, D], [I]), "1 / 3\n7\n"),
    "nulls": (stmts([D, D, D]), "1,,3\n"),
    "leading_comma": (stmts([D, D, D]), ",2,3\n"),
    "repeat": (stmts([D, D, D], [I, I]), "3*1.5\n2*\n"),
    "repeat_huge": (stmts([D, D, D]), "99999999999*2\n"),
    "exponents": (stmts([D, D, D]), "1e3 1E+03 1.0D-3\n"),
    "overflow": (stmts([D, D, D]), "1e400 -1e-400 1e99999999999999999999\n"),
    "integers": (stmts([I, I, I, I]), "-2147483648 2147483647 +0 -0\n"),
    "integer_range": (stmts([I]), "2147483648\n"),
    "integer_point": (stmts([I]), "2.5\n"),
    "letters": (stmts([D]), "abc\n"),
    "quoted": (stmts([T16, T2, T8]), "'it''s here' \"Mo\" 'unterminated\nnext'\n"),
    "texts": (stmts([T2, T8, T16], [T8]), "Mo_pv Graphene_on_top S\n\nname after empty\n"),
    "title": (stmts([T8], [D], [D, D, D]), example("SUPERCELL_A.vasp").decode()),
    "crlf": (stmts([D, D], [T8]), "1.0 2.0\r\nname\r\n"),
    "tabs_nul": (stmts([D, T8]), "\t1.5\t\x00ab\x00\n"),
    "empty": (stmts([]), ""),
    "no_targets": (stmts([], [D]), "skipped\n4\n"),
    "no_final_lf": (stmts([D, D, D]), "1 2 3"),
    "mixed": (stmts([D, I, T2, T8, T16]), "2.46, 12 ,C, carbon , \"a long name here\"\n"),
    "star_forms": (stmts([D, D, D, D]), "2*3*4 * 1*\n"),
    "signs_only": (stmts([D, D]), "+ - . e5\n"),
}
for name, (head, text) in list_cases.items():
    put("list_read", name, head + text.encode("latin-1"))

# ---- record: length, interleave, filler, then the file --------------------
def rec(length_choice, interleave, filler, text):
    return bytes([length_choice, interleave, filler >> 8, filler & 255]) + text


rec_cases = {
    "element_names": rec(0, 0, 0, b"   Mo   S\n   16   32\nDirect\n"),
    "long": rec(0, 0, 0, b"C " * 200 + b"\n" + b"4 " * 300 + b"\nend"),
    "no_final_lf": rec(0, 1, 0, b"one\ntwo\nthree"),
    "nul": rec(0, 0, 0, b"Mo\x00S\n\x00\x00\n"),
    "crlf": rec(0, 0, 0, b"Mo S\r\n16 32\r\n\r\n"),
    "empty_records": rec(5, 1, 0, b"\n\n\n\n"),
    "empty_file": rec(0, 0, 0, b""),
    "block_boundary": rec(0, 0, 21845, b"\n" + b"x" * 600 + b"\nabc\n"),
    "short_target": rec(4, 0, 0, b"abc\nd\n"),
    "wide_target": rec(7, 1, 0, b"y" * 299 + b"\n" + b"z" * 301 + b"\n"),
    "zero_target": rec(8, 0, 0, b"anything\n"),
    "structure": rec(0, 1, 0, example("SUPERCELL_B.vasp")),
}
for name, data in rec_cases.items():
    put("record", name, data)

# ---- structure: whole files ----------------------------------------------
a = example("SUPERCELL_A.vasp").decode()
b = example("SUPERCELL_B.vasp").decode()
g = example("02_Graphene_POSCAR").decode()
m = example("02_MoS2_POSCAR").decode()
bp = example("03_black_P_POSCAR").decode()
lines_b = b.split("\n")
structure_cases = {
    "supercell_a": a,
    "supercell_b": b,
    "graphene": g,
    "mos2": m,
    "black_p": bp,
    "crlf": b.replace("\n", "\r\n"),
    "truncated": b[: len(b) // 2],
    "no_final_lf": b.rstrip("\n"),
    "selective": "\n".join(lines_b[:7] + ["Selective dynamics"] + lines_b[7:]),
    "old_layout": "\n".join(lines_b[:5] + lines_b[6:]),
    "cartesian": "\n".join(lines_b[:7] + ["Cartesian"] + lines_b[8:]),
    "fractional_count": "\n".join(lines_b[:6] + ["   2.5"] + lines_b[7:]),
    "text_in_counts": "\n".join(lines_b[:6] + ["  16 x 32"] + lines_b[7:]),
    "fewer_names": "\n".join(lines_b[:5] + ["   Mo"] + ["  16 32"] + lines_b[7:]),
    "long_names": "\n".join(lines_b[:5] + ["  " + "Mo " * 120] + ["1 " * 126 + "1"] + lines_b[7:]),
    "huge_count": "\n".join(lines_b[:6] + ["  2000000000"] + lines_b[7:]),
    "negative_count": "\n".join(lines_b[:6] + ["  -3 2"] + lines_b[7:]),
    "zero_scale": "\n".join(lines_b[:1] + ["0"] + lines_b[2:]),
    "singular_cartesian": "t\n1\n0 0 0\n0 0 0\n0 0 0\nC\n1\nCart\n1 2 3\n",
    "empty_title": "\n" + b,
    "nul_bytes": b.replace("Direct", "Dir\x00ct").replace(" 16", "\x0016"),
    "empty": "",
    "letters_in_lattice": "\n".join(lines_b[:2] + ["  a b c"] + lines_b[3:]),
    "labels": "t\n1.0\n3 0 0\n0 3 0\n0 0 20\nMo S\n1 2\nDirect\n0 0 .5 Mo\n.3 .3 .55 S T T F\n.6 .6 .45 ! S\n",
}
for name, text in structure_cases.items():
    put("structure", name, text)

# ---- format_write: format text, variable length, items -------------------
def item_int(v):
    return bytes([0]) + struct.pack("<i", v)


def item_double(v):
    return bytes([1]) + struct.pack("<d", v)


def item_single(v):
    return bytes([2]) + struct.pack("<f", v)


def item_special(k):
    return bytes([3, k])


def item_text(s):
    s = s.encode("latin-1")
    return bytes([5, len(s)]) + s


def fmt(text, var_len, *items):
    t = text.encode("latin-1")
    return bytes([len(t)]) + t + bytes([var_len]) + b"".join(items)


format_cases = {
    "element_names": fmt("(5(A4,2X))", 12, *(item_text(n) for n in ["Mo", "S ", "C ", "W ", "Se", "O ", "H "])),
    "counts": fmt("(5(I4,2X))", 12, *(item_int(n) for n in [16, 32, 99999, -1000, 7])),
    "lattice": fmt("(F16.12,F16.12,F16.12)", 16, item_double(2.46), item_double(-0.25), item_double(1000.0)),
    "scale": fmt("(F12.8)", 12, item_single(1.0)),
    "title": fmt("(A6,A6)", 12, item_text("MoS2    "), item_text("Graphene")),
    "found": fmt("(3X,A,I5,A)", 30, item_text("Found "), item_int(2), item_text(" atom type(s)")),
    "row": fmt("(5X,I3,I6)", 14, item_int(1), item_int(16)),
    "file_name": fmt("(I1)", 12, item_int(7)),
    "file_name_wide": fmt("(I1)", 12, item_int(10)),
    "nonfinite": fmt("(F5.2,F3.2,F24.0,F2.1)", 4, *(item_special(k) for k in range(21))),
    "single_nonfinite": fmt("(F16.12)", 0, *(item_special(k) + bytes([4, k]) for k in range(21))),
    "list_mix": fmt("(I3)", 12, item_double(1.0), item_double(2.0), item_int(1), item_int(2), item_int(3), item_int(4)),
    "list_long_text": fmt("(A)", 12, item_text("x" * 158), item_text("tail")),
    "list_into_name": fmt("(A)", 12, item_text("TRAN_A"), item_text("1")),
    "bad_format": fmt("(5(A4,2X)", 12, item_text("Mo")),
    "bad_format2": fmt("(F16)", 12, item_double(1.0)),
    "nested": fmt("(2X,3(I2,2(A1,F4.1)),A)", 40, item_int(5), item_text("a"), item_double(0.05)),
    "reversion": fmt("(I2,(I3,I4),2(I1))", 20, *(item_int(k) for k in range(9))),
    "empty_format": fmt("()", 5, item_int(1)),
    "repeat_zero": fmt("(0(I3),1X)", 5, item_int(1)),
    "big_width": fmt("(F99.60)", 99, item_double(1e-300)),
    "denormal": fmt("(F40.30)", 40, item_double(5e-324), item_double(2.2250738585072014e-308), item_double(-0.0)),
}
for name, data in format_cases.items():
    put("format_write", name, data)

# ---- dialogue: standard input ---------------------------------------------
dialogue_cases = {
    "typical": "15\n3.3\n0 0 0\n0 0 0\n",
    "spread": "15\n\n3.3\n0\n0.5\n0\n0,0,0.5\n",
    "two_on_a_line": "15 20\n3.3\n0 0 0\n0 0 0\n",
    "closed_early": "15\n3.3\n0 0\n",
    "empty": "",
    "letters": "fifteen\n",
    "binary": "\x00\x01\x02\xff\xfe\n",
    "crlf": "15\r\n3.3\r\n0 0 0\r\n0 0 0\r\n",
    "slash": "/\n3.3\n0 / \n1 2 3\n",
    "repeat": "15\n3.3\n3*0.25\n3*\n",
    "negative": "-15\n-30\n0 0 0\n0 0 0\n",
    "huge": "1e308\n1e308\n0 0 0\n0 0 0\n",
    "exponents": "1.5D1\n3.3e0\n+.0 -0. 1E-3\n0d0 0 0\n",
    "no_final_lf": "15\n3.3\n0 0 0\n0 0 0",
    "quoted": "'15'\n",
    "nan_words": "nan\ninf\n0 0 0\n0 0 0\n",
}
for name, text in dialogue_cases.items():
    put("dialogue", name, text)



# ---- cell_reader: the matrix file's length, the cell file, the matrix file ---
def cell_and_matrix(cell, matrix):
    if isinstance(cell, str):
        cell = cell.encode("latin-1")
    return bytes([len(matrix)]) + cell + matrix


def tran(*rows, eol=b"\n"):
    return b"# TRANSFORMATION  MATRIX" + eol + b"".join(b"%4d%4d%4d" % r + eol for r in rows)


cell_cases = {
    "graphene_4x4": (example("02_Graphene_POSCAR"), tran((4, 0, 0), (0, 4, 0), (0, 0, 1))),
    "mos2_sqrt7": (example("02_MoS2_POSCAR"), tran((1, 3, 0), (-3, -2, 0), (0, 0, 1))),
    "black_p_rect": (example("03_black_P_POSCAR"), tran((2, 0, 0), (0, 1, 0), (0, 0, 1))),
    "cartesian_selective": ("Si cell\n -40.0\n 5.43 0 0\n 0 5.43 0\n 0 0 5.43\n Si\n 2\nSelective dynamics\n"
                            "Cartesian\n 0 0 0 T T T\n 1.3575 1.3575 1.3575 F F F\n",
                            tran((-1, 1, 1), (1, -1, 1), (1, 1, -1))),
    "crlf_element_suffix": ("MoS2 crlf\r\n 1.0\r\n 3.19 0 0\r\n -1.595 2.7626 0\r\n 0 0 20\r\n Mo_pv S\r\n 1 2\r\n"
                            "Direct\r\n 0 0 0.5\r\n 0.3333 0.6667 0.42\r\n 0.3333 0.6667 0.58\r\n",
                            tran((2, 0, 0), (0, 2, 0), (0, 0, 1), eol=b"\r\n")),
    "singular_matrix": (example("02_Graphene_POSCAR"), tran((1, 2, 0), (2, 4, 0), (0, 0, 1))),
    "no_element_record": ("old style\n 1.0\n 2.46 0 0\n -1.23 2.13 0\n 0 0 20\n 2\nDirect\n 0 0 0\n 0.333 0.667 0\n",
                          tran((4, 0, 0), (0, 4, 0), (0, 0, 1))),
}
for name, (cell, matrix) in cell_cases.items():
    put("cell_reader", name, cell_and_matrix(cell, matrix))


# ---- images: nine entries (+4, mod 9), the count of positions less one,
# then each position as three 16-bit integers over 1024 --------------------
def image_case(matrix, positions):
    out = bytes((v + 4) % 9 for row in matrix for v in row) + bytes([len(positions) - 1])
    for p in positions:
        out += struct.pack("<3h", *(int(round(x * 1024)) for x in p))
    return out


image_cases = {
    "identity": ([[1, 0, 0], [0, 1, 0], [0, 0, 1]], [(0, 0, 0.5)]),
    "sqrt7": ([[1, 3, 0], [-3, -2, 0], [0, 0, 1]], [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)]),
    "negative_det": ([[0, 1, 0], [1, 0, 0], [0, 0, -2]], [(0.25, 0.75, 0.5), (1, 1, 1)]),
    "faces_and_corners": ([[2, 0, 0], [0, 2, 0], [0, 0, 2]], [(0, 0, 0), (1, 0, 0), (0.5, 0.5, 0.5), (-1, 2, 3)]),
    "skewed": ([[4, -1, 0], [1, 3, 2], [-2, 0, 4]], [(0.1, 0.2, 0.3), (-31.5, 31.0, 0.999)]),
}
for name, (matrix, positions) in image_cases.items():
    put("images", name, image_case(matrix, positions))

print("seeds written under", os.path.join(fuzz, "corpus"))
