# SPDX-License-Identifier: CC0-1.0
"""Drawing helpers for the puzzle pictures: an SVG canvas and shapes that
several pictures share (skies, hills, trees, houses, clouds, grain)."""

import math
import random

W, H = 1280, 960
GRAIN = 256
GRAIN_FILE = "grain.png"


def grain_tile():
    """The SVG of the grain tile: dark and light specks that repeat
    seamlessly every GRAIN pixels."""
    def layer(freq, seed, colour, scale, bias):
        r, g, b = (int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5))
        return (f'<filter id="g{seed}" x="0" y="0" width="{GRAIN}" height="{GRAIN}" filterUnits="userSpaceOnUse" '
                f'color-interpolation-filters="sRGB"><feTurbulence type="fractalNoise" baseFrequency="{freq}" '
                f'numOctaves="2" seed="{seed}" stitchTiles="stitch"/><feColorMatrix type="matrix" '
                f'values="0 0 0 0 {r} 0 0 0 0 {g} 0 0 0 0 {b} {scale} 0 0 0 {bias}"/></filter>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{GRAIN}" height="{GRAIN}"><defs>'
            + layer(0.875, 3, "#000000", 0.28, -0.119) + layer(0.4375, 4, "#ffffff", 0.21, -0.098)
            + f'</defs><rect width="{GRAIN}" height="{GRAIN}" filter="url(#g3)"/>'
            f'<rect width="{GRAIN}" height="{GRAIN}" filter="url(#g4)"/></svg>\n')


def f(v):
    if isinstance(v, float):
        s = f"{v:.1f}"
        return s[:-2] if s.endswith(".0") else s
    return str(v)


class Canvas:
    def __init__(self, seed, w=W, h=H):
        self.w, self.h = w, h
        self.rnd = random.Random(seed)
        self.defs = []
        self.parts = []
        self._ids = 0

    def uid(self, prefix="d"):
        self._ids += 1
        return f"{prefix}{self._ids}"

    def add(self, s):
        self.parts.append(s)

    def define(self, s):
        self.defs.append(s)

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}"><defs>{"".join(self.defs)}</defs>{"".join(self.parts)}</svg>\n')

    # --- paints -----------------------------------------------------------------
    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None):
        key = self.uid("g")
        u = f' gradientUnits="{units}"' if units else ""
        s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                    for st in stops for o, c, a in [(st + (None,))[:3]])
        self.define(f'<linearGradient id="{key}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}"{u}>{s}</linearGradient>')
        return f"url(#{key})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, units=None):
        key = self.uid("r")
        u = f' gradientUnits="{units}"' if units else ""
        s = "".join(f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
                    for st in stops for o, c, a in [(st + (None,))[:3]])
        self.define(f'<radialGradient id="{key}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{u}>{s}</radialGradient>')
        return f"url(#{key})"

    def noise(self, freq, octaves, seed, colour, scale, bias, stretch=1.0):
        """A filter painting noise in one colour (alpha from the noise)."""
        key = self.uid("n")
        r, g, b = (int(colour[i:i + 2], 16) / 255 for i in (1, 3, 5))
        self.define(
            f'<filter id="{key}" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">'
            f'<feTurbulence type="fractalNoise" baseFrequency="{f(freq)} {f(freq * stretch)}" numOctaves="{octaves}" seed="{seed}"/>'
            f'<feColorMatrix type="matrix" values="0 0 0 0 {r:.3f} 0 0 0 0 {g:.3f} 0 0 0 0 {b:.3f} {scale} 0 0 0 {bias}"/>'
            f'<feComposite in2="SourceGraphic" operator="in"/></filter>')
        return f"url(#{key})"

    def clip(self, shape):
        key = self.uid("c")
        self.define(f'<clipPath id="{key}">{shape}</clipPath>')
        return f"url(#{key})"

    # --- shapes -------------------------------------------------------------------
    def rect(self, x, y, w, h, fill, rx=0, **kw):
        self.add(rect(x, y, w, h, fill, rx, **kw))

    def poly(self, pts, fill, **kw):
        self.add(poly(pts, fill, **kw))

    def path(self, d, fill="none", **kw):
        self.add(path(d, fill, **kw))

    def circle(self, cx, cy, r, fill, **kw):
        self.add(circle(cx, cy, r, fill, **kw))

    def ellipse(self, cx, cy, rx, ry, fill, **kw):
        self.add(f'<ellipse cx="{f(cx)}" cy="{f(cy)}" rx="{f(rx)}" ry="{f(ry)}" fill="{fill}"{extra(kw)}/>')

    def grain(self, amount=0.06, seed=0):
        """Fine paper grain over the whole picture: helps pieces of a plain
        sky or sea to be told apart. The grain is one tile, GRAIN_FILE,
        beside the picture's SVG (made by grain_tile), repeated: noise
        computed over the whole picture would cost seconds."""
        key = self.uid("grain")
        self.define(f'<pattern id="{key}" width="{GRAIN}" height="{GRAIN}" patternUnits="userSpaceOnUse" '
                    f'patternTransform="translate({seed * 37 % GRAIN},{seed * 91 % GRAIN})">'
                    f'<image href="{GRAIN_FILE}" width="{GRAIN}" height="{GRAIN}"/></pattern>')
        self.add(f'<rect width="{self.w}" height="{self.h}" fill="url(#{key})" opacity="{min(1.0, amount / 0.07):.2f}"/>')

    def vignette(self, strength=0.35):
        g = self.radial([(0.6, "#000000", 0), (1, "#000000", strength)], r=0.75)
        self.add(f'<rect width="{self.w}" height="{self.h}" fill="{g}"/>')


