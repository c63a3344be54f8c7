# SPDX-License-Identifier: CC0-1.0
"""Sizes of the screens' images and the layout integers that place them.

Both the images and the data file's integer list are made from the numbers
here, so a control and the place drawn for it on its background move
together. Positions are in the screen's own coordinates unless a comment
says otherwise; "from the bottom" values are added to the canvas height by
the game, "from the right" ones to its width.
"""

import palette as P

# --- scene: status bar, timer, pause button, grip ---------------------------
STATUS_W, STATUS_H = 160, 36
PAUSE_W, PAUSE_H = 44, 36
DIGIT_W, DIGIT_H = 13, 20           # one cell of the timer's digit strip
CLOCK_ICON_W = 34                   # the clock drawn at the status bar's left
GRIP = 14
PAUSED_W, PAUSED_H = 380, 140
PROGRESS_W, PROGRESS_H = 340, 100   # cutting frame and saving notice
BAR_X, BAR_Y, BAR_W, BAR_H = 24, 60, 292, 18
REF_BUTTON = 18                     # reference picture's buttons

# --- in-game menu --------------------------------------------------------------
MENU_X = 12
MENU_W, ITEM_H = 176, 36
MENU_ITEM_ROWS = 2                  # normal, hover
TAB_W, TAB_H = 104, 30
MARK = 16
MARK_X, MARK_Y = 80, 7
ICON_BOX = 22

# --- start dialog and resume dialog -------------------------------------------
START_W, START_H = 628, 120
FACE_X, FACE_Y, FACE_W, FACE_H = 10, 8, 608, 104   # the decoration strip's cell
PIECES_X, PIECES_Y, PIECES_W, PIECES_H = 22, 17, 82, 32
SLIDER_MIN, SLIDER_MAX = 116, 430   # knob x range
KNOB_W, KNOB_H = 22, 32
KNOB_Y = 17
START_BTN = (476, 14, 130, 40)
BACK_BTN = (476, 66, 130, 36)
CUT_Y = 64
CUT_BTN = 44, 38
SMOOTH_X, STRAIGHT_X = 64, 112
SKEW_X = (230, 276, 322)
ROTATE_BTN = (374, 64, 90, 38)
TICK = 24                           # tick images; the tick covers a check box
CHECK = 18                          # check boxes drawn on the buttons and panels
TICK_INSET = (TICK - CHECK) // 2    # a tick lies this far up and left of its box
ROTATE_BOX = (7, 10)                # check box on the rotation button
RESUME_BTNS = ((22, 62, 186, 42), (220, 62, 186, 42), (418, 62, 188, 42))

# --- options ---------------------------------------------------------------------
OPTIONS_W, OPTIONS_H = 520, 384
PANEL_X, PANEL_Y = 16, 16
PANEL_W, PANEL_H = 488, 352
HEADER_H = 36
COLOUR_ROWS, COLOUR_COLS = 3, 5
COLOUR_STEP = 42
COLOUR_SIZE = 34
COLOUR_ORIGIN = (22, 80)            # in the panel
PATTERN_COUNT = 5
PATTERN_SIZE = 40
PATTERN_ORIGIN = (22, 246)          # in the panel
PATTERN_STEP = 50
VOLUME_MIN, VOLUME_MAX = 292, 436   # knob x range, in the panel
VOLUME_KNOB_W, VOLUME_KNOB_H = 20, 30
VOLUME_Y = 88                       # knob top, in the panel
TIPS_BOX = (270, 152)               # the tips check box, in the panel
CLOSE_W, CLOSE_H = 120, 38
OPTIONS_CLOSE = (346, 298)          # in the panel

