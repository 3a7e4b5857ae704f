/*
 * Builds the text of the geodesy session log and appends it to the day's file. GeodesySessionBlock
 * lays out the device settings as lines, and GeodesySessionText joins them with CR LF.
 * AppendGeodesyBlocks reads any existing file to learn its encoding and last byte, puts the header
 * first when the file is new, and hands everything to a single append.
 */
#include "navigation/GeodesySessionLog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/RetryingWriter.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

namespace {

const char* Flag(bool value) { return value ? "Yes" : "No"; }

// The day a file "YYYY-MM-DD Geodesy.txt" is named after; `fallback` for
// another name.
platform::DateTime DayOfFile(const std::string& path, const platform::DateTime& fallback) {
    const std::string name = std::filesystem::path(path).filename().string();
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0;
    // The name falls back to `fallback` when it is shorter than ten characters, has no dash after
    // the year or after the month, or has a month outside 1–12 or a day outside 1–31. The day is
    // not checked against the length of its month.
    if (name.size() < 10 ||
        std::sscanf(name.c_str(), "%4d%c%2d%c%2d", &year, &dash1, &month, &dash2, &day) != 5 ||
        dash1 != '-' || dash2 != '-' || month < 1 || month > 12 || day < 1 || day > 31)
        return fallback;
    // The time fields are zero because the header prints only the date.
    return {year, month, day, 0, 0, 0, 0};
}

}  // namespace

std::vector<std::string> GeodesyLogHeader(const platform::DateTime& now) {
    return {"GEODETIC PARAMETERS LOG - " + platform::FormatDateTime("YYYY-MM-DD", now),
            std::string(40, '='), ""};
}

std::vector<std::string> GeodesySessionBlock(const DeviceSettingsValues& v,
                                             const platform::DateTime& now,
                                             const std::string& verdict) {
    std::vector<std::string> block = {
        "=== SESSION START: " + platform::FormatDateTime("hhnnsszzz", now) + " ===",
        "",
        "--- ELLIPSOID ---",
        "Semi-Major Axis: " + v.SemiMajorAxis,
        "Inverse Flattening: " + v.Flattening,
        "",
        "--- DATUM TRANSFORMATION ---",
        "Name of Datum: " + v.NameOfDatum,
        std::string("Use DTP: ") + Flag(v.UseDTP),
        "X/Y/Z Rotation: " + v.XRotation + ", " + v.YRotation + ", " + v.ZRotation,
        "X/Y/Z Shift: " + v.XShift + ", " + v.YShift + ", " + v.ZShift,
        "Scale PPM: " + v.ScalePPM,
        "",
        "--- TRANSVERSE MERCATOR ---",
        std::string("Use TM: ") + Flag(v.UseTMProjection),
        "CM: " + v.CentralMeridian + ", Ref Lat: " + v.ReferenceLatitude + ", SF: " + v.ScaleFactor,
        "FE: " + v.FalseEasting + ", FN: " + v.FalseNorthing,
        "",
        "--- LAMBERT CONFORMAL CONIC ---",
        std::string("Use LCC: ") + Flag(v.UseLCCProjection),
        "SP1: " + v.LCCSP1 + ", SP2: " + v.LCCSP2,
        "CP: " + v.LCCCP + ", CM: " + v.LCCM,
        "FE: " + v.LCCFE + ", FN: " + v.LCCFN,
        "",
        std::string(40, '-'),
        "",
    };
    // Inserting at end() - 2 puts the verdict and its empty line before the closing dashes and the
    // final empty line, which turns the 26 lines into 28.
    if (!verdict.empty()) block.insert(block.end() - 2, {"Geodetic set: " + verdict, ""});
    return block;
}

std::string GeodesyLogPath(const std::string& logDir, const platform::DateTime& now) {
    return logDir + platform::FormatDateTime("YYYY-MM-DD", now) + " Geodesy.txt";
}

std::string GeodesySessionText(const DeviceSettingsValues& values, const platform::DateTime& now,
                               const std::string& verdict) {
    std::string text;
    for (const std::string& line : GeodesySessionBlock(values, now, verdict)) text += line + "\r\n";
    return text;
}

bool AppendGeodesyBlocks(const std::string& path, const std::vector<std::string_view>& blocks,
                         const platform::DateTime& now, std::string* why) {
    std::string bytes, reason;
    std::error_code ec;
    // With the error_code overload, a failed check reads as a missing file, so the header is
    // written and nothing is read first.
    const bool exists = std::filesystem::exists(path, ec);
    const auto fail = [&](const char* what, const std::string& text) {
        if (why) *why = what + text;
        return false;
    };
    if (exists) {
        // The read is capped at kGeodesyLogMaxFileBytes; a file that cannot be read fails here,
        // before anything is opened for writing.
        const platform::FileReadResult read =
            platform::ReadRegularFile(path, bytes, kGeodesyLogMaxFileBytes);
        if (!read.ok()) return fail("cannot read: ", platform::FileReadReason(read));
    }
    std::string text;
    if (!exists)
        for (const std::string& line : GeodesyLogHeader(DayOfFile(path, now))) text += line + "\r\n";
    for (const std::string_view block : blocks) text += block;
    // The blocks go in the file's own encoding; the earlier bytes stay as
    // they are. A file that is not UTF-8 was written in the Windows code page.
    const bool bom = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Only the new text is converted; the old bytes stay as they are. An empty existing file
    // counts as valid UTF-8 and keeps UTF-8.
    if (exists && !bom && !platform::IsValidUtf8(bytes)) text = platform::Utf8ToWindows1254(text);
    // When the old file does not end in a line feed, a leading CR LF makes the new block start on
    // a line of its own.
    if (!bytes.empty() && bytes.back() != '\n') text.insert(0, "\r\n");
    const int fd = platform::OpenForAppend(path);
    if (fd < 0) return fail("cannot write: ", std::strerror(errno));
    bool ok = RetryingWriter::AppendWhole(fd, text, reason);
    // A failed close turns an otherwise successful append into a failure with close's reason. When
    // the write already failed, the write's reason is kept.
    if (::close(fd) != 0 && ok) {
        reason = std::strerror(errno);
        ok = false;
    }
    // fail always returns false, so this yields true, or false with `why` filled.
    return ok || fail("cannot write: ", reason);
}

bool AppendGeodesySessionLog(const std::string& path, const DeviceSettingsValues& values,
                             const platform::DateTime& now, std::string* why) {
    // No verdict is passed, so the block has the plain 26 lines.
    const std::string block = GeodesySessionText(values, now);
    return AppendGeodesyBlocks(path, {block}, now, why);
}