def extra(kw):
    out = ""
    for k, v in kw.items():
        if v is None:
            continue
        out += f' {k.rstrip("_").replace("_", "-")}="{f(v) if isinstance(v, (int, float)) else v}"'
    return out


def rect(x, y, w, h, fill, rx=0, **kw):
    r = f' rx="{f(rx)}"' if rx else ""
    return f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="{f(h)}"{r} fill="{fill}"{extra(kw)}/>'


def poly(pts, fill, **kw):
    return f'<polygon points="{" ".join(f"{f(x)},{f(y)}" for x, y in pts)}" fill="{fill}"{extra(kw)}/>'


def path(d, fill="none", **kw):
    return f'<path d="{d}" fill="{fill}"{extra(kw)}/>'


def circle(cx, cy, r, fill, **kw):
    return f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{fill}"{extra(kw)}/>'


def smooth_path(pts, closed=False):
    """A Catmull-Rom curve through the points, as cubic Beziers."""
    if len(pts) < 3:
        return "M" + " L".join(f"{f(x)},{f(y)}" for x, y in pts)
    p = [pts[0]] + list(pts) + [pts[-1]]
    d = f"M{f(pts[0][0])},{f(pts[0][1])}"
    for i in range(1, len(p) - 2):
        x0, y0 = p[i - 1]
        x1, y1 = p[i]
        x2, y2 = p[i + 1]
        x3, y3 = p[i + 2]
        c1 = (x1 + (x2 - x0) / 6, y1 + (y2 - y0) / 6)
        c2 = (x2 - (x3 - x1) / 6, y2 - (y3 - y1) / 6)
        d += f" C{f(c1[0])},{f(c1[1])} {f(c2[0])},{f(c2[1])} {f(x2)},{f(y2)}"
    return d + (" Z" if closed else "")


def ridge(rnd, x0, x1, base, amp, step=40, rough=0.5, octaves=3):
    """Points of a hill line from x0 to x1 around y = base."""
    n = int((x1 - x0) / step) + 1
    phases = [rnd.uniform(0, 2 * math.pi) for _ in range(octaves)]
    pts = []
    for i in range(n + 1):
        x = x0 + (x1 - x0) * i / n
        y = base
        for o in range(octaves):
            freq = (o + 1) * 1.7 / (x1 - x0) * 2 * math.pi
            y += amp * (rough ** o) * math.sin(x * freq + phases[o])
        y += rnd.uniform(-amp * 0.06, amp * 0.06)
        pts.append((x, y))
    return pts


def hill(c, pts, bottom, fill, **kw):
    d = smooth_path(pts) + f" L{f(pts[-1][0])},{f(bottom)} L{f(pts[0][0])},{f(bottom)} Z"
    c.path(d, fill, **kw)


def mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join(f"{round(x + (y - x) * t):02x}" for x, y in zip(ca, cb))


