// The device settings in the settings file: the save's keys, the summary
// only once they are on the disk, the lock written last, the one write of a
// save and its bytes, a file that cannot be written, a lost summary, the
// summary lines, the display values and the screenshot timer.
#include "devices/DeviceSettingsFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>

#include "platform/IniFile.h"
#include "tests/support/Renames.h"
#include "tests/support/TempHome.h"

namespace {

using phxtest::RenamesOnto;

// The two serial blocks differ in every one of their eleven fields, so a value written to the
// wrong section or the wrong key shows up. The non-ASCII datum name has to survive the round trip
// through the file.
DeviceSettingsValues Sample() {
    DeviceSettingsValues v;
    v.Gnss = {"COM3", "115200", "8", "1", "None", "Normal", "5", "True", "False", "True", "True"};
    v.Sensor = {"COM4", "4800", "7", "2", "Odd", "Idle", "10", "False", "True", "False", "False"};
    v.SensorEnabled = false;
    v.SBESMessage = "NMEA DPT";
    v.SBESFormat = "%*6s,%lf";
    v.GyroEnabled = false;
    v.SemiMajorAxis = "6378137";
    v.Flattening = "0.00335281066474748";
    v.CentralMeridian = "33";
    v.ReferenceLatitude = "0";
    v.ScaleFactor = "1";
    v.FalseEasting = "500000";
    v.FalseNorthing = "0";
    v.NameOfDatum = "İzmir";
    v.UseLCCProjection = true;
    v.UseTMProjection = false;
    v.GridColor = 1193046;
    v.GridSpacingX = "25";
    v.ScreenshotInterval = "300";
    return v;
}

}  // namespace

TEST(DeviceSettingsFile, SaveWritesEveryKeyAndTheLockLast) {
    phxtest::TempHome home;
    const std::string path = home.appData() + "PlovanHX.ini";
    platform::IniFile ini(path);
    // A manual-lock value is written first, so the later read can show that the save leaves that
    // key alone.
    ini.WriteString("LOCK SETTINGS", "Settings Locked (true/false)", "maybe");
    std::vector<std::string> summary;
    std::vector<std::string> diskAtSummary;
    const DeviceSettingsSave result =
        SaveDeviceSettings(ini, Sample(), true, [&](const std::vector<std::string>& lines) {
            summary.insert(summary.end(), lines.begin(), lines.end());
            diskAtSummary.push_back(phxtest::ReadAll(path));
            return true;
        });
    ASSERT_EQ(result, DeviceSettingsSave::Saved);
    ASSERT_EQ(summary.size(), 7u);
    // "SETTINGS SAVED" is written only once the whole save, the lock last,
    // is on the disk.
    for (const std::string& disk : diskAtSummary) {
        EXPECT_NE(disk.find("GridColor=1193046\r\n"), std::string::npos);
        EXPECT_NE(disk.find("Lock Settings=1\r\n"), std::string::npos);
    }

    // After the cached models are dropped, the reads below come from the file as written.
    platform::IniFile::DropCachedModels();
    const platform::IniFile back(path);
    // Each GNSS key is paired with the Sample value in field order, so a shifted field fails on
    // its own key.
    const std::pair<const char*, const char*> gnss[] = {
        {"Port No", "COM3"},   {"Baud Rate", "115200"}, {"Data Width", "8"},   {"Stop Bits", "1"},
        {"Parity", "None"},    {"Priority", "Normal"},  {"Delay", "5"},        {"NMEA LOG", "True"},
        {"Log Time", "False"}, {"Enable DTR", "True"},  {"Enable RTS", "True"}};
    for (const auto& [key, value] : gnss)
        EXPECT_EQ(back.ReadString("GPS1 COMUNICATION SETTINGS", key, "?"), value) << key;
    EXPECT_EQ(back.ReadString("SENSOR COMUNICATION SETTINGS", "Port No", "?"), "COM4");
    EXPECT_EQ(back.ReadString("SENSOR COMUNICATION SETTINGS", "Parity", "?"), "Odd");
    // The fallback of 7 in these reads tells a missing key apart from a written 0.
    EXPECT_EQ(back.ReadInteger("SENSOR COMUNICATION SETTINGS", "Sensor Enabled", 7), 0);
    EXPECT_EQ(back.ReadString("SENSOR COMUNICATION SETTINGS", "eSBESFormat", "?"), "%*6s,%lf");
    EXPECT_EQ(back.ReadInteger("GYRO", "Gyro Enabled", 7), 0);
    // The key is named InverseFlattening, yet it holds the Flattening text exactly as given.
    EXPECT_EQ(back.ReadString("GEODETIC_PARAMETERS", "InverseFlattening", "?"),
              "0.00335281066474748");
    EXPECT_EQ(back.ReadString("GEODETIC_PARAMETERS", "Name of Datum", "?"), "İzmir");
    EXPECT_EQ(back.ReadInteger("GEODETIC_PARAMETERS", "Use Projection", 7), 0);
    EXPECT_EQ(back.ReadInteger("GEODETIC_PARAMETERS", "cbUseLCCProjection", 7), 1);
    EXPECT_EQ(back.ReadInteger("GRID_SETTINGS", "GridColor", 0), 1193046);
    EXPECT_EQ(back.ReadString("GRID_SETTINGS", "GridSpacingX", "?"), "25");
    // Sample never sets DepthColor, yet the save writes 0x800000 for it.
    EXPECT_EQ(back.ReadInteger("OVERLAY_SETTINGS", "DepthColor", 0), 0x800000);
    EXPECT_EQ(back.ReadInteger("SCREENSHOT", "Interval", 0), 300);
    EXPECT_EQ(back.ReadInteger("LOCK SETTINGS", "Lock Settings", 7), 1);
    // The manual key is the surveyor's: never written.
    EXPECT_EQ(back.ReadString("LOCK SETTINGS", "Settings Locked (true/false)", "?"), "maybe");
    // The writer's own spelling with its trailing blanks.
    EXPECT_NE(phxtest::ReadAll(path).find("Port No         =COM4"), std::string::npos);
}

