#!/usr/bin/env python3
"""Draws the program's pictures: line icons written as SVG, rendered to PNG.

Every icon is one glyph on a 24 x 24 grid, drawn with a single stroke colour plus an accent,
so the whole set stays consistent. The dark folders (used by the dark theme and by every
builder) get light strokes, the light folders dark strokes; file names are the same in both.

Needs python3, rsvg-convert (librsvg2-bin) and ImageMagick's convert (only for the GIF).
Run from anywhere:  python3 resources/icon-src/generate.py
The generated files are committed, so building the program does not need this script.
"""
import os
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
SVG_OUT = os.path.join(HERE, "svg")

THEMES = {
    "dark": {"s": "#E9E9E9", "a": "#EEB359", "m": "#9A9A9A", "bg": "#1E1E1E"},
    "light": {"s": "#2B2E35", "a": "#C7852A", "m": "#7A7D85", "bg": "#F2F2F2"},
}
FONT = "Inter, Arial, sans-serif"
SW = 1.7  # stroke width on the 24 grid

# --- glyphs: SVG fragments on a 24 x 24 grid; {s} stroke, {a} accent, {m} muted -------------------

def txt(x, y, text, size, colour="{s}", weight=700, anchor="middle"):
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{colour}" stroke="none">{text}</text>')

DOC = '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4"/>'
MAGNIFIER = '<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5.5 5.5"/>'
TRASH = '<path d="M4.5 7h15M9.5 7V4.5h5V7M6.5 7l1 13h9l1-13M10.5 10.5v6M13.5 10.5v6"/>'
GEAR = ('<circle cx="12" cy="12" r="3.2"/>'
        '<path d="M12 2.8v2.6M12 18.6v2.6M2.8 12h2.6M18.6 12h2.6M5.5 5.5l1.8 1.8M16.7 16.7l1.8 1.8'
        'M5.5 18.5l1.8-1.8M16.7 7.3l1.8-1.8"/><circle cx="12" cy="12" r="6.4"/>')
ARROW_L = '<path d="M19 12H5M10.5 6.5L5 12l5.5 5.5"/>'

def lines(*ys, x1=4, x2=20):
    return "".join(f'<path d="M{x1} {y}H{x2}"/>' for y in ys)

def align_lines(kind):
    rows = [(6, 16), (10, 10), (14, 16), (18, 12)]
    out = []
    for y, w in rows:
        if kind == "left":
            x1 = 4
        elif kind == "right":
            x1 = 20 - w
        elif kind == "center":
            x1 = 12 - w / 2
        else:
            x1, w = 4, 16
        out.append(f'<path d="M{x1} {y}h{w}"/>')
    return "".join(out)

def two_boxes(op):
    a = '<rect x="3.5" y="3.5" width="11" height="11" rx="1.5"/>'
    b = '<rect x="9.5" y="9.5" width="11" height="11" rx="1.5"/>'
    fills = {
        "unite": '<path d="M3.5 3.5h11v6h6v11h-11v-6h-6z" fill="{a}" fill-opacity="0.35" stroke="none"/>',
        "subtract": '<path d="M3.5 3.5h11v6h-5v5h-6z" fill="{a}" fill-opacity="0.35" stroke="none"/>',
        "intersect": '<rect x="9.5" y="9.5" width="5" height="5" fill="{a}" fill-opacity="0.55" stroke="none"/>',
        "exclude": ('<path d="M3.5 3.5h11v6h-5v5h-6zM14.5 9.5h6v11h-11v-6h5z" fill="{a}" '
                    'fill-opacity="0.35" stroke="none"/>'),
    }
    return fills[op] + a + b

def pill(w, h, label, icon=None, accent=False, filled=False):
    """A rounded button face with a label, for the wide pictures."""
    r = h / 2 - 1
    fill = '{a}' if filled else 'none'
    col = '{bg}' if filled else ('{a}' if accent else '{s}')
    parts = [f'<rect x="1" y="1" width="{w-2}" height="{h-2}" rx="{r}" fill="{fill}" '
             f'stroke="{{a}}" stroke-width="1.4"/>']
    x = w / 2
    if icon:
        size = h - 8
        parts.append(f'<g transform="translate(8,4) scale({size/24})" stroke="{col}">{icon}</g>')
        x = (8 + size + w) / 2
    parts.append(txt(x, h / 2 + h * 0.17, label, round(h * 0.44, 1), col, 600))
    return parts