def jitter(rnd, colour, amount=18):
    ca = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    d = rnd.randint(-amount, amount)
    return "#" + "".join(f"{max(0, min(255, x + d + rnd.randint(-amount // 3, amount // 3))):02x}" for x in ca)


def cloud(c, cx, cy, size, fill="#ffffff", shade="#dfe6ef", opacity=0.95):
    """A cumulus: round tops, a shaded underside and a flat base."""
    rnd = c.rnd
    blobs = []
    n = rnd.randint(5, 8)
    for i in range(n):
        t = i / (n - 1) - 0.5
        r = size * (0.26 + 0.24 * math.cos(t * math.pi)) * rnd.uniform(0.8, 1.1)
        blobs.append((cx + t * size * 1.6 + rnd.uniform(-8, 8), cy - r * 0.45 + rnd.uniform(-6, 6), r))
    base = cy + size * 0.16
    clip = c.clip(rect(cx - size * 2, cy - size * 2, size * 4, base - (cy - size * 2), "#fff"))
    g = "".join(circle(x, y, r, shade) for x, y, r in blobs)
    g += "".join(circle(x - r * 0.08, y - r * 0.12, r * 0.9, fill) for x, y, r in blobs)
    c.add(f'<g opacity="{opacity}" clip-path="{clip}">{g}</g>')


def round_tree(c, x, y, size, crown, trunk="#5a3b22", shade=None):
    rnd = c.rnd
    c.rect(x - size * 0.07, y - size * 0.55, size * 0.14, size * 0.6, trunk)
    shade = shade or mix(crown, "#000000", 0.25)
    light = mix(crown, "#ffffff", 0.2)
    cy = y - size * 0.8
    for i in range(5):
        a = rnd.uniform(0, 2 * math.pi)
        c.circle(x + math.cos(a) * size * 0.18, cy + math.sin(a) * size * 0.14, size * rnd.uniform(0.3, 0.38), shade)
    for i in range(4):
        a = rnd.uniform(math.pi, 2 * math.pi)
        c.circle(x + math.cos(a) * size * 0.15 - size * 0.05, cy + math.sin(a) * size * 0.12 - size * 0.04,
                 size * rnd.uniform(0.22, 0.3), crown)
    c.circle(x - size * 0.12, cy - size * 0.14, size * 0.14, light, opacity=0.7)


def pine(c, x, y, h, colour, trunk="#4a3222"):
    w = h * 0.42
    c.rect(x - h * 0.03, y - h * 0.12, h * 0.06, h * 0.14, trunk)
    dark = mix(colour, "#000000", 0.25)
    for i in range(4):
        t0 = 0.12 + i * 0.2
        ww = w * (1 - i * 0.2)
        yy = y - h * t0
        top = yy - h * 0.36
        c.poly([(x - ww / 2, yy), (x, top), (x + ww / 2, yy)], colour)
        c.poly([(x, top), (x + ww / 2, yy), (x + ww * 0.1, yy)], dark)


def house(c, x, y, w, h, wall, roof, roof_h=None, windows="#f6e7a8", door="#5b3a24", chimney=True, lit=False):
    rnd = c.rnd
    roof_h = roof_h or h * 0.7
    c.rect(x, y - h, w, h, wall)
    c.rect(x + w * 0.8, y - h, w * 0.2, h, mix(wall, "#000000", 0.12))
    if chimney:
        c.rect(x + w * 0.68, y - h - roof_h * 0.85, w * 0.1, roof_h * 0.6, mix(wall, "#000000", 0.3))
    c.poly([(x - w * 0.08, y - h), (x + w / 2, y - h - roof_h), (x + w * 1.08, y - h)], roof)
    c.poly([(x + w / 2, y - h - roof_h), (x + w * 1.08, y - h), (x + w * 0.7, y - h)], mix(roof, "#000000", 0.18))
    ww = w * 0.16
    for i in range(2):
        wx = x + w * (0.2 + 0.45 * i)
        c.rect(wx, y - h * 0.72, ww, h * 0.24, windows if lit or rnd.random() < 0.5 else mix(windows, "#6d8aa8", 0.6))
        c.rect(wx + ww / 2 - 0.8, y - h * 0.72, 1.6, h * 0.24, mix(wall, "#000000", 0.3))
    c.rect(x + w * 0.42, y - h * 0.38, w * 0.16, h * 0.38, door)
