# SPDX-License-Identifier: CC0-1.0
"""Puzzle pictures of the category Landscapes, drawn from fixed seeds."""

import math

from draw import Canvas, W, H, hill, ridge, smooth_path, cloud, round_tree, pine, house, mix, jitter, rect, circle, poly


def harbour_dusk():
    c = Canvas(101)
    rnd = c.rnd
    horizon = 560
    c.rect(0, 0, W, horizon + 2, c.linear([(0, "#1d2452"), (0.35, "#5b3d78"), (0.62, "#c8607a"), (0.85, "#f2a65e"), (1, "#ffd08a")]))
    # Stars in the high sky, a sun low over the sea.
    for _ in range(70):
        c.circle(rnd.uniform(0, W), rnd.uniform(0, 190), rnd.uniform(0.6, 1.6), "#ffffff", opacity=f"{rnd.uniform(0.3, 0.9):.2f}")
    c.circle(760, horizon - 70, 130, c.radial([(0, "#fff1c2", 0.9), (1, "#ffb060", 0)]))
    c.circle(760, horizon - 70, 46, "#ffe6a8")
    for i in range(6):
        cloud(c, rnd.uniform(60, W - 60), rnd.uniform(150, 380), rnd.uniform(60, 120),
              fill=mix("#f4a3a0", "#ffd9a8", rnd.random()), shade=mix("#8a5a8c", "#c07a8a", rnd.random()), opacity=0.8)
    # Distant hills.
    hill(c, ridge(rnd, -40, W + 40, horizon - 60, 40, 60), horizon + 2, "#7a4f7e")
    hill(c, ridge(rnd, -40, W + 40, horizon - 20, 26, 50), horizon + 2, "#5e3d68")
    # The sea, with the sun's path on it.
    c.rect(0, horizon, W, H - horizon, c.linear([(0, "#6a4f86"), (0.3, "#3d3d72"), (1, "#1a2048")]))
    for i in range(420):
        y = horizon + 4 + (rnd.random() ** 1.6) * (H - horizon)
        spread = 40 + (y - horizon) * 0.55
        x = 760 + rnd.gauss(0, spread * 0.5)
        w = rnd.uniform(10, 40) * (0.5 + (y - horizon) / 300)
        col = rnd.choice(["#ffd08a", "#ffb36b", "#ff9a76", "#f7c6a0"])
        c.rect(x - w / 2, y, w, rnd.uniform(1.5, 3.5), col, opacity=f"{rnd.uniform(0.4, 0.9):.2f}")
    for i in range(260):
        y = horizon + 6 + rnd.random() * (H - horizon)
        x = rnd.uniform(0, W)
        c.rect(x, y, rnd.uniform(12, 50), 2, "#9aa0d8", opacity=f"{rnd.uniform(0.15, 0.4):.2f}")
    # The headland with its lighthouse, on the left.
    c.path(smooth_path([(-20, 470), (80, 440), (190, 470), (300, 540), (360, 600), (420, 700), (380, 820), (-20, 860)], True), "#2e2440")
    c.path(smooth_path([(-20, 500), (90, 470), (200, 500), (290, 560), (330, 640), (300, 760), (-20, 800)], True), "#3b2f52")
    lx, ly = 150, 458
    c.poly([(lx - 22, ly), (lx - 14, ly - 170), (lx + 14, ly - 170), (lx + 22, ly)], "#f1e6d4")
    for k in range(3):
        y0 = ly - 30 - k * 50
        c.poly([(lx - 21 + k * 2.6, y0), (lx - 19.5 + k * 2.8, y0 - 22), (lx + 19.5 - k * 2.8, y0 - 22), (lx + 21 - k * 2.6, y0)], "#c0463a")
    c.rect(lx - 18, ly - 196, 36, 26, "#ffe9a0")
    c.poly([(lx - 24, ly - 196), (lx, ly - 222), (lx + 24, ly - 196)], "#3a2b40")
    c.poly([(lx + 18, ly - 190), (W * 0.55, ly - 300), (W * 0.55, ly - 200)], c.linear([(0, "#fff3c0", 0.55), (1, "#fff3c0", 0)], 0, 0, 1, 0))
    # The town on the right hill, windows lit.
    c.path(smooth_path([(820, 600), (900, 520), (1010, 470), (1140, 440), (1300, 430), (1300, 640), (820, 640)], True), "#3b2f52")
    xs = 880
    while xs < W:
        w = rnd.uniform(46, 72)
        hgt = rnd.uniform(50, 90)
        base = 620 - max(0, (xs - 820)) * 0.12
        wall = rnd.choice(["#e8c9a0", "#d9a27a", "#f0dcc0", "#c98e74", "#b9a3c9"])
        roof = rnd.choice(["#7a3b3b", "#5a3a5e", "#8a4a2e"])
        house(c, xs, base, w, hgt, mix(wall, "#3b2f52", 0.35), mix(roof, "#1a1030", 0.3), lit=True, windows="#ffd877")
        xs += w + rnd.uniform(4, 14)
    # Quay with bollards and boats.
    c.rect(700, 640, W - 700, 26, "#4a3a4e")
    c.rect(700, 640, W - 700, 5, "#6a5a6e")
    for x in range(720, W, 70):
        c.rect(x, 626, 10, 16, "#2a2030")
    boat_cols = ["#c8453a", "#e7b84a", "#3e7fb4", "#f3efe6", "#4e9a6a", "#d07a3a"]
    for i, (bx, by, s) in enumerate([(430, 690, 1.0), (560, 760, 1.25), (760, 720, 1.1), (980, 800, 1.5), (260, 860, 1.6), (1150, 700, 0.9)]):
        hull = boat_cols[i % len(boat_cols)]
        w = 120 * s
        c.path(f"M{bx - w / 2},{by} Q{bx},{by + 36 * s} {bx + w / 2},{by} Z", mix(hull, "#000000", 0.25))
        c.path(f"M{bx - w / 2},{by} L{bx + w / 2},{by} L{bx + w * 0.42},{by + 8 * s} L{bx - w * 0.42},{by + 8 * s} Z", hull)
        c.rect(bx - 2 * s, by - 150 * s, 4 * s, 150 * s, "#2a2030")
        sail = rnd.choice(["#f7efe0", "#f2d9b0", "#e9a98c", "#dfe6f2"])
        c.poly([(bx + 4 * s, by - 146 * s), (bx + 4 * s, by - 12 * s), (bx + 62 * s, by - 12 * s)], sail)
        c.poly([(bx - 4 * s, by - 120 * s), (bx - 4 * s, by - 14 * s), (bx - 48 * s, by - 14 * s)], mix(sail, "#c07a8a", 0.35))
        # Reflection.
        for k in range(4):
            c.rect(bx - w * (0.4 - k * 0.06), by + (14 + k * 9) * s, w * (0.8 - k * 0.12), 3 * s, mix(hull, "#3d3d72", 0.45), opacity="0.55")
        c.rect(bx - 1.5 * s, by + 12 * s, 3 * s, 70 * s, "#2a2030", opacity="0.3")
    for i in range(14):
        x, y = rnd.uniform(200, 1100), rnd.uniform(120, 340)
        s = rnd.uniform(6, 12)
        c.path(f"M{x - s},{y} Q{x - s / 2},{y - s / 2} {x},{y} Q{x + s / 2},{y - s / 2} {x + s},{y}", "none", stroke="#2a2040", stroke_width=2)
    c.grain(0.07, 3)
    c.vignette(0.3)
    return c.svg()


