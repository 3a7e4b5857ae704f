// Survey points of a plain XYZ text file for the main window's import: each
// a small point on the canvas with its depth written beside it.
//
// The lines are read as canvas/XyzLines.h says. A point at X = Y = 0 (a row
// without a position) is left out and counted.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/XyzLines.h"

class TCanvasModel;

using XyzLinePoint = XyzPoint;

// Every point of the text in order, the skipped data lines by reason, and
// the points left out at the origin.
struct XyzLinePoints {
    std::vector<XyzLinePoint> points;
    std::array<int, kXyzSkipKinds> skippedBy{};
    int skipped = 0;  // all skipped lines
    int atOrigin = 0;
    int notData = 0;  // lines of text that are no data (XyzText::notData)
    // " (n lines skipped: ...)" (XyzSkippedSummary), then
    // " (n points at 0,0 left out)"; "" when every data line gave a point.
    std::string Summary() const;
    // The points and counts of the lines that follow these (a text read in
    // pieces).
    void Append(XyzLinePoints&& next);
};
XyzLinePoints ReadXyzLines(std::string_view text);

// Adds every point to the layer: a point of size 1 and width 1, and a text
// of Z with 2 decimals centred on it (font 0). Returns the number of points.
int AddXyzPoints(TCanvasModel& model, const std::vector<XyzLinePoint>& points, int layerId);
