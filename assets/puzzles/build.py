#!/usr/bin/env python3
# SPDX-License-Identifier: CC0-1.0
"""Makes the puzzle folder: one subfolder per category with its tab label
"categoryName.png" and its ".jig" puzzle files.

    build.py --jigpack PATH --resources DIR --work DIR

Each picture is drawn as SVG, rendered at 1280 x 960 by rsvg-convert,
stored as JPEG (cjpeg) with a thumbnail within 124 x 92 (pamscale), and
packed by jigpack. Only pictures whose SVG changed are rendered again, and
only puzzles whose inputs changed are packed again.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

# The source tree stays free of compiled modules.
sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "art"))
sys.path.insert(0, os.path.join(HERE, "..", "sounds"))

import catalogue  # noqa: E402
import datfile  # noqa: E402
import draw  # noqa: E402
import palette as P  # noqa: E402
import layout as Lo  # noqa: E402
import svg as S  # noqa: E402

TOOLS = ("rsvg-convert", "pngtopnm", "pamscale", "cjpeg")
THUMB_W, THUMB_H = 124, 92
QUALITY = "88"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(path + ".tmp", path)
    return True


def newer(target, *sources):
    """Whether target is missing or older than any source."""
    if not os.path.exists(target):
        return True
    t = os.path.getmtime(target)
    return any(os.path.getmtime(s) > t for s in sources)


def pipe(commands, out_path):
    """Runs commands as a pipeline into out_path, replaced only when all
    succeed."""
    tmp = out_path + ".tmp"
    with open(tmp, "wb") as out:
        procs = []
        prev = None
        for i, cmd in enumerate(commands):
            p = subprocess.Popen(cmd, stdin=prev, stdout=out if i == len(commands) - 1 else subprocess.PIPE)
            if prev:
                prev.close()
            prev = p.stdout
            procs.append(p)
        codes = [p.wait() for p in procs]
    if any(codes):
        os.remove(tmp)
        raise RuntimeError(f"{' | '.join(c[0] for c in commands)} failed for {out_path}")
    os.replace(tmp, out_path)


def category_label(name):
    w, h = Lo.TAB_COL_W, Lo.TAB_COL_H
    d = S.Doc(w, h)
    # Centred on the part of the tab the rail leaves uncovered.
    d.add(S.label(64, h / 2, name, 14, P.INK))
    return d.text()


def make_puzzle(entry, args):
    category, file_name, name, description, paint = entry
    stem = file_name[:-4]
    work = os.path.join(args.work, "pictures")
    svg = os.path.join(work, stem + ".svg")
    png = os.path.join(work, stem + ".png")
    jpg = os.path.join(work, stem + ".jpg")
    thumb = os.path.join(args.work, "thumbs", stem + ".jpg")
    changed = write_if_changed(svg, paint())
    if changed or newer(png, svg, os.path.join(work, draw.GRAIN_FILE)):
        subprocess.run(["rsvg-convert", "--format=png", "-o", png + ".tmp", svg], check=True)
        os.replace(png + ".tmp", png)
    if newer(jpg, png):
        pipe([["pngtopnm", png], ["cjpeg", "-quality", QUALITY, "-optimize"]], jpg)
    if newer(thumb, png):
        pipe([["pngtopnm", png], ["pamscale", "-xyfit", str(THUMB_W), str(THUMB_H), "-filter=mitchell"],
              ["cjpeg", "-quality", "90", "-optimize"]], thumb)
    pack_id, pack_name = catalogue.PACKS[category]
    target = os.path.join(args.out, category, file_name)
    cmd = [args.jigpack, "--name", name, "--description", f"{description} {catalogue.CREDIT}",
           "--pack-id", pack_id, "--pack-name", pack_name, "--desktop-picture", "yes",
           "--thumbnail", thumb, "--picture", jpg, target]
    args_file = os.path.join(work, stem + ".args")
    if write_if_changed(args_file, "\n".join(cmd) + "\n") or newer(target, jpg, thumb, args.jigpack):
        subprocess.run(cmd, check=True)
    return target


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jigpack", required=True)
    ap.add_argument("--resources", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()
    # The game finds the categories in the folder that the data file names.
    args.out = os.path.join(args.resources, datfile.PUZZLE_FOLDER)
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        sys.exit(f"puzzles: missing {', '.join(missing)} (Debian packages librsvg2-bin, netpbm, "
                 "libjpeg-turbo-progs; run scripts/install-deps)")
    for d in (os.path.join(args.work, "pictures"), os.path.join(args.work, "thumbs"), args.out):
        os.makedirs(d, exist_ok=True)

    categories = sorted({e[0] for e in catalogue.PUZZLES})
    for category in categories:
        folder = os.path.join(args.out, category)
        os.makedirs(folder, exist_ok=True)
        svg = os.path.join(args.work, f"label-{category}.svg")
        png = os.path.join(folder, "categoryName.png")
        if write_if_changed(svg, category_label(category)) or newer(png, svg):
            subprocess.run(["rsvg-convert", "--format=png", "-o", png, svg], check=True)
    # The folder is the build's own: what the catalogue no longer lists goes.
    wanted = {os.path.join(args.out, e[0], e[1]) for e in catalogue.PUZZLES}
    for entry in os.listdir(args.out):
        path = os.path.join(args.out, entry)
        if entry not in categories:
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
            continue
        for f in os.listdir(path):
            p = os.path.join(path, f)
            if f != "categoryName.png" and p not in wanted:
                os.remove(p)

    # The grain that every picture lays over itself, beside their SVGs.
    grain_svg = os.path.join(args.work, "pictures", "grain.svg")
    grain_png = os.path.join(args.work, "pictures", draw.GRAIN_FILE)
    if write_if_changed(grain_svg, draw.grain_tile()) or newer(grain_png, grain_svg):
        subprocess.run(["rsvg-convert", "--format=png", "-o", grain_png, grain_svg], check=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for fut in [pool.submit(make_puzzle, e, args) for e in catalogue.PUZZLES]:
            fut.result()
    print(f"puzzles: {len(catalogue.PUZZLES)} puzzles in {len(categories)} categories")


if __name__ == "__main__":
    main()
