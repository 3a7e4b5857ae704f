// The survey end to end (tests/navigation/SurveyRig.h) when the receiver
// drops out and the surveyor stops, starts, mistypes and closes: no row takes
// a position that is not its own and fresh, the screen says when there is no
// fix, a new session's track starts on its own, a geodetic set the geodesy
// refuses is said once and makes no grid position, and a close that cannot
// save or write asks before it stops anything. The receiver sits
// near 42°21' N 71°01' W, where the settings' Transverse Mercator is centred.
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
#include "navigation/CloseQuestion.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TfRealtime.h"
#include "platform/Dialogs.h"
#include "tests/navigation/SurveyRig.h"
#include "tests/support/Nmea.h"
#include "tests/support/RunTool.h"
#include "tools/ui/TFMsg.h"
#include "tools/ui/TNavset.h"

namespace {

// The geodetic set of survey_golden/settings.ini as a PROJ pipeline.
constexpr const char* kGridOfTheSettings =
    "+proj=pipeline +step +proj=cart +a=6378137.0 +f=0.0033528106647474 +step +inv +proj=helmert "
    "+x=-84.87 +y=-96.49 +z=-116.95 +rx=0.35 +ry=-0.12 +rz=1.5e-6 +s=1.2 "
    "+convention=coordinate_frame +exact +step +inv +proj=cart +a=6378388 "
    "+f=0.003367003367003367 +step +proj=tmerc +lon_0=-71 +lat_0=0 +k=0.9996 +x_0=500000 +y_0=0 "
    "+a=6378388 +f=0.003367003367003367";

using phxtest::Nmea;

// A GGA and a ZDA of a fix `north` and `east` metres from 42°21' N 71°01' W.
std::string Epoch(double north, double east, int quality = 4) {
    const double latMinutes = 21 + north / 1852;
    const double lonMinutes = 1 - east / (1852 * std::cos(42.35 * 3.141592653589793 / 180));
    char gga[128];
    std::snprintf(gga, sizeof gga,
                  "$GNGGA,120000.00,42%010.7f,N,071%010.7f,W,%d,12,0.8,12.300,M,"
                  "35.100,M,1.0,0001",
                  latMinutes, lonMinutes, quality);
    return Nmea(gga) + Nmea("$GNZDA,120000.00,07,03,2026,00,00");
}

using Row = phxtest::CsvRow;

platform::ScriptedDialogs& Dialogs() {
    return dynamic_cast<platform::ScriptedDialogs&>(platform::dialogs());
}

// A file where the folder `path` (ending in '/') belongs, its files kept
// aside; `blocked` false puts the folder back.
void BlockFolder(const std::string& path, bool blocked) {
    namespace fs = std::filesystem;
    const std::string folder = path.substr(0, path.size() - 1);
    if (blocked) {
        fs::rename(folder, folder + ".aside");
        phxtest::WriteAll(folder, "not a folder");
    } else {
        fs::remove(folder);
        fs::rename(folder + ".aside", folder);
    }
}

// Columns of the raw depth CSV.
enum Column { kLat = 1, kLon = 2, kEasting = 3, kNorthing = 4, kGps = 14 };

class SurveyDropout : public phxtest::SurveyRig {
  protected:
    std::string Csv() const { return g_CoordinatesCsvPath; }
    std::string Xyz() const { return g_XyzDir + g_SessionDate + " Simple XYZ.csv"; }
    static std::string Events() { return phxtest::ReadAll(EventLogPath()); }
    static std::string Panel5() { return FNav->sStatusBar->PanelText(5).toStdString(); }

