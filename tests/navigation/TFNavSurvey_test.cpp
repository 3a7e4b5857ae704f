// Realtime start and stop and the survey handlers of the main window, with
// the real device settings window offscreen and both ports on
// pseudo-terminals linked as COM3 (GNSS) and COM4 (echo sounder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "canvas/PlovanCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "devices/ui/TFGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/EchogramTick.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TFNav.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/support/GeodeticEdits.h"
#include "tests/support/Nmea.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/Pty.h"
#include "tests/support/TempHome.h"
#include "tests/support/Utm35Settings.h"

namespace {

namespace fs = std::filesystem;

using phxtest::Nmea;

// Writes one port's section into the settings file, pairing each key of kPortKeys with the value
// at the same index: the port name, 9600, 8, 1, None, Normal, 10, True and then three False.
void StorePort(const char* section, const char* port, bool sensor) {
    platform::IniFile ini(SettingsFilePath());
    const char* values[] = {port, "9600", "8",     "1",     "None", "Normal",
                            "10", "True", "False", "False", "False"};
    for (size_t i = 0; i < kPortKeys.size(); ++i) {
        std::string key(kPortKeys[i]);
        // Only the first key, the port name, gets a trailing space, and only in the sensor
        // section; every other key is written exactly as kPortKeys spells it.
        if (i == 0 && sensor) key += ' ';
        ini.WriteString(section, key, values[i]);
    }
}

// Each test gets a temporary home and two pseudo-terminals linked as COM3 and COM4, with both
// ports and the sounder format already in the settings file; Create must be called before any test
// touches nav or FGPS.
class TFNavSurvey : public ::testing::Test {
  protected:
    phxtest::TempHome home;
    std::unique_ptr<phxtest::Pty> gnssPty, sounderPty;
    std::unique_ptr<TFNav> nav;
    // Every message the window sends through Links.Message, in the order sent, whether or not it
    // was shown on screen; Said and the per-test counters search this list.
    std::vector<std::pair<std::string, bool>> messages;  // text, shown

    // The survey state is reset and the day paths are set before the ports are linked and written,
    // so each test starts from an empty survey with fresh paths.
    void SetUp() override {
        ResetSurveyState();
        InitDayPaths();
        gnssPty = std::make_unique<phxtest::Pty>();
        sounderPty = std::make_unique<phxtest::Pty>();
        gnssPty->LinkAsCom(3);
        sounderPty->LinkAsCom(4);
        StorePort("GPS1 COMUNICATION SETTINGS", "COM3", false);
        StorePort("SENSOR COMUNICATION SETTINGS", "COM4", true);
        // This second IniFile adds the sounder keys after StorePort's own IniFile has gone out of
        // scope; the key "Sensor Enabled     " is written with its padding spaces as shown.
        platform::IniFile ini(SettingsFilePath());
        ini.WriteString("SENSOR COMUNICATION SETTINGS", "Sensor Enabled     ", "1");
        ini.WriteString("SENSOR COMUNICATION SETTINGS", "cSBESMessage", "NMEA DPT");
        // The format skips the six-character talker field and reads the number after the comma; a
        // line "$SDDPT,12.5,0.0" gives the depth 12.5 that the first test finds in its CSV row.
        ini.WriteString("SENSOR COMUNICATION SETTINGS", "eSBESFormat", "%*6s,%lf");
        ini.WriteString("GEODETIC_PARAMETERS", "SemiMajorAxis", "6378137");
        // Called after all writes and before Create builds the window, here and again in the
        // refused-settings test.
        platform::IniFile::DropCachedModels();
    }
    // A test that leaves realtime running is stopped through the same handler, so the ports and
    // files close first; FGPS is deleted before nav is reset because its host callbacks read nav's
    // members.
    void TearDown() override {
        if (nav && g_Survey.RealtimeRunning) nav->bRealtimeClick();
        delete FGPS;
        FGPS = nullptr;
        nav.reset();
        ResetSurveyState();
    }

