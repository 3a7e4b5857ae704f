// A survey day with its faults, end to end (tests/navigation/SurveyRig.h):
// a refused geodetic set, absurd depths, a receiver at 10 Hz that falls
// silent, event marks without a fix, a full medium in the middle of a line,
// an outage over midnight, a receiver plugged in after Start and a flaky one.
// No record may stand at a false place or depth, no fixed track may span a
// gap, no log line may be torn or doubled, and every outage's start and end
// stand in the event log of its own day.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "canvas/PlovanCanvas.h"
#include "devices/ui/TFGPS.h"
#include "foundation/EventLog.h"
#include "navigation/ui/TfRealtime.h"
#include "platform/Dialogs.h"
#include "tests/navigation/SurveyRig.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Nmea.h"
#include "tools/ui/TFMsg.h"
#include "tools/ui/TNavset.h"

namespace {

namespace fs = std::filesystem;
using phxtest::Nmea;

// A GGA (with its own UTC time, tenths of a second after 23:50) and a ZDA of
// a fix `north` and `east` metres from 42°21' N 71°01' W, where the settings'
// Transverse Mercator is centred.
std::string Epoch(int tenths, double north, double east, int quality = 4) {
    const double latMinutes = 21 + north / 1852;
    const double lonMinutes = 1 - east / (1852 * std::cos(42.35 * 3.141592653589793 / 180));
    char utc[48];
    std::snprintf(utc, sizeof utc, "23%02d%02d.%d0", 50 + tenths / 600, tenths / 10 % 60,
                  tenths % 10);
    char gga[160];
    std::snprintf(gga, sizeof gga,
                  "$GNGGA,%s,42%010.7f,N,071%010.7f,W,%d,12,0.8,12.300,M,35.100,M,1.0,0001", utc,
                  latMinutes, lonMinutes, quality);
    return Nmea(gga) + Nmea(std::string("$GNZDA,") + utc + ",07,03,2026,00,00");
}

using Row = phxtest::CsvRow;

enum Column { kEasting = 3, kNorthing = 4, kTrueDepth = 7, kRawDepth = 9, kGps = 14 };

platform::ScriptedDialogs& Boxes() {
    return dynamic_cast<platform::ScriptedDialogs&>(platform::dialogs());
}

class SurveyDay : public phxtest::SurveyRig {
  protected:
    int tenths = 0;  // the receiver's UTC, tenths of a second after 23:50

    std::string Csv() const { return g_CoordinatesCsvPath; }
    std::string Xyz() const { return g_XyzDir + g_SessionDate + " Simple XYZ.csv"; }
    static std::string Events() { return phxtest::ReadAll(EventLogPath()); }
    static std::string Messages() { return FMsg->Msg->toPlainText().toStdString(); }

    void Later(int ms) { now = phxtest::FromQDateTime(phxtest::AsQDateTime(now).addMSecs(ms)); }
    // One epoch of the 10 Hz receiver, 100 ms after the last.
    void Fix(double north, double east, int quality = 4) {
        Later(100);
        tenths += 1;
        std::string why;
        ASSERT_TRUE(Feed(Gnss, Epoch(tenths, north, east, quality), 2, why)) << why;
    }
    void Line(Port port, const std::string& line) {
        std::string why;
        ASSERT_TRUE(Feed(port, line + "\r\n", 1, why)) << why;
    }
    void Depth(double metres) {
        char line[32];
        std::snprintf(line, sizeof line, "$SDDPT,%.2f,0.5", metres);
        Line(Sounder, Nmea(line));
    }
};

TEST_F(SurveyDay, ARefusedSetIsSaidAtEveryStartAndGivesNoGreenFix) {
    CreateWindows();
    FGPS->edIF->setText("298.257");  // the inverse flattening typed for the flattening
    const std::string said = "The geodetic parameters cannot be used: Flattening \"298.257\"";
    for (int session = 1; session <= 2; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        const qsizetype boxes = Boxes().messages.size();
        Start();
        ASSERT_EQ(Boxes().messages.size(), boxes + 1);
        EXPECT_TRUE(Boxes().messages.back().startsWith(QString::fromStdString(said)));
        EXPECT_EQ(phxtest::CountOf(Messages(), said), static_cast<size_t>(session));
        Fix(0, 0);
        Depth(11.3);
        FNav->tMapTimer();
        // The position box: no grid position, in the no-fix colour.
        EXPECT_EQ(g_Survey.PositionStatusText.rfind("No Grid Position | ", 0), 0u)
            << g_Survey.PositionStatusText;
        EXPECT_EQ(g_Survey.FixQuality, 0);
        Stop();
        Later(1000);
    }
    // The rows leave the grid columns empty, and no XYZ row is made.
    for (const Row& row : phxtest::CsvRows(Csv())) {
        EXPECT_EQ(row[kEasting], "");
        EXPECT_EQ(row[kNorthing], "");
    }
    EXPECT_FALSE(fs::exists(Xyz()));
    // The record of each session, written after the check, names the verdict.
    const std::string record = phxtest::ReadAll(g_LogDir + DateStamp() + " Geodesy.txt");
    EXPECT_EQ(phxtest::CountOf(record, "Geodetic set: REFUSED: Flattening \"298.257\""), 2u)
        << record;
}

TEST_F(SurveyDay, AnAbsurdDepthIsLoggedAsReceivedAndRefusedOncePerRun) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Depth(10);
    const std::string lines[] = {"$SDDPT,1e25,0.0", Nmea("$SDDPT,9999.99,0.0"),
                                 Nmea("$SDDPT,11000.5,0.0"), "$SDDPT,-4.0,0.0"};
    for (const std::string& line : lines) Line(Sounder, line);
    Depth(10.5);
    Line(Sounder, "$SDDPT,1e25,0.0");  // a new run
    // The port log keeps every line as received.
    const std::string portLog = phxtest::ReadAll(g_LogDir + DateStamp() + " PHX_SBES_V3.log");
    for (const std::string& line : lines) EXPECT_NE(portLog.find(line), std::string::npos) << line;
    // Only the two real depths have rows.
    const std::vector<Row> csv = phxtest::CsvRows(Csv());
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0][kRawDepth], "10");
    EXPECT_EQ(csv[1][kRawDepth], "10.5");
    for (const Row& row : phxtest::CsvRows(Xyz())) EXPECT_GT(std::stod(row[2]), -12) << row[2];
    // Said once per run of such lines, in the log and the message window.
    const std::string refused = " m is refused: no sounder measures";
    EXPECT_EQ(phxtest::CountOf(Events(), refused), 2u) << Events();
    EXPECT_EQ(phxtest::CountOf(Messages(), refused), 2u);
    EXPECT_NE(Events().find("Depth 1E25 m is refused"), std::string::npos) << Events();
}

