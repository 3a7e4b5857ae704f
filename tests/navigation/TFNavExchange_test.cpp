// File "Export..." and "Import..." of the main window offscreen, with the
// real device settings window, scripted dialogs and a recording shell: the
// written KML and KMZ checked by xmllint, ogrinfo and unzip; round trips;
// the XYZ import memory; DXF; the failures that keep what was there.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "canvas/DxfWriter.h"
#include "canvas/PlovanCanvas.h"
#include "devices/ui/TFGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/PlacemarkReader.h"
#include "navigation/StandardLayers.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TFNav.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Shell.h"
#include "tests/support/Fifo.h"
#include "tests/support/Pty.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempHome.h"

namespace {

namespace fs = std::filesystem;

// Runs "command -v" through the shell and treats any output as the tool being on the PATH. Tests
// use it to skip checks that need xmllint, ogrinfo, unzip or cs2cs instead of failing when the
// tool is absent.
bool Have(const char* tool) { return !phxtest::RunTool(std::string("command -v ") + tool).empty(); }

// Each test gets a temporary home, a new TFNav main window, scripted dialogs and a recording shell
// installed as the platform's, and a real TFGPS settings window. The settings window's canvas is
// the main window's canvas, and its fields start at UTM zone 35.
class TFNavExchange : public ::testing::Test {
  protected:
    phxtest::TempHome home;
    std::unique_ptr<TFNav> nav;
    // These raw pointers reach objects whose ownership passed to the platform in SetUp. They stay
    // valid only until TearDown installs nullptr in their place, or a later SetUp replaces them.
    platform::ScriptedDialogs* dialogs = nullptr;
    platform::RecordingShell* shell = nullptr;

    // Order matters here. Survey state and day paths are reset first. The dialogs and shell are
    // installed before TFNav is built, so the window meets the scripted ones. FNav and FGPS are
    // set before EnsureStandardLayers, so the track, vessel and grid layers that Draw looks up
    // already exist.
    void SetUp() override {
        ResetSurveyState();
        InitDayPaths();
        auto d = std::make_unique<platform::ScriptedDialogs>();
        // The raw pointer is taken before the move, because after std::move the unique_ptr is
        // empty.
        dialogs = d.get();
        platform::SetDialogs(std::move(d));
        auto s = std::make_unique<platform::RecordingShell>();
        shell = s.get();
        platform::SetShell(std::move(s));
        nav = std::make_unique<TFNav>();
        FNav = nav.get();
        TFGPSHost host;
        // The lambda reads nav->fcad at each call rather than copying the pointer once. Capturing
        // this is enough because the fixture outlives the settings window.
        host.Canvas = [this] { return nav->fcad; };
        FGPS = new TFGPS(host);
        SetUtm35();
        EnsureStandardLayers(nav->fcad);
    }
    // FGPS is deleted before the window, since its canvas lambda dereferences nav. The survey
    // state is reset last, so the next test does not see this test's grid position or settings.
    void TearDown() override {
        delete FGPS;
        FGPS = nullptr;
        nav.reset();
        platform::SetShell(nullptr);
        platform::SetDialogs(nullptr);
        ResetSurveyState();
    }

    // Fills the datum and projection fields with the WGS84 ellipsoid, zero shift, rotation and
    // scale terms, and a transverse Mercator on meridian 27 with scale 0.9996 and false easting
    // 500000. Those values make UTM zone 35. Tests blank one field to provoke a refusal, then call
    // this again to restore all of them.
    void SetUtm35() {
        const std::pair<QLineEdit*, const char*> edits[] = {
            {FGPS->edSMA, "6378137.0"}, {FGPS->edIF, "0.0033528106647474"},
            {FGPS->edPPM, "0"},         {FGPS->edRX, "0"},
            {FGPS->edRY, "0"},          {FGPS->edRZ, "0"},
            {FGPS->edSX, "0"},          {FGPS->edSY, "0"},
            {FGPS->edSZ, "0"},          {FGPS->edCM, "27"},
            {FGPS->edRL, "0"},          {FGPS->edSF, "0.9996"},
            {FGPS->edFE, "500000"},     {FGPS->edFN, "0"}};
        for (const auto& [edit, text] : edits) edit->setText(QString::fromUtf8(text));
        FGPS->cbUseTMProjection->setChecked(true);
    }

    TPlovanCanvas& Canvas() { return *nav->fcad; }
    // Joins the name straight onto home() with no separator added.
    std::string Path(const std::string& name) const { return home.home() + name; }
    // Reads the whole event log each time. Tests compare a snapshot taken before an action with
    // one taken after it to prove the action logged nothing.
    static std::string Events() { return phxtest::ReadAll(EventLogPath()); }

    // One Export... with the dialog answering `name` under the filter `index`,
    // and the wait for its file.
    void Export(const std::string& name, int index) {
        // The scripted dialog takes its answers from these queues in order, one file name and one
        // filter index per save dialog.
        dialogs->fileNames.push_back(QString::fromStdString(name));
        dialogs->filterIndexes.push_back(index);
        nav->Export1->trigger();
        // The export writes in the background, so events are pumped until WriteRunning() turns
        // false, for at most 60000 ms. A failed ASSERT inside this void helper ends only the
        // helper, not the calling test.
        ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return !nav->WriteRunning(); }, 60000));
    }
    // One Import... of `name`, and the wait for its last shape.
    void Import(const std::string& name) {
        dialogs->fileNames.push_back(QString::fromStdString(name));
        nav->Import1->trigger();
        WaitForImport();
    }
    // ImportRunning() stays true until the last shape is in, so returning from here means the
    // canvas holds the whole import.
    void WaitForImport() {
        ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return !nav->ImportRunning(); }, 60000));
    }
    // Returns a copy and clears the list, so each check sees only the messages shown since the
    // previous take. A call that ignores the result simply discards pending messages.
    QStringList TakeMessages() {
        QStringList m = dialogs->messages;
        dialogs->messages.clear();
        return m;
    }

    // A drawing with every kind of shape on the track, vessel, grid and other
    // layers, soundings and the vessel away from (0, 0).
    void Draw() {
        // Every layer kind appears here. The non-ASCII layer name and the texts with "&" and
        // "<...>" exercise character escaping. The track layers get a line, an open polyline and a
        // closed one, and the other layer gets a circle and a rectangle.
        TPlovanCanvas& c = Canvas();
        const int other = c.AddLayer("Şamandıra");
        c.AddPoint(508511.015, 4449960.441, other);
        c.AddText(other, QStringLiteral("A & B <c>"), 508600, 4450000, 0);
        c.AddText(other, QString::fromUtf8("Şamandıra"), 508700, 4450100, 0);
        c.AddLine(508000, 4449000, 508500, 4449500, c.FindLayer("track_fix"));
        c.AddPolyline({{508000, 4449000}, {508100, 4449200}, {508300, 4449300}},
                      c.FindLayer("track_nofix"), false);
        c.AddPolyline({{508000, 4449000}, {508200, 4449100}}, c.FindLayer("track_float"), true);
        c.AddCircle(508000, 4449000, 10, other);
        c.AddRectangle(508000, 4449000, 508010, 4449010, other);
        c.AddLine(508000, 4449000, 508100, 4449100, c.FindLayer(kVesselLayerName));
        c.AddLine(508000, 4449000, 508100, 4449100, c.FindLayer(kGridLayerName));
        // Soundings go straight into FSoundings. Their depths come out as "12.35m" and "7.50m" in
        // the export's names, so 12.346 is rounded to two decimals.
        c.FSoundings.push_back({508400, 4449400, 12.346});
        c.FSoundings.push_back({508410, 4449410, 7.5});
        // Setting the grid position keeps the vessel away from (0, 0).
        g_Survey.GridEasting = 508450;
        g_Survey.GridNorthing = 4449450;
    }
};