    void Create() {
        // The window must exist and FNav must point at it before TFGPS is built, since the host
        // callbacks reach through nav each time they are called.
        nav = std::make_unique<TFNav>();
        FNav = nav.get();
        TFGPSHost host;
        host.Canvas = [this] { return nav->fcad; };
        host.GnssReader = [this] { return nav->ZGPS1; };
        host.SensorReader = [this] { return nav->ZSENSOR; };
        host.EchoRawSentences = [this] { return nav->FEchoRawSentences; };
        host.SetEchoRawSentences = [this](bool on) { nav->FEchoRawSentences = on; };
        FGPS = new TFGPS(host);
        // Links are set after both windows exist; each message is copied into messages with its
        // show flag.
        nav->Links.Message = [this](const QString& t, bool show) {
            messages.emplace_back(t.toStdString(), show);
        };
        // Fixed offsets for every Start: the first value becomes g_Survey.TransducerDraft (0.5),
        // and 1500 and 0.5 appear in the CSV row as 1500.00,0.50.
        nav->Links.Offsets = [] { return OffsetsCopy{0.5, 1500, 1.5, 0.2}; };
        // The shallow limit is 1.0, so a 0.2 line is shallow and turns the canvas red, while 5.0
        // and 13.00 are not.
        nav->Links.DepthAlert = [] { return std::optional<double>(1.0); };
    }
    // WGS 84 in UTM zone 32, where the fixes below lie.
    void TypeUtm32() {
        // Starts from the zone 35 settings and changes only the central meridian, to 9 degrees,
        // the centre of the 6-to-12-degree span of UTM zone 32.
        DeviceSettingsValues v = phxtest::Utm35Settings();
        v.CentralMeridian = "9";
        phxtest::TypeGeodeticSet(*FGPS, v);
    }
    // An RTK fix at 48.1173 N 11.516667 E (UTM 32: E 687299.58, N 5332401.25),
    // handled.
    void Fix() {
        // LastFixTick is cleared first, and the wait relies on GnssLatitude still being 0. In the
        // sentence, 4807.038 N is 48 degrees 7.038 minutes, which is 48.1173, and 01131.000 E is
        // 11 degrees 31 minutes, which is 11.516667. Fix quality 4 is RTK fixed.
        g_Survey.LastFixTick = 0;
        gnssPty->Write(Nmea("$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,"));
        ASSERT_TRUE(phxtest::PumpEventsUntil([] { return g_Survey.GnssLatitude != 0; }, 3000));
    }