TEST(DeviceSettingsFile, ScreenshotKeyOnlyWhenAsked) {
    phxtest::TempHome home;
    platform::IniFile ini(home.appData() + "PlovanHX.ini");
    // Interval is seeded with 0 so the first save, with the screenshot flag false, can be seen to
    // leave it untouched.
    ini.WriteString("SCREENSHOT", "Interval", "0");
    DeviceSettingsValues v = Sample();
    // A null summary callback is accepted, and the save still reports Saved.
    ASSERT_EQ(SaveDeviceSettings(ini, v, false, nullptr), DeviceSettingsSave::Saved);
    EXPECT_EQ(ini.ReadString("SCREENSHOT", "Interval", "?"), "0");
    // An interval that is not a number is saved as the default 60 instead of the text.
    v.ScreenshotInterval = "abc";
    ASSERT_EQ(SaveDeviceSettings(ini, v, true, nullptr), DeviceSettingsSave::Saved);
    EXPECT_EQ(ini.ReadString("SCREENSHOT", "Interval", "?"), "60");
}

TEST(DeviceSettingsFile, AFileThatCannotBeWrittenFailsTheSave) {
    phxtest::TempHome home;
    const std::string path = home.appData() + "PlovanHX.ini";
    std::filesystem::create_directories(path);  // a folder where the file should be
    platform::IniFile ini(path);
    int lines = 0;
    // The callback only counts calls. A save whose keys never reached the disk must not offer a
    // summary at all.
    EXPECT_EQ(SaveDeviceSettings(ini, Sample(), true,
                                 [&](const std::vector<std::string>&) {
                                     ++lines;
                                     return true;
                                 }),
              DeviceSettingsSave::SettingsNotWritten);
    EXPECT_EQ(lines, 0);
}