GLYPHS = {
    # top panel: banner and main tools
    "menuNormalIcon": lines(7, 12, 17, x1=5, x2=19),
    "menuHoverIcon": '<g stroke="{a}">' + lines(7, 12, 17, x1=5, x2=19) + "</g>",
    "newPlotIcon": DOC + '<path d="M12 11v6M9 14h6" stroke="{a}"/>',
    "openIcon": '<path d="M3 6.5h6l2 2h10v10.5H3z"/><path d="M3 11h18" stroke="{a}"/>',
    "addImagesIcon": ('<rect x="3" y="5" width="15" height="12" rx="1.5"/><circle cx="7.5" cy="9" r="1.3"/>'
                      '<path d="M3.5 16l4.5-4.5 3 3 2.5-2.5 4.5 4.5"/><path d="M20 15v6M17 18h6" stroke="{a}"/>'),
    "addSVGIcon": DOC + txt(12, 17.5, "SVG", 5.6, "{a}"),
    "addDXFIcon": DOC + txt(12, 17.5, "DXF", 5.6, "{a}"),
    "drawLineIcon": '<path d="M5 19L19 5"/><circle cx="5" cy="19" r="1.8" fill="{a}" stroke="{a}"/><circle cx="19" cy="5" r="1.8" fill="{a}" stroke="{a}"/>',
    "drawRectIcon": '<rect x="4" y="6" width="16" height="12" rx="0.8"/><circle cx="4" cy="6" r="1.4" fill="{a}" stroke="{a}"/><circle cx="20" cy="18" r="1.4" fill="{a}" stroke="{a}"/>',
    "drawEllipseIcon": '<ellipse cx="12" cy="12" rx="8.5" ry="7"/><circle cx="12" cy="12" r="1.2" fill="{a}" stroke="{a}"/>',
    "drawPolygonIcon": '<path d="M12 3.5l7.4 4.25v8.5L12 20.5l-7.4-4.25v-8.5z"/><circle cx="12" cy="12" r="1.2" fill="{a}" stroke="{a}"/>',
    "drawPenIcon": '<path d="M4 20c4-1 5-6 9-9l3 3c-3 4-8 5-9 9z"/><path d="M13 11l4-6 3 3-6 4"/><circle cx="15" cy="9" r="0.6" fill="{a}" stroke="{a}"/>',
    "drawTextIcon": '<path d="M5 5h14M12 5v14M9.5 19h5"/><path d="M5 5v2.5M19 5v2.5" stroke="{a}"/>',
    "configIcon": GEAR,
    "addSortIcon": '<path d="M7 4v16M3.5 16.5L7 20l3.5-3.5"/><path d="M13 6h8M13 11h6M13 16h4" stroke="{a}"/>',
    "advanceIcon": None,  # wide, drawn below
    # image tools
    "imageAdjustmentsIcon": ('<path d="M4 6h16M4 12h16M4 18h16"/><circle cx="8" cy="6" r="2" fill="{bg}" stroke="{a}"/>'
                             '<circle cx="15" cy="12" r="2" fill="{bg}" stroke="{a}"/><circle cx="10" cy="18" r="2" fill="{bg}" stroke="{a}"/>'),
    "imageInvertIcon": '<circle cx="12" cy="12" r="8"/><path d="M12 4a8 8 0 0 1 0 16z" fill="{s}"/>',
    "imageTrimIcon": ('<rect x="3.5" y="3.5" width="17" height="17" rx="1" stroke="{m}" stroke-dasharray="2 2"/>'
                      '<rect x="8" y="8" width="8" height="8" rx="0.8" stroke="{a}"/><path d="M5 12h2.2M17 12h2M12 5v2.2M12 17v2"/>'),
    "imageCropIcon": '<path d="M7 3v14h14"/><path d="M3 7h14v14"/><path d="M10 10h4v4" stroke="{a}"/>',
    "imageEraseIcon": '<path d="M14.5 4.5l5 5-9 9h-4l-3-3z"/><path d="M9 10l5 5" stroke="{a}"/><path d="M12 20h8"/>',
    "imageDitherIcon": "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="{{s}}" stroke="none"/>'
                               for (x, y, r) in [(5, 5, 1.6), (10, 5, 1.3), (15, 5, 1), (20, 5, 0.7), (5, 10, 1.3), (10, 10, 1),
                                                 (15, 10, 0.7), (5, 15, 1), (10, 15, 0.7), (5, 20, 0.7)])
                       + '<path d="M13 20l7-7" stroke="{a}"/>',
    "imageVectorIcon": ('<path d="M4 18C7 6 17 6 20 18"/><rect x="2.5" y="16.5" width="3" height="3" fill="{bg}" stroke="{a}"/>'
                        '<rect x="18.5" y="16.5" width="3" height="3" fill="{bg}" stroke="{a}"/><circle cx="12" cy="9" r="1.5" fill="{a}" stroke="{a}"/>'),
    "restoreIcon": '<path d="M5 12a7 7 0 1 0 2-5"/><path d="M4 4v4h4" stroke="{a}"/>',
    # vector tools
    "vectorFillStrokeIcon": '<rect x="3.5" y="3.5" width="11" height="11" rx="1" fill="{a}" fill-opacity="0.6"/><rect x="9.5" y="9.5" width="11" height="11" rx="1" fill="{bg}"/>',
    "vectorUniteIcon": '<path d="M3.5 3.5h11v6h6v11h-11v-6h-6z" fill="{a}" fill-opacity="0.35"/>',
    "vectorSubtractIcon": two_boxes("subtract"),
    "vectorIntersectIcon": two_boxes("intersect"),
    "vectorExcludeIcon": two_boxes("exclude"),
    "vectorBoundaryIcon": ('<circle cx="9" cy="12" r="3.5"/><rect x="12.5" y="9" width="6" height="6"/>'
                           '<rect x="3" y="5" width="18" height="14" rx="3" stroke="{a}" stroke-dasharray="2.2 1.8"/>'),
    "vectorSimplifyIcon": '<path d="M3 16l2-5 2 4 2-6 2 5 2-7" stroke="{m}"/><path d="M13 12c2-6 5-6 8 0" stroke="{a}"/><path d="M3 20h18"/>',
    "vectorOffsetIcon": '<rect x="8" y="8" width="8" height="8" rx="1"/><rect x="4" y="4" width="16" height="16" rx="4" stroke="{a}"/>',
    "vectorNestingIcon": ('<rect x="3" y="3" width="18" height="18" rx="1"/><path d="M5.5 5.5h6v5h-6zM13.5 5.5l5 0-2.5 5z" stroke="{a}"/>'
                          '<circle cx="8.5" cy="16" r="2.8" stroke="{a}"/><path d="M13.5 13h5v5.5h-5z" stroke="{a}"/>'),
    # text tools
    "textBoldIcon": txt(12, 17.5, "B", 16, weight=800),
    "textItalicIcon": '<path d="M10 5h8M6 19h8M14 5l-4 14"/>',
    "textUnderlineIcon": '<path d="M7 4v7a5 5 0 0 0 10 0V4"/><path d="M5 20h14" stroke="{a}"/>',
    "textStrikeoutIcon": txt(12, 18, "S", 16, weight=600) + '<path d="M4 12.5h16" stroke="{a}"/>',
    "textOverlineIcon": '<path d="M5 4h14" stroke="{a}"/>' + txt(12, 20, "O", 14, weight=600),
    "textSuperscriptIcon": txt(9, 19, "x", 15, weight=600) + txt(18, 10, "2", 8, "{a}"),
    "textSubscriptIcon": txt(9, 16, "x", 15, weight=600) + txt(18, 21.5, "2", 8, "{a}"),
    "textAllUpperCaseIcon": txt(12, 16.5, "AA", 11),
    "textAllLowerCaseIcon": txt(12, 16.5, "aa", 12),
    "textSmallCapsIcon": txt(8.5, 16.5, "A", 12) + txt(17.5, 16.5, "A", 8.5, "{a}"),
    "textCapitalizeEachWordIcon": txt(12, 16.5, "Ab", 12),
    "textMixedCaseIcon": txt(12, 16.5, "aB", 12),
    "textLeftAlignIcon": align_lines("left"),
    "textCenterAlignIcon": align_lines("center"),
    "textRightAlignIcon": align_lines("right"),
    "textJustifyAlignIcon": align_lines("justify"),
    "textToImageIcon": (txt(7, 13, "T", 11) + '<path d="M10.5 9h3M12.5 7.5L14 9l-1.5 1.5" stroke="{a}"/>'
                        '<rect x="13" y="12" width="9" height="8" rx="1"/><path d="M13.5 19l3-3 2 2 1.5-1.5 1.5 1.5"/>'),
    "textToVectorIcon": (txt(7, 13, "T", 11) + '<path d="M10.5 9h3M12.5 7.5L14 9l-1.5 1.5" stroke="{a}"/>'
                         '<path d="M14 20c1-6 6-6 7 0"/><rect x="12.8" y="18.8" width="2.4" height="2.4" fill="{bg}" stroke="{a}"/>'
                         '<rect x="19.8" y="18.8" width="2.4" height="2.4" fill="{bg}" stroke="{a}"/>'),
    "imageSourceRadioBtn_UncheckedIcon": '<circle cx="12" cy="12" r="7.5"/>',
    "imageSourceRadioBtn_CheckedIcon": '<circle cx="12" cy="12" r="7.5" stroke="{a}"/><circle cx="12" cy="12" r="3.8" fill="{a}" stroke="none"/>',
    "dropdownArrow": '<path d="M5 9l7 7 7-7" stroke-width="3"/>',
    # left panel (svg)
    "uncheckedIcon": '<rect x="4" y="4" width="16" height="16" rx="3"/>',
    "checkedIcon": '<rect x="4" y="4" width="16" height="16" rx="3" fill="{a}" stroke="{a}"/><path d="M8 12.5l3 3 5-6.5" stroke="{bg}" stroke-width="2.2"/>',
    "addToLib": '<path d="M5 4h10v16H5z"/><path d="M8 4v16"/><path d="M18 9v6M15 12h6" stroke="{a}"/>',
    "downloadIcon": '<path d="M12 4v11M7.5 10.5L12 15l4.5-4.5" stroke="{a}"/><path d="M4 15v4.5h16V15"/>',
    "deleteIcon": TRASH,
    "vectorType": '<path d="M5 18C6 8 14 6 19 6"/><rect x="3.5" y="16.5" width="3" height="3" fill="{bg}" stroke="{a}"/><rect x="17.5" y="4.5" width="3" height="3" fill="{bg}" stroke="{a}"/><path d="M19 6l-6 4" stroke="{m}"/>',
    # graphics widgets: layers tree
    "eyeShownIcon": '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3" stroke="{a}"/>',
    "eyeHiddenIcon": '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" stroke="{m}"/><path d="M4 20L20 4" stroke="{a}"/>',
    "lockClosedIcon": '<rect x="5" y="10.5" width="14" height="10" rx="2"/><path d="M8 10.5V8a4 4 0 0 1 8 0v2.5"/><circle cx="12" cy="15.5" r="1.3" fill="{a}" stroke="{a}"/>',
    "lockOpenedIcon": '<rect x="5" y="10.5" width="14" height="10" rx="2" stroke="{m}"/><path d="M8 10.5V8a4 4 0 0 1 7.8-1.2" stroke="{m}"/>',
    # view utilities
    "showViewOptionsIcon": '<path d="M6 6l6 6-6 6M13 6l6 6-6 6"/>',
    "hideViewOptionsIcon": '<path d="M18 6l-6 6 6 6M11 6l-6 6 6 6" stroke="{a}"/>',
    "zoomAllIcon": '<path d="M4 9V4h5M15 4h5v5M20 15v5h-5M9 20H4v-5"/><rect x="8.5" y="8.5" width="7" height="7" rx="1" stroke="{a}"/>',
    "zoomSelectionIcon": MAGNIFIER + '<rect x="8" y="8" width="5" height="5" stroke="{a}"/>',
    "zoomWindowIcon": MAGNIFIER + '<path d="M2.5 2.5h5M2.5 2.5v5" stroke="{a}"/>',
    # run overlay
    "machineFrameIcon": '<rect x="4" y="4" width="16" height="16" stroke="{a}" stroke-dasharray="2.5 2"/><path d="M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4"/>',
    "machineRunIcon": '<path d="M8 5l11 7-11 7z" fill="{a}" stroke="{a}"/>',
    "machineSendHWIcon": '<path d="M7 3h8l4 4v14H7z"/><path d="M10 6v3M12.5 6v3M15 6v3" stroke="{m}"/><path d="M13 11v7M10 15l3 3 3-3" stroke="{a}"/>',
    # machine panel
    "machineConnectIcon": '<path d="M9 3v5M15 3v5"/><path d="M6 8h12v4a6 6 0 0 1-12 0z"/><path d="M12 18v3" stroke="{a}"/>',
    "machineRefreshIcon": '<path d="M19 8a7.5 7.5 0 0 0-13.5 1M5 16a7.5 7.5 0 0 0 13.5-1"/><path d="M19 3v5h-5M5 21v-5h5" stroke="{a}"/>',
    "machineDeviceManagerIcon": '<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M8 20h8M12 16v4"/><path d="M7 12l3-3 2 2 4-4" stroke="{a}"/>',
    "machineXBtnIcon": txt(12, 17, "X", 14),
    "machineYBtnIcon": txt(12, 17, "Y", 14),
    "machineZBtnIcon": txt(12, 17, "Z", 14),
    "machineLeftIcon": ARROW_L,
    "machineRightIcon": '<path d="M5 12h14M13.5 6.5L19 12l-5.5 5.5"/>',
    "machineUpIcon": '<path d="M12 19V5M6.5 10.5L12 5l5.5 5.5"/>',
    "machineDownIcon": '<path d="M12 5v14M6.5 13.5L12 19l5.5-5.5"/>',
    "machineHomeIcon": '<path d="M4 11l8-7 8 7"/><path d="M6.5 9.5V20h11V9.5"/><path d="M10 20v-5h4v5" stroke="{a}"/>',
    "machine1mmIcon": txt(12, 14, "1", 11) + txt(12, 21, "mm", 6, "{a}", 600),
    "machine10mmIcon": txt(12, 14, "10", 11) + txt(12, 21, "mm", 6, "{a}", 600),
    "machine100mmIcon": txt(12, 14, "100", 10) + txt(12, 21, "mm", 6, "{a}", 600),
    "machineBulbBtnIcon": '<path d="M9 17h6M10 20h4"/><path d="M12 3a6 6 0 0 0-3.5 10.9V17h7v-3.1A6 6 0 0 0 12 3z" stroke="{a}"/>',
    "machineCompressorBtnIcon": '<circle cx="12" cy="12" r="8"/><path d="M12 12l4-4" stroke="{a}"/><path d="M7 15h2M15 15h2"/>',
    "machineExhaustBtnIcon": '<circle cx="12" cy="12" r="1.6" fill="{a}" stroke="{a}"/><path d="M12 10.4C10 6 13 3 16 5M13.6 12c4.4-2 7.4 1 5.4 4M12 13.6c2 4.4-1 7.4-4 5.4M10.4 12C6 14 3 11 5 8"/>',
    "machineZaxisBtnIcon": txt(12, 17, "Z", 14) + '<path d="M20 5v14M18 7l2-2 2 2M18 17l2 2 2-2" stroke="{a}"/>',
    # selection panel
    "resetPositionIcon": '<path d="M4 20V4M4 20h16" stroke="{m}"/><circle cx="4" cy="20" r="2" fill="{a}" stroke="{a}"/><path d="M17 7l-8 8M9 10v5h5" stroke="{a}"/>',
    "resetTransformIcon": '<path d="M7 5l12 2-2 12L5 17z" stroke="{m}"/><rect x="6" y="6" width="12" height="12" stroke="{a}"/>',
    "rotateRightIcon": '<path d="M18 12a6 6 0 1 1-2-4.5"/><path d="M17 3v5h-5" stroke="{a}"/>',
    "rotateLeftIcon": '<path d="M6 12a6 6 0 1 0 2-4.5"/><path d="M7 3v5h5" stroke="{a}"/>',
    "flipHorizontalIcon": '<path d="M12 3v18" stroke="{a}" stroke-dasharray="2 2"/><path d="M9 6L3 18h6z"/><path d="M15 6l6 12h-6z" fill="{s}" fill-opacity="0.35"/>',
    "flipVerticalIcon": '<path d="M3 12h18" stroke="{a}" stroke-dasharray="2 2"/><path d="M6 9L18 3v6z"/><path d="M6 15l12 6v-6z" fill="{s}" fill-opacity="0.35"/>',
    "alignCenterIcon": '<path d="M12 3v18M3 12h18" stroke="{a}"/><rect x="7" y="7" width="10" height="10" rx="1"/>',
    "alignVCenterIcon": '<path d="M3 12h18" stroke="{a}"/><rect x="5" y="6" width="5" height="12" rx="1"/><rect x="14" y="8" width="5" height="8" rx="1"/>',
    "alignHCenterIcon": '<path d="M12 3v18" stroke="{a}"/><rect x="6" y="5" width="12" height="5" rx="1"/><rect x="8" y="14" width="8" height="5" rx="1"/>',
    "alignTopIcon": '<path d="M3 4h18" stroke="{a}"/><rect x="5" y="7" width="5" height="13" rx="1"/><rect x="14" y="7" width="5" height="8" rx="1"/>',
    "alignBottomIcon": '<path d="M3 20h18" stroke="{a}"/><rect x="5" y="4" width="5" height="13" rx="1"/><rect x="14" y="9" width="5" height="8" rx="1"/>',
    "alignLeftIcon": '<path d="M4 3v18" stroke="{a}"/><rect x="7" y="5" width="13" height="5" rx="1"/><rect x="7" y="14" width="8" height="5" rx="1"/>',
    "alignRightIcon": '<path d="M20 3v18" stroke="{a}"/><rect x="4" y="5" width="13" height="5" rx="1"/><rect x="9" y="14" width="8" height="5" rx="1"/>',
    # settings panel
    "expandedPropertiesIcon": '<path d="M6 9l6 6 6-6" stroke="{a}" stroke-width="2.2"/>',
    "propertiesSaveIcon": '<path d="M4 4h13l3 3v13H4z"/><path d="M8 4v5h7V4M8 20v-6h8v6" stroke="{a}"/>',
    "propertiesDeleteIcon": TRASH,
    # dark-only vector pictures
    "closeIcon": '<path d="M6 6l12 12M18 6L6 18" stroke-width="2.6"/>',
    "downArrowIcon": '<path d="M5 9l7 7 7-7" stroke-width="3"/>',
    # message icons of the WiFi box
    "errror_MsgIcon": '<circle cx="12" cy="12" r="9" stroke="#E5484D"/><path d="M8.5 8.5l7 7M15.5 8.5l-7 7" stroke="#E5484D"/>',
    "success_MsgIcon": '<circle cx="12" cy="12" r="9" stroke="#30A46C"/><path d="M7.5 12.5l3 3 6-6.5" stroke="#30A46C"/>',
    "info_MsgIcon": '<circle cx="12" cy="12" r="9" stroke="#3E8FE5"/><path d="M12 11v6" stroke="#3E8FE5"/><circle cx="12" cy="7.5" r="0.8" fill="#3E8FE5" stroke="#3E8FE5"/>',
    "wifiProgress_MsgIcon": '<path d="M3 9.5a13 13 0 0 1 18 0M6 13a8.5 8.5 0 0 1 12 0M9 16.5a4 4 0 0 1 6 0"/><circle cx="12" cy="19.5" r="1.3" fill="{a}" stroke="{a}"/>',
    "tick_blue": '<path d="M5 12.5l4.5 4.5L19 7.5" stroke="#2F6FED" stroke-width="2.6"/>',
    "run_b": '<path d="M8 5l11 7-11 7z" fill="#2F6FED" stroke="#2F6FED"/>',
    "stop_b": '<rect x="6" y="6" width="12" height="12" rx="1.5" fill="#2F6FED" stroke="#2F6FED"/>',
}

