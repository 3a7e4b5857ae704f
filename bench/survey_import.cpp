// The survey while the drawing takes in large files: the program's windows
// offscreen, realtime started with the button, the GNSS receiver (GGA and RMC
// at 10 Hz, the vessel running north at 3 m/s) and the echo sounder (DPT at
// 20 Hz) on two pseudo-terminals written in real time, while the main window
// imports in turn a KML of 1,000,000 named points, an XYZ file of 1,000,000
// lines and a DXF of 200,000 entities, then saves the project. The files are
// made here, in the run's temporary home.
//
// Counters:
//   LongestGuiBlockMs  the longest time between two turns of the event loop
//                      (the gap between two firings of a 1 ms timer), from
//                      the first import to 3 s after the save
//   RowLateMs          the largest delay between writing a depth line to its
//                      pseudo-terminal and the program handling it, which is
//                      the moment its row takes
//   RowsLost           depth lines written without a CSV row
//   RowsMisplaced      XYZ rows more than 1 m from the vessel's true position
//                      at the moment their depth line was written
// Run with zda:0 (GGA and RMC alone) and zda:1 (a ZDA once a second too, so
// the map follows the vessel and redraws as the survey runs).
// Goals: LongestGuiBlockMs < 100, RowLateMs < 150, RowsLost 0, RowsMisplaced 0.
// Also printed: each step's longest gap and its seconds, and every event that
// took 50 ms or more (its receiver and Qt's event type), to trace a block.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SurveyBench.h"
#include "devices/TPlovanSerialGPS.h"
#include "canvas/PlovanCanvas.h"
#include "foundation/DayPaths.h"
#include "foundation/SurveyState.h"
#include "navigation/ui/ProgramEntry.h"
#include "navigation/ui/TFNav.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"

