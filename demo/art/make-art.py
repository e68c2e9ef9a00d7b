#!/usr/bin/env python3
"""Draws the demo game's pictures and writes them as PNG files beside this script.

Standard library only, and deterministic: the same script always writes the same bytes, so the
pictures are kept in the repository and the build never needs Python. Run it again after a change:

    python3 demo/art/make-art.py

Shapes are drawn as signed distances (negative inside), which gives soft, anti-aliased edges for
free. The village map's clickable areas are defined once here and written as village.map.txt too,
so the picture, its hover picture and the map file always agree.
"""

import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# --- canvas and PNG ------------------------------------------------------------------------------


class Canvas:
    """Straight (not premultiplied) RGBA in floats 0..1, row-major."""

    def __init__(self, w, h, rgba=(0.0, 0.0, 0.0, 0.0)):
        self.w, self.h = w, h
        self.px = [list(rgba) for _ in range(w * h)]

    def get(self, x, y):
        return self.px[y * self.w + x]

    def blend(self, x, y, rgb, a):
        """Porter-Duff 'over' of one colour with coverage a."""
        if a <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        a = min(a, 1.0)
        p = self.px[y * self.w + x]
        out_a = a + p[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for i in range(3):
            p[i] = (rgb[i] * a + p[i] * p[3] * (1.0 - a)) / out_a
        p[3] = out_a

    def paint(self, dist, colour, box=None, soft=0.75):
        """Fills the shape dist(x, y) < 0; colour is an RGB triple or a function of (x, y)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = dist(x + 0.5, y + 0.5)
                cover = clamp(0.5 - d / (2.0 * soft))
                if cover > 0.0:
                    rgb = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    a = 1.0
                    if len(rgb) == 4:
                        rgb, a = rgb[:3], rgb[3]
                    self.blend(x, y, rgb, cover * a)

    def glow(self, cx, cy, radius, rgb, strength, box_pad=1.0):
        """A soft round light that fades out by radius."""
        r = radius * box_pad
        for y in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            for x in range(max(0, int(cx - r)), min(self.w, int(cx + r) + 1)):
                t = math.hypot(x + 0.5 - cx, y + 0.5 - cy) / radius
                if t < 1.0:
                    self.blend(x, y, rgb, strength * (1.0 - t) ** 2)

    def map(self, fn):
        """Replaces every pixel by fn(x, y, [r, g, b, a])."""
        for y in range(self.h):
            for x in range(self.w):
                i = y * self.w + x
                self.px[i] = list(fn(x, y, self.px[i]))

    def copy(self):
        c = Canvas(self.w, self.h)
        c.px = [list(p) for p in self.px]
        return c

    def write_png(self, name, alpha=True):
        rows = bytearray()
        channels = 4 if alpha else 3
        for y in range(self.h):
            rows.append(0)
            for x in range(self.w):
                p = self.px[y * self.w + x]
                rows.extend(to_byte(v) for v in p[:channels])

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def to_byte(v):
    return int(round(clamp(v) * 255.0))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rgb(hex_colour):
    return tuple(((hex_colour >> s) & 0xFF) / 255.0 for s in (16, 8, 0))


# --- signed distances --------------------------------------------------------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Scaled circle distance: exact enough for the gentle ellipses used here.
    k = min(rx, ry)
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k


def rounded_box(l, t, r, b, radius=0.0):
    cx, cy, hx, hy = (l + r) / 2, (t + b) / 2, (r - l) / 2 - radius, (b - t) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - radius

    return d


def convex(points):
    """A convex polygon given clockwise on screen (y down)."""
    edges = []
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        length = math.hypot(x1 - x0, y1 - y0)
        edges.append((x0, y0, (y1 - y0) / length, -(x1 - x0) / length))

    return lambda x, y: max((x - x0) * nx + (y - y0) * ny for x0, y0, nx, ny in edges)


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, hole):
    return lambda x, y: max(shape(x, y), -hole(x, y))


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


# --- title screen ------------------------------------------------------------------------------


def title_background():
    w, h = 640, 480
    c = Canvas(w, h)
    top, middle, low = rgb(0x070B24), rgb(0x1B2A5C), rgb(0x4A3F78)
    for y in range(h):
        t = y / (h - 1)
        sky = mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, low, (t - 0.6) / 0.4)
        for x in range(w):
            c.px[y * w + x] = [sky[0], sky[1], sky[2], 1.0]

    stars = random.Random(7)
    for _ in range(170):
        x, y = stars.uniform(0, w), stars.uniform(0, 330) ** 1.0
        size, light = stars.choice((0.7, 0.7, 0.9, 1.2, 1.6)), stars.uniform(0.45, 1.0)
        tint = mix((1.0, 1.0, 1.0), stars.choice((rgb(0xAFC8FF), rgb(0xFFE6B0))), 0.5)
        c.glow(x, y, size * 2.2, tint, light)
        if size > 1.5:  # the bright ones get a little cross
            c.paint(lambda px, py: min(abs(px - x) - 0.4 + abs(py - y) / 7,
                                       abs(py - y) - 0.4 + abs(px - x) / 7),
                    tint, (x - 8, y - 8, x + 9, y + 9))

    # The moon with its halo, a crescent cut by a second disc.
    c.glow(520, 92, 90, rgb(0xC8D4FF), 0.35)
    c.paint(subtract(circle(520, 92, 34), circle(536, 80, 30)), rgb(0xFFF4D2), (480, 50, 560, 130))

    # Three rows of hills, lighter towards the back.
    rows = ((300, 36, 0.011, 0.3, rgb(0x2A2F66)), (340, 28, 0.017, 1.9, rgb(0x1E2750)),
            (385, 22, 0.023, 4.1, rgb(0x141B3A)))
    for base, amp, freq, phase, colour in rows:
        def ridge(x, base=base, amp=amp, freq=freq, phase=phase):
            return base - amp * math.sin(x * freq + phase) - amp * 0.4 * math.sin(x * freq * 2.7 + phase)

        c.paint(lambda x, y, ridge=ridge: ridge(x) - y, colour, (0, base - amp * 1.5, w, h))

    # Little lit windows on the nearest hill: a village far away.
    for x in (96, 104, 118, 412, 421, 436, 446):
        y = 385 - 22 * math.sin(x * 0.023 + 4.1) - 8.8 * math.sin(x * 0.023 * 2.7 + 4.1) + 9
        c.paint(rounded_box(x, y, x + 3, y + 4, 0.5), rgb(0xFFD27A))
    c.write_png("title-bg.png", alpha=False)


def emblem():
    """A round crest: moon and star in a golden ring on a ribbon; soft glow, alpha edges."""
    w, h = 320, 190
    c = Canvas(w, h)
    cx, cy = 160, 86
    c.glow(cx, cy, 110, rgb(0xB8C8FF), 0.55)
    c.paint(circle(cx, cy, 70), lambda x, y: mix(rgb(0x24306E), rgb(0x0E1538), (y - cy + 70) / 140))
    c.paint(ring(cx, cy, 70, 7), lambda x, y: mix(rgb(0xFFE9A8), rgb(0xC98B2A), (y - cy + 74) / 148))
    c.paint(ring(cx, cy, 60, 1.6), rgb(0xE8C36A))
    c.paint(subtract(circle(cx - 8, cy + 2, 38), circle(cx + 10, cy - 10, 34)),
            lambda x, y: mix(rgb(0xFFF6D8), rgb(0xF2C866), (y - cy + 40) / 80))
    c.paint(star(cx + 26, cy + 14, 16, 7), rgb(0xFFF2C0))
    for angle in range(0, 360, 30):  # small studs along the ring
        a = math.radians(angle)
        c.paint(circle(cx + 70 * math.cos(a), cy + 70 * math.sin(a), 2.2), rgb(0xFFF8E0))

    # The ribbon: two folded ends behind, the band in front.
    band = lambda x, y: mix(rgb(0xD8475A), rgb(0x8E1E34), (y - 140) / 34)
    for side in (-1, 1):
        x_out, x_in = cx + side * 150, cx + side * 102
        notch = x_out - side * 14
        tail = union(convex(sorted_clockwise([(x_in, 150), (x_out, 150), (notch, 164), (x_in, 164)])),
                     convex(sorted_clockwise([(x_in, 164), (notch, 164), (x_out, 178), (x_in, 178)])))
        c.paint(tail, mix(rgb(0x8E1E34), (0, 0, 0), 0.25))
    c.paint(rounded_box(cx - 112, 140, cx + 112, 172, 4), band)
    c.paint(rounded_box(cx - 106, 145, cx + 106, 146.6), rgb(0xF7A3AC))
    c.paint(rounded_box(cx - 106, 166, cx + 106, 167.6), rgb(0xF7A3AC))
    for i in range(5):  # a row of little stars stands in for the title lettering
        c.paint(star(cx - 64 + 32 * i, 156.5, 7, 3), rgb(0xFFF0C8))
    c.write_png("emblem.png")


def star(cx, cy, outer, inner, points=5):
    """A star as the union of the triangles from its centre: points listed clockwise."""
    corners = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / points
        corners.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pieces = []
    for i in range(0, points * 2, 2):
        pieces.append(convex([(cx, cy), corners[i - 1], corners[i], corners[(i + 1) % (points * 2)]]))
    return union(*pieces)


def sorted_clockwise(points):
    mx = sum(p[0] for p in points) / len(points)
    my = sum(p[1] for p in points) / len(points)
    return sorted(points, key=lambda p: math.atan2(p[1] - my, p[0] - mx))


def button(name, tint_top, tint_low, symbol, lit):
    """A rounded glass panel with a symbol; the lit version glows and has a golden edge."""
    w, h = 180, 64
    c = Canvas(w, h)
    c.paint(rounded_box(6, 8, w - 4, h - 2, 16), (0.0, 0.0, 0.0, 0.45), soft=3.0)  # shadow
    if lit:
        tint_top, tint_low = mix(tint_top, (1, 1, 1), 0.25), mix(tint_low, (1, 1, 1), 0.15)
    panel = rounded_box(4, 4, w - 6, h - 8, 15)
    c.paint(panel, lambda x, y: mix(tint_top, tint_low, (y - 4) / (h - 12)))
    c.paint(lambda x, y: max(panel(x, y), y - 26), (1.0, 1.0, 1.0, 0.16))  # the glass shine
    edge = rgb(0xFFD66B) if lit else mix(tint_top, (1, 1, 1), 0.55)
    c.paint(lambda x, y: abs(panel(x, y) + 1.2) - (1.6 if lit else 1.0), edge)
    symbol(c, w / 2 - 1, h / 2 - 2)
    c.write_png(name)


def play_symbol(c, cx, cy):
    c.paint(convex([(cx - 11, cy - 15), (cx + 17, cy), (cx - 11, cy + 15)]), (1.0, 1.0, 1.0))


def power_symbol(c, cx, cy):
    gap = lambda x, y: -(abs(x - cx) - 7 if y < cy else 1.0)
    c.paint(lambda x, y: max(ring(cx, cy + 2, 13, 4)(x, y), gap(x, y)), (1.0, 1.0, 1.0))
    c.paint(rounded_box(cx - 2, cy - 16, cx + 2, cy + 3, 2), (1.0, 1.0, 1.0))


def sparkle_frames():
    """A twinkle: a four-pointed glint that grows, turns a little and fades."""
    size = 56
    for i, (scale, turn) in enumerate(((0.35, 0.0), (0.8, 0.1), (1.4, 0.2), (1.0, 0.3), (0.5, 0.4))):
        c = Canvas(size, size)
        cos_t, sin_t = math.cos(turn), math.sin(turn)
        for y in range(size):
            for x in range(size):
                dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
                u, v = (dx * cos_t + dy * sin_t) / scale, (-dx * sin_t + dy * cos_t) / scale
                arms = max(math.exp(-abs(u) / 1.4 - abs(v) / 5.5), math.exp(-abs(v) / 1.4 - abs(u) / 5.5))
                core = math.exp(-(u * u + v * v) / 18.0)
                light = clamp(arms * 1.3 + core * 0.8)
                if light > 0.004:
                    warm = mix((1.0, 1.0, 1.0), rgb(0xFFE08A), clamp(math.hypot(u, v) / 14.0))
                    c.px[y * size + x] = [warm[0], warm[1], warm[2], light]
        c.write_png("sparkle-%d.png" % (i + 1))


def waves():
    """The lake along the bottom, one period wide: a lit crest over deep water, clear above it.
    Four frames move the crest's ripples along; the script also scrolls the strip."""
    w, h = 80, 56
    for i in range(4):
        c = Canvas(w, h)
        phase = i * math.pi / 2

        def crest(x):
            return (10 + 3.0 * math.sin(x / w * 2 * math.pi) +
                    1.2 * math.sin(x / w * 6 * math.pi + phase))

        c.paint(lambda x, y: crest(x) - y,
                lambda x, y: mix(rgb(0x2D4A8A), rgb(0x0B1430), (y - 6) / 50))
        c.paint(lambda x, y: abs(y - crest(x) - 1.2) - 0.9, rgb(0x9FB8F0))
        for x0, y0, length in ((12, 26, 14), (50, 34, 18), (28, 44, 10), (66, 48, 9)):
            x0 = (x0 + 3 * i) % w
            glint = rounded_box(x0, y0, x0 + length, y0 + 1.4, 0.7)
            wrapped = rounded_box(x0 - w, y0, x0 + length - w, y0 + 1.4, 0.7)
            c.paint(union(glint, wrapped), (0.62, 0.72, 1.0, 0.5))
        c.write_png("waves-%d.png" % (i + 1))


def snowflake():
    """A snowflake for the title's snow: a soft white dot, brightest in the middle."""
    size = 5
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2)
            light = clamp(1.15 - d / 2.6)
            if light > 0.004:
                c.px[y * size + x] = [0.94, 0.96, 1.0, light]
    c.write_png("flake.png")


