// The imports' work apart from the window: every kind refused, before its
// shapes reach the drawing, when they would pass the memory budget, with the
// budget named; XYZ lines read in pieces as the whole text reads them; and
// the run of an import: a worker that throws leaves the drawing as it was,
// and the shapes go in a slice per call while the percentage runs on.
#include "navigation/DrawingImport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "canvas/ProjectFile.h"
#include "navigation/ImportRun.h"
#include "navigation/XyzPointLines.h"
#include "platform/WorkerJob.h"
#include "tests/support/RunTool.h"
#include "tests/support/TempHome.h"

namespace {

// A builder run on a worker, as the window runs it, into a model seeded with
// `drawing`'s tables.
BuiltImport RunBuild(const TCanvasModel& drawing,
                     const std::function<BuiltImport(std::unique_ptr<TCanvasModel>,
                                                     platform::WorkerJob&)>& build) {
    BuiltImport built;
    auto seeded = std::make_unique<TCanvasModel>();
    seeded->CopyTablesFrom(drawing);
    std::string failure;
    {
        platform::WorkerJob job([&](platform::WorkerJob& j) { built = build(std::move(seeded), j); },
                                {});
        while (!job.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        failure = job.Failure();
    }
    EXPECT_EQ(failure, "");
    return built;
}

std::string XyzLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(500000 + i) + " " + std::to_string(4500000 + i % 7) + " 12.5\n";
    return text;
}

std::string DxfLines(int count) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < count; ++i)
        text += "0\nLINE\n8\n0\n10\n" + std::to_string(i) + "\n20\n0\n11\n1\n21\n1\n";
    return text + "0\nENDSEC\n0\nEOF\n";
}

std::string KmlPoints(int count) {
    std::string text = "<kml><Document>";
    for (int i = 0; i < count; ++i)
        text += "<Placemark><name>P" + std::to_string(i) + "</name><Point><coordinates>27." +
                std::to_string(i) + ",40.5</coordinates></Point></Placemark>";
    return text + "</Document></kml>";
}

// The project text without its header (which carries the clock).
std::string Drawing(const TCanvasModel& model) {
    const std::string text = vlm::ProjectText(model);
    return text.substr(text.find("WORLD"));
}

bool ToGrid(double lat, double lon, double& x, double& y) {
    x = lon * 1000;
    y = lat * 1000;
    return true;
}

}  // namespace

TEST(DrawingImport, EveryKindIsRefusedBeforeItsShapesPassTheBudget) {
    phxtest::TempHome home;
    TCanvasModel drawing;
    drawing.AddLine(0, 0, 1, 1, 0);
    constexpr std::size_t kBudget = 64 * 1024;  // some hundred shapes
    const struct {
        const char* file;
        std::string text;
        std::function<BuiltImport(const std::string&, std::unique_ptr<TCanvasModel>,
                                  platform::WorkerJob&, std::size_t)>
            build;
    } cases[] = {
        {"points.xyz", XyzLines(2000), BuildXyzImport},
        {"chart.dxf", DxfLines(2000), BuildDxfImport},
        {"marks.kml", KmlPoints(2000),
         [](const std::string& path, std::unique_ptr<TCanvasModel> seeded,
            platform::WorkerJob& job, std::size_t budget) {
             return BuildKmlImport(path, ToGrid, std::move(seeded), job, budget);
         }},
    };
    for (const auto& c : cases) {
        const std::string path = home.home() + c.file;
        phxtest::WriteAll(path, c.text);
        const BuiltImport refused = RunBuild(drawing, [&](auto seeded, auto& job) {
            return c.build(path, std::move(seeded), job, kBudget);
        });
        EXPECT_TRUE(refused.failed) << c.file;
        EXPECT_EQ(refused.messages,
                  QStringList{QString::fromStdString(
                      "Import refused: the shapes of " + std::string(c.file) +
                      " would take more than 64 KiB, the memory one import may use.")})
            << c.file;
        // What the reader makes as it reads stops at the budget.
        EXPECT_LT(refused.model ? refused.model->FShapes.size() : 0u, 2000u) << c.file;
        // Within the import budget the same file is read whole.
        const BuiltImport read = RunBuild(drawing, [&](auto seeded, auto& job) {
            return c.build(path, std::move(seeded), job, kImportShapeBudgetBytes);
        });
        EXPECT_FALSE(read.failed) << c.file;
        EXPECT_GE(read.model->FShapes.size(), 2000u) << c.file;
    }
    EXPECT_EQ(BudgetText(kImportShapeBudgetBytes), "1 GiB");
    EXPECT_EQ(BudgetText(1536), "1536 bytes");
}