namespace {

namespace fs = std::filesystem;
using namespace surveybench;
using Clock = std::chrono::steady_clock;

constexpr int kKmlPoints = 1'000'000;
constexpr int kXyzLines = 1'000'000;
constexpr int kDxfEntities = 200'000;
constexpr double kSpeed = 3.0;                 // m/s, due north
constexpr double kLat0 = 48.1173, kLon0 = 11.1173;  // UTM zone 32
constexpr double kMetresPerDegree = 111'200;  // along the meridian near 48 N, to 0.1 %
constexpr int kDepthCycle = 4000;             // depths repeat after 200 s of lines
constexpr int kWarmUpMs = 3000, kSettleMs = 3000;
constexpr int kStepTimeoutS = 600;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---- The files ----

void WriteKml(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n";
    char line[200];
    for (int i = 0; i < kKmlPoints; ++i) {
        std::snprintf(line, sizeof line,
                      "<Placemark><name>P%d</name><Point><coordinates>%.7f,%.7f,0</coordinates>"
                      "</Point></Placemark>\n",
                      i, kLon0 - 0.05 + (i % 1000) * 1e-4, kLat0 - 0.05 + (i / 1000) * 1e-4);
        out << line;
    }
    out << "</Document></kml>\n";
}

void WriteXyz(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    char line[80];
    for (int i = 0; i < kXyzLines; ++i) {
        std::snprintf(line, sizeof line, "%.2f %.2f %.2f\n", 655000.0 + (i % 1000) * 5.0,
                      5328000.0 + (i / 1000) * 5.0, 10 + (i % 97) * 0.1);
        out << line;
    }
}

// Lines, polylines, circles, arcs, texts and points in turn.
void WriteDxf(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kDxfEntities; ++i) {
        const double x = 655000 + (i % 500) * 10.0, y = 5328000 + (i / 500) * 10.0;
        out << std::fixed;
        out.precision(3);
        switch (i % 6) {
            case 0:
                out << "0\nLINE\n8\nquay\n10\n" << x << "\n20\n" << y << "\n11\n" << x + 8
                    << "\n21\n" << y + 3 << "\n";
                break;
            case 1:
                out << "0\nLWPOLYLINE\n8\ncontour\n90\n5\n70\n0\n";
                for (int k = 0; k < 5; ++k)
                    out << "10\n" << x + k * 2 << "\n20\n" << y + (k % 2) * 2 << "\n";
                break;
            case 2:
                out << "0\nCIRCLE\n8\nbuoy\n10\n" << x << "\n20\n" << y << "\n40\n2.5\n";
                break;
            case 3:
                out << "0\nARC\n8\npier\n10\n" << x << "\n20\n" << y
                    << "\n40\n4\n50\n0\n51\n90\n";
                break;
            case 4:
                out << "0\nTEXT\n8\nnames\n10\n" << x << "\n20\n" << y << "\n40\n2\n1\nB" << i
                    << "\n";
                break;
            default:
                out << "0\nPOINT\n8\nspot\n10\n" << x << "\n20\n" << y << "\n";
                break;
        }
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

// ---- The sensors ----

// The vessel's latitude `seconds` after the run's start.
double LatitudeAt(double seconds) { return kLat0 + kSpeed * seconds / kMetresPerDegree; }

std::string NmeaAngle(double degrees, int degreeDigits) {
    const double whole = std::floor(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%09.6f", degreeDigits, static_cast<int>(whole),
                  (degrees - whole) * 60);
    return text;
}

// One epoch of the receiver: GGA and RMC, and with `zda` a ZDA once a
// second (a receiver that gives the date, which lets the map follow the
// vessel as the survey runs).
std::string GnssEpoch(int epoch, bool zda) {
    const int cs = epoch % 10 * 10, s = epoch / 10;
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.%02d", 10 + s / 3600, s / 60 % 60, s % 60, cs);
    const std::string lat = NmeaAngle(LatitudeAt(epoch * 0.1), 2);
    const std::string lon = NmeaAngle(kLon0, 3);
    const double knots = kSpeed * 3600 / 1852;
    char body[200];
    std::snprintf(body, sizeof body, "$GNGGA,%s,%s,N,%s,E,4,19,0.7,12.300,M,35.100,M,1.0,0001",
                  time, lat.c_str(), lon.c_str());
    std::string bytes = Nmea(body);
    std::snprintf(body, sizeof body, "$GNRMC,%s,A,%s,N,%s,E,%.3f,0.0,080326,,,R", time,
                  lat.c_str(), lon.c_str(), knots);
    bytes += Nmea(body);
    if (zda && epoch % 10 == 0) {
        std::snprintf(body, sizeof body, "$GNZDA,%s,08,03,2026,00,00", time);
        bytes += Nmea(body);
    }
    return bytes;
}

// The depth of line `i`: one of kDepthCycle values, so the row tells its line
// within any 200 s; the line's number also rides in the third field.
double DepthOf(int i) { return 2.0 + (i % kDepthCycle) * 0.01; }

std::string DepthLine(int i) {
    char body[64];
    std::snprintf(body, sizeof body, "$SDDPT,%.2f,0.5,%d", DepthOf(i), i);
    return Nmea(body);
}

// Writes both ports in real time from `start` until `stop`: GNSS epochs every
// 100 ms, depth lines every 50 ms, each depth line's moment noted.
struct Sensors {
    Sensors(Pty& g, Pty& d, Clock::time_point at, bool withZda)
        : gnss(g), depth(d), start(at), zda(withZda) {}
    Pty& gnss;
    Pty& depth;
    const Clock::time_point start;
    const bool zda;
    std::atomic<bool> stop{false};
    std::vector<Clock::time_point> written;  // by depth line; grows on the writer only
    std::atomic<int> depthLines{0};

    void Run() {
        written.reserve(20 * 3600);
        for (int tick = 0; !stop.load(); ++tick) {  // one tick every 50 ms
            std::this_thread::sleep_until(start + std::chrono::milliseconds(50 * tick));
            if (tick % 2 == 0) WriteAll(gnss.master, GnssEpoch(tick / 2, zda));
            WriteAll(depth.master, DepthLine(tick));
            written.push_back(Clock::now());
            depthLines.store(tick + 1);
        }
    }
};

// ---- The rows ----

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(f);
    return out;
}

std::vector<std::vector<std::string>> Rows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        rows.push_back(Fields(line));
    }
    return rows;
}

struct RowFigures {
    size_t csvRows = 0, misplaced = 0, xyzRows = 0;
    double worstMetres = 0;
};