// ogrinfo's feature names, in order; empty when ogrinfo cannot read it.
std::vector<std::string> OgrNames(const std::string& path) {
    // Names stay in ogrinfo's feature order, which is the order the export wrote them.
    std::vector<std::string> names;
    // Standard error is dropped, so a file ogrinfo cannot read gives empty output and an empty
    // list.
    std::istringstream in(phxtest::RunTool("ogrinfo -al " + path + " 2>/dev/null"));
    const std::string label = "Name (String) = ";
    for (std::string line; std::getline(in, line);) {
        const size_t start = line.find_first_not_of(" \t");
        // Only indented lines count, because start must be above 0. The npos test is separate
        // because npos is also greater than 0, and a line of blanks alone yields npos.
        if (start > 0 && start != std::string::npos &&
            line.compare(start, label.size(), label) == 0)
            names.push_back(line.substr(start + label.size()));
    }
    return names;
}

}  // namespace

TEST_F(TFNavExchange, ExportKmlOfEveryLayerKind) {
    // A KML export of the drawing Draw() makes, with the dialog's caption and filters, the
    // message, the log line and the folder handed to the shell all checked.
    Draw();
    // Filter 1 with a typed name that has no extension makes the export append ".kml", as the path
    // checked below shows.
    Export(Path("survey"), 1);  // no extension: the KML filter's
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs->fileDialogs[0].caption, "Dialog Save");
    EXPECT_EQ(dialogs->fileDialogs[0].filter,
              "Google Earth KML [*.kml] (*.kml);;Google Earth KMZ [*.kmz] (*.kmz);;AutoCAD R12 "
              "DXF [*.dxf] (*.dxf);;All Files [*.*] (*)");
    const std::string path = Path("survey.kml");
    ASSERT_TRUE(fs::exists(path));
    const QString message = QStringLiteral("Exported: 4 tracks, 2 depth points");
    EXPECT_EQ(TakeMessages(), QStringList{message});
    EXPECT_NE(Events().find("Exported: 4 tracks, 2 depth points to " + path), std::string::npos);
    // After a successful KML export the shell is asked to open the folder that holds the file,
    // which here is the home itself.
    EXPECT_EQ(shell->opened, std::vector<std::string>{home.home()});
    if (Have("xmllint")) {
        // xmllint --noout prints nothing on success, so "&& echo ok" turns success into non-empty
        // output.
        EXPECT_FALSE(phxtest::RunTool("xmllint --noout " + path + " && echo ok").empty());
    }
    if (Have("ogrinfo")) {
        // Order as written: the point and the two texts of the other layer, three tracks, the two
        // soundings, then the vessel.
        const std::vector<std::string> expected = {"Point_0", "A & B <c>", "Şamandıra",
                                                   "Track_1", "Track_2",   "Track_3",
                                                   "12.35m",  "7.50m",     "Vessel"};
        EXPECT_EQ(OgrNames(path), expected);
    }
}

TEST_F(TFNavExchange, ExportChoosesByExtensionThenFilter) {
    Draw();
    // The cases show the rule. A recognised extension wins whatever the case of its letters, so
    // "e.KML" under the DXF filter still makes KML. With no extension, filters 1 to 3 add theirs.
    // Filter 4 ("All Files") or an unknown extension such as ".txt" writes nothing and says
    // nothing.
    const struct {
        const char* typed;
        int filter;
        const char* written;  // "" : nothing
        const char* kind;     // "kml", "kmz", "dxf"
    } cases[] = {
        {"a", 1, "a.kml", "kml"}, {"b", 2, "b.kmz", "kmz"},     {"c", 3, "c.dxf", "dxf"},
        {"d", 4, "", ""},         {"e.KML", 3, "e.KML", "kml"}, {"f.kmz", 1, "f.kmz", "kmz"},
        {"g.txt", 1, "", ""},     {"h.DXF", 2, "h.DXF", "dxf"},
    };
    for (const auto& c : cases) {
        Export(Path(c.typed), c.filter);
        const QStringList messages = TakeMessages();
        // An empty "written" marks a refusal. The check looks for neither the typed name nor that
        // name with ".kml" added.
        if (!*c.written) {
            EXPECT_TRUE(messages.isEmpty()) << c.typed;
            EXPECT_FALSE(fs::exists(Path(c.typed))) << c.typed;
            EXPECT_FALSE(fs::exists(Path(std::string(c.typed) + ".kml"))) << c.typed;
            continue;
        }
        const std::string path = Path(c.written);
        const std::string bytes = phxtest::ReadAll(path);
        ASSERT_FALSE(bytes.empty()) << c.typed;
        // A DXF export shows no message but logs "Exported DXF:". KML and KMZ exports show exactly
        // one message.
        if (std::string(c.kind) == "dxf") {
            EXPECT_TRUE(messages.isEmpty()) << c.typed;
            EXPECT_NE(Events().find("Exported DXF: " + path), std::string::npos) << c.typed;
        } else {
            EXPECT_EQ(messages.size(), 1) << c.typed;
            // A KMZ is a ZIP archive and begins with the ZIP signature "PK". A KML must not begin
            // with it.
            EXPECT_EQ(bytes.substr(0, 2) == "PK", std::string(c.kind) == "kmz") << c.typed;
        }
        if (std::string(c.kind) == "kmz" && Have("unzip")) {
            // "unzip -tq" tests the archive's entries, and "echo ok" only runs when it succeeds.
            EXPECT_FALSE(phxtest::RunTool("unzip -tq " + path + " && echo ok").empty());
        }
    }
    // Nothing stray beside them: no intermediate ".kml" of the KMZ files.
    EXPECT_FALSE(fs::exists(Path("b.kml")));
    EXPECT_FALSE(fs::exists(Path("f.kml")));
    // Cancel: nothing.
    nav->Export1->trigger();
    EXPECT_TRUE(TakeMessages().isEmpty());
}

TEST_F(TFNavExchange, ExportRefusalsAndFailures) {
    Draw();
    // An empty semi-major axis counts as missing datum parameters. The export is refused before
    // any file is made.
    FGPS->edSMA->setText("");
    Export(Path("a.kml"), 1);
    EXPECT_EQ(TakeMessages(), QStringList{"Please configure datum parameters in GPS Settings "
                                          "before exporting to KML/KMZ."});
    EXPECT_FALSE(fs::exists(Path("a.kml")));
    SetUtm35();
    // Under Lambert the Lambert meridian is the one that must be there.
    FGPS->cbUseLCCProjection->setChecked(true);
    ASSERT_TRUE(FGPS->cbUseLCCProjection->isChecked());
    // With Lambert chosen, the Lambert meridian field is the one checked. Blanking it refuses the
    // KMZ although every transverse Mercator field is filled.
    FGPS->eLCCM->setText("");
    Export(Path("b.kmz"), 2);
    EXPECT_EQ(TakeMessages().size(), 1);
    EXPECT_FALSE(fs::exists(Path("b.kmz")));
    // Switches back to transverse Mercator for the rest of the test.
    FGPS->cbUseTMProjection->setChecked(true);

    // Unwritable targets: one message each, no log line, the old file kept.
    const std::string before = Events();
    // A directory under each target's name makes the write fail.
    fs::create_directory(Path("dir.kml"));
    fs::create_directory(Path("dir.kmz"));
    fs::create_directory(Path("dir.dxf"));
    Export(Path("dir.kml"), 1);
    Export(Path("dir.kmz"), 2);
    Export(Path("dir.dxf"), 3);
    // The KMZ failure carries the "KML export failed" prefix with the ".kmz" path, and the DXF
    // failure has its own prefix.
    EXPECT_EQ(TakeMessages(),
              (QStringList{QString::fromStdString("KML export failed: " + Path("dir.kml")),
                           QString::fromStdString("KML export failed: " + Path("dir.kmz")),
                           QString::fromStdString("DXF export failed: " + Path("dir.dxf"))}));
    // A failed write adds nothing to the log and opens no folder.
    EXPECT_EQ(Events(), before);
    EXPECT_TRUE(shell->opened.empty());

    // A point far off the projection's reach is left out and said so.
    Canvas().AddPoint(5e9, 5e9, Canvas().FindLayer(QString::fromUtf8("Şamandıra")));
    Export(Path("far.kml"), 1);
    EXPECT_EQ(TakeMessages(), QStringList{"Exported: 4 tracks, 2 depth points (1 skipped)"});
}

