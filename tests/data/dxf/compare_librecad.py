#!/usr/bin/python3
"""Compares the bounding boxes of the imported librecad-data drawings with ezdxf's.

Run by hand after the DXF tests (tst_io TestDxfLibrecadData) have written
librecad-bboxes.tsv into the test output folder:
    /usr/bin/python3 compare_librecad.py <build>/test-artifacts/librecad-bboxes.tsv [data folder]
Sizes are compared in millimetres (ezdxf's box scaled by $INSUNITS as the importer
does); a drawing differs when its width or height is off by more than 0.1 mm.
For each differing drawing the entity kinds the importer does not draw are listed.
"""
import collections
import multiprocessing
import os
import sys

import ezdxf
from ezdxf import bbox, recover

SCALE = {1: 25.4, 2: 304.8, 4: 1.0, 5: 10.0, 6: 1000.0}
DRAWN = {'LINE', 'ARC', 'CIRCLE', 'ELLIPSE', 'LWPOLYLINE', 'POLYLINE', 'SPLINE', 'INSERT', 'SOLID', 'TEXT',
         'MTEXT'}
TOLERANCE = 0.1


def kinds(layout, doc, seen):
    out = set()
    for e in layout:
        t = e.dxftype()
        out.add(t)
        if t == 'INSERT':
            if e.attribs:
                out.add('ATTRIB')
            name = e.dxf.name
            if name not in seen and name in doc.blocks:
                seen.add(name)
                out |= kinds(doc.blocks[name], doc, seen)
    return out


def measure(args):
    root, rel = args
    try:
        doc, _ = recover.readfile(os.path.join(root, rel))
        msp = doc.modelspace()
        ext = bbox.extents(msp, flatten=0.01)
        units = doc.header.get('$INSUNITS', 0)
        s = SCALE.get(units, 1.0)
        size = (ext.size.x * s, ext.size.y * s) if ext.has_data else (0.0, 0.0)
        return rel, size, sorted(kinds(msp, doc, set()) - DRAWN), None
    except Exception as exc:  # a drawing ezdxf cannot read
        return rel, None, [], str(exc)


def main():
    tsv = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else os.path.expanduser('~/.cache/vantrel-testdata/librecad-data')
    ours = {}
    with open(tsv) as f:
        for line in f:
            rel, ok, x, y, w, h = line.rstrip('\n').split('\t')
            ours[rel] = (float(w), float(h))
    with multiprocessing.Pool() as pool:
        results = pool.map(measure, [(root, rel) for rel in sorted(ours)])
    differ, unreadable = [], []
    reasons = collections.Counter()
    for rel, size, extra, error in results:
        if size is None:
            unreadable.append((rel, error))
            continue
        w, h = ours[rel]
        dw, dh = abs(w - size[0]), abs(h - size[1])
        if dw > TOLERANCE or dh > TOLERANCE:
            differ.append((rel, dw, dh, extra))
            reasons[', '.join(extra) if extra else 'only drawn kinds'] += 1
    print('drawings: %d, ezdxf could not read: %d, differ by more than %.1f mm: %d'
          % (len(results), len(unreadable), TOLERANCE, len(differ)))
    print('\nkinds not drawn by the importer in the differing drawings:')
    for reason, n in reasons.most_common():
        print('  %4d  %s' % (n, reason))
    print('\ndiffering drawings:')
    for rel, dw, dh, extra in differ:
        print('  %-70s dw=%9.3f dh=%9.3f  %s' % (rel, dw, dh, ' '.join(extra)))
    for rel, error in unreadable:
        print('  unreadable by ezdxf: %s: %s' % (rel, error))


if __name__ == '__main__':
    main()
