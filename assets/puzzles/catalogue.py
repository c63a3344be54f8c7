# SPDX-License-Identifier: CC0-1.0
"""The puzzles the game ships: category folder, file, name, description,
pack and the script that draws the picture.

Every picture here is drawn by this project's own scripts and is dedicated
to the public domain (CC0 1.0); each description says so, as the game shows
it on the puzzle's information screen. A picture taken from elsewhere must
name its author, source and licence in its description and in CREDITS.md.
Texts must be Windows Latin-1.
"""

import designs
import landscapes
import stilllife

CREDIT = "Picture drawn for Pelmaroo by its own scripts; public domain (CC0 1.0)."

# Pack id (four characters: the first four scramble the picture in the file)
# and pack name of each category.
PACKS = {
    "Landscapes": ("PLLS", "Pelmaroo Landscapes"),
    "Patterns": ("PLPT", "Pelmaroo Patterns"),
    "Still Life": ("PLSL", "Pelmaroo Still Life"),
}

PUZZLES = [
    ("Landscapes", "harbour-at-dusk.jig", "Harbour at Dusk",
     "Sailing boats rest in a quiet harbour while the sun sets behind the hills and the lighthouse wakes.",
     landscapes.harbour_dusk),
    ("Landscapes", "lavender-fields.jig", "Lavender Fields",
     "Rows of lavender run to the hills under a summer sky, past a farmhouse and its cypresses.",
     landscapes.lavender_fields),
    ("Landscapes", "mountain-lake.jig", "Mountain Lake",
     "Snowy peaks and a pine forest mirrored in a still lake, with a red cabin on the shore.",
     landscapes.mountain_lake),
    ("Landscapes", "autumn-village.jig", "Autumn Village",
     "A village with its church among rolling fields, hay bales and trees in autumn colours.",
     landscapes.autumn_village),
    ("Landscapes", "winter-cabin.jig", "Winter Cabin",
     "A log cabin with warm windows among snowy pines at nightfall, a snowman keeping watch.",
     landscapes.winter_cabin),
    ("Patterns", "stained-glass.jig", "Stained Glass",
     "A window of jewel-coloured panes in lead around a golden rose.",
     designs.stained_glass),
    ("Patterns", "patchwork-quilt.jig", "Patchwork Quilt",
     "Forty-eight stitched squares of stripes, dots, checks, stars and flowers.",
     designs.patchwork_quilt),
    ("Patterns", "mosaic-floor.jig", "Mosaic Floor",
     "Glazed star and cross tiles around a round medallion, framed by a border of diamonds.",
     designs.mosaic_tiles),
    ("Patterns", "kaleidoscope.jig", "Kaleidoscope",
     "Rings of petals, diamonds and dots turning around a golden sun on a night-blue ground.",
     designs.kaleidoscope),
    ("Patterns", "honeycomb.jig", "Honeycomb",
     "Cells of golden honey and white wax, with a few busy bees at work.",
     designs.honeycomb),
    ("Still Life", "fruit-bowl.jig", "Fruit Bowl",
     "Apples, oranges, pears and grapes on a gingham cloth, with a jug of flowers by the window.",
     stilllife.fruit_bowl),
    ("Still Life", "tea-time.jig", "Tea Time",
     "A flowered teapot, two cups of tea and a plate of little cakes laid out on lace.",
     stilllife.tea_time),
    ("Still Life", "bookshelf.jig", "Bookshelf",
     "Four shelves of well-read books, with a plant, a globe, a clock and a vase among them.",
     stilllife.bookshelf),
    ("Still Life", "sweet-shop.jig", "Sweet Shop",
     "Glass jars of sweets in every colour on the shelves of a striped sweet shop.",
     stilllife.sweet_jars),
    ("Still Life", "toy-blocks.jig", "Toy Blocks",
     "Letter blocks, a wooden train, a ball, a spinning top and a kite in a playroom.",
     stilllife.toy_blocks),
]
