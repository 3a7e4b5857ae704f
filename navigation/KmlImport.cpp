#include "navigation/KmlImport.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "canvas/TaskPool.h"
#include "navigation/PlacemarkReader.h"

namespace {

// Reading takes this share of the progress, projecting the rest.
constexpr int kReadingPercent = 50;
// Vertices projected between two progress reports, and the threads that
// share them.
constexpr size_t kProjectStep = 65536;
constexpr size_t kProjectThreads = 4;

bool SameCoordinate(const TPlacemarkCoord& a, const TPlacemarkCoord& b) {
    return a.Latitude == b.Latitude && a.Longitude == b.Longitude;
}

}  // namespace

std::string KmlNotConvertedSummary(const KmlImportShapes& shapes) {
    if (shapes.notConverted == 0) return {};
    return " (" + std::to_string(shapes.notConverted) + " points not converted)";
}

namespace {

// A vertex the projection refused keeps NaN as its X.
bool Converted(const TPlacemarkCoord& c) { return !std::isnan(c.X); }

// Projects coords[begin, end) in place (into X and Y) on up to `threads`
// threads, this one among them; a thread that cannot start leaves its share
// to this one.
void ProjectSlice(const KmlProjectFn& project, const std::vector<TPlacemarkCoord*>& coords,
                  size_t begin, size_t end, size_t threads) {
    const auto run = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            TPlacemarkCoord& c = *coords[i];
            double x = 0, y = 0;
            const bool converted = project(c.Latitude, c.Longitude, x, y);
            c.X = converted ? x : std::nan("");
            c.Y = converted ? y : 0;
        }
    };
    const size_t share = (end - begin + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (size_t from = begin + share; from < end; from += share) {
        const size_t to = std::min(end, from + share);
        try {
            helpers.emplace_back(run, from, to);
        } catch (const std::system_error&) {
            run(from, to);
        }
    }
    run(begin, std::min(end, begin + share));
    for (std::thread& t : helpers) t.join();
}

// The vertices a geometry draws: a ring's repeated first vertex is not
// drawn (the closed polyline draws that edge).
size_t DrawnCount(const TPlacemarkGeometry& g) {
    const bool ring = g.Type == kPlacemarkPolygon && g.Coords.size() >= 2 &&
                      SameCoordinate(g.Coords.front(), g.Coords.back());
    return g.Coords.size() - (ring ? 1 : 0);
}

}  // namespace

bool ComputeKmlImport(const std::string& path, const KmlProjectFn& project, KmlImportShapes& shapes,
                      std::string& error, const std::function<bool(int)>& progress,
                      std::size_t budgetBytes) {
    shapes = {};
    TPlacemarkReader reader;
    reader.FMemoryBudget = budgetBytes;
    if (progress)
        reader.FOnProgress = [&](size_t done, size_t total) {
            return progress(
                total == 0 ? 0 : static_cast<int>(kReadingPercent * (done / double(total))));
        };
    if (!reader.LoadFromFile(path)) {
        error = reader.FLastError;
        return false;
    }
    shapes.notReadSummary = reader.NotReadSummary();

    // Every drawn vertex projected once, in file order, in place: the
    // reader's records are the only copy until the shapes are made.
    size_t vertices = 0, points = 0;
    for (const TPlacemark& p : reader.FPlacemarks)
        for (const TPlacemarkGeometry& g : p.Geometries) {
            vertices += DrawnCount(g);
            if (g.Type == kPlacemarkPoint) points += g.Coords.size();
        }
    {
        std::vector<TPlacemarkCoord*> coords;
        coords.reserve(vertices);
        for (TPlacemark& p : reader.FPlacemarks)
            for (TPlacemarkGeometry& g : p.Geometries) {
                const size_t drawn = DrawnCount(g);
                for (size_t i = 0; i < drawn; ++i) coords.push_back(&g.Coords[i]);
            }
        const size_t threads = std::min<size_t>(vlm::MachineThreads(), kProjectThreads);
        for (size_t begin = 0; begin < coords.size(); begin += kProjectStep) {
            const size_t end = std::min(coords.size(), begin + kProjectStep);
            ProjectSlice(project, coords, begin, end, threads);
            if (progress &&
                !progress(kReadingPercent + static_cast<int>((100 - kReadingPercent) *
                                                             (end / double(coords.size()))))) {
                error = "Cancelled";
                return false;
            }
        }
    }

    shapes.points.reserve(points);
    for (const TPlacemark& p : reader.FPlacemarks) {
        bool labelled = p.Name.empty();
        for (const TPlacemarkGeometry& g : p.Geometries) {
            const size_t count = DrawnCount(g);
            const auto drawn = g.Coords.begin() + static_cast<std::ptrdiff_t>(count);
            const size_t converted =
                static_cast<size_t>(std::count_if(g.Coords.begin(), drawn, Converted));
            shapes.notConverted += static_cast<int>(count - converted);
            // One name to a placemark, however many parts it has.
            if (!labelled && count > 0 && Converted(g.Coords.front())) {
                shapes.labels.push_back({p.Name, {g.Coords.front().X, g.Coords.front().Y}});
                labelled = true;
            }
            const auto appendConverted = [&](std::vector<TPointD>& target) {
                for (auto c = g.Coords.begin(); c != drawn; ++c)
                    if (Converted(*c)) target.push_back({c->X, c->Y});
            };
            if (g.Type == kPlacemarkPoint) {
                appendConverted(shapes.points);
            } else if (converted >= 2) {
                std::vector<TPointD> line;
                line.reserve(converted);
                appendConverted(line);
                const bool closed = g.Type == kPlacemarkPolygon && converted >= 3;
                shapes.lines.push_back({std::move(line), closed});
            }
        }
    }
    // A file of which nothing lands on the grid would only wipe an earlier
    // import of it.
    if (shapes.points.empty() && shapes.lines.empty() && shapes.labels.empty()) {
        error = kNothingDrawnError + shapes.notReadSummary + KmlNotConvertedSummary(shapes);
        return false;
    }
    if (progress) progress(100);
    return true;
}
