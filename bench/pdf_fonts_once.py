#!/usr/bin/env python3
"""A PDF's bytes over the bytes it would have with every font file once.

Each font descriptor names its face (/FontName /TAG+NAME) and its font file
(/FontFile2 or /FontFile3 N 0 R); a face embedded several times (in subsets
of several parts) counts its font files but the largest as extra."""
import re
import sys

data = open(sys.argv[1], 'rb').read()
objects = {int(m.group(1)): m.start() for m in re.finditer(rb'(\d+) 0 obj', data)}


def length_of(number):
    start = objects[number]
    m = re.search(rb'/Length (\d+)( 0 R)?', data[start:start + 4096])
    if m.group(2):  # an indirect length
        ref = objects[int(m.group(1))]
        return int(re.search(rb'obj\s*(\d+)', data[ref:ref + 64]).group(1))
    return int(m.group(1))


files = {}
for m in re.finditer(rb'/FontName /(?:[A-Z]{6}\+)?([^\s/]+)[^>]*?/FontFile[23]? (\d+) 0 R', data):
    files.setdefault(m.group(1), []).append(length_of(int(m.group(2))))
extra = sum(sum(v) - max(v) for v in files.values())
print('%.3f' % (len(data) / (len(data) - extra)))