    void Later(int ms) { now = phxtest::FromQDateTime(phxtest::AsQDateTime(now).addMSecs(ms)); }
    void Fix(double north, double east, int quality = 4) {
        std::string why;
        ASSERT_TRUE(Feed(Gnss, Epoch(north, east, quality), 2, why)) << why;
    }
    void Depth(double metres) {
        char line[32];
        std::snprintf(line, sizeof line, "$SDDPT,%.2f,0.5", metres);
        std::string why;
        ASSERT_TRUE(Feed(Sounder, Nmea(line), 1, why)) << why;
    }
    // The position box, the realtime window, the speed readout and the
    // status bar: nothing of the fix that went, the satellite count only of
    // a GGA that is now's.
    void ExpectNoFix(const char* when, const std::string& satellites = "---") {
        SCOPED_TRACE(when);
        EXPECT_EQ(
            g_Survey.PositionStatusText.rfind(
                "No Fix | Spd: --- kn | SV: " + satellites + " | Ant: --- m | Tide: --- m", 0),
            0u)
            << g_Survey.PositionStatusText;
        EXPECT_EQ(g_Survey.FixQuality, 0);
        EXPECT_EQ(fRealtime->Fixed->text(), "0");
        EXPECT_EQ(fRealtime->Speed->text(), "---");
        EXPECT_EQ(fRealtime->SatelliteLabel->text().toStdString(), satellites);
        EXPECT_EQ(fRealtime->LAntennaH->text(), "---");
        EXPECT_EQ(TfRealtime::BoxColor(fRealtime->GPSGroupBox), kFrameRed);
        EXPECT_EQ(DepthSpeedTexts(*FNav->fcad).speedLarge, "--.-");
        EXPECT_EQ(FNav->sStatusBar->PanelText(0), "");
        EXPECT_EQ(FNav->sStatusBar->PanelText(1), "");
    }
    void ExpectRtkFix(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(g_Survey.PositionStatusText.rfind("RTK Fix |", 0), 0u)
            << g_Survey.PositionStatusText;
        EXPECT_EQ(g_Survey.FixQuality, 4);
        EXPECT_EQ(fRealtime->Fixed->text(), "4");
    }
};

TEST_F(SurveyDropout, NoRowTakesAPositionThatIsNotFresh) {
    CreateWindows();
    Start();
    Fix(0, 0);
    FNav->tMapTimer();
    ExpectRtkFix("with a fix");
    Depth(10);
    ASSERT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);

    // The receiver falls silent while the sounder goes on at 20 Hz.
    for (int i = 0; i < 60; ++i) {
        Later(50);
        Depth(10 + i * 0.01);
    }
    std::vector<Row> csv = phxtest::CsvRows(Csv());
    std::vector<Row> xyz = phxtest::CsvRows(Xyz());
    ASSERT_EQ(csv.size(), 61u);
    // Exactly the rows of the first two seconds are fresh: they, and only
    // they, have the quality and an XYZ row.
    size_t fresh = 0;
    for (const Row& row : csv) fresh += row[kGps] == "4";
    EXPECT_EQ(fresh, 40u);
    EXPECT_EQ(xyz.size(), fresh);
    EXPECT_EQ(csv.back()[kGps], "0");
    EXPECT_EQ(csv.back()[kLat], csv.front()[kLat]);  // still the row's own, last, position
    FNav->tMapTimer();
    ExpectNoFix("silent for three seconds");

    // The fix comes back; then the receiver reports itself idle.
    Later(50);
    Fix(1, 0);
    Depth(11);
    FNav->tMapTimer();
    ExpectRtkFix("the fix back");
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 1);
    // The receiver says it has no fix, and gives a position all the same:
    // though the last fix is young, neither stands for the next depth.
    Later(50);
    Fix(1.5, 0, 0);
    Depth(11.2);
    EXPECT_EQ(phxtest::CsvRows(Csv()).back()[kGps], "0");
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 1);
    FNav->tMapTimer();
    ExpectNoFix("a GGA without a fix", "12");
    ReportIdle();
    ExpectNoFix("idle");
    Later(50);
    Depth(11.5);
    EXPECT_EQ(phxtest::CsvRows(Csv()).back()[kGps], "0");
    EXPECT_EQ(phxtest::CsvRows(Csv()).back()[kLat], "0.0000000000");
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 1);

    // The device goes away: the next depth, within two seconds of the last
    // fix, has no fresh position all the same.
    Later(50);
    Fix(2, 0);
    Depth(12);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 2);
    gnss->CloseMaster();
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return FNav->ZGPS1->PortLost(); }, 5000));
    ExpectNoFix("the device gone");
    Later(50);
    Depth(12.5);
    EXPECT_EQ(phxtest::CsvRows(Csv()).back()[kGps], "0");
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 2);
    FNav->tMapTimer();
    ExpectNoFix("the device gone, a tick later");
    // The sounder's lines do not take the loss out of the status bar, and
    // the silence of the lost receiver is not said again as idle.
    phxtest::PumpEventsFor(20);
    EXPECT_EQ(Panel5().rfind("GPS port COM3 lost: ", 0), 0u) << Panel5();
    ReportIdle();

    // It comes back under its name: lines and rows flow again without Stop,
    // the outage was said once, and its end with the first line.
    gnss = std::make_unique<phxtest::Pty>();
    gnss->LinkAsCom(3);
    ASSERT_TRUE(phxtest::PumpEventsUntil([] { return !FNav->ZGPS1->PortLost(); }, 5000));
    EXPECT_EQ(Events().find("GPS port COM3 reopened"), std::string::npos);
    Later(50);
    Fix(3, 0);
    EXPECT_NE(Events().find("GPS port COM3 reopened"), std::string::npos);
    Depth(13);
    FNav->tMapTimer();
    ExpectRtkFix("the device back");
    EXPECT_EQ(phxtest::CsvRows(Csv()).back()[kGps], "4");
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), fresh + 3);
    EXPECT_TRUE(
        phxtest::PumpEventsUntil([&] { return Panel5().rfind("$SDDPT,13.00", 0) == 0; }, 5000))
        << Panel5();
    // Said once, in the event log and the message window.
    const std::string lost = "GPS port COM3 lost: ";
    EXPECT_EQ(phxtest::CountOf(Events(), lost), 1u);
    EXPECT_EQ(phxtest::CountOf(FMsg->Msg->toPlainText().toStdString(), lost), 1u);
    EXPECT_EQ(phxtest::CountOf(Events(), "GPS is idle!"), 1u);  // the report before the loss
    Stop();
    ExpectNoFix("stopped");
    // Nor does the last depth stay, green, once the sounder is closed.
    EXPECT_EQ(fRealtime->lDepthHi->text(), "--.--");
    EXPECT_EQ(TfRealtime::BoxColor(fRealtime->DepthFrameHi), kFrameRed);
    EXPECT_EQ(g_Survey.PositionStatusText.find("Depth"), std::string::npos)
        << g_Survey.PositionStatusText;
}

