// The geodesy session log " Geodesy.txt": one block of the geodetic
// parameters in force per realtime start, under a three-line header written
// when the day's file is new. Lines end in CR LF, the last one too.
//
// Blocks are appended, all of one write or none (RetryingWriter's cut-back),
// so the earlier blocks are never rewritten. An existing file keeps its
// bytes and its encoding (a UTF-8 byte order mark, UTF-8, or the Windows
// code page of older files); a new file is UTF-8.
//
// A block may end with the verdict on the set it names (whether the
// survey could use it), since it is written after the set was checked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "devices/DeviceSettingsFile.h"
#include "platform/VclText.h"

// A block is about a kilobyte and a day holds a few hundred at most; a file
// far beyond that is not read (nor added to).
inline constexpr std::size_t kGeodesyLogMaxFileBytes = std::size_t{16} << 20;

// The three header lines for the date `now`.
std::vector<std::string> GeodesyLogHeader(const platform::DateTime& now);

// The 26 lines of one session block from the device settings values; with
// a verdict, "Geodetic set: " + verdict and an empty line stand before its
// closing dashes (28 lines).
std::vector<std::string> GeodesySessionBlock(const DeviceSettingsValues& values,
                                             const platform::DateTime& now,
                                             const std::string& verdict = {});

// The file of `now` in `logDir` (ends with '/'): date + " Geodesy.txt".
std::string GeodesyLogPath(const std::string& logDir, const platform::DateTime& now);

// One block as the file holds it: its lines, each ended by CR LF.
std::string GeodesySessionText(const DeviceSettingsValues& values, const platform::DateTime& now,
                               const std::string& verdict = {});

// Appends blocks made by GeodesySessionText, in order, with the header when
// the file is new: dated as the file's name is (a block held over midnight
// goes to its own day's file), `now` for a name without a date. False with
// the reason in `why` when the file could not be read or written; the old
// file is then unchanged.
bool AppendGeodesyBlocks(const std::string& path, const std::vector<std::string_view>& blocks,
                         const platform::DateTime& now, std::string* why = nullptr);

// Appends one block of `values` at `now`.
bool AppendGeodesySessionLog(const std::string& path, const DeviceSettingsValues& values,
                             const platform::DateTime& now, std::string* why = nullptr);