WIFI = '<path d="M3 9.5a13 13 0 0 1 18 0M6 13a8.5 8.5 0 0 1 12 0M9 16.5a4 4 0 0 1 6 0"/><circle cx="12" cy="19.5" r="1.3" fill="{s}"/>'
EYE = '<path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z"/><circle cx="12" cy="12" r="3"/>'
GAUGE = '<path d="M4 17a8 8 0 1 1 16 0"/><path d="M12 17l4-5" stroke="{a}"/>'

# wide pictures: name -> (width, height, list of fragments in pixel units)
def wide(name, w, h):
    table = {
        "advanceIcon": pill(w, h, "Advance", GEAR),
        "machineDisconnectIcon": pill(w, h, "Disconnect", '<path d="M9 3v5M15 3v5M6 8h12v4a6 6 0 0 1-12 0zM12 18v3"/>'),
        "machineKeypadSpeedIcon": pill(w, h, "Jog speed", GAUGE),
        "previewIcon": pill(w, h, "Preview", EYE),
        "previewIcon_hover": pill(w, h, "Preview", EYE, filled=True),
        "wifiIcon": pill(w, h, "Wi-Fi", WIFI),
        "wifiIcon_hover": pill(w, h, "Wi-Fi", WIFI, filled=True),
        "frameBtn_0": pill(w, h, "Frame", '<rect x="4" y="4" width="16" height="16" stroke-dasharray="2.5 2"/>'),
        "frameBtn_1": pill(w, h, "Frame", '<rect x="4" y="4" width="16" height="16" stroke-dasharray="2.5 2"/>', filled=True),
        "runBtn_0": pill(w, h, "Run", '<path d="M8 5l11 7-11 7z"/>'),
        "runBtn_1": pill(w, h, "Run", '<path d="M8 5l11 7-11 7z"/>', filled=True),
    }
    return "".join(table[name])

