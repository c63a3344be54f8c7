# SPDX-License-Identifier: CC0-1.0
"""The table's patterns: translucent textures laid over the table colour,
so that each suits every colour. Pattern 4 is "none" and has no tile."""

import svg as S
from svg import rect, path

NAMES = {1: "felt", 2: "linen", 3: "planks", 5: "quilt"}


def tile(doc, n, size):
    """The body of one seamless size x size tile of pattern n."""
    t = (size, size)
    if n == 1:
        dark = S.noise_filter(doc, "p1d", 64 / size, 64 / size, 3, 41, "#000000", 0.55, -0.2, t)
        light = S.noise_filter(doc, "p1l", 32 / size, 32 / size, 2, 43, "#ffffff", 0.4, -0.17, t)
        return rect(0, 0, size, size, fill="#fff", filter=dark) + rect(0, 0, size, size, fill="#fff", filter=light)
    if n == 2:
        out = ""
        for i in range(0, size, 4):
            out += rect(0, i, size, 1.5, fill="#000000", fill_opacity="0.10")
            out += rect(i, 0, 1.5, size, fill="#ffffff", fill_opacity="0.08")
        out += rect(0, 0, size, size, fill="#fff", filter=S.noise_filter(doc, "p2n", 4 / size, 32 / size, 2, 47, "#000000", 0.35, -0.15, t))
        return out
    if n == 3:
        plank = size // 4
        grain = S.noise_filter(doc, "p3g", 1 / size, 16 / size, 4, 53, "#000000", 0.8, -0.3, t)
        out = rect(0, 0, size, size, fill="#fff", filter=grain)
        for i in range(4):
            y = i * plank
            out += rect(0, y, size, 1, fill="#000000", fill_opacity="0.35")
            out += rect(0, y + 1, size, 1, fill="#ffffff", fill_opacity="0.12")
            joint = (i * 37) % size
            out += rect(joint, y, 1, plank, fill="#000000", fill_opacity="0.3")
        return out
    if n == 5:
        step = size // 4
        out = ""
        for k in range(-size, 2 * size, step):
            out += path(f"M{k},0 L{k + size},{size}", stroke="#000000", stroke_opacity="0.16", stroke_width=1.5)
            out += path(f"M{k + 1.5},0 L{k + 1.5 + size},{size}", stroke="#ffffff", stroke_opacity="0.10", stroke_width=1)
            out += path(f"M{k},{size} L{k + size},0", stroke="#000000", stroke_opacity="0.16", stroke_width=1.5)
            out += path(f"M{k + 1.5},{size} L{k + 1.5 + size},0", stroke="#ffffff", stroke_opacity="0.10", stroke_width=1)
        for i in range(4):
            for j in range(4):
                out += S.circle(i * step, j * step, 1.6, fill="#ffffff", fill_opacity="0.35")
                out += S.circle(i * step, j * step, 1.6, fill="none", stroke="#000000", stroke_opacity="0.2", stroke_width=0.6)
        return out
    raise ValueError(n)


def swatch(doc, n, x, y, s, scale=0.5):
    """A square of pattern n at (x, y), shown at half size."""
    key = f"pat{n}"
    size = 128
    doc.define(key, f'<pattern id="{key}" width="{size}" height="{size}" patternUnits="userSpaceOnUse" '
                    f'patternTransform="translate({x},{y}) scale({scale})">{tile(doc, n, size)}</pattern>')
    return rect(x, y, s, s, fill=f"url(#{key})")