TEST_F(TFNavExchange, KmlAndKmzRoundTripsAndReimports) {
    TPlovanCanvas& c = Canvas();
    // A point, an open polyline and a text on one layer, exported as KML and as KMZ, then imported
    // back into a layer named after each file's stem.
    const int other = c.AddLayer("drawn");
    c.AddPoint(508511.015, 4449960.441, other);
    c.AddPolyline({{508000, 4449000}, {508100, 4449200}, {508300, 4449300}}, other, false);
    c.AddText(other, QStringLiteral("A & B <c>"), 508600, 4450000, 0);
    Export(Path("harbour.kml"), 1);
    Export(Path("bay.kmz"), 2);
    // Drops the two export messages, so the import checks below see only their own.
    TakeMessages();

    for (const char* name : {"harbour.kml", "bay.kmz"}) {
        for (int round = 0; round < 2; ++round) {  // a re-import replaces, never doubles
            Import(Path(name));
            EXPECT_TRUE(TakeMessages().isEmpty()) << name;
            const int layer = c.FindLayer(QString::fromStdString(fs::path(name).stem()));
            ASSERT_GE(layer, 0) << name;
            // Layer order as the checks fix it: the two point shapes, then the three-vertex
            // polyline at ids[2], then the three names.
            const std::vector<int32_t> ids = c.GetLayerShapeIds(layer);
            // Point_0's point, the polyline, the text's point, and a name label
            // on each of the three.
            ASSERT_EQ(ids.size(), 6u) << name;
            double x = 0, y = 0;
            ASSERT_TRUE(c.GetPointXY(ids[0], x, y));
            // The projection to longitude and latitude and back must land within 2 mm of where the
            // point was drawn.
            EXPECT_NEAR(x, 508511.015, 0.002);
            EXPECT_NEAR(y, 4449960.441, 0.002);
            EXPECT_EQ(c.GetPolylinePointCount(ids[2]), 3);
            EXPECT_NEAR(c.GetPolylineX(ids[2], 1), 508100, 0.5);
            // Points first, then lines, then the names.
            std::string text;
            ASSERT_TRUE(c.GetTextInfo(ids[3], x, y, text));
            EXPECT_EQ(text, "Point_0");
            ASSERT_TRUE(c.GetTextInfo(ids[4], x, y, text));
            EXPECT_EQ(text, "Track_1");
            // A line's name sits at the line's first vertex, 508000, 4449000.
            EXPECT_NEAR(x, 508000, 0.5);  // at the line's first vertex
            ASSERT_TRUE(c.GetTextInfo(ids[5], x, y, text));
            EXPECT_EQ(text, "A & B <c>");
        }
        EXPECT_NE(Events().find("Imported KML/KMZ: " + Path(name) +
                                " to layer: " + fs::path(name).stem().string()),
                  std::string::npos);
        // A successful import makes the imported file the window's current file.
        EXPECT_EQ(nav->CurrentFile(), Path(name));
    }

    // A failing re-import keeps the layer as it was.
    phxtest::WriteAll(Path("harbour.kml"), "not a KML file");
    Import(Path("harbour.kml"));
    EXPECT_EQ(TakeMessages(),
              QStringList{QString("Failed to load KML/KMZ file: ") + kNoPlacemarkError});
    EXPECT_EQ(c.GetLayerShapeIds(c.FindLayer("harbour")).size(), 6u);
    // Missing datum parameters: the message, the layer untouched.
    FGPS->edCM->setText("");
    Import(Path("bay.kmz"));
    EXPECT_EQ(TakeMessages(), QStringList{"Please configure datum parameters in GPS Settings "
                                          "before importing KML/KMZ files."});
    EXPECT_EQ(c.GetLayerShapeIds(c.FindLayer("bay")).size(), 6u);
}

TEST_F(TFNavExchange, LambertExportAndImportUseLambert) {
    // cs2cs serves as an independent oracle for the Lambert conversion, so without it the test
    // cannot run.
    if (!Have("cs2cs")) GTEST_SKIP() << "cs2cs missing";
    FGPS->cbUseLCCProjection->setChecked(true);
    // Lambert conic conformal parameters: standard parallels 39 and 41, latitude of origin 40,
    // meridian 27, false easting 500000, false northing 200000. They are the same values passed to
    // cs2cs below.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {FGPS->eLCCSP1, "39"}, {FGPS->eLCCSP2, "41"},    {FGPS->eLCCCP, "40"},
        {FGPS->eLCCM, "27"},   {FGPS->eLCCFE, "500000"}, {FGPS->eLCCFN, "200000"}};
    for (const auto& [edit, text] : edits) edit->setText(QString::fromUtf8(text));
    const int layer = Canvas().AddLayer("l");
    Canvas().AddPoint(508513.177, 222208.761, layer);
    Export(Path("lcc.kml"), 1);
    const std::string kml = phxtest::ReadAll(Path("lcc.kml"));
    // cs2cs converts the projected point to WGS84 longitude and latitude with eight decimals. The
    // KML's numbers must match these within 1e-8 degrees.
    const std::string oracle = phxtest::RunTool(
        "echo '508513.177 222208.761' | cs2cs -f %.8f +proj=lcc +lat_1=39 +lat_2=41 +lat_0=40 "
        "+lon_0=27 +x_0=500000 +y_0=200000 +ellps=WGS84 +to +proj=longlat +datum=WGS84");
    std::istringstream in(oracle);
    double lon = 0, lat = 0;
    ASSERT_TRUE(in >> lon >> lat) << oracle;
    const size_t coordinates = kml.find("<coordinates>");
    ASSERT_NE(coordinates, std::string::npos);
    // 13 is the length of "<coordinates>", so parsing starts at the first tuple of the first
    // placemark.
    std::istringstream point(kml.substr(coordinates + 13));
    // The values start as NaN, so nothing can match unless it was parsed. The tuple must read
    // "longitude,latitude,height" with a height of 0.
    double kmlLon = NAN, kmlLat = NAN, height = NAN;
    char comma1 = 0, comma2 = 0;
    ASSERT_TRUE(point >> kmlLon >> comma1 >> kmlLat >> comma2 >> height);
    EXPECT_EQ(comma1, ',');
    EXPECT_EQ(height, 0.0);
    EXPECT_NEAR(kmlLon, lon, 1e-8);
    EXPECT_NEAR(kmlLat, lat, 1e-8);

    Import(Path("lcc.kml"));
    const std::vector<int32_t> ids = Canvas().GetLayerShapeIds(Canvas().FindLayer("lcc"));
    // The way back also goes through Lambert: the point returns within 2 mm of its projected
    // position.
    ASSERT_EQ(ids.size(), 2u);  // the point and its name
    double x = 0, y = 0;
    ASSERT_TRUE(Canvas().GetPointXY(ids[0], x, y));
    EXPECT_NEAR(x, 508513.177, 0.002);
    EXPECT_NEAR(y, 222208.761, 0.002);
}

TEST_F(TFNavExchange, XyzImportMemory) {
    const std::string path = Path("harbour.xyz");
    // A header line, a comma-separated row, a row of four numbers and a row at 0, 0. Two points
    // are read, and the origin row is left out.
    phxtest::WriteAll(path,
                      "Easting,Northing,Elevation\n500000.0,4500000.0,12.5\n"
                      "7 500010 4500010 3\n0 0 5\n");
    Import(path);
    const int layer = Canvas().FindLayer("harbour");
    ASSERT_GE(layer, 0);
    // Four shapes for two points: each point is drawn together with its depth, as the later
    // fixture test counts.
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 4u);
    // The row at the origin (no position) is left out and said.
    const std::string imported =
        "Imported XYZ: " + path + " (2 points) to layer: harbour (1 points at 0,0 left out)";
    EXPECT_NE(Events().find(imported), std::string::npos);
    EXPECT_EQ(nav->CurrentFile(), path);
    // Rows left out make the import show its log line as a message as well.
    EXPECT_EQ(TakeMessages(), QStringList{QString::fromStdString(imported)});

    // Unchanged: skipped, the layer keeps its points.
    Import(path);
    EXPECT_EQ(TakeMessages(), QStringList{"File unchanged since last import. Skipping."});
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 4u);

    // Touched: imported again, the layer refilled, not doubled.
    phxtest::WriteAll(path, "500000 4500000 1\n");
    // Moves the modification time 5 s ahead, so the rewrite cannot carry the time the earlier
    // import saw.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    Import(path);
    // A file whose every row is read brings no message, and the layer is refilled with one point
    // and its depth, not doubled.
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 2u);

    // Unchanged but emptied meanwhile: imported again.
    Canvas().ClearLayer(layer);
    Import(path);
    EXPECT_TRUE(TakeMessages().isEmpty());
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 2u);

    // A file that cannot be read: the message, the layer kept.
    fs::remove(path);
    // A file that cannot be opened reports the system's reason in parentheses, and the layer keeps
    // what the last import put there.
    Import(path);
    EXPECT_EQ(TakeMessages(),
              QStringList{QString::fromStdString("Failed to open XYZ file: " + path +
                                                 " (no such file or directory)")});
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 2u);
}

