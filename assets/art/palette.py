# SPDX-License-Identifier: CC0-1.0
"""The look of every screen: colours, faces and the texts drawn into images.

Change a colour or a label here and rebuild; every image that uses it is
rendered again. Colours are "#rrggbb" strings.
"""

# Wood of the frames, boards and the gallery's surround (walnut).
WOOD = "#76492b"
WOOD_DARK = "#4b2c18"
WOOD_LIGHT = "#9a6a43"
WOOD_GRAIN = "#3a2213"

# Paper of panels, buttons and tabs.
PAPER = "#f3ead6"
PAPER_LIGHT = "#fbf6ea"
PAPER_SHADE = "#e2d3b3"
PAPER_EDGE = "#b89f74"

# Felt of the gallery's tray and the dark notice panels.
FELT = "#2f5b47"
FELT_DARK = "#1f3e31"
FELT_LIGHT = "#3f705a"

# Brass of trims, knobs, markers and the main buttons.
BRASS = "#c9a047"
BRASS_LIGHT = "#f0d68a"
BRASS_DARK = "#8a6722"

# Ink for text on paper and brass; cream for text on wood and felt.
INK = "#3a2a1c"
INK_SOFT = "#6b5640"
CREAM = "#f7efdc"
CREAM_DIM = "#d9c9a5"

# Accents.
ACCENT = "#a8452f"       # terracotta: close marks, the "in progress" badge
ACCENT_GREEN = "#4f8a3c"  # the "done" badge, ticks
DISABLED = "#a39a8c"
SHADOW = "#1a120b"

# Background of the loading screen; the window shows it around the picture.
LOADING_BACKGROUND = "#50504c"

# Faces. Both come with the fonts the game installs (fonts-dejavu-core,
# fonts-liberation2), so every build renders the same pixels.
SANS = "DejaVu Sans"
SERIF = "DejaVu Serif"

# Colours the game itself draws with (written into the data file).
PAGE_TEXT = "#3a2a1c"           # the gallery's page indicator, on brass
THUMB_TEXT = "#f8f1de"          # puzzle names under the thumbnails, on felt
THUMB_FRAME = "#efe6cf"         # frame around a thumbnail
THUMB_FRAME_SELECTED = "#f2b63c"  # frame around the thumbnail under the pointer
THUMB_SHADOW = "#10221a"        # shadow of the names; "#000000" turns it off

# The table's fifteen colours, as the game stores and draws them (the
# options screen shows them in this order, five to a row).
TABLE_COLOURS = [
    "#000000", "#797979", "#ffffff", "#5866bf", "#9999cc",
    "#795eb9", "#ff9900", "#cc3300", "#e35f33", "#ff9999",
    "#8ac2bb", "#379425", "#ffcc00", "#5b6d31", "#69492c",
]

# Texts drawn into the images. The game's own texts (tips, window title)
# live in resources/Pelmaroo.rsrc.txt.
LABELS = {
    "gallery_title": "Pelmaroo",
    "gallery_subtitle": "Puzzle Gallery",
    "quit": "Quit",
    "link1": "Website",
    "link2": "Help",
    "link3": "News",
    "more_puzzles": "More puzzles",
    "hide_finished": "Hide finished",
    "start": "Start",
    "back": "Back",
    "pieces": "Pieces",
    "cut": "Cut",
    "corners": "Corners",
    "rotate": "Rotate",
    "resume_message": "You have already started this puzzle.",
    "resume_hint": "Carry on where you left off, or start it afresh.",
    "resume": "Resume",
    "new_game": "Start afresh",
    "to_gallery": "Gallery",
    "options_title": "Options",
    "table_colour": "Table colour",
    "table_pattern": "Table pattern",
    "volume": "Sound effects",
    "tips": "Show tips while playing",
    "close": "Close",
    "menu": "Menu",
    "menu_gallery": "Gallery",
    "menu_options": "Options",
    "menu_save": "Save",
    "menu_edges": "Edges only",
    "menu_picture": "Picture",
    "menu_quit": "Quit",
    "paused": "Paused",
    "paused_hint": "Click or press a key to play on",
    "cutting": "Cutting the pieces\u2026",
    "saving": "Saving the puzzle\u2026",
    "quit_title": "Leave Pelmaroo?",
    "quit_hint1": "The puzzle on the table is kept,",
    "quit_hint2": "ready for your next visit.",
    "save_quit": "Save and quit",
    "cancel": "Cancel",
    "done_title": "Well done!",
    "done_hint": "The puzzle is complete.",
    "desktop": "Use as desktop",
    "info_title": "About this puzzle",
    "loading": "Loading\u2026",
    "tagline": "A calm jigsaw table",
}