def lavender_fields():
    c = Canvas(202)
    rnd = c.rnd
    horizon = 430
    c.rect(0, 0, W, horizon + 10, c.linear([(0, "#5d8fd0"), (0.7, "#a9c8ea"), (1, "#e6eef2")]))
    for i in range(7):
        cloud(c, rnd.uniform(40, W - 40), rnd.uniform(70, 300), rnd.uniform(70, 130), shade="#c9d6e6")
    hill(c, ridge(rnd, -40, W + 40, horizon - 70, 36, 60), horizon + 20, "#8aa6b8")
    hill(c, ridge(rnd, -40, W + 40, horizon - 30, 28, 50), horizon + 20, "#7f9a5e")
    hill(c, ridge(rnd, -40, W + 40, horizon - 5, 14, 40), horizon + 20, "#98ad5a")
    # Far trees along the edges of fields.
    for i in range(60):
        x = rnd.uniform(0, W)
        round_tree(c, x, horizon + rnd.uniform(-10, 8), rnd.uniform(14, 26), rnd.choice(["#4e6b36", "#5b7a3c", "#41592e"]))
    # A stone farmhouse with cypresses.
    fx, fy = 860, horizon + 20
    c.rect(fx, fy - 80, 170, 80, "#e9d6b4")
    c.rect(fx + 170, fy - 60, 90, 60, "#dcc7a2")
    c.poly([(fx - 10, fy - 80), (fx + 85, fy - 120), (fx + 180, fy - 80)], "#c06a45")
    c.poly([(fx + 165, fy - 60), (fx + 215, fy - 88), (fx + 268, fy - 60)], "#b15e3e")
    for k in range(4):
        c.rect(fx + 16 + k * 40, fy - 62, 16, 20, "#6d5a4a")
        c.rect(fx + 16 + k * 40, fy - 62, 16, 20, "none", stroke="#8a7560", stroke_width=2)
    c.rect(fx + 190, fy - 40, 22, 40, "#7a5a3a")
    for k, x in enumerate((fx - 40, fx - 18, fx + 290, fx + 312, fx + 334)):
        h = rnd.uniform(110, 150)
        c.ellipse(x, fy - h / 2, 12, h / 2, "#2f4a2a")
        c.ellipse(x - 3, fy - h / 2 - 4, 6, h / 2 - 8, "#3f5e34", opacity="0.8")
    # The lavender rows run to a point on the horizon.
    vx, vy = 560, horizon + 6
    rows = 40
    spread = 2600
    ground = c.linear([(0, "#8c9a4e"), (1, "#6a7a3a")])
    c.rect(0, horizon + 14, W, H - horizon - 14, ground)
    for i in range(rows + 1):
        t0 = (i - 0.5) / rows
        t1 = (i + 0.5) / rows
                # each row: a purple wedge, narrower than its slot
        a0 = t0 + (t1 - t0) * 0.14
        a1 = t1 - (t1 - t0) * 0.14
        xa = -spread + a0 * (W + 2 * spread)
        xb = -spread + a1 * (W + 2 * spread)
        col = mix("#7b5fb0", "#9b7fd0", rnd.random())
        c.poly([(vx + (xa - vx) * 0.02, vy + 8), (vx + (xb - vx) * 0.02, vy + 8), (xb, H + 10), (xa, H + 10)], col)
    # Flower texture: dabs, bigger near the viewer.
    for _ in range(7000):
        t = rnd.random()
        y = vy + 12 + (t ** 1.8) * (H - vy)
        k = (y - vy) / (H - vy)
        row = rnd.randint(0, rows)
        tt = (row + rnd.uniform(-0.3, 0.3)) / rows
        x = vx + (-spread + tt * (W + 2 * spread) - vx) * k
        r = 1 + 7 * k
        col = rnd.choice(["#b79be8", "#8e6cc8", "#6d4fa8", "#cdb6f0", "#5b3f94"])
        c.ellipse(x, y, r * 0.7, r * 1.3, col)
    for _ in range(500):
        y = vy + 40 + rnd.random() ** 1.4 * (H - vy)
        k = (y - vy) / (H - vy)
        x = rnd.uniform(0, W)
        c.path(f"M{x},{y} l{rnd.uniform(-3, 3) * k},{-14 * k}", stroke="#5c7a36", stroke_width=max(1, 2 * k))
    # A path of pale earth between two rows in front.
    for i in range(14):
        x, y = rnd.uniform(40, W - 40), rnd.uniform(120, 300)
        s = rnd.uniform(5, 9)
        c.path(f"M{x - s},{y} Q{x - s / 2},{y - s / 2} {x},{y} Q{x + s / 2},{y - s / 2} {x + s},{y}", stroke="#3a4a5a", stroke_width=1.6)
    c.grain(0.06, 5)
    c.vignette(0.25)
    return c.svg()