def machine_rendering(w, h, label, scale):
    """A simple line drawing of the machine: frame, gantry, laser head, model name."""
    bw, bh = 120 * scale, 70 * scale
    x0, y0 = (w - bw) / 2 - 40, (h - bh) / 2 + 6
    gx = x0 + bw * 0.55
    return (f'<rect x="{x0}" y="{y0}" width="{bw}" height="{bh}" rx="4"/>'
            f'<rect x="{x0+6}" y="{y0+6}" width="{bw-12}" height="{bh-12}" rx="2" stroke="{{m}}"/>'
            f'<path d="M{x0+4} {y0+bh*0.45}H{x0+bw-4}" stroke="{{a}}"/>'
            f'<rect x="{gx-7}" y="{y0+bh*0.45-7}" width="14" height="14" rx="2" fill="{{bg}}" stroke="{{a}}"/>'
            f'<path d="M{gx} {y0+bh*0.45+7}v6" stroke="{{a}}" stroke-dasharray="2 2"/>'
            + txt(x0 + bw + 44, h / 2 - 2, "Vantrel", 15, "{s}", 500)
            + txt(x0 + bw + 44, h / 2 + 18, label, 17, "{a}", 700))

def svg_document(w, h, body, colours, box=24, stroke=True):
    body = body.format(**colours)
    g = (f'<g fill="none" stroke="{colours["s"]}" stroke-width="{SW}" stroke-linecap="round" '
         f'stroke-linejoin="round">{body}</g>')
    if box:
        side = min(w, h)
        scale = side * 0.84 / box
        tx, ty = (w - box * scale) / 2, (h - box * scale) / 2
        g = f'<g transform="translate({tx:.2f},{ty:.2f}) scale({scale:.4f})">{g}</g>'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{g}</svg>\n')