    // Each call reads the whole file again, so the wait predicates see rows as they are written.
    std::string Csv() const { return phxtest::ReadAll(g_CoordinatesCsvPath); }
    static std::string Events() { return phxtest::ReadAll(EventLogPath()); }
    // Also matches messages that were not shown; the per-test counters filter on the flag where
    // that matters.
    bool Said(const std::string& part) const {
        for (const auto& [text, shown] : messages)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }
};

// One Start opens both ports, arms the echogram timer and flips the button. A fix followed by a
// depth line then yields exactly one CSV row, and Stop logs its events after Start's.
TEST_F(TFNavSurvey, StartDepthRowsAndStopInOrder) {
    Create();
    nav->bRealtimeClick();
    ASSERT_TRUE(g_Survey.RealtimeRunning);
    EXPECT_EQ(nav->bRealtime->text(), "Stop");
    EXPECT_TRUE(nav->ZGPS1->FOpen);
    EXPECT_TRUE(nav->ZSENSOR->FOpen);
    EXPECT_TRUE(nav->tEchogram->isActive());
    EXPECT_TRUE(nav->bRealtime->isChecked());  // down with the GNSS connect
    EXPECT_TRUE(Said("ZSENSOR Open called on port: COM4"));
    // Start took the offsets copies from the window.
    EXPECT_DOUBLE_EQ(g_Survey.TransducerDraft, 0.5);

    // A fix, then a depth line: one CSV row with its GNSS columns.
    gnssPty->Write(Nmea("$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,"));
    // The row carries 47.40, which is the GGA altitude 12.3 plus the geoid separation 35.1, and
    // RtkTide is expected to equal the row's last column, 45.90.
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return g_Survey.GnssLatitude != 0; }, 3000));
    EXPECT_NEAR(g_Survey.RtkTide, 45.9, 1e-9);
    sounderPty->Write("$SDDPT,12.5,0.0\r\n");
    // The predicate finds the first CRLF, then looks for another starting two characters past it;
    // this holds once the header line and one data row are present.
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find("\r\n", Csv().find("\r\n") + 2) != std::string::npos; }, 3000));
    const std::string csv = Csv();
    // rfind with position 0 only matches at the start, so this checks that the header is the
    // file's first line.
    EXPECT_EQ(csv.rfind(std::string(kRawCsvHeader) + "\r\n", 0), 0u);
    // The set of the settings (a semi-major axis alone) is refused: no grid
    // position, so easting and northing stay empty.
    EXPECT_NE(csv.find(",48.1173000000,11.5166666667,,,-12.80,0.20,13.00,0.00,12.5,0,"
                       "NMEA DPT,1500.00,0.50,4,47.40,0.20,45.90\r\n"),
              std::string::npos)
        << csv;
    EXPECT_EQ(g_RawCsvHeader, kRawCsvHeader);
    // No projected position yet: no XYZ row.
    EXPECT_FALSE(fs::exists(g_XyzDir + g_SessionDate + " Simple XYZ.csv"));
    // The shallow alert is not hit: 13.00 > 1.0.

    nav->bRealtimeClick();
    EXPECT_FALSE(g_Survey.RealtimeRunning);
    EXPECT_EQ(nav->bRealtime->text(), "Start");
    EXPECT_FALSE(nav->bRealtime->isChecked());
    // A missing entry gives npos, the largest value. With stopped asserted present, each chain of
    // comparisons below fails whenever any of the other three entries is absent.
    const std::string events = Events();
    const size_t connected = events.find("Connected to GPS on COM3");
    const size_t started = events.find("Realtime STARTED");
    const size_t disconnected = events.find("Disconnected from GPS on COM3");
    const size_t stopped = events.find("Realtime STOPPED");
    ASSERT_NE(stopped, std::string::npos) << events;
    EXPECT_LT(connected, started);
    EXPECT_LT(started, disconnected);
    EXPECT_LT(disconnected, stopped);
    // Both port logs hold their lines; the geodesy record one block.
    EXPECT_NE(phxtest::ReadAll(g_LogDir + DateStamp() + " PHX_SBES_V3.log").find("$SDDPT,12.5"),
              std::string::npos);
    // The geodesy record is written by Start itself; the fix and the depth line do not produce it.
    const std::string geodesy = phxtest::ReadAll(g_LogDir + DateStamp() + " Geodesy.txt");
    EXPECT_NE(geodesy.find("Semi-Major Axis: 6378137\r\n"), std::string::npos);
}

// Uses the button's own click rather than the handler. The checked state must follow the GNSS
// connection, so with COM3 unlinked the button stays unchecked even though realtime runs.
TEST_F(TFNavSurvey, ClickNeverTogglesTheDownState) {
    Create();
    // Removing this path unlinks COM3, so the GNSS port cannot open.
    fs::remove(home.appData() + "Plovan/PHX/ports/COM3");  // a GNSS port that does not open
    // Leftovers from a previous session, which Start must replace with the no-fix status.
    g_Survey.FixQuality = 4;  // the last session's
    g_Survey.PositionStatusText = "RTK Fix | Spd: 4.2 kn";
    nav->bRealtime->click();
    EXPECT_TRUE(g_Survey.RealtimeRunning);
    EXPECT_FALSE(nav->bRealtime->isChecked());
    // The position box says no fix rather than the last session's.
    EXPECT_EQ(g_Survey.FixQuality, 0);
    EXPECT_EQ(g_Survey.PositionStatusText.rfind("No Fix | Spd: --- kn | SV: --- | Ant: --- m", 0),
              0u)
        << g_Survey.PositionStatusText;
    // The failure is said and logged; realtime still starts.
    EXPECT_TRUE(Said("GPS port COM3 could not be opened: "));
    const std::string events = Events();
    EXPECT_NE(events.find("GPS port COM3 could not be opened: "), std::string::npos);
    // The open failure is logged before "Realtime STARTED", so it is reported during Start rather
    // than after it.
    EXPECT_LT(events.find("could not be opened"), events.find("Realtime STARTED"));
    nav->bRealtime->click();
    EXPECT_FALSE(g_Survey.RealtimeRunning);
}