// Each CSV row's line from its raw depth (the next line at or after the last
// one with that depth); each XYZ row is the CSV row of the same easting and
// northing, in order; its position against the vessel's at its line's moment.
RowFigures CheckRows(const std::vector<Clock::time_point>& written, Clock::time_point start,
                     const FixProjection& projection) {
    RowFigures f;
    const auto csv = Rows(g_CoordinatesCsvPath);
    const auto xyz = Rows(g_XyzDir + g_SessionDate + " Simple XYZ.csv");
    f.csvRows = csv.size();
    f.xyzRows = xyz.size();
    size_t line = 0, next = 0;
    for (const auto& x : xyz) {
        // The CSV row: Date, Lat, Lon, Easting, Northing, ..., Raw Depth (Hi) at 9.
        while (next < csv.size() && !(csv[next].size() > 9 && csv[next][3] == x[0] &&
                                      csv[next][4] == x[1]))
            ++next;
        if (next == csv.size()) {
            ++f.misplaced;  // a row the CSV does not hold
            continue;
        }
        const int step = static_cast<int>(std::lround(std::stod(csv[next][9]) * 100)) - 200;
        while (line < written.size() && static_cast<int>(line % kDepthCycle) != step) ++line;
        ++next;
        if (line >= written.size()) {
            ++f.misplaced;
            continue;
        }
        const double at = std::chrono::duration<double>(written[line] - start).count();
        const std::optional<GridFix> truth = projection.Project(LatitudeAt(at), kLon0, 0);
        const double metres =
            truth ? std::hypot(std::stod(x[0]) - truth->easting, std::stod(x[1]) - truth->northing)
                  : HUGE_VAL;
        f.worstMetres = std::max(f.worstMetres, metres);
        if (metres > 1.0) ++f.misplaced;
        ++line;
    }
    return f;
}

// The application, timing every event it hands out: the slowest ones are
// listed after the run, so a block can be traced to its handler.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const auto t0 = Clock::now();
        const int type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        const double ms = Ms(Clock::now() - t0);
        if (ms >= 50 && receiver)
            Slow().push_back(std::string(receiver->metaObject()->className()) + " " +
                             receiver->objectName().toStdString() + " event " +
                             std::to_string(type) + ": " + std::to_string(static_cast<int>(ms)) +
                             " ms");
        return handled;
    }
    static std::vector<std::string>& Slow() {
        static std::vector<std::string> slow;
        return slow;
    }
};

// Runs the event loop until `done` or the step's time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutS) {
    QEventLoop loop;
    QTimer check;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutS);
    bool ok = false;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (Clock::now() > deadline) {
            loop.quit();
        }
    });
    check.start(10);
    loop.exec();
    return ok;
}

void RunFor(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    RunUntil([&] { return Clock::now() >= until; }, ms / 1000 + 10);
}