def mountain_lake():
    c = Canvas(303)
    rnd = c.rnd
    shore = 520
    c.rect(0, 0, W, shore, c.linear([(0, "#4f87c4"), (0.6, "#9fc4e6"), (1, "#e4eef4")]))
    for i in range(5):
        cloud(c, rnd.uniform(60, W - 60), rnd.uniform(60, 200), rnd.uniform(60, 110), shade="#cfdbe8")

    def mountains(base, amp, col, snow, seed_peaks, step):
        pts = [(-40, base)]
        x = -40
        while x < W + 40:
            x += rnd.uniform(step * 0.6, step * 1.3)
            pts.append((x, base - rnd.uniform(amp * 0.45, amp)))
            x += rnd.uniform(step * 0.4, step)
            pts.append((x, base - rnd.uniform(amp * 0.1, amp * 0.4)))
        pts.append((W + 40, base))
        c.poly(pts + [(W + 40, shore + 10), (-40, shore + 10)], col)
        # shaded right faces and snow on the high peaks
        for i in range(1, len(pts) - 1):
            (x0, y0), (x1, y1) = pts[i - 1], pts[i]
            if y1 < y0 and i + 1 < len(pts):
                x2, y2 = pts[i + 1]
                c.poly([(x1, y1), (x2, y2), (x2, base + 20), ((x1 + x2) / 2, base + 20)], mix(col, "#000000", 0.18))
                if snow and base - y1 > amp * 0.62:
                    s = (base - y1) * 0.28
                    c.poly([(x1, y1), (x1 + (x0 - x1) * s / (y0 - y1 + 1e-9) * 1.0, y1 + s),
                            (x1 - 4, y1 + s * 0.7), (x1 + 6, y1 + s * 1.1),
                            (x1 + (x2 - x1) * s / (y2 - y1 + 1e-9), y1 + s)], "#f4f7fb")
        return pts

    start = len(c.parts)
    mountains(shore - 130, 260, "#8696b8", True, 1, 120)
    mountains(shore - 60, 200, "#6a7d9e", True, 2, 100)
    mountains(shore - 10, 120, "#506684", False, 3, 80)
    # Forest on the far shore.
    for row, (y0, col) in enumerate(((shore - 12, "#3c5a44"), (shore, "#2f4d39"), (shore + 10, "#28432f"))):
        x = -20
        while x < W + 20:
            h = rnd.uniform(40, 80) * (1 + row * 0.2)
            pine(c, x, y0 + rnd.uniform(-4, 4), h, jitter(rnd, col, 8))
            x += rnd.uniform(10, 22)
    land = "".join(c.parts[start:])
    del c.parts[start:]
    c.define(f'<g id="land">{land}</g>')
    c.add('<use href="#land"/>')
    # The lake mirrors the land above it.
    lake = c.clip(rect(0, shore + 8, W, H - shore, "#fff"))
    c.rect(0, shore + 8, W, H - shore, c.linear([(0, "#5f7d9c"), (0.5, "#46688c"), (1, "#2c4a6a")]))
    c.add(f'<g clip-path="{lake}" opacity="0.45"><use href="#land" transform="translate(0,{2 * shore + 16}) scale(1,-1)"/></g>')
    c.rect(0, shore + 8, W, H - shore, c.linear([(0, "#46688c", 0.1), (0.6, "#2c4a6a", 0.6), (1, "#1f3a58", 0.8)]))
    for i in range(620):
        y = shore + 10 + rnd.random() ** 1.3 * (H - shore)
        x = rnd.uniform(0, W)
        c.rect(x, y, rnd.uniform(14, 70), 1.6, rnd.choice(["#c8dcee", "#9fbbd6", "#e9f2f8"]), opacity=f"{rnd.uniform(0.2, 0.6):.2f}")
    # A red cabin with a jetty, a canoe on the water.
    cx, cy = 300, shore + 22
    house(c, cx, cy, 90, 56, "#a8412f", "#3d2a22", chimney=True, windows="#f2e2a6")
    c.rect(cx + 90, cy - 6, 160, 8, "#6b4a30")
    for k in range(5):
        c.rect(cx + 100 + k * 36, cy, 5, 26, "#4a3220")
    c.path(f"M760,720 Q840,745 920,720 Q840,730 760,720 Z", "#c2602e")
    c.path(f"M760,720 Q840,748 920,720", stroke="#6a2e16", stroke_width=3)
    c.path(f"M800,700 L880,744", stroke="#7a5a3a", stroke_width=3)
    # Rocks and grass in front.
    for i in range(16):
        x, y = rnd.uniform(-40, W + 40), H - rnd.uniform(10, 90)
        w = rnd.uniform(60, 160)
        col = rnd.choice(["#6c6a66", "#7d7a74", "#5b5955", "#8a8680"])
        c.path(smooth_path([(x - w / 2, y + 60), (x - w * 0.45, y), (x - w * 0.1, y - w * 0.35), (x + w * 0.3, y - w * 0.28), (x + w / 2, y + 60)], True), col)
        c.path(smooth_path([(x - w * 0.1, y - w * 0.33), (x + w * 0.3, y - w * 0.26), (x + w * 0.4, y)], False), stroke="#b8b4ac", stroke_width=3, opacity="0.6")
    for i in range(700):
        x = rnd.uniform(0, W)
        y = H - rnd.uniform(0, 70)
        c.path(f"M{x},{y} q{rnd.uniform(-6, 6)},{-rnd.uniform(10, 30)} {rnd.uniform(-10, 10)},{-rnd.uniform(18, 40)}",
               stroke=rnd.choice(["#5d7a3a", "#7a9448", "#48632c", "#9aaa58"]), stroke_width=2)
    c.grain(0.06, 7)
    c.vignette(0.25)
    return c.svg()


