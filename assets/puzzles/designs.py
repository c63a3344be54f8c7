# SPDX-License-Identifier: CC0-1.0
"""Puzzle pictures of the category Patterns, drawn from fixed seeds."""

import math

from draw import Canvas, W, H, mix, jitter, rect, circle, poly, path


def stained_glass():
    c = Canvas(505)
    rnd = c.rnd
    # Cells of a Voronoi diagram, each cut from the frame by half-planes.
    seeds = []
    for i in range(150):
        seeds.append((rnd.uniform(-40, W + 40), rnd.uniform(-40, H + 40)))
    cx0, cy0 = W / 2, H / 2
    for i in range(24):
        a = 2 * math.pi * i / 24
        for r in (120, 250):
            seeds.append((cx0 + r * math.cos(a + r), cy0 + r * math.sin(a + r)))
    palette = ["#1f4e9c", "#2a6fc0", "#c8302a", "#e0a020", "#2e8a4a", "#7a2e8a", "#e06a20", "#3aa0b8", "#a01e4a", "#f0d060"]

    def clip_poly(pts, a, b, cc):
        out = []
        n = len(pts)
        for i in range(n):
            p, q = pts[i], pts[(i + 1) % n]
            fp = a * p[0] + b * p[1] - cc
            fq = a * q[0] + b * q[1] - cc
            if fp <= 0:
                out.append(p)
            if (fp < 0) != (fq < 0) and fp != fq:
                t = fp / (fp - fq)
                out.append((p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])))
        return out

    c.rect(0, 0, W, H, "#1a1410")
    cells = []
    for i, (sx, sy) in enumerate(seeds):
        pts = [(-50, -50), (W + 50, -50), (W + 50, H + 50), (-50, H + 50)]
        for j, (tx, ty) in enumerate(seeds):
            if i == j or abs(tx - sx) > 400 or abs(ty - sy) > 400:
                continue
            a, b = tx - sx, ty - sy
            cc = (tx * tx + ty * ty - sx * sx - sy * sy) / 2
            pts = clip_poly(pts, a, b, cc)
            if not pts:
                break
        if len(pts) >= 3:
            cells.append((sx, sy, pts))
    for sx, sy, pts in cells:
        d = math.hypot(sx - cx0, sy - cy0)
        ring = int(d / 130)
        col = palette[(ring * 3 + (0 if d < 300 else rnd.randint(0, 9))) % len(palette)]
        col = jitter(rnd, col, 14)
        # shrink the cell towards its seed: the lead between the panes
        inner = [(sx + (x - sx) * 0.94, sy + (y - sy) * 0.94) for x, y in pts]
        g = c.radial([(0, mix(col, "#ffffff", 0.25)), (1, mix(col, "#000000", 0.2))], cx=0.4, cy=0.35, r=0.8)
        c.poly(inner, g)
        c.poly(inner, "none", stroke="#2a2018", stroke_width=5, stroke_linejoin="round")
    # A rose window in the middle.
    for k in range(12):
        a = 2 * math.pi * k / 12
        x, y = cx0 + 70 * math.cos(a), cy0 + 70 * math.sin(a)
        c.circle(x, y, 34, mix("#e0a020", "#ffffff", 0.2), stroke="#2a2018", stroke_width=5)
    c.circle(cx0, cy0, 48, "#c8302a", stroke="#2a2018", stroke_width=6)
    c.circle(cx0, cy0, 18, "#f0d060", stroke="#2a2018", stroke_width=4)
    glass = c.noise(0.02, 3, 11, "#ffffff", 0.6, -0.3)
    c.rect(0, 0, W, H, "#fff", filter=glass)
    c.add(f'<rect width="{W}" height="{H}" fill="{c.radial([(0, "#fff6d0", 0.2), (1, "#000000", 0.3)], r=0.8)}"/>')
    c.rect(0, 0, W, H, "none", stroke="#2a2018", stroke_width=24)
    c.grain(0.05, 13)
    return c.svg()