# --- the title's text speed setting ------------------------------------------------------------


SLIDER_BAR = (160, 12)  # one cell of the slider's bar: empty, then filled
SLIDER_KNOB = 20  # a cell of the thumb and of the arrow buttons


def slider_bar():
    """The slider's track: a dark groove (cell 0) and the same groove filled with gold (cell 1)."""
    w, h = SLIDER_BAR
    c = Canvas(w * 2, h)
    for cell, fill in enumerate((None, (rgb(0xFFE08A), rgb(0xD08A20)))):
        groove = rounded_box(cell * w + 1, 2, cell * w + w - 1, h - 2, 4)
        c.paint(groove, (0.05, 0.07, 0.16, 0.85))
        if fill:
            c.paint(rounded_box(cell * w + 2, 3, cell * w + w - 2, h - 3, 3),
                    lambda x, y, f=fill: mix(f[0], f[1], (y - 3) / (h - 6)))
        c.paint(lambda x, y, g=groove: abs(g(x, y) + 0.6) - 0.6, (1.0, 1.0, 1.0, 0.35))
    c.write_png("bar.png")


def slider_thumb():
    """The thumb in three looks side by side: normal, under the pointer, pressed."""
    k = SLIDER_KNOB
    c = Canvas(k * 3, k)
    for look, (top, low) in enumerate(((0xF4F0E8, 0xB8B0A0), (0xFFFFFF, 0xFFD66B), (0xD8C8A0, 0x907040))):
        cx = look * k + k / 2
        c.paint(circle(cx + 0.5, k / 2 + 1, 8.5), (0.0, 0.0, 0.0, 0.4), soft=1.5)
        c.paint(circle(cx, k / 2, 8), lambda x, y, a=rgb(top), b=rgb(low): mix(a, b, clamp((y - 2) / 16)))
        c.paint(ring(cx, k / 2, 7.5, 1.0), (1.0, 1.0, 1.0, 0.6))
    c.write_png("thumb.png")


