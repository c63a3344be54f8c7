#!/usr/bin/env python3
# SPDX-License-Identifier: CC0-1.0
"""The game's nine sound effects, synthesised by SoX.

    sounds.py OUTPUT_FOLDER

SOUNDS is the data file's sound list in order. Each effect is one SoX
command line: the generators make one channel each from silence, and the
effects after them shape and mix them down to one quiet channel. SoX runs
in its repeatable mode, so every build writes the same bytes.
"""

import os
import shutil
import subprocess
import sys

RATE = 22050
FOLDER = "sounds"

# (file name, what the game plays it for, channels made, SoX effects)
SOUNDS = [
    ("pick-up.ogg", "a piece is picked up; also the options screen's test sound", 2,
     "synth 0.09 pluck A5 pluck E6 remix 1v0.7,2v0.3 gain -6 highpass 250 fade 0 0.09 0.07 gain -n -12"),
    ("drop.ogg", "a piece is put down without joining", 2,
     "synth 0.14 pluck D4 brownnoise remix 1v0.8,2v0.25 lowpass 2200 fade 0 0.14 0.11 gain -n -13"),
    ("snap.ogg", "a piece joins its neighbour", 3,
     "synth 0.12 pluck G5 pluck D6 whitenoise delay 0 0.035 0 remix 1v0.5,2v0.5,3v0.08 gain -6 "
     "highpass 400 fade 0 0.12 0.08 gain -n -10"),
    ("tap-soft.ogg", "(not played by the game)", 1,
     "synth 0.07 pluck C5 fade 0 0.07 0.06 gain -n -18"),
    ("tap-low.ogg", "(not played by the game)", 1,
     "synth 0.08 pluck G3 fade 0 0.08 0.07 gain -n -18"),
    ("complete.ogg", "the puzzle is complete", 5,
     "synth 1.7 pluck C5 pluck E5 pluck G5 pluck C6 pluck E6 delay 0 0.11 0.22 0.33 0.5 "
     "remix 1v0.22,2v0.22,3v0.22,4v0.22,5v0.16 lowpass 4500 reverb 30 remix 1 fade 0 2.1 0.6 gain -n -9"),
    ("push-away.ogg", "pieces are pushed away from the pointer", 1,
     "synth 0.38 pinknoise bandpass 900 0.8q fade q 0.12 0.38 0.24 gain -n -14"),
    ("click.ogg", "a button is clicked", 2,
     "synth 0.035 pluck 1760 whitenoise remix 1v0.8,2v0.06 gain -6 highpass 800 fade 0 0.035 0.028 gain -n -15"),
    ("rotate.ogg", "a carried piece turns", 2,
     "synth 0.16 pinknoise pluck B5 delay 0 0.1 remix 1v0.35,2v0.6 gain -6 highpass 600 fade q 0.04 0.16 0.05 gain -n -14"),
]


def make(out_folder):
    if shutil.which("sox") is None:
        sys.exit("sounds.py: sox is missing (Debian packages sox and libsox-fmt-base; run scripts/install-deps)")
    os.makedirs(out_folder, exist_ok=True)
    for name, _, channels, effects in SOUNDS:
        target = os.path.join(out_folder, name)
        tmp = target + ".tmp.ogg"
        cmd = ["sox", "-R", "-n", "-r", str(RATE), "-c", str(channels), "-c", "1", "-C", "2", tmp] + effects.split()
        subprocess.run(cmd, check=True)
        os.replace(tmp, target)
    print(f"sounds: {len(SOUNDS)} effects made")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: sounds.py OUTPUT_FOLDER")
    make(sys.argv[1])
