/*
 * Checks DXF export: the exact text of an empty drawing, the pairs written for each shape type,
 * how names are made fit for DXF, a round trip through the reader, how the file on disk is
 * replaced, and whether ezdxf and GDAL's ogrinfo accept the output. DxfExportText builds the whole
 * file as one string and ExportDXF writes it, so the file tests compare what lands on disk with
 * that string. Drawing fills a model with one shape of each exported type on awkwardly named
 * layers, and Lines builds expected fragments with the CRLF line ends the writer uses. Tests that
 * call an outside tool skip when it is absent.
 */
#include "canvas/DxfWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <set>

#include "canvas/DxfReader.h"
#include "platform/Dialogs.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempHome.h"

namespace {

// Each string becomes one CRLF-terminated line, so a fragment found with find matches whole lines
// of the export.
std::string Lines(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines) out += std::string(l) + "\r\n";
    return out;
}

// One shape of every exported type on the layers the program uses.
void Drawing(TCanvasModel& m) {
    const int grid = m.AddLayer(QStringLiteral("Plovan Grid"));
    const int vessel = m.AddLayer(QStringLiteral("~~Plovan Vessel"));
    // The ':' in this name is written as '_', so the layer is exported as a_b.
    const int odd = m.AddLayer(QStringLiteral("a:b"));
    m.AddRectangle(0, 0, 10, 5, grid);
    m.AddLine(1.25, 2.5, 3, 4, vessel);
    // Projected coordinates with fractions, checked later to keep their decimals in six-place
    // text.
    m.AddPolyline({{500000.1, 4449960.441}, {500010.5, 4449970.25}}, odd, false);
    m.AddPolyline({{0, 0}, {1, 0}, {1, 1}}, grid, true);
    const int t = m.AddText(vessel, QStringLiteral("Şamandıra & Ğ"), 7, 8, 0);
    // With the height set to 0, the TEXT entity is written with height 2.5, as the entity test
    // expects.
    static_cast<TPlovanText*>(m.FindShape(t))->Height = 0;
    // The CRLF inside this text is exported as two spaces, one per character, giving "İğne  Ç".
    const int r = m.AddText(odd, QStringLiteral("İğne\r\nÇ"), 7, 9, 0);
    static_cast<TPlovanText*>(m.FindShape(r))->Angle = 45;
    m.AddPoint(-3.5, 2, grid);
    m.AddCircle(20, 30, 4, vessel);
    // This ellipse is exported as a CIRCLE at its centre (5, 2) with radius 3.5, the mean of its
    // half width and half height: (5 + 2) / 2.
    m.AddEllipse(0, 0, 10, 4, odd);
}

}  // namespace

// Even with no shapes the header is written with AC1009, code page ANSI_1254 and extents 0..1000,
// the layer table holds a count of 0, and ENTITIES is an empty section.
TEST(DxfWriter, EmptyDrawingIsTheBareFrame) {
    TCanvasModel m;
    EXPECT_EQ(DxfExportText(m),
              Lines({"0",  "SECTION",      "2",  "HEADER",    "9", "$ACADVER", "1",  "AC1009",
                     "9",  "$DWGCODEPAGE", "3",  "ANSI_1254", "9", "$INSBASE", "10", "0.0",
                     "20", "0.0",          "30", "0.0",       "9", "$EXTMIN",  "10", "0.000000",
                     "20", "0.000000",     "30", "0.0",       "9", "$EXTMAX",  "10", "1000.000000",
                     "20", "1000.000000",  "30", "0.0",       "0", "ENDSEC",   "0",  "SECTION",
                     "2",  "TABLES",       "0",  "TABLE",     "2", "LAYER",    "70", "0",
                     "0",  "ENDTAB",       "0",  "ENDSEC",    "0", "SECTION",  "2",  "ENTITIES",
                     "0",  "ENDSEC",       "0",  "EOF"}));
}

