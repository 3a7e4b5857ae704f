// The real program surveying on two pseudo-terminals (GNSS on COM3, sounder
// on COM4, the settings of survey_golden/settings.ini), for smoke_test.sh on
// an X server with or without a window manager. It starts realtime, loses
// and regains the fix, draws an imported DXF line on a black map, then closes
// the main window while the drawing cannot be saved (a file where the day's
// project folder belongs) and the stay-on-top offsets window stands where
// the close box would open; it answers Cancel, surveys on, and closes again
// once the folder is back. It writes what it saw, one line each:
//   fix <Fixed caption> speed <Speed caption>     after the first fix
//   nofix <the position box's text>               after a GGA without a fix
//   nofix-realtime <speed> <satellites> <antenna> the realtime window then
//   refix speed <Speed caption>                   with the next fix, same speed
//   dxf <colour of the line on a black map, 0xRRGGBB>
//   box <frame left top width height> offsets <frame ...> above|below|unknown
//   cancel <close result> realtime <0|1> ports <0|1> rows <before> <after>
//   closed <0|1>
// and "failed <what>" when a step did not come about in time.
//   navigation_close_probe <report file> [--window-manager]
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/PlovanCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/SurveyState.h"
#include "navigation/ui/ProgramEntry.h"
#include "navigation/ui/TFNav.h"
#include "navigation/ui/TOffsets.h"
#include "navigation/ui/TfRealtime.h"
#include "tests/navigation/tour/XWindows.h"
#include "tests/support/Nmea.h"
#include "tests/support/Pty.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

std::FILE* g_Report = nullptr;
bool g_WindowManager = false;
std::unique_ptr<phxtest::Pty> g_Gnss, g_Sounder;

void Say(const std::string& line) {
    std::fprintf(g_Report, "%s\n", line.c_str());
    std::fflush(g_Report);
}