// The save is one write of the file, and its bytes are those of the same
// keys written one by one, over a file that already holds some of them in
// other spellings, other sections and a comment.
TEST(DeviceSettingsFile, OneSaveIsOneWriteWithTheBytesOfKeyByKey) {
    phxtest::TempHome home;
    // The start file holds a comment line, the grid colour under a lower-case key with blanks
    // around the equals sign, a key the save does not own, the manual lock and an old port. Both
    // ways of saving must merge into this same existing text.
    const std::string start =
        "; kept\r\n[GRID_SETTINGS]\r\ngridcolor = 5\r\nOther=x\r\n[LOCK SETTINGS]\r\n"
        "Settings Locked (true/false)=false\r\n[GPS1 COMUNICATION SETTINGS]\r\nPort No=COM1\r\n";
    const std::string folder = home.appData();
    phxtest::WriteAll(folder + "batched.ini", start);
    phxtest::WriteAll(folder + "keybykey.ini", start);

    platform::IniFile batched(folder + "batched.ini");
    // RenamesOnto counts how often a file is renamed onto the given name while the lambda runs.
    // The batched save must replace the file exactly once. WriteDeviceSettings, which writes key
    // by key, replaces it more than 60 times.
    EXPECT_EQ(RenamesOnto(folder, "batched.ini",
                          [&] {
                              EXPECT_EQ(SaveDeviceSettings(batched, Sample(), true, nullptr),
                                        DeviceSettingsSave::Saved);
                          }),
              1);
    platform::IniFile keyByKey(folder + "keybykey.ini");
    EXPECT_GT(RenamesOnto(folder, "keybykey.ini",
                          [&] { EXPECT_TRUE(WriteDeviceSettings(keyByKey, Sample(), true)); }),
              60);
    EXPECT_EQ(phxtest::ReadAll(folder + "batched.ini"), phxtest::ReadAll(folder + "keybykey.ini"));
}

// A summary that cannot be written leaves the file saying unlocked; the keys
// themselves stay saved.
TEST(DeviceSettingsFile, ALostSummaryLineLeavesTheSettingsUnlocked) {
    phxtest::TempHome home;
    const std::string path = home.appData() + "PlovanHX.ini";
    platform::IniFile ini(path);
    std::vector<std::string> offered;
    // Returning false reports the summary as lost, and the whole list arrives in the one call.
    EXPECT_EQ(SaveDeviceSettings(ini, Sample(), true,
                                 [&](const std::vector<std::string>& lines) {
                                     offered.insert(offered.end(), lines.begin(), lines.end());
                                     return false;
                                 }),
              DeviceSettingsSave::SummaryNotWritten);
    EXPECT_EQ(offered.size(), 7u);  // offered whole, never line by line
    platform::IniFile::DropCachedModels();
    const platform::IniFile back(path);
    EXPECT_EQ(back.ReadInteger("LOCK SETTINGS", "Lock Settings", 7), 0);
    EXPECT_EQ(back.ReadString("GPS1 COMUNICATION SETTINGS", "Port No", "?"), "COM3");
}

TEST(DeviceSettingsFile, SummaryLines) {
    DeviceSettingsValues v = Sample();
    // Both standard parallels are cleared, so the LCC line shows nothing after their equals signs.
    v.LCCSP1.clear();
    v.LCCSP2.clear();
    // There are seven lines: a header, GPS, sensor, datum, TM, LCC and a closing rule. The sensor
    // flag prints as Yes or No, and the LCC flag as Enabled or Disabled.
    const auto lines = SettingsSummaryLines(v);
    const std::array<std::string, 7> expected = {"=== SETTINGS SAVED ===",
                                                 "GPS: Port=COM3, Baud=115200",
                                                 "Sensor: Port=COM4, Baud=4800, Enabled=No",
                                                 "Datum: İzmir, DTP=Yes",
                                                 "TM: CM=33, RefLat=0, SF=1, FE=500000, FN=0",
                                                 "LCC: Enabled, SP1=, SP2=",
                                                 "======================"};
    EXPECT_EQ(lines, expected);
    v.UseLCCProjection = false;
    v.SensorEnabled = true;
    EXPECT_EQ(SettingsSummaryLines(v)[5], "LCC: Disabled, SP1=, SP2=");
    EXPECT_EQ(SettingsSummaryLines(v)[2], "Sensor: Port=COM4, Baud=4800, Enabled=Yes");
}

