# SPDX-License-Identifier: CC0-1.0
"""Every image of the game's screens, as SVG.

IMAGES lists the data file's image list in order: (file name, maker). A
maker returns a Doc; strips of cells are drawn one cell under the other.
"""

import math

import layout as Lo
import palette as P
import svg as S
from svg import Doc, group, rect, circle, path, label, icon
import patterns

LABEL = P.LABELS


# --- shared pieces ----------------------------------------------------------------

def board(doc, w, h, rx=12, studs=True, seed=7):
    """A walnut board with a bevelled edge and brass studs: the ground of
    every dialog."""
    out = S.wood(doc, 0, 0, w, h, rx, seed=seed)
    out += rect(1, 1, w - 2, h - 2, rx - 1, fill="none", stroke=P.WOOD_LIGHT, stroke_width=1, stroke_opacity="0.7")
    out += rect(0.5, 0.5, w - 1, h - 1, rx, fill="none", stroke=P.WOOD_DARK, stroke_width=1)
    out += rect(5.5, 5.5, w - 11, h - 11, max(rx - 5, 2), fill="none", stroke=P.WOOD_DARK, stroke_width=1, stroke_opacity="0.6")
    out += rect(6.5, 6.5, w - 13, h - 13, max(rx - 6, 2), fill="none", stroke=P.WOOD_LIGHT, stroke_width=1, stroke_opacity="0.35")
    if studs:
        for sx, sy in ((10, 10), (w - 10, 10), (10, h - 10), (w - 10, h - 10)):
            out += stud(doc, sx, sy, 3)
    return out


def stud(doc, cx, cy, r):
    fill = S.radial(doc, "stud", [(0, "#fff3c4"), (0.45, P.BRASS), (1, P.BRASS_DARK)], cx=0.35, cy=0.3, r=0.8)
    return circle(cx, cy + 0.6, r, fill=P.SHADOW, fill_opacity="0.4") + circle(cx, cy, r, fill=fill)


def button(doc, w, h, states, caption, kind="paper", size=14, icon_name=None, icon_size=None, rx=None,
           caption_dx=0):
    """A strip of button cells, one per state, with a caption and an icon."""
    cells = []
    for st in states:
        body = S.button_face(doc, w, h, st, kind, rx)
        col = S.text_colour(st, kind)
        cx = w / 2 + caption_dx
        if icon_name:
            isz = icon_size or h * 0.46
            text_w = len(caption) * size * 0.62
            total = isz + 8 + text_w if caption else isz
            x0 = w / 2 - total / 2
            body += icon(icon_name, x0 + isz / 2, h / 2 - 1, isz, col)
            if caption:
                body += label(x0 + isz + 8, h / 2 - 1, caption, size, col, anchor="start")
        elif caption:
            body += label(cx, h / 2 - 1, caption, size, col)
        cells.append(body)
    doc.add(S.strip(doc, w, h, cells))
    return doc


def check_box(x, y, state="normal"):
    s = Lo.CHECK
    edge = P.DISABLED if state == "disabled" else P.INK_SOFT
    return (rect(x + 0.5, y + 1.5, s - 1, s - 1, 3, fill=P.SHADOW, fill_opacity="0.25")
            + rect(x + 0.5, y + 0.5, s - 1, s - 1, 3, fill="#fffdf6", stroke=edge, stroke_width=1.2))


def tick(doc):
    s = Lo.TICK
    d = (f"M{s * .18},{s * .55} L{s * .42},{s * .78} L{s * .86},{s * .2}")
    doc.add(path(d, fill="none", stroke=P.SHADOW, stroke_opacity="0.35", stroke_width=5, stroke_linecap="round", stroke_linejoin="round", transform="translate(0.6,1)"))
    doc.add(path(d, fill="none", stroke=P.ACCENT_GREEN, stroke_width=3.6, stroke_linecap="round", stroke_linejoin="round"))
    return doc


def knob(doc, w, h):
    fill = S.brass_fill(doc)
    doc.add(rect(1.5, 2.5, w - 3, h - 3, 5, fill=P.SHADOW, fill_opacity="0.4"))
    doc.add(rect(1.5, 1.5, w - 3, h - 4, 5, fill=fill, stroke=P.BRASS_DARK, stroke_width=1))
    doc.add(S.bevel(1.5, 1.5, w - 3, h - 4, 5, la=0.7))
    for i in (-4, 0, 4):
        doc.add(rect(w / 2 + i - 0.5, h * 0.3, 1, h * 0.36, 0, fill=P.BRASS_DARK, fill_opacity="0.7"))
    return doc


def groove(x, y, w, h=8):
    return (rect(x, y, w, h, h / 2, fill=P.SHADOW, fill_opacity="0.55")
            + rect(x + 1, y + 1, w - 2, h - 2, (h - 2) / 2, fill="#2b1a0e")
            + path(f"M{x + h / 2},{y + h - 0.5} H{x + w - h / 2}", stroke=P.WOOD_LIGHT, stroke_opacity="0.6", stroke_width=1))


def cream_caption(x, y, s, size=13, anchor="start", fill=P.CREAM):
    return label(x, y, s, size, fill, anchor=anchor, shadow=P.SHADOW)


def piece_icon(x, y, s, sides, fill, stroke=None, sw=1):
    return path(S.piece_path(x, y, s, sides), fill=fill, stroke=stroke, stroke_width=sw if stroke else None)


# --- in-game menu (I0 to I9) ---------------------------------------------------------

def menu_tab():
    d = Doc(Lo.TAB_W, Lo.TAB_H * 2)
    w, h = Lo.TAB_W, Lo.TAB_H
    cells = []
    for st in ("normal", "hover"):
        base = P.WOOD if st == "normal" else P.WOOD_LIGHT
        shape = f"M0.5,{h} V9 Q0.5,0.5 9,0.5 H{w - 9} Q{w - 0.5},0.5 {w - 0.5},9 V{h} Z"
        body = S.wood(d, 0, 0, w, h, 0, seed=11, base=base)
        d.define("tabclip", f'<clipPath id="tabclip"><path d="{shape}"/></clipPath>')
        body = f'<g clip-path="url(#tabclip)">{body}</g>'
        body += path(shape, fill="none", stroke=P.WOOD_DARK, stroke_width=1)
        body += path(f"M2,9 Q2,2 9,2 H{w - 9} Q{w - 2},2 {w - 2},9", fill="none", stroke=P.BRASS if st == "hover" else P.WOOD_LIGHT, stroke_width=1.5 if st == "hover" else 1)
        body += cream_caption(14, h / 2 + 1, LABEL["menu"], 14, fill=P.CREAM if st == "normal" else P.BRASS_LIGHT)
        cells.append(body)
    d.add(S.strip(d, w, h, cells))
    return d


def menu_mark(direction):
    def make():
        d = Doc(Lo.MARK, Lo.MARK * 2)
        s = Lo.MARK
        for i, col in enumerate((P.CREAM, P.BRASS_LIGHT)):
            d.add(group(icon("tri_" + direction, s / 2, s / 2 + 0.5, s * 0.8, P.SHADOW), 0.6, i * s + 1, 'opacity="0.5"'))
            d.add(group(icon("tri_" + direction, s / 2, s / 2, s * 0.8, col), 0, i * s))
        return d
    return make