size_t Lines(const std::string& path) {
    const std::string text = phxtest::ReadAll(path);
    size_t n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

// One second of the receiver at rest at 42°21' N 71°01' W: ZDA, RMC at
// `knots`, GGA of `quality`.
std::string Epoch(int quality, double knots) {
    char rmc[96], gga[128];
    std::snprintf(rmc, sizeof rmc,
                  "$GNRMC,120000.00,A,4221.0000,N,07101.0000,W,%.1f,90.0,070326,,,A", knots);
    std::snprintf(gga, sizeof gga,
                  "$GNGGA,120000.00,4221.0000,N,07101.0000,W,%d,12,0.8,12.300,M,35.100,M,1.0,0001",
                  quality);
    return phxtest::Nmea("$GNZDA,120000.00,07,03,2026,00,00") + phxtest::Nmea(rmc) +
           phxtest::Nmea(gga);
}

std::string Text(const QLabel* label) { return label->text().toStdString(); }

bool Framed(const QWidget* w) {
    const std::optional<phxtest::XPlace> p = phxtest::XPlaceOf(w);
    return p && (!g_WindowManager || p->framed);
}

std::string Rect(const QRect& r) {
    return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           " " + std::to_string(r.height());
}

// A step: runs once, then the probe waits until `done` holds (up to a
// minute) before the next; a step that never comes about is reported.
struct Step {
    const char* what;
    std::function<void()> run;
    std::function<bool()> done;
};

class Probe : public QObject {
  public:
    explicit Probe(QObject* parent) : QObject(parent) {
        const std::string dxf = g_DayDir + "probe.dxf";
        FSteps = {
            {"the main window", [] {}, [] { return FNav && Framed(FNav); }},
            {"realtime and a fix",
             [] {
                 Offsets->hide();
                 FNav->bRealtime->click();
                 g_Gnss->Write(Epoch(4, 5.0));
                 g_Sounder->Write(phxtest::Nmea("$SDDPT,12.50,0.5"));
             },
             [] {
                 return Text(fRealtime->Fixed) == "4" && Text(fRealtime->Speed) == "5.0" &&
                        Lines(g_CoordinatesCsvPath) >= 2;
             }},
            {"no fix",
             [] {
                 Say("fix " + Text(fRealtime->Fixed) + " speed " + Text(fRealtime->Speed));
                 g_Gnss->Write(Epoch(0, 5.0));
             },
             [] { return Text(fRealtime->Fixed) == "0"; }},
            {"the fix back",
             [] {
                 Say("nofix " + g_Survey.PositionStatusText);
                 Say("nofix-realtime " + Text(fRealtime->Speed) + " " +
                     Text(fRealtime->SatelliteLabel) + " " + Text(fRealtime->LAntennaH));
                 g_Gnss->Write(Epoch(4, 5.0));
             },
             [] { return Text(fRealtime->Fixed) == "4"; }},
            {"a DXF line on a black map",
             [dxf] {
                 Say("refix speed " + Text(fRealtime->Speed));
                 // One blue (colour 5) line across the middle of the view.
                 TPlovanCanvas& map = *FNav->fcad;
                 const double y = (map.FWorldTop + map.FWorldBottom) / 2;
                 char line[256];
                 std::snprintf(line, sizeof line,
                               "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n5\n10\n%.3f\n20\n%.3f\n"
                               "11\n%.3f\n21\n%.3f\n0\nENDSEC\n0\nEOF\n",
                               map.FWorldLeft, y, map.FWorldRight, y);
                 std::ofstream(dxf) << line;
                 map.LoadDXF(QString::fromStdString(dxf));
                 g_Survey.FollowVessel = false;
                 map.SetBackgroundColor(clBlack);
             },
             [] { return true; }},
            {"the close box",
             [this] {
                 TPlovanCanvas& map = *FNav->fcad;
                 // The line's colour where it crosses a column a third of the
                 // way: the one row there of eleven pixels alike, not black.
                 const QImage frame = map.renderFrame();
                 const int x = frame.width() / 3;
                 QRgb line = 0;
                 for (int y = 0; y < frame.height(); ++y) {
                     const QRgb p = frame.pixel(x, y) & 0xFFFFFF;
                     bool run = p != 0;
                     for (int dx = -5; dx <= 5 && run; ++dx)
                         run = (frame.pixel(x + dx, y) & 0xFFFFFF) == p;
                     if (run) line = p;
                 }
                 char colour[16];
                 std::snprintf(colour, sizeof colour, "0x%06X", line & 0xFFFFFF);
                 Say(std::string("dxf ") + colour);
                 // The project folder a file: the drawing cannot be saved.
                 const std::string folder = g_ProjectDir.substr(0, g_ProjectDir.size() - 1);
                 fs::rename(folder, folder + ".aside");
                 std::ofstream(folder) << "not a folder";
                 // The offsets window over the middle of the main window.
                 Offsets->show();
                 Offsets->move(FNav->frameGeometry().center() -
                               QPoint(Offsets->width() / 2, Offsets->height() / 2));
                 FRowsBefore = Lines(g_CoordinatesCsvPath);
                 QTimer::singleShot(0, [this] { FCloseResult = FNav->close(); });
             },
             [this] { return FindTheBox(); }},
            {"after Cancel",
             [this] {
                 FBox->button(QMessageBox::Cancel)->click();
                 g_Gnss->Write(Epoch(4, 5.0));
                 g_Sounder->Write(phxtest::Nmea("$SDDPT,12.60,0.5"));
             },
             [this] { return FCloseResult && Lines(g_CoordinatesCsvPath) > FRowsBefore; }},
            {"the close",
             [this] {
                 Say("cancel " + std::to_string(*FCloseResult) + " realtime " +
                     std::to_string(g_Survey.RealtimeRunning) + " ports " +
                     std::to_string(FNav->ZGPS1->FOpen && FNav->ZSENSOR->FOpen) + " rows " +
                     std::to_string(FRowsBefore) + " " +
                     std::to_string(Lines(g_CoordinatesCsvPath)));
                 const std::string folder = g_ProjectDir.substr(0, g_ProjectDir.size() - 1);
                 fs::remove(folder);
                 fs::rename(folder + ".aside", folder);
                 const bool closed = FNav->close();
                 Say("closed " + std::to_string(closed));
             },
             [] { return false; }},
        };
        connect(&FPoll, &QTimer::timeout, this, [this] { Poll(); });
        FPoll.start(100);
    }

  private:
    // The close box once it is on the screen and has kept still: its place
    // and the offsets window's, and which is stacked above.
    bool FindTheBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !Framed(box) || !Framed(Offsets)) return false;
        const QRect now = phxtest::XPlaceOf(box)->frame;
        FStill = now == FLastBox ? FStill + 1 : 0;
        FLastBox = now;
        if (FStill < 10) return false;
        FBox = box;
        const char* stacking = phxtest::StackedAbove(box, Offsets)   ? "above"
                               : phxtest::StackedAbove(Offsets, box) ? "below"
                                                                     : "unknown";
        Say("box " + Rect(now) + " offsets " + Rect(phxtest::XPlaceOf(Offsets)->frame) + " " +
            stacking);
        return true;
    }

    void Poll() {
        if (FNext > 0 && !FSteps[FNext - 1].done()) {
            if (++FPolls < 600) return;
            Say(std::string("failed ") + FSteps[FNext - 1].what);
            FPoll.stop();
            QApplication::exit(1);
            return;
        }
        FPolls = 0;
        if (FNext < FSteps.size()) FSteps[FNext++].run();
    }

    std::vector<Step> FSteps;
    size_t FNext = 0;
    int FPolls = 0;
    QTimer FPoll;
    std::optional<bool> FCloseResult;
    size_t FRowsBefore = 0;
    QMessageBox* FBox = nullptr;
    QRect FLastBox;
    int FStill = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: navigation_close_probe <report> [--window-manager]\n");
        return 2;
    }
    g_Report = std::fopen(argv[1], "w");
    if (!g_Report) return 2;
    g_WindowManager = argc > 2 && std::string(argv[2]) == "--window-manager";
    phxtest::WriteAll(SettingsFilePath(), phxtest::ReadAll(std::string(PHX_TEST_DATA_DIR) +
                                                           "/survey_golden/settings.ini"));
    g_Gnss = std::make_unique<phxtest::Pty>();
    g_Sounder = std::make_unique<phxtest::Pty>();
    g_Gnss->LinkAsCom(3);
    g_Sounder->LinkAsCom(4);
    const StartupSettings settings = ReadStartupSettings();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (!phxtest::Connection()) {
        std::fprintf(stderr, "not on an X server\n");
        return 2;
    }
    QTimer::singleShot(0, &app, [&app] { new Probe(&app); });
    const int status = RunProgram(app, settings);
    g_Gnss.reset();
    g_Sounder.reset();
    return status;
}
