// Shapes moving between a drawing and models of their own, so that no step
// holds the GUI thread for long: shapes built apart and handed over a slice
// at a time land as the same adds on the drawing would have made them; a copy
// of a drawing made a slice at a time holds the drawing as it was when the
// copy began, whatever the drawing does meanwhile; a large view is picked
// over several paints and ends as the one rebuild would.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "canvas/DrawingSnapshot.h"
#include "canvas/PlovanCanvas.h"
#include "canvas/ProjectFile.h"
#include "canvas/ShapeDisposal.h"
#include "canvas/ShapeHandOver.h"
#include "platform/Clock.h"

namespace {

// The project text without its header (which carries the clock).
std::string Drawing(const TCanvasModel& model) {
    const std::string text = vlm::ProjectText(model);
    return text.substr(text.find("WORLD"));
}

// Shapes of every kind a reader makes, on the layers "B" and "C".
void Build(TCanvasModel& m) {
    const int b = m.AddLayer(QStringLiteral("B"));
    const int c = m.AddLayer(QStringLiteral("C"));
    for (int i = 0; i < 9; ++i) {
        m.AddPoint(100 + i, 200, b);
        m.AddText(c, QStringLiteral("%1").arg(i), 100 + i, 201, 0);
        const double v = i;
        m.AddPolyline({{0, 0}, {v, 1}, {2, v}}, i % 2 ? b : c, i % 3 == 0);
        m.AddLine(i, 0, 0, i, c);
        m.AddCircle(i, i, 1 + i, b);
    }
}

struct Seeded {
    TCanvasModel drawing;  // the window's drawing
    TCanvasModel direct;   // the same drawing given the shapes by its own adds

    Seeded() {
        for (TCanvasModel* m : {&drawing, &direct}) {
            const int a = m->AddLayer(QStringLiteral("A"));
            const int b = m->AddLayer(QStringLiteral("B"));
            m->SetLayerColor(b, 0x0000FF);
            m->SetLayerWidth(b, 3);
            m->AddLine(0, 0, 1, 1, a);
            m->AddText(b, QStringLiteral("old"), 5, 5, 0);
        }
    }
};

}  // namespace

TEST(ShapeHandOver, SlicesLandAsTheDrawingsOwnAddsWould) {
    for (const std::size_t slice : {1u, 2u, 7u, 1000u}) {
        Seeded s;
        TCanvasModel built;
        built.CopyTablesFrom(s.drawing);
        Build(built);
        Build(s.direct);

        TShapeHandOver handOver(built);
        EXPECT_TRUE(built.FShapes.empty());
        ASSERT_EQ(handOver.Total(), 45u);
        for (const auto& layer : built.FLayers) {
            int id = s.drawing.FindLayer(layer->Name);
            if (id < 0) id = s.drawing.AddLayer(layer->Name);
            handOver.MapLayer(layer->Id, id);
        }
        int steps = 1;
        while (!handOver.Step(s.drawing, slice)) ++steps;
        EXPECT_EQ(steps, static_cast<int>((45 + slice - 1) / slice)) << slice;

        // The same layers, settings, shapes, ids and order.
        EXPECT_EQ(Drawing(s.drawing), Drawing(s.direct)) << slice;
        EXPECT_EQ(s.drawing.GetShapeIds(), s.direct.GetShapeIds()) << slice;
        EXPECT_EQ(s.drawing.FNextShapeId, s.direct.FNextShapeId) << slice;
        // The layers' tallies took them in: a layer's colour reaches every
        // shape handed over.
        const int b = s.drawing.FindLayer(QStringLiteral("B"));
        s.drawing.SetLayerColor(b, 0x123456);
        for (const int id : s.drawing.GetLayerShapeIds(b))
            EXPECT_EQ(s.drawing.GetShapeColor(id), 0x123456u) << slice;
        EXPECT_EQ(s.drawing.LayerShapeCount(b), 23);  // the old text and 22 built
    }
}

