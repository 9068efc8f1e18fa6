#!/usr/bin/python3
"""Checks results of the vector tools against Shapely, a geometry library independent of ours.

Usage:
    /usr/bin/python3 check_results.py cases.json

cases.json holds {"cases": [case, ...]}; each case has
    "name":    a label,
    "op":      unite | subtract | intersect | exclude | boundary | simplify | offset,
    "objects": the sources, a list of objects, each a list of rings (lists of [x, y] in mm),
    "result":  our result, a list of rings,
    "delta", "join" (offset only): the distance in mm and 0 square, 1 round, 2 miter,
    "tolerance" (optional): in mm², 0.01 by default,
    "relative" (optional): a tolerance as a share of the expected area, for shapes whose points
               the micrometre grid moves (1000 circles, say); the larger of the two holds.

What each operation should give, from the description of the tools. Each object stands for the
region a run fills: what its rings cover an odd number of times.
    unite:     the union of the objects: what any object covers, holes only where none does;
    subtract:  the last object minus the union of all the others;
    intersect: what every object covers;
    exclude:   what an odd number of objects covers;
    boundary:  the outlines of the union with every gap it encloses filled, also a gap that
               meets the outside only at points (what lies in a hole or a gap leaves no
               contour); pieces that meet at a point have an outline each;
    simplify:  the even-odd region of all rings together;
    offset:    the nonzero region grown by delta with round or miter corners.
Input points are first truncated toward zero to whole micrometres, as the tools convert them.
Our result is read as an even-odd region of its rings. Areas and their difference must agree
within the tolerance, and so must the hole counts (for the library's own results also by
orientation: a ring of negative shoelace area is a hole) and the number of rings: one for each
outline and each hole of Shapely's polygons, none more.

Prints one line per case, "PASS name" or "FAIL name: reason", then "cases: N agree, N differ".
Exits 77 when Shapely is missing, 1 when a case failed, else 0.
"""
import functools
import json
import math
import numbers
import sys
import warnings

try:
    from shapely.geometry import LinearRing, LineString, MultiPolygon, Polygon
    from shapely.ops import polygonize, unary_union
    from shapely.strtree import STRtree
except ImportError:
    print("SKIP: python3-shapely is not installed")
    sys.exit(77)

# Shapely 1 warns that its STRtree will answer differently in Shapely 2; odd_cover takes both.
warnings.filterwarnings("ignore", message="STRtree will be changed")

EMPTY = Polygon()


def truncated(ring):
    return [(math.trunc(x * 1000.0) / 1000.0, math.trunc(y * 1000.0) / 1000.0) for x, y in ring]


def closed(ring):
    ring = [tuple(p) for p in ring]
    if ring and ring[0] != ring[-1]:
        ring.append(ring[0])
    return ring


def signed_area(ring):
    s = 0.0
    for (x0, y0), (x1, y1) in zip(ring, ring[1:] + ring[:1]):
        s += x0 * y1 - x1 * y0
    return s / 2.0


def winding(point, rings):
    """Winding number of the point over all rings (each closed)."""
    px, py = point
    total = 0
    for ring in rings:
        for (x0, y0), (x1, y1) in zip(ring, ring[1:]):
            if y0 <= py < y1 and (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0) > 0:
                total += 1
            elif y1 <= py < y0 and (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0) < 0:
                total -= 1
    return total


def odd_cover(polygons):
    """What an odd number of the polygons covers."""
    polygons = [p for p in polygons if not p.is_empty]
    if len(polygons) <= 1:
        return polygons[0] if polygons else EMPTY
    tree = STRtree(polygons)
    faces = []
    for face in polygonize(unary_union([p.boundary for p in polygons])):
        point = face.representative_point()
        # Shapely 1 answers with the polygons, Shapely 2 with their indexes.
        near = [polygons[n] if isinstance(n, (int, numbers.Integral)) else n for n in tree.query(point)]
        if sum(1 for p in near if p.contains(point)) % 2 == 1:
            faces.append(face)
    return unary_union(faces) if faces else EMPTY


