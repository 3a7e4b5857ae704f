/*
 * Copies a drawing into a separate model without holding the GUI thread for long. CloneShape
 * builds a shape of the same exact class, first from its geometry and then its shared fields.
 * TDrawingSnapshot takes the drawing's tables and its list of shape pointers at construction, then
 * clones one slice of that list per Step into its own model. The drawing keeps its deleted shapes
 * until Release runs, which happens when the last slice is copied, on Take or on destruction.
 */
#include "canvas/DrawingSnapshot.h"

#include <algorithm>
#include <typeinfo>

#include "canvas/CanvasModel.h"

namespace {

template <class T>
const T* Exactly(const TPlovanShape& s) {
    // typeid matches only the exact class, so a subclass of a listed class yields null here and
    // CloneShape returns null for it.
    return typeid(s) == typeid(T) ? static_cast<const T*>(&s) : nullptr;
}

std::unique_ptr<TPlovanShape> CloneGeometry(const TPlovanShape& s) {
    const std::int32_t layer = s.FLayerId;
    if (const auto* p = Exactly<TPlovanPoint>(s)) {
        auto c = std::make_unique<TPlovanPoint>(p->X, p->Y, layer);
        c->Size = p->Size;
        c->Z = p->Z;
        return c;
    }
    if (const auto* l = Exactly<TPlovanLine>(s))
        return std::make_unique<TPlovanLine>(l->X1, l->Y1, l->X2, l->Y2, layer);
    if (const auto* t = Exactly<TPlovanText>(s)) {
        auto c = std::make_unique<TPlovanText>(t->X, t->Y, t->Text, t->FontIndex, layer);
        c->Angle = t->Angle;
        c->HAlign = t->HAlign;
        c->VAlign = t->VAlign;
        c->Height = t->Height;
        c->FontName = t->FontName;
        c->Bold = t->Bold;
        c->Italic = t->Italic;
        return c;
    }
    if (const auto* p = Exactly<TPlovanPolyline>(s)) {
        auto c = std::make_unique<TPlovanPolyline>(layer, p->Closed);
        c->Points = p->Points;
        return c;
    }
    if (const auto* r = Exactly<TPlovanRectangle>(s)) {
        auto c = std::make_unique<TPlovanRectangle>(r->X1, r->Y1, r->X2, r->Y2, layer, r->Rounded,
                                                    r->Value);
        c->Radius = r->Radius;
        return c;
    }
    if (const auto* c = Exactly<TPlovanCircle>(s))
        return std::make_unique<TPlovanCircle>(c->X, c->Y, c->Radius, layer);
    if (const auto* e = Exactly<TPlovanEllipse>(s))
        return std::make_unique<TPlovanEllipse>(e->X1, e->Y1, e->X2, e->Y2, layer);
    if (const auto* a = Exactly<TPlovanArc>(s))
        return std::make_unique<TPlovanArc>(a->X1, a->Y1, a->X2, a->Y2, a->X3, a->Y3, layer);
    return nullptr;
}

}  // namespace

std::unique_ptr<TPlovanShape> CloneShape(const TPlovanShape& s) {
    std::unique_ptr<TPlovanShape> c = CloneGeometry(s);
    if (!c) return nullptr;
    c->FMinX = s.FMinX;
    c->FMinY = s.FMinY;
    c->FMaxX = s.FMaxX;
    c->FMaxY = s.FMaxY;
    c->FId = s.FId;
    c->FShapeType = s.FShapeType;
    c->FColor = s.FColor;
    c->FWidth = s.FWidth;
    c->FFillColor = s.FFillColor;
    c->FFillStyle = s.FFillStyle;
    c->FSelected = s.FSelected;
    c->FVisible = s.FVisible;
    // The caller's values; a text's label starts as its text.
    if (!s.FName().isEmpty()) c->SetFName(s.FName());
    // The clone's label is compared rather than the default, because a text's constructor has
    // already set its label.
    if (s.FLabel() != c->FLabel()) c->SetFLabel(s.FLabel());
    if (s.FStyle() != 0) c->SetFStyle(s.FStyle());
    if (s.FAuxColor() != clWhite) c->SetFAuxColor(s.FAuxColor());
    if (s.FAuxValue() != 0) c->SetFAuxValue(s.FAuxValue());
    if (s.FTag() != 0) c->SetFTag(s.FTag());
    return c;
}

TDrawingSnapshot::TDrawingSnapshot(TCanvasModel& drawing)
    : drawing_(&drawing), shapes_(drawing.FShapes), copy_(std::make_unique<TCanvasModel>()) {
    copy_->CopyTablesFrom(drawing);
    copy_->ReserveShapes(shapes_.size());
    // Held deletions keep every pointer in shapes_ alive until Release.
    drawing_->HoldDeletions();
}

TDrawingSnapshot::~TDrawingSnapshot() { Release(); }

void TDrawingSnapshot::Release() {
    // Release may run more than once (Step, Take, destructor); only the first call frees the
    // drawing's deletions.
    if (!drawing_) return;
    drawing_->ReleaseDeletions();
    drawing_ = nullptr;
}

bool TDrawingSnapshot::Step(std::size_t count) {
    // Clamped to the list: with 10 shapes, next_ 8 and count 5, end is 10; count 0 copies nothing.
    const std::size_t end = std::min(shapes_.size(), next_ + count);
    std::vector<TPlovanShape*> copies;
    copies.reserve(end - next_);
    TShapeStore::LayerTallies tallies;
    // Ids run on from the copy's next id in list order; a shape CloneShape skips takes none.
    std::int32_t id = copy_->FNextShapeId;
    try {
        for (std::size_t i = next_; i < end; ++i) {
            std::unique_ptr<TPlovanShape> c = CloneShape(*shapes_[i]);
            if (!c) continue;
            c->FId = id++;
            TShapeStore::TallyShape(tallies, *c);
            copies.push_back(c.release());
        }
        copy_->AppendBuiltShapes(copies, tallies);
    } catch (...) {
        // On a throw the slice's clones are freed and next_ is unchanged, so the same slice is
        // copied again on the next Step.
        for (TPlovanShape* c : copies) delete c;
        throw;
    }
    next_ = end;
    if (next_ == shapes_.size()) Release();
    return next_ == shapes_.size();
}

std::unique_ptr<TCanvasModel> TDrawingSnapshot::Take() {
    // Take also works before every shape is copied, and it leaves copy_ null, so a second call
    // returns null.
    Release();
    return std::move(copy_);
}
