// The canvas model's selection, polygon selection, hit testing, order,
// transforms by id, vertex editing, queries and view mapping. Boost.Geometry
// is the independent oracle for the point-in-polygon rule.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <random>

#include "canvas/CanvasModel.h"
#include "canvas/ViewMath.h"

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;  // any order, open

namespace {

using Ids = std::vector<std::int32_t>;

// Copies the vertices in their given order. No closing vertex is appended, because the polygon
// type is open.
BPolygon ToBoost(const std::vector<TPointD>& poly) {
    BPolygon b;
    for (const TPointD& p : poly) bg::append(b.outer(), BPoint(p.X, p.Y));
    return b;
}

// A concave "U" with a notch from the top.
const std::vector<TPointD> kU = {{0, 0}, {100, 0}, {100, 100}, {70, 100},
                                 {70, 30}, {30, 30}, {30, 100}, {0, 100}};

}  // namespace

// Random points from a seeded generator are checked against Boost for each polygon, so a failure
// repeats with the same coordinates. The self-crossing bow tie gets its own oracle.
TEST(CanvasModelSelect, PointInPolygonAgreesWithBoost) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coord(-20, 120);
    const std::vector<std::vector<TPointD>> polygons = {
        kU,
        {{0, 0}, {100, 0}, {50, 80}},
        {{10, 10}, {90, 10}, {10, 90}, {90, 90}},  // self-crossing bow tie
        {{50, 0}, {61, 35}, {98, 35}, {68, 57}, {79, 91}, {50, 70}, {21, 91}, {32, 57}, {2, 35}, {39, 35}},
    };
    for (const auto& poly : polygons) {
        const BPolygon b = ToBoost(poly);
        // The bow tie is the third entry, found by its address. Boost's is_valid rejects a
        // self-crossing ring, so the bow tie is compared with its two triangles instead.
        const bool simple = &poly != &polygons[2];
        if (simple) {
            ASSERT_TRUE(bg::is_valid(b));
        }
        // Coordinates in -20..120 cover every polygon and a 20-unit margin around it, so both
        // answers occur often.
        for (int i = 0; i < 4000; ++i) {
            const double x = coord(rng), y = coord(rng);
            const bool inside = TCanvasModel::PointInPolygon(x, y, poly);
            if (simple) {
                EXPECT_EQ(inside, bg::within(BPoint(x, y), b)) << x << "," << y;
            } else {
                // Even-odd on the bow tie: inside exactly one of its two triangles.
                const bool low = bg::within(BPoint(x, y), ToBoost({{10, 10}, {90, 10}, {50, 50}}));
                const bool high = bg::within(BPoint(x, y), ToBoost({{10, 90}, {50, 50}, {90, 90}}));
                EXPECT_EQ(inside, low || high) << x << "," << y;
            }
        }
    }
    // An empty polygon and a single vertex enclose nothing, even for a query on that vertex.
    EXPECT_FALSE(TCanvasModel::PointInPolygon(0, 0, {}));
    EXPECT_FALSE(TCanvasModel::PointInPolygon(1, 1, {{1, 1}}));
}

// The selection is a list that keeps duplicates. GetSelectionCount counts its entries (3 here) and
// GetSelectedCount counts distinct shapes (2).
TEST(CanvasModelSelect, SelectionIsAMultisetInOrder) {
    TCanvasModel m;
    const int a = m.AddPoint(0, 0, 0);
    const int b = m.AddPoint(1, 0, 0);
    EXPECT_TRUE(m.GetSelectedIds().empty());
    m.SelectShape(a, true);
    m.SelectShape(b, true);
    m.SelectShape(a, true);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a, b, a}));
    EXPECT_EQ(m.GetSelectionCount(), 3);
    EXPECT_EQ(m.GetSelectedCount(), 2);
    // One unselect removes every entry of a, not just one.
    m.UnselectShape(a);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{b}));
    EXPECT_EQ(m.GetShapeSelected(a), 0);
    m.SelectShape(a, false);  // replaces the selection
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a}));
    EXPECT_EQ(m.GetShapeSelected(b), 0);
    m.SelectShape(99, false);  // unknown: clears, adds nothing
    EXPECT_TRUE(m.GetSelectedIds().empty());
    m.SelectShape(a, true);
    m.SelectAll();  // appends without emptying first
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a, a, b}));
    // ClearSelection leaves the redraw count alone, while SelectAll and UnselectAll add one redraw
    // each: redraws + 2 below.
    const int redraws = m.FRedrawCount;
    m.ClearSelection();  // no redraw
    EXPECT_EQ(m.FRedrawCount, redraws);
    EXPECT_EQ(m.GetSelectedCount(), 0);
    m.SelectAll();
    m.UnselectAll();
    EXPECT_EQ(m.FRedrawCount, redraws + 2);
    EXPECT_EQ(m.GetSelectionCount(), 0);
}