TEST(DrawingImport, XyzPiecesReadAsTheWholeText) {
    // Lines of every kind across the pieces' edges (a piece is 8 MiB), a
    // byte-order mark before the first line and one that opens the line at
    // a piece's edge: the points, the skipped lines and the lines of no data
    // come out as one reading of the text.
    constexpr std::size_t kPiece = std::size_t{8} << 20;
    phxtest::TempHome home;
    std::string text = "\xEF\xBB\xBF";
    const auto add = [&](int i) {
        const std::string x = std::to_string(500000 + i), y = std::to_string(4500000 + i % 97);
        text += i % 11 == 0   ? "# header " + std::to_string(i) + "\r\n"
                : i % 13 == 0 ? "1 2\n"
                : i % 17 == 0 ? "   " + x + "  " + y + "   3.50\n"
                : i % 19 == 0 ? x + "," + y + ",4.5\n"
                : i % 23 == 0 ? "0 0 5\n"
                : i % 29 == 0 ? x + " " + y + " 15,3\n"
                              : x + "\t" + y + "\t" + std::to_string(i % 90) + ".25\r\n";
    };
    int i = 0;
    while (text.size() < kPiece - 64) add(i++);
    text += "#" + std::string(kPiece - 2 - text.size(), '-') + "\n";
    text += "\xEF\xBB\xBF" "1 2 3\n";
    while (text.size() < 2 * kPiece + (std::size_t{1} << 20)) add(i++);
    text += "500001 4500001 9";  // no line end
    const std::string path = home.home() + "long.xyz";
    phxtest::WriteAll(path, text);
    TCanvasModel drawing;
    const BuiltImport built = RunBuild(drawing, [&](auto seeded, auto& job) {
        return BuildXyzImport(path, std::move(seeded), job);
    });
    ASSERT_FALSE(built.failed);
    TCanvasModel whole;
    const XyzLinePoints read = ReadXyzLines(text);
    ASSERT_GT(read.skipped, 0);
    ASSERT_GT(read.atOrigin, 0);
    AddXyzPoints(whole, read.points, whole.AddLayer(QStringLiteral("long")));
    // Compared whole, not printed: a diff of millions of lines would not fit.
    EXPECT_EQ(built.model->FShapes.size(), whole.FShapes.size());
    EXPECT_TRUE(Drawing(*built.model) == Drawing(whole));
    EXPECT_EQ(built.logLine, "Imported XYZ: " + path + " (" + std::to_string(read.points.size()) +
                                 " points) to layer: long" + read.Summary());
    EXPECT_TRUE(built.showLogLine);
}

TEST(ImportRun, AWorkerThatRunsOutOfMemoryLeavesTheDrawingAsItWas) {
    TCanvasModel drawing;
    drawing.AddLine(0, 0, 1, 1, 0);
    const std::string before = Drawing(drawing);
    for (const bool beforeAnyShape : {true, false}) {
        ImportRun run(
            "big.xyz", drawing,
            [beforeAnyShape](std::unique_ptr<TCanvasModel> seeded,
                             platform::WorkerJob&) -> BuiltImport {
                if (!beforeAnyShape)
                    for (int i = 0; i < 1000; ++i) seeded->AddPoint(i, i, 0);
                throw std::bad_alloc();
            },
            {});
        while (run.Advance(drawing, std::chrono::milliseconds(10)) ==
               ImportRun::State::Building)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(run.GetState(), ImportRun::State::Failed);
        EXPECT_EQ(run.Failure(), "out of memory");
        EXPECT_EQ(Drawing(drawing), before);
    }
}

TEST(ImportRun, TheShapesGoInASliceACallWhileThePercentageRunsOn) {
    TCanvasModel drawing;
    const int old = drawing.AddLayer(QStringLiteral("pier"));
    drawing.AddLine(0, 0, 1, 1, old);  // an earlier import of the file
    ImportRun run(
        "pier.xyz", drawing,
        [](std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job) {
            BuiltImport built;
            built.model = std::move(seeded);
            built.layer = QStringLiteral("pier");
            const int layer = built.model->AddLayer(built.layer);
            for (int i = 0; i < 200000; ++i) built.model->AddPoint(i, i, layer);
            job.Progress(100);
            return built;
        },
        {});
    int calls = 0, last = 0;
    bool rising = true;
    while (run.Advance(drawing, std::chrono::milliseconds(0)) != ImportRun::State::Done) {
        rising = rising && run.Percent() >= last;
        last = run.Percent();
        if (run.GetState() == ImportRun::State::HandingOver) {
            ++calls;
            EXPECT_GE(last, 90);
            EXPECT_LT(last, 100);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(rising);
    EXPECT_GT(calls, 10);  // a few thousand shapes a call
    EXPECT_EQ(run.Percent(), 100);
    // The earlier import's shapes went; the layer holds the new ones.
    EXPECT_EQ(drawing.LayerShapeCount(old), 200000);
    EXPECT_EQ(drawing.FShapes.size(), 200000u);
}
