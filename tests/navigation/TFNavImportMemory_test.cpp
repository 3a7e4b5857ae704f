// An import whose worker runs out of memory fails with its reason and the
// program goes on: this program's operator new refuses large blocks to every
// thread but the GUI thread while a test asks it to, as a machine without
// the memory would.
#include <gtest/gtest.h>

#include <QAction>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>

#include "canvas/PlovanCanvas.h"
#include "foundation/DayPaths.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/StandardLayers.h"
#include "navigation/ui/TFNav.h"
#include "platform/Dialogs.h"
#include "tests/support/Pty.h"
#include "tests/support/ReplacedNew.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScopedDialogs.h"
#include "tests/support/TempHome.h"

namespace {

std::atomic<std::size_t> g_refuseFrom{0};  // 0: every block is given
std::thread::id g_gui;

}  // namespace

void* phxtest::TakeBlock(std::size_t size) {
    const std::size_t from = g_refuseFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from && std::this_thread::get_id() != g_gui) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void phxtest::GiveBlock(void* p) noexcept { std::free(p); }

TEST(TFNavImportMemory, AWorkerOutOfMemoryFailsTheImportAndTheProgramGoesOn) {
    phxtest::TempHome home;
    ResetSurveyState();
    InitDayPaths();
    phxtest::ScopedDialogs dialogs;
    g_gui = std::this_thread::get_id();
    {
        TFNav nav;
        EnsureStandardLayers(nav.fcad);
        std::string big, small = "508000 4449000 12.5\n508001 4449001 13\n";
        while (big.size() < (std::size_t{2} << 20)) big += small;
        const std::string bigPath = home.home() + "big.xyz", smallPath = home.home() + "small.xyz";
        phxtest::WriteAll(bigPath, big);
        phxtest::WriteAll(smallPath, small);
        const auto import = [&](const std::string& path) {
            dialogs.scripted->fileNames.push_back(QString::fromStdString(path));
            nav.Import1->trigger();
            ASSERT_TRUE(phxtest::PumpEventsUntil([&] { return !nav.ImportRunning(); }, 60000));
        };

        g_refuseFrom = std::size_t{1} << 20;  // the file's text is the first block refused
        import(bigPath);
        g_refuseFrom = 0;
        const std::string failed = "Failed to import XYZ file: " + bigPath + " (out of memory)";
        EXPECT_EQ(dialogs.scripted->messages, QStringList{QString::fromStdString(failed)});
        EXPECT_NE(phxtest::ReadAll(EventLogPath()).find("Import FAILED: " + bigPath +
                                                        " (out of memory)"),
                  std::string::npos);
        EXPECT_EQ(nav.fcad->FindLayer("big"), -1);

        // The window goes on and imports the next file.
        import(smallPath);
        EXPECT_EQ(nav.fcad->LayerShapeCount(nav.fcad->FindLayer("small")), 4);
    }
    ResetSurveyState();
}