TEST(CanvasModelSelect, SelectByLayer) {
    TCanvasModel m;
    const int l1 = m.AddLayer(QStringLiteral("one"));
    const int l2 = m.AddLayer(QStringLiteral("two"));
    const int a = m.AddPoint(0, 0, l1);
    const int b = m.AddPoint(0, 0, l2);
    const int c = m.AddPoint(0, 0, l1);
    // Ids come in shape order within the layer: a, then c.
    m.SelectLayer(l1, false);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a, c}));
    m.SelectLayer(l2, true);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a, c, b}));
    m.UnselectLayer(l1);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{b}));
    EXPECT_EQ(m.GetShapeSelected(a), 0);
    // The unknown layer 12 is passed over. The call replaces the selection, which is why b drops
    // out.
    m.SelectLayers({l1, 12});
    EXPECT_EQ(m.GetSelectedIds(), (Ids{a, c}));
    EXPECT_EQ(m.GetShapeSelected(b), 0);
    m.SelectLayer(l2, false);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{b}));
}

// Each shape class is tested through its own points. Rectangles pass by any corner or their
// centre. Circles pass by their centre alone. Lines pass by an end, not their middle. Ellipses
// pass by their box centre. Arcs pass by their middle point. Polylines pass by any vertex.
TEST(CanvasModelSelect, SelectInPolygonUsesEachClassesTestPoints) {
    TCanvasModel m;
    // Polygon: the square 0..100.
    const std::vector<TPointD> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const int bigRect = m.AddRectangle(-50, -50, 150, 150, 0);  // centre inside only
    const int cornerRect = m.AddRectangle(90, 90, 200, 200, 0);  // one corner inside
    const int outRect = m.AddRectangle(200, 200, 300, 300, 0);
    const int bigCircle = m.AddCircle(150, 50, 60, 0);            // overlaps, centre outside
    const int circle = m.AddCircle(50, 50, 500, 0);               // centre inside
    const int lineEnd = m.AddLine(-10, -10, 10, 10, 0);
    const int lineAcross = m.AddLine(-10, 50, 110, 50, 0);        // crosses, ends outside
    const int ellipse = m.AddEllipse(-100, 0, 120, 20, 0);        // box centre (10, 10)
    const int text = m.AddText(0, QStringLiteral("t"), 50, 50, 0);
    const int textOut = m.AddText(0, QStringLiteral("t"), -1, 50, 0);
    const int arc = m.AddArc(-10, -10, 50, 150, 150, -10, 0);     // no point inside
    const int arcIn = m.AddArc(-10, -10, 50, 50, 150, -10, 0);
    const int poly = m.AddPolyline({{-10, -10}, {50, 50}, {150, 150}}, 0, false);
    const int point = m.AddPoint(99, 1, 0);
    const int selLayer = m.AddLayer(QStringLiteral("Plovan_SelectPoly"));
    const int selPoly = m.AddPolyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, selLayer, true);
    // outRect is selected beforehand and missing afterwards, so SelectInPolygon replaces the
    // selection rather than adding to it.
    m.SelectShape(outRect, true);
    m.SelectInPolygon(square);
    // The expected ids follow the order in which the shapes were added.
    const Ids expected = {bigRect, cornerRect, circle, lineEnd, ellipse, text, arcIn, poly, point};
    EXPECT_EQ(m.GetSelectedIds(), expected);
    for (int id : {outRect, bigCircle, lineAcross, textOut, arc, selPoly})
        EXPECT_EQ(m.GetShapeSelected(id), 0) << id;

    const int redraws = m.FRedrawCount;
    // With fewer than three vertices the call clears and redraws once, and selects nothing.
    m.SelectInPolygon({{0, 0}, {100, 0}});  // too few vertices: only clears
    EXPECT_TRUE(m.GetSelectedIds().empty());
    EXPECT_EQ(m.GetSelectedCount(), 0);
    EXPECT_EQ(m.FRedrawCount, redraws + 1);
}

