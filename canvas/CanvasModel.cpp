/*
 * Keeps the canvas's shapes, layers and selection in their parts and wires each change to the
 * right repaint. Property calls look the layer or shape up by id in FStore, then read it with a
 * fallback value or write it and redraw. The Add calls build a shape with the pen, width and fill
 * of the resolved layer and hand it to AddNew, which stores it and calls DrawingChanged. Deletions
 * change FStore first and then bring FSelect in line before redrawing. Redraw also calls
 * FStore.ShapesChanged for in-place edits, while DrawingChanged skips that because the store has
 * already updated its index.
 */
#include "canvas/CanvasModel.h"

#include <algorithm>
#include <cmath>

#include "platform/Dialogs.h"
#include "platform/VclText.h"

// The back buffer starts at the headless client size (400 by 300 from the header's initialisers)
// and is filled white, the same as the default FBackgroundColor.
TCanvasModel::TCanvasModel() {
    FBackBuffer = QImage(FClientWidth, FClientHeight, QImage::Format_RGB32);
    FBackBuffer.fill(Qt::white);
}

TCanvasModel::~TCanvasModel() = default;

// ---- Control hooks ----

void TCanvasModel::Redraw() {
    // Use Redraw after a shape was changed in place; use DrawingChanged after a change made
    // through the store. The flag and the counter are set before ShapesChanged, so even a widget
    // override of Invalidate sees FNeedsRedraw already set.
    FNeedsRedraw = true;
    ++FRedrawCount;
    // A shape may have changed in place (its box with it).
    FStore.ShapesChanged();
    Invalidate();
}

void TCanvasModel::DrawingChanged() {
    // The store has told the culling index what changed.
    FNeedsRedraw = true;
    ++FRedrawCount;
    Invalidate();
}

// Headless, these hooks only count their calls so tests can check which repaint path a call took;
// the widget overrides them.
void TCanvasModel::Invalidate() { ++FInvalidateCount; }

void TCanvasModel::Repaint() { ++FRepaintCount; }

void TCanvasModel::RestoreDefaultCursor() { FCursor = TCanvasCursor::Default; }

void TCanvasModel::SetCommandCursor(TCanvasCursor cursor) { FCursor = cursor; }

// Unlike Redraw, this neither counts nor invalidates nor touches the store, because the shapes did
// not change.
void TCanvasModel::ViewChanged() { FNeedsRedraw = true; }

void TCanvasModel::About() {
    // Shown through the platform dialog layer, so the model needs no widget of its own.
    platform::ShowMessage(
        QStringLiteral("TPlovanCanvas - layered vector map and drawing control for Plovan HX"));
}

// ---- Layer table ----

int TCanvasModel::AddLayer(const QString& name) { return FStore.AddLayer(name); }

int TCanvasModel::FindLayer(const QString& name) const { return FStore.FindLayer(name); }

TCanvasLayer* TCanvasModel::FindLayerById(int id) const { return FStore.FindLayerById(id); }

TPlovanShape* TCanvasModel::FindShape(int id) const { return FStore.FindShape(id); }

// Plain properties: one line each through ValueById and SetById.

using L = TCanvasLayer;
using S = TPlovanShape;

// Each getter passes the value it gives back for an unknown id, for example width 1 and fill
// colour clWhite. The setters go through SetById, so an unknown id changes nothing and does not
// redraw.
int TCanvasModel::GetLayerTag(int id) const { return ValueById(FindLayerById(id), &L::Tag, 0); }
void TCanvasModel::SetLayerTag(int id, int value) { SetById(FindLayerById(id), &L::Tag, value); }
TColor TCanvasModel::GetLayerColor(int id) const {
    return ValueById(FindLayerById(id), &L::PenColor, TColor{0});
}
int TCanvasModel::GetLayerWidth(int id) const {
    return ValueById(FindLayerById(id), &L::PenWidth, 1);
}
int TCanvasModel::GetLayerStyle(int id) const { return ValueById(FindLayerById(id), &L::Style, 0); }
void TCanvasModel::SetLayerStyle(int id, int value) {
    SetById(FindLayerById(id), &L::Style, value);
}
TColor TCanvasModel::GetLayerFillColor(int id) const {
    return ValueById(FindLayerById(id), &L::FillColor, clWhite);
}
void TCanvasModel::SetLayerFillColor(int id, TColor value) {
    SetById(FindLayerById(id), &L::FillColor, value);
}
TColor TCanvasModel::GetLayerAuxColor(int id) const {
    return ValueById(FindLayerById(id), &L::AuxColor, clWhite);
}
void TCanvasModel::SetLayerAuxColor(int id, TColor value) {
    SetById(FindLayerById(id), &L::AuxColor, value);
}
std::uint8_t TCanvasModel::GetLayerFillStyle(int id) const {
    return ValueById(FindLayerById(id), &L::FillStyle, std::uint8_t{1});
}
void TCanvasModel::SetLayerFillStyle(int id, std::uint8_t value) {
    SetById(FindLayerById(id), &L::FillStyle, value);
}
int TCanvasModel::GetLayerAuxValue(int id) const {
    return ValueById(FindLayerById(id), &L::AuxValue, 0);
}
void TCanvasModel::SetLayerAuxValue(int id, int value) {
    SetById(FindLayerById(id), &L::AuxValue, value);
}
std::uint8_t TCanvasModel::GetLayerVisible(int id) const {
    return ValueById(FindLayerById(id), &L::Visible, std::uint8_t{0});
}
void TCanvasModel::SetLayerVisible(int id, std::uint8_t value) {
    SetById(FindLayerById(id), &L::Visible, value);
}

