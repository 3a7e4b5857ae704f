// The echogram window offscreen: its settings, its timer interval, drag and
// border-band resize, and the drawing reached through the main window.
#include "navigation/ui/TfWaterfal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

#include "canvas/GdiCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/SurveyState.h"
#include "navigation/ui/TFNav.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ui/ColorBox.h"
#include "tests/support/Pty.h"
#include "tests/support/TempHome.h"
#include "tools/ui/TNavset.h"

namespace {

// Each test gets a temporary home, fresh day paths and survey state, a main window published as
// FNav and a new waterfall in fWaterfal; TearDown takes them down in the reverse order.
class TfWaterfalTest : public ::testing::Test {
  protected:
    // Declared before nav, so it is destroyed after the main window, since members go in reverse
    // order of declaration.
    phxtest::TempHome home;
    std::unique_ptr<TFNav> nav;

    void SetUp() override {
        InitDayPaths();
        ResetSurveyState();
        // FNav is set before fWaterfal is made, and the tests read the echogram timer and the
        // depth history through this main window.
        nav = std::make_unique<TFNav>();
        FNav = nav.get();
        fWaterfal = new TfWaterfal();
    }
    void TearDown() override {
        // The waterfall goes first, then Navset, which a test builds from nav's fcad and tMap, and
        // only then the main window they both refer to.
        delete fWaterfal;
        fWaterfal = nullptr;
        delete Navset;
        Navset = nullptr;
        nav.reset();
        ResetSurveyState();
    }
    // Writes a string into the ECHOGRAM section, which the window reads again each time it is
    // shown.
    static void Store(const char* key, const char* value) {
        platform::IniFile ini(SettingsFilePath());
        ini.WriteString("ECHOGRAM", key, value);
    }
    static int Stored(const char* section, const char* key) {
        // Dropping the cached models makes the read go to the file, so values written by close or
        // mouse up are seen; -12345 marks a missing key, so it never matches an expected value.
        platform::IniFile::DropCachedModels();
        return platform::IniFile(SettingsFilePath()).ReadInteger(section, key, -12345);
    }
};

TEST_F(TfWaterfalTest, FramelessToolWindowWithItsDefaults) {
    TfWaterfal& w = *fWaterfal;
    EXPECT_EQ(w.objectName(), "fWaterfal");
    EXPECT_EQ(w.windowTitle(), "Acoustic Waterfall");
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    // The hint flags are masked off, so only the window type is compared.
    EXPECT_EQ((w.windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    EXPECT_EQ(w.size(), QSize(388, 147));
    EXPECT_FALSE(w.FDragging);
    EXPECT_EQ(w.FDataWidth, 50);
    EXPECT_EQ(w.FInterval, 100);
    // The offscreen image is sized like the window itself.
    EXPECT_EQ(w.Image().size(), QSize(388, 147));
}

TEST_F(TfWaterfalTest, IntervalReachesTheEchogramTimerFromTheFirstShow) {
    Store("Interval", "1000");
    // Before the first show the timer keeps the main window's own 200.
    EXPECT_EQ(nav->tEchogram->interval(), 200);  // the layout's, before
    fWaterfal->show();
    EXPECT_EQ(fWaterfal->FInterval, 1000);
    EXPECT_EQ(nav->tEchogram->interval(), 1000);
    // Read again at every show.
    fWaterfal->hide();
    Store("Interval", "0");
    fWaterfal->show();
    EXPECT_EQ(fWaterfal->FInterval, 0);          // as stored
    EXPECT_EQ(nav->tEchogram->interval(), 100);  // a stopped watchdog is never wanted
    fWaterfal->hide();
    // A negative interval falls back to 100 in the same way as zero.
    Store("Interval", "-7");
    fWaterfal->show();
    EXPECT_EQ(nav->tEchogram->interval(), 100);
}

TEST_F(TfWaterfalTest, DataWidthLoadsAsStoredAndDrawsClamped) {
    // "0" is stored as 0 and drawn at index 0; "500" is stored as 500 but drawn at index 199, so
    // drawing holds the width to 200 slots at most.
    for (const auto& [text, stored, last] : {std::tuple{"0", 0, 0}, std::tuple{"500", 500, 199}}) {
        Store("DataWidth", text);
        fWaterfal->show();
        EXPECT_EQ(fWaterfal->FDataWidth, stored);
        // The history is emptied, so only this one draw lands in it.
        nav->FDepthHistory = DepthHistory{};
        nav->DrawDepthHistory(12.5, 0, 50, fWaterfal->FDataWidth);
        EXPECT_EQ(nav->FDepthHistory.depths[last], 12.5) << text;
        // Close writes the values as read.
        fWaterfal->close();
        EXPECT_EQ(Stored("ECHOGRAM", "DataWidth"), stored);
        // No Interval was stored, so close writes the default of 100.
        EXPECT_EQ(Stored("ECHOGRAM", "Interval"), 100);
    }
}

TEST_F(TfWaterfalTest, ColourOfTheMapAndPlacementWithSize) {
    // Navset is global, and TearDown deletes it; the window takes its background colour from
    // fcadColor.
    Navset = new TNavset(nav->fcad, nav->tMap);
    Navset->fcadColor->SetSelected(0x808080);
    {
        platform::IniFile ini(SettingsFilePath());
        ini.WriteInteger("fWaterfal", "Left", 40);
        ini.WriteInteger("fWaterfal", "Top", 300);  // clear of the main window's bars
        ini.WriteInteger("fWaterfal", "Width", 300);
        ini.WriteInteger("fWaterfal", "Height", 120);
    }
    fWaterfal->show();
    EXPECT_EQ(fWaterfal->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(fWaterfal->pos(), QPoint(40, 300));
    // The strip keeps its own small size.
    EXPECT_EQ(fWaterfal->size(), QSize(300, 120));
    EXPECT_EQ(fWaterfal->Image().size(), QSize(300, 120));
}

TEST_F(TfWaterfalTest, LeftDragMovesAndStoresOtherButtonsDoNothing) {
    fWaterfal->show();
    fWaterfal->move(100, 100);
    const QPoint start = fWaterfal->pos();
    // A right press anywhere does nothing.
    for (const QPoint p : {QPoint(50, 50), QPoint(2, 2), QPoint(385, 144)}) {
        fWaterfal->FormMouseDown(Qt::RightButton, p, start + p);
        EXPECT_FALSE(fWaterfal->FDragging);
        EXPECT_EQ(fWaterfal->ResizeInProgress(), htNone);
    }
    // A move with no press held neither drags nor resizes.
    fWaterfal->FormMouseMove({150, 60}, start + QPoint(150, 60));
    EXPECT_EQ(fWaterfal->pos(), start);
    // A 100-pixel drag to the right, through real mouse events.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(start + QPoint(50, 50)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A real event checks that a press reaches FormMouseDown; FDragX keeps the press's x of 50.
    QApplication::sendEvent(fWaterfal, &press);
    EXPECT_TRUE(fWaterfal->FDragging);
    EXPECT_EQ(fWaterfal->FDragX, 50);
    // Moving from x 50 to x 150 shifts the window by 100 to the right.
    fWaterfal->FormMouseMove({150, 50}, start + QPoint(150, 50));
    EXPECT_EQ(fWaterfal->pos(), start + QPoint(100, 0));
    fWaterfal->FormMouseUp(Qt::LeftButton);
    EXPECT_FALSE(fWaterfal->FDragging);
    // Releasing the button writes the new position to the fWaterfal section.
    EXPECT_EQ(Stored("fWaterfal", "Left"), start.x() + 100);
    EXPECT_EQ(Stored("fWaterfal", "Top"), start.y());
}

TEST_F(TfWaterfalTest, BandPressResizesAndHoverShowsTheSizingCursor) {
    fWaterfal->show();
    fWaterfal->move(100, 100);
    const QPoint origin = fWaterfal->pos();
    const QSize size = fWaterfal->size();
    // Three pixels in from the bottom-right corner lies within the border band.
    const QPoint corner(size.width() - 3, size.height() - 3);
    fWaterfal->FormMouseDown(Qt::LeftButton, corner, origin + corner);
    EXPECT_FALSE(fWaterfal->FDragging);
    EXPECT_EQ(fWaterfal->ResizeInProgress(), htBottomRight);
    // The offscreen platform has no window system to resize for it.
    if (QGuiApplication::platformName() == "offscreen") {
        EXPECT_TRUE(fWaterfal->ManualResize());
    }
    // Elsewhere the system may do the resize, so the size is checked only when the window resizes
    // itself.
    if (fWaterfal->ManualResize()) {
        // The platform has no system resize: the window follows the mouse.
        fWaterfal->FormMouseMove(corner + QPoint(30, 20), origin + corner + QPoint(30, 20));
        EXPECT_EQ(fWaterfal->size(), size + QSize(30, 20));
        EXPECT_EQ(fWaterfal->pos(), origin);
    }
    fWaterfal->FormMouseUp(Qt::LeftButton);
    EXPECT_EQ(fWaterfal->ResizeInProgress(), htNone);

    const QSize now = fWaterfal->size();
    const QPoint left(3, now.height() / 2);
    fWaterfal->FormMouseDown(Qt::LeftButton, left, fWaterfal->pos() + left);
    EXPECT_EQ(fWaterfal->ResizeInProgress(), htLeft);
    if (fWaterfal->ManualResize()) {
        const QRect before = fWaterfal->geometry();
        fWaterfal->FormMouseMove(left + QPoint(-25, 0), before.topLeft() + left + QPoint(-25, 0));
        // Dragging the left band 25 pixels left moves the left edge and widens the window, while
        // the right edge stays where it was.
        EXPECT_EQ(fWaterfal->geometry(), before.adjusted(-25, 0, 0, 0));
    }
    fWaterfal->FormMouseUp(Qt::LeftButton);

    // A hover needs only the local point, so the global one is left empty.
    fWaterfal->FormMouseMove({3, 3}, {});
    EXPECT_EQ(fWaterfal->cursor().shape(), Qt::SizeFDiagCursor);
    fWaterfal->FormMouseMove({fWaterfal->width() - 2, 3}, {});
    EXPECT_EQ(fWaterfal->cursor().shape(), Qt::SizeBDiagCursor);
    fWaterfal->FormMouseMove({fWaterfal->width() / 2, fWaterfal->height() - 1}, {});
    EXPECT_EQ(fWaterfal->cursor().shape(), Qt::SizeVerCursor);
    fWaterfal->FormMouseMove({fWaterfal->width() / 2, fWaterfal->height() / 2}, {});
    EXPECT_EQ(fWaterfal->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TfWaterfalTest, DrawingNeedsTheWindowOnTheScreen) {
    nav->DrawDepthHistory(12.5, 0, 50, 50);
    // While the window is hidden, the history is left untouched.
    EXPECT_EQ(nav->FDepthHistory.depths[49], 0);  // hidden: nothing
    fWaterfal->show();
    nav->DrawDepthHistory(12.5, 0, 50, 50);
    EXPECT_EQ(nav->FDepthHistory.depths[49], 12.5);
    const QImage& image = fWaterfal->Image();
    // Near the bottom-right corner the image shows the drawn colour.
    EXPECT_EQ(FromRgb(image.pixel(image.width() - 5, image.height() - 5)), 0x00FFFF);
    // Dismiss hides.
    fWaterfal->Dismiss1Click();
    EXPECT_FALSE(fWaterfal->isVisible());
}

TEST_F(TfWaterfalTest, EchogramMenuNeedsAnOpenSounder) {
    // In the tests the dialogs are scripted and every message is recorded.
    auto& dialogs = dynamic_cast<platform::ScriptedDialogs&>(platform::dialogs());
    dialogs.messages.clear();
    nav->Echogram1->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "Sensor is not connected. Connect sensor to view waterfall.");
    EXPECT_FALSE(fWaterfal->isVisible());
    phxtest::Pty pty;
    // The pty, linked as COM4, gives the sensor a port it can open.
    pty.LinkAsCom(4);
    nav->ZSENSOR->FPortNumber = 4;
    nav->ZSENSOR->Open();
    ASSERT_TRUE(nav->ZSENSOR->FOpen);
    nav->Echogram1->trigger();
    EXPECT_TRUE(fWaterfal->isVisible());
    // With the sensor open, no second message is added.
    EXPECT_EQ(dialogs.messages.size(), 1);
    // Closing the sensor before the pty goes away.
    nav->ZSENSOR->Close();
}

}  // namespace
