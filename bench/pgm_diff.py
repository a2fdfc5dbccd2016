#!/usr/bin/env python3
"""Pages of two renderings (pdftoppm -gray: FOLDER/A-N.pgm, FOLDER/B-N.pgm)
whose grey levels differ by more than one somewhere; "all N same" when
none do, or which pages do and how many pixels."""
import glob
import os
import sys


def read_pgm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h:]


folder, a, b = sys.argv[1:4]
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