// The layer's pen rewrites its shapes too; when they all have it already
// (the map tick sets it at every track point), nothing is drawn anew.
void TCanvasModel::SetLayerColor(int id, TColor value) {
    // The layer's pen is stored even when no shape changes, because later adds such as AddLine
    // copy PenColor from the layer.
    TCanvasLayer* l = FindLayerById(id);
    if (!l) return;
    l->PenColor = value;
    // A redraw happens only when the store reports that at least one shape took the new colour.
    if (FStore.SetLayerShapesColour(l->Id, value)) DrawingChanged();
}
void TCanvasModel::SetLayerKeepsColour(int id, bool keeps) {
    TCanvasLayer* l = FindLayerById(id);
    // Setting the value the layer already has returns before DrawingChanged, so it causes no
    // redraw.
    if (!l || l->KeepsColour == keeps) return;
    l->KeepsColour = keeps;
    DrawingChanged();
}
void TCanvasModel::SetLayerWidth(int id, int value) {
    TCanvasLayer* l = FindLayerById(id);
    if (!l) return;
    l->PenWidth = value;
    // As with the colour, PenWidth is always stored for future shapes, and the redraw depends on
    // the store's answer.
    if (FStore.SetLayerShapesWidth(l->Id, value)) DrawingChanged();
}

void TCanvasModel::MoveLayerShapes(int fromLayer, int toLayer, int flag) {
    // Any flag other than 1 leaves the shapes where they are but still redraws.
    if (flag == 1) {
        for (TPlovanShape* s : FShapes)
            if (s->FLayerId == fromLayer) s->FLayerId = toLayer;
        FStore.RecountLayers();
    }
    // This is Redraw rather than DrawingChanged because the shapes were edited in place and the
    // store has to be told through ShapesChanged.
    Redraw();
}

// ---- Shape properties ----

int TCanvasModel::GetShapeType(int id) const { return ValueById(FindShape(id), &S::FShapeType, 0); }
int TCanvasModel::GetShapeWidth(int id) const { return ValueById(FindShape(id), &S::FWidth, 1); }
void TCanvasModel::SetShapeWidth(int id, int value) {
    if (TPlovanShape* s = FindShape(id)) {
        // Width and colour go through the store instead of SetById, and DrawingChanged follows.
        FStore.SetShapeWidth(*s, value);
        DrawingChanged();
    }
}
TColor TCanvasModel::GetShapeColor(int id) const {
    return ValueById(FindShape(id), &S::FColor, TColor{0});
}
void TCanvasModel::SetShapeColor(int id, TColor value) {
    if (TPlovanShape* s = FindShape(id)) {
        FStore.SetShapeColour(*s, value);
        DrawingChanged();
    }
}
int TCanvasModel::GetShapeStyle(int id) const { return ValueById(FindShape(id), &S::FStyle, 0); }
void TCanvasModel::SetShapeStyle(int id, int value) {
    // SetById accepts a setter as well as a data member; style, aux value, label, tag and name are
    // written through the shape's setters.
    SetById(FindShape(id), &S::SetFStyle, value);
}
TColor TCanvasModel::GetShapeFillColor(int id) const {
    return ValueById(FindShape(id), &S::FFillColor, clWhite);
}
void TCanvasModel::SetShapeFillColor(int id, TColor value) {
    SetById(FindShape(id), &S::FFillColor, value);
}
std::uint8_t TCanvasModel::GetShapeFillStyle(int id) const {
    return ValueById(FindShape(id), &S::FFillStyle, std::uint8_t{0});
}
void TCanvasModel::SetShapeFillStyle(int id, std::uint8_t value) {
    SetById(FindShape(id), &S::FFillStyle, value);
}
int TCanvasModel::GetShapeAuxValue(int id) const {
    return ValueById(FindShape(id), &S::FAuxValue, 0);
}
void TCanvasModel::SetShapeAuxValue(int id, int value) {
    SetById(FindShape(id), &S::SetFAuxValue, value);
}
int TCanvasModel::GetShapeLayer(int id) const { return ValueById(FindShape(id), &S::FLayerId, -1); }
std::uint8_t TCanvasModel::GetShapeSelected(int id) const {
    return ValueById(FindShape(id), &S::FSelected, std::uint8_t{0});
}
QString TCanvasModel::GetShapeLabel(int id) const {
    return ValueById(FindShape(id), &S::FLabel, QString());
}
void TCanvasModel::SetShapeLabel(int id, const QString& value) {
    SetById(FindShape(id), &S::SetFLabel, value);
}
QString TCanvasModel::GetShapeName(int id) const {
    return ValueById(FindShape(id), &S::FName, QString());
}
int TCanvasModel::GetShapeTag(int id) const { return ValueById(FindShape(id), &S::FTag, 0); }
void TCanvasModel::SetShapeTag(int id, int value) { SetById(FindShape(id), &S::SetFTag, value); }