TEST(DxfWriter, EntitiesAsTheirPairs) {
    TCanvasModel m;
    Drawing(m);
    // A hidden line still puts its layer into the table, but the line itself is not written.
    const int hidden = m.AddLine(0, 0, 1, 1, m.AddLayer("hidden layer"));
    m.FindShape(hidden)->FVisible = 0;
    m.AddArc(0, 0, 1, 1, 2, 0, 0);
    m.AddPolyline({{0, 0}, {1, 1}}, 0, false);
    // The type is changed after the polyline is added, so the writer skips it by type even though
    // it holds polyline vertices.
    m.FindShape(m.FShapes.back()->FId)->FShapeType = ShapeType::Spline;
    const std::string text = DxfExportText(m);
    // Five layers in use: the drawing's three, the hidden line's, and Default.
    EXPECT_NE(text.find(Lines({"2", "LAYER", "70", "5"})), std::string::npos);
    EXPECT_NE(text.find(Lines(
                  {"0", "LAYER", "2", "hidden layer", "70", "0", "62", "7", "6", "CONTINUOUS"})),
              std::string::npos);
    EXPECT_EQ(text.find(Lines({"0", "LINE", "8", "hidden layer"})), std::string::npos);
    EXPECT_NE(text.find(Lines({"0", "LAYER", "2", "a_b"})), std::string::npos);
    // The rectangle becomes a closed POLYLINE (flag 70 = 1) with a VERTEX per corner, in the order
    // (0, 0), (10, 0) and on.
    EXPECT_NE(
        text.find(Lines(
            {"0", "POLYLINE",    "8",  "Plovan Grid", "66", "1",        "70", "1",   "0", "VERTEX",
             "8", "Plovan Grid", "10", "0.000000",    "20", "0.000000", "30", "0.0", "0", "VERTEX",
             "8", "Plovan Grid", "10", "10.000000",   "20", "0.000000", "30", "0.0"})),
        std::string::npos);
    EXPECT_NE(
        text.find(Lines({"0", "LINE", "8", "~~Plovan Vessel", "10", "1.250000", "20", "2.500000",
                         "30", "0.0", "11", "3.000000", "21", "4.000000", "31", "0.0"})),
        std::string::npos);
    // Vertices keep their millimetres at projected coordinates.
    EXPECT_NE(text.find(Lines({"10", "500000.100000", "20", "4449960.441000"})), std::string::npos);
    // The text goes out as single Windows-1254 bytes, "&" unchanged, with the zero height written
    // as 2.5.
    EXPECT_NE(text.find(Lines({"0", "TEXT", "8", "~~Plovan Vessel", "10", "7.000000", "20",
                               "8.000000", "30", "0.0", "40", "2.500000", "1",
                               "\xDE"
                               "amand\xFD"
                               "ra & \xD0",
                               "0"})),
              std::string::npos);
    EXPECT_NE(text.find(Lines({"1", "\xDD\xF0ne  \xC7", "50", "45.000000"})), std::string::npos);
    EXPECT_NE(
        text.find(Lines({"0", "POINT", "8", "Plovan Grid", "10", "-3.500000", "20", "2.000000"})),
        std::string::npos);
    EXPECT_NE(text.find(Lines({"0", "CIRCLE", "8", "a_b", "10", "5.000000", "20", "2.000000", "30",
                               "0.0", "40", "3.500000"})),
              std::string::npos);
    // Splines and three-point arcs are not exported: 9 shapes less the hidden one.
    size_t entities = 0;
    // Each name must fill a whole line, so "\r\nLINE\r\n" does not match inside POLYLINE, and
    // VERTEX and layer entries are not counted; Drawing's nine shapes give the nine, while the
    // hidden line, the arc and the spline give none.
    for (const char* type :
         {"\r\nLINE\r\n", "\r\nPOLYLINE\r\n", "\r\nTEXT\r\n", "\r\nPOINT\r\n", "\r\nCIRCLE\r\n"})
        for (size_t at = text.find(type); at != std::string::npos; at = text.find(type, at + 1))
            ++entities;
    EXPECT_EQ(entities, 9u);
}

TEST(DxfWriter, NamesWithoutBreaksOrRefusedCharacters) {
    // Without the second argument set, newline, tab and DEL become spaces; with it set, each of
    // the twelve characters listed becomes '_', and '<' and '>' stay when it is not set. A letter
    // outside Windows-1254 goes out as a \U+ escape and a character beyond the Basic Multilingual
    // Plane as '?'.
    EXPECT_EQ(DxfExportName(QStringLiteral("a\nb\tc\x7f"), false), "a b c ");
    EXPECT_EQ(DxfExportName(QStringLiteral("<>/\\\":;?*|=`ok"), true), "____________ok");
    EXPECT_EQ(DxfExportName(QStringLiteral("<x>"), false), "<x>");
    EXPECT_EQ(DxfExportName(QStringLiteral("Ω ş"), false), "\\U+03A9 \xFE");
    EXPECT_EQ(DxfExportName(QString::fromUtf8("\xF0\x9F\x98\x80"), false), "?");
}