def menu_items():
    w, h = Lo.MENU_W, Lo.ITEM_H
    d = Doc(w, h * Lo.MENU_ITEM_ROWS)
    cells = []
    for st in ("normal", "hover"):
        body = S.wood(d, 0, 0, w, h, 0, seed=13, vertical=True)
        if st == "normal":
            grad = S.linear(d, "itemN", [(0, P.PAPER_LIGHT), (1, P.PAPER)])
        else:
            grad = S.brass_fill(d, light=True)
        # As much wood below an item as above it: the last item meets the
        # window's bottom edge when the menu is open.
        body += rect(4, 3, w - 8, h - 6, 4, fill=grad, stroke=P.PAPER_EDGE if st == "normal" else P.BRASS_DARK, stroke_width=1)
        body += S.bevel(4, 3, w - 8, h - 6, 4, la=0.8, da=0.15)
        cells.append(body)
    d.add(S.strip(d, w, h, cells))
    return d


def menu_icon(name, caption):
    def make():
        d = Doc(Lo.MENU_W, Lo.ITEM_H)
        d.add(icon(name, 26, Lo.ITEM_H / 2, Lo.ICON_BOX, P.INK))
        d.add(label(46, Lo.ITEM_H / 2, caption, 14, P.INK, anchor="start"))
        return d
    return make


def menu_state_icon(name, caption):
    def make():
        w, h = Lo.MENU_W, Lo.ITEM_H
        d = Doc(w, h * 3)
        for i, st in enumerate(("off", "on", "unavailable")):
            col = P.DISABLED if st == "unavailable" else P.INK
            body = icon(name, 26, h / 2, Lo.ICON_BOX, col)
            body += label(46, h / 2, caption, 14, col, anchor="start")
            bx, by = w - 32, (h - Lo.CHECK) / 2
            body += check_box(bx, by, "disabled" if st == "unavailable" else "normal")
            if st == "on":
                body += path(f"M{bx + 3.5},{by + 9.5} L{bx + 7.5},{by + 13.5} L{bx + 15},{by + 4}", fill="none", stroke=P.ACCENT_GREEN, stroke_width=3, stroke_linecap="round", stroke_linejoin="round")
            d.add(group(body, 0, i * h))
        return d
    return make


# --- scene (I10 to I21, I73, I74) ---------------------------------------------------------

def paused():
    w, h = Lo.PAUSED_W, Lo.PAUSED_H
    d = Doc(w, h)
    d.add(board(d, w, h))
    d.add(S.paper(d, 14, 14, w - 28, h - 28, 6))
    d.add(icon("pause", 62, h / 2, 40, P.WOOD))
    d.add(label(w / 2 + 30, h / 2 - 14, LABEL["paused"], 30, P.INK, family=P.SERIF))
    d.add(label(w / 2 + 30, h / 2 + 22, LABEL["paused_hint"], 13, P.INK_SOFT, weight="normal"))
    return d


def digits():
    w, h = Lo.DIGIT_W, Lo.DIGIT_H
    chars = ":-$,." + "0123456789"
    d = Doc(w * len(chars), h)
    for i, c in enumerate(chars):
        cx = i * w + w / 2
        d.add(S.text(cx + 0.8, h - 3.2, c, 17, P.SHADOW, opacity=0.6))
        d.add(S.text(cx, h - 4, c, 17, P.CREAM))
    return d


def anchor():
    return Doc(1, 1)


def grip():
    s = Lo.GRIP
    d = Doc(s, s)
    for i in (4, 8, 12):
        d.add(path(f"M{s - i},{s - 1} L{s - 1},{s - i}", stroke="#ffffff", stroke_opacity="0.55", stroke_width=1.2))
        d.add(path(f"M{s - i + 1.2},{s - 1} L{s - 1},{s - i + 1.2}", stroke=P.SHADOW, stroke_opacity="0.55", stroke_width=1.2))
    return d


def plaque_shape(w, h, left_round, right_round, r=10):
    l = f"M0.5,{h} V{r} Q0.5,0.5 {r},0.5" if left_round else f"M0,{h} V0.5"
    rt = f" H{w - r} Q{w - 0.5},0.5 {w - 0.5},{r} V{h} Z" if right_round else f" H{w} V{h} Z"
    return l + rt


def plaque(d, key, w, h, left_round, right_round, seed=17):
    shape = plaque_shape(w, h, left_round, right_round)
    d.define(key, f'<clipPath id="{key}"><path d="{shape}"/></clipPath>')
    body = f'<g clip-path="url(#{key})">{S.wood(d, 0, 0, w, h, 0, seed=seed)}</g>'
    body += path(shape, fill="none", stroke=P.WOOD_DARK, stroke_width=1)
    edge = f"M{2 if left_round else 0},{h} V10 Q2,2 10,2 H{w - 10} Q{w - 2},2 {w - 2},10 V{h}" if left_round and right_round else (
        f"M2,{h} V10 Q2,2 10,2 H{w}" if left_round else f"M0,2 H{w - 10} Q{w - 2},2 {w - 2},10 V{h}")
    body += path(edge, fill="none", stroke=P.WOOD_LIGHT, stroke_width=1, stroke_opacity="0.8")
    return body


def status_bar():
    w, h = Lo.STATUS_W, Lo.STATUS_H
    d = Doc(w, h)
    d.add(plaque(d, "sb", w, h, True, False))
    d.add(icon("clock", 19, h / 2 + 1, 20, P.BRASS_LIGHT))
    x0 = Lo.CLOCK_ICON_W
    d.add(rect(x0, 5, w - x0 - 4, h - 9, 5, fill="#22150b", stroke=P.WOOD_DARK, stroke_width=1))
    d.add(path(f"M{x0 + 4},{h - 4.5} H{w - 8}", stroke=P.WOOD_LIGHT, stroke_opacity="0.6", stroke_width=1))
    return d


def round_button(d, cx, cy, r, state, glyph):
    if state == "disabled":
        fill = "#8d8579"
        col = "#c9c1b3"
    else:
        fill = S.radial(d, "rb" + state, [(0, "#fff2c0" if state == "hover" else P.BRASS_LIGHT), (0.6, P.BRASS if state == "normal" else P.BRASS_LIGHT), (1, P.BRASS_DARK)], cx=0.4, cy=0.35, r=0.75)
        col = P.WOOD_DARK
    return (circle(cx, cy + 1, r, fill=P.SHADOW, fill_opacity="0.45") + circle(cx, cy, r, fill=fill, stroke=P.BRASS_DARK, stroke_width=1)
            + icon(glyph, cx + (1 if glyph == "play" else 0), cy, r * 1.0, col))


def pause_button(glyph, states):
    def make():
        w, h = Lo.PAUSE_W, Lo.PAUSE_H
        d = Doc(w, h * len(states))
        cells = []
        for st in states:
            body = plaque(d, "pb", w, h, False, True)
            body += round_button(d, w / 2 - 2, h / 2 + 1, 12, st, glyph)
            cells.append(body)
        d.add(S.strip(d, w, h, cells))
        return d
    return make


def pattern_tile(n):
    def make():
        d = Doc(Lo.TILE, Lo.TILE)
        d.add(patterns.tile(d, n, Lo.TILE))
        return d
    return make


