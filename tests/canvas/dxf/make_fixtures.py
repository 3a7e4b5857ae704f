#!/usr/bin/python3
"""Writes the DXF import fixtures beside this script with ezdxf and GDAL's
ogr2ogr, and beside some of them a ".expected" file of what ezdxf reads.

Run it again after changing it and commit the files it writes:
    /usr/bin/python3 tests/canvas/dxf/make_fixtures.py
or, to write only the fixtures added last (the others keep their bytes):
    /usr/bin/python3 tests/canvas/dxf/make_fixtures.py new
"""
import json
import math
import os
import subprocess
import tempfile

import ezdxf
from ezdxf import path
from ezdxf.enums import TextEntityAlignment
from ezdxf.math import ConstructionArc, Matrix44, Vec2, Vec3
from ezdxf.render.r12spline import R12Spline
from ezdxf.tools.text import plain_mtext

HERE = os.path.dirname(os.path.abspath(__file__))


def r12():
    doc = ezdxf.new("R12")
    doc.layers.add("Contours", color=3)
    msp = doc.modelspace()
    msp.add_line((1, 2), (11, 12), dxfattribs={"color": 1})
    msp.add_circle((50, 60), 5)
    msp.add_arc((0, 0), 10, 350, 10)
    msp.add_polyline2d([(0, 0), (10, 0), (10, 10)], close=True)
    msp.add_solid([(0, 0), (10, 0), (5, 8), (5, 8)])
    msp.add_text("Şamandıra", dxfattribs={"insert": (3, 4), "height": 2.0, "rotation": 30})
    msp.add_point((7, 8))
    block = doc.blocks.new(name="TICK", base_point=(0, 0))
    block.add_line((0, 0), (1, 0))
    msp.add_blockref("TICK", (100, 200), dxfattribs={"xscale": 2, "rotation": 90})
    doc.saveas(os.path.join(HERE, "r12_entities.dxf"))


