// The picking state of the map canvas's shape pass (TPlovanCanvas::Picking):
// the canvas's own sources include it, the rest of the program does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "canvas/PlovanCanvas.h"

// The picking of one shape pass: the view and client it picks for, the
// layers' state, the shapes it picks from and how far it got, and what it
// has found so far (FShapePicks holds the shapes' picks).
struct TPlovanCanvas::Picking {
    // Layer visibility and liveness by id.
    static constexpr uint8_t kVisible = 1, kLive = 2;

    int w = 1, h = 1;
    double left = 0, right = 0, top = 0, bottom = 0;
    double d = 1;  // world size of a pixel
    std::vector<uint8_t> layerState;
    std::vector<uint8_t> keepsColour;  // its shapes keep a colour apart from the background
    int layerSlots = 1;
    int columns = 1, rows = 1;
    std::vector<uint8_t> cells;  // text cells taken
    int64_t lastPx = -9999, lastPy = -9999;
    bool anyFootprint = false;
    std::vector<ShapePick> texts;

    // The drawing's list, or (sliced) a copy of it taken at the start whose
    // shapes the drawing keeps while the picking lasts.
    const std::vector<TPlovanShape*>* list = nullptr;
    std::vector<TPlovanShape*> copy;
    TShapeStore* held = nullptr;
    bool sliced = false;
    // The ranges of positions in view, and the next position to pick.
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t range = 0, at = 0;
    // Picked to the end; the drawing waits for this paint.
    bool drawNow = false;

    ~Picking() {
        if (held) held->ReleaseDeletions();
    }
};