def progress_frame(caption):
    def make():
        w, h = Lo.PROGRESS_W, Lo.PROGRESS_H
        d = Doc(w, h)
        d.add(board(d, w, h))
        d.add(cream_caption(w / 2, 34, caption, 16, anchor="middle"))
        d.add(rect(Lo.BAR_X - 3, Lo.BAR_Y - 3, Lo.BAR_W + 6, Lo.BAR_H + 6, 6, fill=P.SHADOW, fill_opacity="0.5"))
        d.add(rect(Lo.BAR_X - 2, Lo.BAR_Y - 2, Lo.BAR_W + 4, Lo.BAR_H + 4, 5, fill="#2b1a0e", stroke=P.WOOD_LIGHT, stroke_width=1, stroke_opacity="0.5"))
        return d
    return make


def progress_bar():
    w, h = Lo.BAR_W, Lo.BAR_H
    d = Doc(w, h)
    d.add(rect(0, 0, w, h, 4, fill=S.brass_fill(d)))
    d.define("stripes", f'<pattern id="stripes" width="16" height="{h}" patternUnits="userSpaceOnUse">'
                        f'<path d="M0,{h} L8,0 H14 L6,{h} Z" fill="#ffffff" fill-opacity="0.18"/></pattern>')
    d.add(rect(0, 0, w, h, 4, fill="url(#stripes)"))
    d.add(S.bevel(0, 0, w, h, 4, la=0.7))
    return d


# --- gallery (I22 to I52) ------------------------------------------------------------------

def tab_strip(first):
    def make():
        w, h = Lo.TAB_COL_W, Lo.TAB_COL_H + (2 if first else 0)
        d = Doc(w, h * 3)
        top = 5 if first else 3
        cells = []
        for st in ("normal", "hover", "selected"):
            base = {"normal": P.PAPER_SHADE, "hover": P.PAPER_LIGHT, "selected": P.PAPER_LIGHT}[st]
            ch = 34
            body = rect(0.5, top + 2, w, ch, 8, fill=P.SHADOW, fill_opacity="0.35")
            grad = S.linear(d, "tab" + st, [(0, "#fffdf4" if st != "normal" else P.PAPER), (1, base)])
            body += rect(0.5, top, w + 8, ch, 8, fill=grad, stroke=P.PAPER_EDGE, stroke_width=1)
            body += S.bevel(0.5, top, w, ch, 8, la=0.9, da=0.15)
            if st == "selected":
                body += rect(3, top + 3, 6, ch - 6, 3, fill=P.BRASS, stroke=P.BRASS_DARK, stroke_width=0.8)
            elif st == "hover":
                body += rect(2, top + 2, w, ch - 4, 7, fill="none", stroke=P.BRASS, stroke_width=2)
            cells.append(body)
        d.add(S.strip(d, w, h, cells))
        return d
    return make


def rail_gradient(d, key, horizontal):
    stops = [(0, "#a7774d"), (0.25, P.WOOD_LIGHT), (0.6, P.WOOD), (1, P.WOOD_DARK)]
    return S.linear(d, key, stops, 0, 0, 0, 1) if horizontal else S.linear(d, key, stops, 0, 0, 1, 0)


def rail_h(d, x, y, w, h=Lo.RAIL):
    return rect(x, y, w, h, fill=rail_gradient(d, "railh", True)) + path(f"M{x},{y + 0.5} H{x + w}", stroke=P.WOOD_DARK, stroke_width=1) + path(f"M{x},{y + h - 0.5} H{x + w}", stroke=P.WOOD_GRAIN, stroke_width=1)


def rail_v(d, x, y, h, w=Lo.RAIL):
    return rect(x, y, w, h, fill=rail_gradient(d, "railv", False)) + path(f"M{x + 0.5},{y} V{y + h}", stroke=P.WOOD_DARK, stroke_width=1) + path(f"M{x + w - 0.5},{y} V{y + h}", stroke=P.WOOD_GRAIN, stroke_width=1)


def corner_piece(d, x, y, which):
    """The mitred joint of two rails in a RAIL x RAIL square; which names
    the corner: tl, tr, bl, br."""
    r = Lo.RAIL
    tri_h = {"tl": f"M{x},{y} H{x + r} V{y + r} Z", "tr": f"M{x},{y} H{x + r} L{x},{y + r} Z",
             "bl": f"M{x},{y + r} H{x + r} V{y} Z", "br": f"M{x},{y} L{x + r},{y + r} H{x} Z"}[which]
    tri_v = {"tl": f"M{x},{y} L{x + r},{y + r} H{x} Z", "tr": f"M{x + r},{y} V{y + r} H{x} Z",
             "bl": f"M{x},{y} H{x + r} L{x},{y + r} Z", "br": f"M{x + r},{y} V{y + r} L{x},{y} Z"}[which]
    key = f"cp{which}"
    d.define(key + "h", f'<clipPath id="{key}h"><path d="{tri_h}"/></clipPath>')
    d.define(key + "v", f'<clipPath id="{key}v"><path d="{tri_v}"/></clipPath>')
    return (f'<g clip-path="url(#{key}h)">{rail_h(d, x, y, r)}</g>'
            f'<g clip-path="url(#{key}v)">{rail_v(d, x, y, r)}</g>')


def gallery_piece(kind):
    def make():
        r, pad = Lo.RAIL, Lo.RIGHT_PAD
        if kind == "top":
            d = Doc(64, r); d.add(rail_h(d, 0, 0, 64))
        elif kind == "bottom":
            d = Doc(64, r); d.add(rail_h(d, 0, 0, 64))
        elif kind == "left":
            d = Doc(r, 64); d.add(rail_v(d, 0, 0, 64))
        elif kind == "right":
            d = Doc(r + pad, 64); d.add(rail_v(d, pad, 0, 64))
        elif kind == "tl":
            d = Doc(r, r); d.add(corner_piece(d, 0, 0, "tl"))
        elif kind == "bl":
            d = Doc(r, r); d.add(corner_piece(d, 0, 0, "bl"))
        elif kind == "tr":
            d = Doc(r + pad, r); d.add(rail_h(d, 0, 0, pad)); d.add(corner_piece(d, pad, 0, "tr"))
        elif kind == "br":
            d = Doc(r + pad, r); d.add(rail_h(d, 0, 0, pad)); d.add(corner_piece(d, pad, 0, "br"))
        elif kind == "slot":
            d = Doc(r, Lo.TAB_COL_H)
            d.add(rail_v(d, 0, 0, Lo.TAB_COL_H))
            d.add(stud(d, r / 2, Lo.TAB_COL_H / 2, 2.6))
        return d
    return make


def wood_tile():
    d = Doc(Lo.TILE, Lo.TILE)
    d.add(S.wood(d, 0, 0, Lo.TILE, Lo.TILE, 0, seed=21, tile=(Lo.TILE, Lo.TILE)))
    return d


def felt_tile():
    d = Doc(Lo.TILE, Lo.TILE)
    d.add(S.felt(d, 0, 0, Lo.TILE, Lo.TILE, 0, tile=(Lo.TILE, Lo.TILE)))
    return d


