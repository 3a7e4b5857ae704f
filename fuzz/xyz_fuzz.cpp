// The XYZ point readers on arbitrary bytes, as the main window imports a
// file (every line read, each point a point and its depth label in a
// drawing) and as the canvas imports one (the grid test, a cell or a point
// per point). They must never crash; every point they read is finite and
// none lies at the origin where the window's rules say so; each point read
// is one shape (two for the window), and the grid's cells have a size.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/ProjectFile.h"
#include "canvas/XyzImport.h"
#include "fuzz/FuzzScratch.h"
#include "navigation/XyzPointLines.h"

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

// One model for the whole run (a new one paints its whole back buffer),
// emptied before each use.
TCanvasModel& Fresh() {
    static TCanvasModel model;
    vlm::LoadProjectText(model, "WORLD 0.000000 1000.000000 0.000000 1000.000000\n", 0);
    return model;
}

// Lines end at LF, CR LF or a lone CR, as the readers take them.
size_t Lines(const std::string& text) {
    size_t ends = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    return ends + 1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The main window's import.
    const XyzLinePoints read = ReadXyzLines(bytes);
    Check(read.skipped >= 0 &&
          read.points.size() + static_cast<size_t>(read.skipped) <= Lines(bytes));
    for (const XyzLinePoint& p : read.points) {
        Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        Check(p.x != 0 || p.y != 0);
    }
    {
        TCanvasModel& model = Fresh();
        const int layer = model.AddLayer(QStringLiteral("survey"));
        Check(AddXyzPoints(model, read.points, layer) == static_cast<int>(read.points.size()));
        Check(model.FShapes.size() == 2 * read.points.size());
    }

    // The canvas's import, from a file as it reads one.
    const std::vector<XyzPoint> points = ReadXyzText(bytes).points;
    for (const XyzPoint& p : points)
        Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    const XyzGrid grid = XyzGridTest(points);
    if (grid.isGrid)
        Check(std::isfinite(grid.dx) && std::isfinite(grid.dy) && grid.dx > 0 && grid.dy > 0);
    static const std::string path = fuzz::ScratchFolder("xyz") + "points.xyz";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    TCanvasModel& model = Fresh();
    const bool imported = ImportXYZ(model, QString::fromStdString(path), 0, 0, 0);
    Check(imported == !points.empty());
    Check(model.FShapes.size() == points.size());
    for (const TPlovanShape* s : model.FShapes) Check(s->FMinX <= s->FMaxX && s->FMinY <= s->FMaxY);
    return 0;
}