// A file without a point (emptied, or written with decimal commas) is
// refused and keeps the earlier import; lines that are not read are counted
// and shown.
TEST_F(TFNavExchange, XyzLinesNotReadAreSaidAndAnEmptyFileChangesNothing) {
    const std::string path = Path("harbour.xyz");
    // Besides the header, the file has one good row, one row with decimal commas and one row of
    // only two numbers. The last two are counted separately by reason in the log line.
    phxtest::WriteAll(path,
                      "Easting Northing Depth\n500000 4500000 12.5\n500003,5 4500003,5 15,3\n"
                      "500010 4500010\n");
    Import(path);
    const std::string imported =
        "Imported XYZ: " + path +
        " (1 points) to layer: harbour (2 lines skipped: 1 give no three numbers separated by "
        "blanks, tabs or commas; 1 are written with decimal commas)";
    EXPECT_EQ(TakeMessages(), QStringList{QString::fromStdString(imported)});
    EXPECT_NE(Events().find(imported), std::string::npos);
    const int layer = Canvas().FindLayer("harbour");
    ASSERT_EQ(Canvas().GetLayerShapeIds(layer).size(), 2u);

    // Each case yields no point. The empty file gets no reason after the path, and the others get
    // the note the reader builds for them.
    const struct {
        const char* text;
        const char* message;
    } refused[] = {
        {"", ""},
        {"Easting Northing Depth\n", " (1 lines, none starting with a number)"},
        {"500003,5 4500003,5 15,3\n500004,5 4500004,5 15,3\n",
         " (2 lines skipped: 2 are written with decimal commas)"},
        {"0 0 1\n", " (1 points at 0,0 left out)"},
    };
    // Incremented before use, so each rewrite's time lands a further second ahead and no rewrite
    // repeats a modification time already imported.
    int touched = 0;
    for (const auto& c : refused) {
        phxtest::WriteAll(path, c.text);
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(++touched));
        const std::string before = Events();
        const int current = Canvas().FCurrentLayer;
        // Setting the current file to another name shows whether a refused import changes it.
        nav->SetCurrentFile(Path("other.vlm"));
        Import(path);
        // A refusal shows only the message. The layer keeps its two shapes, the log is untouched,
        // and the current layer and current file stay as they were.
        EXPECT_EQ(TakeMessages(),
                  QStringList{QString::fromStdString("No points in XYZ file: " + path + c.message)})
            << c.text;
        EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), 2u) << c.text;
        EXPECT_EQ(Events(), before) << c.text;
        EXPECT_EQ(Canvas().FCurrentLayer, current) << c.text;
        EXPECT_EQ(nav->CurrentFile(), Path("other.vlm")) << c.text;
    }
}

namespace {

std::string XyzFixture(const std::string& name) {
    // PHX_TEST_DATA_DIR is a compile-time macro naming the folder of test data.
    return std::string(PHX_TEST_DATA_DIR) + "/xyz/" + name;
}

}  // namespace

