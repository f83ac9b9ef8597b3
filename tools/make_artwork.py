#!/usr/bin/env python3
"""Draws the plug-in's own artwork into resources/.

Writes the Orrisby word mark (black and white SVG versions) and the
sun/moon icons of the dark-mode button. Standard library only, and the
output is byte-for-byte the same on every run, so regenerating never
shows up as a change in version control.

Usage (from anywhere): python3 tools/make_artwork.py
"""

import math
import struct
import zlib
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent / "resources"

LOGO_BLACK = "Orrisby Logo Vector with gradient transparency (black version).svg"
LOGO_WHITE = "Orrisby Logo Vector with gradient transparency (white version).svg"
MOON_PNG = "Moon_Logo.png"
SUN_PNG = "Sun_Logo.png"

# ---------------------------------------------------------------------------
# Word mark geometry (SVG user units; y grows downwards)
# ---------------------------------------------------------------------------

CANVAS_W, CANVAS_H = 2158, 882
ACCENT = "#2F7BFF"

BASELINE = 430.0
CAP = 330.0       # O height and b ascender
XH = 236.0        # x-height
DESC = 100.0      # y descender
STROKE = 54.0
TRACKING = 38.0

# The reflection mirrors about a "floor" just under the descender and is
# squashed so that it fits on the canvas.
FLOOR = BASELINE + DESC + 10.0
REFLECT_SCALE = 0.6

# Equaliser bars after the word mark: heights as fractions of the x-height.
BAR_HEIGHTS = (0.45, 0.75, 1.0, 0.6, 0.3)
BAR_W, BAR_GAP, BAR_LEAD = 22.0, 14.0, 70.0

# A contour is a list of segments, all in absolute coordinates:
#   ("M", x, y)  ("L", x, y)  ("A", rx, ry, large, sweep, x, y)  ("Z",)
# Solid parts run clockwise on screen and counters anticlockwise, so the
# default nonzero fill rule both unions overlapping parts and punches holes.


def rect(x, y, w, h):
    return [("M", x, y), ("L", x + w, y), ("L", x + w, y + h), ("L", x, y + h), ("Z",)]


def polygon(points):
    (x0, y0), rest = points[0], points[1:]
    return [("M", x0, y0)] + [("L", x, y) for x, y in rest] + [("Z",)]


def ellipse(cx, cy, rx, ry, clockwise=True):
    sweep = 1 if clockwise else 0
    return [
        ("M", cx - rx, cy),
        ("A", rx, ry, 0, sweep, cx + rx, cy),
        ("A", rx, ry, 0, sweep, cx - rx, cy),
        ("Z",),
    ]


def ring(cx, cy, rx_out, ry_out, rx_in, ry_in):
    return ellipse(cx, cy, rx_out, ry_out) + ellipse(cx, cy, rx_in, ry_in, clockwise=False)


def arc_band(cx, cy, outer, inner, a0, a1):
    """Part of an elliptical ring between parametric angles a0 < a1 (degrees).

    outer and inner are (rx, ry) pairs; the end cuts join matching angles.
    """
    assert a0 < a1 and a1 - a0 < 360

    def at(radii, a):
        t = math.radians(a)
        return cx + radii[0] * math.cos(t), cy + radii[1] * math.sin(t)

    large = 1 if a1 - a0 > 180 else 0
    return [
        ("M",) + at(outer, a0),
        ("A",) + outer + (large, 1) + at(outer, a1),
        ("L",) + at(inner, a1),
        ("A",) + inner + (large, 0) + at(inner, a0),
        ("Z",),
    ]


def glyph_O(x):
    rx, ry = 160.0, CAP / 2
    return ring(x + rx, BASELINE - ry, rx, ry, rx - STROKE, ry - STROKE), 2 * rx


def glyph_r(x):
    radius = 84.0  # centre line of the shoulder
    cx = x + STROKE / 2 + radius
    cy = BASELINE - XH + STROKE / 2 + radius
    end = 290.0
    outer, inner = radius + STROKE / 2, radius - STROKE / 2
    shape = rect(x, BASELINE - XH, STROKE, XH) + arc_band(
        cx, cy, (outer, outer), (inner, inner), 180.0, end)
    reach = cx + (radius + STROKE / 2) * math.cos(math.radians(end))
    return shape, reach - x


def glyph_i(x):
    r = STROKE / 2 + 2
    dot_y = BASELINE - XH - 36 - r
    return rect(x, BASELINE - XH, STROKE, XH) + ellipse(x + STROKE / 2, dot_y, r, r), STROKE