def medallion():
    x, y, w, h = Lo.CORNER
    d = Doc(w, h)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    d.add(circle(cx, cy + 1.5, r, fill=P.SHADOW, fill_opacity="0.45"))
    d.add(circle(cx, cy, r, fill=S.brass_fill(d), stroke=P.BRASS_DARK, stroke_width=1))
    d.add(circle(cx, cy, r - 5, fill=S.linear(d, "med", [(0, P.FELT_LIGHT), (1, P.FELT_DARK)]), stroke=P.BRASS_DARK, stroke_width=1))
    s = r * 0.9
    d.add(piece_icon(cx - s / 2 + 0.8, cy - s / 2 + 1.2, s, (1, 1, -1, -1), P.SHADOW))
    d.add(piece_icon(cx - s / 2, cy - s / 2, s, (1, 1, -1, -1), S.brass_fill(d, True), P.BRASS_DARK))
    return d


def title():
    w, h = Lo.TITLE_W, Lo.TITLE_H
    d = Doc(w, h)
    d.add(label(w / 2 + 1, h / 2 - 1, LABEL["gallery_title"], 30, P.SHADOW, family=P.SERIF))
    d.add(label(w / 2, h / 2 - 2, LABEL["gallery_title"], 30, P.CREAM, family=P.SERIF))
    for side in (-1, 1):
        x0 = w / 2 + side * 84
        d.add(path(f"M{x0},{h / 2 - 2} H{x0 + side * 34}", stroke=P.BRASS, stroke_width=1.5))
        d.add(piece_icon(x0 + side * 44 - 6, h / 2 - 8, 12, (1, 1, -1, -1), P.BRASS))
    return d


def page_bar():
    w, h = Lo.PAGE_BAR_W, Lo.PAGE_BAR_H
    d = Doc(w, h)
    top = 3
    d.add(rect(0.5, top + 1.5, w - 1, h - top - 2, 9, fill=P.SHADOW, fill_opacity="0.45"))
    d.add(rect(0.5, top, w - 1, h - top - 1.5, 9, fill=S.brass_fill(d), stroke=P.BRASS_DARK, stroke_width=1))
    d.add(S.bevel(0.5, top, w - 1, h - top - 1.5, 9, la=0.7))
    return d


def page_button(direction):
    def make():
        w, h = Lo.PAGE_BTN_W, Lo.PAGE_BTN_H
        d = Doc(w, h * 3)
        for i, st in enumerate(("disabled", "normal", "hover")):
            body = ""
            if st == "hover":
                body += rect(2, 1, w - 4, h - 2, 7, fill="#fff6d6", fill_opacity="0.55")
            col = {"disabled": P.BRASS_DARK, "normal": P.INK, "hover": P.INK}[st]
            op = "0.45" if st == "disabled" else None
            body += group(icon(direction, w / 2, h / 2 - 1, 16, col, 2.6), extra=f'opacity="{op}"' if op else "")
            d.add(group(body, 0, i * h))
        return d
    return make


def column_button(direction):
    def make():
        w, h = Lo.TAB_BTN_W, Lo.TAB_BTN_H
        d = Doc(w, h * 3)
        cells = []
        for st in ("disabled", "normal", "hover"):
            body = S.button_face(d, w, h, st, rx=6)
            body += icon(direction, w / 2, h / 2 - 1, 14, S.text_colour(st), 2.4)
            cells.append(body)
        d.add(S.strip(d, w, h, cells))
        return d
    return make


def paper_button(w, h, caption, icon_name=None, kind="paper", states=("normal", "hover"), size=14):
    def make():
        return button(Doc(w, h * len(states)), w, h, states, caption, kind, size, icon_name)
    return make


def toggle():
    x, y, w, h = Lo.TOGGLE
    d = Doc(w, h * 2)
    cells = []
    for st in ("normal", "hover"):
        body = S.button_face(d, w, h, st, rx=6)
        bx, by = Lo.TOGGLE_BOX
        body += check_box(bx, by)
        body += label(bx + Lo.CHECK + 7, h / 2 - 1, LABEL["hide_finished"], 12, P.INK, anchor="start")
        cells.append(body)
    d.add(S.strip(d, w, h, cells))
    return d


def emblem():
    w, h = Lo.EMBLEM_W, Lo.EMBLEM_H
    d = Doc(w, h)
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 - 2
    d.add(circle(cx, cy + 1.5, r, fill=P.SHADOW, fill_opacity="0.45"))
    d.add(circle(cx, cy, r, fill=S.brass_fill(d), stroke=P.BRASS_DARK, stroke_width=1))
    d.add(circle(cx, cy, r - 4, fill="none", stroke=P.BRASS_DARK, stroke_width=0.8, stroke_opacity="0.7"))
    s = r * 0.95
    d.add(piece_icon(cx - s / 2 + 0.6, cy - s / 2 + 1, s, (1, 1, -1, -1), P.BRASS_DARK))
    d.add(piece_icon(cx - s / 2, cy - s / 2, s, (1, 1, -1, -1), S.brass_fill(d, True), P.BRASS_DARK, 0.8))
    return d


def badge(kind):
    def make():
        s = Lo.BADGE
        d = Doc(s, s)
        col = P.ACCENT_GREEN if kind == "done" else P.ACCENT
        d.add(circle(s / 2 + 0.5, s / 2 + 1, s / 2 - 1.5, fill=P.SHADOW, fill_opacity="0.45"))
        d.add(circle(s / 2, s / 2, s / 2 - 1.5, fill=col, stroke="#ffffff", stroke_width=2))
        if kind == "done":
            d.add(icon("tick", s / 2, s / 2, s * 0.62, "#ffffff", 3))
        else:
            for i, a in enumerate((0.35, 0.7, 1.0)):
                d.add(circle(s / 2 - 5.5 + i * 5.5, s / 2, 2, fill="#ffffff", fill_opacity=f"{a}"))
        return d
    return make


def info_button():
    s = Lo.THUMB_INFO
    d = Doc(s, s * 2)
    for i, st in enumerate(("normal", "hover")):
        fill = P.CREAM if st == "normal" else P.BRASS_LIGHT
        body = circle(s / 2, s / 2 + 0.8, s / 2 - 1, fill=P.SHADOW, fill_opacity="0.5")
        body += circle(s / 2, s / 2, s / 2 - 1.2, fill=fill, stroke=P.WOOD_DARK, stroke_width=1)
        body += icon("info", s / 2, s / 2 + 0.5, s * 0.7, P.WOOD_DARK)
        d.add(group(body, 0, i * s))
    return d


def placeholder():
    w, h = Lo.PLACEHOLDER
    d = Doc(w, h)
    d.add(rect(0, 0, w, h, 0, fill=S.linear(d, "ph", [(0, P.FELT_LIGHT), (1, P.FELT_DARK)])))
    d.add(rect(4.5, 4.5, w - 9, h - 9, 4, fill="none", stroke=P.CREAM, stroke_opacity="0.35", stroke_width=1.5, stroke_dasharray="5 4"))
    s = 34
    d.add(group(piece_icon(w / 2 - s / 2, h / 2 - s / 2, s, (1, 1, -1, -1), P.CREAM), extra='opacity="0.35"'))
    return d


# --- start and resume dialogs (I57 to I68) ---------------------------------------------------

def dialog_board():
    d = Doc(Lo.START_W, Lo.START_H)
    d.add(board(d, Lo.START_W, Lo.START_H))
    return d