# --- what goes where -----------------------------------------------------------------------------

TOP_ICONS = {n: (48, 48) for n in [
    "openIcon", "addImagesIcon", "addSVGIcon", "addDXFIcon", "drawLineIcon", "drawEllipseIcon",
    "drawPenIcon", "drawTextIcon", "configIcon", "addSortIcon", "imageInvertIcon", "imageTrimIcon",
    "imageCropIcon", "imageEraseIcon", "imageDitherIcon", "imageVectorIcon", "restoreIcon",
    "vectorUniteIcon", "vectorSubtractIcon", "vectorIntersectIcon", "vectorExcludeIcon",
    "vectorBoundaryIcon", "vectorSimplifyIcon", "vectorOffsetIcon"]}
TOP_ICONS.update({"menuNormalIcon": (40, 40), "menuHoverIcon": (40, 40), "newPlotIcon": (56, 48),
                  "drawRectIcon": (62, 48), "drawPolygonIcon": (52, 48),
                  "imageAdjustmentsIcon": (76, 48), "vectorFillStrokeIcon": (76, 48),
                  "vectorNestingIcon": (56, 48), "textToImageIcon": (56, 48), "textToVectorIcon": (56, 48),
                  "imageSourceRadioBtn_UncheckedIcon": (16, 16), "imageSourceRadioBtn_CheckedIcon": (16, 16)})