TEST_F(SurveyDropout, TheSpeedShowsAgainWithTheFirstFreshFix) {
    CreateWindows();
    const auto epoch = [&](double knots, int quality) {
        char rmc[96];
        std::snprintf(rmc, sizeof rmc,
                      "$GNRMC,120000.00,A,4221.0000,N,07101.0000,W,%.1f,90.0,070326,,,A", knots);
        std::string why;
        ASSERT_TRUE(Feed(Gnss, Nmea(rmc), 1, why)) << why;
        Fix(0, 0, quality);
        FNav->tMapTimer();
    };
    // A boat at rest from the start: its speed is heard, though it never
    // changes.
    Start();
    epoch(0, 4);
    EXPECT_EQ(fRealtime->Speed->text(), "0.0");
    // Under way at a steady speed, then a spell without a fix.
    epoch(5, 4);
    EXPECT_EQ(fRealtime->Speed->text(), "5.0");
    EXPECT_EQ(g_Survey.PositionStatusText.rfind("RTK Fix | Spd: 5.0 kn", 0), 0u);
    Later(100);
    epoch(5, 0);
    ExpectNoFix("a GGA without a fix", "12");
    // The first fresh fix shows the same speed again, and the position box
    // with it.
    Later(100);
    epoch(5, 4);
    EXPECT_EQ(fRealtime->Speed->text(), "5.0");
    EXPECT_EQ(g_Survey.PositionStatusText.rfind("RTK Fix | Spd: 5.0 kn", 0), 0u)
        << g_Survey.PositionStatusText;
    Stop();
    ExpectNoFix("stopped");
}

TEST_F(SurveyDropout, AStartWhoseGnssPortFailsMakesNoXyzRow) {
    CreateWindows();
    Start();
    Fix(0, 0);
    FNav->tMapTimer();
    Depth(10);
    Stop();
    ASSERT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);

    // The receiver's port is gone before the next Start: the sounder runs
    // on, and nothing of the last session's fix stands for its depths.
    gnss.reset();
    Later(1000);
    Start();
    ASSERT_FALSE(FNav->ZGPS1->FOpen);
    for (int i = 0; i < 20; ++i) {
        Later(50);
        Depth(10 + i * 0.01);
    }
    const std::vector<Row> csv = phxtest::CsvRows(Csv());
    ASSERT_EQ(csv.size(), 21u);
    for (size_t i = 1; i < csv.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(csv[i][kGps], "0");
        EXPECT_EQ(csv[i][kLat], "0.0000000000");
        EXPECT_EQ(csv[i][kEasting], "");  // no grid position: no grid origin either
    }
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);
    ExpectNoFix("a Start without the GNSS port");
    Stop();
}