def slider_arrows():
    """The two arrow buttons, each in three looks: slower (left) then faster (right)."""
    k = SLIDER_KNOB
    c = Canvas(k * 6, k)
    for button_index, sign in enumerate((-1, 1)):
        for look, tint in enumerate((0x3F6FB8, 0x5A9AE8, 0x1C3A6E)):
            left = (button_index * 3 + look) * k
            c.paint(rounded_box(left + 1, 1, left + k - 1, k - 1, 5), rgb(tint))
            cx, cy = left + k / 2, k / 2
            tip = [(cx - 4, cy - 6), (cx + 5, cy), (cx - 4, cy + 6)]
            if sign < 0:
                tip = [(2 * cx - x, y) for x, y in reversed(tip)]
            c.paint(convex(tip), (1.0, 1.0, 1.0))
    c.write_png("arrows.png")


def speed_meter():
    """The gauge under the slider: a bright value part (cell 0) and a red loss part (cell 1),
    eight pixels high, tiled along the gauge."""
    w, h = 8, 8
    c = Canvas(w * 2, h)
    for cell, (top, low) in enumerate(((0x9AF0FF, 0x2A8AC8), (0xFF8A7A, 0xA82A22))):
        c.paint(rounded_box(cell * w, 1, cell * w + w, h - 1, 0),
                lambda x, y, a=rgb(top), b=rgb(low): mix(a, b, (y - 1) / (h - 2)))
    c.write_png("meter.png")