// A blank baud rate (key 1, which StorePort set to 9600) makes the GNSS settings refused. Start
// must then end before opening either port, logging STARTED or writing a geodesy record.
TEST_F(TFNavSurvey, RefusedPortSettingsEndStartBeforeAnyRecord) {
    {
        platform::IniFile ini(SettingsFilePath());
        ini.WriteString("GPS1 COMUNICATION SETTINGS", std::string(kPortKeys[1]), "");
    }
    platform::IniFile::DropCachedModels();
    Create();
    nav->bRealtimeClick();
    EXPECT_FALSE(g_Survey.RealtimeRunning);
    EXPECT_FALSE(nav->ZGPS1->FOpen);
    EXPECT_FALSE(nav->ZSENSOR->FOpen);
    EXPECT_EQ(nav->bRealtime->text(), "Start");
    EXPECT_EQ(Events().find("Realtime STARTED"), std::string::npos);
    // No geodesy record tells of a survey that never started.
    EXPECT_FALSE(fs::exists(g_LogDir + DateStamp() + " Geodesy.txt"));
}

TEST_F(TFNavSurvey, SounderPortHeldByAnotherReaderIsSaid) {
    Create();
    // A second reader opens COM4 first. The sounder open then fails, yet Start still arms the
    // echogram watchdog.
    TPlovanSerialGPS other;
    other.FPortNumber = 4;
    other.Open();
    ASSERT_TRUE(other.FOpen);
    nav->bRealtimeClick();
    EXPECT_TRUE(Said("ZSENSOR Open failed: "));
    EXPECT_NE(Events().find("Sensor port COM4 could not be opened"), std::string::npos);
    EXPECT_TRUE(nav->tEchogram->isActive());  // the watchdog is armed all the same
    other.Close();
}