// A name is stored without a redraw: nothing shows it.
void TCanvasModel::SetShapeName(int id, const QString& value) {
    // AssignById is the part of SetById without the Redraw.
    AssignById(FindShape(id), &S::SetFName, value);
}

int TCanvasModel::GetTextHAlign(int id) const {
    // AsText and AsPoint narrow the shape, so another shape type reads as the default and ignores
    // writes.
    return ValueById(AsText(FindShape(id)), &TPlovanText::HAlign, 0);
}
void TCanvasModel::SetTextHAlign(int id, int value) {
    SetById(AsText(FindShape(id)), &TPlovanText::HAlign, value);
}
int TCanvasModel::GetTextVAlign(int id) const {
    return ValueById(AsText(FindShape(id)), &TPlovanText::VAlign, 0);
}
void TCanvasModel::SetTextVAlign(int id, int value) {
    SetById(AsText(FindShape(id)), &TPlovanText::VAlign, value);
}
int TCanvasModel::GetPointSize(int id) const {
    return ValueById(AsPoint(FindShape(id)), &TPlovanPoint::Size, 0);
}
void TCanvasModel::SetPointSize(int id, int value) {
    if (TPlovanPoint* p = AsPoint(FindShape(id))) {
        p->Size = value;
        // The box has to be updated before Redraw, whose ShapesChanged hands the new box to the
        // store.
        p->UpdateBounds();  // the box is the position +- the size
        Redraw();
    }
}

// ---- Adding ----

int TCanvasModel::AppendShape(std::unique_ptr<TPlovanShape> shape) {
    // No redraw happens here, so a caller appending a batch redraws once at the end.
    return FStore.Append(std::move(shape));
}

int TCanvasModel::AddNew(std::unique_ptr<TPlovanShape> shape) {
    // The id comes from the store, and DrawingChanged runs only after the shape is in.
    const int id = FStore.AddNew(std::move(shape));
    DrawingChanged();
    return id;
}

int TCanvasModel::AddLine(double x1, double y1, double x2, double y2, int layerId) {
    // The shape takes layer.Id, not layerId: an unknown 99 puts the shape on "Default", never on
    // 99.
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    auto s = std::make_unique<TPlovanLine>(x1, y1, x2, y2, layer.Id);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    return AddNew(std::move(s));
}

int TCanvasModel::AddCircle(double cx, double cy, double radius, int layerId) {
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    auto s = std::make_unique<TPlovanCircle>(cx, cy, radius, layer.Id);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    s->FFillColor = layer.FillColor;
    s->FFillStyle = layer.FillStyle;
    return AddNew(std::move(s));
}

int TCanvasModel::AddRectangle(double x1, double y1, double x2, double y2, int layerId) {
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    auto s = std::make_unique<TPlovanRectangle>(x1, y1, x2, y2, layer.Id, 0, 0.0);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    s->FFillColor = layer.FillColor;
    s->FFillStyle = layer.FillStyle;
    return AddNew(std::move(s));
}

