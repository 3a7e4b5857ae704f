/*
 * Moves shapes taken from a built model into a drawing in slices, so the transfer can be spread
 * over several Step calls. next_ counts the shapes already handed over, and the destructor
 * disposes of any that never were.
 */
#include "canvas/ShapeHandOver.h"

#include <algorithm>

#include "canvas/CanvasModel.h"
#include "canvas/ShapeDisposal.h"

TShapeHandOver::TShapeHandOver(TCanvasModel& built) : shapes_(built.TakeAllShapes()) {}

TShapeHandOver::~TShapeHandOver() {
    std::vector<TPlovanShape*> rest(shapes_.begin() + static_cast<std::ptrdiff_t>(next_),
                                    shapes_.end());
    DisposeShapes(rest);
}

bool TShapeHandOver::Step(TCanvasModel& drawing, std::size_t count) {
    // Example: with 10 shapes, next_ 8 and count 5, end is 10 and the slice holds 2; the following
    // call finds next_ equal to end and only returns Done().
    const std::size_t end = std::min(shapes_.size(), next_ + count);
    if (next_ == end) return Done();
    const std::vector<TPlovanShape*> slice(shapes_.begin() + static_cast<std::ptrdiff_t>(next_),
                                           shapes_.begin() + static_cast<std::ptrdiff_t>(end));
    // Ids in sequence and the layers' tallies, as AppendBuiltShapes takes them.
    TShapeStore::LayerTallies tallies;
    std::int32_t id = drawing.FNextShapeId;
    for (TPlovanShape* s : slice) {
        // Layer ids found in layers_ are remapped, and any others are kept unchanged.
        const auto mapped = layers_.find(s->FLayerId);
        if (mapped != layers_.end()) s->FLayerId = mapped->second;
        // Ids continue from the drawing's FNextShapeId.
        s->FId = id++;
        TShapeStore::TallyShape(tallies, *s);
    }
    drawing.AppendBuiltShapes(slice, tallies);
    // The drawing owns them now; on failure (no memory) they stay here.
    next_ = end;
    // The drawing is indexed again after every appended slice.
    drawing.IndexShapes();
    return Done();
}