def cut_button(style):
    def make():
        w, h = Lo.CUT_BTN
        d = Doc(w, h * 3)
        cells = []
        for st in ("normal", "hover", "selected"):
            body = S.button_face(d, w, h, st, rx=6)
            # One edge of a piece with its knob: round for the smooth cut,
            # straight-sided for the straight cut.
            x0, x1, y = 7, w - 7, h / 2 + 6
            m = w / 2
            if style == "smooth":
                edge = (f"M{x0},{y} H{m - 4} C{m - 2},{y} {m - 1},{y - 3} {m - 4},{y - 6} "
                        f"C{m - 9},{y - 11} {m - 6},{y - 18} {m},{y - 18} C{m + 6},{y - 18} {m + 9},{y - 11} {m + 4},{y - 6} "
                        f"C{m + 1},{y - 3} {m + 2},{y} {m + 4},{y} H{x1}")
            else:
                edge = f"M{x0},{y} H{m - 4} L{m - 8},{y - 16} H{m + 8} L{m + 4},{y} H{x1}"
            body += path(edge + f" V{y + 8} H{x0} Z", fill=P.PAPER_LIGHT if st != "selected" else "#fff8e0")
            body += path(edge, fill="none", stroke=P.INK, stroke_width=2, stroke_linejoin="round", stroke_linecap="round")
            cells.append(body)
        d.add(S.strip(d, w, h, cells))
        return d
    return make


def skew_button(amount):
    def make():
        w, h = Lo.CUT_BTN
        d = Doc(w, h * 3)
        cells = []
        offs = [(0, 0), (0, 0), (0, 0), (0, 0)]
        if amount:
            k = 2.2 * amount
            offs = [(k, -k * 0.6), (-k * 0.8, k * 0.5), (k * 0.6, k), (-k, -k * 0.4)]
        for st in ("normal", "hover", "selected"):
            body = S.button_face(d, w, h, st, rx=6)
            cx, cy, s = w / 2, h / 2 - 1, 11
            mx, my = cx + offs[0][0] * 0.5, cy + offs[0][1] * 0.5
            box = f"M{cx - s},{cy - s} H{cx + s} V{cy + s} H{cx - s} Z"
            inner = (f"M{cx - s},{my} L{mx},{my} L{cx + s},{my + offs[1][1]} "
                     f"M{mx},{cy - s} L{mx},{my} L{mx + offs[2][0]},{cy + s}")
            body += path(box, fill=P.PAPER_LIGHT if st != "selected" else "#fff8e0", stroke=P.INK, stroke_width=1.6)
            body += path(inner, fill="none", stroke=P.INK, stroke_width=1.6, stroke_linejoin="round")
            cells.append(body)
        d.add(S.strip(d, w, h, cells))
        return d
    return make


def rotate_button():
    x, y, w, h = Lo.ROTATE_BTN
    d = Doc(w, h * 2)
    cells = []
    for st in ("normal", "hover"):
        body = S.button_face(d, w, h, st, rx=6)
        bx, by = Lo.ROTATE_BOX
        body += check_box(bx, by)
        body += label(bx + Lo.CHECK + 7, h / 2 - 1, LABEL["rotate"], 13, P.INK, anchor="start")
        cells.append(body)
    d.add(S.strip(d, w, h, cells))
    return d


def pieces_caption():
    w, h = Lo.PIECES_W, Lo.PIECES_H
    d = Doc(w, h * 2)
    for i, col in enumerate((P.CREAM, P.BRASS_LIGHT)):
        body = piece_icon(4, h / 2 - 8, 15, (1, 1, -1, -1), col)
        body += cream_caption(26, h / 2, LABEL["pieces"], 14, fill=col)
        d.add(group(body, 0, i * h))
    return d


def slider_knob(w, h):
    def make():
        return knob(Doc(w, h), w, h)
    return make


def dialog_face():
    w, h = Lo.FACE_W, Lo.FACE_H
    d = Doc(w, h * 2)
    fx, fy = Lo.FACE_X, Lo.FACE_Y
    # Frame 0: the start dialog's captions and the piece slider's groove.
    body = ""
    gx = Lo.SLIDER_MIN - fx
    gw = Lo.SLIDER_MAX + Lo.KNOB_W - Lo.SLIDER_MIN
    gy = Lo.KNOB_Y + Lo.KNOB_H / 2 - fy - 4
    body += groove(gx, gy, gw, 8)
    for i in range(11):
        tx = gx + Lo.KNOB_W / 2 + i * (gw - Lo.KNOB_W) / 10
        body += rect(tx - 0.5, gy + 12, 1, 4 if i % 5 else 6, 0, fill=P.CREAM_DIM, fill_opacity="0.8")
    cy = Lo.CUT_Y + Lo.CUT_BTN[1] / 2 - fy - 1
    body += cream_caption(Lo.SMOOTH_X - fx - 8, cy, LABEL["cut"], 13, anchor="end")
    body += cream_caption(Lo.SKEW_X[0] - fx - 8, cy, LABEL["corners"], 13, anchor="end")
    sep_x = Lo.START_BTN[0] - fx - 10
    body += path(f"M{sep_x},6 V{h - 6}", stroke=P.WOOD_DARK, stroke_width=1.5)
    body += path(f"M{sep_x + 1.5},6 V{h - 6}", stroke=P.WOOD_LIGHT, stroke_width=1, stroke_opacity="0.6")
    d.add(body)
    # Frame 1: the resume dialog's message.
    body = cream_caption(w / 2, 20, LABEL["resume_message"], 16, anchor="middle")
    body += label(w / 2, 41, LABEL["resume_hint"], 13, P.CREAM_DIM, weight="normal", anchor="middle")
    d.add(group(body, 0, h))
    return d


# --- options (I76 to I81, I95) ---------------------------------------------------------------

def options_board():
    d = Doc(Lo.OPTIONS_W, Lo.OPTIONS_H)
    d.add(board(d, Lo.OPTIONS_W, Lo.OPTIONS_H))
    return d