# --- the village map ---------------------------------------------------------------------------

# Areas of the village map, in map order: (name, shape, coordinates) with inclusive edges. The
# first area that contains the pointer wins, so the sign and the houses come before the tree.
AREAS = (
    ("戻る", "polygon", ((22, 424), (52, 396), (150, 396), (150, 452), (52, 452))),
    ("赤い家", "rect", (70, 90, 189, 219)),
    ("青い家", "rect", (420, 70, 539, 199)),
    ("宿屋", "polygon", ((250, 300), (310, 250), (370, 300), (370, 390), (250, 390))),
    ("大きな木", "ellipse", (225, 60, 355, 200)),
    ("池", "ellipse", (420, 300, 599, 419)),
)


def area_shape(kind, coords):
    if kind == "rect":
        l, t, r, b = coords
        return rounded_box(l, t, r + 1, b + 1)
    if kind == "ellipse":
        l, t, r, b = coords
        return ellipse((l + r + 1) / 2, (t + b + 1) / 2, (r + 1 - l) / 2, (b + 1 - t) / 2)
    return convex(list(coords))


def house(c, l, t, r, b, wall, roof):
    """A cottage filling the rectangle: gabled roof on the top third, a door and two windows."""
    roof_base = t + (b - t) * 0.42
    c.paint(rounded_box(l + 12, roof_base - 4, r - 12, b - 4, 2), wall)
    c.paint(rounded_box(l + 12, b - 8, r - 12, b - 4), mix(wall, (0, 0, 0), 0.25))
    c.paint(convex([(l + 4, roof_base + 2), ((l + r) / 2, t + 8), (r - 4, roof_base + 2)]), roof)
    c.paint(rounded_box(l + 4, roof_base - 1, r - 4, roof_base + 4, 1.5), mix(roof, (0, 0, 0), 0.3))
    c.paint(rounded_box(r - 40, t + 14, r - 30, t + 34), rgb(0x6B4A3A))  # chimney
    mid = (l + r) / 2
    c.paint(rounded_box(mid - 9, b - 34, mid + 9, b - 6, 3), rgb(0x5A3A22))
    for wx in (l + 24, r - 42):
        c.paint(rounded_box(wx, roof_base + 12, wx + 18, roof_base + 30, 2), rgb(0x3A2A1A))
        c.paint(rounded_box(wx + 2, roof_base + 14, wx + 16, roof_base + 28, 1), rgb(0xFFD87A))