for n in ["textBoldIcon", "textItalicIcon", "textUnderlineIcon", "textStrikeoutIcon", "textOverlineIcon",
          "textSuperscriptIcon", "textSubscriptIcon", "textAllUpperCaseIcon", "textAllLowerCaseIcon",
          "textSmallCapsIcon", "textCapitalizeEachWordIcon", "textMixedCaseIcon", "textLeftAlignIcon",
          "textCenterAlignIcon", "textRightAlignIcon", "textJustifyAlignIcon"]:
    TOP_ICONS[n] = (20, 20)
TOP_WIDE = {"advanceIcon": (170, 32)}

LEFT_SVG = ["uncheckedIcon", "checkedIcon", "addToLib", "downloadIcon", "deleteIcon", "vectorType"]

# The layers tree takes these at 36 x 28 and shows them as drawn: 19 x 14, one per 20-px click zone.
GW_ICONS = {n: (19, 14) for n in ["eyeShownIcon", "eyeHiddenIcon", "lockClosedIcon", "lockOpenedIcon"]}
GW_ICONS.update({n: (20, 20) for n in ["showViewOptionsIcon", "hideViewOptionsIcon", "zoomAllIcon",
                                          "zoomSelectionIcon", "zoomWindowIcon"]})
GW_ICONS.update({n: (46, 46) for n in ["machineFrameIcon", "machineRunIcon", "machineSendHWIcon"]})
GW_ICONS.update({n: (56, 57) for n in ["machineConnectIcon", "machineRefreshIcon", "machineDeviceManagerIcon"]})
GW_ICONS.update({n: (44, 38) for n in ["machineXBtnIcon", "machineYBtnIcon", "machineZBtnIcon", "machineLeftIcon",
                                          "machineRightIcon", "machineUpIcon", "machineDownIcon", "machineHomeIcon",
                                          "machine1mmIcon", "machine10mmIcon", "machine100mmIcon"]})