# --- notices ----------------------------------------------------------------------
BOARD_W, BOARD_H = 480, 320         # quit, completion and information boards
NOTE_X, NOTE_Y = 16, 16             # the panel on the board
NOTE_W, NOTE_H = 448, 288
INFO_HEADER_H = 56
TITLE_UNIT = 40                     # the title strip is 12 units high
ANIM = 72                           # completion animations' cells
QUIT_BTNS = ((44, 222, 170, 42), (234, 222, 170, 42))   # save and quit, cancel
DONE_CLOSE_ALONE = ((NOTE_W - CLOSE_W) // 2, 226)
DONE_CLOSE_WITH = (270, 226)
DESKTOP_BTN = (40, 224, 200, 42)

# --- gallery ------------------------------------------------------------------------
RAIL = 12                           # thickness of the tray's frame
RIGHT_PAD = 4                       # clear strip left of the right rail
LEFT = 140                          # the tab column's rail, and the grid's left margin
TOP = 58                            # the tray's top rail
RIGHT = -26                         # the right rail's x, from the right
BOTTOM_RAIL = -66                   # the bottom rail's y, from the bottom
PAGE_BAR_Y = -104                   # the page bar, and the grid's bottom margin
PAGE_BAR_W, PAGE_BAR_H = 240, 32
PAGE_BTN_W, PAGE_BTN_H = 32, 26
TAB_COL_W, TAB_COL_H = 136, 40      # tab cells; the first tab is 2 pixels taller
TAB_X, TAB_X_SELECTED = 14, 6
TAB_SLOTS_Y = 88
TAB_BTN_W, TAB_BTN_H = 54, 24
TAB_UP_X, TAB_DOWN_X = 16, 74
TOGGLE = (10, -96, 128, 32)         # hide-finished toggle, y from the bottom
TOGGLE_BOX = (9, 7)                 # its check box
BOTTOM_BTN_Y = -46
QUIT_BTN_W, LINK_W, MORE_W, BOTTOM_BTN_H = 112, 84, 150, 36
LINKS = ((12, BOTTOM_BTN_Y), (100, BOTTOM_BTN_Y), (146, 11))  # link 3 from the top
EMBLEM_W, EMBLEM_H = 44, 44
EMBLEM_Y = -48
CORNER = (32, 6, 76, 72)            # the medallion over the tabs
TITLE_W, TITLE_H, TITLE_Y = 280, 48, 5
TILE = 128                          # tiles of the wood and felt
THUMB_INFO = 18
BADGE = 26
PLACEHOLDER = (120, 90)

# --- loading screen -----------------------------------------------------------------
LOADING_W, LOADING_H = 640, 480
OVERLAY_X, OVERLAY_Y = 188, 327     # where the game draws "+loading" on the picture
OVERLAY_W, OVERLAY_H = 264, 40
LOGO_W, LOGO_H = 146, 40


def colour_int(c):
    return "0x" + c.lstrip("#").upper()


def integers():
    """The data file's integer list: (value, comment) for L0 upward."""
    L = {}

    def put(i, v, why):
        assert i not in L, i
        L[i] = (v, why)

    # In-game menu.
    put(0, MENU_X, "menu x")
    put(1, -TAB_H, "menu y when closed, from the bottom: only the tab shows")
    put(2, MARK_X, "open mark x"); put(3, MARK_Y, "open mark y")
    put(4, MARK_X, "close mark x"); put(5, MARK_Y, "close mark y")
    put(6, MENU_ITEM_ROWS, "rows of the item strip")
    # Timer on the status bar.
    timer_dx = (CLOCK_ICON_W + STATUS_W) // 2 - STATUS_W // 2
    put(7, timer_dx, "timer x from the status bar's centre")
    put(8, -(STATUS_H - (STATUS_H - DIGIT_H) // 2), "timer y from the bottom")
    put(9, 1, "timer alignment: centred")
    # Start dialog.
    put(10, START_BTN[0], "start x"); put(11, START_BTN[1], "start y")
    put(12, BACK_BTN[0], "back x"); put(13, BACK_BTN[1], "back y")
    put(14, SMOOTH_X, "smooth cut x"); put(15, CUT_Y, "smooth cut y")
    rx, ry, rw, rh = ROTATE_BTN
    put(16, rx + ROTATE_BOX[0] - TICK_INSET, "rotation tick x")
    put(17, ry + ROTATE_BOX[1] - TICK_INSET, "rotation tick y")
    put(18, STRAIGHT_X, "straight cut x"); put(19, CUT_Y, "straight cut y")
    put(20, SLIDER_MIN, "piece slider: knob's leftmost x")
    put(21, KNOB_Y, "piece slider: knob y")
    put(22, SLIDER_MAX, "piece slider: knob's rightmost x")
    put(23, 0, "unused"); put(24, 0, "unused"); put(25, 0, "unused")
    put(26, FACE_X, "decoration x (resume dialog too)"); put(27, FACE_Y, "decoration y")
    put(28, rx, "rotation x"); put(29, ry, "rotation y")
    put(30, PIECES_X, "pieces caption x"); put(31, PIECES_Y, "pieces caption y")
    for n, x in enumerate(SKEW_X):
        put(32 + 2 * n, x, f"corner skew {n} x"); put(33 + 2 * n, CUT_Y, f"corner skew {n} y")
    # Resume dialog.
    for n, what in enumerate(("resume", "start afresh", "gallery")):
        put(38 + 2 * n, RESUME_BTNS[n][0], f"{what} x"); put(39 + 2 * n, RESUME_BTNS[n][1], f"{what} y")
    # Options (panel-relative unless said).
    put(44, OPTIONS_CLOSE[0], "close x in the panel"); put(45, OPTIONS_CLOSE[1], "close y in the panel")
    put(46, VOLUME_MIN, "volume knob's leftmost x in the panel")
    put(47, PANEL_Y + VOLUME_Y, "volume knob y on the dialog")
    put(48, VOLUME_MAX, "volume knob's rightmost x in the panel")
    put(49, COLOUR_ROWS, "colour rows"); put(50, COLOUR_COLS, "colour columns")
    put(51, COLOUR_STEP, "colour step across"); put(52, COLOUR_STEP, "colour step down")
    put(53, COLOUR_SIZE, "colour square size")
    put(54, COLOUR_ORIGIN[0], "first colour x"); put(55, COLOUR_ORIGIN[1], "first colour y")
    put(56, PATTERN_COUNT, "pattern squares")
    put(57, PATTERN_SIZE, "pattern square size")
    for i in range(PATTERN_COUNT):
        put(58 + 2 * i, PATTERN_ORIGIN[0] + i * PATTERN_STEP, f"pattern {i + 1} x")
        put(59 + 2 * i, PATTERN_ORIGIN[1], f"pattern {i + 1} y")
    put(68, PANEL_X, "panel x"); put(69, PANEL_Y, "panel y")
    put(70, PANEL_X + TIPS_BOX[0] - TICK_INSET, "tips tick x on the dialog")
    put(71, PANEL_Y + TIPS_BOX[1] - TICK_INSET, "tips tick y on the dialog")
    # Gallery.
    put(72, CORNER[0], "corner medallion x"); put(73, CORNER[1], "corner medallion y")
    put(74, 0, "unused")
    put(75, TITLE_Y, "title y")
    put(76, -4, "next page x from the page bar's right end")
    put(77, (PAGE_BAR_H - PAGE_BTN_H) // 2 + 1, "next page y on the page bar")
    put(78, 4, "previous page x on the page bar")
    put(79, (PAGE_BAR_H - PAGE_BTN_H) // 2 + 1, "previous page y on the page bar")
    put(80, TOGGLE[0], "hide-finished toggle x"); put(81, TOGGLE[1], "hide-finished toggle y, from the bottom")
    for i in range(82, 87):
        put(i, 0, "unused")
    put(87, PAGE_BAR_Y, "grid's bottom margin and page bar y, from the bottom")
    put(88, LEFT, "grid's left margin and tab column x")
    put(89, TOP, "grid's top margin and top rail y")
    put(90, RIGHT, "right rail x, from the right")
    put(91, TOP, "upper right corner y")
    put(92, RIGHT, "bottom rail's right end, from the right")
    put(93, BOTTOM_RAIL, "bottom rail y, from the bottom")
    put(94, LEFT, "bottom rail's left end")
    put(95, BOTTOM_RAIL, "lower left corner y, from the bottom")
    put(96, TAB_UP_X, "tab column up x"); put(97, TAB_DOWN_X, "tab column down x")
    # Room under the tabs for the scroll buttons and the toggle.
    put(98, TOGGLE[1] - 8 - TAB_BTN_H - 4 - BOTTOM_RAIL, "tab slots: room left under the tabs")
    put(99, TOGGLE[0] + TOGGLE_BOX[0] - TICK_INSET, "hidden-finished tick x")
    put(100, TOGGLE[1] + TOGGLE_BOX[1] - TICK_INSET, "hidden-finished tick y, from the bottom")
    put(101, 0, "page text x from the page bar's centre")
    put(102, 22, "page text's bottom on the page bar")
    put(103, 0, "unused"); put(104, 0, "unused")
    bx, by = LEFT + RAIL // 2, TOP + RAIL // 2
    put(105, bx, "felt x"); put(106, by, "felt y")
    put(107, RIGHT + RIGHT_PAD + RAIL // 2 - bx, "felt width, from the width")
    put(108, BOTTOM_RAIL + RAIL // 2 - by, "felt height, from the height")
    put(109, 3, "cells of a tab strip")
    put(110, colour_int(P.PAGE_TEXT), "page text colour")
    put(111, colour_int(P.THUMB_TEXT), "puzzle name colour")
    put(112, colour_int(P.THUMB_FRAME), "thumbnail frame colour")
    put(113, colour_int(P.THUMB_FRAME_SELECTED), "selected thumbnail frame colour")
    put(114, colour_int(P.THUMB_SHADOW), "name shadow colour (0: none)")
    put(115, 0, "unused"); put(116, 0, "unused")
    put(117, TAB_X, "tab x"); put(118, TAB_X_SELECTED, "selected tab x"); put(119, TAB_SLOTS_Y, "first tab slot y")
    put(120, 10, "quit x from the emblem's right"); put(121, BOTTOM_BTN_Y, "quit y, from the bottom")
    put(122, -10, "more puzzles x from the emblem's left"); put(123, BOTTOM_BTN_Y, "more puzzles y, from the bottom")
    put(124, EMBLEM_Y, "emblem y, from the bottom")
    put(125, LINKS[0][0], "link 1 x"); put(126, LINKS[0][1], "link 1 y, from the bottom")
    put(127, LINKS[1][0], "link 2 x"); put(128, LINKS[1][1], "link 2 y, from the bottom")
    put(129, LINKS[2][0], "link 3 x"); put(130, LINKS[2][1], "link 3 y, from the top")
    # Information.
    put(131, (NOTE_W - CLOSE_W) // 2, "close x in the panel"); put(132, NOTE_H - CLOSE_H - 14, "close y in the panel")
    put(133, NOTE_X, "panel x"); put(134, NOTE_Y, "panel y")
    # Completion.
    put(135, NOTE_X, "panel x"); put(136, NOTE_Y, "panel y")
    put(137, DONE_CLOSE_ALONE[0], "close x in the panel"); put(138, DONE_CLOSE_ALONE[1], "close y in the panel")
    put(139, NOTE_X + 22, "first animation x"); put(140, NOTE_Y + 30, "first animation y")
    put(141, NOTE_X + NOTE_W - 22 - ANIM, "second animation x"); put(142, NOTE_Y + 30, "second animation y")
    put(143, 0, "unused"); put(144, 0, "unused")
    put(145, -(GRIP + 3), "resize grip x, from the right"); put(146, -(GRIP + 3), "resize grip y, from the bottom")
    # Quit screen (panel-relative).
    put(147, 0, "title x in the panel"); put(148, 14, "title y in the panel")
    put(149, QUIT_BTNS[1][0], "cancel x"); put(150, QUIT_BTNS[1][1], "cancel y")
    put(151, QUIT_BTNS[0][0], "save and quit x"); put(152, QUIT_BTNS[0][1], "save and quit y")
    put(153, NOTE_X, "panel x"); put(154, NOTE_Y, "panel y")
    for i in range(155, 161):
        put(i, 0, "unused")
    put(161, BAR_X, "progress bar x in its frame"); put(162, BAR_Y, "progress bar y in its frame")
    put(163, DONE_CLOSE_WITH[0], "close x in the panel, beside the desktop button")
    put(164, DONE_CLOSE_WITH[1], "close y in the panel")
    put(165, DESKTOP_BTN[0], "desktop button x in the panel"); put(166, DESKTOP_BTN[1], "desktop button y in the panel")
    assert sorted(L) == list(range(167)), [i for i in range(167) if i not in L]
    return [L[i] for i in range(167)]
