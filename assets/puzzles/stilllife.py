# SPDX-License-Identifier: CC0-1.0
"""Puzzle pictures of the category Still Life, drawn from fixed seeds."""

import math

from draw import Canvas, W, H, mix, jitter, rect, circle, poly, path, smooth_path


def wallpaper(c, y1, base, motif, step=64):
    c.rect(0, 0, W, y1, base)
    for j in range(0, int(y1) + step, step):
        for i in range(0, W + step, step):
            x = i + (step / 2 if (j // step) % 2 else 0)
            c.circle(x, j, 5, motif, opacity="0.5")
            for k in range(4):
                a = k * math.pi / 2 + math.pi / 4
                c.add(f'<ellipse cx="{x + 11 * math.cos(a):.1f}" cy="{j + 11 * math.sin(a):.1f}" rx="7" ry="3.5" fill="{motif}" opacity="0.35" transform="rotate({math.degrees(a):.0f} {x + 11 * math.cos(a):.1f} {j + 11 * math.sin(a):.1f})"/>')
    for i in range(0, W, step * 2):
        c.rect(i + step - 2, 0, 4, y1, motif, opacity="0.12")


def table_top(c, y0, colour="#8a5a36"):
    c.rect(0, y0, W, H - y0, c.linear([(0, mix(colour, "#ffffff", 0.1)), (1, mix(colour, "#000000", 0.3))]))
    grain = c.noise(0.004, 4, 37, "#2a1608", 1.4, -0.5, stretch=20)
    c.rect(0, y0, W, H - y0, "#fff", filter=grain)
    c.rect(0, y0, W, 6, mix(colour, "#ffffff", 0.25))


def fruit(c, kind, x, y, r):
    rnd = c.rnd
    if kind == "apple":
        col = rnd.choice(["#c8302a", "#d8483a", "#a8281e", "#8ab83a", "#c9d24a"])
        c.circle(x, y, r, c.radial([(0, mix(col, "#ffffff", 0.35)), (0.7, col), (1, mix(col, "#000000", 0.35))], cx=0.35, cy=0.3))
        c.path(f"M{x},{y - r * 0.8} q{r * 0.1},{-r * 0.4} {r * 0.25},{-r * 0.5}", stroke="#5a3a1e", stroke_width=max(2, r * 0.08))
        c.add(f'<ellipse cx="{x + r * 0.35:.1f}" cy="{y - r * 1.05:.1f}" rx="{r * 0.3:.1f}" ry="{r * 0.12:.1f}" fill="#4a8a2a" transform="rotate(-25 {x + r * 0.35:.1f} {y - r * 1.05:.1f})"/>')
    elif kind == "orange":
        c.circle(x, y, r, c.radial([(0, "#ffc060"), (0.7, "#f08a1e"), (1, "#b85a10")], cx=0.35, cy=0.3))
        for _ in range(18):
            a, d = rnd.uniform(0, 2 * math.pi), rnd.uniform(0, r * 0.85)
            c.circle(x + d * math.cos(a), y + d * math.sin(a), 1.4, "#c86a10", opacity="0.6")
        c.circle(x + r * 0.1, y - r * 0.85, r * 0.08, "#5a7a2a")
    elif kind == "pear":
        col = rnd.choice(["#c9c44a", "#a8b83a", "#d8b84a"])
        d = (f"M{x},{y - r * 1.3} C{x + r * 0.35},{y - r * 1.3} {x + r * 0.3},{y - r * 0.6} {x + r * 0.75},{y} "
             f"C{x + r * 1.1},{y + r * 0.6} {x + r * 0.6},{y + r} {x},{y + r} C{x - r * 0.6},{y + r} {x - r * 1.1},{y + r * 0.6} {x - r * 0.75},{y} "
             f"C{x - r * 0.3},{y - r * 0.6} {x - r * 0.35},{y - r * 1.3} {x},{y - r * 1.3} Z")
        c.path(d, c.radial([(0, mix(col, "#ffffff", 0.35)), (0.7, col), (1, mix(col, "#5a3a1e", 0.4))], cx=0.35, cy=0.45))
        c.path(f"M{x},{y - r * 1.25} l{r * 0.08},{-r * 0.35}", stroke="#5a3a1e", stroke_width=3)
    elif kind == "grapes":
        col = rnd.choice(["#5a2a6a", "#7a3a8a", "#9ab84a"])
        for row in range(5):
            for k in range(5 - row):
                gx = x + (k - (4 - row) / 2) * r * 0.5
                gy = y + row * r * 0.42
                c.circle(gx, gy, r * 0.27, c.radial([(0, mix(col, "#ffffff", 0.4)), (1, mix(col, "#000000", 0.3))], cx=0.35, cy=0.3))
        c.path(f"M{x},{y - r * 0.3} q{r * 0.1},{-r * 0.4} {r * 0.3},{-r * 0.5}", stroke="#5a3a1e", stroke_width=3)


def fruit_bowl():
    c = Canvas(909)
    rnd = c.rnd
    table_y = 600
    wallpaper(c, table_y, "#e8dcc0", "#9a6a4a")
    # A window's light on the wall.
    c.rect(860, 60, 300, 380, "#f6eedc", stroke="#8a6a4a", stroke_width=14)
    c.rect(1004, 60, 12, 380, "#8a6a4a")
    c.rect(860, 244, 300, 12, "#8a6a4a")
    c.rect(874, 74, 128, 168, c.linear([(0, "#a8c8e8"), (1, "#dfeaf2")]))
    c.rect(1018, 74, 128, 168, c.linear([(0, "#a8c8e8"), (1, "#dfeaf2")]))
    c.rect(874, 258, 128, 168, c.linear([(0, "#9ab87a"), (1, "#c8d8a8")]))
    c.rect(1018, 258, 128, 168, c.linear([(0, "#9ab87a"), (1, "#c8d8a8")]))
    table_top(c, table_y)
    # A gingham cloth.
    cloth = [(80, table_y + 20), (1200, table_y + 10), (1280, H), (0, H)]
    cl = c.clip(poly(cloth, "#fff"))
    g = poly(cloth, "#f7f1e6")
    for k in range(-20, 40):
        x0 = k * 40
        g += poly([(x0, table_y), (x0 + 20, table_y), (x0 + 20 + k * 6, H), (x0 + k * 6, H)], "#c8402a", opacity="0.45")
    for yy in range(table_y, H + 30, 26 + 0):
        g += rect(0, yy, W, 13 + (yy - table_y) * 0.02, "#c8402a", opacity="0.45")
    c.add(f'<g clip-path="{cl}">{g}</g>')
    # A jug behind the bowl.
    jx, jy = 300, table_y + 40
    c.path(f"M{jx - 90},{jy} C{jx - 110},{jy - 120} {jx - 70},{jy - 220} {jx - 50},{jy - 280} L{jx + 50},{jy - 280} "
           f"C{jx + 70},{jy - 220} {jx + 110},{jy - 120} {jx + 90},{jy} Z",
           c.linear([(0, "#2f5f8a"), (0.5, "#4f8fba"), (1, "#1f3f6a")], 0, 0, 1, 0))
    c.path(f"M{jx + 80},{jy - 220} C{jx + 170},{jy - 220} {jx + 160},{jy - 90} {jx + 90},{jy - 80}", stroke="#2f5f8a", stroke_width=16)
    for k in range(5):
        c.path(f"M{jx - 85 + k * 4},{jy - 40 - k * 40} Q{jx},{jy - 30 - k * 40} {jx + 85 - k * 4},{jy - 40 - k * 40}", stroke="#f2ead6", stroke_width=5, opacity="0.8")
    for k in range(7):
        fx = jx - 30 + k * 12
        c.path(f"M{fx},{jy - 280} q{rnd.uniform(-40, 40)},{-80} {rnd.uniform(-60, 60)},{-140}", stroke="#4a7a2a", stroke_width=4)
        c.circle(fx + rnd.uniform(-60, 60), jy - 420 + rnd.uniform(-20, 30), rnd.uniform(14, 22), rnd.choice(["#f2c94c", "#f7efe0", "#e86a5a"]))
    # The bowl with its fruit.
    bx, by = 700, table_y + 170
    back = c.clip(rect(0, 0, W, by - 10, "#fff"))
    items = []
    for _ in range(11):
        kind = rnd.choice(["apple", "apple", "orange", "pear", "apple", "orange"])
        items.append((kind, bx + rnd.uniform(-200, 200), by - 60 - rnd.uniform(0, 110), rnd.uniform(48, 66)))
    items.append(("grapes", bx + 150, by - 130, 70))
    items.sort(key=lambda t: t[2])
    for kind, x, y, r in items:
        fruit(c, kind, x, y, r)
    c.path(f"M{bx - 280},{by - 60} C{bx - 260},{by + 90} {bx + 260},{by + 90} {bx + 280},{by - 60} Z",
           c.linear([(0, "#f2ead6"), (0.6, "#d8c8a8"), (1, "#a89878")]))
    c.add(f'<ellipse cx="{bx}" cy="{by - 60}" rx="280" ry="22" fill="none" stroke="#c8b898" stroke-width="8"/>')
    for k in range(9):
        x = bx - 220 + k * 55
        c.circle(x, by + 5 + (abs(x - bx) / 280) ** 2 * -40, 9, "#3f6fa8", opacity="0.8")
    c.add(f'<ellipse cx="{bx}" cy="{by + 62}" rx="120" ry="14" fill="#a89070"/>')
    # Loose fruit on the cloth.
    for kind, x, y, r in (("apple", 330, 820, 58), ("orange", 1040, 800, 60), ("pear", 1150, 860, 50), ("grapes", 480, 860, 55)):
        c.add(f'<ellipse cx="{x + 10}" cy="{y + r * 0.9}" rx="{r}" ry="{r * 0.25}" fill="#000000" opacity="0.2"/>')
        fruit(c, kind, x, y, r)
    c.grain(0.06, 41)
    c.vignette(0.3)
    return c.svg()


def tea_time():
    c = Canvas(1010)
    rnd = c.rnd
    table_y = 520
    wallpaper(c, table_y, "#cfe0d8", "#5a8a7a", 72)
    # A shelf with plates on the wall.
    c.rect(100, 170, 1080, 18, "#7a5236")
    for k in range(7):
        x = 170 + k * 150
        col = rnd.choice(["#f2ead6", "#e8d8c0", "#dfe8f2"])
        c.circle(x, 120, 56, col, stroke="#3f6fa8", stroke_width=6)
        c.circle(x, 120, 34, "none", stroke="#3f6fa8", stroke_width=3, stroke_dasharray="6 5")
        c.circle(x, 120, 10, rnd.choice(["#c8553d", "#3f6fa8", "#e9b949"]))
    # A wall clock and a small painting.
    c.circle(150, 330, 66, "#7a5236")
    c.circle(150, 330, 54, "#f7f1e3", stroke="#c8a040", stroke_width=4)
    for k in range(12):
        a = 2 * math.pi * k / 12
        c.rect(150 + 44 * math.cos(a) - 2.5, 330 + 44 * math.sin(a) - 2.5, 5, 5, "#3a2a1c")
    c.path("M150,330 L150,292 M150,330 L178,342", stroke="#3a2a1c", stroke_width=5, stroke_linecap="round")
    c.rect(840, 240, 270, 190, "#c8a040")
    c.rect(856, 256, 238, 158, c.linear([(0, "#f2c890"), (0.6, "#e8a070"), (1, "#8aa86a")]))
    c.path(smooth_path([(856, 380), (920, 340), (990, 360), (1060, 330), (1094, 350)]) + " L1094,414 L856,414 Z", "#6a8a4a")
    c.path(smooth_path([(856, 400), (950, 372), (1040, 392), (1094, 380)]) + " L1094,414 L856,414 Z", "#4a6a3a")
    c.circle(1020, 300, 20, "#fff0c8")
    table_top(c, table_y, "#9a6a44")
    # A lace cloth.
    c.add(f'<ellipse cx="{W / 2}" cy="{table_y + 230}" rx="560" ry="170" fill="#fbf7ee"/>')
    for k in range(72):
        a = 2 * math.pi * k / 72
        c.circle(W / 2 + 560 * math.cos(a), table_y + 230 + 170 * math.sin(a), 14, "#fbf7ee")
        c.circle(W / 2 + 520 * math.cos(a), table_y + 230 + 155 * math.sin(a), 5, "#e8dcc8")
    for ring in (440, 330, 220):
        c.add(f'<ellipse cx="{W / 2}" cy="{table_y + 230}" rx="{ring}" ry="{ring * 0.3:.0f}" fill="none" stroke="#e8dcc8" stroke-width="3" stroke-dasharray="10 6"/>')
    # The teapot.
    tx, ty = 480, table_y + 150
    blue = "#2f5f9a"
    c.path(f"M{tx - 150},{ty - 40} C{tx - 260},{ty - 60} {tx - 250},{ty - 170} {tx - 170},{ty - 150}", stroke=blue, stroke_width=22)
    c.path(f"M{tx + 130},{ty - 60} C{tx + 200},{ty - 80} {tx + 220},{ty - 170} {tx + 260},{ty - 200} L{tx + 272},{ty - 188} C{tx + 240},{ty - 150} {tx + 220},{ty - 40} {tx + 130},{ty - 20} Z", blue)
    c.add(f'<ellipse cx="{tx}" cy="{ty - 90}" rx="170" ry="140" fill="{c.radial([(0, "#f8f6f0"), (0.8, "#e4e8ee"), (1, "#b8c4d4")], cx=0.35, cy=0.35)}"/>')
    for k in range(8):
        a = 2 * math.pi * k / 8
        px, py = tx + 95 * math.cos(a), ty - 90 + 80 * math.sin(a)
        for m in range(5):
            b = a + m * 2 * math.pi / 5
            c.add(f'<ellipse cx="{px + 12 * math.cos(b):.1f}" cy="{py + 12 * math.sin(b):.1f}" rx="9" ry="5" fill="{blue}" transform="rotate({math.degrees(b):.0f} {px + 12 * math.cos(b):.1f} {py + 12 * math.sin(b):.1f})"/>')
        c.circle(px, py, 5, "#e9b949")
    c.add(f'<ellipse cx="{tx}" cy="{ty - 218}" rx="90" ry="22" fill="#dfe4ec" stroke="{blue}" stroke-width="6"/>')
    c.circle(tx, ty - 250, 18, blue)
    c.add(f'<ellipse cx="{tx}" cy="{ty + 42}" rx="120" ry="16" fill="#c8cfd8"/>')
    # Two cups on saucers.
    for cx, cy, col in ((820, table_y + 200, "#c8553d"), (1020, table_y + 290, "#3f8a6a")):
        c.add(f'<ellipse cx="{cx}" cy="{cy + 40}" rx="120" ry="30" fill="#f2f0ea" stroke="#c8c4bc" stroke-width="3"/>')
        body = c.linear([(0, mix(col, "#ffffff", 0.55)), (0.5, mix(col, "#ffffff", 0.2)), (1, mix(col, "#000000", 0.2))], 0, 0, 1, 0)
        c.path(f"M{cx + 78},{cy - 40} C{cx + 130},{cy - 50} {cx + 130},{cy + 10} {cx + 70},{cy + 5}", stroke=mix(col, "#000000", 0.1), stroke_width=12)
        c.path(f"M{cx - 80},{cy - 60} L{cx + 80},{cy - 60} C{cx + 80},{cy + 20} {cx + 40},{cy + 40} {cx},{cy + 40} C{cx - 40},{cy + 40} {cx - 80},{cy + 20} {cx - 80},{cy - 60} Z", body)
        c.rect(cx - 80, cy - 44, 160, 12, "#fbfaf6", opacity="0.9")
        for k in range(5):
            c.circle(cx - 56 + k * 28, cy - 10 + abs(k - 2) * 3, 6, "#fbfaf6", opacity="0.85")
        c.add(f'<ellipse cx="{cx}" cy="{cy - 60}" rx="80" ry="18" fill="#8a4a22"/>')
        c.add(f'<ellipse cx="{cx - 20}" cy="{cy - 63}" rx="30" ry="6" fill="#c8804a" opacity="0.6"/>')
        for k in range(3):
            sx = cx - 30 + k * 30
            c.path(f"M{sx},{cy - 90} q-14,-30 0,-60 q14,-30 0,-60", stroke="#ffffff", stroke_width=5, opacity="0.45")
    # A plate of little cakes.
    px, py = 660, table_y + 330
    c.add(f'<ellipse cx="{px}" cy="{py}" rx="170" ry="46" fill="#f7f4ee" stroke="#d8b84a" stroke-width="5"/>')
    for k, (dx, dy) in enumerate(((-90, -20), (0, -30), (90, -20), (-45, 10), (45, 10))):
        x, y = px + dx, py + dy
        icing = ["#f2a0b8", "#f7e6b0", "#b8e0c8", "#c8b0e8", "#f7c090"][k]
        c.path(f"M{x - 34},{y - 10} L{x + 34},{y - 10} L{x + 26},{y + 26} L{x - 26},{y + 26} Z", "#c8905a")
        for m in range(6):
            c.rect(x - 30 + m * 11, y - 10, 4, 36, "#a8703a", opacity="0.5")
        c.path(f"M{x - 38},{y - 8} C{x - 40},{y - 50} {x + 40},{y - 50} {x + 38},{y - 8} Z", icing)
        c.circle(x, y - 46, 9, "#c8302a")
        for m in range(6):
            c.rect(x + rnd.uniform(-26, 26), y + rnd.uniform(-36, -14), 6, 2, rnd.choice(["#ffffff", "#f2c94c", "#4a8ad8"]))
    # Sugar bowl and spoon.
    c.path(f"M{150},{table_y + 250} C{150},{table_y + 340} {290},{table_y + 340} {290},{table_y + 250} Z", "#e8eef6")
    c.add(f'<ellipse cx="220" cy="{table_y + 250}" rx="70" ry="16" fill="#f7f7f2" stroke="{blue}" stroke-width="4"/>')
    for k in range(6):
        c.rect(190 + (k % 3) * 18, table_y + 232 - (k // 3) * 10, 14, 12, "#ffffff", stroke="#d8d8d8", stroke_width=1)
    c.path(f"M{250},{table_y + 360} L{420},{table_y + 400}", stroke="#b8b8b8", stroke_width=8, stroke_linecap="round")
    c.add(f'<ellipse cx="240" cy="{table_y + 356}" rx="22" ry="12" fill="#c8c8c8"/>')
    c.grain(0.06, 43)
    c.vignette(0.3)
    return c.svg()


def bookshelf():
    c = Canvas(1111)
    rnd = c.rnd
    c.rect(0, 0, W, H, "#5a3a22")
    grain = c.noise(0.003, 4, 47, "#2a1608", 1.2, -0.45, stretch=25)
    c.rect(0, 0, W, H, "#fff", filter=grain)
    shelf_ys = [230, 460, 690, 920]
    spines = ["#8a2a2a", "#2a4a7a", "#2a6a4a", "#c8a040", "#6a3a6a", "#d86a3a", "#3a3a4a", "#a84a3a", "#4a7a8a", "#e8d8b0", "#7a5a2a", "#2f2f6a"]
    for si, sy in enumerate(shelf_ys):
        c.rect(20, sy - 200, W - 40, 200, "#3a2414")
        c.rect(20, sy - 200, W - 40, 200, c.linear([(0, "#000000", 0.45), (1, "#000000", 0.05)]))
        x = 34
        special = rnd.randint(3, 6)
        item = 0
        while x < W - 60:
            item += 1
            if item == special:
                kind = ["plant", "globe", "clock", "vase"][si]
                if kind == "plant":
                    c.path(f"M{x},{sy - 70} L{x + 90},{sy - 70} L{x + 76},{sy} L{x + 14},{sy} Z", "#c8603a")
                    for k in range(12):
                        a = -math.pi / 2 + rnd.uniform(-1.2, 1.2)
                        l = rnd.uniform(60, 120)
                        c.add(f'<ellipse cx="{x + 45 + math.cos(a) * l / 2:.1f}" cy="{sy - 70 + math.sin(a) * l / 2:.1f}" rx="{l / 2:.1f}" ry="11" fill="{rnd.choice(["#3a7a3a", "#4a8a3a", "#2a6a2a"])}" transform="rotate({math.degrees(a):.0f} {x + 45 + math.cos(a) * l / 2:.1f} {sy - 70 + math.sin(a) * l / 2:.1f})"/>')
                    x += 110
                elif kind == "globe":
                    c.rect(x + 40, sy - 30, 10, 30, "#8a6a3a")
                    c.add(f'<ellipse cx="{x + 45}" cy="{sy - 4}" rx="40" ry="8" fill="#6a4a2a"/>')
                    c.circle(x + 45, sy - 100, 70, "#3a7ab8")
                    for k in range(6):
                        c.add(f'<ellipse cx="{x + 45 + rnd.uniform(-40, 40):.0f}" cy="{sy - 100 + rnd.uniform(-45, 45):.0f}" rx="{rnd.uniform(12, 28):.0f}" ry="{rnd.uniform(8, 20):.0f}" fill="#6aa84a"/>')
                    c.circle(x + 45, sy - 100, 74, "none", stroke="#c8a040", stroke_width=5)
                    x += 130
                elif kind == "clock":
                    c.rect(x, sy - 150, 120, 150, "#6a3a1e", rx=10)
                    c.circle(x + 60, sy - 85, 46, "#f7efe0", stroke="#c8a040", stroke_width=6)
                    for k in range(12):
                        a = 2 * math.pi * k / 12
                        c.circle(x + 60 + 36 * math.cos(a), sy - 85 + 36 * math.sin(a), 3, "#3a2a1c")
                    c.path(f"M{x + 60},{sy - 85} L{x + 60},{sy - 115} M{x + 60},{sy - 85} L{x + 82},{sy - 76}", stroke="#3a2a1c", stroke_width=4, stroke_linecap="round")
                    x += 140
                else:
                    c.path(f"M{x + 30},{sy} C{x - 10},{sy - 60} {x + 20},{sy - 110} {x + 40},{sy - 150} L{x + 70},{sy - 150} "
                           f"C{x + 90},{sy - 110} {x + 120},{sy - 60} {x + 80},{sy} Z", c.linear([(0, "#2a6a8a"), (0.5, "#4aa0c0"), (1, "#1a4a6a")], 0, 0, 1, 0))
                    for k in range(3):
                        c.path(f"M{x + 12 + k * 4},{sy - 40 - k * 30} Q{x + 55},{sy - 30 - k * 30} {x + 98 - k * 4},{sy - 40 - k * 30}", stroke="#e9b949", stroke_width=4)
                    x += 130
                continue
            n = rnd.randint(4, 11)
            lean = item % 5 == 4
            for k in range(n):
                bw = rnd.uniform(18, 42)
                bh = rnd.uniform(120, 188)
                if x + bw > W - 40:
                    break
                col = jitter(rnd, rnd.choice(spines), 14)
                if lean and k == n - 1:
                    ang = -rnd.uniform(10, 18)
                    g = rect(0, -bh, bw, bh, col) + rect(0, -bh * 0.8, bw, 8, "#e9c96a") + rect(0, -bh * 0.2, bw, 6, "#e9c96a")
                    c.add(f'<g transform="translate({x + bw:.0f},{sy}) rotate({ang:.0f}) translate({-bw:.0f},0)">{g}</g>')
                    x += bw + 40
                    continue
                c.rect(x, sy - bh, bw, bh, col)
                c.rect(x, sy - bh, bw * 0.2, bh, "#ffffff", opacity="0.12")
                c.rect(x + bw * 0.82, sy - bh, bw * 0.18, bh, "#000000", opacity="0.2")
                band = rnd.choice(["#e9c96a", "#f2ead6", "#1a1a1a", "#c8a040"])
                c.rect(x, sy - bh + 14, bw, 6, band)
                c.rect(x, sy - 26, bw, 6, band)
                if bw > 28:
                    c.rect(x + bw / 2 - 3, sy - bh + 40, 6, bh * 0.4, band, opacity="0.8")
                x += bw + rnd.uniform(0, 3)
            x += rnd.uniform(6, 30)
        c.rect(0, sy, W, 22, c.linear([(0, "#9a6a40"), (1, "#5a3a1e")]))
        c.rect(0, sy + 22, W, 8, "#000000", opacity="0.3")
    c.rect(0, 0, 22, H, "#6a4428")
    c.rect(W - 22, 0, 22, H, "#6a4428")
    c.rect(0, 0, W, 30, "#6a4428")
    c.grain(0.06, 53)
    c.vignette(0.35)
    return c.svg()


def sweet_jars():
    c = Canvas(1212)
    rnd = c.rnd
    # A striped awning behind the shelves.
    for i in range(0, W, 80):
        c.rect(i, 0, 40, H, "#f7d8e0")
        c.rect(i + 40, 0, 40, H, "#fbeef2")
    c.rect(0, 0, W, 70, "#c8405a")
    for i in range(0, W, 80):
        c.path(f"M{i},{70} a40,24 0 0,0 80,0 Z", "#c8405a" if (i // 80) % 2 else "#f7f1e6")
    for row, sy in enumerate((470, 900)):
        c.rect(0, sy, W, 30, c.linear([(0, "#c8905a"), (1, "#7a5030")]))
        x = 40
        while x < W - 160:
            jw = min(rnd.uniform(170, 230), W - 30 - x)
            jh = rnd.uniform(250, 330)
            jx, jy = x, sy
            sweets = rnd.choice([
                ["#e8403a", "#f7d040", "#40a8e0", "#58c060", "#f080b0"],
                ["#e8406a", "#f2a0b8", "#f7f1e6"],
                ["#6a3a1e", "#8a5a2a", "#f2e0c0"],
                ["#f7d040", "#f09030"],
                ["#2f9a4a", "#58c060", "#f7d040"],
                ["#8a40b0", "#e070c0", "#f7f1e6"],
            ])
            kind = rnd.choice(["round", "round", "stick", "wrap", "heart"])
            body = f"M{jx + 14},{jy} L{jx + jw - 14},{jy} Q{jx + jw},{jy} {jx + jw},{jy - 20} L{jx + jw},{jy - jh + 50} Q{jx + jw},{jy - jh + 30} {jx + jw - 30},{jy - jh + 20} L{jx + 30},{jy - jh + 20} Q{jx},{jy - jh + 30} {jx},{jy - jh + 50} L{jx},{jy - 20} Q{jx},{jy} {jx + 14},{jy} Z"
            cl = c.clip(path(body, "#fff"))
            g = ""
            fill_top = jy - jh * rnd.uniform(0.55, 0.85)
            yy = jy - 8
            while yy > fill_top:
                xx = jx + rnd.uniform(0, 14)
                while xx < jx + jw:
                    col = rnd.choice(sweets)
                    if kind == "round":
                        r = rnd.uniform(9, 14)
                        g += circle(xx, yy, r, col) + circle(xx - r * 0.35, yy - r * 0.35, r * 0.3, "#ffffff", opacity="0.5")
                        xx += r * 1.8
                    elif kind == "stick":
                        g += f'<rect x="{xx:.1f}" y="{yy - 22:.1f}" width="10" height="44" rx="5" fill="{col}" transform="rotate({rnd.uniform(-30, 30):.0f} {xx + 5:.1f} {yy:.1f})"/>'
                        xx += 14
                    elif kind == "wrap":
                        g += f'<ellipse cx="{xx:.1f}" cy="{yy:.1f}" rx="12" ry="9" fill="{col}"/>' + \
                             poly([(xx - 12, yy), (xx - 22, yy - 8), (xx - 22, yy + 8)], col) + poly([(xx + 12, yy), (xx + 22, yy - 8), (xx + 22, yy + 8)], col)
                        xx += 34
                    else:
                        g += path(f"M{xx},{yy + 10} C{xx - 22},{yy - 4} {xx - 10},{yy - 20} {xx},{yy - 8} C{xx + 10},{yy - 20} {xx + 22},{yy - 4} {xx},{yy + 10} Z", col)
                        xx += 24
                yy -= 17 if kind != "stick" else 30
            c.add(f'<g clip-path="{cl}">{g}</g>')
            c.path(body, "#dff0f4", opacity="0.1")
            c.path(body, "none", stroke="#b8d8e0", stroke_width=4, opacity="0.9")
            c.rect(jx + 18, jy - jh + 60, 14, jh - 100, "#ffffff", opacity="0.35", rx=7)
            # Lid and label.
            c.rect(jx + 20, jy - jh, jw - 40, 26, rnd.choice(["#c8405a", "#3f6fa8", "#3f8a6a", "#e9b949"]), rx=6)
            c.rect(jx + 28, jy - jh - 12, jw - 56, 14, "#e8e0d0", rx=4)
            lx, ly = jx + jw / 2, jy - jh * 0.42
            c.rect(lx - 56, ly - 24, 112, 48, "#f7f1e6", rx=8, stroke="#8a5a2a", stroke_width=3)
            c.rect(lx - 40, ly - 6, 80, 5, "#8a5a2a", opacity="0.6")
            c.rect(lx - 30, ly + 6, 60, 4, "#8a5a2a", opacity="0.4")
            x += jw + rnd.uniform(16, 40)
    c.grain(0.05, 59)
    c.vignette(0.25)
    return c.svg()


def toy_blocks():
    c = Canvas(1313)
    rnd = c.rnd
    floor_y = 560
    wallpaper(c, floor_y, "#dfe8f0", "#6a8ab8", 80)
    # A shelf with a wooden train on it.
    c.rect(120, 250, 560, 16, "#8a5a36")
    colours = ["#d8402e", "#2f6fb8", "#f2b82e", "#3f9a5a", "#8a4ab0", "#f07a2a"]
    x = 150
    for k, col in enumerate(colours[:4]):
        w = 110 if k == 0 else 96
        c.rect(x, 190, w, 50, col, rx=6)
        if k == 0:
            c.rect(x + 10, 150, 40, 40, col, rx=4)
            c.rect(x + 70, 160, 16, 30, "#2a2a2a")
        for wx in (x + 20, x + w - 20):
            c.circle(wx, 244, 14, "#2a2a2a")
            c.circle(wx, 244, 5, "#cccccc")
        c.rect(x + w, 210, 12, 6, "#6a4a2a")
        x += w + 12
    # A kite on the wall.
    c.poly([(980, 80), (1080, 200), (980, 360), (880, 200)], "#f2b82e")
    c.poly([(980, 80), (1080, 200), (980, 200)], "#d8402e")
    c.poly([(980, 200), (880, 200), (980, 360)], "#2f6fb8")
    c.path("M980,360 q-30,60 10,100 q40,40 0,100", "none", stroke="#3a3a3a", stroke_width=3)
    for k in range(4):
        c.poly([(975 - k * 6, 400 + k * 40), (995 - k * 6, 410 + k * 40), (975 - k * 6, 420 + k * 40)], colours[k])
    table_top(c, floor_y, "#c8905a")
    # Letter blocks, stacked and loose.
    def block(x, y, s, col, letter, rot=0):
        g = (rect(0, 0, s, s, col, rx=s * 0.08) + rect(s * 0.12, s * 0.12, s * 0.76, s * 0.76, "#fbf6ea", rx=s * 0.06)
             + f'<text x="{s / 2:.1f}" y="{s * 0.72:.1f}" font-family="DejaVu Sans" font-weight="bold" font-size="{s * 0.58:.1f}" '
               f'fill="{col}" text-anchor="middle">{letter}</text>'
             + path(f"M{s},{0} l{s * 0.22},{-s * 0.16} v{s} l{-s * 0.22},{s * 0.16} Z", mix(col, "#000000", 0.3))
             + path(f"M0,0 l{s * 0.22},{-s * 0.16} h{s} l{-s * 0.22},{s * 0.16} Z", mix(col, "#ffffff", 0.3)))
        c.add(f'<g transform="translate({x:.0f},{y:.0f}) rotate({rot})">{g}</g>')
    letters = "PELMAROO"
    for k, ch in enumerate(letters[:4]):
        block(120 + k * 120, 760, 110, colours[k % 6], ch)
    for k, ch in enumerate(letters[4:7]):
        block(180 + k * 120, 650, 110, colours[(k + 4) % 6], ch)
    block(240 + 60, 540, 110, colours[3], letters[7])
    for k, ch in enumerate("ABC"):
        block(720 + k * 150, 800 + (k % 2) * 20, 100, colours[(k + 2) % 6], ch, rnd.randint(-15, 15))
    # A ball and a spinning top.
    c.circle(1120, 700, 90, c.radial([(0, "#ffffff"), (0.3, "#f2b82e"), (1, "#c8802a")], cx=0.35, cy=0.3))
    c.path("M1030,700 Q1120,640 1210,700", "none", stroke="#d8402e", stroke_width=16)
    c.path("M1050,750 Q1120,700 1190,750", "none", stroke="#2f6fb8", stroke_width=14)
    c.path(f"M760,680 L860,680 L810,760 Z", "#8a4ab0")
    c.path(f"M760,680 Q810,620 860,680 Z", "#f07a2a")
    c.rect(804, 606, 12, 60, "#6a4a2a")
    c.grain(0.05, 61)
    c.vignette(0.25)
    return c.svg()