// Files as printf, Fortran and spreadsheets write them: every point of
// right-aligned columns, of a padded line among plain ones and of a file
// that starts with a byte-order mark; a spreadsheet's ";"-separated file is
// refused with the reason.
TEST_F(TFNavExchange, XyzFilesOfOtherWritersReadEveryPointOrSayWhyNot) {
    // Each accepted file holds three points at the same coordinates, and only the semicolon file
    // is refused, with its reason.
    const struct {
        const char* file;
        size_t points;
        const char* refusal;
    } cases[] = {
        {"right_aligned.xyz", 3, ""},
        {"mixed.xyz", 3, ""},
        {"bom.csv", 3, ""},
        {"semicolons.csv", 0,
         " (3 lines skipped: 3 give no three numbers separated by blanks, tabs or commas)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        // copy_file fails if the target exists. Each case has its own name in the fresh home.
        fs::copy_file(XyzFixture(c.file), path);
        Import(path);
        const std::string layer = fs::path(c.file).stem().string();
        if (c.points == 0) {
            EXPECT_EQ(
                TakeMessages(),
                QStringList{QString::fromStdString("No points in XYZ file: " + path + c.refusal)});
            // A refused file makes no layer named after it.
            EXPECT_LT(Canvas().FindLayer(QString::fromStdString(layer)), 0);
            continue;
        }
        EXPECT_TRUE(TakeMessages().isEmpty());
        const std::vector<int32_t> ids =
            Canvas().GetLayerShapeIds(Canvas().FindLayer(QString::fromStdString(layer)));
        // Two shapes per point, so ids[2] is the second point.
        ASSERT_EQ(ids.size(), 2 * c.points);  // a point and its depth each
        double x = 0, y = 0;
        ASSERT_TRUE(Canvas().GetPointXY(ids[0], x, y));
        EXPECT_EQ(x, 500000);
        EXPECT_EQ(y, 4500000);
        ASSERT_TRUE(Canvas().GetPointXY(ids[2], x, y));
        // Exact equality holds because 500010.25 and 500010.5 are exactly representable doubles,
        // so any correct parse of the text gives them.
        EXPECT_EQ(x, 500010.25);
        EXPECT_EQ(y, 4500010.5);
        const std::string line = "Imported XYZ: " + path + " (3 points) to layer: " + layer;
        const std::string events = Events();
        // The newest log entry must be the import line itself, with no note of lines left out.
        EXPECT_EQ(events.substr(events.size() - line.size()), line);
    }
}

// A cut-off or emptied DXF: the reader's one message, and nothing changes
// (no layer named after the file either).
TEST_F(TFNavExchange, CutOffDxfChangesNothing) {
    // Two lines on "coast" are written out as DXF text.
    TCanvasModel drawing;
    drawing.AddLine(0, 0, 10, 10, drawing.AddLayer("coast"));
    drawing.AddLine(5, 5, 10, 10, drawing.AddLayer("coast"));
    const std::string text = DxfExportText(drawing);
    // Cuts the text just before its last "LINE", so the file stops inside the ENTITIES section.
    phxtest::WriteAll(Path("pier.dxf"), text.substr(0, text.rfind("LINE")));
    const size_t layers = Canvas().FLayers.size();
    const int current = Canvas().FCurrentLayer;
    const std::string before = Events();
    Import(Path("pier.dxf"));
    EXPECT_EQ(TakeMessages(), QStringList{"DXF load failed: the file ends inside the ENTITIES "
                                          "section"});
    // A failed DXF load makes no layer, leaves the current layer where it was and logs nothing.
    EXPECT_EQ(Canvas().FLayers.size(), layers);
    EXPECT_EQ(Canvas().FCurrentLayer, current);
    EXPECT_EQ(Events(), before);

    // Whole, it makes both layers and leaves the import layer current.
    phxtest::WriteAll(Path("pier.dxf"), text);
    Import(Path("pier.dxf"));
    EXPECT_TRUE(TakeMessages().isEmpty());
    // A whole file makes a layer named after the file's stem and one named "_dxf_" plus the file
    // name. The latter becomes current and holds both lines.
    EXPECT_GE(Canvas().FindLayer("pier"), 0);
    EXPECT_EQ(Canvas().FCurrentLayer, Canvas().FindLayer("_dxf_pier.dxf"));
    EXPECT_EQ(Canvas().GetLayerShapeIds(Canvas().FCurrentLayer).size(), 2u);

    // Emptied (saved again without a shape): said, and that import stays.
    phxtest::WriteAll(Path("pier.dxf"), DxfExportText(TCanvasModel()));
    const std::string imported = Events();
    Import(Path("pier.dxf"));
    EXPECT_EQ(TakeMessages(),
              QStringList{"DXF load failed: the ENTITIES section holds nothing to draw"});
    EXPECT_EQ(Canvas().GetLayerShapeIds(Canvas().FindLayer("_dxf_pier.dxf")).size(), 2u);
    EXPECT_EQ(Events(), imported);
}

// What a DXF import does not draw is said in the message and the log line:
// GDAL's areas (HATCH) beside its line; a drawing of areas alone is refused
// with what it held.
TEST_F(TFNavExchange, DxfKindsNotDrawnAreSaid) {
    // PHX_SOURCE_DIR is a compile-time macro naming the source tree. These fixtures are DXF files
    // with HATCH entities.
    const std::string fixtures = std::string(PHX_SOURCE_DIR) + "/tests/canvas/dxf/";
    fs::copy_file(fixtures + "gdal_areas.dxf", Path("areas.dxf"));
    Import(Path("areas.dxf"));
    const std::string line =
        "Imported DXF: " + Path("areas.dxf") + " (2 entities not read: 2 HATCH)";
    EXPECT_EQ(TakeMessages(), QStringList{QString::fromStdString(line)});
    const std::string events = Events();
    EXPECT_EQ(events.substr(events.size() - line.size()), line);
    EXPECT_EQ(Canvas().GetLayerShapeIds(Canvas().FindLayer("_dxf_areas.dxf")).size(), 1u);

    fs::copy_file(fixtures + "gdal_polygons.dxf", Path("polygons.dxf"));
    Import(Path("polygons.dxf"));
    // A drawing of HATCH alone is refused, with the same count added to the refusal. The log stays
    // as it was after the first import.
    EXPECT_EQ(TakeMessages(), QStringList{"DXF load failed: the ENTITIES section holds nothing to "
                                          "draw (2 entities not read: 2 HATCH)"});
    EXPECT_EQ(Events(), events);
}

TEST_F(TFNavExchange, DxfImportKeepsTheLayerOfTheSameName) {
    TPlovanCanvas& c = Canvas();
    // "harbour" holds a KML import already.
    const int harbour = c.AddLayer("harbour");
    c.AddPoint(1, 2, harbour);
    TCanvasModel drawing;
    drawing.AddLine(0, 0, 10, 10, drawing.AddLayer("coast"));
    // ExportDXF writes the model to the path and returns whether it succeeded.
    ASSERT_TRUE(ExportDXF(drawing, QString::fromStdString(Path("harbour.dxf"))));
    Import(Path("harbour.dxf"));
    // A DXF import goes into its own "_dxf_" layer and leaves the layer named after the stem
    // untouched.
    EXPECT_EQ(c.GetLayerShapeIds(harbour).size(), 1u);
    const int dxf = c.FindLayer("_dxf_harbour.dxf");
    ASSERT_GE(dxf, 0);
    EXPECT_EQ(c.GetLayerShapeIds(dxf).size(), 1u);
    EXPECT_NE(Events().find("Imported DXF: " + Path("harbour.dxf")), std::string::npos);
    EXPECT_EQ(nav->CurrentFile(), Path("harbour.dxf"));

    // Any other extension goes to the DXF reader; a failure neither logs nor
    // becomes the current file, and the earlier import stays.
    phxtest::WriteAll(Path("harbour.dat"), "no drawing");
    const std::string before = Events();
    Import(Path("harbour.dat"));
    EXPECT_EQ(Events(), before);
    EXPECT_EQ(nav->CurrentFile(), Path("harbour.dxf"));
    EXPECT_EQ(c.GetLayerShapeIds(dxf).size(), 1u);
    EXPECT_EQ(c.GetLayerShapeIds(harbour).size(), 1u);
}

// A FIFO picked for any import is refused at once with one message saying
// so; the drawing stays as it was. So is a file over the cap of its kind.
TEST_F(TFNavExchange, AFifoOrAnOversizedFileForEveryImportIsRefusedAtOnce) {
    const int before = static_cast<int>(Canvas().FShapes.size());
    // Builds the expected refusal text for the file's extension. KML and KMZ share one prefix, DXF
    // has its own, and the remaining extensions (.xyz, .txt and .csv in this test) go to the XYZ
    // reader's prefix.
    const auto refusal = [](const std::string& path, const std::string& why) {
        const std::string ext = path.substr(path.rfind('.'));
        const std::string problem = path + " (" + why + ")";
        if (ext == ".kml" || ext == ".kmz") return "Failed to load KML/KMZ file: " + problem;
        if (ext == ".dxf") return "DXF load failed: " + problem;
        return "Failed to open XYZ file: " + problem;
    };
    for (const char* name : {"p.kml", "p.kmz", "p.xyz", "p.txt", "p.csv", "p.dxf"}) {
        SCOPED_TRACE(name);
        // Each name becomes a FIFO in the home. The import must refuse it as not a regular file
        // instead of reading it.
        phxtest::GuardedFifo fifo(Path(name));
        ASSERT_TRUE(fifo.ok());
        Import(fifo.path());
        EXPECT_FALSE(fifo.TimedOut());
        EXPECT_EQ(TakeMessages(),
                  QStringList{QString::fromStdString(refusal(fifo.path(), "not a regular file"))});
    }
    // The stated cap differs by kind: 512 MB for KML, 1024 MB for KMZ, 128 MB for XYZ and 292 MB
    // for DXF.
    const std::pair<const char*, const char*> oversized[] = {{"big.kml", "larger than 512 MB"},
                                                             {"big.kmz", "larger than 1024 MB"},
                                                             {"big.xyz", "larger than 128 MB"},
                                                             {"big.dxf", "larger than 292 MB"}};
    for (const auto& [name, why] : oversized) {
        SCOPED_TRACE(name);
        phxtest::WriteAll(Path(name), "500000 4500000 1\n");
        // 2 << 30 is 2147483648 bytes, 2 GiB, above even the KMZ cap of 1024 MB. The file grows
        // with zero bytes and keeps its first line.
        fs::resize_file(Path(name), std::uintmax_t{2} << 30);  // sparse
        Import(Path(name));
        EXPECT_EQ(TakeMessages(), QStringList{QString::fromStdString(refusal(Path(name), why))});
        // Each 2 GiB file is removed before the next one is made.
        fs::remove(Path(name));
    }
    // None of the ten refusals adds a shape to the drawing.
    EXPECT_EQ(static_cast<int>(Canvas().FShapes.size()), before);
}

TEST_F(TFNavExchange, CancelledImportEnsuresTheStandardLayers) {
    // Clears the drawing down to no layers. The standard layers can then only come back through
    // the import itself.
    Canvas().RemoveAllShapesAndLayers();
    // No file name is queued, so the open dialog is cancelled, yet the standard layers are made
    // again and nothing is said.
    nav->Import1->trigger();
    EXPECT_GE(Canvas().FindLayer(kVesselLayerName), 0);
    EXPECT_GE(Canvas().FindLayer("track_fix"), 0);
    EXPECT_TRUE(TakeMessages().isEmpty());
    ASSERT_EQ(dialogs->fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs->fileDialogs[0].caption, "Dialog Open");
    EXPECT_EQ(dialogs->fileDialogs[0].filter,
              "KML/KMZ Files [*.kml;*.kmz] (*.kml *.kmz);;XYZ Files [*.xyz;*.txt;*.csv] (*.xyz "
              "*.txt *.csv);;AutoCAD 2018 DXF [*.dxf] (*.dxf);;All Files [*.*] (*)");
}

TEST_F(TFNavExchange, KmlNamesOncePerPlacemark) {
    // Three placemarks: a named one holding a two-vertex line and a point, an unnamed point, and a
    // named line with a single vertex.
    const std::string kml =
        "<kml><Document>"
        "<Placemark><name>Pier</name><LineString><coordinates>27.1,40.2 27.101,40.201"
        "</coordinates></LineString><Point><coordinates>27.102,40.203</coordinates></Point>"
        "</Placemark>"
        "<Placemark><Point><coordinates>27.102,40.202</coordinates></Point></Placemark>"
        "<Placemark><name>lone</name><LineString><coordinates>27.103,40.203</coordinates>"
        "</LineString></Placemark>"
        "</Document></kml>";
    phxtest::WriteAll(Path("pier.kml"), kml);
    Import(Path("pier.kml"));
    // The labels follow the shapes, and only named placemarks get one, so there are five shapes in
    // all.
    const std::vector<int32_t> ids = Canvas().GetLayerShapeIds(Canvas().FindLayer("pier"));
    // Two points, one line (the one-vertex line is not drawn), then the
    // names: "Pier" once, at its point (points come first), "lone" at its
    // single vertex; the unnamed placemark has none.
    std::vector<int> types;
    std::vector<std::string> texts;
    double pierX = 0, pierY = 0, pointX = 0, pointY = 0;
    // ids[0] is the first point, which belongs to the "Pier" placemark. Its label must sit exactly
    // there.
    ASSERT_TRUE(Canvas().GetPointXY(ids[0], pointX, pointY));
    for (const int id : ids) {
        types.push_back(Canvas().GetShapeType(id));
        double x = 0, y = 0;
        std::string text;
        // GetTextInfo returns false for shapes that are not texts, so only the labels are
        // collected.
        if (!Canvas().GetTextInfo(id, x, y, text)) continue;
        texts.push_back(text);
        // The comma operator sets both coordinates of the "Pier" label in one statement.
        if (text == "Pier") pierX = x, pierY = y;
    }
    const std::vector<int> expectedTypes = {ShapeType::Point, ShapeType::Point, ShapeType::Polyline,
                                            ShapeType::Text, ShapeType::Text};
    EXPECT_EQ(types, expectedTypes);
    EXPECT_EQ(texts, (std::vector<std::string>{"Pier", "lone"}));
    EXPECT_EQ(pierX, pointX);
    EXPECT_EQ(pierY, pointY);
}

namespace {

// The KML and KMZ fixtures live under the same compile-time data folder as the XYZ ones.
std::string KmlFixture(const std::string& name) {
    return std::string(PHX_TEST_DATA_DIR) + "/kml/" + name;
}

}  // namespace

TEST_F(TFNavExchange, KmlFixturesImportAndSayWhatWasLeftOut) {
    // "shapes" counts points, lines and labels together, and "closed" counts how many of them come
    // back as polygons.
    const struct {
        const char* file;
        size_t shapes;     // points, lines and names
        std::string note;  // after the log line's layer name
        size_t closed;     // rings
    } cases[] = {
        // 4 points, 4 lines (one of them the bare ring), 7 names.
        {"google-earth.kml", 15, " (2 placemarks not read: gx:Track, gx:MultiTrack)", 2},
        // 3 points, 5 lines (a polygon's ring and its island), 5 names.
        {"libkml.kmz", 13, "", 2},
        {"gdal.kml", 13, "", 2},
        // 5 rings (two islands, two holes, a reef), 2 names.
        {"islands.kml", 7, "", 5},
        // gpsbabel's waypoint and track: a point, the segments, 2 names.
        {"gpsbabel.kml", 5, " (1 placemarks not read: gx:Track)", 0},
        // A line beside a track, a line of tuples not read: 2 lines, 2 names.
        {"parts.kml", 4,
         " (1 parts not read: gx:Track) (3 coordinates not read: 1 short, 1 not numbers, 1 at "
         "0,0)",
         0},
    };
    for (const auto& c : cases) {
        const std::string path = Path(c.file);
        fs::copy_file(KmlFixture(c.file), path);
        Import(path);
        const std::string layer = fs::path(c.file).stem().string();
        const std::string line = "Imported KML/KMZ: " + path + " to layer: " + layer + c.note;
        // A message appears only when the log line has a note of what was left out. A clean import
        // says nothing.
        EXPECT_EQ(TakeMessages(),
                  c.note.empty() ? QStringList() : QStringList{QString::fromStdString(line)})
            << c.file;
        const std::string events = Events();
        // The newest log line carries the layer name and any note.
        EXPECT_EQ(events.substr(events.size() - line.size()), line) << c.file;
        const std::vector<int32_t> ids =
            Canvas().GetLayerShapeIds(Canvas().FindLayer(QString::fromStdString(layer)));
        EXPECT_EQ(ids.size(), c.shapes) << c.file;
        // Rings come back closed, without their repeated vertex.
        int closed = 0;
        for (const int id : ids)
            if (Canvas().GetShapeType(id) == ShapeType::Polygon) {
                ++closed;
                // Every ring keeps at least three vertices.
                EXPECT_GE(Canvas().GetPolylinePointCount(id), 3) << c.file;
            }
        EXPECT_EQ(closed, c.closed) << c.file;
    }
}

// KMZ archives whose KML 7-Zip compressed with Deflate64 or encrypted are
// refused with the method or that it is encrypted.
TEST_F(TFNavExchange, KmzArchivesNotReadSayWhy) {
    // Each case gives the reason for one doc.kml the reader cannot take out of its archive.
    const std::pair<const char*, const char*> cases[] = {
        {"deflate64.kmz",
         "doc.kml is compressed with Deflate64, a method this reader does not read"},
        {"encrypted.kmz", "doc.kml is encrypted"},
    };
    for (const auto& [file, why] : cases) {
        const std::string path = Path(file);
        fs::copy_file(KmlFixture(file), path);
        Import(path);
        // The reason follows the reader's fixed text "Failed to read extracted KML file", in
        // parentheses.
        EXPECT_EQ(TakeMessages(),
                  QStringList{QString("Failed to load KML/KMZ file: Failed to read extracted KML "
                                      "file (") +
                              why + ")"});
    }
}

TEST_F(TFNavExchange, RefusedKmlKeepsTheLayerAndSaysWhy) {
    const std::string path = Path("harbour.kml");
    // A good import first, so the refusals below have a filled layer that they must leave alone.
    fs::copy_file(KmlFixture("google-earth.kml"), path);
    Import(path);
    TakeMessages();
    const int layer = Canvas().FindLayer("harbour");
    const size_t before = Canvas().GetLayerShapeIds(layer).size();
    ASSERT_GT(before, 0u);
    // Two cut-off fixtures, each overwriting the same path. Each refusal names the place where the
    // file ends.
    for (const auto& [fixture, reason] :
         {std::pair{"truncated-placemark.kml", "The file ends inside a placemark (truncated)"},
          std::pair{"truncated-document.kml", "The file ends before </kml> (truncated)"}}) {
        fs::copy_file(KmlFixture(fixture), path, fs::copy_options::overwrite_existing);
        const std::string events = Events();
        Import(path);
        EXPECT_EQ(TakeMessages(), QStringList{QString("Failed to load KML/KMZ file: ") + reason})
            << fixture;
        EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), before) << fixture;
        EXPECT_EQ(Events(), events) << fixture;
    }
    // Parameters that are not numbers: said, nothing read.
    FGPS->edSF->setText("x");
    Import(path);
    const QStringList messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The geodetic parameters cannot be used: "))
        << messages[0].toStdString();
    EXPECT_EQ(Canvas().GetLayerShapeIds(layer).size(), before);
}