// At 10 Hz a fix stands for a few tenths of a second: the rows of a silent
// receiver lose their position long before two seconds.
TEST_F(SurveyDay, ASilentTenHertzReceiverLeavesNoRowAtItsLastPlace) {
    CreateWindows();
    Start();
    for (int k = 0; k < 5; ++k) Fix(0.25 * k, 0);
    for (int i = 0; i < 10; ++i) {
        Later(100);
        Depth(10 + i * 0.01);
    }
    const std::vector<Row> csv = phxtest::CsvRows(Csv());
    ASSERT_EQ(csv.size(), 10u);
    size_t fresh = 0;
    for (const Row& row : csv) fresh += row[kGps] == "4";
    EXPECT_EQ(fresh, 3u);  // 100, 200 and 300 ms after the last fix
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh);
}

// A mark without a fresh fix is numbered and logged, says it has no
// position, and is drawn nowhere; one with a fix is drawn at it.
TEST_F(SurveyDay, EventMarksTakeOnlyAFreshFix) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Fix(0.25, 0);
    FNav->tMapTimer();
    FNav->btEventAdd->click();
    Later(1000);  // ten of the receiver's intervals of silence
    FNav->btEventAdd->click();
    const std::string events = Events();
    EXPECT_NE(events.find("Event No:1,"), std::string::npos);
    const size_t second = events.find("Event No:2,");
    ASSERT_NE(second, std::string::npos) << events;
    EXPECT_NE(events.find(",Easting:,Northing:,", second), std::string::npos) << events;
    EXPECT_NE(events.find(",GPS:0", second), std::string::npos) << events;
    EXPECT_NE(events.find(",GPS:4"), std::string::npos) << events;
    ASSERT_EQ(FNav->fcad->FNumberLabels.size(), 1u);
    EXPECT_EQ(FNav->fcad->FNumberLabels[0].N, 1);
    EXPECT_NE(Messages().find("Event 2 has no position"), std::string::npos);
}

// The saved track has no line across a time without fresh fixes, however
// the vessel moved in it.
TEST_F(SurveyDay, AGapInTheFixesEndsTheTracksSegment) {
    CreateWindows();
    Navset->TrackDistance->setText("2");
    Navset->cLineOrDot->setChecked(true);
    Start();
    const auto run = [&](double north, double east, int epochs) {
        for (int k = 0; k < epochs; ++k) {
            Fix(north, east + 3.0 * k);
            FNav->tMapTimer();
        }
    };
    run(0, 0, 4);  // east along N 0
    Later(10000);  // ten seconds of silence, then on along N 9
    run(9, 12, 4);
    for (int k = 0; k < 15; ++k) Fix(12, 24, 0);  // a second and a half of quality 0
    FNav->tMapTimer();
    run(18, 24, 4);  // and on along N 18
    const int layer = FNav->fcad->FindLayer("track_fix");
    const std::vector<int32_t> lines = FNav->fcad->GetLayerShapeIds(layer);
    EXPECT_EQ(lines.size(), 9u);  // three segments of three lines
    for (const int32_t id : lines) {
        const TPlovanShape* line = FNav->fcad->FindShape(id);
        ASSERT_NE(line, nullptr);
        EXPECT_LT(line->FMaxY - line->FMinY, 1.0) << "a line spans a gap";
    }
}

