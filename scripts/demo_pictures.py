#!/usr/bin/env python3
"""Draws the demo game's pictures (games/demo/assets/*.png): icons and slides made of simple shapes.

Run from the repository's root: python3 scripts/demo_pictures.py. Only the standard library is used;
each shape is a signed distance, so edges are smooth at any size.
"""
import math
import os
import struct
import zlib

OUT = os.path.join("games", "demo", "assets")


def png(path, w, h, pixels):
    """pixels: rows of (r, g, b, a) floats 0..1."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes(max(0, min(255, round(c * 255))) for c in (r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


# Signed distances (negative inside), in the picture's unit square.
def capsule(p, a, b, r):
    px, py = p[0] - a[0], p[1] - a[1]
    bx, by = b[0] - a[0], b[1] - a[1]
    t = max(0.0, min(1.0, (px * bx + py * by) / (bx * bx + by * by or 1)))
    return math.hypot(px - bx * t, py - by * t) - r


def rounded_box(p, c, half, r):
    qx, qy = abs(p[0] - c[0]) - half[0] + r, abs(p[1] - c[1]) - half[1] + r
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def ring(p, c, radius, width):
    return abs(math.hypot(p[0] - c[0], p[1] - c[1]) - radius) - width


def coverage(d, px):
    return max(0.0, min(1.0, 0.5 - d / px))


def over(dst, src):
    sa = src[3]
    a = sa + dst[3] * (1 - sa)
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((src[i] * sa + dst[i] * dst[3] * (1 - sa)) / a for i in range(3)) + (a,)


def icon(path, size, layers):
    """layers: (distance function, colour, outline colour, outline width) drawn in order."""
    px = 1.0 / size
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            p = ((x + 0.5) * px, (y + 0.5) * px)
            c = (0, 0, 0, 0)
            for dist, fill, edge, width in layers:
                d = dist(p)
                if edge:
                    c = over(c, edge[:3] + (edge[3] * coverage(d - width, px),))
                c = over(c, fill[:3] + (fill[3] * coverage(d, px),))
            row.append(c)
        rows.append(row)
    png(path, size, size, rows)


def hand(p):
    fingers = [capsule(p, (x, 0.52), (x, top), 0.062) for x, top in ((0.36, 0.2), (0.48, 0.14), (0.6, 0.17), (0.71, 0.27))]
    thumb = capsule(p, (0.3, 0.7), (0.17, 0.5), 0.07)
    palm = rounded_box(p, (0.53, 0.66), (0.23, 0.2), 0.12)
    return min(min(fingers), thumb, palm)


WHITE, DARK = (1, 1, 1, 1), (0.08, 0.08, 0.1, 0.9)


def gradient(path, w, h, top, bottom, shapes=()):
    """A slide: a sky from top to horizon colour, the ground below, then shapes (distance in a unit
    box whose height is 1 and width w / h, colour)."""
    aspect = w / h
    rows = []
    for y in range(h):
        v = (y + 0.5) / h
        row = []
        for x in range(w):
            u = (x + 0.5) / h
            if v < 0.62:
                t = v / 0.62
                c = tuple(top[i] * (1 - t) + bottom[i] * t for i in range(3)) + (1,)
            else:
                t = (v - 0.62) / 0.38
                c = (0.22 - 0.08 * t, 0.3 - 0.1 * t, 0.2 - 0.07 * t, 1)
            for dist, colour in shapes:
                c = over(c, colour[:3] + (colour[3] * coverage(dist((u, v)), 1.0 / h),))
            row.append(c)
        rows.append(row)
    png(path, w, h, rows)


def main():
    os.makedirs(OUT, exist_ok=True)
    out = lambda name: os.path.join(OUT, name)
    # The crosshair: four short strokes around an open middle.
    strokes = lambda p: min(capsule(p, (0.5, 0.1), (0.5, 0.36), 0.04), capsule(p, (0.5, 0.64), (0.5, 0.9), 0.04),
                            capsule(p, (0.1, 0.5), (0.36, 0.5), 0.04), capsule(p, (0.64, 0.5), (0.9, 0.5), 0.04))
    icon(out("crosshair.png"), 64, [(strokes, WHITE, DARK, 0.04)])
    icon(out("hand.png"), 96, [(hand, WHITE, DARK, 0.04)])
    # The use prompt: the hand on a green disc.
    disc = lambda p: math.hypot(p[0] - 0.5, p[1] - 0.5) - 0.47
    icon(out("use.png"), 96, [(disc, (0.2, 0.62, 0.3, 0.9), DARK, 0.03), (hand, WHITE, None, 0)])
    shackle = lambda p: max(ring(p, (0.5, 0.4), 0.2, 0.055), p[1] - 0.5)
    legs = lambda p: min(capsule(p, (0.3, 0.4), (0.3, 0.55), 0.055), capsule(p, (0.7, 0.4), (0.7, 0.55), 0.055))
    body = lambda p: rounded_box(p, (0.5, 0.7), (0.3, 0.22), 0.06)
    hole = lambda p: min(math.hypot(p[0] - 0.5, p[1] - 0.66) - 0.06, capsule(p, (0.5, 0.66), (0.5, 0.8), 0.03))
    icon(out("lock.png"), 64, [(lambda p: min(shackle(p), legs(p)), (0.75, 0.75, 0.78, 1), DARK, 0.03),
                               (body, (0.93, 0.72, 0.2, 1), DARK, 0.03), (hole, DARK, None, 0)])
    for name in ("black.png", "fade.png"):
        png(out(name), 4, 4, [[(0, 0, 0, 1)] * 4] * 4)

    w, h = 480, 270
    a = w / h
    sun = lambda c, r: (lambda p: math.hypot(p[0] - c[0], p[1] - c[1]) - r)
    box = lambda c, half, r=0.01: (lambda p: rounded_box(p, c, half, r))
    road = lambda p: max(abs(p[0] - a / 2) - (0.02 + (p[1] - 0.62) * 0.9), 0.62 - p[1])
    truck = [(box((0.9, 0.56), (0.2, 0.07)), (0.55, 0.45, 0.3, 1)), (box((1.14, 0.57), (0.06, 0.06)), (0.45, 0.36, 0.24, 1)),
             (sun((0.8, 0.64), 0.03), (0.1, 0.1, 0.1, 1)), (sun((1.1, 0.64), 0.03), (0.1, 0.1, 0.1, 1))]
    zombie = lambda x, s=1.0: [(lambda p, x=x: capsule(p, (x, 0.52 - 0.1 * s), (x, 0.66), 0.035 * s), (0.35, 0.5, 0.25, 1)),
                               (sun((x, 0.4 - 0.1 * (s - 1)), 0.03 * s), (0.45, 0.6, 0.35, 1))]
    mast = [(lambda p: capsule(p, (a / 2, 0.15), (a / 2, 0.62), 0.012), (0.3, 0.3, 0.34, 1)),
            (sun((a / 2, 0.15), 0.02), (0.9, 0.2, 0.2, 1))]
    far_mast = [(lambda p: capsule(p, (0.15, 0.3), (0.15, 0.62), 0.008), (0.2, 0.2, 0.24, 1)),
                (sun((0.15, 0.3), 0.014), (0.9, 0.2, 0.2, 1))]
    crates = [(box((0.6 + 0.16 * i, 0.58), (0.06, 0.06)), (0.66, 0.5, 0.28, 1)) for i in range(3)]
    hatch = [(box((a / 2, 0.6), (0.12, 0.03)), (0.3, 0.32, 0.36, 1))]
    door = [(box((a / 2, 0.47), (0.1, 0.16)), (0.45, 0.3, 0.2, 1)), (sun((a / 2 + 0.06, 0.48), 0.012), (0.95, 0.8, 0.3, 1)),
            (box((a / 2 - 0.45, 0.5), (0.05, 0.12)), (0.3, 0.3, 0.32, 1)), (box((a / 2 + 0.5, 0.6), (0.2, 0.015)), (0.5, 0.38, 0.22, 1))]
    hall = [(box((a / 2, 0.45), (0.22, 0.2)), (0.1, 0.09, 0.1, 1)), (sun((a / 2, 0.22), 0.025), (1, 0.9, 0.6, 1))]
    slides = {
        "defend_1.png": ((0.5, 0.7, 0.9), (0.85, 0.85, 0.75), [(road, (0.35, 0.33, 0.3, 1))] + truck),
        "defend_2.png": ((0.45, 0.6, 0.85), (0.8, 0.75, 0.6), [(road, (0.35, 0.33, 0.3, 1))] + truck + zombie(0.4) + zombie(1.4, 1.2)),
        "kill_1.png": ((0.3, 0.35, 0.6), (0.85, 0.6, 0.45), mast + zombie(0.5) + zombie(1.3, 1.1)),
        "missions_1.png": ((0.55, 0.7, 0.85), (0.9, 0.88, 0.8), crates + hatch),
        "interactables_1.png": ((0.35, 0.45, 0.6), (0.7, 0.7, 0.7), door),
        "story_1.png": ((0.08, 0.08, 0.15), (0.3, 0.25, 0.35), hall + zombie(a / 2, 0.8)),
        "title.png": ((0.16, 0.2, 0.38), (0.95, 0.6, 0.4), [(road, (0.3, 0.28, 0.27, 1))] + far_mast + truck + zombie(0.35) + zombie(0.55, 0.8)
                      + zombie(1.45, 1.2) + [(sun((1.5, 0.3), 0.07), (1, 0.85, 0.55, 1))]),
        "loading.png": ((0.1, 0.12, 0.18), (0.2, 0.24, 0.34), [(sun((a / 2, 0.4), 0.08), (0.9, 0.75, 0.3, 1))]),
        "controls.png": ((0.16, 0.2, 0.3), (0.3, 0.36, 0.5), [(box((a / 2 - 0.3, 0.45), (0.18, 0.12), 0.03), (0.85, 0.85, 0.9, 1)),
                                                               (box((a / 2 + 0.3, 0.45), (0.12, 0.12), 0.12), (0.85, 0.85, 0.9, 1))]),
    }
    for name, (top, bottom, shapes) in slides.items():
        gradient(out(name), w, h, top, bottom, shapes)


if __name__ == "__main__":
    main()