TEST_F(TFNavExchange, FarKmlPointsAreLeftOutAndCounted) {
    const std::string path = Path("far.kml");
    // Longitude 120 lies far from meridian 27 and is not converted. Longitude 27.1, latitude 40.2
    // is the near point.
    phxtest::WriteAll(path,
                      "<kml><Document><Placemark><name>far</name><Point><coordinates>120,40"
                      "</coordinates></Point></Placemark><Placemark><Point><coordinates>27.1,"
                      "40.2</coordinates></Point></Placemark></Document></kml>");
    Import(path);
    const std::string line =
        "Imported KML/KMZ: " + path + " to layer: far (1 points not converted)";
    EXPECT_EQ(TakeMessages(), QStringList{QString::fromStdString(line)});
    const std::vector<int32_t> ids = Canvas().GetLayerShapeIds(Canvas().FindLayer("far"));
    // The far point is dropped together with its name. The unnamed near point gives the only
    // shape.
    ASSERT_EQ(ids.size(), 1u);  // the near point; the far one and its name are left out
    double x = 0, y = 0;
    ASSERT_TRUE(Canvas().GetPointXY(ids[0], x, y));
    // Under UTM 35, 27.1 east and 40.2 north fall at 508511.015, 4449960.441. That is the same
    // pair Draw and the round-trip test draw.
    EXPECT_NEAR(x, 508511.015, 0.001);
    EXPECT_NEAR(y, 4449960.441, 0.001);

    // Nothing left to draw: refused, and the earlier import stays.
    phxtest::WriteAll(path,
                      "<kml><Document><Placemark><name>far</name><Point><coordinates>120,40"
                      "</coordinates></Point></Placemark></Document></kml>");
    const std::string events = Events();
    Import(path);
    // With the only placemark unconvertible, nothing can be drawn, so the file is refused with the
    // count. The earlier single point stays and the log is unchanged.
    EXPECT_EQ(TakeMessages(), QStringList{"Failed to load KML/KMZ file: No placemark could be "
                                          "drawn (1 points not converted)"});
    EXPECT_EQ(Canvas().GetLayerShapeIds(Canvas().FindLayer("far")).size(), 1u);
    EXPECT_EQ(Events(), events);
}