std::unique_ptr<TPlovanPoint> TCanvasModel::MakePoint(double x, double y, const TCanvasLayer& layer,
                                                      void* slot) const {
    // With a slot, the point is constructed in that memory rather than allocated.
    auto s = std::unique_ptr<TPlovanPoint>(slot ? ::new (slot) TPlovanPoint(x, y, layer.Id)
                                                : new TPlovanPoint(x, y, layer.Id));
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    return s;
}

int TCanvasModel::AddPoint(double x, double y, int layerId) {
    return AddNew(MakePoint(x, y, FStore.ResolveLayer(layerId)));
}

int TCanvasModel::AddEllipse(double x1, double y1, double x2, double y2, int layerId) {
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    auto s = std::make_unique<TPlovanEllipse>(x1, y1, x2, y2, layer.Id);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    return AddNew(std::move(s));
}

int TCanvasModel::AddArc(double x1, double y1, double x2, double y2, double x3, double y3,
                         int layerId) {
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    auto s = std::make_unique<TPlovanArc>(x1, y1, x2, y2, x3, y3, layer.Id);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    return AddNew(std::move(s));
}

std::unique_ptr<TPlovanText> TCanvasModel::MakeText(const TCanvasLayer& layer, const QString& text,
                                                    double x, double y, int fontIndex) const {
    auto s = std::make_unique<TPlovanText>(x, y, text, fontIndex, layer.Id);
    s->FColor = layer.PenColor;
    s->HAlign = FDefaultTextHAlign;
    // An unknown font index leaves the constructor's font settings. The colour and HAlign are set
    // either way.
    if (const TCanvasFont* f = FStore.FindFont(fontIndex)) {
        s->FontName = f->Name;
        s->Height = f->Size;
        s->Bold = f->Bold;
        s->Italic = f->Italic;
    }
    // The box stays the one made with the constructor's height of 10.
    return s;
}

int TCanvasModel::AddText(int layerId, const QString& text, double x, double y, int fontIndex) {
    return AddNew(MakeText(FStore.ResolveLayer(layerId), text, x, y, fontIndex));
}

int TCanvasModel::AddPolyline(const std::vector<TPointD>& points, int layerId, bool closed) {
    // The check runs before ResolveLayer, so a refused polyline adds no "Default" layer and
    // consumes no id.
    if (points.size() < 2) return -1;
    const TCanvasLayer& layer = FStore.ResolveLayer(layerId);
    // The constructor takes the closed flag as 1 or 0.
    auto s = std::make_unique<TPlovanPolyline>(layer.Id, closed ? 1 : 0);
    s->FColor = layer.PenColor;
    s->FWidth = layer.PenWidth;
    s->SetFStyle(layer.Style);
    s->FFillColor = layer.FillColor;
    s->FFillStyle = layer.FillStyle;
    // Room is reserved for every vertex before they are added one at a time.
    s->Points.reserve(points.size());
    for (const TPointD& p : points) s->AddPoint(p.X, p.Y);
    return AddNew(std::move(s));
}

// ---- Deleting (the selection forgets the deleted ids) ----

void TCanvasModel::ClearLayer(int layerId) {
    if (layerId == -1) {
        // Ids restart at 1, so a shape being drawn (which holds an id
        // already) must go, as Escape would end it; else it would later
        // join the drawing with an id a new shape has too.
        CancelDrawing();
        FStore.DeleteAll();
        FSelect.Reset();
        FStore.RestartShapeIds();
    } else if (FStore.DeleteLayerShapes(layerId)) {
        FSelect.KeepStored();
    }
    // The redraw and the repaint happen even when nothing was deleted.
    DrawingChanged();
    Repaint();
}

void TCanvasModel::ClearLayerByName(const QString& name) {
    std::vector<std::int32_t> ids;
    // Every layer with that name is collected, not only the first one, because FLayers may hold
    // several layers with the same name.
    for (const auto& layer : FLayers)
        if (layer->Name == name) ids.push_back(layer->Id);
    // With no matching layer the store is not searched, but the control still redraws and
    // repaints.
    if (!ids.empty() && FStore.DeleteWhere([&ids](const TPlovanShape& s) {
            return std::find(ids.begin(), ids.end(), s.FLayerId) != ids.end();
        }))
        FSelect.KeepStored();
    DrawingChanged();
    Repaint();
}

void TCanvasModel::DeleteShape(int id) {
    // An unknown id still passes through Delete, Forget and DrawingChanged.
    FStore.Delete(id);
    FSelect.Forget(id);
    DrawingChanged();
}

namespace {

// The predicate checks each shape's own flag, not the FSelection id list.
bool IsSelected(const TPlovanShape& s) { return s.FSelected != 0; }

}  // namespace

