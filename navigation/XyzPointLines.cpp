#include "navigation/XyzPointLines.h"

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "canvas/CanvasModel.h"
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

std::string XyzLinePoints::Summary() const {
    std::string out = XyzSkippedSummary(skippedBy);
    if (atOrigin > 0) out += " (" + std::to_string(atOrigin) + " points at 0,0 left out)";
    return out;
}

int AddXyzPoints(TCanvasModel& model, const std::vector<XyzLinePoint>& points, int layerId) {
    model.ReserveShapes(2 * points.size());
    for (const XyzLinePoint& p : points) {
        const int point = model.AddPoint(p.x, p.y, layerId);
        if (point > 0) {
            model.SetPointSize(point, 1);
            model.SetShapeWidth(point, 1);
        }
        const std::string depth = platform::FloatToStrF(p.z, platform::FloatFormat::Fixed, 15, 2);
        const int label = model.AddText(layerId, QString::fromStdString(depth), p.x, p.y, 0);
        if (label > 0) {
            model.SetTextHAlign(label, 1);
            model.SetTextVAlign(label, 1);
        }
    }
    return static_cast<int>(points.size());
}