TEST_F(TFNavExchange, ClosedPolygonsRoundTripClosed) {
    const int layer = Canvas().AddLayer("drawn");
    // A closed three-vertex polyline on its own layer, with a text of an empty string placed at
    // its first vertex.
    Canvas().AddPolyline({{508000, 4449000}, {508100, 4449000}, {508100, 4449100}}, layer, true);
    Canvas().AddText(layer, QString(), 508000, 4449000, 0);
    Export(Path("ring.kml"), 1);
    // The closed polyline counts as one track.
    EXPECT_EQ(TakeMessages(), QStringList{"Exported: 1 tracks, 0 depth points"});
    Import(Path("ring.kml"));
    const std::vector<int32_t> ids = Canvas().GetLayerShapeIds(Canvas().FindLayer("ring"));
    ASSERT_EQ(ids.size(), 2u);  // the ring and its name
    // It comes back as a polygon of three vertices, not as an open line and not with its first
    // vertex repeated.
    EXPECT_EQ(Canvas().GetShapeType(ids[0]), ShapeType::Polygon);
    ASSERT_EQ(Canvas().GetPolylinePointCount(ids[0]), 3);
    EXPECT_NEAR(Canvas().GetPolylineX(ids[0], 2), 508100, 0.5);
    EXPECT_NEAR(Canvas().GetPolylineY(ids[0], 2), 4449100, 0.5);
}

TEST_F(TFNavExchange, KmlImportRunsBesideTheWindowWithItsProgress) {
    std::string coordinates;
    // 200000 tuples. std::to_string prints six decimals, so about ten neighbouring tuples print
    // alike. All of them are still kept as vertices.
    for (int i = 0; i < 200000; ++i)
        coordinates += std::to_string(27 + i * 1e-7) + "," + std::to_string(40 + i * 1e-7) + " ";
    const std::string path = Path("long.kml");
    phxtest::WriteAll(path, "<kml><Placemark><LineString><coordinates>" + coordinates +
                                "</coordinates></LineString></Placemark></kml>");
    dialogs->fileNames.push_back(QString::fromStdString(path));
    // Triggered without waiting, so the checks below see the import while it runs.
    nav->Import1->trigger();
    // At once: the import runs, the panel says so, a second import waits.
    ASSERT_TRUE(nav->ImportRunning());
    EXPECT_TRUE(nav->sStatusBar->PanelText(2).startsWith("Importing long.kml: "))
        << nav->sStatusBar->PanelText(2).toStdString();
    // Import is disabled while one runs, and enabled again once the last shape is in and the panel
    // is cleared.
    EXPECT_FALSE(nav->Import1->isEnabled());
    WaitForImport();
    EXPECT_TRUE(nav->Import1->isEnabled());
    EXPECT_EQ(nav->sStatusBar->PanelText(2), QString());
    const std::vector<int32_t> ids = Canvas().GetLayerShapeIds(Canvas().FindLayer("long"));
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(Canvas().GetPolylinePointCount(ids[0]), 200000);

    // Closing the window while a file is read leaves nothing behind.
    dialogs->fileNames.push_back(QString::fromStdString(path));
    // A second import of the same long file, still running when the settings window and the main
    // window are destroyed. TearDown then deletes a null FGPS and resets an empty nav.
    nav->Import1->trigger();
    ASSERT_TRUE(nav->ImportRunning());
    delete FGPS;
    FGPS = nullptr;
    nav.reset();
}

// ---- Imports, opens, saves and exports beside the survey ----

namespace {

// Files the worker takes a while over, of each kind the window reads.
std::string ManyXyzLines() {
    // 300000 rows on a grid 1000 wide and 300 high, from 508000, 4449000, all at depth 12.5. None
    // is at the origin, so all are read, giving 600000 shapes.
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += std::to_string(508000 + i % 1000) + " " + std::to_string(4449000 + i / 1000) +
                " 12.5\n";
    return text;
}

std::string ManyKmlPoints(int count) {
    // Each placemark is a named point, so count placemarks give 2 * count shapes. They are laid
    // out 300 to a row in steps of 1e-4 degrees, starting at 27.1, 40.2.
    std::string text = "<kml><Document>";
    for (int i = 0; i < count; ++i)
        text += "<Placemark><name>P" + std::to_string(i) + "</name><Point><coordinates>" +
                std::to_string(27.1 + (i % 300) * 1e-4) + "," +
                std::to_string(40.2 + (i / 300) * 1e-4) + ",0</coordinates></Point></Placemark>";
    return text + "</Document></kml>";
}

std::string ManyDxfLines() {
    // A minimal DXF with only an ENTITIES section. Each LINE is on layer 0 (group 8) and runs from
    // (i, 0) to (1, 1), through groups 10/20 and 11/21.
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200000; ++i)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n1\n21\n1\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

// Unlike the other makers it writes the file itself, saving 300000 points as a project. It returns
// the saved bytes, so the caller's WriteAll writes the same content back.
std::string ManyShapesProject(const std::string& path) {
    TCanvasModel model;
    const int layer = model.AddLayer(QStringLiteral("many"));
    for (int i = 0; i < 300000; ++i) model.AddPoint(i, i, layer);
    EXPECT_TRUE(model.SaveProject(QString::fromStdString(path)));
    return phxtest::ReadAll(path);
}

}  // namespace

TEST_F(TFNavExchange, ClosingDuringAnImportStopsItAndNothingLands) {
    const struct {
        const char* file;
        std::function<std::string(const std::string&)> make;
        const char* layer;  // where its shapes would land
        // A project goes through File "Open...". The assertion below shows that Open also runs on
        // the import worker.
        bool open;          // File "Open..." rather than "Import..."
    } cases[] = {
        {"many.xyz", [](const std::string&) { return ManyXyzLines(); }, "many", false},
        {"many.kml", [](const std::string&) { return ManyKmlPoints(100000); }, "many", false},
        {"many.dxf", [](const std::string&) { return ManyDxfLines(); }, "_dxf_many.dxf", false},
        {"many.vlm", ManyShapesProject, "many", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        const std::string bytes = c.make(path);
        phxtest::WriteAll(path, bytes);
        dialogs->fileNames.push_back(QString::fromStdString(path));
        if (c.open)
            nav->Open1Click();
        else
            nav->Import1->trigger();
        ASSERT_TRUE(nav->ImportRunning());
        const auto start = std::chrono::steady_clock::now();
        // close() returns true while the worker is still busy. The worker must stop, and its
        // shapes must never reach the canvas.
        EXPECT_TRUE(nav->close());
        // The close waited for the worker's stop, not for its file.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(nav->ImportRunning());
        EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer(c.layer)), 0);
        // The log line begins with "Open" or "Import" to match the command that was stopped.
        EXPECT_NE(Events().find(std::string(c.open ? "Open" : "Import") + " of " + path +
                                " cancelled: the program closed"),
                  std::string::npos);
        // Nothing lands later either.
        phxtest::PumpEventsFor(100);
        EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer(c.layer)), 0);
        // The next case in a window of its own.
        delete FGPS;
        FGPS = nullptr;
        nav.reset();
        // Calling SetUp again builds new dialogs, a new shell, a new window and new settings, and
        // points the fixture's pointers at them. TearDown at the end handles the last ones.
        SetUp();
    }
}