// 300 shapes cycle through point, line and three-vertex polyline. A shape counts as inside when
// any of its vertices is within the U by Boost's rule.
TEST(CanvasModelSelect, SelectInPolygonAgreesWithBoostOnAScatter) {
    TCanvasModel m;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coord(-30, 130);
    std::vector<std::pair<int, std::vector<BPoint>>> shapes;
    for (int i = 0; i < 300; ++i) {
        const double x = coord(rng), y = coord(rng), x2 = coord(rng), y2 = coord(rng);
        switch (i % 3) {
            case 0: shapes.push_back({m.AddPoint(x, y, 0), {BPoint(x, y)}}); break;
            case 1: shapes.push_back({m.AddLine(x, y, x2, y2, 0), {BPoint(x, y), BPoint(x2, y2)}}); break;
            default: {
                // The third vertex (y, x) mirrors the first across the diagonal and spreads the
                // triangles further.
                const int id = m.AddPolyline({{x, y}, {x2, y2}, {y, x}}, 0, false);
                // The oracle sees the stored float vertices.
                std::vector<BPoint> v;
                for (int k = 0; k < 3; ++k) v.emplace_back(m.GetPolylineX(id, k), m.GetPolylineY(id, k));
                shapes.push_back({id, v});
            }
        }
    }
    m.SelectInPolygon(kU);
    const BPolygon u = ToBoost(kU);
    Ids expected;
    for (const auto& [id, pts] : shapes)
        if (std::any_of(pts.begin(), pts.end(), [&](const BPoint& p) { return bg::within(p, u); }))
            expected.push_back(id);
    EXPECT_EQ(m.GetSelectedIds(), expected);
    // More than 30 selected shapes keeps the comparison from passing on an empty result.
    EXPECT_GT(expected.size(), 30u);
}

// At northings near 4,500,000 a float is 0.5 m coarse: the polygon stays
// where it was drawn, to the millimetre.
TEST(CanvasModelSelect, PolygonsAtGridCoordinatesSelectWhereDrawn) {
    TCanvasModel m;
    const double x = 512345.5, y = 4512345.0;
    // The band spans y + 0.1 to y + 0.3. So y + 0.2 is inside, y + 0.4 is outside, and x + 0.301
    // lies one millimetre past the right edge at x + 0.3.
    const int inside = m.AddPoint(x, y + 0.2, 0);
    const int outside = m.AddPoint(x, y + 0.4, 0);
    const int nearEdge = m.AddPoint(x + 0.301, y + 0.2, 0);
    const std::vector<TPointD> band = {
        {x - 1, y + 0.1}, {x + 0.3, y + 0.1}, {x + 0.3, y + 0.3}, {x - 1, y + 0.3}};
    m.SelectInPolygon(band);
    EXPECT_EQ(m.GetSelectedIds(), (Ids{inside}));
    // The layer-filtered selection keeps the same precision. Shapes added without a layer sit on
    // layer 0.
    m.SelectInPolygonOnLayers(band, {0});
    EXPECT_EQ(m.GetSelectedIds(), (Ids{inside}));
    EXPECT_EQ(m.GetShapeSelected(outside), 0);
    EXPECT_EQ(m.GetShapeSelected(nearEdge), 0);
}