TEST(DxfWriter, RoundTripThroughTheReader) {
    TCanvasModel m;
    Drawing(m);
    // Scripted dialogs stand in during the load so no real dialog opens; the old ones are put back
    // before any ASSERT can return from the test.
    auto dialogs = platform::SetDialogs(std::make_unique<platform::ScriptedDialogs>());
    TCanvasModel back;
    const auto r = LoadDxfBytes(back, DxfExportText(m), "_dxf_back");
    platform::SetDialogs(std::move(dialogs));
    ASSERT_TRUE(r.imported);
    // All nine shapes of Drawing come back, and both texts decode to their Unicode, with the
    // exported CRLF read as two spaces.
    EXPECT_EQ(r.shapes, 9);
    std::vector<QString> texts;
    for (const TPlovanShape* s : back.FShapes)
        if (s->FShapeType == ShapeType::Text)
            texts.push_back(static_cast<const TPlovanText*>(s)->Text);
    EXPECT_EQ(texts,
              (std::vector<QString>{QStringLiteral("Şamandıra & Ğ"), QStringLiteral("İğne  Ç")}));
}

TEST(DxfWriter, FileIsReplacedWholeOrNotAtAll) {
    phxtest::TempHome home;
    TCanvasModel m;
    Drawing(m);
    const std::string path = home.home() + "out.dxf";
    auto listing = [&] {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(home.home()))
            names.insert(e.path().filename().string());
        return names;
    };
    // The names already in the fresh home directory, compared at the end with what the exports
    // leave behind.
    std::set<std::string> expected = listing();
    ASSERT_TRUE(ExportDXF(m, QString::fromStdString(path)));
    EXPECT_EQ(phxtest::ReadAll(path), DxfExportText(m));
    // A folder at the target, or a folder that does not exist: false, nothing stray.
    std::filesystem::create_directory(home.home() + "dir.dxf");
    // A directory stands at the target name, so the export must fail rather than write into or
    // over it.
    EXPECT_FALSE(ExportDXF(m, QString::fromStdString(home.home() + "dir.dxf")));
    EXPECT_FALSE(ExportDXF(m, QString::fromStdString(home.home() + "none/out.dxf")));
    expected.insert({"out.dxf", "dir.dxf"});
    // Only the written file and the test's own folder appear, so the failed exports leave no
    // partial or temporary file.
    EXPECT_EQ(listing(), expected);
}

// An export to a name that is a link (to a shared folder, say) reaches the
// link's target; the link stays.
TEST(DxfWriter, AnExportToALinkedNameReachesItsTarget) {
    namespace fs = std::filesystem;
    phxtest::TempHome home;
    TCanvasModel m;
    Drawing(m);
    fs::create_directories(home.home() + "shared");
    phxtest::WriteAll(home.home() + "shared/plan.dxf", "old");
    // The link target is relative, so it resolves against the link's own directory to
    // shared/plan.dxf.
    fs::create_symlink("shared/plan.dxf", home.home() + "plan.dxf");
    ASSERT_TRUE(ExportDXF(m, QString::fromStdString(home.home() + "plan.dxf")));
    // The name is still a link after the export, and the new text is in the file it points to.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(home.home() + "plan.dxf")));
    EXPECT_EQ(phxtest::ReadAll(home.home() + "shared/plan.dxf"), DxfExportText(m));
}

