#!/usr/bin/env python3
"""Draws the icons of the creations' own controls into assets/textures/icons/ and the two direction
marks shown over a driven block in the controls editor (assets/textures/icons/turn_right.png and
turn_left.png).

Every icon is white on transparent, drawn from a few shapes (polygons, discs, rings, arcs, thick lines)
with 4 x 4 samples a pixel, so edges are smooth. The order of ICONS is the order of a control's icon
index in saved constructions: append new icons at the end, never reorder.

    python3 scripts/gen_icons.py
"""
import math
import os
import struct
import zlib

SIZE = 96
SAMPLES = 4
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "textures", "icons")


# ---- shapes: functions of a point in the unit square (0, 0 top-left .. 1, 1) -----------------------


def poly(*pts):
    def inside(x, y):
        hit = False
        j = len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, w, start=0.0, end=360.0):
    """A ring of radius r and width w; only the arc from angle start to end (degrees, clockwise from
    the right) when given."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > w / 2:
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        s, e = start % 360, end % 360
        if end - start >= 360:
            return True
        return s <= a <= e if s <= e else (a >= s or a <= e)
    return inside


def line(x0, y0, x1, y1, w):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(a, b):
    return lambda x, y: a(x, y) and not b(x, y)


def mirror(shape):
    return lambda x, y: shape(1 - x, y)


# ---- the icons ------------------------------------------------------------------------------------


def arrow(angle):
    """A bold arrow pointing along angle (degrees, 0 = up, clockwise)."""
    base = union(poly((0.5, 0.12), (0.86, 0.5), (0.64, 0.5), (0.64, 0.88), (0.36, 0.88), (0.36, 0.5),
                      (0.14, 0.5)))
    a = math.radians(angle)
    c, s = math.cos(a), math.sin(a)

    def inside(x, y):
        dx, dy = x - 0.5, y - 0.5
        return base(0.5 + c * dx + s * dy, 0.5 - s * dx + c * dy)
    return inside


def rotate_cw():
    """Three quarters of a ring turning clockwise, its head at the end."""
    end = math.radians(30)
    px, py = 0.5 + 0.3 * math.cos(end), 0.5 + 0.3 * math.sin(end)
    tx, ty = -math.sin(end), math.cos(end)  # the way the arc runs at its end
    nx, ny = math.cos(end), math.sin(end)
    head = poly((px + tx * 0.17, py + ty * 0.17), (px + nx * 0.15, py + ny * 0.15), (px - nx * 0.15, py - ny * 0.15))
    return union(ring(0.5, 0.5, 0.3, 0.11, 150, 390), head)


def double_arrow(vertical):
    shape = union(poly((0.5, 0.06), (0.8, 0.36), (0.6, 0.36), (0.6, 0.64), (0.8, 0.64), (0.5, 0.94),
                       (0.2, 0.64), (0.4, 0.64), (0.4, 0.36), (0.2, 0.36)))
    return shape if vertical else (lambda x, y: shape(y, x))


def flame():
    outer = union(disc(0.5, 0.64, 0.26), poly((0.26, 0.58), (0.5, 0.06), (0.74, 0.58)),
                  poly((0.3, 0.5), (0.22, 0.28), (0.42, 0.44)))
    inner = union(disc(0.5, 0.72, 0.12), poly((0.38, 0.7), (0.5, 0.42), (0.62, 0.7)))
    return minus(outer, inner)


def bulb():
    glass = union(disc(0.5, 0.4, 0.26), poly((0.3, 0.52), (0.7, 0.52), (0.62, 0.7), (0.38, 0.7)))
    base = union(rect(0.38, 0.74, 0.62, 0.8), rect(0.4, 0.84, 0.6, 0.9))
    filament = ring(0.5, 0.44, 0.09, 0.05, 180, 360)
    return union(minus(glass, filament), base)


def hook():
    return union(line(0.5, 0.08, 0.5, 0.5, 0.12), ring(0.5, 0.62, 0.2, 0.12, 350, 550),
                 poly((0.74, 0.56), (0.86, 0.62), (0.62, 0.68)), disc(0.5, 0.1, 0.1))


def camera():
    body = union(rect(0.1, 0.32, 0.9, 0.8), rect(0.34, 0.22, 0.62, 0.34))
    return minus(body, union(ring(0.5, 0.56, 0.15, 0.06), rect(0.74, 0.38, 0.84, 0.44)))


def power():
    return union(ring(0.5, 0.54, 0.32, 0.11, 300, 600), line(0.5, 0.1, 0.5, 0.5, 0.12))


def crosshair():
    return union(ring(0.5, 0.5, 0.3, 0.08), disc(0.5, 0.5, 0.07), line(0.5, 0.04, 0.5, 0.3, 0.08),
                 line(0.5, 0.7, 0.5, 0.96, 0.08), line(0.04, 0.5, 0.3, 0.5, 0.08), line(0.7, 0.5, 0.96, 0.5, 0.08))


def plus():
    return union(rect(0.42, 0.14, 0.58, 0.86), rect(0.14, 0.42, 0.86, 0.58))


def minus_sign():
    return rect(0.14, 0.42, 0.86, 0.58)


def stop():
    return minus(rect(0.18, 0.18, 0.82, 0.82), rect(0.32, 0.32, 0.68, 0.68))


def gear():
    teeth = []
    for k in range(8):
        a = math.radians(k * 45)
        teeth.append(line(0.5 + 0.2 * math.cos(a), 0.5 + 0.2 * math.sin(a),
                          0.5 + 0.42 * math.cos(a), 0.5 + 0.42 * math.sin(a), 0.13))
    return minus(union(disc(0.5, 0.5, 0.3), *teeth), disc(0.5, 0.5, 0.12))


def propeller():
    blades = []
    for k in range(3):
        a = math.radians(k * 120 - 90)
        b = a + 0.5
        blades.append(poly((0.5, 0.5), (0.5 + 0.44 * math.cos(a), 0.5 + 0.44 * math.sin(a)),
                           (0.5 + 0.4 * math.cos(b), 0.5 + 0.4 * math.sin(b))))
    return union(disc(0.5, 0.5, 0.1), *blades)


def wheel():
    spokes = [line(0.5, 0.5, 0.5 + 0.3 * math.cos(math.radians(a)), 0.5 + 0.3 * math.sin(math.radians(a)), 0.07)
              for a in (0, 72, 144, 216, 288)]
    return union(ring(0.5, 0.5, 0.36, 0.12), disc(0.5, 0.5, 0.09), *spokes)


ICONS = [
    ("arrow_up", arrow(0)),
    ("arrow_down", arrow(180)),
    ("arrow_left", arrow(270)),
    ("arrow_right", arrow(90)),
    ("rotate_right", rotate_cw()),
    ("rotate_left", mirror(rotate_cw())),
    ("fire", flame()),
    ("light", bulb()),
    ("hitch", hook()),
    ("camera", camera()),
    ("up_down", double_arrow(True)),
    ("left_right", double_arrow(False)),
    ("power", power()),
    ("aim", crosshair()),
    ("plus", plus()),
    ("minus", minus_sign()),
    ("stop", stop()),
    ("gear", gear()),
    ("propeller", propeller()),
    ("wheel", wheel()),
]

# The direction marks over a driven block: a turn to the right (+1) and to the left (-1), a white arrow
# on a square of its own colour (opaque: the mark is drawn over the block without blending).
MARKS = [
    ("turn_right", rotate_cw(), (40, 170, 80)),
    ("turn_left", mirror(rotate_cw()), (225, 120, 30)),
]


# ---- raster and PNG -------------------------------------------------------------------------------


def render(shape, rgb=(255, 255, 255), outline=True, back=None):
    """RGBA rows: the shape in rgb with a thin dark rim so that it reads on light and dark buttons; on
    an opaque background of colour back when given."""
    n = SIZE * SAMPLES
    cover = [[0] * SIZE for _ in range(SIZE)]
    for py in range(n):
        y = (py + 0.5) / n
        row = cover[py // SAMPLES]
        for px in range(n):
            if shape((px + 0.5) / n, y):
                row[px // SAMPLES] += 1
    full = SAMPLES * SAMPLES
    rows = []
    for y in range(SIZE):
        out = bytearray()
        for x in range(SIZE):
            a = cover[y][x] / full
            rim = 0.0
            if outline and a < 1:
                near = max(cover[yy][xx] for yy in range(max(0, y - 2), min(SIZE, y + 3))
                           for xx in range(max(0, x - 2), min(SIZE, x + 3))) / full
                rim = near * 0.55
            alpha = a + rim * (1 - a)
            k = a / alpha if alpha > 0 else 0
            if back:
                out += bytes(tuple(int(rgb[i] * a + back[i] * (1 - a)) for i in range(3)) + (255,))
                continue
            out += bytes((int(rgb[0] * k), int(rgb[1] * k), int(rgb[2] * k), int(round(alpha * 255))))
        rows.append(bytes(out))
    return rows


def write_png(path, rows):
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


def main():
    os.makedirs(OUT, exist_ok=True)
    names = []
    for i, (name, shape) in enumerate(ICONS):
        file = "%02d_%s" % (i, name)
        write_png(os.path.join(OUT, file + ".png"), render(shape))
        names.append(file)
    for name, shape, rgb in MARKS:
        write_png(os.path.join(OUT, name + ".png"), render(shape, back=rgb, outline=False))
    # The game reads the icons in this order (a control's icon index).
    with open(os.path.join(OUT, "list.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