TEST(CanvasModelSelect, SelectInPolygonOnLayers) {
    TCanvasModel m;
    const int a = m.AddLayer(QStringLiteral("a"));
    const int b = m.AddLayer(QStringLiteral("b"));
    const std::vector<TPointD> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // A corner inside is not enough here. The centre (145, 145) is outside, so cornerRect stays
    // out, unlike in SelectInPolygon.
    const int cornerRect = m.AddRectangle(90, 90, 200, 200, a);  // centre outside
    const int centreRect = m.AddRectangle(-50, -50, 150, 150, a);
    const int line = m.AddLine(-10, -10, 10, 10, a);
    const int otherLayer = m.AddPoint(50, 50, b);
    const int text = m.AddText(a, QStringLiteral("abc"), 95, 50, 0);  // box centre (104, 50)
    const int circle = m.AddCircle(50, 50, 20, a);
    m.SelectInPolygonOnLayers(square, {a});
    EXPECT_EQ(m.GetSelectedIds(), (Ids{centreRect, line, circle}));
    for (int id : {cornerRect, otherLayer, text}) EXPECT_EQ(m.GetShapeSelected(id), 0);
    // An empty layer list clears the selection.
    m.SelectInPolygonOnLayers(square, {});
    EXPECT_TRUE(m.GetSelectedIds().empty());
    m.SelectShape(line, true);
    // A two-vertex polygon also clears the selection made just before it.
    m.SelectInPolygonOnLayers({{0, 0}, {1, 1}}, {a, b});
    EXPECT_TRUE(m.GetSelectedIds().empty());
    m.SelectInPolygonOnLayers(square, {a, b});
    // With both layers listed, ids again follow the order of addition.
    EXPECT_EQ(m.GetSelectedIds(), (Ids{centreRect, line, otherLayer, circle}));
}

// The tolerance is three pixels, or the shape's width in pixels when that is set. Where shapes
// overlap, the one added last wins.
TEST(CanvasModelSelect, ShapeAtPointFindsTheTopmostWithinThreePixels) {
    TCanvasModel m;  // 400 pixels over 1000 m: 2.5 m a pixel, tolerance 7.5 m
    EXPECT_EQ(m.ShapeAtPoint(0, 0), -1);
    const int bottom = m.AddLine(0, 100, 1000, 100, 0);
    const int top = m.AddLine(500, 0, 500, 1000, 0);
    const int circle = m.AddCircle(200, 500, 100, 0);
    const int wide = m.AddPoint(800, 800, 0);
    m.SetShapeWidth(wide, 10);  // tolerance 10 pixels = 25 m
    const int hiddenLayer = m.AddLayer(QStringLiteral("hidden"));
    const int onHidden = m.AddPoint(800, 300, hiddenLayer);
    m.SetLayerVisible(hiddenLayer, 0);  // the layer flag is not consulted
    const struct {
        double x, y;
        int id;
    } cases[] = {
        {300, 107.4, bottom}, {300, 107.6, -1}, {500, 100, top},    {503, 100, top},
        {200, 500, -1},       {200, 405, circle}, {820, 815, wide}, {830, 830, -1},
        {805, 300, onHidden},
    };
    for (const auto& c : cases) EXPECT_EQ(m.ShapeAtPoint(c.x, c.y), c.id) << c.x << "," << c.y;
    // HitTestShapes gives the same answer as ShapeAtPoint.
    EXPECT_EQ(m.HitTestShapes(300, 105), bottom);
    // An invisible shape is skipped, so the lower line is found.
    m.FindShape(top)->FVisible = 0;
    EXPECT_EQ(m.ShapeAtPoint(500, 100), bottom);
    m.SetClientSize(0, 0);  // no size: taken as one pixel, 3000 m of tolerance
    // The tolerance is now 3000 m, so every visible shape is within reach and the last one added,
    // onHidden, is returned.
    EXPECT_EQ(m.ShapeAtPoint(300, 2000), onHidden);
}