def glyph_s(x):
    # Two stacked three-quarter elliptical rings whose ends meet on the
    # spine. Thinner horizontals leave room for open counters.
    thin = STROKE - 10
    rx, ry = 60.0, (XH - thin) / 4  # centre line
    outer = (rx + STROKE / 2, ry + thin / 2)
    inner = (rx - STROKE / 2, ry - thin / 2)
    cx = x + outer[0]
    top_cy = BASELINE - XH + thin / 2 + ry
    bottom_cy = top_cy + 2 * ry
    shape = arc_band(cx, top_cy, outer, inner, 90.0, 330.0) + arc_band(
        cx, bottom_cy, outer, inner, -90.0, 150.0)
    return shape, 2 * outer[0]


def glyph_b(x):
    r = XH / 2
    bowl = ring(x + r, BASELINE - r, r, r, r - STROKE, r - STROKE)
    return rect(x, BASELINE - CAP, STROKE, CAP) + bowl, 2 * r


def glyph_y(x):
    width = 226.0
    # Horizontal thickness of a slanted stroke; solved by iteration because
    # the slant itself depends on it.
    h = STROKE
    for _ in range(20):
        dx = width / 2 - h / 2
        h = STROKE * math.hypot(1.0, dx / XH)
    slope = dx / XH
    mid = x + width / 2
    top = BASELINE - XH
    tail = mid - slope * DESC
    right_arm = polygon([(x + width - h, top), (x + width, top),
                         (tail + h / 2, BASELINE + DESC), (tail - h / 2, BASELINE + DESC)])
    left_arm = polygon([(x, top), (x + h, top), (mid + h / 2, BASELINE), (mid - h / 2, BASELINE)])
    return right_arm + left_arm, width


WORD = (("O", glyph_O), ("r", glyph_r), ("r", glyph_r), ("i", glyph_i),
        ("s", glyph_s), ("b", glyph_b), ("y", glyph_y))


def layout():
    """Returns ([(letter, contour)], [bar rects]) centred on the canvas."""
    widths = [fn(0.0)[1] for _, fn in WORD]
    word_w = sum(widths) + TRACKING * (len(WORD) - 1)
    bars_w = len(BAR_HEIGHTS) * BAR_W + (len(BAR_HEIGHTS) - 1) * BAR_GAP
    x = (CANVAS_W - (word_w + BAR_LEAD + bars_w)) / 2
    letters = []
    for (name, fn), w in zip(WORD, widths):
        letters.append((name, fn(x)[0]))
        x += w + TRACKING
    x += BAR_LEAD - TRACKING
    bars = []
    for frac in BAR_HEIGHTS:
        h = XH * frac
        bars.append((x, BASELINE - h, BAR_W, h))
        x += BAR_W + BAR_GAP
    return letters, bars


def reflect_y(y):
    return FLOOR + (FLOOR - y) * REFLECT_SCALE


def reflect(contour):
    out = []
    for seg in contour:
        if seg[0] in ("M", "L"):
            out.append((seg[0], seg[1], reflect_y(seg[2])))
        elif seg[0] == "A":
            _, rx, ry, large, sweep, x, y = seg
            # Mirroring reverses the turning direction of every arc.
            out.append(("A", rx, ry * REFLECT_SCALE, large, 1 - sweep, x, reflect_y(y)))
        else:
            out.append(seg)
    return out


def reflect_rect(r):
    x, y, w, h = r
    return (x, reflect_y(y + h), w, h * REFLECT_SCALE)


def num(v):
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def path_data(contour):
    parts = []
    for seg in contour:
        op = seg[0]
        if op in ("M", "L"):
            parts.append(f"{op}{num(seg[1])} {num(seg[2])}")
        elif op == "A":
            _, rx, ry, large, sweep, x, y = seg
            parts.append(f"A{num(rx)} {num(ry)} 0 {large} {sweep} {num(x)} {num(y)}")
        else:
            parts.append("Z")
    return "".join(parts)


def rect_element(r, attrs):
    x, y, w, h = r
    return f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}" {attrs}/>'


