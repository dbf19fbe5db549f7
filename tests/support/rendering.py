"""Pictures rendered by headless Chromium and read back pixel by pixel:
shared by the picture tests of latticefit and shiftscan.

render() fails on Chromium's error page, which it shows for a document it
cannot parse (a root element left unclosed), so every check after it sees
the picture as a browser shows it. Chromium missing is a failure, never a
skip.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

# The colour ramp of common/pictures/svg.h, from 0 to the top of a colour bar.
RAMP = [(68, 1, 84), (59, 82, 139), (33, 145, 140), (94, 201, 98), (253, 231, 37)]


def chromium_or_exit():
    """The path of Chromium; its absence ends the test as a failure."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        sys.exit("chromium is missing (tools/deps --test installs it)")
    return chromium


class PictureWrong(Exception):
    pass


def check(ok, what):
    if not ok:
        raise PictureWrong(what)


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: not a PNG")
    pos, idat, width = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0, f"{path}: PNG kind {depth}/{colour}/{interlace}")
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def render(chromium, svg, width, height):
    png = svg[:-4] + ".png"
    subprocess.run([chromium, "--headless", "--disable-gpu", "--no-sandbox", "--hide-scrollbars",
                    f"--screenshot={png}", f"--window-size={width},{height}", "file://" + os.path.abspath(svg)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    w, h, rows = read_png(png)
    check((w, h) == (width, height), f"{png}: {w}x{h}, not {width}x{height}")
    # Chromium's page for a document it cannot parse: a pink box of errors.
    pink = sum(1 for row in rows for p in row if abs(p[0] - 255) < 4 and abs(p[1] - 221) < 6 and abs(p[2] - 221) < 6)
    check(pink < 200, f"{svg}: Chromium shows its error page ({pink} pixels of its box)")
    return rows


def root_attributes(svg):
    text = open(svg, encoding="utf-8").read()
    root = re.search(r"<svg [^>]*>", text).group(0)
    return {k: v for k, v in re.findall(r'data-([a-z-]+)="([^"]*)"', root)}, text


def ramp(t):
    t = min(max(t, 0.0), 1.0) * (len(RAMP) - 1)
    k = min(int(math.floor(t)), len(RAMP) - 2)
    f = t - k
    return tuple(round(p + f * (q - p)) for p, q in zip(RAMP[k], RAMP[k + 1]))


def near(p, q, tol):
    return all(abs(a - b) <= tol for a, b in zip(p, q))


def around(rows, x, y, r):
    return [rows[j][i] for j in range(int(y) - r, int(y) + r + 1) for i in range(int(x) - r, int(x) + r + 1)
            if 0 <= j < len(rows) and 0 <= i < len(rows[0])]


def legend_not_blank(rows, box, what):
    x, y, w, h = (float(v) for v in box.split())
    pixels = [rows[j][i] for j in range(int(y), int(y + h)) for i in range(int(x), int(x + w))]
    inked = [p for p in pixels if not near(p, (255, 255, 255), 10)]
    colours = {tuple(c // 32 for c in p) for p in inked}
    check(len(inked) > 0.02 * len(pixels) and len(colours) >= 3,
          f"{what}: the legend is blank ({len(inked)} of {len(pixels)} pixels inked, {len(colours)} colours)")


def picture_size(text):
    """(width, height) of the root element of an SVG document."""
    return tuple(int(v) for v in re.search(r'<svg [^>]*width="(\d+)" height="(\d+)"', text).groups())


def caught_unclosed(svg, checks):
    """The checks (a function of a picture's path) run on a copy of the
    picture at svg with its root's end tag left off must fail; a pass ends
    the test as a failure."""
    broken = os.path.join(os.path.dirname(svg), "broken.svg")
    with open(svg, encoding="utf-8") as f:
        lines = f.read().splitlines(keepends=True)
    check(lines[-1] == "</svg>\n", f"{svg} does not end with its root's end tag")
    with open(broken, "w", encoding="utf-8") as f:
        f.writelines(lines[:-1])
    try:
        checks(broken)
    except PictureWrong as e:
        print(f"broken_svg: detected as it should be: {e}")
    else:
        sys.exit("broken_svg: a picture with its root element unclosed passed the checks")


def run_case(case, checks):
    """Runs the checks of the case named, from a table of cases (name: a
    function of no arguments); a wrong picture ends the test as a failure."""
    if case not in checks:
        sys.exit(f"unknown case {case}")
    try:
        checks[case]()
    except PictureWrong as e:
        sys.exit(str(e))
    print(f"{case}: ok")
