// The About dialog, reached through the Help menu.
#include "navigation/ui/TformAbout.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "canvas/PlovanCanvas.h"
#include "foundation/DayPaths.h"
#include "navigation/ui/TFNav.h"
#include "tests/support/TempHome.h"

namespace {

// The dialog is made before the Help menu is used; About1 shows it modally, and each timer
// callback runs inside its event loop to check it and close it.
TEST(TformAbout, HelpMenuShowsItModallyAndOkAccepts) {
    phxtest::TempHome home;
    InitDayPaths();
    TFNav nav;
    FNav = &nav;
    formAbout = new TformAbout();
    EXPECT_EQ(formAbout->windowTitle(), "About Plovan Survey Desk");
    EXPECT_EQ(formAbout->SoftName->text(), "Plovan Olcum Masasi");
    EXPECT_TRUE(formAbout->SoftName->font().bold());
    EXPECT_EQ(formAbout->SoftName->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(formAbout->windowFlags() & Qt::WindowCloseButtonHint);
    ASSERT_NE(nav.Help1, nullptr);
    EXPECT_EQ(nav.Help1->title(), "Help");
    EXPECT_EQ(nav.MainMenu1->actions().last(), nav.Help1->menuAction());
    nav.show();
    bool wasModal = false;
    // A zero-delay shot runs once the modal loop starts, because the trigger does not return until
    // the dialog closes.
    QTimer::singleShot(0, [&] {
        wasModal = formAbout->isVisible() && formAbout->isModal();
        formAbout->BitBtn2->click();
    });
    nav.About1->trigger();  // returns when the dialog is closed
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(formAbout->result(), QDialog::Accepted);
    EXPECT_FALSE(formAbout->isVisible());
    // Shown again by the next click, centred on the main window's map below
    // the strip of the position box.
    QPoint centre;
    QTimer::singleShot(0, [&] {
        centre = formAbout->frameGeometry().center();
        // BitBtn1Click also closes the dialog, which ends the second modal loop.
        formAbout->BitBtn1Click();
    });
    nav.About1Click();
    QRect map(nav.Panel4->mapToGlobal(QPoint(0, 0)), nav.Panel4->size());
    // The map area lies below the position box strip, and two pixels are allowed for rounding.
    map.setTop(map.top() + nav.fcad->PositionBoxStrip().height());
    EXPECT_LE((centre - map.center()).manhattanLength(), 2);
    // formAbout is global, so it is freed and cleared here.
    delete formAbout;
    formAbout = nullptr;
}

}  // namespace
