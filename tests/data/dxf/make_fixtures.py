#!/usr/bin/python3
"""Writes the DXF fixtures of the import tests and, next to each, ezdxf's own
flattening of its model space as reference data (<name>.ref).

Run with /usr/bin/python3 (python3-ezdxf) from this folder:
    /usr/bin/python3 make_fixtures.py
The reference file holds one polyline per block of lines "x y", in millimetres
with y pointing down and the drawing's extents starting at (0, 0), exactly as
the importer maps a drawing whose header carries $EXTMIN, $EXTMAX and
$INSUNITS = 4. Blocks are separated by an empty line.
"""
import math
import os
import sys

import ezdxf
from ezdxf import bbox, disassemble

HERE = os.path.dirname(os.path.abspath(__file__))
FLATTEN = 0.0005  # mm


def lines(msp):
    msp.add_line((0, 0), (20, 0))
    msp.add_line((20, 20), (20, 0))          # reversed against the chain
    msp.add_line((0, 20), (20, 20))
    msp.add_line((0, 0), (0, 20))
    msp.add_line((30, 5), (40, 15))          # a loose line


def arcs(msp):
    msp.add_arc((10, 10), 8, 270, 90)        # through angle 0
    msp.add_arc((30, 10), 5, 30, 200)
    msp.add_line((35, 10), (45, 10))          # continues nothing: arc starts at 30 deg
    msp.add_circle((60, 10), 7)


def ellipses(msp):
    msp.add_ellipse((10, 10), major_axis=(8, 3), ratio=0.5)
    msp.add_ellipse((40, 10), major_axis=(0, 9), ratio=0.4, start_param=5.5, end_param=1.0)


def lwpolylines(msp):
    msp.add_lwpolyline([(0, 0, 0.4), (15, 0, 0), (15, 10, -0.7), (0, 10, 0)], format='xyb', close=True)
    msp.add_lwpolyline([(30, 0, 1), (40, 0, 1), (40, 10, 1), (30, 10, 1)], format='xyb', close=True)
    msp.add_lwpolyline([(50, 0), (55, 8), (60, 0)], format='xy')


def polylines(msp):
    p = msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
    p.vertices[0].dxf.bulge = 0.3
    msp.add_polyline2d([(20, 0), (25, 5), (30, 0), (35, 5)])


def splines(msp):
    msp.add_open_spline([(0, 0), (5, 10), (15, 10), (20, 0), (25, -5), (30, 5)], degree=3)
    msp.add_rational_spline([(40, 0), (45, 10), (55, 10), (60, 0)], weights=[1, 2, 0.5, 1], degree=3)
    msp.add_open_spline([(70, 0), (75, 10), (80, 0), (85, 10)], degree=2)


def blocks(doc, msp):
    inner = doc.blocks.new('INNER', base_point=(0, 0))
    inner.add_circle((0, 0), 1.5)
    b = doc.blocks.new('PART', base_point=(5, 5))
    b.add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)], close=True)
    b.add_arc((5, 5), 3, 0, 180)
    b.add_blockref('INNER', (5, 5))
    msp.add_blockref('PART', (10, 10))
    msp.add_blockref('PART', (40, 10), dxfattribs={'rotation': 30, 'xscale': 1.5, 'yscale': 0.5})
    msp.add_blockref('PART', (70, 10), dxfattribs={'rotation': -90, 'xscale': -1})


def solids(msp):
    msp.add_solid([(0, 0), (10, 0), (0, 5), (10, 5)])
    msp.add_solid([(20, 0), (30, 0), (20, 8)])   # triangle: fourth corner equals third


def mirrored(doc, msp):
    ext = {'extrusion': (0, 0, -1)}
    msp.add_arc((10, 10), 6, 0, 120, dxfattribs=ext)
    msp.add_circle((30, 10), 4, dxfattribs=ext)
    msp.add_lwpolyline([(40, 0, 0.5), (50, 0, 0), (50, 10, 0)], format='xyb', close=True, dxfattribs=ext)
    msp.add_ellipse((70, 10), major_axis=(6, 2), ratio=0.5, start_param=0.5, end_param=4.0, dxfattribs=ext)
    msp.add_solid([(-80, 20), (-70, 20), (-80, 25), (-70, 25)], dxfattribs=ext)
    b = doc.blocks.new('FLAG', base_point=(0, 0))
    b.add_lwpolyline([(0, 0), (6, 0), (6, 3)], close=True)
    b.add_arc((0, 0), 2, 0, 90)
    msp.add_blockref('FLAG', (-30, 30), dxfattribs={'rotation': 20, 'extrusion': (0, 0, -1)})


def texts(msp):
    msp.add_text('AB', dxfattribs={'height': 10, 'insert': (0, 0)})
    msp.add_mtext('Hello\\PWorld', dxfattribs={'char_height': 5, 'insert': (0, 40), 'attachment_point': 1})


FIXTURES = {
    'lines': lines, 'arcs': arcs, 'ellipses': ellipses, 'lwpolylines': lwpolylines,
    'polylines': polylines, 'splines': splines, 'blocks': blocks, 'solids': solids,
    'mirrored': mirrored, 'texts': texts,
}


def reference(msp, ext):
    """ezdxf's flattening of every primitive, mapped like the importer maps."""
    out = []
    minx, maxy = ext.extmin.x, ext.extmax.y
    for prim in disassemble.to_primitives(disassemble.recursive_decompose(msp)):
        if prim.is_empty:
            continue
        if prim.entity.dxftype() in ('TEXT', 'MTEXT'):
            continue
        pts = list(prim.vertices()) if prim.path is None else list(prim.path.flattening(FLATTEN))
        if prim.path is None and prim.entity.dxftype() == 'SOLID' and pts:
            pts.append(pts[0])
        if len(pts) < 2:
            continue
        out.append([(p.x - minx, maxy - p.y) for p in pts])
    return out


def main():
    for name, build in FIXTURES.items():
        doc = ezdxf.new('R2010')
        doc.header['$INSUNITS'] = 4
        msp = doc.modelspace()
        if name in ('blocks', 'mirrored'):
            build(doc, msp)
        else:
            build(msp)
        ext = bbox.extents(msp)
        # ezdxf writes the model space's extents into the header when saving
        msp.dxf.extmin = (ext.extmin.x, ext.extmin.y, 0)
        msp.dxf.extmax = (ext.extmax.x, ext.extmax.y, 0)
        doc.saveas(os.path.join(HERE, name + '.dxf'))
        with open(os.path.join(HERE, name + '.ref'), 'w') as f:
            for poly in reference(msp, ext):
                for x, y in poly:
                    f.write('%.6f %.6f\n' % (x, y))
                f.write('\n')
        print(name, 'written')


if __name__ == '__main__':
    sys.exit(main())
