/*
 * Checks the geodesy session log. GeodesyLogPath picks one file per day, and
 * AppendGeodesySessionLog appends a block to it, writing the log header only when the file is new.
 * GeodesySessionBlock renders DeviceSettingsValues as CRLF lines: strings exactly as saved, flags
 * as Yes/No. The tests also cover keeping an existing file's bytes and encoding, reporting a
 * failure through the optional reason string, and refusing an oversized file without reading it.
 */
#include "navigation/GeodesySessionLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/TextFiles.h"
#include "tests/support/TempHome.h"

namespace {

// Filled as if loaded from saved settings. The rotations "0,1" and "2E-3" show up verbatim in the
// log's rotation line, so the log copies the text rather than parsing numbers.
DeviceSettingsValues Saved() {
    DeviceSettingsValues v;
    v.SemiMajorAxis = "6378137";
    v.Flattening = "298.257223563";
    v.NameOfDatum = "ITRF96";
    v.UseDTP = true;
    v.XRotation = "0,1";
    v.YRotation = "2E-3";
    v.ZRotation = "0";
    v.XShift = "1";
    v.YShift = "2";
    v.ZShift = "3";
    v.ScalePPM = "0.5";
    v.UseTMProjection = true;
    v.CentralMeridian = "33";
    v.ReferenceLatitude = "0";
    v.ScaleFactor = "1";
    v.FalseEasting = "500000";
    v.FalseNorthing = "0";
    v.UseLCCProjection = false;
    v.LCCSP1 = "36";
    v.LCCSP2 = "42";
    v.LCCCP = "39";
    v.LCCM = "35";
    v.LCCFE = "0";
    v.LCCFN = "0";
    return v;
}

// The session stamp is built from the hour, minute, second and millisecond fields run together: 9,
// 30, 5, 7 become "093005007".
const platform::DateTime kMorning{2026, 12, 10, 9, 30, 5, 7};

TEST(GeodesyLog, FirstAndSecondStart) {
    phxtest::TempHome home;
    const std::string path = GeodesyLogPath(home.home(), kMorning);
    EXPECT_EQ(path, home.home() + "2026-12-10 Geodesy.txt");
    ASSERT_TRUE(AppendGeodesySessionLog(path, Saved(), kMorning));
    const std::string one = phxtest::ReadAll(path);
    const std::vector<std::string> lines = platform::SplitLines(one);
    // 29 lines are the 3 header lines (title, rule, blank) plus the 26 lines of one session block.
    ASSERT_EQ(lines.size(), 29u);
    const std::string expected =
        "GEODETIC PARAMETERS LOG - 2026-12-10\r\n"
        "========================================\r\n"
        "\r\n"
        "=== SESSION START: 093005007 ===\r\n"
        "\r\n"
        "--- ELLIPSOID ---\r\n"
        "Semi-Major Axis: 6378137\r\n"
        "Inverse Flattening: 298.257223563\r\n"
        "\r\n"
        "--- DATUM TRANSFORMATION ---\r\n"
        "Name of Datum: ITRF96\r\n"
        "Use DTP: Yes\r\n"
        "X/Y/Z Rotation: 0,1, 2E-3, 0\r\n"
        "X/Y/Z Shift: 1, 2, 3\r\n"
        "Scale PPM: 0.5\r\n"
        "\r\n"
        "--- TRANSVERSE MERCATOR ---\r\n"
        "Use TM: Yes\r\n"
        "CM: 33, Ref Lat: 0, SF: 1\r\n"
        "FE: 500000, FN: 0\r\n"
        "\r\n"
        "--- LAMBERT CONFORMAL CONIC ---\r\n"
        "Use LCC: No\r\n"
        "SP1: 36, SP2: 42\r\n"
        "CP: 39, CM: 35\r\n"
        "FE: 0, FN: 0\r\n"
        "\r\n"
        "----------------------------------------\r\n"
        "\r\n";
    EXPECT_EQ(one, expected);
    ASSERT_TRUE(AppendGeodesySessionLog(path, Saved(), kMorning));
    const std::string two = phxtest::ReadAll(path);
    // 55 = 29 + 26, so the second append adds only a block and no second header.
    EXPECT_EQ(platform::SplitLines(two).size(), 55u);
    // The second append only adds bytes after the first session's text and never rewrites it.
    EXPECT_EQ(two.substr(0, one.size()), one);
}

TEST(GeodesyLog, MissingSectionGivesEmptyValuesAndNo) {
    // Saved() is replaced by a default-built value, so every field not set below is also the
    // default.
    DeviceSettingsValues empty = Saved();
    empty = DeviceSettingsValues{};
    empty.SemiMajorAxis = empty.Flattening = empty.XRotation = empty.YRotation = empty.ZRotation =
        "";
    empty.UseDTP = empty.UseTMProjection = empty.UseLCCProjection = false;
    const auto block = GeodesySessionBlock(empty, kMorning);
    // Block indices: 0 is the session stamp, 8 "Use DTP", 9 the rotations, 14 "Use TM", 19 "Use
    // LCC", and 25 the closing blank line.
    ASSERT_EQ(block.size(), 26u);
    // The ", " separators stay even when all three rotation values are empty.
    EXPECT_EQ(block[9], "X/Y/Z Rotation: , , ");
    EXPECT_EQ(block[8], "Use DTP: No");
    EXPECT_EQ(block[14], "Use TM: No");
    EXPECT_EQ(block[19], "Use LCC: No");
}

// The next day's path names a different file, so that file starts with its own header. At 29 lines
// it holds no trace of the earlier day's block.
TEST(GeodesyLog, AfterMidnightANewFileWithItsHeader) {
    phxtest::TempHome home;
    ASSERT_TRUE(AppendGeodesySessionLog(GeodesyLogPath(home.home(), kMorning), Saved(), kMorning));
    const platform::DateTime next{2026, 12, 11, 0, 0, 1, 0};
    const std::string path = GeodesyLogPath(home.home(), next);
    ASSERT_TRUE(AppendGeodesySessionLog(path, Saved(), next));
    const std::string text = phxtest::ReadAll(path);
    // rfind with position 0 matches only at the start, so this asserts a prefix.
    EXPECT_EQ(text.rfind("GEODETIC PARAMETERS LOG - 2026-12-11\r\n", 0), 0u);
    EXPECT_EQ(platform::SplitLines(text).size(), 29u);
}

TEST(GeodesyLog, ExistingBytesAndEncodingKept) {
    phxtest::TempHome home;
    const std::string path = home.home() + "g.txt";
    // A byte order mark and an unended last line stay; the block follows.
    phxtest::WriteAll(path, "\xEF\xBB\xBFold \xC5\x9F");
    ASSERT_TRUE(AppendGeodesySessionLog(path, Saved(), kMorning));
    std::string text = phxtest::ReadAll(path);
    // The unended last line gets a CRLF before the block. No header is written because the file
    // already existed.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFold \xC5\x9F\r\n=== SESSION START", 0), 0u);
    // A Windows code page file gets its block in that code page.
    phxtest::WriteAll(path, "eski \xFE\r\n");
    DeviceSettingsValues v = Saved();
    v.NameOfDatum = "\xC5\x9E";  // a Turkish capital S with cedilla in UTF-8
    ASSERT_TRUE(AppendGeodesySessionLog(path, v, kMorning));
    text = phxtest::ReadAll(path);
    // The datum arrives as two UTF-8 bytes and is written as one byte in the file's code page.
    EXPECT_NE(text.find("Name of Datum: \xDE\r\n"), std::string::npos);
    EXPECT_EQ(text.rfind("eski \xFE\r\n", 0), 0u);
}

TEST(GeodesyLog, FailureLeavesTheFileAndSaysWhy) {
    phxtest::TempHome home;
    std::string why;
    // The parent directory does not exist, so nothing can be created, and the reason must not be
    // empty.
    EXPECT_FALSE(AppendGeodesySessionLog(home.home() + "missing/g.txt", Saved(), kMorning, &why));
    EXPECT_FALSE(why.empty());
}

// A record far larger than a day's blocks (here a sparse one of 8 GB, which
// takes no room on the disk) is refused before a byte is read, so nothing of
// its stated size is ever allocated, and it is left as it was.
TEST(GeodesyLog, AFileFarBeyondADaysRecordIsRefusedUnread) {
    phxtest::TempHome home;
    const std::string path = home.home() + "g.txt";
    phxtest::WriteAll(path, "old\r\n");
    // Extends the file to 8 GiB as a sparse file, so no disk space is taken.
    ASSERT_EQ(::truncate(path.c_str(), off_t{8} << 30), 0);
    std::string why;
    EXPECT_FALSE(AppendGeodesySessionLog(path, Saved(), kMorning, &why));
    EXPECT_EQ(why, "cannot read: larger than 16 MB");
    // The size is unchanged, so the refusal appended nothing.
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{8} << 30);
}

}  // namespace