// The medium fills in the middle of a line: no log line is torn or doubled,
// and the outage's start stands in the log with its own time.
TEST_F(SurveyDay, AFullMediumTearsNoLineAndTheOutageIsLoggedAtItsTime) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Depth(10);
    const size_t logSize = Events().size();
    std::string outageTime;
    {
        // Room for a few bytes of the event log, none for the bigger files.
        const phxtest::FileSizeLimit full(logSize + 12);
        Later(100);
        outageTime = platform::DateTimeToStr(now);
        Depth(10.1);  // the rows cannot be written: the outage begins
        FNav->btEventAdd->click();
        Later(100);
        Depth(10.2);
    }
    Later(100);
    Fix(0.5, 0);
    Depth(10.3);
    FNav->btEventAdd->click();
    const std::string events = Events();
    // Whole lines only, each once.
    EXPECT_EQ(phxtest::CountOf(events, "Event No:1,"), 1u) << events;
    EXPECT_EQ(phxtest::CountOf(events, "Event No:2,"), 1u) << events;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        EXPECT_TRUE(line.rfind("Auto Event:\t", 0) == 0 || line.rfind("Event No:", 0) == 0)
            << "a torn line: " << line;
    }
    // The outage's start, at its own moment, then its end.
    const size_t start = events.find("\t" + outageTime + "\tSounding rows cannot be written to ");
    ASSERT_NE(start, std::string::npos) << events;
    EXPECT_LT(start, events.find("Sounding rows written again to "));
    // Every row is there once.
    EXPECT_EQ(phxtest::CsvRows(Csv()).size(), 4u);
}

// Held through an outage over midnight, each line goes to its own day's log.
TEST_F(SurveyDay, LinesHeldOverMidnightGoToTheLogOfTheirDay) {
    now = {2026, 3, 7, 23, 59, 59, 0};
    CreateWindows();
    Start();
    const std::string before = EventLogPath();
    fs::remove(before);
    fs::create_directories(before);  // a folder where the day's log belongs
    FNav->btEventAdd->click();
    Later(2000);  // past midnight
    const std::string after = EventLogPath();
    ASSERT_NE(before, after);
    fs::remove(before);
    FNav->btEventAdd->click();
    EXPECT_NE(phxtest::ReadAll(before).find("Event No:1,Date & Time:2026-03-07 235959000"),
              std::string::npos)
        << phxtest::ReadAll(before);
    EXPECT_NE(phxtest::ReadAll(before).find("Event lines cannot be written to "),
              std::string::npos);
    EXPECT_EQ(phxtest::ReadAll(after).find("Event No:1,"), std::string::npos);
    EXPECT_NE(phxtest::ReadAll(after).find("Event No:2,Date & Time:2026-03-08"), std::string::npos);
}

// A receiver plugged in after Start is taken as it comes, and said.
TEST_F(SurveyDay, AReceiverPluggedInAfterStartIsUsedWithoutStop) {
    gnss.reset();
    CreateWindows();
    FNav->ZGPS1->FReopenInterval = 50;
    Start();
    EXPECT_FALSE(FNav->ZGPS1->FOpen);
    gnss = std::make_unique<phxtest::Pty>();
    gnss->LinkAsCom(3);
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return FNav->ZGPS1->FOpen; }, 5000));
    EXPECT_NE(Events().find("GPS port COM3 opened: the device came after Start"),
              std::string::npos);
    Fix(0, 0);
    Depth(10);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);
}

// A flaky receiver that opens again and fails before its first byte is not
// said back; the GNSS monitor stays red until its lines come.
TEST_F(SurveyDay, AFlakyReceiverIsSaidBackOnlyWithItsLines) {
    CreateWindows();
    FNav->ZGPS1->FReopenInterval = 50;
    Start();
    Fix(0, 0);
    FNav->tMapTimer();
    gnss->CloseMaster();
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return FNav->ZGPS1->PortLost(); }, 5000));
    EXPECT_EQ(FGPS->GpsMemoColor(), 0x0000FFu);
    gnss = std::make_unique<phxtest::Pty>();
    gnss->LinkAsCom(3);
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return !FNav->ZGPS1->PortLost(); }, 5000));
    gnss->CloseMaster();
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return FNav->ZGPS1->PortLost(); }, 5000));
    EXPECT_EQ(Events().find("GPS port COM3 reopened"), std::string::npos);
    EXPECT_EQ(FGPS->GpsMemoColor(), 0x0000FFu);
    gnss = std::make_unique<phxtest::Pty>();
    gnss->LinkAsCom(3);
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return !FNav->ZGPS1->PortLost(); }, 5000));
    Fix(1, 0);
    Fix(1.25, 0);
    EXPECT_EQ(phxtest::CountOf(Events(), "GPS port COM3 reopened"), 1u);
    EXPECT_EQ(phxtest::CountOf(Events(), "GPS port COM3 lost: "), 1u);
    EXPECT_EQ(FGPS->GpsMemoColor(), 0xFFFFFFu);
}

}  // namespace
