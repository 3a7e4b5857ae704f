// The work of a KML/KMZ import apart from the window: the file read, every
// vertex projected once with one projection, and the shapes the import draws
// gathered: the points of point geometries, one polyline per line string or
// ring (each ring of a polygon, or a bare ring, closed, without its repeated
// first vertex), and each named placemark's name once, at the first vertex
// of its first geometry (points first).
//
// A vertex the projection refuses (also one beyond its stated range, see
// KmlProjection.h) is left out and counted; a line left with fewer than two
// vertices is not drawn, and a ring left with fewer than three is drawn open.
//
// The window runs that work on a worker (BuildKmlImport, DrawingImport.h),
// so that it stays responsive through a long file and shows the progress.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "canvas/ImportBudget.h"
#include "canvas/PlovanShape.h"

// (latitude, longitude, out x, out y); false when the point is refused. It
// runs on several threads at once (the vertices are projected in slices on
// up to four), so it must not touch shared state.
using KmlProjectFn = std::function<bool(double, double, double&, double&)>;

struct KmlImportShapes {
    struct Line {
        std::vector<TPointD> vertices;
        bool closed = false;
    };
    struct Label {
        std::string text;
        TPointD at;
    };
    std::vector<TPointD> points;
    std::vector<Line> lines;
    std::vector<Label> labels;
    int notConverted = 0;        // vertices refused by the projection
    std::string notReadSummary;  // " (n placemarks not read: ...)" or ""
};

// " (n points not converted)" when any was refused, else "".
std::string KmlNotConvertedSummary(const KmlImportShapes& shapes);

inline constexpr const char* kNothingDrawnError = "No placemark could be drawn";

// The whole import on the calling thread. `progress` (when set) gets the
// percentage done now and then, and stops the work by returning false.
// False with `error` set when the reader refuses the file (or on the stop),
// or when none of its placemarks gives a shape: kNothingDrawnError, then
// NotReadSummary() and KmlNotConvertedSummary(). The reader refuses a file
// whose shapes would pass `budgetBytes` (ImportBudget.h).
bool ComputeKmlImport(const std::string& path, const KmlProjectFn& project, KmlImportShapes& shapes,
                      std::string& error, const std::function<bool(int)>& progress = {},
                      std::size_t budgetBytes = kImportShapeBudgetBytes);