TEST(ShapeHandOver, TheSurveyDrawsBetweenTheSlicesAndWhatIsLeftIsFreed) {
    Seeded s;
    TCanvasModel built;
    built.CopyTablesFrom(s.drawing);
    Build(built);
    auto handOver = std::make_unique<TShapeHandOver>(built);
    const int track = s.drawing.AddLayer(QStringLiteral("track"));
    for (int i = 0; i < 3; ++i) {
        s.drawing.AddLine(i, i, i + 1, i + 1, track);  // the survey's own shapes between slices
        handOver->Step(s.drawing, 5);
    }
    // Every id once, in order of arrival; the drawing's own adds go on after.
    const std::vector<std::int32_t> ids = s.drawing.GetShapeIds();
    ASSERT_EQ(ids.size(), 2u + 3u + 15u);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
    EXPECT_EQ(s.drawing.AddPoint(0, 0, track), ids.back() + 1);
    // The 30 shapes not handed over go with the hand-over (the sanitizer's
    // build sees any left behind).
    EXPECT_EQ(handOver->HandedOver(), 15u);
    handOver.reset();
    WaitForShapeDisposal();
}

TEST(DrawingSnapshot, TheCopyHoldsTheDrawingAsItWasWhenItBegan) {
    TCanvasModel drawing;
    drawing.SetView(500000, 4500100, 500200, 4500000);
    Build(drawing);
    const int many = drawing.AddLayer(QStringLiteral("many"));
    for (int i = 0; i < 20000; ++i) drawing.AddPoint(i, -i, many);
    drawing.AddSounding(1, 2, 3.5);
    drawing.FindShape(3)->SetFName(QStringLiteral("buoy"));
    const std::string before = Drawing(drawing);
    const std::size_t shapes = drawing.FShapes.size();

    TDrawingSnapshot snapshot(drawing);
    EXPECT_EQ(snapshot.Total(), shapes);
    int steps = 1;
    while (!snapshot.Step(4096)) {
        // Between the slices the survey goes on: shapes are added, emptied
        // away and cleared, the view moves.
        ++steps;
        drawing.AddLine(0, 0, steps, steps, 0);
        drawing.ClearLayer(many);
        if (steps == 3) drawing.ClearLayer(-1);
        drawing.SetView(0, 10, 10, 0);
    }
    EXPECT_EQ(steps, static_cast<int>((shapes + 4095) / 4096));
    const std::unique_ptr<TCanvasModel> copy = snapshot.Take();
    EXPECT_EQ(Drawing(*copy), before);
    ASSERT_EQ(copy->GetSoundings().size(), 1u);
    EXPECT_EQ(copy->GetSoundings()[0].Z, 3.5);
    EXPECT_EQ(copy->FindShape(3)->FName(), QStringLiteral("buoy"));
    // The shapes the drawing deleted meanwhile are freed now that the copy
    // is done (the sanitizer's build sees any that is not, or any read late).
    WaitForShapeDisposal();
    EXPECT_EQ(drawing.FShapes.size(), static_cast<std::size_t>(steps - 3));
}

TEST(DrawingSnapshot, CloneKeepsEveryClassAndItsValues) {
    TCanvasModel drawing;
    Build(drawing);
    drawing.AddRectangle(1, 2, 3, 4, 0);
    drawing.AddEllipse(1, 2, 3, 4, 0);
    drawing.AddArc(0, 0, 1, 1, 2, 0, 0);
    for (TPlovanShape* s : drawing.FShapes) {
        s->SetFTag(s->FId);
        s->FSelected = s->FId % 2;
    }
    auto* text = dynamic_cast<TPlovanText*>(drawing.FindShape(2));
    ASSERT_NE(text, nullptr);
    text->SetFLabel(QStringLiteral("label"));
    for (const TPlovanShape* s : drawing.FShapes) {
        const std::unique_ptr<TPlovanShape> c = CloneShape(*s);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(typeid(*c), typeid(*s));
        EXPECT_EQ(c->FShapeType, s->FShapeType);
        EXPECT_EQ(c->FTag(), s->FTag());
        EXPECT_EQ(c->FLabel(), s->FLabel());
        EXPECT_EQ(c->FSelected, s->FSelected);
        EXPECT_EQ(c->FMaxX, s->FMaxX);
        TCanvasModel one, other;
        one.AppendShape(CloneShape(*s));
        other.AppendShape(CloneShape(*c));
        EXPECT_EQ(Drawing(one), Drawing(other));
    }
}

TEST(ShapeLabels, ATextsLabelIsItsTextUntilOneIsSet) {
    TPlovanText t(0, 0, QStringLiteral("12.50"), 0, 0);
    EXPECT_EQ(t.FLabel(), QStringLiteral("12.50"));
    t.SetFName(QStringLiteral("sounding"));  // other values leave the label
    EXPECT_EQ(t.FLabel(), QStringLiteral("12.50"));
    t.SetFLabel(QString());
    EXPECT_EQ(t.FLabel(), QString());
    TPlovanText u(0, 0, QStringLiteral("a"), 0, 0);
    u.SetFLabel(QStringLiteral("b"));
    u.Text = QStringLiteral("c");
    EXPECT_EQ(u.FLabel(), QStringLiteral("b"));
    TPlovanPoint p;
    EXPECT_EQ(p.FLabel(), QString());
}