def logo_svg(white):
    letters, bars = layout()
    reflection_top = FLOOR
    reflection_bottom = reflect_y(BASELINE - CAP)
    variant = "white" if white else "black"
    # The word mark itself is the only thing that changes between versions;
    # without a fill attribute it renders black.
    mark_fill = ' fill="#FFFFFF"' if white else ""

    out = [
        '<?xml version="1.0" encoding="UTF-8" standalone="no"?>',
        "<!-- Generator: tools/make_artwork.py (Vantrel) -->",
        '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" '
        '"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">',
        f'<svg version="1.1" xmlns="http://www.w3.org/2000/svg" '
        f'width="{CANVAS_W}px" height="{CANVAS_H}px" viewBox="0 0 {CANVAS_W} {CANVAS_H}">',
        f"<metadata>Orrisby logo, {variant} version</metadata>",
        "<defs>",
        f'<linearGradient id="reflectionFade" gradientUnits="userSpaceOnUse" '
        f'x1="0" y1="{num(reflection_top)}" x2="0" y2="{num(reflection_bottom)}">',
        f'<stop offset="0" stop-color="{ACCENT}" stop-opacity="0.9"/>',
        f'<stop offset="0.55" stop-color="{ACCENT}" stop-opacity="0.35"/>',
        f'<stop offset="1" stop-color="{ACCENT}" stop-opacity="0"/>',
        "</linearGradient>",
        "</defs>",
        '<g id="barsFaint">',
    ]
    # Paint attributes sit on each shape rather than on groups so that
    # renderers with weak inheritance still get them right.
    out += [rect_element(reflect_rect(r), f'fill="{ACCENT}" fill-opacity="0.25"') for r in bars]
    out.append("</g>")
    out.append('<g id="reflection" opacity="0.5">')
    out += [f'<path fill="url(#reflectionFade)" d="{path_data(reflect(c))}"/>' for _, c in letters]
    out.append("</g>")
    out.append('<g id="bars">')
    out += [rect_element(r, f'fill="{ACCENT}"') for r in bars]
    out.append("</g>")
    out.append('<g id="wordmark">')
    out += [f'<path{mark_fill} d="{path_data(c)}"/>' for _, c in letters]
    out.append("</g>")
    out.append("</svg>")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------
# Icons
# ---------------------------------------------------------------------------

ICON_SIZE = 175
SUPERSAMPLE = 16  # per axis, only on pixels near an edge


def moon_distance(x, y):
    """Signed distance (negative inside) to a crescent: disc minus disc."""
    outer = math.hypot(x - 82.0, y - 92.0) - 72.0
    bite = math.hypot(x - 115.0, y - 66.0) - 62.0
    return max(outer, -bite)


SUN_CENTRE = ICON_SIZE / 2
SUN_RAY_FROM, SUN_RAY_TO = 58.0, 76.0
SUN_RAYS = [
    (SUN_CENTRE + SUN_RAY_FROM * math.cos(a), SUN_CENTRE + SUN_RAY_FROM * math.sin(a),
     SUN_CENTRE + SUN_RAY_TO * math.cos(a), SUN_CENTRE + SUN_RAY_TO * math.sin(a))
    for a in (math.radians(45 * k) for k in range(8))
]
SUN_RAY_RADIUS = 8.0


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def sun_distance(x, y):
    d = math.hypot(x - SUN_CENTRE, y - SUN_CENTRE) - 44.0
    for ray in SUN_RAYS:
        d = min(d, segment_distance(x, y, *ray) - SUN_RAY_RADIUS)
    return d


def coverage(distance, px, py):
    """Fraction of pixel (px, py) inside the shape, 0..255."""
    d = distance(px + 0.5, py + 0.5)
    # Further than half a diagonal from the edge: the whole pixel is on one side.
    if d <= -0.75:
        return 255
    if d >= 0.75:
        return 0
    n = SUPERSAMPLE
    inside = sum(
        1
        for j in range(n)
        for i in range(n)
        if distance(px + (i + 0.5) / n, py + (j + 0.5) / n) <= 0.0
    )
    return (inside * 255 + n * n // 2) // (n * n)


def render_icon(distance, rgb):
    rows = []
    for py in range(ICON_SIZE):
        row = bytearray()
        for px in range(ICON_SIZE):
            row += bytes(rgb) + bytes((coverage(distance, px, py),))
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode_png(rows, width, height):
    raw = b"".join(b"\x00" + r for r in rows)  # filter type 0 on every row
    return b"".join((
        b"\x89PNG\r\n\x1a\n",
        png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)),
        png_chunk(b"sRGB", b"\x00"),
        png_chunk(b"gAMA", struct.pack(">I", 45455)),
        png_chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 1)),  # 96 dpi
        png_chunk(b"IDAT", zlib.compress(raw, 9)),
        png_chunk(b"IEND", b""),
    ))


def main():
    RESOURCES.mkdir(exist_ok=True)
    outputs = {
        LOGO_BLACK: logo_svg(white=False).encode("utf-8"),
        LOGO_WHITE: logo_svg(white=True).encode("utf-8"),
        MOON_PNG: encode_png(render_icon(moon_distance, (0, 0, 0)), ICON_SIZE, ICON_SIZE),
        SUN_PNG: encode_png(render_icon(sun_distance, (255, 255, 255)), ICON_SIZE, ICON_SIZE),
    }
    for name, data in outputs.items():
        (RESOURCES / name).write_bytes(data)
        print(f"wrote resources/{name} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
