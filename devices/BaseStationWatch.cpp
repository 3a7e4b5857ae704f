/*
 * Watches a stream of RTCM 3 frames for station position messages and reports a base station when
 * it differs from the last one reported. Observe decodes each position, drops implausible ones,
 * converts the rest to latitude, longitude and height, and compares each with the station last
 * reported. BaseStationText formats a station, and AppendBaseStationEvent appends it as one line
 * to the day's event log.
 */
#include "devices/BaseStationWatch.h"

#include <cmath>
#include <filesystem>

#include "devices/Rtcm3.h"
#include "foundation/EventLog.h"
#include "platform/TextFiles.h"

namespace rtcm3 {
namespace {

constexpr double kSameStationDegrees = 0.00001;

std::string Fixed(double value, int decimals) {
    return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 18, decimals);
}

}  // namespace

std::vector<BaseStation> BaseStationWatch::Observe(std::string_view chunk) {
    std::vector<BaseStation> found;
    // A chunk under 6 bytes returns nothing without being scanned.
    if (chunk.size() < 6) return found;
    ScanFrames(chunk, [&](const Frame& frame) {
        const auto position = DecodeStationPosition(frame);
        if (!position || !PlausibleStationRadius(position->x, position->y, position->z)) return;
        const Geodetic g = EcefToWgs84(position->x, position->y, position->z);
        const BaseStation station{position->stationId, g.latitude, g.longitude, g.height};
        // Only the last reported station is remembered, so stations that alternate (A, B, A) are
        // each reported again. Updating last_ inside the scan keeps a repeat within one chunk from
        // being reported twice.
        if (IsKnown(station)) return;
        found.push_back(station);
        last_ = station;
    });
    return found;
}

bool BaseStationWatch::IsKnown(const BaseStation& station) const {
    // A match needs the same id and both coordinates within 0.00001 degrees; height is not
    // compared.
    return station.id == last_.id &&
           std::fabs(station.latitude - last_.latitude) <= kSameStationDegrees &&
           std::fabs(station.longitude - last_.longitude) <= kSameStationDegrees;
}

std::string BaseStationText(const BaseStation& s) {
    // Station 12 gives "Base #12: 45.12345678, 15.12345678, 3.40m"; "Base #" is the six characters
    // that the event line cuts off with substr(6).
    return "Base #" + std::to_string(s.id) + ": " + Fixed(s.latitude, 8) + ", " +
           Fixed(s.longitude, 8) + ", " + Fixed(s.height, 2) + "m";
}

bool AppendBaseStationEvent(const std::string& vlmRoot, const platform::DateTime& now,
                            const BaseStation& station) {
    const std::string date = platform::FormatDateTime("yyyy-mm-dd", now);
    std::string folder = vlmRoot;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    folder += date + "/LOG/";
    std::error_code error;
    // The day's LOG folder is not created here: when it is missing, nothing is written and false
    // is returned.
    if (!std::filesystem::is_directory(folder, error)) return false;
    const std::string path = folder + date + " Events.log";
    // Append rather than rewrite: a failure must never cost the day's log.
    const int last = platform::LastByteOf(path);
    // When the file's last byte is not LF, an LF is written first so the entry starts its own
    // line; a negative result adds none.
    const bool needsLineEnd = last >= 0 && last != '\n';
    const std::string line = "Auto Event:\t" + platform::FormatDateTime("yyyy-mm-dd hhnnss", now) +
                             "000\tNTRIP Base Station #" + BaseStationText(station).substr(6) +
                             "\n";
    // Through the event log's own writer: held with the other entries while
    // the log cannot be written, and cut back if the medium takes it in part.
    return AppendEventLogText((needsLineEnd ? "\n" : "") + line, path);
}

}  // namespace rtcm3