TEST(CanvasModelSelect, OrderAndTransformsById) {
    TCanvasModel m;
    const int a = m.AddPoint(0, 0, 0);
    const int b = m.AddPoint(0, 0, 0);
    const int c = m.AddPoint(0, 0, 0);
    // BringToFront moves the shape to the end of the list and SendToBack to its start.
    m.BringToFront(a);
    EXPECT_EQ(m.GetShapeIds(), (Ids{b, c, a}));
    m.SendToBack(c);
    EXPECT_EQ(m.GetShapeIds(), (Ids{c, b, a}));
    // A step of 1 moves b one place later. Then -3 from index 2 stops at the front.
    m.ChangeOrder(b, 1);
    EXPECT_EQ(m.GetShapeIds(), (Ids{c, a, b}));
    m.ChangeOrder(b, -3);
    EXPECT_EQ(m.GetShapeIds(), (Ids{b, c, a}));
    const int redraws = m.FRedrawCount;
    // A zero step changes nothing and does not redraw.
    m.ChangeOrder(b, 0);
    EXPECT_EQ(m.FRedrawCount, redraws);

    const int line = m.AddLine(0, 0, 10, 0, 0);
    double x1, y1, x2, y2;
    // Axis 0 mirrors about x = 5: x becomes 10 - x, so the ends swap to 10 and 0.
    m.MirrorShape(line, 0, 5, 0);
    ASSERT_TRUE(m.GetShapeEndPoints(line, x1, y1, x2, y2));
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(x2, 0);
    // Axis 1 mirrors about y = 3: y = 0 becomes 6.
    m.MirrorShape(line, 1, 0, 3);
    m.GetShapeEndPoints(line, x1, y1, x2, y2);
    EXPECT_EQ(y1, 6);
    m.MirrorShape(line, 7, 100, 100);  // any other axis: unchanged
    m.GetShapeEndPoints(line, x1, y1, x2, y2);
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 6);
    // The end (10, 6) scaled about the origin by 2 and 3 becomes (20, 18).
    m.ScaleShape(line, 0, 0, 2, 3);  // centre first, then factors
    m.GetShapeEndPoints(line, x1, y1, x2, y2);
    EXPECT_EQ(x1, 20);
    EXPECT_EQ(y1, 18);
    // A 90-degree turn about the origin takes (20, 18) to (-18, 20).
    m.RotateShape(line, 90, 0, 0);
    m.GetShapeEndPoints(line, x1, y1, x2, y2);
    EXPECT_NEAR(x1, -18, 1e-9);
    EXPECT_NEAR(y1, 20, 1e-9);

    const int circle = m.AddCircle(10, 10, 5, 0);
    // Mirroring about x = 0 moves the centre from (10, 10) to (-10, 10).
    m.MirrorShape(circle, 0, 0, 0);
    auto* cs = dynamic_cast<TPlovanCircle*>(m.FindShape(circle));
    EXPECT_EQ(cs->Radius, 5);  // a mirror keeps the radius
    EXPECT_EQ(cs->X, -10);
    // A negative factor still gives a positive radius: 5 × 2 = 10.
    m.ScaleShape(circle, 0, 0, -2, -2);
    EXPECT_EQ(cs->Radius, 10);

    m.SelectShape(a, true);
    m.SelectShape(a, true);  // twice in the list, moved once
    // a moves once, from (0, 0) to (5, 7), although it is listed twice.
    m.MoveSelection(5, 7);
    double px, py;
    ASSERT_TRUE(m.GetPointXY(a, px, py));
    EXPECT_EQ(px, 5);
    EXPECT_EQ(py, 7);
    m.GetPointXY(b, px, py);
    EXPECT_EQ(px, 0);
    // MoveShape moves by an offset: b goes from (0, 0) to (-1, -2).
    m.MoveShape(b, -1, -2);
    m.GetPointXY(b, px, py);
    EXPECT_EQ(py, -2);
    m.SetShapeLayer(b, 12345);  // a layer that does not exist
    EXPECT_EQ(m.GetShapeLayer(b), 12345);
}

TEST(CanvasModelSelect, PolylineVertexEditing) {
    TCanvasModel m;
    const int id = m.AddPolyline({{0, 0}, {10, 0}}, 0, false);
    EXPECT_EQ(m.GetPolylinePointCount(id), 2);
    m.InsertPolylinePoint(id, 2, 20, 5);  // index = count appends
    EXPECT_EQ(m.GetPolylinePointCount(id), 3);
    EXPECT_EQ(m.GetPolylineY(id, 2), 5);
    // The bounds follow the new vertex.
    EXPECT_EQ(m.FindShape(id)->FMaxX, 20);
    m.InsertPolylinePoint(id, 4, 30, 5);  // count + 1: nothing
    // A negative index is ignored like one past the end.
    m.InsertPolylinePoint(id, -1, 30, 5);
    EXPECT_EQ(m.GetPolylinePointCount(id), 3);
    // Inserting at 0 shifts the others up, and the bounds grow to a minimum y of -5.
    m.InsertPolylinePoint(id, 0, -5, -5);
    EXPECT_EQ(m.GetPolylineX(id, 0), -5);
    EXPECT_EQ(m.FindShape(id)->FMinY, -5);
    int redraws = m.FRedrawCount;
    m.SetPolylinePoint(id, 9, 1, 1);  // invalid index still redraws
    EXPECT_EQ(m.FRedrawCount, redraws + 1);
    // The value reads back exactly, even at grid size.
    m.SetPolylinePoint(id, 1, 4500000.3, 1);
    EXPECT_EQ(m.GetPolylineX(id, 1), 4500000.3);
    // Vertices are (-5,-5), (4500000.3,1), (10,0), (20,5). Deleting index 1 leaves three, so index
    // 3 is out of range and nothing changes. FMaxX falls back to 20, which shows the bounds are
    // recomputed.
    m.DeletePolylinePoint(id, 1);
    m.DeletePolylinePoint(id, 3);
    EXPECT_EQ(m.GetPolylinePointCount(id), 3);
    EXPECT_EQ(m.FindShape(id)->FMaxX, 20);
    // Reads outside the vertex list give 0.
    EXPECT_EQ(m.GetPolylineX(id, 3), 0);
    EXPECT_EQ(m.GetPolylineX(id, -1), 0);

    const int line = m.AddLine(0, 0, 1, 1, 0);  // not a polyline
    redraws = m.FRedrawCount;
    // Vertex edits on a shape that is not a polyline do nothing and do not redraw.
    m.InsertPolylinePoint(line, 0, 1, 1);
    m.DeletePolylinePoint(line, 0);
    EXPECT_EQ(m.FRedrawCount, redraws);
    EXPECT_EQ(m.GetPolylinePointCount(line), 0);
}