GW_ICONS.update({n: (24, 24) for n in ["resetPositionIcon", "resetTransformIcon", "rotateRightIcon", "rotateLeftIcon",
                                          "flipHorizontalIcon", "flipVerticalIcon", "alignCenterIcon", "alignVCenterIcon",
                                          "alignHCenterIcon", "alignTopIcon", "alignBottomIcon", "alignLeftIcon",
                                          "alignRightIcon"]})
GW_ICONS.update({n: (18, 18) for n in ["expandedPropertiesIcon", "propertiesSaveIcon", "propertiesDeleteIcon"]})
GW_WIDE = {"machineDisconnectIcon": (114, 26), "machineKeypadSpeedIcon": (168, 25)}
GW_RENDERINGS = {"vantrelBasicRendering": ("Basic", 0.8), "vantrelPlusRendering": ("Plus", 0.9),
                 "vantrelProRendering": ("Pro", 1.0)}
GW_LIGHT_ONLY_ICONS = {n: (44, 38) for n in ["machineBulbBtnIcon", "machineCompressorBtnIcon",
                                               "machineExhaustBtnIcon", "machineZaxisBtnIcon"]}
GW_LIGHT_ONLY_ICONS.update({n: (22, 22) for n in ["errror_MsgIcon", "success_MsgIcon", "info_MsgIcon",
                                                    "wifiProgress_MsgIcon"]})
GW_LIGHT_ONLY_WIDE = {n: (76, 31) for n in ["frameBtn_0", "frameBtn_1", "runBtn_0", "runBtn_1"]}


def render_png(svg_text, path, w, h):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tempfile.NamedTemporaryFile("w", suffix=".svg", delete=False) as f:
        f.write(svg_text)
        tmp = f.name
    try:
        subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", path, tmp], check=True)
    finally:
        os.unlink(tmp)


