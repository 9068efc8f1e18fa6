#!/usr/bin/python3
"""Checks nesting results with Shapely, independently of the nesting code.

Usage:
    /usr/bin/python3 check_nesting.py cases.json

cases.json holds {"cases": [case, ...]}; each case has "name", "bin" (a ring of [x, y] in mm),
"spacing" (mm) and "solution" (the placed rings: each part's outline followed by its holes).

The parts are rebuilt from the rings by nesting depth: a ring inside an even number of other
rings is an outline, a ring inside an odd number is a hole of the smallest ring around it.
Each case passes when every part lies on the sheet, no two parts overlap, and any two parts are
at least the spacing apart (less 0.002 mm for the micrometre grid).

Prints one line per case, "PASS name" or "FAIL name: reason", then "cases: N agree, N differ".
Exits 77 when Shapely is missing, 1 when a case failed, else 0.
"""
import json
import sys

try:
    from shapely.geometry import Polygon
except ImportError:
    print("SKIP: python3-shapely is not installed")
    sys.exit(77)


def parts_of(rings):
    shapes = [Polygon(r) for r in rings if len(r) >= 3]
    shapes = [s if s.is_valid else s.buffer(0) for s in shapes]
    depth = []
    for i, s in enumerate(shapes):
        depth.append(sum(1 for j, o in enumerate(shapes) if j != i and o.area > s.area and o.contains(s)))
    parts = []
    for i, s in enumerate(shapes):
        if depth[i] % 2 == 0:
            holes = [shapes[j] for j in range(len(shapes))
                     if depth[j] == depth[i] + 1 and s.contains(shapes[j])]
            part = s
            for h in holes:
                part = part.difference(h)
            parts.append(part)
    return parts


def check(case):
    sheet = Polygon(case["bin"]).buffer(1e-6)
    spacing = case["spacing"]
    parts = parts_of(case["solution"])
    problems = []
    for i, part in enumerate(parts):
        if not sheet.contains(part):
            problems.append("part %d leaves the sheet" % i)
    for i in range(len(parts)):
        for j in range(i + 1, len(parts)):
            common = parts[i].intersection(parts[j]).area
            if common > 1e-6:
                problems.append("parts %d and %d overlap by %.6f mm²" % (i, j, common))
            elif spacing > 0 and parts[i].distance(parts[j]) < spacing - 0.002:
                problems.append("parts %d and %d are %.4f mm apart" % (i, j, parts[i].distance(parts[j])))
    return problems


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)["cases"]
    failed = 0
    for case in cases:
        problems = check(case)
        if problems:
            failed += 1
            print("FAIL %s: %s" % (case["name"], "; ".join(problems[:5])))
        else:
            print("PASS %s" % case["name"])
    print("cases: %d agree, %d differ" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