def patchwork_quilt():
    c = Canvas(606)
    rnd = c.rnd
    cols, rows = 8, 6
    bw, bh = W / cols, H / rows
    fabrics = ["#c8553d", "#e9b949", "#5f9e7a", "#3e6fa8", "#f2e8d5", "#9c5a8a", "#e07a5f", "#81b29a", "#3d405b", "#f4a261"]
    c.rect(0, 0, W, H, "#f2e8d5")
    kinds = ["stripes", "dots", "check", "triangles", "star", "flower", "rings", "zigzag"]
    for j in range(rows):
        for i in range(cols):
            x, y = i * bw, j * bh
            a, b = rnd.sample(fabrics, 2)
            kind = kinds[(i * 3 + j * 5 + rnd.randint(0, 1)) % len(kinds)]
            cl = c.clip(rect(x, y, bw, bh, "#fff"))
            g = rect(x, y, bw, bh, a)
            if kind == "stripes":
                for k in range(-8, 16):
                    g += path(f"M{x + k * 16},{y} l{bh},{bh}", stroke=b, stroke_width=7)
            elif kind == "dots":
                for yy in range(8, int(bh), 20):
                    for xx in range(8 + (yy // 20 % 2) * 10, int(bw), 20):
                        g += circle(x + xx, y + yy, 4.5, b)
            elif kind == "check":
                for yy in range(0, int(bh) + 20, 20):
                    for xx in range(0, int(bw) + 20, 20):
                        if (xx // 20 + yy // 20) % 2 == 0:
                            g += rect(x + xx, y + yy, 20, 20, b, opacity="0.8")
            elif kind == "triangles":
                s = bw / 4
                for yy in range(4):
                    for xx in range(4):
                        px, py = x + xx * s, y + yy * bh / 4
                        g += poly([(px, py), (px + s, py), (px, py + bh / 4)], b)
            elif kind == "star":
                mx, my = x + bw / 2, y + bh / 2
                pts = []
                for k in range(16):
                    r = (bh * 0.45) if k % 2 == 0 else (bh * 0.2)
                    ang = -math.pi / 2 + k * math.pi / 8
                    pts.append((mx + r * math.cos(ang), my + r * math.sin(ang)))
                g += poly(pts, b)
                g += circle(mx, my, bh * 0.1, a)
            elif kind == "flower":
                mx, my = x + bw / 2, y + bh / 2
                for k in range(6):
                    ang = k * math.pi / 3
                    g += f'<ellipse cx="{mx + 30 * math.cos(ang):.1f}" cy="{my + 30 * math.sin(ang):.1f}" rx="26" ry="14" fill="{b}" transform="rotate({k * 60} {mx + 30 * math.cos(ang):.1f} {my + 30 * math.sin(ang):.1f})"/>'
                g += circle(mx, my, 16, "#e9b949" if b != "#e9b949" else "#c8553d")
                for yy in (12, bh - 12):
                    for xx in range(12, int(bw), 24):
                        g += circle(x + xx, y + yy, 3, b)
            elif kind == "rings":
                mx, my = x + bw / 2, y + bh / 2
                for r in range(70, 0, -14):
                    g += circle(mx, my, r, b if (r // 14) % 2 else a)
            elif kind == "zigzag":
                for yy in range(-10, int(bh) + 20, 22):
                    d = f"M{x},{y + yy}"
                    for xx in range(0, int(bw) + 20, 20):
                        d += f" L{x + xx + 10},{y + yy + (10 if (xx // 20) % 2 == 0 else -10)}"
                    g += path(d, stroke=b, stroke_width=6)
            c.add(f'<g clip-path="{cl}">{g}</g>')
            # Fabric weave and stitching.
            c.rect(x + 6, y + 6, bw - 12, bh - 12, "none", stroke="#fdf6e3", stroke_width=2, stroke_dasharray="7 5", opacity="0.8")
            c.rect(x, y, bw, bh, "none", stroke=mix(a, "#000000", 0.35), stroke_width=2)
    weave = c.noise(0.6, 2, 17, "#000000", 0.35, -0.1, stretch=0.1)
    c.rect(0, 0, W, H, "#fff", filter=weave)
    c.grain(0.06, 19)
    c.vignette(0.22)
    return c.svg()


def mosaic_tiles():
    c = Canvas(707)
    rnd = c.rnd
    s = 160
    c.rect(0, 0, W, H, "#efe6d2")
    ox, oy = W / 2, H / 2
    stars = ["#1d4f91", "#2a6db0", "#1f7a8c", "#2f8f6a", "#7a3f8f", "#a8453a"]
    fills = ["#e9b949", "#f2d28a", "#e98a4a", "#f0c060"]
    crosses = ["#3f8a6a", "#2f6f8a", "#8a5a2f", "#5a7a3a"]
    for j in range(-1, H // s + 2):
        for i in range(-1, W // s + 2):
            cx, cy = i * s, j * s
            ring = int(math.hypot(cx - ox, cy - oy) / 150)
            quarter = (cx >= ox) + 2 * (cy >= oy)
            pts = []
            for k in range(16):
                r = s * (0.42 if k % 2 == 0 else 0.27)
                a = k * math.pi / 8 + math.pi / 8
                pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
            col = stars[(ring + quarter) % len(stars)]
            c.poly(pts, jitter(rnd, col, 8), stroke="#f7f1e3", stroke_width=4)
            inner = [(cx + (x - cx) * 0.55, cy + (y - cy) * 0.55) for x, y in pts]
            c.poly(inner, jitter(rnd, fills[(ring + i) % len(fills)], 10), stroke="#f7f1e3", stroke_width=3)
            c.circle(cx, cy, s * 0.08, jitter(rnd, "#c8553d", 10), stroke="#f7f1e3", stroke_width=2)
            mx, my = cx + s / 2, cy + s / 2
            arm = s * 0.2
            cross = [(mx - arm / 2, my - s * 0.34), (mx + arm / 2, my - s * 0.34), (mx + arm / 2, my - arm / 2), (mx + s * 0.34, my - arm / 2),
                     (mx + s * 0.34, my + arm / 2), (mx + arm / 2, my + arm / 2), (mx + arm / 2, my + s * 0.34), (mx - arm / 2, my + s * 0.34),
                     (mx - arm / 2, my + arm / 2), (mx - s * 0.34, my + arm / 2), (mx - s * 0.34, my - arm / 2), (mx - arm / 2, my - arm / 2)]
            c.poly(cross, jitter(rnd, crosses[(ring + j) % len(crosses)], 10), stroke="#f7f1e3", stroke_width=3)
            c.circle(mx, my, s * 0.06, "#efe6d2")
            # Small terracotta diamonds fill the gaps.
            for dx, dy in ((s / 2, 0), (0, s / 2)):
                px, py = cx + dx, cy + dy
                d = s * 0.09
                c.poly([(px, py - d), (px + d, py), (px, py + d), (px - d, py)], jitter(rnd, "#c8553d", 12))
    # A rosette in the middle of the floor.
    for r, col in ((200, "#f7f1e3"), (188, "#1d4f91"), (150, "#e9b949"), (110, "#c8553d"), (70, "#2f8f6a"), (34, "#f7f1e3")):
        c.circle(ox, oy, r, col, stroke="#f7f1e3", stroke_width=4)
    for k in range(16):
        a = 2 * math.pi * k / 16
        c.circle(ox + 169 * math.cos(a), oy + 169 * math.sin(a), 12, "#f7f1e3")
        c.circle(ox + 130 * math.cos(a + 0.2), oy + 130 * math.sin(a + 0.2), 8, "#1d4f91")
    # A border band of half tiles.
    band = 46
    for side in range(4):
        if side < 2:
            y0 = 0 if side == 0 else H - band
            c.rect(0, y0, W, band, "#7a3f2a")
            for x in range(0, W, 40):
                c.poly([(x, y0 + band / 2), (x + 20, y0 + 6), (x + 40, y0 + band / 2), (x + 20, y0 + band - 6)], "#e9b949", stroke="#f7f1e3", stroke_width=2)
        else:
            x0 = 0 if side == 2 else W - band
            c.rect(x0, 0, band, H, "#7a3f2a")
            for y in range(0, H, 40):
                c.poly([(x0 + band / 2, y), (x0 + 6, y + 20), (x0 + band / 2, y + 40), (x0 + band - 6, y + 20)], "#e9b949", stroke="#f7f1e3", stroke_width=2)
    # Glaze: each tile catches the light a little differently.
    glaze = c.noise(0.012, 3, 23, "#ffffff", 0.7, -0.28)
    c.rect(0, 0, W, H, "#fff", filter=glaze)
    c.grain(0.05, 29)
    c.vignette(0.2)
    return c.svg()


def kaleidoscope():
    c = Canvas(808)
    rnd = c.rnd
    cx, cy = W / 2, H / 2
    c.rect(0, 0, W, H, c.radial([(0, "#2a1e4a"), (1, "#0e0a1e")], r=0.8))
    # Scattered stars in the corners.
    for _ in range(240):
        x, y = rnd.uniform(0, W), rnd.uniform(0, H)
        if math.hypot(x - cx, y - cy) > 470:
            c.circle(x, y, rnd.uniform(0.8, 2.4), rnd.choice(["#f7e9b0", "#a8c8f0", "#f0b0c8"]), opacity=f"{rnd.uniform(0.4, 1):.2f}")
    colours = ["#e94f64", "#f2a541", "#f7d154", "#59c3a8", "#3d8fd1", "#8a5fd0", "#f07ab0"]
    bands = ["#3a2466", "#24365e", "#41245a", "#1f3f55", "#3b2a60", "#2c2450", "#4a2a58"]
    for i, r in enumerate((500, 430, 370, 310, 250, 190, 130)):
        c.circle(cx, cy, r, bands[i % len(bands)])
        for k in range(60):
            a = 2 * math.pi * k / 60 + i * 0.05
            c.path(f"M{cx + (r - 60) * math.cos(a):.1f},{cy + (r - 60) * math.sin(a):.1f} L{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}",
                   stroke="#ffffff", stroke_width=1, opacity="0.08")
    n = 12
    rings = [(460, 60), (400, 50), (340, 56), (280, 48), (220, 44), (160, 40), (100, 36)]
    for ri, (r, size) in enumerate(rings):
        col = colours[ri % len(colours)]
        col2 = colours[(ri + 3) % len(colours)]
        k = n * (2 if ri < 3 else 1)
        for i in range(k):
            a = 2 * math.pi * i / k + (math.pi / k if ri % 2 else 0)
            x, y = cx + r * math.cos(a), cy + r * math.sin(a)
            rot = math.degrees(a) + 90
            kind = ri % 3
            if kind == 0:
                shape = f'<ellipse cx="0" cy="0" rx="{size * 0.32:.1f}" ry="{size * 0.62:.1f}" fill="{col}"/>' + \
                        f'<ellipse cx="0" cy="{size * 0.12:.1f}" rx="{size * 0.16:.1f}" ry="{size * 0.3:.1f}" fill="{col2}"/>'
            elif kind == 1:
                shape = f'<path d="M0,{-size * 0.6:.1f} L{size * 0.4:.1f},0 L0,{size * 0.6:.1f} L{-size * 0.4:.1f},0 Z" fill="{col}"/>' + \
                        circle(0, 0, size * 0.14, col2)
            else:
                shape = circle(0, 0, size * 0.38, col) + circle(0, 0, size * 0.22, col2) + circle(0, 0, size * 0.08, "#fff6e0")
            c.add(f'<g transform="translate({x:.1f},{y:.1f}) rotate({rot:.1f})">{shape}</g>')
        c.circle(cx, cy, r - size * 0.75, "none", stroke=mix(col, "#ffffff", 0.3), stroke_width=2, opacity="0.6")
        for i in range(k * 2):
            a = 2 * math.pi * i / (k * 2)
            rr = r - size * 0.75
            c.circle(cx + rr * math.cos(a), cy + rr * math.sin(a), 2.5, "#fff6e0", opacity="0.8")
    for i in range(24):
        a = 2 * math.pi * i / 24
        c.path(f"M{cx},{cy} L{cx + 60 * math.cos(a):.1f},{cy + 60 * math.sin(a):.1f}", stroke="#f7d154", stroke_width=3)
    c.circle(cx, cy, 26, "#e94f64", stroke="#f7d154", stroke_width=4)
    # Corner fans echo the rose.
    for (qx, qy) in ((0, 0), (W, 0), (0, H), (W, H)):
        for r, col in ((220, "#3d8fd1"), (170, "#8a5fd0"), (120, "#e94f64"), (70, "#f7d154")):
            c.circle(qx, qy, r, col, opacity="0.85")
            for i in range(9):
                a = math.pi / 2 * i / 8
                sx = -1 if qx else 1
                sy = -1 if qy else 1
                c.circle(qx + sx * (r - 14) * math.cos(a), qy + sy * (r - 14) * math.sin(a), 5, "#fff6e0", opacity="0.7")
    c.grain(0.05, 31)
    return c.svg()


def honeycomb():
    c = Canvas(909_2)
    rnd = c.rnd
    r = 46
    dx, dy = r * math.sqrt(3), r * 1.5
    c.rect(0, 0, W, H, "#3a2410")
    hues = ["#f2b134", "#e8962a", "#f7cf5a", "#d87a22", "#f9e08a", "#c8641e"]
    for j in range(-1, int(H / dy) + 2):
        for i in range(-1, int(W / dx) + 2):
            x = i * dx + (dx / 2 if j % 2 else 0)
            y = j * dy
            # Honey deepens towards the lower right; some cells are sealed
            # with wax, some hold a bee.
            t = (x / W + y / H) / 2
            base = mix(hues[(i * 7 + j * 3) % len(hues)], "#8a3a10", t * 0.6)
            pts = [(x + r * 0.92 * math.cos(math.pi / 6 + k * math.pi / 3), y + r * 0.92 * math.sin(math.pi / 6 + k * math.pi / 3)) for k in range(6)]
            kind = rnd.random()
            if kind < 0.18:
                c.poly(pts, "#f7e6b0", stroke="#c8a040", stroke_width=3)
                c.poly([(x + (px - x) * 0.55, y + (py - y) * 0.55) for px, py in pts], "#fff2c8", opacity="0.7")
            else:
                c.poly(pts, c.radial([(0, mix(base, "#ffffff", 0.35)), (1, base)], cx=0.4, cy=0.35))
                c.circle(x - r * 0.25, y - r * 0.28, r * 0.16, "#ffffff", opacity="0.35")
            c.poly(pts, "none", stroke="#5a3414", stroke_width=4)
    for _ in range(9):
        bx, by = rnd.uniform(80, W - 80), rnd.uniform(80, H - 80)
        ang = rnd.uniform(-40, 40)
        g = (f'<ellipse cx="-10" cy="-22" rx="20" ry="12" fill="#eef6fa" opacity="0.85" transform="rotate(-30 -10 -22)"/>'
             f'<ellipse cx="12" cy="-22" rx="20" ry="12" fill="#eef6fa" opacity="0.85" transform="rotate(30 12 -22)"/>'
             f'<ellipse cx="0" cy="0" rx="30" ry="20" fill="#f2c230"/>'
             f'<rect x="-12" y="-19" width="8" height="38" fill="#2a1a0e"/><rect x="6" y="-18" width="8" height="36" fill="#2a1a0e"/>'
             f'<circle cx="30" cy="0" r="12" fill="#2a1a0e"/><circle cx="34" cy="-4" r="3" fill="#ffffff"/>'
             f'<path d="M-30,0 L-40,0" stroke="#2a1a0e" stroke-width="4"/>')
        c.add(f'<g transform="translate({bx:.0f},{by:.0f}) rotate({ang:.0f})">{g}</g>')
    c.grain(0.05, 17)
    c.vignette(0.3)
    return c.svg()