// The store removes every flagged shape, then the selection is emptied.
void TCanvasModel::DeleteSelectedShapes() {
    FStore.DeleteWhere(IsSelected);
    FSelect.Reset();
    Redraw();
    // This is the only one of the three selection deletes that also paints at once.
    Repaint();
}

void TCanvasModel::DeleteSelection() {
    FStore.DeleteWhere(IsSelected);
    FSelect.Reset();
    Redraw();
}

void TCanvasModel::RemoveSelectedShapes() {
    FStore.DeleteWhere(IsSelected);
    FSelect.Reset();
    Redraw();
}

std::vector<TPlovanShape*> TCanvasModel::TakeAllShapes() {
    // The shape being drawn is dropped first, because it already holds an id and is owned by the
    // model.
    CancelDrawing();
    // The selection is emptied because its ids would name shapes the model no longer holds.
    FSelect.Reset();
    return FStore.TakeAll();
}

void TCanvasModel::CopyTablesFrom(const TCanvasModel& other) {
    FStore.CopyTables(other.FStore);
    // The headless client size is set before the view is applied, so the copied view is fitted to
    // the same size as in `other`.
    SetClientSize(other.ClientWidth(), other.ClientHeight());
    ApplyView(other.View().Rect());
    FDefaultTextHAlign = other.FDefaultTextHAlign;
    // Only the TCanvasOverlayData base is assigned, which is where the soundings and their style
    // are carried.
    static_cast<TCanvasOverlayData&>(*this) = other;
}

void TCanvasModel::RemoveAllShapesAndLayers() {
    CancelDrawing();
    FStore.DeleteAllShapesAndLayers();
    FSelect.Reset();
}

// ---- Selecting ----

void TCanvasModel::SelectShape(int id, bool add) {
    // Every selection change calls Redraw, because selecting sets flags on the shapes themselves,
    // which are drawn.
    FSelect.Select(id, add);
    Redraw();
}
void TCanvasModel::UnselectShape(int id) {
    FSelect.Unselect(id);
    Redraw();
}
void TCanvasModel::SelectLayer(int layerId, bool add) {
    FSelect.SelectLayer(layerId, add);
    Redraw();
}
void TCanvasModel::UnselectLayer(int layerId) {
    FSelect.UnselectLayer(layerId);
    Redraw();
}
void TCanvasModel::SelectAll() {
    FSelect.SelectAll();
    Redraw();
}
void TCanvasModel::UnselectAll() {
    FSelect.Clear();
    Redraw();
}
// The caller must redraw afterwards if the change should show.
void TCanvasModel::ClearSelection() { FSelect.Clear(); }
void TCanvasModel::SelectLayers(const std::vector<int>& layerIds) {
    FSelect.SelectLayers(layerIds);
    Redraw();
}
void TCanvasModel::SelectInPolygon(const std::vector<TPointD>& polygon) {
    FSelect.SelectInPolygon(polygon);
    Redraw();
}
void TCanvasModel::SelectInPolygonOnLayers(const std::vector<TPointD>& polygon,
                                           const std::vector<int>& layerIds) {
    FSelect.SelectInPolygonOnLayers(polygon, layerIds);
    Redraw();
}
// The hit test takes View() so its pixel tolerance is converted at the current scale and client
// size.
int TCanvasModel::ShapeAtPoint(double x, double y) const { return FSelect.ShapeAt(View(), x, y); }
// This counts the shapes whose flag is set. GetSelectionCount counts FSelection entries, where an
// id selected twice counts twice.
int TCanvasModel::GetSelectedCount() const { return FSelect.FlaggedCount(); }

// ---- Fonts ----

int TCanvasModel::AddFont(const QString& spec) { return FStore.AddFont(spec); }

// ---- Drawing state ----

void TCanvasModel::ResetDrawingState() {
    // The flags are cleared and the cursor is restored every time, but nothing is invalidated.
    FDrawing = 0;
    FHasStartPoint = 0;
    FSkipClick = 0;
    // The unfinished shape is owned here, never by the drawing.
    delete FTempShape;
    FTempShape = nullptr;
    RestoreDefaultCursor();
}

void TCanvasModel::CancelDrawing() {
    // This is read before the clearing. When nothing was in progress, the cursor and the control
    // are left alone, so ClearLayer(-1) and TakeAllShapes can call it unconditionally.
    const bool wasDrawing = FDrawing || FHasStartPoint || FTempShape;
    delete FTempShape;
    FTempShape = nullptr;
    FDrawing = 0;
    FHasStartPoint = 0;
    if (wasDrawing) {
        RestoreDefaultCursor();
        Invalidate();
    }
}
