// Shapes built apart from a drawing (by a reader on a worker, into a model
// of their own seeded with the drawing's tables) put on top of the drawing a
// slice at a time, so that the GUI thread that owns the drawing is never held
// for long and the event loop turns between the slices. Each slice takes the
// drawing's next shape ids in turn; each shape's layer is mapped from the
// builder's layer ids to the drawing's (a layer id the map does not name is
// kept as it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class TCanvasModel;
class TPlovanShape;

class TShapeHandOver {
  public:
    // Takes every shape of `built`, in its drawing order; `built` keeps its
    // tables and no shape.
    explicit TShapeHandOver(TCanvasModel& built);
    // The shapes not handed over are freed (on the disposal thread when
    // many).
    ~TShapeHandOver();
    TShapeHandOver(const TShapeHandOver&) = delete;
    TShapeHandOver& operator=(const TShapeHandOver&) = delete;

    std::size_t Total() const { return shapes_.size(); }
    std::size_t HandedOver() const { return next_; }
    bool Done() const { return next_ == shapes_.size(); }

    // Builder's layer id -> the drawing's.
    void MapLayer(std::int32_t builtId, std::int32_t drawingId) { layers_[builtId] = drawingId; }

    // Puts up to `count` more shapes on top of `drawing`, with its next ids
    // and their mapped layers; no redraw. True when none is left.
    bool Step(TCanvasModel& drawing, std::size_t count);

  private:
    std::vector<TPlovanShape*> shapes_;  // owned from next_ on
    std::size_t next_ = 0;
    std::unordered_map<std::int32_t, std::int32_t> layers_;
};