TEST(DeviceSettingsFile, DisplayValuesFallBackToTheirDefaults) {
    DeviceSettingsValues v;
    v.GridSpacingX = "x";
    v.GridSpacingY = "25";
    v.DepthLabelSpacing = "";
    v.DepthLabelFontSize = "big";
    v.EventLabelFontSize = "";
    v.OverlayFontSize = "abc";
    v.AutoGrid = true;
    DisplayValues d;
    // Both fields start at 1, so a value left untouched would show. Each unreadable or empty text
    // takes its own default: 100 for the x spacing, 10 for the label spacing, and 12, 24 and 40
    // for the three font sizes. The valid "25" is read as 25.
    d.GridSpacingXSetting = d.DepthLabelSpacing = 1;
    ApplyDisplayValues(v, d);
    EXPECT_EQ(d.GridSpacingXSetting, 100.0);
    EXPECT_EQ(d.GridSpacingYSetting, 25.0);
    EXPECT_EQ(d.DepthLabelSpacing, 10.0);
    EXPECT_EQ(d.DepthLabelFontSize, 12);
    EXPECT_EQ(d.EventLabelFontSize, 24);
    EXPECT_EQ(d.OverlayFontSize, 40);
    EXPECT_TRUE(d.AutoGridSetting);
    EXPECT_EQ(d.DepthLabelFontName, "Arial");
}

TEST(DeviceSettingsFile, ScreenshotTimer) {
    struct Row {
        const char* text;
        bool enabled;
        int intervalMs;
    };
    // 60 seconds gives 60000 ms. Zero or a negative turns the timer off, and text falls back to 60
    // seconds. 3000000 seconds would be 3000000000 ms, past INT_MAX at 2147483647, so the interval
    // stays at INT_MAX.
    const Row rows[] = {{"60", true, 60000},
                        {"0", false, 0},
                        {"-5", false, 0},
                        {"abc", true, 60000},
                        {"1", true, 1000},
                        // n x 1000 would overflow an int.
                        {"3000000", true, INT_MAX}};
    for (const Row& row : rows) {
        const ScreenshotTimerSetting s = ScreenshotTimerFor(row.text);
        EXPECT_EQ(s.enabled, row.enabled) << row.text;
        EXPECT_EQ(s.intervalMs, row.intervalMs) << row.text;
    }
}

TEST(DeviceSettingsFile, ColoursAndTheManualLock) {
    phxtest::TempHome home;
    platform::IniFile ini(home.appData() + "PlovanHX.ini");
    // Colours are read only from 0 to 16777215. 16777216 is one past 24 bits, and it, a negative,
    // a word and an empty text all give the fallback 7. A missing key gives whatever fallback is
    // passed.
    const std::pair<const char*, uint32_t> rows[] = {{"1193046", 1193046},
                                                     {"16777215", 0xFFFFFF},
                                                     {"16777216", 7},
                                                     {"-1", 7},
                                                     {"red", 7},
                                                     {"", 7},
                                                     {"0", 0}};
    for (const auto& [stored, expected] : rows) {
        ini.WriteString("S", "C", stored);
        EXPECT_EQ(ReadColor(ini, "S", "C", 7), expected) << stored;
    }
    EXPECT_EQ(ReadColor(ini, "S", "missing", 9), 9u);
    // Only the exact lower-case words count: a capitalised True, an empty text and 1 all give no
    // value.
    EXPECT_EQ(ManualLockFromText("true"), true);
    EXPECT_EQ(ManualLockFromText("false"), false);
    EXPECT_EQ(ManualLockFromText("True"), std::nullopt);
    EXPECT_EQ(ManualLockFromText(""), std::nullopt);
    EXPECT_EQ(ManualLockFromText("1"), std::nullopt);
}