TEST_F(SurveyDropout, EveryRowTakesItsOwnFix) {
    CreateWindows();
    Start();
    // 2.5 m/s northward at 10 Hz, two depths per fix, a map tick every 500 ms.
    for (int k = 0; k < 30; ++k) {
        Later(40);
        Fix(0.25 * k, 0);
        for (int d = 0; d < 2; ++d) {
            Later(30);
            Depth(8 + 0.05 * k);
        }
        if (k % 5 == 0) FNav->tMapTimer();
    }
    const std::vector<Row> csv = phxtest::CsvRows(Csv());
    const std::vector<Row> xyz = phxtest::CsvRows(Xyz());
    ASSERT_EQ(csv.size(), 60u);
    ASSERT_EQ(xyz.size(), csv.size());
    std::string points;
    for (const Row& row : csv) points += row[kLon] + " " + row[kLat] + " 0 0\n";
    const std::string tmp = home.home() + "points.txt";
    phxtest::WriteAll(tmp, points);
    std::istringstream projected(
        phxtest::RunTool("cct -d 6 " + std::string(kGridOfTheSettings) + " " + tmp));
    for (size_t i = 0; i < csv.size(); ++i) {
        double e = 0, n = 0, h = 0, t = 0;
        ASSERT_TRUE(projected >> e >> n >> h >> t) << "cct is part of proj-bin";
        SCOPED_TRACE("row " + std::to_string(i + 1));
        // Within the rounding of the file's two decimals (and its latitude's ten).
        EXPECT_NEAR(std::stod(csv[i][kEasting]), e, 0.0051);
        EXPECT_NEAR(std::stod(csv[i][kNorthing]), n, 0.0051);
        EXPECT_EQ(xyz[i][0], csv[i][kEasting]);
        EXPECT_EQ(xyz[i][1], csv[i][kNorthing]);
    }
}

TEST_F(SurveyDropout, StopAndStartLeaveTwoTracksNotJoined) {
    CreateWindows();
    Navset->TrackDistance->setText("2");
    Navset->cLineOrDot->setChecked(true);
    // Eastward at 3 m a fix; a track distance of 2 m joins each fix to the last.
    const auto session = [&](double north, double east) {
        Start();
        for (int k = 0; k < 8; ++k) {
            Later(100);
            Fix(north, east + 3.0 * k);
            FNav->tMapTimer();
        }
        Stop();
        Later(1000);
    };
    // The second track starts 8 m north of the first's last point: well
    // within the ten track distances a single line may span.
    session(0, 0);
    session(8, 21);
    const int layer = FNav->fcad->FindLayer("track_fix");
    const std::vector<int32_t> lines = FNav->fcad->GetLayerShapeIds(layer);
    ASSERT_EQ(lines.size(), 14u);                    // seven segments a session
    const double split = g_Survey.GridNorthing - 4;  // between the two tracks
    int south = 0, north = 0;
    for (const int32_t id : lines) {
        const TPlovanShape* line = FNav->fcad->FindShape(id);
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->FMinY < split && line->FMaxY > split)
            << "a line joins the two sessions, from N " << line->FMinY << " to N " << line->FMaxY;
        (line->FMaxY < split ? south : north) += 1;
    }
    EXPECT_EQ(south, 7);
    EXPECT_EQ(north, 7);
}

TEST_F(SurveyDropout, ARefusedGeodeticSetIsSaidOnceAndMakesNoGridPosition) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Depth(9);
    Stop();
    ASSERT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);

    // The inverse flattening typed for the flattening.
    FGPS->edIF->setText("298.257");
    Later(1000);
    Start();
    for (int k = 0; k < 5; ++k) {
        Later(100);
        Fix(k, 0);
        Depth(9 + k * 0.1);
        FNav->tMapTimer();
    }
    const std::string said =
        "The geodetic parameters cannot be used: Flattening \"298.257\" must lie between 0 and 0.1";
    EXPECT_EQ(phxtest::CountOf(Events(), said), 1u);
    EXPECT_EQ(phxtest::CountOf(FMsg->Msg->toPlainText().toStdString(), said), 1u);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);
    const std::vector<Row> csv = phxtest::CsvRows(Csv());
    ASSERT_EQ(csv.size(), 6u);
    for (size_t i = 1; i < csv.size(); ++i) {  // after the good session's row
        EXPECT_EQ(csv[i][kEasting], "");
        EXPECT_EQ(csv[i][kNorthing], "");
        EXPECT_EQ(csv[i][kGps], "4");
    }
    EXPECT_EQ(g_Survey.GridEasting, 0);
    EXPECT_TRUE(FNav->fcad->GetLayerShapeIds(g_Survey.VesselLayerId).empty());
    Stop();

    // Put right, it holds from the next Start.
    FGPS->edIF->setText("0.003367003367003367");
    Later(1000);
    Start();
    Fix(6, 0);
    Depth(9.6);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 2u);
    Stop();
}