def autumn_village():
    c = Canvas(404)
    rnd = c.rnd
    c.rect(0, 0, W, 500, c.linear([(0, "#7fa6cf"), (1, "#e9e0cc")]))
    for i in range(6):
        cloud(c, rnd.uniform(60, W - 60), rnd.uniform(60, 240), rnd.uniform(60, 120), shade="#d8d3cc")
    fields = ["#d9b45a", "#c98f3e", "#a8a24e", "#8a9a48", "#b97a3a", "#e0c878", "#9c6b3a"]
    levels = [330, 400, 480, 580, 700, 830]
    for li, base in enumerate(levels):
        pts = ridge(rnd, -60, W + 60, base, 30 + li * 6, 60)
        hill(c, pts, H + 10, mix(rnd.choice(fields), "#6a8aa8", max(0, 0.45 - li * 0.1)))
        # Stripes of fields along the hill.
        for k in range(3):
            x0 = rnd.uniform(-100, W)
            wdt = rnd.uniform(200, 420)
            band = [(x, y + 18 + k * (10 + li * 4)) for x, y in pts if x0 <= x <= x0 + wdt]
            if len(band) > 2:
                c.path(smooth_path(band), stroke=mix(rnd.choice(fields), "#000000", 0.08), stroke_width=10 + li * 5, opacity="0.55",
                       stroke_linecap="round")
        # Hedges and trees along the crest.
        for i in range(8 + li * 4):
            x = rnd.uniform(-20, W + 20)
            y = min(p[1] for p in pts if abs(p[0] - x) < 80) if any(abs(p[0] - x) < 80 for p in pts) else base
            crown = rnd.choice(["#d8622c", "#e8a23a", "#b8402a", "#c98a2a", "#7a8a3a", "#e0c04a"])
            round_tree(c, x, y + 8 + rnd.uniform(0, 30), (18 + li * 9) * rnd.uniform(0.8, 1.3), mix(crown, "#8aa0b8", max(0, 0.35 - li * 0.08)))
        if li == 2:
            # The village on the middle hill.
            x = 420
            for k in range(9):
                w = rnd.uniform(50, 80)
                hh = rnd.uniform(40, 60)
                yy = base + 30 + rnd.uniform(-6, 10)
                house(c, x, yy, w, hh, rnd.choice(["#efe2c8", "#e6cfa8", "#d8b890", "#f2e8d6"]), rnd.choice(["#8a3a2a", "#6a3a2a", "#9a5a3a", "#5a4a4a"]))
                x += w + rnd.uniform(6, 24)
                if k == 4:
                    # the church
                    cx = x + 10
                    c.rect(cx, yy - 110, 46, 110, "#d9cdb4")
                    c.poly([(cx - 6, yy - 110), (cx + 23, yy - 200), (cx + 52, yy - 110)], "#5a4a4a")
                    c.rect(cx + 16, yy - 90, 14, 22, "#4a3a30")
                    c.circle(cx + 23, yy - 126, 7, "#f2e8d6")
                    c.rect(cx + 46, yy - 60, 80, 60, "#e2d6bc")
                    c.poly([(cx + 44, yy - 60), (cx + 86, yy - 92), (cx + 128, yy - 60)], "#6a4a3a")
                    x += 140
    # A winding road.
    road = [(700, 520), (640, 600), (720, 680), (600, 780), (680, 880), (560, 980)]
    c.path(smooth_path(road), stroke="#c8b48a", stroke_width=30, stroke_linecap="round")
    c.path(smooth_path(road), stroke="#e0d0a8", stroke_width=14, stroke_linecap="round", opacity="0.7")
    # Hay bales in the near field.
    for i in range(7):
        x, y = rnd.uniform(80, W - 80), rnd.uniform(780, 920)
        r = rnd.uniform(18, 30) * (y / 800)
        c.ellipse(x, y, r * 1.2, r, "#d8b25a")
        c.ellipse(x - r * 0.5, y, r * 0.6, r * 0.95, "#e8c878")
        c.path(f"M{x - r * 0.5},{y - r * 0.6} a{r * 0.3},{r * 0.6} 0 0,1 0,{r * 1.2}", stroke="#b8923a", stroke_width=2)
    for i in range(12):
        x, y = rnd.uniform(200, 1100), rnd.uniform(90, 260)
        s = rnd.uniform(5, 10)
        c.path(f"M{x - s},{y} Q{x - s / 2},{y - s / 2} {x},{y} Q{x + s / 2},{y - s / 2} {x + s},{y}", stroke="#3a3a44", stroke_width=1.6)
    c.grain(0.06, 9)
    c.vignette(0.25)
    return c.svg()