TEST_F(TFNavSurvey, UnpluggedDevicesAreSaidOnceAndComeBackWithoutStop) {
    Create();
    // Reopen attempts every 50 ms fit many tries into the 3000 ms waits.
    nav->ZGPS1->FReopenInterval = 50;
    nav->ZSENSOR->FReopenInterval = 50;
    nav->bRealtimeClick();
    ASSERT_TRUE(nav->ZGPS1->FOpen && nav->ZSENSOR->FOpen);
    // Counts only messages that were shown on screen, so log-only repeats do not count.
    auto count = [this](const std::string& part) {
        return std::count_if(messages.begin(), messages.end(), [&](const auto& m) {
            return m.first.find(part) != std::string::npos && m.second;
        });
    };
    // Only the decimal minutes vary: "538" gives 48 + 7.538 / 60, which is about 48.125633, so a
    // fresh fix can be told apart from the first one at 48.1173.
    auto fix = [](const char* minutes) {
        return Nmea(std::string("$GPGGA,123519,4807.") + minutes +
                    ",N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,");
    };
    gnssPty->Write(fix("038"));
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return g_Survey.GnssLatitude != 0; }, 3000));

    // Both devices go away: each is said at once, once, on screen and in the log.
    gnssPty->CloseMaster();
    sounderPty->CloseMaster();
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [&] { return count("GPS port COM3 lost: ") == 1 && count("Sensor port COM4 lost: ") == 1; },
        3000));
    EXPECT_FALSE(nav->tMap->isActive());
    EXPECT_TRUE(nav->ZGPS1->PortLost());
    // The status bar says the later of the two, whichever reader noticed last.
    const std::string panel = nav->sStatusBar->PanelText(5).toStdString();
    EXPECT_TRUE(panel.rfind("Sensor port COM4 lost: ", 0) == 0 ||
                panel.rfind("GPS port COM3 lost: ", 0) == 0)
        << panel;
    // 300 ms more is six reopen intervals, and the two loss messages must still not repeat.
    phxtest::PumpEventsFor(300);
    EXPECT_EQ(count(" lost: "), 2);
    // The sounder watchdog's time-out shows the silence without saying it again.
    g_Survey.LastSensorTick = platform::TickCount() - kSensorSilenceMs - 1;
    nav->tEchogramTimer();
    EXPECT_TRUE(g_Survey.SensorTimedOut);
    EXPECT_EQ(count("Sensor TimeOut."), 0);

    // They come back under their names: lines flow again without Stop and
    // Start, and each is said back with its first line.
    gnssPty = std::make_unique<phxtest::Pty>();
    sounderPty = std::make_unique<phxtest::Pty>();
    gnssPty->LinkAsCom(3);
    sounderPty->LinkAsCom(4);
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [&] { return !nav->ZGPS1->PortLost() && !nav->ZSENSOR->PortLost(); }, 3000));
    EXPECT_EQ(count(" reopened"), 0);
    gnssPty->Write(fix("538"));
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [] { return std::abs(g_Survey.GnssLatitude - (48 + 7.538 / 60)) < 1e-9; }, 3000));
    sounderPty->Write("$SDDPT,7.5,0.0\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find(",7.5,0,NMEA DPT,") != std::string::npos; }, 3000))
        << Csv();
    EXPECT_EQ(count("GPS port COM3 reopened"), 1);
    EXPECT_EQ(count("Sensor port COM4 reopened"), 1);
    EXPECT_TRUE(g_Survey.RealtimeRunning);
    const std::string events = Events();
    EXPECT_LT(events.find("GPS port COM3 lost: "), events.find("GPS port COM3 reopened"));
    EXPECT_NE(events.find("Sensor port COM4 reopened"), std::string::npos);
    // The reopen happens without going through Stop, so no disconnect entry is logged.
    EXPECT_EQ(events.find("Disconnected from GPS"), std::string::npos);
}

TEST_F(TFNavSurvey, GeodesyRecordsOutliveAVanishedFolderAndAnOutage) {
    Create();
    const std::string record = g_LogDir + DateStamp() + " Geodesy.txt";
    // Counts the session headers; each search restarts one character past the previous match.
    auto blocks = [&] {
        const std::string text = phxtest::ReadAll(record);
        size_t n = 0;
        for (size_t at = text.find("=== SESSION START"); at != std::string::npos;
             at = text.find("=== SESSION START", at + 1))
            ++n;
        return n;
    };
    nav->bRealtimeClick();
    nav->bRealtimeClick();
    // The day folder goes between two runs: the second Start makes it again.
    fs::remove_all(g_DayDir);
    nav->bRealtimeClick();
    nav->bRealtimeClick();
    EXPECT_EQ(blocks(), 1u);
    EXPECT_FALSE(Said("Geodesy records"));

    // A folder in the record's place: two Starts, one report, both blocks held.
    fs::remove(record);
    fs::create_directories(record);
    for (int i = 0; i < 2; ++i) {
        nav->bRealtimeClick();
        nav->bRealtimeClick();
    }
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const auto& m) {
                                return m.first.rfind("Geodesy records cannot be written to ", 0) ==
                                       0;
                            }),
              1);
    fs::remove(record);
    // A single click leaves realtime running for TearDown to stop; the two held blocks plus the
    // new one make 3.
    nav->bRealtimeClick();
    EXPECT_EQ(blocks(), 3u);
    EXPECT_TRUE(Said(" Geodesy.txt: 3 held written, 0 lost."));
}

