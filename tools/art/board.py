"""The circuit board's artwork: copper traces under the solder mask, pad rings and silkscreen outlines.

Drawn with numpy into coverage maps over the board's extent (layout units, y down), which the board's
material reads through its generated coordinates. Routing is a seeded pseudo-random walk between the
solder joints the scene places, so the artwork is the same on every run.
"""
import math
import random

import numpy as np

PX = 3.0  # map pixels per layout unit


class Artwork:
    def __init__(self, x0, y0, x1, y1):
        self.x0, self.y0 = x0, y0
        self.w = int(round((x1 - x0) * PX))
        self.h = int(round((y1 - y0) * PX))
        self.copper = np.zeros((self.h, self.w))
        self.silk = np.zeros((self.h, self.w))

    def _segment(self, layer, a, b, width):
        ax, ay = (a[0] - self.x0) * PX, (a[1] - self.y0) * PX
        bx, by = (b[0] - self.x0) * PX, (b[1] - self.y0) * PX
        r = width * PX / 2
        xs0, xs1 = int(max(0, min(ax, bx) - r - 2)), int(min(self.w, max(ax, bx) + r + 3))
        ys0, ys1 = int(max(0, min(ay, by) - r - 2)), int(min(self.h, max(ay, by) + r + 3))
        if xs1 <= xs0 or ys1 <= ys0:
            return
        ys, xs = np.mgrid[ys0:ys1, xs0:xs1] + 0.5
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy
        t = np.clip(((xs - ax) * dx + (ys - ay) * dy) / ll, 0, 1) if ll > 0 else 0.0
        d = np.hypot(xs - (ax + t * dx), ys - (ay + t * dy))
        cov = np.clip(r - d + 0.5, 0, 1)
        layer[ys0:ys1, xs0:xs1] = np.maximum(layer[ys0:ys1, xs0:xs1], cov)

    def trace(self, points, width=1.6):
        for a, b in zip(points, points[1:]):
            self._segment(self.copper, a, b, width)

    def ring(self, layer, x, y, r, width):
        n = max(12, int(r * 2.5))
        pts = [(x + r * math.cos(2 * math.pi * i / n), y + r * math.sin(2 * math.pi * i / n)) for i in range(n + 1)]
        for a, b in zip(pts, pts[1:]):
            self._segment(layer, a, b, width)

    def pad(self, x, y, r):
        self.ring(self.copper, x, y, r * 0.7, r * 0.9)

    def outline(self, x0, y0, x1, y1, width=0.55):
        pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)]
        for a, b in zip(pts, pts[1:]):
            self._segment(self.silk, a, b, width)

    def circle_outline(self, x, y, r, width=0.55):
        self.ring(self.silk, x, y, r, width)


def route(a, b):
    """A trace from a to b the way boards are drawn: straight runs joined by 45-degree corners."""
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    if abs(dx) > abs(dy):
        mid = abs(dx) - abs(dy)
        k = (ax + math.copysign(mid / 2, dx), ay)
        j = (k[0] + math.copysign(abs(dy), dx), by)
        return [a, k, j, b]
    mid = abs(dy) - abs(dx)
    k = (ax, ay + math.copysign(mid / 2, dy))
    j = (bx, k[1] + math.copysign(abs(dx), dy))
    return [a, k, j, b]


def draw(extent, pads, outlines, circles, seed=7):
    """pads: (x, y, r, group); outlines: rectangles; circles: (x, y, r). Returns the Artwork."""
    art = Artwork(*extent)
    rng = random.Random(seed)
    for x, y, r, _ in pads:
        art.pad(x, y, r)
    for i, (x, y, r, g) in enumerate(pads):
        others = sorted((math.hypot(x - p[0], y - p[1]), j) for j, p in enumerate(pads) if p[3] != g)
        if not others or rng.random() < 0.35:
            continue
        _, j = others[min(len(others) - 1, rng.randrange(2))]
        art.trace(route((x, y), pads[j][:2]), width=1.3 if rng.random() < 0.8 else 2.4)
    # a few long runs along the board's edges, as power and ground do
    x0, y0, x1, y1 = extent
    for k, w in ((8, 3.2), (13, 1.6)):
        art.trace([(x0 + k, y0 + 40), (x0 + k, y1 - 30), (x0 + k + 12, y1 - k - 8), (x1 - 60, y1 - k - 8)], width=w)
        art.trace([(x1 - k, y0 + 30), (x1 - k, y1 - 60)], width=w)
    for x, y in [(130, 355), (160, 455), (205, 560), (300, 545), (385, 480), (375, 255), (145, 250), (220, 300), (300, 360)]:
        art.ring(art.copper, x, y, 1.1, 1.0)
    for r in outlines:
        art.outline(*r)
    for c in circles:
        art.circle_outline(*c)
    return art