// A drawing that cannot be saved is asked about while realtime runs; Cancel
// leaves the survey exactly as it was: the ports open, lines logged and rows
// written, nothing called lost. Closing without it then stops everything.
TEST_F(SurveyDropout, ACancelAtAFailingCloseKeepsTheSurveyRunning) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Depth(10);
    BlockFolder(g_ProjectDir, true);
    const std::string portLog = g_LogDir + DateStamp() + " PHX_GNSS_V3.log";
    const size_t logged = phxtest::CountOf(phxtest::ReadAll(portLog), "$GNGGA");
    Dialogs().messages.clear();
    Dialogs().answers = {platform::idCancel};
    EXPECT_FALSE(FNav->close());
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Dialogs().messages[0].startsWith("The drawing could not be saved to "));
    EXPECT_TRUE(Dialogs().messages[0].contains("realtime goes on"));
    EXPECT_TRUE(g_Survey.RealtimeRunning);
    EXPECT_TRUE(FNav->ZGPS1->FOpen && FNav->ZSENSOR->FOpen);
    EXPECT_TRUE(FNav->bRealtime->isEnabled());
    Later(100);
    Fix(1, 0);
    Depth(11);
    EXPECT_EQ(phxtest::CsvRows(Csv()).size(), 2u);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 2u);
    EXPECT_TRUE(phxtest::PumpEventsUntil(
        [&] { return phxtest::CountOf(phxtest::ReadAll(portLog), "$GNGGA") == logged + 1; }, 5000));
    for (const char* said : {"Disconnected", "lost", "Realtime STOPPED"})
        EXPECT_EQ(Events().find(said), std::string::npos) << said;

    Dialogs().answers = {platform::idNo};
    EXPECT_TRUE(FNav->close());
    EXPECT_FALSE(FNav->ZGPS1->FOpen || FNav->ZSENSOR->FOpen);
    EXPECT_NE(Events().find("Closed without saving the drawing"), std::string::npos);
    BlockFolder(g_ProjectDir, false);
}

// Rows that cannot be written are said in the close box, not called lost:
// a Cancel keeps them and writes them once their folder is back. Closing
// with rows that still cannot be written records them beside the settings
// file, which outlasts the day folder.
TEST_F(SurveyDropout, RowsTheCloseCannotWriteAreAskedAboutAndOnlyRealLossesRecorded) {
    CreateWindows();
    Start();
    Fix(0, 0);
    Depth(10);
    ASSERT_EQ(phxtest::CsvRows(Xyz()).size(), 1u);
    const std::string record = LossRecordPath(SettingsFilePath());
    BlockFolder(g_XyzDir, true);
    for (int k = 1; k <= 3; ++k) {
        Later(100);
        Fix(k, 0);
        Depth(10 + k);
    }
    Dialogs().messages.clear();
    Dialogs().answers = {platform::idCancel};
    EXPECT_FALSE(FNav->close());
    ASSERT_EQ(Dialogs().messages.size(), 1);
    EXPECT_TRUE(Dialogs().messages[0].startsWith("3 sounding rows could not be written"))
        << Dialogs().messages[0].toStdString();
    EXPECT_TRUE(g_Survey.RealtimeRunning);
    EXPECT_EQ(Events().find("lost"), std::string::npos);
    EXPECT_EQ(FMsg->Msg->toPlainText().indexOf("lost"), -1);
    EXPECT_FALSE(std::filesystem::exists(record));

    BlockFolder(g_XyzDir, false);
    Later(100);
    Fix(4, 0);
    Depth(14);
    EXPECT_EQ(phxtest::CsvRows(Xyz()).size(), 5u);  // the held ones first

    BlockFolder(g_XyzDir, true);
    for (int k = 5; k <= 6; ++k) {
        Later(100);
        Fix(k, 0);
        Depth(10 + k);
    }
    Dialogs().messages.clear();
    Dialogs().answers = {platform::idOK};
    EXPECT_TRUE(FNav->close());
    ASSERT_EQ(Dialogs().messages.size(), 1);  // said once, in the close box
    EXPECT_TRUE(Dialogs().messages[0].startsWith("2 sounding rows could not be written"));
    EXPECT_TRUE(Dialogs().messages[0].contains(QString::fromStdString(record)));
    EXPECT_NE(phxtest::ReadAll(record).find(LossRecordText({2, 0, 0}, g_DayDir)), std::string::npos)
        << phxtest::ReadAll(record);
    BlockFolder(g_XyzDir, false);
}

}  // namespace