TEST_F(TFNavSurvey, CorruptAndRefusedLinesGoOnWithOneMessage) {
    Create();
    nav->bRealtimeClick();
    // The "*00" checksum makes the first line corrupt, so it is dropped; the next line's 2.0 is
    // written as 2.
    sounderPty->Write("$SDDPT,12.5*00\r\n$SDDPT,2.0\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find(",2,0,NMEA DPT,") != std::string::npos; }, 3000));
    EXPECT_EQ(Csv().find(",12.5,"), std::string::npos);
    // A refused format: a failed parse, its reason once.
    FGPS->eSBESFormat->setText("%*6s,%x");
    sounderPty->Write("$SDDPT,3.0\r\n$SDDPT,4.0\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return Said("format is refused"); }, 3000));
    // The predicate is never true, so this simply pumps events for 300 ms to let the second line
    // be handled; the result is ignored.
    phxtest::PumpEventsUntil([] { return false; }, 300);
    size_t refused = 0;
    for (const auto& [text, shown] : messages)
        if (text.find("format is refused") != std::string::npos) ++refused;
    EXPECT_EQ(refused, 1u);
}

TEST_F(TFNavSurvey, DayFolderDeletedMidRunLosesNoRow) {
    Create();
    // The zone 32 settings are typed before Start so that the later fix gets a grid position.
    TypeUtm32();
    nav->bRealtimeClick();
    sounderPty->Write("$SDDPT,1.5\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find(",1.5,") != std::string::npos; }, 3000));
    // The day folder vanishes between two rows. The next row must recreate the CSV with its
    // header, and the XYZ file with its own.
    fs::remove_all(g_DayDir);
    Fix();
    sounderPty->Write("$SDDPT,2.5\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find(",2.5,") != std::string::npos; }, 3000));
    EXPECT_EQ(Csv().rfind(std::string(kRawCsvHeader), 0), 0u);
    // Elevations follow the reading: 12.5, 2.5 and 1.5 give -12.80, -2.80 and -1.80 across these
    // tests.
    EXPECT_EQ(phxtest::ReadAll(g_XyzDir + g_SessionDate + " Simple XYZ.csv"),
              "Easting,Northing,Elevation\r\n687299.58,5332401.25,-2.80\r\n");
    EXPECT_NE(phxtest::ReadAll(g_LogDir + DateStamp() + " PHX_SBES_V3.log").find("$SDDPT,2.5"),
              std::string::npos);
}

TEST_F(TFNavSurvey, PanelFiveShowsTheLastLineAndKeepsARowFault) {
    Create();
    nav->bRealtimeClick();
    ASSERT_GE(nav->sStatusBar->PanelCount(), 6);
    sounderPty->Write("$SDDPT,1.5\r\n$SDDPT,2.5*00\r\n$SDDPT,3.5\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return Csv().find(",3.5,") != std::string::npos; }, 3000));
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return nav->sStatusBar->PanelText(5) == "$SDDPT,3.5"; }, 3000));
    // The panel is sized to the text width plus 20.
    EXPECT_EQ(nav->sStatusBar->PanelWidth(5), nav->sStatusBar->TextWidth("$SDDPT,3.5") + 20);
    sounderPty->Write("$SDDPT,4.5*00\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return nav->sStatusBar->PanelText(5) == "[CORRUPT] $SDDPT,4.5*00"; }, 3000));

    // A row that cannot be written: the fault, not the line, stays in view.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::remove(g_CoordinatesCsvPath);
    // /dev/full accepts opens but fails every write, so the next row cannot be written.
    fs::create_symlink("/dev/full", g_CoordinatesCsvPath);
    sounderPty->Write("$SDDPT,5.5\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [] { return Events().find("Sounding rows cannot be written") != std::string::npos; },
        3000));
    // After 100 ms more, the fault must still be in panel 5 even though a new line arrived.
    phxtest::PumpEventsUntil([] { return false; }, 100);
    EXPECT_EQ(
        nav->sStatusBar->PanelText(5).toStdString().rfind("Sounding rows cannot be written", 0), 0u)
        << nav->sStatusBar->PanelText(5).toStdString();
    // Removes only the link, leaving /dev/full in place.
    fs::remove(g_CoordinatesCsvPath);
}

TEST_F(TFNavSurvey, TheShallowAlertComparesTheCanvasColour) {
    Create();
    nav->bRealtimeClick();
    // The alert only acts while the GNSS connection holds the button down.
    ASSERT_TRUE(nav->bRealtime->isChecked());  // the alert acts while connected
    sounderPty->Write("$SDDPT,0.2\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return nav->fcad->FBackgroundColor == clRed; },
                                         3000));
    sounderPty->Write("$SDDPT,5.0\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [this] { return nav->fcad->FBackgroundColor == 0xFFFFFF; }, 3000));
    // Another window changes the background: the next deep line puts it right.
    nav->fcad->SetBackgroundColor(0x123456);
    sounderPty->Write("$SDDPT,5.5\r\n");
    EXPECT_TRUE(phxtest::PumpEventsUntil(
        [this] { return nav->fcad->FBackgroundColor == 0xFFFFFF; }, 3000));
}

TEST_F(TFNavSurvey, TheGnssMonitorTurnsWhiteWithTheTickAndRedOnATimeout) {
    Create();
    nav->bRealtimeClick();
    // Calling the timeout handler directly sets the monitor to 0x0000FF; the ZDA and HDT sentences
    // that follow restart the map timer and turn it white.
    nav->ZGPS1Timeout();
    EXPECT_EQ(FGPS->GpsMemoColor(), 0x0000FFu);
    gnssPty->Write(Nmea("$GPZDA,123519.00,10,12,2026,00,00") + Nmea("$GPHDT,10.0,T"));
    ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return nav->tMap->isActive(); }, 3000));
    EXPECT_EQ(FGPS->GpsMemoColor(), 0xFFFFFFu);
}