void BM_SurveyWhileImporting(benchmark::State& state) {
    char tmpl[] = "/tmp/phx-bench-survey-import-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl)) + "/";
    setenv("HOME", dir.c_str(), 1);
    setenv("APPDATA", (dir + "AppData/").c_str(), 1);
    platform::IniFile::DropCachedModels();
    InitDayPaths();
    StoreSettings();
    platform::IniFile::DropCachedModels();
    const std::string kml = dir + "points.kml", xyz = dir + "soundings.xyz",
                      dxf = dir + "harbour.dxf";
    WriteKml(kml);
    WriteXyz(xyz);
    WriteDxf(dxf);
    auto dialogs = std::make_unique<platform::ScriptedDialogs>();
    platform::ScriptedDialogs* scripted = dialogs.get();
    platform::SetDialogs(std::move(dialogs));

    for (auto _ : state) {
        Pty gnssPty, depthPty;
        if (!gnssPty.Open("COM3") || !depthPty.Open("COM4")) {
            state.SkipWithError("openpty failed");
            return;
        }
        CreateApplicationWindows();
        FNav->show();

        Sensors sensors(gnssPty, depthPty, Clock::now() + std::chrono::milliseconds(200),
                        state.range(0) != 0);
        std::vector<double> handledAt;  // ms after the start, by depth line
        auto handler = FNav->ZSENSOR->OnNewCommand;
        FNav->ZSENSOR->OnNewCommand = [&](TPlovanSerialGPS* s, const std::string& l) {
            const double now = Ms(Clock::now() - sensors.start);
            const auto f = Fields(l.substr(0, l.find('*')));
            if (f.size() >= 4) {
                const size_t i = std::stoul(f[3]);
                if (handledAt.size() <= i) handledAt.resize(i + 1, -1);
                handledAt[i] = now;
            }
            handler(s, l);
        };
        FNav->bRealtime->click();
        if (!FNav->ZGPS1->FOpen || !FNav->ZSENSOR->FOpen) {
            FreeApplicationWindows();
            state.SkipWithError("a port did not open");
            return;
        }
        std::thread writer([&] { sensors.Run(); });
        RunFor(kWarmUpMs);

        // The event loop's turns from here on.
        double longestGap = 0;
        std::vector<std::pair<std::string, double>> longestBy;  // each step's longest gap
        std::string step = "survey";
        auto last = Clock::now();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double gap = Ms(now - last);
            longestGap = std::max(longestGap, gap);
            if (longestBy.empty() || longestBy.back().first != step) longestBy.push_back({step, 0});
            longestBy.back().second = std::max(longestBy.back().second, gap);
            last = now;
        });
        beat.start(1);

        bool ok = true;
        const auto busy = [] { return FNav->ImportRunning() || FNav->WriteRunning(); };
        for (const auto& [name, file] :
             {std::pair{"KML import", kml}, std::pair{"XYZ import", xyz},
              std::pair{"DXF import", dxf}}) {
            step = name;
            scripted->fileNames.push_back(QString::fromStdString(file));
            const auto t0 = Clock::now();
            FNav->Import1->trigger();
            ok = ok && RunUntil([&] { return !busy(); }, kStepTimeoutS);
            state.counters[std::string(name).substr(0, 3) + "_s"] =
                std::chrono::duration<double>(Clock::now() - t0).count();
        }
        step = "save";
        const auto t0 = Clock::now();
        FNav->Save1Click();
        ok = ok && RunUntil([&] { return !busy(); }, kStepTimeoutS);
        state.counters["Save_s"] = std::chrono::duration<double>(Clock::now() - t0).count();
        step = "survey after";
        RunFor(kSettleMs);
        beat.stop();

        sensors.stop = true;
        writer.join();
        RunFor(500);  // the last lines are handled
        const std::shared_ptr<const FixProjection> projection = g_Survey.MapTick.Projection;
        const size_t shapes = FNav->fcad ? FNav->fcad->FShapes.size() : 0;
        FNav->bRealtime->click();  // Stop: the rows go to their files
        FreeApplicationWindows();

        const int lines = sensors.depthLines.load();
        double late = 0;
        for (int i = 0; i < lines; ++i)
            if (i < static_cast<int>(handledAt.size()) && handledAt[i] >= 0)
                late = std::max(late, handledAt[i] - Ms(sensors.written[i] - sensors.start));
        const RowFigures rows = projection ? CheckRows(sensors.written, sensors.start, *projection)
                                           : RowFigures{};
        state.counters["LongestGuiBlockMs"] = longestGap;
        state.counters["RowLateMs"] = late;
        state.counters["RowsLost"] = static_cast<double>(
            static_cast<size_t>(lines) - std::min<size_t>(lines, rows.csvRows));
        state.counters["RowsMisplaced"] = static_cast<double>(rows.misplaced);
        state.counters["xyz_rows"] = static_cast<double>(rows.xyzRows);
        state.counters["worst_m"] = rows.worstMetres;
        state.counters["shapes"] = static_cast<double>(shapes);
        for (const std::string& slow : TimedApplication::Slow()) std::printf("slow: %s\n", slow.c_str());
        std::printf("longest block by step:");
        for (const auto& [name, gap] : longestBy) std::printf(" %s %.0f ms;", name.c_str(), gap);
        std::printf("\n%d depth lines, %zu CSV rows, %zu XYZ rows%s\n", lines, rows.csvRows,
                    rows.xyzRows, ok ? "" : "; a step timed out");
        fs::remove_all(g_DayDir);
    }
    platform::SetDialogs(nullptr);
    fs::remove_all(dir);
}
// zda:0 as the receiver of GGA and RMC alone; zda:1 with the map following
// the vessel as well.
BENCHMARK(BM_SurveyWhileImporting)->ArgName("zda")->Arg(0)->Arg(1)->Iterations(1)->Unit(
    benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimedApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // as the program's entry sets it
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
