#!/usr/bin/python3
"""Writes the XYZ import fixtures beside this script, as the writers that
make them in the field write them:

- right_aligned.xyz: fixed-width columns, as printf("%12.2f%14.2f%8.2f")
  and Fortran's F formats pad numbers on the left;
- mixed.xyz: two plain lines and one padded line among them;
- bom.csv: a spreadsheet's "CSV UTF-8" without a header row (Python's csv
  writer with the "utf-8-sig" encoding writes the byte-order mark first);
- semicolons.csv: a spreadsheet's CSV in a locale whose decimal sign is the
  comma: ";" between the values.

Run it again after changing it and commit the files it writes:
    /usr/bin/python3 tests/navigation/xyz/make_fixtures.py
"""
import csv
import os

HERE = os.path.dirname(os.path.abspath(__file__))
POINTS = [(500000.0, 4500000.0, 12.5), (500010.25, 4500010.5, 7.25), (500020.0, 4500020.75, 3.0)]


def padded(p):
    return "%12.2f%14.2f%8.2f\n" % p


with open(os.path.join(HERE, "right_aligned.xyz"), "w", newline="") as out:
    out.write("".join(padded(p) for p in POINTS))

with open(os.path.join(HERE, "mixed.xyz"), "w", newline="") as out:
    out.write("%.2f %.2f %.2f\n" % POINTS[0] + padded(POINTS[1]) + "%.2f %.2f %.2f\n" % POINTS[2])

with open(os.path.join(HERE, "bom.csv"), "w", newline="", encoding="utf-8-sig") as out:
    csv.writer(out).writerows(POINTS)

with open(os.path.join(HERE, "semicolons.csv"), "w", newline="") as out:
    csv.writer(out, delimiter=";").writerows(
        [[str(v).replace(".", ",") for v in p] for p in POINTS])
