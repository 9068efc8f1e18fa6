"""Reads a DXF file with ezdxf and iterates its model-space entities, block
references expanded into the entities they draw; prints how many there are.

Used by the benchmarks to time ezdxf next to our importer. With --probe it only
checks that ezdxf can be imported.
"""
import sys

import ezdxf

if sys.argv[1:] == ["--probe"]:
    sys.exit(0)


def count(entities):
    n = 0
    for e in entities:
        if e.dxftype() == "INSERT":
            n += count(e.virtual_entities())
        else:
            e.dxf.all_existing_dxf_attribs()
            n += 1
    return n


print(count(ezdxf.readfile(sys.argv[1]).modelspace()))