// ezdxf audits the file and reads it back; GDAL reads layer names, texts and
// coordinates.
TEST(DxfWriter, OraclesReadTheExport) {
    phxtest::TempHome home;
    TCanvasModel m;
    Drawing(m);
    const std::string path = home.home() + "oracle.dxf";
    ASSERT_TRUE(ExportDXF(m, QString::fromStdString(path)));
    // The "&& echo ok" prints only when the import succeeds, so empty output means ezdxf cannot be
    // loaded.
    if (phxtest::RunTool("/usr/bin/python3 -c 'import ezdxf' 2>&1 && echo ok").empty())
        GTEST_SKIP() << "python3-ezdxf missing";
    const std::string ezdxf =
        phxtest::RunTool("/usr/bin/python3 " + std::string(PHX_TEST_DATA_DIR) +
                         "/dxf/read_back.py " + path + " 2>&1");
    // read_back.py reports the audit's error and fix counts, then one line per entity with its
    // type, layer and text.
    EXPECT_NE(ezdxf.find("errors 0 fixes 0"), std::string::npos) << ezdxf;
    EXPECT_NE(ezdxf.find("POLYLINE Plovan Grid"), std::string::npos) << ezdxf;
    EXPECT_NE(ezdxf.find("LINE ~~Plovan Vessel"), std::string::npos) << ezdxf;
    EXPECT_NE(ezdxf.find("TEXT ~~Plovan Vessel Şamandıra & Ğ"), std::string::npos) << ezdxf;
    EXPECT_NE(ezdxf.find("TEXT a_b İğne  Ç"), std::string::npos) << ezdxf;
    EXPECT_NE(ezdxf.find("CIRCLE a_b"), std::string::npos) << ezdxf;

    const std::string ogr = phxtest::RunTool("ogrinfo -al -q " + path + " 2>/dev/null");
    if (ogr.empty()) GTEST_SKIP() << "ogrinfo missing";
    EXPECT_NE(ogr.find("Layer (String) = ~~Plovan Vessel"), std::string::npos);
    EXPECT_NE(ogr.find("Text (String) = Şamandıra & Ğ"), std::string::npos) << ogr;
    // The coordinates written as 1.250000 and 2.500000 read back to 1.25 and 2.5, with Z 0.
    EXPECT_NE(ogr.find("LINESTRING Z (1.25 2.5 0,3 4 0)"), std::string::npos);
    EXPECT_NE(ogr.find("LINESTRING Z (500000.1 4449960.441 0,500010.5 4449970.25 0)"),
              std::string::npos)
        << ogr;
    EXPECT_NE(ogr.find("POINT Z (-3.5 2.0 0)"), std::string::npos);
}

// Layers whose names sanitise to one DXF name (CAD compares them without
// case) keep apart: the first keeps the name, later ones take the lowest
// free suffix, never one a layer holds already. ezdxf and GDAL see as many
// layers as the drawing has.
TEST(DxfWriter, LayersThatSanitiseAlikeStayApart) {
    TCanvasModel m;
    // "a/b" and "a:b" both sanitise to a_b, "a_b_2" holds a suffix name of its own, "A_B" matches
    // a_b without case, and the Turkish pair differ in case.
    const char* names[] = {"a/b", "a:b", "a_b_2", "A_B", "Şamandıra", "ŞAMANDIRA", "plain"};
    for (const char* name : names) m.AddLine(0, 0, 1, 1, m.AddLayer(QString::fromUtf8(name)));
    const std::string text = DxfExportText(m);
    std::vector<std::string> exported;
    for (size_t at = text.find("\r\nLAYER\r\n2\r\n"); at != std::string::npos;
         at = text.find("\r\nLAYER\r\n2\r\n", at + 1)) {
        // at points at the CRLF before LAYER; 12 is the length of "\r\nLAYER\r\n2\r\n", so begin
        // is the first byte of the name. The table header has 70 after LAYER, not 2, so it is
        // never matched.
        const size_t begin = at + 12;
        exported.push_back(text.substr(begin, text.find("\r\n", begin) - begin));
    }
    EXPECT_EQ(exported, (std::vector<std::string>{"a_b", "a_b_3", "a_b_2", "A_B_4",
                                                  "\xDE"
                                                  "amand\xFD"
                                                  "ra",
                                                  "\xDE"
                                                  "AMANDIRA",
                                                  "plain"}));

    phxtest::TempHome home;
    const std::string path = home.home() + "layers.dxf";
    ASSERT_TRUE(ExportDXF(m, QString::fromStdString(path)));
    // Counts the distinct lower-cased layer names of the modelspace entities, so 7 means no two
    // exported layers collapse into one.
    const std::string ezdxf = phxtest::RunTool(
        "/usr/bin/python3 -c 'import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); "
        "print(len(set(e.dxf.layer.lower() for e in d.modelspace())))' " +
        path + " 2>/dev/null");
    if (ezdxf.empty()) GTEST_SKIP() << "python3-ezdxf missing";
    EXPECT_EQ(std::stoi(ezdxf), 7);
    const std::string ogr = phxtest::RunTool("ogrinfo -al -q " + path + " 2>/dev/null");
    if (ogr.empty()) GTEST_SKIP() << "ogrinfo missing";
    std::set<std::string> layers;
    for (size_t at = ogr.find("Layer (String) = "); at != std::string::npos;
         at = ogr.find("Layer (String) = ", at + 1))
        layers.insert(ogr.substr(at + 17, ogr.find('\n', at) - at - 17));
    EXPECT_EQ(layers.size(), 7u);
    EXPECT_EQ(layers.count("Şamandıra"), 1u);
}
