#!/usr/bin/env python3
# SPDX-License-Identifier: CC0-1.0
"""Renders the screens' images and writes the data file.

    build.py --resources DIR --items DIR --work DIR

DIR/images/*.png, DIR/loading.png and DIR/logo.png go to the resources
folder; the resource file's items (the data file, the loading overlay and the
fallback loading picture) go to --items; the SVG sources are kept in --work,
and a picture is rendered again only when its SVG text changed.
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
sys.path.insert(0, os.path.join(HERE, "..", "sounds"))

import datfile  # noqa: E402
import images  # noqa: E402


def write_if_changed(path, text):
    """Writes text unless the file holds it already; answers whether it
    wrote."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def render(svg, png):
    tmp = png + ".tmp"
    subprocess.run(["rsvg-convert", "--format=png", "-o", tmp, svg], check=True)
    os.replace(tmp, png)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--resources", required=True)
    ap.add_argument("--items", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    args = ap.parse_args()

    if shutil.which("rsvg-convert") is None:
        sys.exit("build.py: rsvg-convert is missing (Debian package librsvg2-bin; run scripts/install-deps)")

    image_dir = os.path.join(args.resources, "images")
    for d in (image_dir, args.items, args.work):
        os.makedirs(d, exist_ok=True)

    jobs = {}  # png path -> svg path
    done = set()
    for name, make in images.IMAGES:
        if name in done:
            continue
        done.add(name)
        jobs[os.path.join(image_dir, name + ".png")] = (name, make)
    extra = {
        "loading": [os.path.join(args.resources, "loading.png"), os.path.join(args.items, "logo.png")],
        "logo": [os.path.join(args.resources, "logo.png")],
        "loading-overlay": [os.path.join(args.items, "loading.png")],
    }
    for name, make in images.EXTRA:
        jobs[extra[name][0]] = (name, make)

    todo = []
    for png, (name, make) in jobs.items():
        svg = os.path.join(args.work, name + ".svg")
        changed = write_if_changed(svg, make().text())
        if changed or not os.path.exists(png) or os.path.getmtime(png) < os.path.getmtime(svg):
            todo.append((svg, png))
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for fut in [pool.submit(render, s, p) for s, p in todo]:
            fut.result()
    # Pictures that serve twice are copied, not rendered twice.
    for name, targets in extra.items():
        for copy in targets[1:]:
            if not os.path.exists(copy) or os.path.getmtime(copy) < os.path.getmtime(targets[0]):
                shutil.copyfile(targets[0], copy)

    write_if_changed(os.path.join(args.items, "datfile.txt"), datfile.text())
    print(f"art: {len(todo)} of {len(jobs)} pictures rendered")


if __name__ == "__main__":
    main()