def r2018():
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    long_text = "Depth " + "x" * 294
    msp.add_mtext(r"{\A1;Depth\Pcontour} \Lunder\l \S1^2; " + long_text)
    msp.add_ellipse((0, 0), major_axis=(10, 0), ratio=0.5, start_param=0, end_param=2 * math.pi)
    msp.add_ellipse((100, 0), major_axis=(10, 0), ratio=0.5, start_param=0, end_param=math.pi)
    msp.add_ellipse((200, 0), major_axis=(10, 0), ratio=0.5,
                    start_param=3 * math.pi / 2, end_param=math.pi / 2)
    msp.add_lwpolyline([(0, 100), (10, 100), (10, 110), (0, 110)], close=True)
    msp.add_open_spline([(0, 200), (10, 210), (20, 200), (30, 210)])
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 300), (10, 300), (10, 310)], is_closed=True)
    block = doc.blocks.new(name="MARK", base_point=(0, 0))
    block.add_attdef("TAG", (0, 0), dxfattribs={"height": 1})
    block.add_line((0, 0), (0, 5))
    msp.add_blockref("MARK", (500, 500))
    doc.layout("Layout1").add_line((0, 0), (1000, 1000))
    msp.add_circle((30, 40), 2, dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_text("paper").set_placement((1, 1))
    doc.saveas(os.path.join(HERE, "r2018_entities.dxf"))


def write_expected(name, lines):
    with open(os.path.join(HERE, name + ".expected"), "w") as out:
        out.write("".join(line + "\n" for line in lines))


def bulges():
    """Bulged segments of LWPOLYLINE and POLYLINE; bulges.expected holds
    ezdxf's pieces of each polyline: "polyline <vertices> <closed>", then
    "arc cx cy r start end" (degrees, counter-clockwise) and "line x1 y1 x2 y2"."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    quarter = math.tan(math.radians(90) / 4)
    polylines = [
        # A wide quarter turn (1 degree steps), a small clockwise half turn
        # (chord error steps), a straight piece, a bulge too small to bend.
        msp.add_lwpolyline([(1000, 2000, quarter), (1500, 2000, -1), (1504, 2000, 0),
                            (1510, 2000, 1e-6), (1520, 2000, 0)], format="xyb"),
        # Closed, bending only on its closing segment.
        msp.add_lwpolyline([(1000, 3000, 0), (1010, 3000, 0), (1010, 3010, 0),
                            (1000, 3010, 0.5)], format="xyb", close=True),
        # The old form: VERTEX records with code 42, closed, every segment bent.
        msp.add_polyline2d([(1100, 3000, 0.2), (1110, 3000, -0.3), (1110, 3010, 2)],
                           format="xyb", close=True),
    ]
    doc.saveas(os.path.join(HERE, "bulges.dxf"))
    lines = []
    for p in polylines:
        count = len(p) if p.dxftype() == "LWPOLYLINE" else len(p.vertices)
        lines.append("polyline %d %d" % (count, 1 if p.is_closed else 0))
        for e in p.virtual_entities():
            if e.dxftype() == "ARC":
                lines.append("arc %.9f %.9f %.9f %.9f %.9f" % (
                    e.dxf.center.x, e.dxf.center.y, e.dxf.radius, e.dxf.start_angle,
                    e.dxf.end_angle))
            else:
                lines.append("line %.9f %.9f %.9f %.9f" % (
                    e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
    write_expected("bulges", lines)


def polyface():
    """A polyface mesh of two triangles; polyface.expected lists its mesh
    vertices ("vertex x y"), which ezdxf tells from its face records."""
    doc = ezdxf.new("R2000")
    mesh = doc.modelspace().add_polyface()
    mesh.append_faces([[(1000, 2000, 0), (1010, 2000, 0), (1010, 2010, 0)],
                       [(1010, 2010, 0), (1000, 2010, 0), (1000, 2000, 0)]])
    doc.saveas(os.path.join(HERE, "polyface.dxf"))
    write_expected("polyface", ["vertex %.9f %.9f" % (v.dxf.location.x, v.dxf.location.y)
                                for v in mesh.vertices if v.is_poly_face_mesh_vertex])


def texts():
    """MTEXT turned by its direction vector or its rotation, and TEXT with
    formatting codes; texts.expected: "text|angle" as ezdxf reads them (the
    TEXT's value through ezdxf's MTEXT code stripping)."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    along = msp.add_mtext(r"{\C1;Channel} axis", dxfattribs={"insert": (1000, 2000)})
    along.dxf.text_direction = (1, 1, 0)
    steep = msp.add_mtext(r"Pier \Lhead\l", dxfattribs={"insert": (1000, 2010)})
    steep.dxf.text_direction = (-1, 0, 0)
    turned = msp.add_mtext("Buoy", dxfattribs={"insert": (1000, 2020), "rotation": 30})
    plain = msp.add_text(r"{\C1;Red} buoy \Lunder\l", dxfattribs={"insert": (1000, 2030)})
    doc.saveas(os.path.join(HERE, "texts.dxf"))
    write_expected("texts", ["%s|%.9f" % (m.plain_text(split=False), m.get_rotation())
                             for m in (along, steep, turned)] +
                   ["%s|%.9f" % (plain_mtext(plain.dxf.text), plain.dxf.rotation)])


def huge():
    """One plain LINE beside entities whose geometry overflows the double
    range: an ARC, a CIRCLE, an ELLIPSE, a bulge and an INSERT's scale."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_line((1, 2), (3, 4))
    msp.add_arc((1e308, 0), 1e308, 0, 90)
    msp.add_circle((1e308, 0), 1e308)
    msp.add_ellipse((1e308, 0), major_axis=(1e308, 1e308), ratio=0.5)
    msp.add_lwpolyline([(0, 0, 1e300), (1, 0, 0)], format="xyb")
    block = doc.blocks.new(name="BIG")
    block.add_line((0, 0), (1e10, 0))
    msp.add_blockref("BIG", (0, 0), dxfattribs={"xscale": 1e300})
    doc.saveas(os.path.join(HERE, "huge.dxf"))


def gdal():
    """A line and a point written by GDAL's DXF driver (its own header and
    block templates)."""
    features = [
        {"type": "Feature", "properties": {"Layer": "coast"},
         "geometry": {"type": "LineString",
                      "coordinates": [[1000, 2000], [1010.5, 2003.25], [1020, 2000]]}},
        {"type": "Feature", "properties": {"Layer": "buoys"},
         "geometry": {"type": "Point", "coordinates": [1005, 2001]}},
    ]
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.geojson")
        with open(source, "w") as out:
            json.dump({"type": "FeatureCollection", "features": features}, out)
        target = os.path.join(HERE, "gdal_lines.dxf")
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["ogr2ogr", "-f", "DXF", target, source], check=True)


# What ezdxf draws of a drawing, as the ".exploded" files beside the
# fixtures list it: every model-space entity in file order, block references
# drawn entity by entity (nested ones and each MINSERT cell too):
#   line x1 y1 x2 y2
#   circle cx cy r
#   curve <tolerance> <closed> <n> x y x y ...   (points on the curve, 0.3 mm apart
#                                                 from its chords)
#   text x y angle height halign valign|text      (halign 0 left 1 centre 2 right,
#                                                 valign 0 top 1 middle 2 bottom)
#   point x y
#   notread TYPE
# A curve is ezdxf's exact one (its construction tool, not its Bezier path)
# taken through the block references' matrices. Its tolerance is how far a
# drawing of it may stand off the curve between its vertices: the chords
# of the 20 steps of an ARC, of the 36 of an ELLIPSE or 1 cm, whichever is
# more, else 1 cm (the bulge, circle and spline rule), each with 1 mm more.
TEXT_ALIGN = {
    "LEFT": (0, 2), "CENTER": (1, 2), "RIGHT": (2, 2), "ALIGNED": (0, 2), "FIT": (0, 2),
    "MIDDLE": (1, 1), "TOP_LEFT": (0, 0), "TOP_CENTER": (1, 0), "TOP_RIGHT": (2, 0),
    "MIDDLE_LEFT": (0, 1), "MIDDLE_CENTER": (1, 1), "MIDDLE_RIGHT": (2, 1),
    "BOTTOM_LEFT": (0, 2), "BOTTOM_CENTER": (1, 2), "BOTTOM_RIGHT": (2, 2),
}
SAGITTA = 0.0003


def max_stretch(m):
    """The largest factor by which the matrix stretches a length in plan."""
    a, b = m.transform_direction((1, 0, 0)), m.transform_direction((0, 1, 0))
    t = a.x * a.x + a.y * a.y + b.x * b.x + b.y * b.y
    d = a.x * b.y - a.y * b.x
    return math.sqrt((t + math.sqrt(max(0.0, t * t - 4 * d * d))) / 2)


def keeps_circles(m):
    a, b = m.transform_direction((1, 0, 0)), m.transform_direction((0, 1, 0))
    return (math.isclose(a.x, b.y) and math.isclose(a.y, -b.x)) or (
        math.isclose(a.x, -b.y) and math.isclose(a.y, b.x))


def exact_points(e):
    """Points on the entity's curve in its own world (block) coordinates."""
    kind = e.dxftype()
    if kind in ("ARC", "CIRCLE"):
        arc = e.construction_tool() if kind == "ARC" else ConstructionArc(
            e.dxf.center, e.dxf.radius, 0, 360)
        ocs = e.ocs()
        return [ocs.to_wcs(v) for v in arc.flattening(SAGITTA)]
    if kind in ("ELLIPSE", "SPLINE"):
        return list(e.construction_tool().flattening(SAGITTA))
    points = []  # LWPOLYLINE, POLYLINE: its lines and arcs in turn
    for part in e.virtual_entities():
        piece = [part.dxf.start, part.dxf.end] if part.dxftype() == "LINE" else exact_points(part)
        points.extend(piece[1:] if points else piece)
    return points


