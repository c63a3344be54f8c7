# SPDX-License-Identifier: CC0-1.0
"""Small SVG building blocks shared by every image: materials (wood, paper,
felt, brass), buttons, text and icons. Everything returns SVG text; nothing
here knows where an image is used."""

from xml.sax.saxutils import escape

import palette as P


class Doc:
    """One SVG picture: a size, shared definitions and a body."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = {}
        self.body = []

    def define(self, key, text):
        self.defs.setdefault(key, text)
        return key

    def add(self, *parts):
        self.body.extend(p for p in parts if p)

    def text(self):
        defs = "".join(self.defs[k] for k in sorted(self.defs))
        return (
            f'<svg xmlns="http://www.w3.org/2000/svg" '
            f'xmlns:xlink="http://www.w3.org/1999/xlink" width="{self.w}" height="{self.h}" '
            f'viewBox="0 0 {self.w} {self.h}">'
            f"<defs>{defs}</defs>{''.join(self.body)}</svg>\n"
        )


def f(v):
    """A number as short SVG text."""
    if isinstance(v, float):
        s = f"{v:.2f}".rstrip("0").rstrip(".")
        return s if s not in ("", "-0") else "0"
    return str(v)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        out.append(f'{k.rstrip("_").replace("_", "-")}="{f(v) if isinstance(v, (int, float)) else v}"')
    return " ".join(out)


def group(body, dx=0, dy=0, extra=""):
    if not body:
        return ""
    t = f' transform="translate({f(dx)},{f(dy)})"' if dx or dy else ""
    return f"<g{t} {extra}>{body}</g>"


def rect(x, y, w, h, rx=0, **kw):
    return f'<rect {attrs(x=x, y=y, width=w, height=h, rx=rx or None, **kw)}/>'


def circle(cx, cy, r, **kw):
    return f'<circle {attrs(cx=cx, cy=cy, r=r, **kw)}/>'


def path(d, **kw):
    return f'<path d="{d}" {attrs(**kw)}/>'


def text(x, y, s, size, fill=P.INK, weight="bold", anchor="middle", family=P.SANS,
         style=None, spacing=None, opacity=None):
    """Text whose baseline is at y."""
    return (
        f'<text {attrs(x=x, y=y, font_family=family, font_size=size, font_weight=weight, font_style=style, fill=fill, text_anchor=anchor, letter_spacing=spacing, opacity=opacity)}>'
        f"{escape(s)}</text>"
    )


def label(cx, cy, s, size, fill=P.INK, weight="bold", anchor="middle", family=P.SANS,
          shadow=None, style=None):
    """Text centred on cy by its capital height, with an optional soft shadow
    one pixel below."""
    y = cy + size * 0.36
    out = ""
    if shadow:
        out += text(cx, y + 1, s, size, shadow, weight, anchor, family, style, opacity=0.55)
    return out + text(cx, y, s, size, fill, weight, anchor, family, style)


# --- materials -----------------------------------------------------------

def linear(doc, key, stops, x1=0, y1=0, x2=0, y2=1):
    s = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
        for o, c, a in ((st + (None,))[:3] for st in stops)
    )
    doc.define(key, f'<linearGradient id="{key}" x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}">{s}</linearGradient>')
    return f"url(#{key})"


def radial(doc, key, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    s = "".join(
        f'<stop offset="{f(o)}" stop-color="{c}"' + (f' stop-opacity="{f(a)}"' if a is not None else "") + "/>"
        for o, c, a in ((st + (None,))[:3] for st in stops)
    )
    extra = (f' fx="{f(fx)}"' if fx is not None else "") + (f' fy="{f(fy)}"' if fy is not None else "")
    doc.define(key, f'<radialGradient id="{key}" cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}"{extra}>{s}</radialGradient>')
    return f"url(#{key})"


def _hex(c):
    c = c.lstrip("#")
    return tuple(int(c[i:i + 2], 16) / 255 for i in (0, 2, 4))


def noise_filter(doc, key, freq_x, freq_y, octaves, seed, colour, alpha_scale, alpha_bias,
                 tile=None, kind="fractalNoise"):
    """A filter that paints noise in one colour with the noise as alpha:
    grain for wood, fibres for paper, fuzz for felt. With tile=(w, h) the
    noise repeats seamlessly over that size."""
    r, g, b = _hex(colour)
    region = f'x="0" y="0" width="{tile[0]}" height="{tile[1]}" filterUnits="userSpaceOnUse"' if tile else 'x="0" y="0" width="1" height="1"'
    stitch = ' stitchTiles="stitch"' if tile else ""
    doc.define(key, (
        f'<filter id="{key}" {region} color-interpolation-filters="sRGB">'
        f'<feTurbulence type="{kind}" baseFrequency="{f(freq_x)} {f(freq_y)}" numOctaves="{octaves}" seed="{seed}"{stitch}/>'
        f'<feColorMatrix type="matrix" values="0 0 0 0 {f(r)} 0 0 0 0 {f(g)} 0 0 0 0 {f(b)} {f(alpha_scale)} 0 0 0 {f(alpha_bias)}"/>'
        f'<feComposite in2="SourceGraphic" operator="in"/>'
        f"</filter>"
    ))
    return f"url(#{key})"


def wood(doc, x, y, w, h, rx=0, seed=7, base=P.WOOD, grain=P.WOOD_GRAIN, vertical=False, tile=None):
    """A plank of walnut: base colour, long grain and a soft sheen."""
    fx, fy = (0.9 / max(w, 64), 0.09) if not vertical else (0.09, 0.9 / max(h, 64))
    if tile:
        # Frequencies must fit a whole number of periods into the tile.
        fx = round(fx * tile[0]) / tile[0] or 1 / tile[0]
        fy = round(fy * tile[1]) / tile[1] or 1 / tile[1]
    flt = noise_filter(doc, f"grain{seed}{'v' if vertical else 'h'}{w}x{h}", fx, fy, 4, seed, grain, 1.6, -0.45, tile)
    fine = noise_filter(doc, f"fine{seed}{'v' if vertical else 'h'}{w}x{h}", fx * 6 if not vertical else 0.5, fy * 4 if not vertical else fy * 6, 2, seed + 11, grain, 0.9, -0.32, tile)
    return (
        rect(x, y, w, h, rx, fill=base)
        + rect(x, y, w, h, rx, fill="#fff", filter=flt)
        + rect(x, y, w, h, rx, fill="#fff", filter=fine)
    )


def paper(doc, x, y, w, h, rx=0, base=P.PAPER, seed=3, edge=P.PAPER_EDGE, edge_width=1):
    flt = noise_filter(doc, f"fibre{seed}", 0.9, 0.9, 2, seed, P.PAPER_EDGE, 0.35, -0.12)
    out = rect(x, y, w, h, rx, fill=base) + rect(x, y, w, h, rx, fill="#fff", filter=flt)
    if edge:
        out += rect(x + edge_width / 2, y + edge_width / 2, w - edge_width, h - edge_width, max(rx - edge_width / 2, 0),
                    fill="none", stroke=edge, stroke_width=edge_width)
    return out


def felt(doc, x, y, w, h, rx=0, base=P.FELT, seed=5, tile=None):
    flt = noise_filter(doc, f"fuzz{seed}{w}x{h}", 0.7, 0.7, 3, seed, "#0b1a13", 0.9, -0.25, tile)
    flt2 = noise_filter(doc, f"fuzzl{seed}{w}x{h}", 0.35, 0.35, 2, seed + 1, P.FELT_LIGHT, 0.8, -0.3, tile)
    return rect(x, y, w, h, rx, fill=base) + rect(x, y, w, h, rx, fill="#fff", filter=flt) + rect(x, y, w, h, rx, fill="#fff", filter=flt2)


def brass_fill(doc, light=False):
    if light:
        return linear(doc, "brassL", [(0, "#fbeab0"), (0.45, P.BRASS_LIGHT), (1, P.BRASS)])
    return linear(doc, "brass", [(0, P.BRASS_LIGHT), (0.5, P.BRASS), (1, P.BRASS_DARK)])


def bevel(x, y, w, h, rx, light="#ffffff", dark="#000000", la=0.35, da=0.25, width=1):
    """A one-pixel highlight along the top and a shade along the bottom."""
    o = width / 2
    return (
        f'<path d="M{f(x + rx)},{f(y + o)} H{f(x + w - rx)}" stroke="{light}" stroke-opacity="{f(la)}" stroke-width="{width}" fill="none"/>'
        f'<path d="M{f(x + rx)},{f(y + h - o)} H{f(x + w - rx)}" stroke="{dark}" stroke-opacity="{f(da)}" stroke-width="{width}" fill="none"/>'
    )


def drop_shadow(x, y, w, h, rx, spread=3, opacity=0.35, dy=2):
    """A soft shadow made of a few translucent rounded rectangles (cheaper
    than a blur and the same on every renderer)."""
    out = ""
    for i in range(spread, 0, -1):
        out += rect(x - i + 1, y - i + 1 + dy, w + 2 * i - 2, h + 2 * i - 2, rx + i, fill=P.SHADOW,
                    fill_opacity=f(opacity / spread))
    return out


# --- buttons ---------------------------------------------------------------

def button_face(doc, w, h, state, kind="paper", rx=None, inset=1):
    """The face of a button in one state: normal, hover, selected, disabled.
    kind "paper" is the everyday button, "brass" the one that moves on."""
    rx = 7 if rx is None else rx
    x, y, bw, bh = inset, inset, w - 2 * inset, h - 2 * inset - 1
    out = rect(x, y + 1.5, bw, bh, rx, fill=P.SHADOW, fill_opacity="0.35")
    if state == "disabled":
        out += rect(x, y, bw, bh, rx, fill="#cfc7b8", stroke="#a39a8c", stroke_width=1)
        return out
    if kind == "brass" or state == "selected":
        fill = brass_fill(doc, light=(state == "hover"))
        out += rect(x, y, bw, bh, rx, fill=fill, stroke=P.BRASS_DARK, stroke_width=1)
        out += bevel(x, y, bw, bh, rx, la=0.6)
    else:
        top, bottom = (P.PAPER_LIGHT, P.PAPER) if state != "hover" else ("#ffffff", P.PAPER_LIGHT)
        grad = linear(doc, f"paper{state}", [(0, top), (1, bottom if state == "hover" else P.PAPER_SHADE)])
        out += rect(x, y, bw, bh, rx, fill=grad, stroke=P.PAPER_EDGE, stroke_width=1)
        out += bevel(x, y, bw, bh, rx, la=0.8)
    if state == "hover":
        out += rect(x + 1, y + 1, bw - 2, bh - 2, max(rx - 1, 0), fill="none", stroke=P.BRASS, stroke_width=2)
    return out


def text_colour(state, kind="paper"):
    return P.DISABLED if state == "disabled" else P.INK


def strip(doc, cell_w, cell_h, cells):
    """Stacks cells (a list of SVG bodies) one under the other: a 1 x n
    strip."""
    return "".join(group(body, 0, i * cell_h) for i, body in enumerate(cells))


# --- shapes and icons -------------------------------------------------------

def piece_path(x, y, s, sides=(1, 1, -1, -1)):
    """A jigsaw piece of side s at (x, y); sides are top, right, bottom, left:
    1 a knob out, -1 a hole in, 0 flat."""
    k = s * 0.18  # knob height

    def edge(x0, y0, x1, y1, d):
        # Walks from (x0, y0) to (x1, y1); the knob bulges to the left of the
        # direction of travel when d is 1.
        dx, dy = (x1 - x0) / s, (y1 - y0) / s
        nx, ny = dy, -dx  # left normal in screen coordinates
        if d == 0:
            return f"L{f(x1)},{f(y1)}"

        def p(t, n):
            return f"{f(x0 + dx * s * t + nx * n * d)},{f(y0 + dy * s * t + ny * n * d)}"
        return (
            f"L{p(0.36, 0)} C{p(0.42, 0)} {p(0.40, k * 0.35)} {p(0.36, k * 0.55)} "
            f"C{p(0.30, k * 0.95)} {p(0.42, k * 1.35)} {p(0.50, k * 1.35)} "
            f"C{p(0.58, k * 1.35)} {p(0.70, k * 0.95)} {p(0.64, k * 0.55)} "
            f"C{p(0.60, k * 0.35)} {p(0.58, 0)} {p(0.64, 0)} L{f(x1)},{f(y1)}"
        )
    t, r, b, l = sides
    return (
        f"M{f(x)},{f(y)} "
        + edge(x, y, x + s, y, t)
        + edge(x + s, y, x + s, y + s, r)
        + edge(x + s, y + s, x, y + s, b)
        + edge(x, y + s, x, y, l)
        + "Z"
    )


def icon(name, cx, cy, size, colour, width=None):
    """Line icons on a size x size box centred at (cx, cy)."""
    s = size
    w = width or max(1.5, s / 10)
    x0, y0 = cx - s / 2, cy - s / 2
    st = f'fill="none" stroke="{colour}" stroke-width="{f(w)}" stroke-linecap="round" stroke-linejoin="round"'
    if name == "up":
        return f'<path d="M{f(cx - s * .35)},{f(cy + s * .18)} L{f(cx)},{f(cy - s * .2)} L{f(cx + s * .35)},{f(cy + s * .18)}" {st}/>'
    if name == "down":
        return f'<path d="M{f(cx - s * .35)},{f(cy - s * .18)} L{f(cx)},{f(cy + s * .2)} L{f(cx + s * .35)},{f(cy - s * .18)}" {st}/>'
    if name == "left":
        return f'<path d="M{f(cx + s * .18)},{f(cy - s * .35)} L{f(cx - s * .2)},{f(cy)} L{f(cx + s * .18)},{f(cy + s * .35)}" {st}/>'
    if name == "right":
        return f'<path d="M{f(cx - s * .18)},{f(cy - s * .35)} L{f(cx + s * .2)},{f(cy)} L{f(cx - s * .18)},{f(cy + s * .35)}" {st}/>'
    if name == "tri_up":
        return f'<path d="M{f(cx - s * .4)},{f(cy + s * .25)} L{f(cx)},{f(cy - s * .3)} L{f(cx + s * .4)},{f(cy + s * .25)} Z" fill="{colour}"/>'
    if name == "tri_down":
        return f'<path d="M{f(cx - s * .4)},{f(cy - s * .25)} L{f(cx)},{f(cy + s * .3)} L{f(cx + s * .4)},{f(cy - s * .25)} Z" fill="{colour}"/>'
    if name == "pause":
        bw = s * 0.22
        return rect(cx - s * .3, y0 + s * .15, bw, s * .7, 1.5, fill=colour) + rect(cx + s * .3 - bw, y0 + s * .15, bw, s * .7, 1.5, fill=colour)
    if name == "play":
        return f'<path d="M{f(cx - s * .28)},{f(y0 + s * .12)} L{f(cx + s * .38)},{f(cy)} L{f(cx - s * .28)},{f(y0 + s * .88)} Z" fill="{colour}" stroke="{colour}" stroke-width="1.5" stroke-linejoin="round"/>'
    if name == "close":
        d = s * 0.3
        return f'<path d="M{f(cx - d)},{f(cy - d)} L{f(cx + d)},{f(cy + d)} M{f(cx + d)},{f(cy - d)} L{f(cx - d)},{f(cy + d)}" {st}/>'
    if name == "tick":
        return f'<path d="M{f(x0 + s * .15)},{f(y0 + s * .55)} L{f(x0 + s * .42)},{f(y0 + s * .8)} L{f(x0 + s * .88)},{f(y0 + s * .2)}" {st}/>'
    if name == "clock":
        r = s * 0.42
        return (circle(cx, cy, r, fill="none", stroke=colour, stroke_width=f(w))
                + f'<path d="M{f(cx)},{f(cy - r * .6)} L{f(cx)},{f(cy)} L{f(cx + r * .45)},{f(cy + r * .25)}" {st}/>')
    if name == "grid":
        g = s * 0.36
        gap = s * 0.08
        out = ""
        for i in (0, 1):
            for j in (0, 1):
                out += rect(cx - g - gap / 2 + i * (g + gap), cy - g - gap / 2 + j * (g + gap), g, g, 1.5, fill=colour)
        return out
    if name == "gear":
        out = ""
        import math
        r1, r2, n = s * 0.44, s * 0.32, 8
        pts = []
        for i in range(n * 2):
            a = math.pi * 2 * i / (n * 2)
            for da, rr in ((-0.17, r1 if i % 2 == 0 else r2), (0.17, r1 if i % 2 == 0 else r2)):
                pts.append(f"{f(cx + rr * math.cos(a + da))},{f(cy + rr * math.sin(a + da))}")
        out += f'<path d="M{" L".join(pts)} Z" fill="{colour}"/>'
        out += circle(cx, cy, s * 0.13, fill="#fff", fill_opacity="0")
        return out + circle(cx, cy, s * 0.12, fill=P.PAPER)
    if name == "save":
        return (f'<path d="M{f(x0 + s * .15)},{f(y0 + s * .55)} V{f(y0 + s * .85)} H{f(x0 + s * .85)} V{f(y0 + s * .55)}" {st}/>'
                f'<path d="M{f(cx)},{f(y0 + s * .12)} V{f(y0 + s * .62)} M{f(cx - s * .2)},{f(y0 + s * .42)} L{f(cx)},{f(y0 + s * .62)} L{f(cx + s * .2)},{f(y0 + s * .42)}" {st}/>')
    if name == "edges":
        # A 4 x 4 grid of pieces with only the border ones laid.
        c = s * 0.19
        g = s * 0.045
        out = ""
        for i in range(4):
            for j in range(4):
                x = x0 + s * 0.09 + i * (c + g)
                y = y0 + s * 0.09 + j * (c + g)
                if i in (0, 3) or j in (0, 3):
                    out += rect(x, y, c, c, 1, fill=colour)
                else:
                    out += rect(x + 0.5, y + 0.5, c - 1, c - 1, 1, fill="none", stroke=colour, stroke_width=0.8, stroke_opacity="0.5")
        return out
    if name == "picture":
        return (rect(x0 + s * .08, y0 + s * .16, s * .84, s * .68, 2, fill="none", stroke=colour, stroke_width=f(w))
                + f'<path d="M{f(x0 + s * .14)},{f(y0 + s * .78)} L{f(x0 + s * .4)},{f(y0 + s * .48)} L{f(x0 + s * .58)},{f(y0 + s * .66)} L{f(x0 + s * .7)},{f(y0 + s * .54)} L{f(x0 + s * .86)},{f(y0 + s * .78)} Z" fill="{colour}"/>'
                + circle(x0 + s * .7, y0 + s * .34, s * .08, fill=colour))
    if name == "door":
        return (f'<path d="M{f(x0 + s * .6)},{f(y0 + s * .12)} H{f(x0 + s * .2)} V{f(y0 + s * .88)} H{f(x0 + s * .6)}" {st}/>'
                f'<path d="M{f(x0 + s * .45)},{f(cy)} H{f(x0 + s * .92)} M{f(x0 + s * .76)},{f(cy - s * .16)} L{f(x0 + s * .92)},{f(cy)} L{f(x0 + s * .76)},{f(cy + s * .16)}" {st}/>')
    if name == "info":
        return (circle(cx, cy - s * .26, s * .09, fill=colour)
                + rect(cx - s * .08, cy - s * .08, s * .16, s * .44, 1, fill=colour))
    if name == "resize":
        d = s * 0.3
        return (f'<path d="M{f(cx - d)},{f(cy + d)} L{f(cx + d)},{f(cy - d)} M{f(cx + d - s * .22)},{f(cy - d)} H{f(cx + d)} V{f(cy - d + s * .22)} '
                f'M{f(cx - d)},{f(cy + d - s * .22)} V{f(cy + d)} H{f(cx - d + s * .22)}" {st}/>')
    if name == "speaker":
        return (f'<path d="M{f(x0 + s * .12)},{f(y0 + s * .38)} H{f(x0 + s * .3)} L{f(x0 + s * .52)},{f(y0 + s * .18)} V{f(y0 + s * .82)} L{f(x0 + s * .3)},{f(y0 + s * .62)} H{f(x0 + s * .12)} Z" fill="{colour}"/>')
    if name == "star":
        import math
        pts = []
        for i in range(10):
            r = s * (0.5 if i % 2 == 0 else 0.2)
            a = -math.pi / 2 + i * math.pi / 5
            pts.append(f"{f(cx + r * math.cos(a))},{f(cy + r * math.sin(a))}")
        return f'<path d="M{" L".join(pts)} Z" fill="{colour}"/>'
    raise ValueError(name)