namespace {

struct LargeView {
    TPlovanCanvas canvas;
    explicit LargeView(int points) {
        canvas.resize(400, 300);
        canvas.show();
        canvas.FPaintSlice = std::chrono::milliseconds(0);  // one slice a paint
        const int layer = canvas.AddLayer(QStringLiteral("chart"));
        canvas.SetLayerColor(layer, 0x0000C0);
        for (int i = 0; i < points; ++i) canvas.AddPoint(i % 1000, i / 1000, layer);
        for (int i = 0; i < 50; ++i)
            canvas.AddText(layer, QStringLiteral("T%1").arg(i), 20 * i, 3 * i, 0);
        canvas.ZoomExtents();
    }
    // One paint of the widget, as Qt's paint event runs it.
    void Paint() { canvas.grab(); }
    // Paints until the back buffer is no longer `stale`; the paints it took.
    int PaintUntilRebuilt(const QImage& stale) {
        int paints = 0;
        while (canvas.FBackBuffer == stale && paints < 10000) {
            Paint();
            ++paints;
        }
        return paints;
    }
};

QImage Marked(const QImage& like) {
    QImage marked(like.size(), like.format());
    marked.fill(Qt::magenta);
    return marked;
}

}  // namespace

TEST(SlicedPaint, ALargeViewIsPickedOverSeveralPaintsAndEndsAsOneRebuild) {
    LargeView v(300000);
    const QImage whole = (v.canvas.renderFrame(), v.canvas.FBackBuffer);
    // The last back buffer stands while the picking goes on.
    v.canvas.FBackBuffer = Marked(whole);
    const QImage stale = v.canvas.FBackBuffer;
    v.canvas.Redraw();
    const int paints = v.PaintUntilRebuilt(stale);
    EXPECT_GT(paints, 50);  // 300,000 shapes at a few thousand a paint
    EXPECT_EQ(v.canvas.FBackBuffer, whole);
    // A small view is rebuilt at the first paint.
    v.canvas.SetView(0, 10, 10, 0);
    const QImage before = v.canvas.FBackBuffer;
    EXPECT_EQ(v.PaintUntilRebuilt(before), 1);
}

TEST(SlicedPaint, ShapesDeletedWhileItPicksStayUntilItIsDone) {
    LargeView v(300000);
    const QImage whole = (v.canvas.renderFrame(), v.canvas.FBackBuffer);
    v.canvas.FBackBuffer = Marked(whole);
    const QImage stale = v.canvas.FBackBuffer;
    v.canvas.DrawingChanged();  // a repaint: the index stands, the picking starts at once
    for (int i = 0; i < 10; ++i) v.Paint();
    ASSERT_EQ(v.canvas.FBackBuffer, stale);  // still picking
    // New: every shape leaves the drawing under the picking.
    v.canvas.ClearLayer(-1);
    // The picking ends with the drawing it began with (its shapes held, so
    // the sanitizer's build sees no read of a freed one) ...
    v.PaintUntilRebuilt(stale);
    EXPECT_EQ(v.canvas.FBackBuffer, whole);
    // ... and the clear's own rebuild follows: an empty drawing.
    v.Paint();
    TPlovanCanvas empty;
    empty.resize(400, 300);
    empty.SetView(v.canvas.FWorldLeft, v.canvas.FWorldTop, v.canvas.FWorldRight,
                  v.canvas.FWorldBottom);
    empty.renderFrame();
    EXPECT_EQ(v.canvas.FBackBuffer, empty.FBackBuffer);
    WaitForShapeDisposal();
}

TEST(SlicedPaint, AZoomWhileItPicksStartsItAgain) {
    LargeView v(300000);
    v.canvas.Redraw();
    for (int i = 0; i < 10; ++i) v.Paint();
    v.canvas.ZoomAt(0.5, 500, 150);
    const QImage stale = v.canvas.FBackBuffer;
    v.PaintUntilRebuilt(stale);
    // As a rebuild at the new view draws it.
    const QImage sliced = v.canvas.FBackBuffer;
    v.canvas.RebuildBackBuffer();
    EXPECT_EQ(sliced, v.canvas.FBackBuffer);
}
