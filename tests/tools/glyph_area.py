#!/usr/bin/env python3
"""Filled area of a string's glyphs, read from the font file with fontTools.

Usage: glyph_area.py FONT_FILE FAMILY EM_SIZE TEXT
FONT_FILE may be a collection (.ttc); FAMILY picks its face by name. Prints the summed area of
the glyphs of TEXT (each glyph's contours with their winding signs, so holes count negative) in
units of EM_SIZE per em. A character the face lacks is an error.
"""
import sys

from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTCollection, TTFont


def family_names(font):
    names = set()
    for record in font["name"].names:
        if record.nameID in (1, 16):
            try:
                names.add(record.toUnicode())
            except UnicodeDecodeError:
                pass
    return names


def open_face(path, family):
    if path.lower().endswith((".ttc", ".otc")):
        for font in TTCollection(path, lazy=True).fonts:
            if family in family_names(font):
                return font
        raise SystemExit("no face named %r in %s" % (family, path))
    return TTFont(path, lazy=True)


def main():
    path, family, em_size, text = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
    font = open_face(path, family)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    scale = em_size / font["head"].unitsPerEm
    total = 0.0
    for ch in text:
        name = cmap.get(ord(ch))
        if name is None:
            raise SystemExit("no glyph for U+%04X" % ord(ch))
        pen = AreaPen(glyphs)
        glyphs[name].draw(pen)
        total += abs(pen.value)
    print("%.6f" % (total * scale * scale))


if __name__ == "__main__":
    main()
