"""Reads a DXF file with ezdxf and prints the number of model-space entities.

Used by bench_dxf to time ezdxf next to our importer. With --probe it only checks
that ezdxf can be imported.
"""
import sys

import ezdxf

if sys.argv[1:] == ["--probe"]:
    sys.exit(0)
print(len(ezdxf.readfile(sys.argv[1]).modelspace()))