def curve_tolerance(e, m):
    kind, stretch = e.dxftype(), max_stretch(m)
    if kind == "ARC":
        sweep = math.radians((e.dxf.end_angle - e.dxf.start_angle) % 360 or 360)
        return stretch * e.dxf.radius * (1 - math.cos(sweep / 40)) + 0.001
    if kind == "ELLIPSE":
        major = Vec3(e.dxf.major_axis).magnitude
        sweep = (e.dxf.end_param - e.dxf.start_param) % (2 * math.pi) or 2 * math.pi
        return max(stretch * major * (1 - math.cos(sweep / 72)), 0.01) + 0.001
    return 0.011


def describe(e, out, m=Matrix44()):
    kind = e.dxftype()
    if kind == "INSERT":
        block = e.doc.blocks[e.dxf.name]
        for cell in e.multi_insert() if e.mcount > 1 else [e]:
            inner = cell.matrix44() * m
            for part in block:
                describe(part, out, inner)
    elif kind == "LINE":
        s, t = m.transform(e.dxf.start), m.transform(e.dxf.end)
        out.append("line %.9f %.9f %.9f %.9f" % (s.x, s.y, t.x, t.y))
    elif kind == "CIRCLE" and abs(Vec3(e.dxf.extrusion).z) == 1 and keeps_circles(m):
        c = m.transform(e.ocs().to_wcs(e.dxf.center))
        out.append("circle %.9f %.9f %.9f" % (c.x, c.y, e.dxf.radius * max_stretch(m)))
    elif kind == "POLYLINE" and e.is_polygon_mesh:
        out.append("notread polygon mesh")
    elif kind in ("CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE", "SPLINE"):
        points = [m.transform(v) for v in exact_points(e)]
        closed = e.closed if kind in ("LWPOLYLINE", "SPLINE") else (
            e.is_closed if kind == "POLYLINE" else kind == "CIRCLE")
        out.append("curve %.6f %d %d %s" % (curve_tolerance(e, m), 1 if closed else 0,
                                            len(points),
                                            " ".join("%.6f %.6f" % (p.x, p.y) for p in points)))
    elif kind == "TEXT":
        e = e.copy().transform(m)
        align, at, _ = e.get_placement()
        ocs = e.ocs()
        at = ocs.to_wcs(at)
        along = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
        h, v = TEXT_ALIGN[align.name]
        out.append("text %.9f %.9f %.9f %.9f %d %d|%s" % (
            at.x, at.y, math.degrees(math.atan2(along.y, along.x)), e.dxf.height, h, v,
            plain_mtext(e.dxf.text)))
    elif kind == "MTEXT":
        e = e.copy().transform(m)
        at, along = Vec3(e.dxf.insert), e.get_text_direction()
        a = e.dxf.get("attachment_point", 1)
        out.append("text %.9f %.9f %.9f %.9f %d %d|%s" % (
            at.x, at.y, math.degrees(math.atan2(along.y, along.x)), e.dxf.char_height,
            (a - 1) % 3, (a - 1) // 3, e.plain_text(split=False)))
    elif kind == "POINT":
        p = m.transform(e.dxf.location)
        out.append("point %.9f %.9f" % (p.x, p.y))
    elif kind != "ATTDEF":
        out.append("notread " + kind)
    # ezdxf keeps a reference's attributes with it; they are entities of
    # their own in the file.
    for _ in e.attribs if kind == "INSERT" else ():
        out.append("notread ATTRIB")


def write_exploded(doc, name):
    doc.saveas(os.path.join(HERE, name + ".dxf"))
    out = []
    for e in ezdxf.readfile(os.path.join(HERE, name + ".dxf")).modelspace():
        describe(e, out)
    with open(os.path.join(HERE, name + ".exploded"), "w") as f:
        f.write("".join(line + "\n" for line in out))


def placements():
    """Entities whose object coordinates or own values put them somewhere
    other than their codes 10/20 say: mirrored and tilted extrusions, texts
    by their alignment and attachment points, an MTEXT with columns (its
    embedded object repeats codes 10, 11 and 40)."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    down = {"extrusion": (0, 0, -1)}
    msp.add_ellipse((1000, 2000), major_axis=(10, 3), ratio=0.5, dxfattribs=down)
    msp.add_ellipse((1000, 2000), major_axis=(10, 3), ratio=0.5, start_param=0.3,
                    end_param=2.0, dxfattribs=down)
    msp.add_ellipse((1050, 2000), major_axis=(0, 8), ratio=0.25, start_param=1,
                    end_param=4, dxfattribs={"extrusion": (0.6, 0, 0.8)})
    mtext = msp.add_mtext("Mirrored", dxfattribs=dict(down, insert=(1000, 2030), char_height=2))
    mtext.dxf.text_direction = (1, 1, 0)
    msp.add_mtext("Turned", dxfattribs=dict(down, insert=(1000, 2040), rotation=30))
    msp.add_text("Flipped", dxfattribs=dict(down, insert=(-1000, 2050), rotation=20, height=3))
    msp.add_circle((1000, 2000), 4, dxfattribs={"extrusion": (0, 0.6, 0.8)})
    msp.add_arc((1000, 2000), 6, 10, 250, dxfattribs={"extrusion": (0.3, -0.4, 0.866)})
    msp.add_text("Centre", dxfattribs={"height": 2, "rotation": 15}).set_placement(
        (1000, 2060), align=TextEntityAlignment.MIDDLE_CENTER)
    msp.add_text("Right", dxfattribs={"height": 2}).set_placement(
        (1000, 2070), align=TextEntityAlignment.TOP_RIGHT)
    msp.add_mtext("Middle", dxfattribs={"insert": (1000, 2080), "char_height": 2,
                                        "attachment_point": 5})
    msp.add_mtext_static_columns(["Depth one", "Depth two"], width=20, gutter_width=2,
                                 height=30, dxfattribs={"insert": (1000, 2090),
                                                        "char_height": 2.5})
    write_exploded(doc, "placements")


def blocks():
    """Blocks of every kind of entity, nested, referenced turned, scaled
    unevenly, mirrored, and as a MINSERT grid; a HATCH inside one."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    mark = doc.blocks.new(name="MARK", base_point=(1, 1))
    mark.add_line((0, 0), (4, 0))
    mark.add_circle((2, 2), 1.5)
    mark.add_arc((2, 2), 2.5, 0, 120)
    mark.add_lwpolyline([(0, 0, 0), (3, 0, 0.5), (3, 3, 0)], format="xyb")
    mark.add_text("B1", dxfattribs={"insert": (0, -1), "height": 0.5, "rotation": 10})
    mark.add_mtext("Buoy", dxfattribs={"insert": (0, 5), "char_height": 0.4})
    mark.add_point((1, 3))
    mark.add_ellipse((2, 0), major_axis=(1, 0), ratio=0.5)
    hatch = mark.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
    post = doc.blocks.new(name="POST", base_point=(0, 0))
    post.add_line((0, 0), (0, 2))
    post.add_blockref("MARK", (5, 5), dxfattribs={"rotation": 45, "xscale": 0.5,
                                                   "yscale": 0.5})
    msp.add_blockref("MARK", (1000, 2000), dxfattribs={"rotation": 30, "xscale": 2,
                                                        "yscale": 2})
    msp.add_blockref("MARK", (1100, 2000), dxfattribs={"xscale": 3, "yscale": 1})
    msp.add_blockref("MARK", (1200, 2000), dxfattribs={"xscale": -1, "yscale": 1})
    msp.add_blockref("POST", (1300, 2000), dxfattribs={"rotation": 90})
    grid = msp.add_blockref("MARK", (1400, 2000), dxfattribs={"rotation": 15})
    grid.grid(size=(2, 3), spacing=(20, 30))
    write_exploded(doc, "blocks")


def splines():
    """SPLINEs as CAD users draw them (fit points only, with and without end
    tangents), by control points clamped and rational, and closed."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_spline(fit_points=[(1000, 2000), (1010, 2005), (1020, 2000), (1030, 2008),
                               (1035, 2020)])
    with_tangents = msp.add_spline(fit_points=[(1000, 2100), (1015, 2110), (1030, 2100)])
    with_tangents.dxf.start_tangent = (0, 1, 0)
    with_tangents.dxf.end_tangent = (1, -1, 0)
    msp.add_open_spline([(1000, 2300), (1010, 2320), (1030, 2290), (1040, 2310), (1050, 2300)])
    msp.add_rational_spline([(1100, 2300), (1100, 2310), (1110, 2310)], weights=[1, 0.7071, 1],
                            degree=2)
    msp.add_spline().set_closed(
        [(1200, 2300, 0), (1220, 2300, 0), (1220, 2320, 0), (1200, 2320, 0)])
    write_exploded(doc, "splines")


def kinds():
    """One entity of each kind the reader does not draw (a polygon mesh
    among them), beside one line."""
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    msp.add_line((1000, 2000), (1010, 2000))
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    mesh = msp.add_polymesh(size=(2, 3))
    for m in range(2):
        for n in range(3):
            mesh.set_mesh_vertex((m, n), (1000 + m * 10, 2000 + n * 10, m + n))
    dim = msp.add_linear_dim(base=(1000, 2010), p1=(1000, 2000), p2=(1010, 2000))
    dim.render()
    msp.add_leader([(1000, 2020), (1005, 2025)])
    msp.add_multileader_mtext().quick_leader("Pier", target=Vec2(1000, 2030), segment1=Vec2(5, 5))
    msp.add_mline([(1000, 2040), (1010, 2040)])
    hatch = msp.add_hatch()
    hatch.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)], is_closed=True)
    msp.add_region()
    image_def = doc.add_image_def(filename="chart.png", size_in_pixel=(10, 10))
    msp.add_image(image_def, insert=(1000, 2050), size_in_units=(10, 10))
    tag = doc.blocks.new(name="TAG")
    tag.add_attdef("NAME", (0, 0), dxfattribs={"height": 1})
    tag.add_line((0, 0), (1, 0))
    msp.add_blockref("TAG", (1000, 2060)).add_auto_attribs({"NAME": "Buoy 7"})
    write_exploded(doc, "kinds")


def gdal_areas():
    """Areas beside a line and areas alone as GDAL's DXF driver writes
    them: every polygon a HATCH."""
    polygon = {"type": "Polygon",
               "coordinates": [[[1000, 2000], [1010, 2000], [1010, 2010], [1000, 2000]]]}
    line = {"type": "LineString", "coordinates": [[1000, 2020], [1020, 2020]]}
    for name, geometries in (("gdal_areas", [polygon, line, polygon]),
                             ("gdal_polygons", [polygon, polygon])):
        features = [{"type": "Feature", "properties": {}, "geometry": g} for g in geometries]
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.geojson")
            with open(source, "w") as out:
                json.dump({"type": "FeatureCollection", "features": features}, out)
            target = os.path.join(HERE, name + ".dxf")
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(["ogr2ogr", "-f", "DXF", target, source], check=True)


def spline_polyline():
    """An R12 spline-fit POLYLINE: its frame's control points (vertex flag
    16) and the curve's points (flag 8); GDAL draws the curve's."""
    doc = ezdxf.new("R12")
    frame = [(1000, 2000), (1010, 2010), (1020, 2000), (1030, 2010)]
    R12Spline(frame, degree=3, closed=False).render(doc.modelspace(), segments=20)
    doc.saveas(os.path.join(HERE, "spline_polyline.dxf"))


NEW = (placements, blocks, splines, kinds, gdal_areas, spline_polyline)

if __name__ == "__main__":
    import sys
    # "new": only the fixtures added last, so the older ones keep their bytes.
    for make in NEW if sys.argv[1:] == ["new"] else (
            r12, r2018, bulges, polyface, texts, huge, gdal) + NEW:
        make()