TEST(CanvasModelSelect, PlainValueQueries) {
    TCanvasModel m;
    const int l = m.AddLayer(QStringLiteral("L"));
    const int line = m.AddLine(1, 2, 3, 4, l);
    const int poly = m.AddPolyline({{5, 6}, {0, 0}, {7, 8}}, 0, false);
    const int arcPoly = m.AddPolyline({{5, 6}, {7, 8}}, 0, false);
    // A shape whose type is changed to Arc still reports its first and last vertex as end points.
    m.FindShape(arcPoly)->FShapeType = ShapeType::Arc;
    const int point = m.AddPoint(9, 10, 0);
    const int text = m.AddText(0, QStringLiteral("Ölçü 5 m"), 11, 12, 0);
    double x1, y1, x2, y2;
    ASSERT_TRUE(m.GetShapeEndPoints(line, x1, y1, x2, y2));
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({1, 2, 3, 4}));
    ASSERT_TRUE(m.GetShapeEndPoints(poly, x1, y1, x2, y2));
    // A polyline's end points are its first and last vertex; the middle (0, 0) is passed over.
    EXPECT_EQ(std::vector<double>({x1, y1, x2, y2}), std::vector<double>({5, 6, 7, 8}));
    EXPECT_TRUE(m.GetShapeEndPoints(arcPoly, x1, y1, x2, y2));
    EXPECT_FALSE(m.GetShapeEndPoints(point, x1, y1, x2, y2));
    m.DeletePolylinePoint(poly, 0);
    m.DeletePolylinePoint(poly, 0);
    // Two deletions leave only (7, 8), and one vertex has no end points.
    EXPECT_FALSE(m.GetShapeEndPoints(poly, x1, y1, x2, y2));  // one vertex left
    EXPECT_FALSE(m.GetPointXY(line, x1, y1));
    std::string s;
    ASSERT_TRUE(m.GetTextInfo(text, x1, y1, s));
    // Non-ASCII text comes back unchanged as UTF-8.
    EXPECT_EQ(s, "Ölçü 5 m");
    EXPECT_EQ(x1, 11);
    EXPECT_FALSE(m.GetTextInfo(point, x1, y1, s));
    EXPECT_EQ(m.GetLayerShapeIds(l), (Ids{line}));
    // Layer queries list ids in the order of addition.
    EXPECT_EQ(m.GetLayerShapeIds(0), (Ids{poly, arcPoly, point, text}));
}

