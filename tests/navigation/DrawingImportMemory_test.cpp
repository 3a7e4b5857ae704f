// A DXF file whose one record would make far more than the import budget
// (a MINSERT grid, nested blocks, a long bulged polyline, a spline) is
// refused with the budget named, having taken little more heap than the
// budget: this program counts every byte its operator new hands out, on
// every thread, so the peak of an import is measured exactly.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "canvas/DxfTokens.h"
#include "canvas/ShapeDisposal.h"
#include "navigation/DrawingImport.h"
#include "platform/WorkerJob.h"
#include "tests/support/DxfRecords.h"
#include "tests/support/CountedHeap.h"
#include "tests/support/TempHome.h"

TEST(DrawingImportMemory, ADxfRecordThatMakesMuchIsRefusedNearTheBudget) {
    phxtest::TempHome home;
    constexpr std::size_t kBudget = std::size_t{256} << 10;
    const std::string path = home.home() + "much.dxf";
    for (const auto& c : phxtest::DxfRecordsThatMakeMuch()) {
        phxtest::WriteAll(path, c.file);
        // The file, its pairs and what is read of them (vertices, control
        // points) are held whatever the budget; the shapes, and the points
        // of the curve being made, end near it.
        const std::size_t held = c.file.size() + DxfPairCount(c.file) * sizeof(DxfPair);
        BuiltImport built;
        // The last case's shapes are freed aside; they are gone first.
        WaitForShapeDisposal();
        const std::size_t peak = phxtest::HeapPeakOf([&] {
            platform::WorkerJob job(
                [&](platform::WorkerJob& j) {
                    built = BuildDxfImport(path, std::make_unique<TCanvasModel>(), j, kBudget);
                },
                {});
            while (!job.Done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(job.Failure(), "") << c.name;
        });
        EXPECT_TRUE(built.failed) << c.name;
        EXPECT_EQ(built.messages,
                  QStringList{QString::fromStdString(ImportBudgetRefusal("much.dxf", kBudget))})
            << c.name;
        std::size_t made = 0;
        for (const TPlovanShape* shape : built.model->FShapes) made += ShapeBytes(*shape);
        EXPECT_LE(made, kBudget) << c.name;
        EXPECT_LT(peak, 3 * held + 4 * kBudget) << c.name << ": " << peak << " bytes at the peak";
    }
}