TEST_F(TFNavSurvey, AConnectWithoutTheVesselLayerBringsItBack) {
    Create();
    // With every layer removed, connecting must create the vessel layer again and store its id.
    nav->fcad->RemoveAllShapesAndLayers();
    nav->bRealtimeClick();
    ASSERT_TRUE(nav->ZGPS1->FOpen);
    EXPECT_EQ(g_Survey.VesselLayerId, nav->fcad->FindLayer("~~Plovan Vessel"));
    EXPECT_GE(g_Survey.VesselLayerId, 0);
}

TEST_F(TFNavSurvey, StopLetsTheRowFilesGo) {
    Create();
    TypeUtm32();
    nav->bRealtimeClick();
    Fix();
    const std::string xyz = g_XyzDir + g_SessionDate + " Simple XYZ.csv";
    sounderPty->Write("$SDDPT,1.5\r\n");
    ASSERT_TRUE(phxtest::PumpEventsUntil(
        [&] { return phxtest::ReadAll(xyz).find("-1.80") != std::string::npos; }, 3000));
    // While running, each row file is held by exactly one descriptor; after Stop none is, and
    // neither is the sounder log.
    EXPECT_EQ(phxtest::OpenDescriptorCount(g_CoordinatesCsvPath), 1);
    EXPECT_EQ(phxtest::OpenDescriptorCount(xyz), 1);
    nav->bRealtimeClick();
    ASSERT_FALSE(g_Survey.RealtimeRunning);
    EXPECT_EQ(phxtest::OpenDescriptorCount(g_CoordinatesCsvPath), 0);
    EXPECT_EQ(phxtest::OpenDescriptorCount(xyz), 0);
    EXPECT_EQ(phxtest::OpenDescriptorCount(g_LogDir + DateStamp() + " PHX_SBES_V3.log"), 0);
}

}  // namespace