TEST_F(TFNavExchange, NewStopsAnImportAndOpenOrASecondImportWaitForIt) {
    std::vector<std::string> said;
    // Links.Message collects what the window says through that hook. The cancellation arrives
    // there, while the refusals below reach the scripted dialogs.
    nav->Links.Message = [&said](const QString& text, bool) { said.push_back(text.toStdString()); };
    const std::string path = Path("many.xyz");
    phxtest::WriteAll(path, ManyXyzLines());
    const std::string project = Path("other.vlm");
    {
        TCanvasModel other;
        other.AddLine(0, 0, 1, 1, other.AddLayer(QStringLiteral("other")));
        ASSERT_TRUE(other.SaveProject(QString::fromStdString(project)));
    }

    // Open and a second Import are refused while it runs; it lands whole.
    dialogs->fileNames = {QString::fromStdString(path)};
    nav->Import1->trigger();
    ASSERT_TRUE(nav->ImportRunning());
    EXPECT_FALSE(nav->Import1->isEnabled());
    EXPECT_FALSE(nav->Open1->isEnabled());
    EXPECT_FALSE(nav->bOpen->isEnabled());
    const size_t dialogsShown = dialogs->fileDialogs.size();
    dialogs->fileNames = {QString::fromStdString(project)};
    nav->Open1Click();
    nav->Import1Click();
    EXPECT_EQ(dialogs->fileDialogs.size(), dialogsShown);
    const QString waits = QString::fromStdString(" is possible once the import of " + path +
                                                 " has ended.");
    EXPECT_EQ(TakeMessages(), QStringList({"Open" + waits, "Import" + waits}));
    WaitForImport();
    // 300000 rows, each a point and its depth, give 600000 shapes. The project's "other" layer
    // never appears.
    EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer("many")), 600000);
    EXPECT_EQ(Canvas().FindLayer("other"), -1);
    EXPECT_TRUE(nav->Open1->isEnabled());

    // New stops the next one: neither the emptied drawing nor a later one
    // receives its shapes.
    std::error_code ec;
    // Without the bump the unchanged file would be skipped, as in the XYZ memory test, and no
    // import would run to be stopped. The error_code overload keeps a failure from throwing.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5), ec);
    dialogs->fileNames = {QString::fromStdString(path)};
    nav->Import1->trigger();
    ASSERT_TRUE(nav->ImportRunning());
    // The scripted answer confirms the clearing that New asks about.
    dialogs->answers = {platform::idYes};
    nav->New1Click();
    // New stops the worker before returning, and Import is enabled again at once.
    EXPECT_FALSE(nav->ImportRunning());
    EXPECT_TRUE(nav->Import1->isEnabled());
    const std::string cancelled = "Import of " + path + " cancelled: the drawing was cleared";
    EXPECT_EQ(said, std::vector<std::string>{cancelled});
    EXPECT_NE(Events().find(cancelled), std::string::npos);
    // 300 ms of events shows that no late hand-over fills the emptied drawing.
    phxtest::PumpEventsFor(300);
    EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer("many")), 0);
    // The window goes on: an Open now reads its file.
    dialogs->fileNames = {QString::fromStdString(project)};
    // After the stop the window still reads files, and the project's one line lands while "many"
    // stays empty.
    nav->Open1Click();
    WaitForImport();
    EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer("other")), 1);
    EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer("many")), 0);
}

TEST_F(TFNavExchange, TheStatusShowsTheImportUntilItsLastShapeIsIn) {
    const std::string path = Path("marks.kml");
    // Enough shapes that their hand-over outlasts one slice on a fast machine.
    constexpr int kPoints = 400000;
    phxtest::WriteAll(path, ManyKmlPoints(kPoints));
    dialogs->fileNames = {QString::fromStdString(path)};
    nav->Import1->trigger();
    // The shapes go in a slice per turn of the event loop, the percentage
    // beside them: seen at least once part way in, with the panel saying so.
    bool seenHalfIn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until the import ends or 60 s pass, and drives the event loop itself with
    // processEvents.
    while (nav->ImportRunning() && std::chrono::steady_clock::now() < deadline) {
        const QString panel = nav->sStatusBar->PanelText(2);
        EXPECT_TRUE(panel.startsWith("Importing marks.kml: ")) << panel.toStdString();
        const int in = Canvas().LayerShapeCount(Canvas().FindLayer("marks"));
        if (in > 0 && in < 2 * kPoints) {
            seenHalfIn = true;
            // mid(21) skips the 21 characters of "Importing marks.kml: ", and chopped(1) drops the
            // last character, leaving the number. While shapes are being handed over, the panel
            // already shows at least 90.
            EXPECT_GE(panel.mid(21).chopped(1).toInt(), 90) << panel.toStdString();
        }
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(seenHalfIn);
    EXPECT_EQ(Canvas().LayerShapeCount(Canvas().FindLayer("marks")), 2 * kPoints);
    EXPECT_EQ(nav->sStatusBar->PanelText(2), QString());
}

TEST_F(TFNavExchange, SavesAndExportsWriteTheDrawingOfTheirStart) {
    // Skipped without ogrinfo, since the two exports are counted with it.
    if (!Have("ogrinfo")) GTEST_SKIP() << "no ogrinfo";
    const int layer = Canvas().AddLayer("many");
    const auto draw = [&] {
        // 300000 points on a grid 500 wide and 600 high, plus one text, make 300001 shapes. draw()
        // is called again for each case, because the layer is cleared each time.
        for (int i = 0; i < 300000; ++i)
            Canvas().AddPoint(508000 + i % 500, 4449000 + i / 500, layer);
        Canvas().AddText(layer, QStringLiteral("last"), 508100, 4449100, 0);
    };
    // Each starts, then the drawing is emptied at once: the file still holds
    // every shape of the moment it started.
    for (const char* file : {"", "all.dxf", "all.kml"}) {
        SCOPED_TRACE(file);
        draw();
        if (!*file) {
            nav->Save1Click();
        } else {
            dialogs->fileNames.push_back(QString::fromStdString(Path(file)));
            // Filter 3 is DXF and filter 1 is KML, matching each file's extension.
            dialogs->filterIndexes.push_back(std::string(file) == "all.dxf" ? 3 : 1);
            nav->Export1->trigger();
        }
        EXPECT_TRUE(nav->WriteRunning());
        EXPECT_TRUE(nav->sStatusBar->PanelText(2).startsWith(*file ? "Exporting" : "Saving"));
        // Emptying the layer right after the start is the test: the file must still hold the
        // drawing as it was when the write began.
        Canvas().ClearLayer(layer);
        ASSERT_TRUE(phxtest::PumpEventsUntil([this] { return !nav->WriteRunning(); }, 60000));
        if (!*file) {
            // Drops cached settings models, so the read below sees the settings file as written.
            // The save's target is read back from "Last File Saved" rather than assumed.
            platform::IniFile::DropCachedModels();
            const std::string saved =
                platform::IniFile(SettingsFilePath()).ReadString("FILE", "Last File Saved", "");
            TCanvasModel model;
            ASSERT_TRUE(model.LoadProject(QString::fromStdString(saved))) << saved;
            EXPECT_EQ(model.LayerShapeCount(model.FindLayer("many")), 300001);
        } else {
            const std::string info =
                phxtest::RunTool("ogrinfo -so -al " + Path(file) + " 2>/dev/null");
            // ogrinfo -so prints a summary with the feature count, which must be 300001.
            EXPECT_NE(info.find("Feature Count: 300001"), std::string::npos) << info;
        }
        // Discards whatever the save or export said before the next case.
        TakeMessages();
    }
}