def region(rings, rule):
    """The area the rings fill under the rule: 'evenodd' or 'nonzero'."""
    rings = [closed(r) for r in rings if len(set(map(tuple, r))) >= 3]
    if not rings:
        return EMPTY
    if rule == "evenodd" and all(LinearRing(r).is_simple for r in rings):
        # Rings that do not cross themselves: each bounds a polygon (the quick way for many).
        return odd_cover([Polygon(r) for r in rings])
    lines = unary_union([LineString(r) for r in rings])
    faces = []
    for face in polygonize(lines):
        w = winding(face.representative_point().coords[0], rings)
        if (w % 2 == 1) if rule == "evenodd" else (w != 0):
            faces.append(face)
    return unary_union(faces) if faces else EMPTY


def polygons_of(geometry):
    if geometry.is_empty:
        return []
    if isinstance(geometry, Polygon):
        return [geometry]
    if isinstance(geometry, MultiPolygon):
        return list(geometry.geoms)
    return [g for g in getattr(geometry, "geoms", []) if isinstance(g, Polygon)]


def hole_count(geometry):
    return sum(len(p.interiors) for p in polygons_of(geometry))


def ring_count(geometry):
    return sum(1 + len(p.interiors) for p in polygons_of(geometry))


def union(regions):
    return unary_union(regions) if regions else EMPTY


def expected_region(case):
    objects = [[truncated(r) for r in obj] for obj in case["objects"]]
    rings = [r for obj in objects for r in obj]
    regions = [region(obj, "evenodd") for obj in objects]
    op = case["op"]
    if op == "unite":
        return union(regions)
    if op == "subtract":
        return regions[-1].difference(union(regions[:-1]))
    if op == "intersect":
        return functools.reduce(lambda a, b: a.intersection(b), regions)
    if op == "exclude":
        return odd_cover(regions)
    if op == "simplify":
        return region(rings, "evenodd")
    if op == "boundary":
        # Every bounded face of the union's border filled: the holes, and the gaps that meet the
        # outside only at points.
        united = union(regions)
        if united.is_empty:
            return EMPTY
        return unary_union(list(polygonize(unary_union(united.boundary))))
    if op == "offset":
        join = {1: 1, 2: 2}[case["join"]]
        return region(rings, "nonzero").buffer(case["delta"], resolution=256, join_style=join, mitre_limit=3.0)
    raise ValueError("unknown operation " + op)


def check(case):
    expected = expected_region(case)
    result = [closed(r) for r in case["result"]]
    tolerance = max(case.get("tolerance", 0.01), case.get("relative", 0.0) * expected.area)
    problems = []
    if case["op"] == "boundary":
        # Outlines only: each ring is the outline of one piece of the filled region.
        if any(signed_area(r) < 0 for r in result):
            problems.append("a boundary contour has negative orientation")
        # Parts that touch at a point may come as one contour that touches itself, so the
        # contours are compared by their areas and by what they cover together.
        exteriors = [Polygon(p.exterior) for p in polygons_of(expected)]
        if len(result) != len(exteriors):
            problems.append("%d contours, expected %d" % (len(result), len(exteriors)))
        ours = sum(abs(signed_area(r)) for r in result)
        theirs = sum(e.area for e in exteriors)
        if abs(ours - theirs) > tolerance:
            problems.append("contour areas %.4f, expected %.4f" % (ours, theirs))
        covered = region(result, "nonzero").symmetric_difference(unary_union(exteriors) if exteriors else EMPTY)
        if covered.area > tolerance:
            problems.append("the contours cover a region that differs by %.4f mm²" % covered.area)
        return problems
    ours = region(result, "evenodd")
    if abs(ours.area - expected.area) > tolerance:
        problems.append("area %.4f, expected %.4f" % (ours.area, expected.area))
    difference = ours.symmetric_difference(expected).area
    if difference > tolerance:
        problems.append("the regions differ by %.4f mm²" % difference)
    if hole_count(ours) != hole_count(expected):
        problems.append("%d holes, expected %d" % (hole_count(ours), hole_count(expected)))
    if len(result) != ring_count(expected):
        problems.append("%d rings, expected %d" % (len(result), ring_count(expected)))
    by_orientation = sum(1 for r in result if signed_area(r) < 0)
    if by_orientation != hole_count(expected):
        problems.append("%d rings of negative orientation, expected %d holes" % (by_orientation, hole_count(expected)))
    return problems


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)["cases"]
    failed = 0
    for case in cases:
        problems = check(case)
        if problems:
            failed += 1
            print("FAIL %s: %s" % (case["name"], "; ".join(problems)))
        else:
            print("PASS %s" % case["name"])
    print("cases: %d agree, %d differ" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