def keep_svg(svg_text, rel):
    path = os.path.join(SVG_OUT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(svg_text)


def emit_png(folder, theme, name, w, h, body, box=24):
    svg = svg_document(w, h, body, THEMES[theme], box)
    keep_svg(svg, f"{folder}/{name}.svg")
    render_png(svg, os.path.join(RES, folder, name + ".png"), w, h)


def emit_svg(folder, theme, name, w, h, body, box=24):
    svg = svg_document(w, h, body, THEMES[theme], box)
    path = os.path.join(RES, folder, name + ".svg")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(svg)


def themed_set(prefix):
    for theme in THEMES:
        yield f"{prefix}_{theme}", theme


def main():
    for folder, theme in themed_set("topPanel"):
        for name, (w, h) in TOP_ICONS.items():
            emit_png(folder, theme, name, w, h, GLYPHS[name])
        for name, (w, h) in TOP_WIDE.items():
            emit_png(folder, theme, name, w, h, wide(name, w, h), box=None)
    emit_svg("topPanel_dark", "dark", "dropdownArrow", 10, 10, GLYPHS["dropdownArrow"])

    for folder, theme in themed_set("leftPanel"):
        for name in LEFT_SVG:
            emit_svg(folder, theme, name, 24, 24, GLYPHS[name])

    for folder, theme in themed_set("graphicsWidgets"):
        for name, (w, h) in GW_ICONS.items():
            emit_png(folder, theme, name, w, h, GLYPHS[name])
        for name, (w, h) in GW_WIDE.items():
            emit_png(folder, theme, name, w, h, wide(name, w, h), box=None)
        for name, (label, scale) in GW_RENDERINGS.items():
            emit_png(folder, theme, name, 240, 108, machine_rendering(240, 108, label, scale), box=None)
    dark = "graphicsWidgets_dark"
    emit_svg(dark, "dark", "closeIcon", 10, 10, GLYPHS["closeIcon"])
    emit_svg(dark, "dark", "downArrowIcon", 10, 10, GLYPHS["downArrowIcon"])
    emit_svg(dark, "dark", "previewIcon", 72, 24, wide("previewIcon", 72, 24), box=None)
    emit_svg(dark, "dark", "wifiIcon", 68, 24, wide("wifiIcon", 68, 24), box=None)
    frame = ('<rect x="1" y="1" width="62" height="62" rx="8" fill="#1c1c1c" stroke="{a}" stroke-width="1.5"/>'
             '<rect x="3.5" y="3.5" width="57" height="57" rx="6" stroke="#3a3a3a" stroke-width="1"/>')
    emit_png(dark, "dark", "runFrameBorder", 64, 64, frame, box=None)
    light = "graphicsWidgets_light"
    emit_svg(light, "light", "previewIcon_hover", 72, 24, wide("previewIcon_hover", 72, 24), box=None)
    emit_svg(light, "light", "wifiIcon_hover", 68, 24, wide("wifiIcon_hover", 68, 24), box=None)
    for name, (w, h) in GW_LIGHT_ONLY_ICONS.items():
        emit_png(light, "light", name, w, h, GLYPHS[name])
    for name, (w, h) in GW_LIGHT_ONLY_WIDE.items():
        emit_png(light, "light", name, w, h, wide(name, w, h), box=None)

    # root pictures
    for name in ["tick_blue", "run_b", "stop_b"]:
        emit_png(".", "light", name, 24, 24, GLYPHS[name])
    emit_png(".", "light", "material_blue", 24, 24,
             '<rect x="2" y="2" width="20" height="20" rx="4" fill="#2F6FED" stroke="none"/>')
    logo_mark = ('<path d="M14 52L30 20l16 32" stroke="{a}" stroke-width="5"/>'
                 '<path d="M22 40h16" stroke="{s}" stroke-width="3"/>')
    for name, theme in [("VanTrel_icon", "dark"), ("VanTrel_icon_L", "light")]:
        body = logo_mark + txt(98, 45, "VANTREL", 21, "{s}", 800)
        emit_png(".", theme, name, 152, 75, body, box=None)
    app_icon = svg_document(64, 64, '<rect x="2" y="2" width="60" height="60" rx="14" fill="#151A1C" stroke="none"/>'
                            '<path d="M14 50L32 14l18 36" stroke="{a}" stroke-width="6"/>'
                            '<path d="M22 38h20" stroke="#E9E9E9" stroke-width="4"/>', THEMES["dark"], box=None)
    with open(os.path.join(RES, "App_Icon.svg"), "w") as f:
        f.write(app_icon)

    # splash screen (dark only)
    splash = "splashScreen_dark"
    bg = ('<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#1B2226"/>'
          '<stop offset="1" stop-color="#0C0F11"/></linearGradient></defs>'
          '<rect x="0" y="0" width="540" height="320" rx="20" fill="url(#g)" stroke="none"/>'
          + "".join(f'<path d="M{x} 320L{x+160} 0" stroke="#FFFFFF" stroke-opacity="0.035" stroke-width="18"/>'
                    for x in range(-120, 560, 70))
          + '<path d="M40 272h460" stroke="{a}" stroke-opacity="0.5" stroke-width="1"/>')
    emit_png(splash, "dark", "splashBG", 540, 320, bg, box=None)
    logo = (logo_mark.replace("14 52", "8 60").replace("30 20", "32 12").replace("46 52", "56 60")
            .replace("22 40h16", "18 44h28")
            + txt(70, 52, "VANTREL", 40, "{s}", 800, "start") + txt(274, 52, "5.10", 20, "{a}", 600, "start"))
    emit_png(splash, "dark", "logoVersionIcon", 380, 72, logo, box=None)
    emit_png(splash, "dark", "fromMorvikIcon", 120, 24, txt(60, 17, "from Morvik", 12, "{m}", 500), box=None)

    busy_gif()
    write_qrc()


def write_qrc():
    """Lists every file under resources/ except the generator's own folder, with root aliases."""
    entries = []
    for root, dirs, files in os.walk(RES):
        dirs[:] = sorted(d for d in dirs if d != "icon-src")
        for name in sorted(files):
            if name.endswith((".qrc", ".md")):
                continue
            rel = os.path.relpath(os.path.join(root, name), RES)
            alias = name if rel.startswith("fonts/") else rel
            entries.append((alias, rel))
    with open(os.path.join(RES, "resources.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for alias, rel in sorted(entries):
            if alias == rel:
                f.write(f"    <file>{rel}</file>\n")
            else:
                f.write(f'    <file alias="{alias}">{rel}</file>\n')
        f.write("</qresource>\n</RCC>\n")


def busy_gif():
    frames = []
    tmpdir = tempfile.mkdtemp()
    try:
        for i in range(12):
            body = ""
            for k in range(12):
                angle = k * 30
                alpha = 0.15 + 0.85 * (((k - i) % 12) / 11.0)
                body += (f'<path d="M25 6v9" transform="rotate({angle} 25 25)" stroke="#EEB359" '
                         f'stroke-opacity="{alpha:.2f}" stroke-width="3.5"/>')
            svg = svg_document(50, 50, body, THEMES["dark"], box=None)
            path = os.path.join(tmpdir, f"f{i:02d}.png")
            render_png(svg, path, 50, 50)
            frames.append(path)
        convert = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
        subprocess.run([convert, "-delay", "8", "-loop", "0", "-dispose", "background", *frames,
                        os.path.join(RES, "busy_indicator.gif")], check=True)
    finally:
        shutil.rmtree(tmpdir)


if __name__ == "__main__":
    main()
