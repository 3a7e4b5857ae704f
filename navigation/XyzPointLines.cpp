#include "navigation/XyzPointLines.h"

#include <QString>
#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/TaskPool.h"
#include "platform/VclText.h"

XyzLinePoints ReadXyzLines(std::string_view text) {
    XyzText read = ReadXyzText(text);
    XyzLinePoints out;
    out.skippedBy = read.skipped;
    out.skipped = read.Skipped();
    out.notData = read.notData;
    const auto origin = [](const XyzPoint& p) { return p.x == 0 && p.y == 0; };
    out.atOrigin = static_cast<int>(std::count_if(read.points.begin(), read.points.end(), origin));
    std::erase_if(read.points, origin);
    out.points = std::move(read.points);
    return out;
}

void XyzLinePoints::Append(XyzLinePoints&& next) {
    points.insert(points.end(), next.points.begin(), next.points.end());
    for (size_t k = 0; k < skippedBy.size(); ++k) skippedBy[k] += next.skippedBy[k];
    skipped += next.skipped;
    atOrigin += next.atOrigin;
    notData += next.notData;
}

std::string XyzLinePoints::Summary() const {
    std::string out = XyzSkippedSummary(skippedBy);
    if (atOrigin > 0) out += " (" + std::to_string(atOrigin) + " points at 0,0 left out)";
    return out;
}

int AddXyzPoints(TCanvasModel& model, const std::vector<XyzLinePoint>& points, int layerId) {
    if (points.empty()) return 0;
    // Each point's shapes, as AddPoint and AddText make them, with their
    // ids to come: made on up to four threads for a large file (the model
    // only read meanwhile), then put on the drawing at once.
    const TCanvasLayer& layer = model.ResolveLayer(layerId);
    const std::int32_t firstId = model.FNextShapeId;
    std::vector<TPlovanShape*> shapes(2 * points.size(), nullptr);
    const auto make = [&](size_t from, size_t to) {
        // The slice's points in room taken at once: one lock of the pool.
        // What a failure leaves unused goes back.
        struct Room {
            std::vector<void*> unused;
            ~Room() {
                for (void* slot : unused) TPlovanPoint::ReturnRoom(slot);
            }
        } room;
        TPlovanPoint::TakeRoom(to - from, room.unused);
        for (size_t i = from; i < to; ++i) {
            const XyzLinePoint& p = points[i];
            void* const slot = room.unused.back();
            room.unused.pop_back();
            auto point = model.MakePoint(p.x, p.y, layer, slot);
            point->Size = 1;
            point->FWidth = 1;
            point->UpdateBounds();
            point->FId = firstId + static_cast<std::int32_t>(2 * i);
            const QString depth = QString::fromStdString(
                platform::FloatToStrF(p.z, platform::FloatFormat::Fixed, 15, 2));
            auto label = model.MakeText(layer, depth, p.x, p.y, 0);
            label->HAlign = 1;
            label->VAlign = 1;
            label->FId = point->FId + 1;
            shapes[2 * i] = point.release();
            shapes[2 * i + 1] = label.release();
        }
    };
    constexpr size_t kSlice = 65536;
    const size_t slices = (points.size() + kSlice - 1) / kSlice;
    try {
        std::unique_ptr<vlm::TaskPool> pool;
        try {
            if (slices > 1) pool = std::make_unique<vlm::TaskPool>(std::min<size_t>(3, slices - 1));
        } catch (const std::system_error&) {
            // No thread to be had: this one makes every shape.
        }
        vlm::ParallelFor(pool.get(), slices, [&](size_t slice) {
            make(slice * kSlice, std::min(points.size(), (slice + 1) * kSlice));
        });
        pool.reset();
        // Every shape has the layer's pen colour and is 1 pixel wide.
        model.AppendBuiltShapes(
            shapes, {{layer.Id,
                      TLayerShapes{static_cast<std::int32_t>(shapes.size()), layer.PenColor, 1}}});
    } catch (...) {
        for (TPlovanShape* shape : shapes) delete shape;
        throw;
    }
    model.Redraw();
    return static_cast<int>(points.size());
}
