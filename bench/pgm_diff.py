#!/usr/bin/env python3
"""Pages of two renderings (pdftoppm -gray: FOLDER/A-N.pgm, FOLDER/B-N.pgm)
whose grey levels differ by more than one somewhere; "none of N" when none
do, or which pages do and how many pixels. Optionally DPI and a box in
points (x0 y0 x1 y1, from the top left) left out on every page."""
import glob
import os
import sys


def read_pgm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h:]


folder, a, b = sys.argv[1:4]
box = None
if len(sys.argv) >= 9:
    scale = float(sys.argv[4]) / 72
    box = [int(float(v) * scale) + d for v, d in zip(sys.argv[5:9], (-2, -2, 3, 3))]


def masked(w, h, data):
    if not box:
        return data
    data = bytearray(data)
    for y in range(max(0, box[1]), min(h, box[3])):
        for x in range(max(0, box[0]), min(w, box[2])):
            data[y * w + x] = 255
    return bytes(data)

pages_a = sorted(glob.glob(os.path.join(folder, a + '-*.pgm')))
pages_b = sorted(glob.glob(os.path.join(folder, b + '-*.pgm')))
if len(pages_a) != len(pages_b):
    print('%d pages against %d' % (len(pages_a), len(pages_b)))
    sys.exit(0)
differing = []
for pa, pb in zip(pages_a, pages_b):
    wa, ha, da = read_pgm(pa)
    wb, hb, db = read_pgm(pb)
    if (wa, ha) != (wb, hb):
        differing.append((pa, -1))
        continue
    da, db = masked(wa, ha, da), masked(wb, hb, db)
    if da == db:
        continue
    n = sum(1 for x, y in zip(da, db) if abs(x - y) > 1)
    if n:
        differing.append((os.path.basename(pa), n))
if not differing:
    print('none of %d' % len(pages_a))
else:
    print('%d of %d (%s)' % (len(differing), len(pages_a),
                             ', '.join('%s: %d px' % d for d in differing[:5])))