def options_panel():
    w, h = Lo.PANEL_W, Lo.PANEL_H
    d = Doc(w, h)
    d.add(S.paper(d, 0, 0, w, h, 6))
    hh = Lo.HEADER_H
    d.define("hdr", f'<clipPath id="hdr"><rect x="0" y="0" width="{w}" height="{hh}" rx="6"/><rect x="0" y="8" width="{w}" height="{hh - 8}"/></clipPath>')
    d.add(f'<g clip-path="url(#hdr)">{S.felt(d, 0, 0, w, hh, 0, base=P.FELT_DARK)}</g>')
    d.add(path(f"M0,{hh + 0.5} H{w}", stroke=P.BRASS, stroke_width=2))
    d.add(label(18, hh / 2, LABEL["options_title"], 19, P.CREAM, anchor="start", family=P.SERIF, shadow=P.SHADOW))
    # Table colours.
    ox, oy = Lo.COLOUR_ORIGIN
    d.add(label(ox, oy - 14, LABEL["table_colour"], 13, P.INK, anchor="start"))
    for n, col in enumerate(P.TABLE_COLOURS):
        x = ox + (n % Lo.COLOUR_COLS) * Lo.COLOUR_STEP
        y = oy + (n // Lo.COLOUR_COLS) * Lo.COLOUR_STEP
        s = Lo.COLOUR_SIZE
        d.add(rect(x + 1, y + 2, s, s, 4, fill=P.SHADOW, fill_opacity="0.3"))
        d.add(rect(x + 0.5, y + 0.5, s, s, 4, fill=col, stroke=P.INK_SOFT, stroke_width=1))
    # Table patterns, shown on the default colour.
    px, py = Lo.PATTERN_ORIGIN
    d.add(label(px, py - 14, LABEL["table_pattern"], 13, P.INK, anchor="start"))
    s = Lo.PATTERN_SIZE
    for i in range(Lo.PATTERN_COUNT):
        x = px + i * Lo.PATTERN_STEP
        d.add(rect(x + 1, py + 2, s, s, 4, fill=P.SHADOW, fill_opacity="0.3"))
        d.define(f"pc{i}", f'<clipPath id="pc{i}"><rect x="{x + 0.5}" y="{py + 0.5}" width="{s}" height="{s}" rx="4"/></clipPath>')
        inner = rect(x, py, s + 1, s + 1, 0, fill=P.TABLE_COLOURS[3])
        if i + 1 != 4:
            inner += patterns.swatch(d, i + 1, x, py, s + 1)
        d.add(f'<g clip-path="url(#pc{i})">{inner}</g>')
        d.add(rect(x + 0.5, py + 0.5, s, s, 4, fill="none", stroke=P.INK_SOFT, stroke_width=1))
    # Effects volume.
    vx0 = Lo.VOLUME_MIN
    vx1 = Lo.VOLUME_MAX + Lo.VOLUME_KNOB_W
    d.add(label(vx0 - 24, oy - 14, LABEL["volume"], 13, P.INK, anchor="start"))
    gy = Lo.VOLUME_Y + Lo.VOLUME_KNOB_H / 2 - 4
    d.add(icon("speaker", vx0 - 14, gy + 4, 16, P.INK_SOFT))
    d.add(icon("speaker", vx1 + 16, gy + 4, 20, P.INK))
    d.add(path(f"M{vx1 + 20},{gy - 1} Q{vx1 + 25},{gy + 4} {vx1 + 20},{gy + 9}", fill="none", stroke=P.INK, stroke_width=1.5, stroke_linecap="round"))
    d.add(groove(vx0, gy, vx1 - vx0, 8))
    # A note and the medallion in the free corner.
    d.add(label(vx0 - 24, 214, "Colour and pattern show at once;", 12, P.INK_SOFT, anchor="start", weight="normal", style="italic"))
    d.add(label(vx0 - 24, 232, "all your choices are kept.", 12, P.INK_SOFT, anchor="start", weight="normal", style="italic"))
    # Tips.
    bx, by = Lo.TIPS_BOX
    d.add(check_box(bx, by))
    d.add(label(bx + Lo.CHECK + 8, by + Lo.CHECK / 2, LABEL["tips"], 13, P.INK, anchor="start", weight="normal"))
    return d


def marker(size):
    def make():
        s = size + 1
        d = Doc(s, s)
        d.add(rect(1.5, 1.5, s - 3, s - 3, 4, fill="none", stroke=P.SHADOW, stroke_width=3, stroke_opacity="0.8"))
        d.add(rect(2.5, 2.5, s - 5, s - 5, 3, fill="none", stroke="#ffffff", stroke_width=2.5))
        d.add(circle(s - 7, 7, 5, fill=P.ACCENT_GREEN, stroke="#ffffff", stroke_width=1.5))
        d.add(icon("tick", s - 7, 7, 7, "#ffffff", 1.8))
        return d
    return make


# --- notices (I69 to I72, I75, I84 to I92, I96) ---------------------------------------------------

def notice_board():
    d = Doc(Lo.BOARD_W, Lo.BOARD_H)
    d.add(board(d, Lo.BOARD_W, Lo.BOARD_H))
    return d


def notice_panel():
    w, h = Lo.NOTE_W, Lo.NOTE_H
    d = Doc(w, h)
    d.add(S.felt(d, 0, 0, w, h, 8, base=P.FELT_DARK, seed=9))
    d.add(rect(0.5, 0.5, w - 1, h - 1, 8, fill="none", stroke=P.SHADOW, stroke_width=1))
    d.add(rect(4.5, 4.5, w - 9, h - 9, 5, fill="none", stroke=P.BRASS, stroke_width=1.5))
    d.add(rect(7, 7, w - 14, h - 14, 3, fill="none", stroke=P.BRASS_DARK, stroke_width=0.8, stroke_opacity="0.7"))
    return d


def info_overlay():
    w, h = Lo.NOTE_W, Lo.INFO_HEADER_H
    d = Doc(w, h)
    d.add(label(w / 2, 30, LABEL["info_title"], 20, P.BRASS_LIGHT, family=P.SERIF, shadow=P.SHADOW))
    for side in (-1, 1):
        x0 = w / 2 + side * 112
        d.add(path(f"M{x0},{30} H{x0 + side * 70}", stroke=P.BRASS, stroke_width=1.2))
        d.add(circle(x0 + side * 76, 30, 2.5, fill=P.BRASS))
    d.add(path(f"M40,{h - 4} H{w - 40}", stroke=P.BRASS_DARK, stroke_width=1, stroke_opacity="0.8"))
    return d


def title_strip():
    w, u = Lo.NOTE_W, Lo.TITLE_UNIT
    d = Doc(w, 12 * u)
    # Quarter 0: the quit screen's title (the quit screen cuts the strip in 4).
    d.add(label(w / 2, 26, LABEL["quit_title"], 26, P.BRASS_LIGHT, family=P.SERIF, shadow=P.SHADOW))
    d.add(label(w / 2, 66, LABEL["quit_hint1"], 14, P.CREAM, weight="normal"))
    d.add(label(w / 2, 88, LABEL["quit_hint2"], 14, P.CREAM, weight="normal"))
    d.add(path(f"M{w / 2 - 110},{110} H{w / 2 - 30} M{w / 2 + 30},{110} H{w / 2 + 110}", stroke=P.BRASS, stroke_width=1.2))
    for k, dx in enumerate((-16, 0, 16)):
        s = 12 if k != 1 else 16
        d.add(piece_icon(w / 2 + dx - s / 2, 110 - s / 2, s, (1, 1, -1, -1), S.brass_fill(d, True), P.BRASS_DARK, 0.6))
    # Third 2: the completion screen's title (that screen cuts it in 3).
    y0 = 8 * u
    d.add(label(w / 2, y0 + 60, LABEL["done_title"], 34, P.BRASS_LIGHT, family=P.SERIF, shadow=P.SHADOW))
    d.add(label(w / 2, y0 + 104, LABEL["done_hint"], 15, P.CREAM, weight="normal"))
    d.add(path(f"M{w / 2 - 110},{y0 + 138} H{w / 2 - 30} M{w / 2 + 30},{y0 + 138} H{w / 2 + 110}", stroke=P.BRASS, stroke_width=1.2))
    fill = S.brass_fill(d, True)
    for k, dx in enumerate((-16, 0, 16)):
        s = 12 if k != 1 else 16
        d.add(piece_icon(w / 2 + dx - s / 2, y0 + 138 - s / 2, s, (1, 1, -1, -1), fill, P.BRASS_DARK, 0.6))
    return d


def star_animation(kind):
    def make():
        s, n = Lo.ANIM, 17
        d = Doc(s, s * n)
        gold = S.radial(d, "gold", [(0, "#fffbe6"), (0.5, P.BRASS_LIGHT), (1, P.BRASS)], r=0.6)
        for i in range(n):
            t = i / n
            body = ""
            cx, cy = s / 2, s / 2
            if kind == "star":
                scale = 0.8 + 0.2 * math.sin(2 * math.pi * t)
                # A fifth of a turn brings the five-pointed star back onto
                # itself, so the loop has no seam.
                rot = 72 * t
                body += (f'<g transform="translate({S.f(cx)},{S.f(cy)}) rotate({S.f(rot)}) scale({S.f(scale)})">'
                         + icon("star", 0, 0, s * 0.62, gold) + "</g>")
                for k in range(4):
                    a = 2 * math.pi * (k / 4 + t)
                    rr = s * 0.4
                    tw = 0.5 + 0.5 * math.sin(2 * math.pi * (t * 2 + k / 4))
                    body += group(icon("star", cx + rr * math.cos(a), cy + rr * math.sin(a), 7 + 5 * tw, P.CREAM), extra=f'opacity="{S.f(0.4 + 0.6 * tw)}"')
            else:
                bob = math.sin(2 * math.pi * t) * 5
                rot = math.sin(2 * math.pi * t) * 12
                ps = s * 0.5
                body += (f'<g transform="translate({S.f(cx)},{S.f(cy + bob)}) rotate({S.f(rot)})">'
                         + piece_icon(-ps / 2, -ps / 2, ps, (1, 1, -1, -1), gold, P.BRASS_DARK) + "</g>")
                for k in range(3):
                    a = 2 * math.pi * (k / 3 - t)
                    rr = s * 0.42
                    body += icon("star", cx + rr * math.cos(a), cy + rr * 0.8 * math.sin(a), 9, P.CREAM)
            d.add(group(body, 0, i * s))
        return d
    return make


def desktop_button():
    w, h = Lo.DESKTOP_BTN[2], Lo.DESKTOP_BTN[3]
    return button(Doc(w, h * 3), w, h, ("normal", "hover", "disabled"), LABEL["desktop"], "paper", 14, "picture")


def loading_picture(with_logo_space=True):
    def make():
        w, h = Lo.LOADING_W, Lo.LOADING_H
        d = Doc(w, h)
        d.add(S.wood(d, 0, 0, w, h, 0, seed=31))
        d.add(rect(0, 0, w, h, 0, fill=S.radial(d, "vign", [(0.55, "#000000", 0), (1, "#000000", 0.45)], r=0.75)))
        # A few loose pieces on the table, clear of the card, the overlay
        # and the logo in the lower left corner.
        cols = ["#e9b949", "#5f9e7a", "#c8553d", "#6f8fc7", "#f3ead6", "#9c7bc9"]
        spots = [(40, 40, 52, -20), (130, 80, 40, 25), (230, 28, 46, 10), (560, 50, 56, -35), (610, 150, 42, 15),
                 (470, 90, 38, 40), (330, 70, 34, -10), (590, 300, 50, 20), (560, 420, 44, -25), (470, 440, 36, 5),
                 (300, 440, 40, 30), (40, 250, 44, 15), (90, 150, 36, -30), (400, 24, 40, 18)]
        for i, (x, y, s, rot) in enumerate(spots):
            sides = ((1, -1, 1, -1), (-1, 1, 1, -1), (1, 1, -1, -1), (-1, -1, 1, 1))[i % 4]
            c = cols[i % len(cols)]
            body = group(piece_icon(-s / 2 + 2, -s / 2 + 3, s, sides, P.SHADOW), extra='opacity="0.45"')
            body += piece_icon(-s / 2, -s / 2, s, sides, c, P.SHADOW, 0.8)
            d.add(f'<g transform="translate({x},{y}) rotate({rot})">{body}</g>')
        # The name on a paper card.
        cw, ch = 420, 170
        cx0, cy0 = (w - cw) / 2, 128
        d.add(S.drop_shadow(cx0, cy0, cw, ch, 10, 4, 0.5, 3))
        d.add(S.paper(d, cx0, cy0, cw, ch, 10))
        d.add(rect(cx0 + 8.5, cy0 + 8.5, cw - 17, ch - 17, 6, fill="none", stroke=P.BRASS, stroke_width=1.5))
        d.add(label(w / 2, cy0 + 72, LABEL["gallery_title"], 58, P.WOOD_DARK, family=P.SERIF))
        d.add(label(w / 2, cy0 + 128, LABEL["tagline"], 17, P.INK_SOFT, weight="normal", style="italic"))
        # Where the game pulses "+loading" (its own image).
        ox, oy = Lo.OVERLAY_X, Lo.OVERLAY_Y
        d.add(rect(ox - 4, oy - 4, Lo.OVERLAY_W + 8, Lo.OVERLAY_H + 8, 24, fill=P.SHADOW, fill_opacity="0.35"))
        return d
    return make


def loading_overlay():
    w, h = Lo.OVERLAY_W, Lo.OVERLAY_H
    d = Doc(w, h)
    d.add(rect(0.5, 0.5, w - 1, h - 1, h / 2, fill=S.brass_fill(d), stroke=P.BRASS_DARK, stroke_width=1))
    d.add(S.bevel(0.5, 0.5, w - 1, h - 1, h / 2, la=0.7))
    d.add(label(w / 2, h / 2, LABEL["loading"], 18, P.INK))
    return d


def logo():
    w, h = Lo.LOGO_W, Lo.LOGO_H
    d = Doc(w, h)
    d.add(rect(0.5, 0.5, w - 1, h - 1, 8, fill=P.SHADOW, fill_opacity="0.45"))
    s = 20
    d.add(piece_icon(10, h / 2 - s / 2 - 1, s, (1, 1, -1, -1), S.brass_fill(d, True), P.BRASS_DARK))
    d.add(label(40, h / 2 - 7, "Pelmaroo 1.3", 12, P.CREAM, anchor="start"))
    d.add(label(40, h / 2 + 8, "art and sound CC0", 10, P.CREAM_DIM, anchor="start", weight="normal"))
    return d


def unused():
    return Doc(1, 1)


# The data file's image list, I0 upward: (file name, maker).
IMAGES = [
    ("menu-tab", menu_tab),                                              # I0
    ("menu-close", menu_mark("down")),                                    # I1
    ("menu-open", menu_mark("up")),                                       # I2
    ("menu-item", menu_items),                                            # I3
    ("menu-options", menu_icon("gear", LABEL["menu_options"])),           # I4
    ("menu-save", menu_icon("save", LABEL["menu_save"])),                 # I5
    ("menu-edges", menu_state_icon("edges", LABEL["menu_edges"])),        # I6
    ("menu-picture", menu_state_icon("picture", LABEL["menu_picture"])),  # I7
    ("menu-gallery", menu_icon("grid", LABEL["menu_gallery"])),           # I8
    ("menu-quit", menu_icon("door", LABEL["menu_quit"])),                 # I9
    ("paused", paused),                                                   # I10
    ("digits", digits),                                                   # I11
    ("anchor", anchor),                                                   # I12
    ("grip", grip),                                                       # I13
    ("pause", pause_button("pause", ("normal", "hover", "disabled"))),    # I14
    ("play", pause_button("play", ("normal", "hover"))),                  # I15
    ("status-bar", status_bar),                                           # I16
    ("unused", unused),                                                   # I17
    ("pattern-1", pattern_tile(1)),                                       # I18
    ("pattern-2", pattern_tile(2)),                                       # I19
    ("pattern-3", pattern_tile(3)),                                       # I20
    ("pattern-5", pattern_tile(5)),                                       # I21
    ("tab-first", tab_strip(True)),                                       # I22
    ("tab-middle", tab_strip(False)),                                     # I23
    ("tab-last", tab_strip(False)),                                       # I24
    ("gallery-medallion", medallion),                                     # I25
    ("gallery-title", title),                                             # I26
    ("gallery-quit", paper_button(Lo.QUIT_BTN_W, Lo.BOTTOM_BTN_H, LABEL["quit"], "door")),        # I27
    ("gallery-link-1", paper_button(Lo.LINK_W, Lo.BOTTOM_BTN_H, LABEL["link1"], size=13)),        # I28
    ("gallery-link-2", paper_button(Lo.LINK_W, Lo.BOTTOM_BTN_H, LABEL["link2"], size=13)),        # I29
    ("gallery-link-3", paper_button(Lo.LINK_W, Lo.BOTTOM_BTN_H, LABEL["link3"], size=13)),        # I30
    ("wood", wood_tile),                                                  # I31
    ("felt", felt_tile),                                                  # I32
    ("rail-top-right", gallery_piece("tr")),                              # I33
    ("rail-bottom-left", gallery_piece("bl")),                            # I34
    ("rail-bottom-right", gallery_piece("br")),                           # I35
    ("rail-top-left", gallery_piece("tl")),                               # I36
    ("rail-top", gallery_piece("top")),                                   # I37
    ("rail-right", gallery_piece("right")),                               # I38
    ("rail-bottom", gallery_piece("bottom")),                             # I39
    ("rail-left", gallery_piece("left")),                                 # I40
    ("page-bar", page_bar),                                               # I41
    ("hide-finished", toggle),                                            # I42
    ("tick", lambda: tick(Doc(Lo.TICK, Lo.TICK))),                        # I43
    ("tab-slot", gallery_piece("slot")),                                  # I44
    ("unused", unused),                                                   # I45
    ("more-puzzles", paper_button(Lo.MORE_W, Lo.BOTTOM_BTN_H, LABEL["more_puzzles"], "grid")),    # I46
    ("unused", unused),                                                   # I47
    ("page-previous", page_button("left")),                               # I48
    ("page-next", page_button("right")),                                  # I49
    ("tabs-up", column_button("up")),                                     # I50
    ("tabs-down", column_button("down")),                                 # I51
    ("emblem", emblem),                                                   # I52
    ("badge-started", badge("started")),                                  # I53
    ("badge-done", badge("done")),                                        # I54
    ("thumb-info", info_button),                                          # I55
    ("placeholder", placeholder),                                         # I56
    ("dialog", dialog_board),                                             # I57
    ("start", paper_button(Lo.START_BTN[2], Lo.START_BTN[3], LABEL["start"], "play", "brass", size=16)),  # I58
    ("back", paper_button(Lo.BACK_BTN[2], Lo.BACK_BTN[3], LABEL["back"], "left")),                # I59
    ("cut-smooth", cut_button("smooth")),                                 # I60
    ("cut-straight", cut_button("straight")),                             # I61
    ("pieces-knob", slider_knob(Lo.KNOB_W, Lo.KNOB_H)),                   # I62
    ("pieces-caption", pieces_caption),                                   # I63
    ("rotate", rotate_button),                                            # I64
    ("skew-0", skew_button(0)),                                           # I65
    ("skew-1", skew_button(1)),                                           # I66
    ("skew-2", skew_button(2)),                                           # I67
    ("dialog-face", dialog_face),                                         # I68
    ("resume", paper_button(Lo.RESUME_BTNS[0][2], Lo.RESUME_BTNS[0][3], LABEL["resume"], "play", "brass", size=15)),   # I69
    ("start-afresh", paper_button(Lo.RESUME_BTNS[1][2], Lo.RESUME_BTNS[1][3], LABEL["new_game"], size=15)),           # I70
    ("to-gallery", paper_button(Lo.RESUME_BTNS[2][2], Lo.RESUME_BTNS[2][3], LABEL["to_gallery"], "grid", size=15)),   # I71
    ("notice-titles", title_strip),                                       # I72
    ("progress-frame", progress_frame(LABEL["cutting"])),                 # I73
    ("progress-bar", progress_bar),                                       # I74
    ("saving", progress_frame(LABEL["saving"])),                          # I75
    ("options-panel", options_panel),                                     # I76
    ("colour-marker", marker(Lo.COLOUR_SIZE)),                            # I77
    ("close", paper_button(Lo.CLOSE_W, Lo.CLOSE_H, LABEL["close"], "close")),                      # I78
    ("volume-knob", slider_knob(Lo.VOLUME_KNOB_W, Lo.VOLUME_KNOB_H)),     # I79
    ("pattern-marker", marker(Lo.PATTERN_SIZE)),                          # I80
    ("options", options_board),                                           # I81
    ("unused", unused),                                                   # I82
    ("unused", unused),                                                   # I83
    ("notice-panel", notice_panel),                                       # I84
    ("notice", notice_board),                                             # I85
    ("info-header", info_overlay),                                        # I86
    ("info", notice_board),                                               # I87
    ("save-and-quit", paper_button(Lo.QUIT_BTNS[0][2], Lo.QUIT_BTNS[0][3], LABEL["save_quit"], kind="brass", size=15)),  # I88
    ("cancel", paper_button(Lo.QUIT_BTNS[1][2], Lo.QUIT_BTNS[1][3], LABEL["cancel"], size=15)),    # I89
    ("unused", unused),                                                   # I90
    ("sparkle", star_animation("star")),                                  # I91
    ("dancing-piece", star_animation("piece")),                           # I92
    ("picture-size", None),                                               # I93, set below
    ("picture-close", None),                                              # I94, set below
    ("tips-tick", lambda: tick(Doc(Lo.TICK, Lo.TICK))),                   # I95
    ("desktop", desktop_button),                                          # I96
]


def picture_button(glyph):
    def make():
        s = Lo.REF_BUTTON
        d = Doc(s, s * 2)
        for i, st in enumerate(("normal", "hover")):
            fill = "#2b1a0e" if st == "normal" else P.BRASS
            col = P.CREAM if st == "normal" else P.INK
            body = circle(s / 2, s / 2, s / 2 - 0.8, fill=fill, fill_opacity="0.85" if st == "normal" else None, stroke="#ffffff", stroke_width=1.2)
            body += icon(glyph, s / 2, s / 2, s * 0.75, col, 1.8)
            d.add(group(body, 0, i * s))
        return d
    return make


IMAGES[93] = ("picture-size", picture_button("resize"))
IMAGES[94] = ("picture-close", picture_button("close"))

# Pictures outside the image list: the loading screen's, and the resource
# items.
EXTRA = [
    ("loading", loading_picture()),
    ("logo", logo),
    ("loading-overlay", loading_overlay),
]