TEST(CanvasModelSelect, RoutePolylineChoice) {
    auto route = [](const TCanvasModel& m) {
        std::vector<double> flat;
        for (const TPointD& p : m.GetRoutePolyline()) {
            flat.push_back(p.X);
            flat.push_back(p.Y);
        }
        return flat;
    };
    TCanvasModel m;
    EXPECT_TRUE(m.GetRoutePolyline().empty());
    const int other = m.AddLayer(QStringLiteral("other"));
    m.AddPolyline({{1, 1}, {2, 2}}, other, false);
    const int newest = m.AddPolyline({{3, 3}, {4.3, 4}}, 0, true);
    m.AddLine(0, 0, 9, 9, 0);
    // The line does not count; the newest polyline does.
    EXPECT_EQ(route(m), (std::vector<double>{3, 3, 4.3, 4}));  // any layer, newest first
    m.InsertPolylinePoint(newest, 0, 0, 0);
    m.DeletePolylinePoint(newest, 0);
    // The insert and two deletions leave the newest polyline with one vertex, so the older
    // polyline on the other layer is returned.
    m.DeletePolylinePoint(newest, 0);  // one vertex: passed over
    EXPECT_EQ(route(m), (std::vector<double>{1, 1, 2, 2}));

    const int routeLayer = m.AddLayer(QStringLiteral("Plovan_Route"));
    // Once a layer with this name exists, the route comes from it alone, so it is empty until that
    // layer holds a polyline.
    EXPECT_TRUE(m.GetRoutePolyline().empty());  // only the route layers count now
    m.AddPolyline({{5, 5}, {6, 6}, {7, 7}}, routeLayer, false);
    m.AddPolyline({{8, 8}, {9, 9}}, other, false);
    // The later polyline on the other layer is ignored.
    EXPECT_EQ(route(m), (std::vector<double>{5, 5, 6, 6, 7, 7}));
    const int sel = m.AddLayer(QStringLiteral("Plovan_SelectPoly"));
    m.AddPolyline({{10, 10}, {11, 11}}, sel, true);
    // A polyline on the selection layer counts as well and, being newest, wins.
    EXPECT_EQ(route(m), (std::vector<double>{10, 10, 11, 11}));
}

TEST(CanvasModelSelect, WorldScreenMapping) {
    TCanvasModel m;  // 400 x 300 over 0..1000 by 0..1000
    int px, py;
    // World y grows upwards: y = 1000 is pixel row 0.
    m.WorldToScreen(0, 1000, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    m.WorldToScreen(1000, 0, px, py);
    EXPECT_EQ(px, 400);
    EXPECT_EQ(py, 300);
    // At 0.4 pixels a metre, 1.25 m is 0.5 pixels and rounds to 1. Then 1.24 m gives 0.496, which
    // rounds to 0, and -1.26 m gives -0.504, which rounds to -1.
    EXPECT_EQ(m.WorldXToScreen(1.25), 1);   // 0.5 rounds up
    EXPECT_EQ(m.WorldXToScreen(1.24), 0);
    EXPECT_EQ(m.WorldXToScreen(-1.26), -1);
    // 300 - 500 × 0.3 = 150.
    EXPECT_EQ(m.WorldYToScreen(500), 150);
    double x, y;
    m.ScreenToWorld(200, 150, x, y);
    EXPECT_DOUBLE_EQ(x, 500);
    EXPECT_DOUBLE_EQ(y, 500);
    // Views the canvas never holds, for the pixel arithmetic alone.
    using viewmath::ViewRect;
    const ViewRect flat{0, 0, 0, 0};  // zero spans are taken as 1
    // With a span of 1, world 2 at 400 pixels maps to 800, and -1 maps to row 300.
    EXPECT_EQ(viewmath::WorldToPixelX(flat, 400, 2), 800);
    EXPECT_EQ(viewmath::WorldToPixelY(flat, 300, -1), 300);
    const ViewRect hair{0, 1e-300, 0, 0};
    // Dividing by a span of 1e-300 overflows, and the result is clamped to the int range.
    EXPECT_EQ(viewmath::WorldToPixelX(hair, 400, -1), std::numeric_limits<int>::min());  // saturated
    EXPECT_EQ(viewmath::WorldToPixelX(hair, 400, 1), std::numeric_limits<int>::max());
    // Width 0 and height -5 both count as 1 pixel. So pixel (10, 10) lies 10 whole spans from the
    // corner: x = 0 + 10 × 100 = 1000, y = 50 - 10 × 50 = -450.
    viewmath::PixelToWorld({0, 100, 50, 0}, 0, -5, 10, 10, x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, -450);
    // A client of no size maps through the model the same way.
    m.SetClientSize(0, -5);
    m.SetView(0, 50, 100, 0);
    m.ScreenToWorld(10, 10, x, y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, -450);
}
