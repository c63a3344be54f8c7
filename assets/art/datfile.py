# SPDX-License-Identifier: CC0-1.0
"""The game's data file: its image, sound, integer and string lists.

The file is written with line feeds. Its ';' comments end at the line feed
for the game's reader; names and strings are quoted, so a name may begin
with any character.
"""

import images
import layout
import sounds

# The gallery's page indicator: page and pages, in this order.
PAGE_FORMAT = "Page %d of %d"
# The folder of the puzzle categories, inside the resources folder.
PUZZLE_FOLDER = "Puzzles"

STRINGS = [
    (PAGE_FORMAT, "S0 page indicator (page, pages)"),
    ("", "S1 unused"), ("", "S2 unused"), ("", "S3 unused"), ("", "S4 unused"),
    ("", "S5 unused"), ("", "S6 unused"), ("", "S7 unused"), ("", "S8 unused"),
    (PUZZLE_FOLDER, "S9 puzzle folder"),
]


def quoted(s):
    assert '"' not in s and "\r" not in s and "\n" not in s, s
    s.encode("cp1252")
    return f'"{s}"'


def text():
    out = ["; Pelmaroo's data file, made by assets/art/build.py: edit the scripts, not this file.",
           "; Four counted lists: images, sounds, integers, strings.",
           ""]
    out.append(f"{len(images.IMAGES)} ; images")
    for i, (name, _) in enumerate(images.IMAGES):
        out.append(f"{quoted('images/' + name + '.png')} ; I{i}")
    out.append("")
    out.append(f"{len(sounds.SOUNDS)} ; sounds")
    for i, (name, why, _, _) in enumerate(sounds.SOUNDS):
        out.append(f"{quoted(sounds.FOLDER + '/' + name)} ; {i} {why}")
    out.append("")
    ints = layout.integers()
    out.append(f"{len(ints)} ; integers")
    for i, (value, why) in enumerate(ints):
        out.append(f"{value} ; L{i} {why}")
    out.append("")
    out.append(f"{len(STRINGS)} ; strings")
    for s, why in STRINGS:
        out.append(f"{quoted(s)} ; {why}")
    return "\n".join(out) + "\n"