def winter_cabin():
    c = Canvas(505_1)
    rnd = c.rnd
    c.rect(0, 0, W, 560, c.linear([(0, "#23305e"), (0.55, "#6a6fa8"), (0.85, "#d8a0a8"), (1, "#f2c8a8")]))
    for _ in range(120):
        c.circle(rnd.uniform(0, W), rnd.uniform(0, 260), rnd.uniform(0.6, 1.8), "#ffffff", opacity=f"{rnd.uniform(0.3, 0.9):.2f}")
    c.circle(980, 150, 46, "#f7f0dc")
    c.circle(996, 140, 40, "#d8dcea", opacity="0.35")
    c.circle(980, 150, 110, c.radial([(0, "#f7f0dc", 0.35), (1, "#f7f0dc", 0)]))
    # Snowy hills, far to near.
    for i, (base, amp, col) in enumerate(((470, 50, "#a8b0d0"), (540, 40, "#c0c8e0"), (640, 50, "#dfe4f2"), (780, 40, "#eef1f8"))):
        pts = ridge(rnd, -40, W + 40, base, amp, 60)
        hill(c, pts, H + 10, col)
        # Snowy pines along each crest, bigger in front.
        for k in range(10 + i * 6):
            x = rnd.uniform(-20, W + 20)
            y = min((p[1] for p in pts if abs(p[0] - x) < 40), default=base) + rnd.uniform(0, 40 + i * 20)
            h = (40 + i * 30) * rnd.uniform(0.7, 1.3)
            pine(c, x, y, h, mix("#2f5a4a", "#a8b0d0", max(0, 0.5 - i * 0.15)))
            for m in range(4):
                yy = y - h * (0.25 + m * 0.2)
                ww = h * 0.42 * (1 - m * 0.2)
                c.path(f"M{x - ww * 0.35},{yy - h * 0.06} Q{x},{yy - h * 0.16} {x + ww * 0.35},{yy - h * 0.06}", "none", stroke="#ffffff", stroke_width=max(2, h * 0.05), stroke_linecap="round")
    # The cabin with lit windows and smoke.
    cx, cy = 430, 760
    c.rect(cx, cy - 120, 240, 120, "#7a4a2a")
    for k in range(8):
        c.rect(cx, cy - 120 + k * 15, 240, 3, "#5a3218")
    c.poly([(cx - 30, cy - 120), (cx + 120, cy - 210), (cx + 270, cy - 120)], "#ffffff")
    c.poly([(cx - 30, cy - 120), (cx + 120, cy - 210), (cx + 270, cy - 120), (cx + 260, cy - 110), (cx + 120, cy - 196), (cx - 20, cy - 110)], "#dfe6f2")
    c.rect(cx + 170, cy - 230, 28, 70, "#6a4a3a")
    c.rect(cx + 166, cy - 236, 36, 10, "#ffffff")
    for k in range(6):
        c.circle(cx + 184 + k * 14 + rnd.uniform(-6, 6), cy - 250 - k * 30, 14 + k * 4, "#e8eaf2", opacity=f"{0.6 - k * 0.08:.2f}")
    for wx in (cx + 30, cx + 150):
        c.rect(wx, cy - 90, 56, 46, "#ffd877")
        c.rect(wx + 26, cy - 90, 4, 46, "#5a3218")
        c.rect(wx, cy - 70, 56, 4, "#5a3218")
        c.rect(wx - 20, cy - 100, 96, 66, c.radial([(0, "#ffd877", 0.35), (1, "#ffd877", 0)]))
    c.rect(cx + 96, cy - 70, 40, 70, "#4a2a14")
    c.path(smooth_path([(cx + 116, cy), (cx + 140, cy + 60), (cx + 90, cy + 120), (cx + 160, cy + 200)]), "none", stroke="#c8d0e4", stroke_width=34, stroke_linecap="round")
    # A snowman and a sled.
    sx, sy = 850, 840
    for r, dy in ((46, 0), (34, -70), (24, -122)):
        c.circle(sx, sy + dy, r, "#ffffff", stroke="#c8d0e4", stroke_width=3)
    c.poly([(sx, sy - 124), (sx + 34, sy - 118), (sx, sy - 114)], "#f08a2a")
    c.circle(sx - 8, sy - 130, 3.5, "#2a2a2a")
    c.circle(sx + 8, sy - 130, 3.5, "#2a2a2a")
    c.rect(sx - 26, sy - 104, 52, 10, "#c8302a")
    c.rect(sx - 22, sy - 172, 44, 24, "#2a2a3a")
    c.rect(sx - 32, sy - 150, 64, 6, "#2a2a3a")
    c.path(f"M200,900 L330,900 Q350,900 350,880", "none", stroke="#8a4a2a", stroke_width=8)
    c.rect(210, 870, 110, 16, "#c8402a")
    for _ in range(220):
        c.circle(rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(1.5, 4), "#ffffff", opacity=f"{rnd.uniform(0.5, 0.95):.2f}")
    c.grain(0.05, 11)
    c.vignette(0.3)
    return c.svg()
