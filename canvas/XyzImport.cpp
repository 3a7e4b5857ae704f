/*
 * Turns a point file into canvas shapes. ImportXYZ reads and parses the file, settles the depth
 * range and makes sure the target layer exists. It then asks XyzGridTest once whether the points
 * tile a grid, and that single answer makes every point either a filled cell or a small point,
 * coloured by DepthColor. The shapes are appended to the model one by one; only after the last one
 * is the canvas redrawn and zoomed to its extents.
 */
#include "canvas/XyzImport.h"

#include <algorithm>
#include <cmath>

#include "platform/TextFiles.h"

int DepthColor(double z, double zmin, double zmax) {
    // A zero or negative range (all z equal, or zmin above zmax) divides by 1, so t is just z -
    // zmin before it is clamped.
    const double d = zmax - zmin > 0 ? zmax - zmin : 1;
    double t = (z - zmin) / d;
    if (!(t >= 0)) t = 0;  // also NaN
    if (t > 1) t = 1;
    int r, g, b;
    // Four quarter ramps, each sweeping one component over 0..255. For example, t = 0.1 gives g =
    // int(0.4 * 255) = 102 with r = 255, so the result is 102 * 256 + 255 = 26367; t = 0.5 lands
    // on pure green, 65280.
    if (t < 0.25) {
        r = 255, g = static_cast<int>(t * 4 * 255), b = 0;
    } else if (t < 0.5) {
        r = static_cast<int>((1 - (t - 0.25) * 4) * 255), g = 255, b = 0;
    } else if (t < 0.75) {
        r = 0, g = 255, b = static_cast<int>((t - 0.5) * 4 * 255);
    } else {
        r = 0, g = static_cast<int>((1 - (t - 0.75) * 4) * 255), b = 255;
    }
    return b * 65536 + g * 256 + r;
}

XyzGrid XyzGridTest(const std::vector<XyzPoint>& pts) {
    XyzGrid grid;
    const size_t n = pts.size();
    if (n < 11) return grid;
    const size_t m = std::min<size_t>(n, 1000);
    // The spacing is the smallest difference above 1e-9 in x, and in y, between each of the first
    // 1000 points and its next 49 neighbours; 1e30 marks an axis where no such pair was found.
    double dx = 1e30, dy = 1e30;
    for (size_t i = 0; i < m; ++i) {
        const size_t last = std::min({n, i + 50, size_t{1000}});
        for (size_t j = i + 1; j < last; ++j) {
            const double ax = std::fabs(pts[j].x - pts[i].x), ay = std::fabs(pts[j].y - pts[i].y);
            if (ax > 1e-9 && ax < dx) dx = ax;
            if (ay > 1e-9 && ay < dy) dy = ay;
        }
    }
    // Points that never differ in x or never differ in y (a single row or column) keep 1e30 and
    // are no grid; a NaN spacing also fails here.
    if (!(dx > 0 && dx < 1e20 && dy > 0 && dy < 1e20)) return grid;
    long long tests = 0, hits = 0;
    auto test = [&](double v) {
        ++tests;
        if (std::fabs(v - std::round(v)) <= 0.1) ++hits;
    };
    // Each point is paired with its next 9 neighbours, and pairing stops once at least 100 ratios
    // are in (checked after each point); a ratio within 0.1 of a whole number is a hit.
    for (size_t i = 0; i + 1 <= m; ++i) {
        const size_t last = std::min({n, i + 10, size_t{1000}});
        for (size_t j = i + 1; j < last; ++j) {
            const double ax = std::fabs(pts[j].x - pts[i].x), ay = std::fabs(pts[j].y - pts[i].y);
            if (ax > 1e-9) test(ax / dx);
            if (ay > 1e-9) test(ay / dy);
        }
        if (tests >= 100 || i + 1 >= m) break;
    }
    // The percentage is an integer: 79 hits of 100 tests gives 79 and fails, while 80 passes.
    if (tests == 0 || hits * 100 / tests < 80) return grid;
    // Cells that cover only a sliver of the points' box are no surface.
    double minX = pts[0].x, maxX = minX, minY = pts[0].y, maxY = minY;
    for (const XyzPoint& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    // A 10 by 10 grid at 1 m gives box = (9 + 1) * (9 + 1) = 100 and n * dx * dy = 100, well above
    // 25. By contrast, 100 soundings on a diagonal at 1 m steps cover 100 of a 10 000 box and stay
    // points.
    const double box = (maxX - minX + dx) * (maxY - minY + dy);
    if (static_cast<double>(n) * dx * dy < 0.25 * box) return grid;
    grid.isGrid = true;
    grid.dx = dx;
    grid.dy = dy;
    return grid;
}

bool ImportXYZ(TCanvasModel& model, const QString& fileName, int layerId, double zmin,
               double zmax) {
    std::string bytes;
    if (!platform::ReadRegularFile(fileName.toStdString(), bytes, kXyzMaxFileBytes).ok())
        return false;
    const std::vector<XyzPoint> points = ReadXyzText(bytes).points;
    if (points.empty()) return false;
    // Both limits 0 means the points' own z range is used instead, so an explicit range of 0..0
    // cannot be asked for.
    if (zmin == 0 && zmax == 0) {
        zmin = zmax = points[0].z;
        for (const XyzPoint& p : points) zmin = std::min(zmin, p.z), zmax = std::max(zmax, p.z);
    }
    // FCurrentLayer is saved and restored so the current layer is the same after AddLayer as
    // before; the new layer's id replaces layerId for every shape.
    if (!model.FindLayerById(layerId)) {
        const int current = model.FCurrentLayer;
        layerId = model.AddLayer(QStringLiteral("Default"));
        model.FCurrentLayer = current;
    }
    const XyzGrid grid = XyzGridTest(points);
    for (const XyzPoint& p : points) {
        const int colour = DepthColor(p.z, zmin, zmax);
        std::unique_ptr<TPlovanShape> shape;
        if (grid.isGrid) {
            auto cell = std::make_unique<TPlovanRectangle>(p.x - grid.dx / 2, p.y - grid.dy / 2,
                                                           p.x + grid.dx / 2, p.y + grid.dy / 2,
                                                           layerId, 0, p.z);
            cell->FFillColor = colour;
            cell->FFillStyle = bsSolid;
            shape = std::move(cell);
        } else {
            auto point = std::unique_ptr<TPlovanPoint>(new TPlovanPoint(p.x, p.y, layerId));
            point->Z = p.z;
            point->Size = 1;
            // Points get a fixed box of 3 each way, set directly here, while cells compute theirs
            // through UpdateBounds below.
            point->FMinX = p.x - 3, point->FMaxX = p.x + 3;
            point->FMinY = p.y - 3, point->FMaxY = p.y + 3;
            shape = std::move(point);
        }
        shape->FColor = colour;
        shape->FWidth = 0;
        shape->FLayerId = layerId;
        shape->FId = 0;
        if (grid.isGrid) shape->UpdateBounds();
        model.AppendShape(std::move(shape));
    }
    model.Redraw();
    model.ZoomExtents();
    return true;
}
