// The KML reader on arbitrary bytes: as KML text, as a coordinates text, as
// a KMZ archive in memory (its main entry and its linked layers) and as a
// link's target. It must never crash; every coordinate it keeps is a finite
// longitude and latitude, every placemark it keeps has a coordinate, and a
// refused text keeps nothing and says why. The bytes also go through the
// main window's import as a .kml and a .kmz file (read, projected to UTM 35,
// gathered into shapes): the import refuses what the reader refuses, with
// its reason, and every shape it gathers lies on the grid.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/FuzzScratch.h"
#include "navigation/KmlImport.h"
#include "navigation/KmlProjection.h"
#include "navigation/PlacemarkReader.h"
#include "tests/support/Utm35Settings.h"

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckResult(const TPlacemarkReader& reader, bool any) {
    Check(any == !reader.FPlacemarks.empty());
    Check(any == reader.FLastError.empty());
    for (const TPlacemark& p : reader.FPlacemarks) {
        Check(!p.Geometries.empty());
        for (const TPlacemarkGeometry& g : p.Geometries) {
            Check(!g.Coords.empty());
            for (const TPlacemarkCoord& c : g.Coords)
                Check(std::isfinite(c.Latitude) && std::isfinite(c.Longitude));
        }
    }
    // The summary says something exactly when a placemark, part or tuple
    // was left out.
    const bool allRead = reader.FNotRead.empty() && reader.FPartsNotRead.empty() &&
                         reader.FCoordinatesNotRead == std::array<int, 3>{};
    Check(reader.NotReadSummary().empty() == allRead);
    Check((reader.NotReadCount() == 0) == reader.FNotRead.empty());
}

bool OnTheGrid(const TPointD& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// The window's import of the bytes as a file named `name`; `read` and
// `error`: what the reader made of the same bytes.
void CheckImport(const std::string& bytes, const char* name, bool read, const std::string& error) {
    static const KmlProjectFn project = [] {
        const auto grid = KmlGridProjection::FromSettings(phxtest::Utm35Settings());
        Check(grid.has_value());
        return [p = *grid](double lat, double lon, double& x, double& y) {
            return p.ToGrid(lat, lon, x, y);
        };
    }();
    const std::string path = fuzz::ScratchFolder("kml") + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    KmlImportShapes shapes;
    std::string why;
    int reports = 0;
    const bool imported = ComputeKmlImport(path, project, shapes, why, [&](int percent) {
        Check(percent >= 0 && percent <= 100);
        ++reports;
        return true;
    });
    if (!read) {
        Check(!imported && why == error);
        return;
    }
    if (!imported) {
        Check(why.rfind(kNothingDrawnError, 0) == 0);
        return;
    }
    Check(why.empty() && shapes.notConverted >= 0);
    Check(!shapes.points.empty() || !shapes.lines.empty() || !shapes.labels.empty());
    for (const TPointD& p : shapes.points) Check(OnTheGrid(p));
    for (const KmlImportShapes::Line& line : shapes.lines) {
        Check(line.vertices.size() >= (line.closed ? 3u : 2u));
        for (const TPointD& p : line.vertices) Check(OnTheGrid(p));
    }
    for (const KmlImportShapes::Label& label : shapes.labels)
        Check(OnTheGrid(label.at) && !label.text.empty());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TPlacemarkReader reader;
    int projected = 0;
    reader.FOnProject = [&](double lat, double lon, double& x, double& y) {
        Check(std::isfinite(lat) && std::isfinite(lon));
        x = lon, y = lat;
        ++projected;
    };
    const bool parsed = reader.ParseKml(KmlBytesToText(bytes));
    CheckResult(reader, parsed);
    CheckImport(bytes, "fuzz.kml", parsed, reader.FLastError);
    std::vector<TPlacemarkCoord> coords;
    reader.ParseCoordinates(bytes, coords);
    for (const TPlacemarkCoord& c : coords) Check(c.Longitude != 0 || c.Latitude != 0);

    const std::string kml = reader.ExtractKmzBytes(bytes);
    Check(kml.empty() != reader.FLastError.empty());
    const bool unpacked = reader.LoadKmzBytes(bytes);
    CheckResult(reader, unpacked);
    CheckImport(bytes, "fuzz.kmz", unpacked, reader.FLastError);

    const size_t half = bytes.size() / 2;
    const std::string target = KmzLinkTarget(bytes.substr(0, half), bytes.substr(half));
    // Within the archive: no empty, "." or ".." step.
    for (size_t at = 0; !target.empty() && at <= target.size();) {
        size_t end = target.find('/', at);
        if (end == std::string::npos) end = target.size();
        const std::string step = target.substr(at, end - at);
        Check(!step.empty() && step != "." && step != "..");
        at = end + 1;
    }
    return 0;
}
