#!/usr/bin/env python3
"""Prints a workbook as JSON for the test suites: the sheet names in order and, per sheet,
every cell as [row, column, type, value] (type: n number, d date, s text), the column
widths that were set, the frozen cell, the autofilter range and the document properties;
the program named as its writer ("application"), the first part whose CRC fails
("damagedPart", null when none), the outline level of every grouped row ("levels": {row: level}) and every formula with the
value stored with it ("formulas": [row, column, formula, stored value]), and per sheet the
rows printed at the top of every page ("printTitles": "13:14", or null)."""
import json
import sys
import zipfile
from xml.etree import ElementTree

import openpyxl

# A file object: openpyxl judges a path by its extension, and an export may have none.
book = openpyxl.load_workbook(open(sys.argv[1], "rb"))
stored = openpyxl.load_workbook(open(sys.argv[1], "rb"), data_only=True)
out = {"sheets": book.sheetnames, "cells": {}, "widths": {}, "freeze": {}, "filter": {}, "levels": {},
       "formulas": {}, "printTitles": {}}
for ws in book.worksheets:
    cells = []
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            if c.is_date:
                cells.append([c.row, c.column, "d", c.value.isoformat(), c.number_format])
            elif isinstance(c.value, (int, float)):
                cells.append([c.row, c.column, "n", c.value, c.number_format])
            else:
                cells.append([c.row, c.column, "s", c.value, c.number_format])
    out["cells"][ws.title] = cells
    out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    out["freeze"][ws.title] = ws.freeze_panes
    out["filter"][ws.title] = ws.auto_filter.ref
    out["printTitles"][ws.title] = ws.print_title_rows.replace("$", "") if ws.print_title_rows else None
    out["levels"][ws.title] = {str(r): d.outline_level for r, d in ws.row_dimensions.items() if d.outline_level}
    values = stored[ws.title]
    out["formulas"][ws.title] = [[c.row, c.column, c.value, values.cell(c.row, c.column).value]
                                 for row in ws.iter_rows() for c in row
                                 if isinstance(c.value, str) and c.value.startswith("=")]
p = book.properties
out["properties"] = {"title": p.title, "subject": p.subject, "creator": p.creator,
                     "description": p.description, "keywords": p.keywords}
custom = {}
with zipfile.ZipFile(sys.argv[1]) as z:
    if "docProps/custom.xml" in z.namelist():
        root = ElementTree.fromstring(z.read("docProps/custom.xml"))
        for prop in root:
            custom[prop.get("name")] = "".join(prop.itertext())
    app = ElementTree.fromstring(z.read("docProps/app.xml"))
    out["application"] = "".join(e.text or "" for e in app if e.tag.endswith("}Application"))
    # Every part unpacks with its stored CRC.
    out["damagedPart"] = z.testzip()
out["custom"] = custom
json.dump(out, sys.stdout, ensure_ascii=False)
