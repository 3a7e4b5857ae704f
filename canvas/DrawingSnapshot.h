// A copy of a drawing for a worker to write out (the project file, an
// export) while the drawing goes on changing on the GUI thread: its tables
// (layers, fonts, view, soundings) are copied at once and its shapes a slice
// at a time, so that no slice holds the GUI thread for long. The list of
// shapes is the one of the moment the copy starts: shapes added later are
// not in it, and shapes deleted meanwhile stay in memory (the drawing holds
// its deletions) until the copy has them. A shape changed meanwhile is
// copied as it is when its slice comes.
//
// The copy's shapes keep their drawing order and layers and take the ids 1,
// 2, ... in that order. GUI thread only, up to Take.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class TCanvasModel;
class TPlovanShape;

// A new shape equal to `shape` (its caller's values included), or null for
// a class this function does not know.
std::unique_ptr<TPlovanShape> CloneShape(const TPlovanShape& shape);

class TDrawingSnapshot {
  public:
    explicit TDrawingSnapshot(TCanvasModel& drawing);
    // Lets the drawing free its deleted shapes again.
    ~TDrawingSnapshot();
    TDrawingSnapshot(const TDrawingSnapshot&) = delete;
    TDrawingSnapshot& operator=(const TDrawingSnapshot&) = delete;

    std::size_t Total() const { return shapes_.size(); }
    std::size_t Copied() const { return next_; }

    // Copies up to `count` more shapes; true when every one is copied.
    bool Step(std::size_t count);

    // Once every shape is copied: the copy, a plain model that any one
    // thread may use from here on. The drawing is no longer held.
    std::unique_ptr<TCanvasModel> Take();

  private:
    void Release();

    TCanvasModel* drawing_;  // null once released
    std::vector<TPlovanShape*> shapes_;
    std::size_t next_ = 0;
    std::unique_ptr<TCanvasModel> copy_;
};