def village():
    w, h = 640, 480
    c = Canvas(w, h)
    grass = random.Random(11)
    for y in range(h):
        for x in range(w):
            shade = 0.5 + 0.5 * math.sin(x * 0.031 + y * 0.017) * math.sin(y * 0.043 - x * 0.011)
            g = mix(rgb(0x5E9E4A), rgb(0x78B65A), shade * 0.6 + grass.random() * 0.12)
            c.px[y * w + x] = [g[0], g[1], g[2], 1.0]
    for _ in range(260):  # tufts and flowers
        x, y = grass.uniform(0, w), grass.uniform(0, h)
        if grass.random() < 0.15:
            c.paint(circle(x, y, 1.6), grass.choice((rgb(0xFFF2A0), rgb(0xFFB0C8), rgb(0xFFFFFF))),
                    (x - 3, y - 3, x + 4, y + 4))
        else:
            c.paint(convex([(x - 2, y + 2), (x, y - 4), (x + 2, y + 2)]), rgb(0x4C8A3C), (x - 3, y - 5, x + 4, y + 4))

    # Dirt paths from the sign to the inn and on to each house.
    def path(points, width):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy

            def seg(x, y, x0=x0, y0=y0, dx=dx, dy=dy, length2=length2):
                t = clamp(((x - x0) * dx + (y - y0) * dy) / length2)
                return math.hypot(x - x0 - t * dx, y - y0 - t * dy) - width / 2

            box = (min(x0, x1) - width, min(y0, y1) - width, max(x0, x1) + width, max(y0, y1) + width)
            c.paint(seg, rgb(0xC9A66B), box)

    path(((100, 430), (200, 430), (310, 392)), 22)
    path(((310, 300), (300, 250), (130, 222)), 18)
    path(((300, 250), (480, 202)), 18)

    # The pond: shore, water, a few lily pads and a glint.
    pond = area_shape("ellipse", AREAS[5][2])
    c.paint(lambda x, y: pond(x, y) - 4, rgb(0x8C7A52), (410, 290, 612, 432))
    c.paint(pond, lambda x, y: mix(rgb(0x4FA3D9), rgb(0x1E5E9E), clamp((y - 300) / 120)), (410, 290, 612, 432))
    for x, y, r in ((470, 340, 9), (540, 390, 7), (560, 330, 6)):
        c.paint(subtract(circle(x, y, r), convex([(x, y), (x + r + 2, y - 3), (x + r + 2, y + 3)])),
                rgb(0x3F8A3A))
    c.paint(ellipse(500, 320, 26, 4), (1.0, 1.0, 1.0, 0.35))

    house(c, *AREAS[1][2], wall=rgb(0xF0E2C8), roof=rgb(0xC8403A))
    house(c, *AREAS[2][2], wall=rgb(0xE6EEF4), roof=rgb(0x3A68B8))

    # The inn: a wider house whose roof is the polygon's gable.
    c.paint(rounded_box(258, 298, 362, 390, 2), rgb(0xE8C9A0))
    c.paint(convex([(246, 304), (310, 248), (374, 304)]), rgb(0x7A4A9A))
    c.paint(rounded_box(300, 356, 320, 390, 3), rgb(0x5A3A22))
    for wx in (268, 334):
        c.paint(rounded_box(wx, 322, wx + 20, 342, 2), rgb(0x3A2A1A))
        c.paint(rounded_box(wx + 2, 324, wx + 18, 340, 1), rgb(0xFFD87A))
    c.paint(rounded_box(292, 306, 328, 318, 2), rgb(0xFFE7A0))  # the inn's sign board

    # The big tree: a trunk and a crown of overlapping discs.
    c.paint(rounded_box(280, 140, 300, 200, 3), rgb(0x6B4526))
    c.paint(ellipse(290, 198, 30, 5), (0.0, 0.0, 0.0, 0.2))
    for x, y, r, colour in ((262, 120, 34, 0x2F6E2A), (318, 118, 34, 0x2F6E2A), (290, 96, 38, 0x3A8A34),
                            (268, 90, 24, 0x48A040), (312, 84, 24, 0x48A040), (290, 70, 20, 0x5DB452)):
        c.paint(circle(x, y, r), rgb(colour))
    for x, y in ((270, 104), (306, 96), (292, 124), (320, 126)):
        c.paint(circle(x, y, 3.5), rgb(0xE04A3A))  # apples

    # The way back: a wooden sign pointing left on a post.
    c.paint(rounded_box(120, 440, 128, 470, 2), rgb(0x6B4526))
    c.paint(area_shape(*AREAS[0][1:]), rgb(0xB07A44))
    c.paint(lambda x, y: abs(area_shape(*AREAS[0][1:])(x, y) + 2) - 1.2, rgb(0x6B4526))
    c.paint(convex([(48, 424), (78, 406), (78, 442)]), rgb(0xFFF4D8))
    c.paint(rounded_box(76, 418, 130, 430, 2), rgb(0xFFF4D8))
    c.write_png("village.png", alpha=False)

    # The hover picture: the same map in warm evening light with a golden outline just inside
    # each area; the player shows it only inside the hovered area.
    lit = c.copy()
    warm = rgb(0xFFE6A0)
    lit.map(lambda x, y, p: [clamp(p[i] * 1.12 + warm[i] * 0.10) for i in range(3)] + [1.0])
    for name, kind, coords in AREAS:
        shape = area_shape(kind, coords)
        points = coords if kind == "polygon" else (coords[:2], coords[2:])
        box = (min(p[0] for p in points) - 2, min(p[1] for p in points) - 2,
               max(p[0] for p in points) + 3, max(p[1] for p in points) + 3)
        lit.paint(lambda x, y, shape=shape: abs(shape(x, y) + 3.0) - 2.0, rgb(0xFFC83A), box)
    lit.write_png("village-lit.png", alpha=False)

    lines = ["# The village map's areas (written by make-art.py; inclusive edges, picture pixels).",
             "# The first area that contains the pointer wins."]
    for name, kind, coords in AREAS:
        flat = coords if kind != "polygon" else [v for point in coords for v in point]
        lines.append("%s %s %s" % (kind, name, " ".join(str(v) for v in flat)))
    with open(os.path.join(HERE, "village.map.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def marker():
    """A red map pin, its point at the bottom centre."""
    w, h = 28, 40
    c = Canvas(w, h)
    c.paint(ellipse(14, 37, 7, 2.5), (0.0, 0.0, 0.0, 0.35), soft=1.5)
    pin = union(circle(14, 13, 11), convex([(4.5, 18), (23.5, 18), (14, 37)]))
    c.paint(pin, lambda x, y: mix(rgb(0xFF5A4A), rgb(0xA81E22), clamp(y / 36)))
    c.paint(circle(14, 13, 4.5), rgb(0xFFF4E8))
    c.paint(circle(10, 8, 2.5), (1.0, 1.0, 1.0, 0.5))
    c.write_png("marker.png")


def main():
    title_background()
    emblem()
    button("start.png", rgb(0x3F8FD8), rgb(0x1C4A8E), play_symbol, lit=False)
    button("start-lit.png", rgb(0x3F8FD8), rgb(0x1C4A8E), play_symbol, lit=True)
    button("quit.png", rgb(0xA05A8E), rgb(0x5A2A5E), power_symbol, lit=False)
    button("quit-lit.png", rgb(0xA05A8E), rgb(0x5A2A5E), power_symbol, lit=True)
    sparkle_frames()
    waves()
    snowflake()
    slider_bar()
    slider_thumb()
    slider_arrows()
    speed_meter()
    village()
    marker()


if __name__ == "__main__":
    main()


# --- characters ----------------------------------------------------------------------------------


def mina():
    """Mina, the village's guide: a girl in a blue dress with long brown hair, standing, facing a
    little to the left. Her feet touch the bottom edge at the centre (the anchor of her motion)."""
    w, h = 140, 220
    c = Canvas(w, h)
    hair, hair_lit = rgb(0x5A3420), rgb(0x8A5634)
    skin, cheek = rgb(0xFFE0C8), rgb(0xFFB8A8)
    dress = lambda x, y: mix(rgb(0x4E86D8), rgb(0x23407E), clamp((y - 84) / 110))
    c.paint(ellipse(70, 212, 40, 6), (0.0, 0.0, 0.0, 0.3), soft=2.0)  # her shadow
    c.paint(union(ellipse(70, 62, 40, 44), rounded_box(32, 60, 108, 150, 18)), hair)
    for x in (58, 82):  # legs and shoes
        c.paint(rounded_box(x - 6, 176, x + 6, 206, 5), skin)
        c.paint(ellipse(x - 2, 207, 10, 5), rgb(0x6A2E2A))
    c.paint(convex([(50, 86), (90, 86), (118, 186), (22, 186)]), dress)
    c.paint(rounded_box(22, 180, 118, 186, 3), rgb(0xF2F4FF))  # the hem
    c.paint(convex([(58, 86), (82, 86), (70, 104)]), rgb(0xF2F4FF))  # the collar
    c.paint(circle(70, 100, 4), rgb(0xE8475A))  # the bow
    for side in (-1, 1):  # arms, hands folded in front
        c.paint(convex(sorted_clockwise([(70 + side * 22, 90), (70 + side * 32, 96),
                                         (70 + side * 14, 142), (70 + side * 6, 136)])), dress)
    c.paint(circle(70, 140, 8), skin)
    c.paint(rounded_box(64, 70, 76, 90, 4), skin)  # the neck
    c.paint(ellipse(68, 52, 27, 30), skin)
    c.paint(union(convex([(40, 44), (98, 44), (92, 30), (46, 30)]), ellipse(70, 32, 32, 20),
                  ellipse(50, 46, 9, 14)), hair)  # the fringe
    c.paint(ellipse(64, 24, 14, 5), hair_lit)
    for x in (58, 78):
        c.paint(ellipse(x, 56, 3.5, 5), rgb(0x3A2A5A))
        c.paint(circle(x + 1, 54, 1.3), rgb(0xFFFFFF))
        c.paint(ellipse(x, 66, 5, 2.5), (cheek[0], cheek[1], cheek[2], 0.6))
    c.paint(ellipse(68, 71, 4, 1.6), rgb(0xC85A5A))
    c.paint(star(104, 64, 7, 3), rgb(0xFFE080))  # a star pin in her hair
    c.write_png("mina.png")


if __name__ == "__main__":
    mina()
