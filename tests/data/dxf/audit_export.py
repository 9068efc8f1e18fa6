#!/usr/bin/python3
"""Reads DXF files written by our export with ezdxf, runs its audit and counts
the LINE entities. Run by hand after the DXF tests (tst_io TestDxfExport):
    /usr/bin/python3 audit_export.py <build>/test-artifacts/export-rectangle.dxf \
        <build>/test-artifacts/export-circle.dxf
Exit status 1 when ezdxf cannot read a file or its audit reports errors.
"""
import sys

import ezdxf

failed = False
for name in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(name)
    except Exception as exc:
        print('%s: ezdxf cannot read it: %s' % (name, exc))
        failed = True
        continue
    auditor = doc.audit()
    lines = len(doc.modelspace().query('LINE'))
    print('%s: %d LINE entities, audit errors %d, fixes %d, $INSUNITS %s, $EXTMIN %s, $EXTMAX %s'
          % (name, lines, len(auditor.errors), len(auditor.fixes), doc.header.get('$INSUNITS'),
             doc.header.get('$EXTMIN'), doc.header.get('$EXTMAX')))
    for e in auditor.errors:
        print('   error:', e.message)
    for f in auditor.fixes:
        print('   fix:', f.message)
    failed = failed or bool(auditor.has_errors)
sys.exit(1 if failed else 0)
