/*
 * Tests the main survey window across its start, first show and close. The window is built against
 * a settings file that a test may seed beforehand. TFNavTest gives each test an empty home folder,
 * fresh day paths and display values, and a language folder holding one Turkish entry. Store
 * writes a key before a TFNav is constructed, because the constructor and the first show read the
 * settings then. Settings reads back what a close wrote. Most tests follow the same order: seed,
 * construct, show, act, close, then read the file or start again to see what came back.
 */
#include "navigation/ui/TFNav.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "canvas/PlovanCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/DisplayValues.h"
#include "foundation/LanguageManager.h"
#include "foundation/SurveyState.h"
#include "navigation/ui/ProgramEntry.h"
#include "navigation/ui/StatusBar.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Styles.h"
#include "tests/support/Pty.h"
#include "tests/support/TempHome.h"

namespace {

class TFNavTest : public ::testing::Test {
  protected:
    // Each test gets its own home folder, so the settings file and the day folders start out
    // absent; FirstStartWithoutSettingsFile asserts exactly that.
    phxtest::TempHome home;

    // InitDayPaths runs first because SettingsFilePath and the day folder variables used by the
    // tests depend on it. ResetDisplayValues keeps one test's g_Display values from leaking into
    // the next.
    void SetUp() override {
        InitDayPaths();
        ResetDisplayValues();
        // The language files of the test, not those beside the executable.
        languages = home.home() + "Languages/";
        std::filesystem::create_directories(languages);
        // The one Turkish entry turns the Start button's text into "Başlat", which
        // StoredTurkishLanguage looks for.
        phxtest::WriteAll(languages + "tr.json", "{\n  \"Start\": \"Başlat\"\n}\n");
        g_LanguageManager = std::make_unique<TLanguageManager>(languages);
    }
    // Dropping the manager after each test lets the next construction, or
    // CreatesTheTranslationManagerWhenThereIsNone, start without one.
    void TearDown() override { g_LanguageManager.reset(); }

    std::string languages;

    // Opens the settings file, writes one string value, and lets the file object go before the
    // TFNav that reads it is built.
    static void Store(const char* section, const char* key, const char* value) {
        platform::IniFile ini(SettingsFilePath());
        ini.WriteString(section, key, value);
    }

    // The default view 0..1000 by 0..1000, widened in one direction to the
    // canvas's shape.
    static void ExpectDefaultView(const TPlovanCanvas& canvas) {
        EXPECT_LE(canvas.FWorldLeft, 0.0);
        EXPECT_GE(canvas.FWorldRight, 1000.0);
        EXPECT_LE(canvas.FWorldBottom, 0.0);
        EXPECT_GE(canvas.FWorldTop, 1000.0);
        // A sum of 1000 keeps the centre at 500 whichever way the view is widened. For example, a
        // canvas twice as wide as tall gets left -500 and right 1500, with bottom 0 and top 1000.
        EXPECT_NEAR(canvas.FWorldLeft + canvas.FWorldRight, 1000.0, 1e-6);
        EXPECT_NEAR(canvas.FWorldBottom + canvas.FWorldTop, 1000.0, 1e-6);
        // Only one direction is widened, so the other span stays exactly 1000.
        EXPECT_TRUE(canvas.GetViewWidth() == 1000.0 || canvas.GetViewHeight() == 1000.0);
    }

    static platform::IniFile Settings() {
        // Cached models are dropped before opening, so the read follows what a close has just
        // written rather than an earlier copy.
        platform::IniFile::DropCachedModels();
        return platform::IniFile(SettingsFilePath());
    }
};

}  // namespace

TEST_F(TFNavTest, FirstStartWithoutSettingsFile) {
    ASSERT_FALSE(platform::FileExists(SettingsFilePath()));
    // Non-default colours are set first, so the checks below prove that ReadStartupSettings writes
    // the defaults instead of leaving earlier values in place.
    g_Display.OverlayDepthColor = 1;
    g_Display.OverlaySpeedColor = 2;
    const StartupSettings settings = ReadStartupSettings();
    EXPECT_EQ(settings.ThemeStyle, "Light");
    EXPECT_EQ(g_Display.OverlayFontSize, 40);
    EXPECT_EQ(g_Display.OverlayDepthColor, 0x800000u);
    EXPECT_EQ(g_Display.OverlaySpeedColor, 0u);
    ApplyStartupTheme(settings.ThemeStyle);
    EXPECT_EQ(platform::ActiveStyleName(), "Light");

    TFNav nav;
    nav.show();
    // With no stored project, nothing follows the dash in the caption.
    EXPECT_EQ(nav.windowTitle(), QStringLiteral("Plovan Olcum Masasi - "));
    ASSERT_EQ(nav.sStatusBar->PanelCount(), 7);
    EXPECT_EQ(nav.sStatusBar->PanelText(4), QStringLiteral("EN"));
    // Panel 4 holds the language code and is sized to its text plus 16 pixels; panel 3 uses 20.
    EXPECT_EQ(nav.sStatusBar->PanelWidth(4), nav.sStatusBar->TextWidth("EN") + 16);
    EXPECT_TRUE(nav.tScreenshot->isActive());
    EXPECT_EQ(nav.tScreenshot->interval(), 60000);
    // Both timers are stopped at the first show and already carry their 200 ms interval.
    EXPECT_FALSE(nav.tMap->isActive());
    EXPECT_FALSE(nav.tEchogram->isActive());
    EXPECT_EQ(nav.tMap->interval(), 200);
    EXPECT_EQ(nav.tEchogram->interval(), 200);
    EXPECT_EQ(nav.bRealtime->text(), QStringLiteral("Start"));
    EXPECT_EQ(nav.bRealtime->width(), 70);
    EXPECT_TRUE(nav.FEchoRawSentences);
    EXPECT_TRUE(nav.CurrentFile().empty());
    ASSERT_NE(nav.fcad, nullptr);
    EXPECT_EQ(nav.fcad->parentWidget(), nav.Panel4);
    // The canvas is a child of Panel4 and fills it.
    EXPECT_EQ(nav.fcad->size(), nav.Panel4->size());
    EXPECT_EQ(nav.fcad->FBackgroundColor, 0xFFFFFF);
    EXPECT_TRUE(nav.fcad->FGridAutoScale);
    EXPECT_EQ(nav.fcad->FDepthSpeedDisplayMode, 0);
    EXPECT_EQ(nav.fcad->FGGAOverlayPosition, 0);
    ExpectDefaultView(*nav.fcad);
    // The vessel and grid layers exist from the start, and their ids are the ones recorded in
    // g_Survey.
    EXPECT_EQ(nav.fcad->FindLayer("~~Plovan Vessel"), g_Survey.VesselLayerId);
    EXPECT_EQ(nav.fcad->FindLayer("Plovan Grid"), g_Survey.GridLayerId);
    for (const std::string& folder :
         {g_DayDir, g_ProjectDir, g_LogDir, g_XyzDir, g_SvpDir, g_DayDir + "JPG", g_DayDir + "MP4"})
        EXPECT_TRUE(platform::DirectoryExists(folder)) << folder;
}

TEST_F(TFNavTest, StoredTurkishLanguage) {
    Store("SETTINGS", "Language", "tr");
    TFNav nav;
    // The stored code reaches the manager as it was written, and the status bar shows it in
    // capitals.
    EXPECT_EQ(g_LanguageManager->FLanguage, "tr");
    EXPECT_EQ(nav.sStatusBar->PanelText(4), QStringLiteral("TR"));
    EXPECT_EQ(nav.bRealtime->text(), QStringLiteral("Başlat"));
}

// The stored code names the language file, and an imported settings file
// may hold anything: a code with "/" or ".." is said and left unused, never
// read as a path (here "../x" would reach a file beside the language folder).
TEST_F(TFNavTest, AStoredLanguageThatIsNoCodeIsSaidAndNeverRead) {
    // A file beside the language folder that "../x" would reach if it were joined to the folder
    // path; if it were read, the Start button would say "Outside".
    phxtest::WriteAll(home.home() + "x.json", "{\n  \"Start\": \"Outside\"\n}\n");
    Store("SETTINGS", "Language", "../x");
    // The test's dialogs are scripted; a reference dynamic_cast throws std::bad_cast if they are
    // not.
    auto& dialogs = dynamic_cast<platform::ScriptedDialogs&>(platform::dialogs());
    // Earlier messages are cleared so the count below covers only this construction.
    dialogs.messages.clear();
    TFNav nav;
    EXPECT_EQ(g_LanguageManager->FLanguage, "en");
    EXPECT_EQ(nav.sStatusBar->PanelText(4), QStringLiteral("EN"));
    EXPECT_EQ(nav.bRealtime->text(), QStringLiteral("Start"));
    // The rejected code is reported once, with the fallback to English.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].toStdString(),
              "The stored language \"../x\" is not a language code (only letters, digits, \"-\" "
              "and \"_\"); the program goes on in English.");
}

TEST_F(TFNavTest, CreatesTheTranslationManagerWhenThereIsNone) {
    // With no manager at construction, the window creates one in English.
    g_LanguageManager.reset();
    TFNav nav;
    ASSERT_NE(g_LanguageManager, nullptr);
    EXPECT_EQ(g_LanguageManager->FLanguage, "en");
    EXPECT_EQ(nav.bRealtime->text(), QStringLiteral("Start"));
}

TEST_F(TFNavTest, ReadersAreCreatedClosedWithTheProgramsLogFormats) {
    TFNav nav;
    nav.show();
    // Both readers are owned by the window and start closed, each with the same log time and date
    // formats and a command handler.
    for (TPlovanSerialGPS* reader : {nav.ZGPS1, nav.ZSENSOR}) {
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->parent(), &nav);
        EXPECT_FALSE(reader->FOpen);
        EXPECT_EQ(reader->FTimeFormat, "hhnnsszzz");
        EXPECT_EQ(reader->FDateFormat, "YYYY-MM-DD");
        EXPECT_TRUE(reader->OnNewCommand);
    }
    EXPECT_NE(nav.ZGPS1, nav.ZSENSOR);
    // The sounder is watched by the echogram timer, not by its port events.
    EXPECT_TRUE(nav.ZGPS1->OnConnect && nav.ZGPS1->OnIdle && nav.ZGPS1->OnSend);
    // The sounder reader has no connect, disconnect, idle or timeout handler; only the GNSS reader
    // gets port events.
    EXPECT_FALSE(nav.ZSENSOR->OnConnect || nav.ZSENSOR->OnDisconnect || nav.ZSENSOR->OnIdle ||
                 nav.ZSENSOR->OnTimeout);
}

// Closing while realtime runs closes both ports; what the NTRIP worker still
// writes to the GNSS port afterwards is dropped.
TEST_F(TFNavTest, CloseClosesBothOpenPorts) {
    phxtest::Pty gnss, sounder;
    ASSERT_TRUE(gnss.ok() && sounder.ok());
    // The two pseudo-terminals are given the port numbers 7 and 8, which the readers then open.
    gnss.LinkAsCom(7);
    sounder.LinkAsCom(8);
    TFNav nav;
    nav.show();
    nav.ZGPS1->FPortNumber = 7;
    nav.ZSENSOR->FPortNumber = 8;
    nav.ZGPS1->Open();
    nav.ZSENSOR->Open();
    ASSERT_TRUE(nav.ZGPS1->FOpen && nav.ZSENSOR->FOpen);
    std::vector<int> disconnected;
    nav.ZGPS1->OnDisconnect = [&](TPlovanSerialGPS*, int32_t port) {
        disconnected.push_back(port);
    };
    nav.ZSENSOR->OnDisconnect = [&](TPlovanSerialGPS*, int32_t port) {
        disconnected.push_back(port);
    };
    // The GNSS port handle is kept before the close so that a write can be attempted after the
    // port is shut.
    const auto port = nav.ZGPS1->FHandle;
    nav.close();
    EXPECT_FALSE(nav.ZGPS1->FOpen);
    EXPECT_FALSE(nav.ZSENSOR->FOpen);
    // The GNSS port disconnects first, then the sounder.
    EXPECT_EQ(disconnected, (std::vector<int>{7, 8}));
    port->Write("late correction bytes");
    // The late write reaches nothing on the terminal's far side.
    EXPECT_EQ(gnss.ReadAvailable(), "");
}

TEST_F(TFNavTest, ControlsCarryTheirLayoutNames) {
    TFNav nav;
    EXPECT_EQ(nav.objectName(), QStringLiteral("FNav"));
    for (const char* name : {"tRealtime", "tDraw", "tShape"})
        EXPECT_NE(nav.findChild<QToolBar*>(name), nullptr) << name;
    for (const char* name : {"tMap", "tEchogram", "tScreenshot"})
        EXPECT_NE(nav.findChild<QTimer*>(name), nullptr) << name;
    for (const char* name : {"bRealtime", "bMouseSelect"})
        EXPECT_NE(nav.findChild<QToolButton*>(name), nullptr) << name;
    EXPECT_NE(nav.findChild<QWidget*>("Panel4"), nullptr);
    // The named status bar and menu bar are the ones the main window itself reports.
    EXPECT_EQ(nav.findChild<TStatusBar*>("sStatusBar"), nav.statusBar());
    EXPECT_EQ(nav.findChild<QMenuBar*>("MainMenu1"), nav.menuBar());
    for (const char* name : {"TranslationEditor1", "ImportOldPHX1", "English1", "Turkish1",
                             "ClearSatelliteImageCahses1", "ShowSatelliteImage1"})
        EXPECT_NE(nav.findChild<QAction*>(name), nullptr) << name;
}

TEST_F(TFNavTest, OverlayFontSizeThatIsNotAnIntegerGives40) {
    // Each of these fails as an integer: a word, empty text, a fraction, and a number with a
    // trailing letter.
    for (const char* stored : {"abc", "", "12.5", "40x"}) {
        Store("OVERLAY_SETTINGS", "FontSize", stored);
        // The value is set to 7 before each read, so a 40 afterwards proves that both
        // ReadStartupSettings and the constructor wrote the fallback.
        g_Display.OverlayFontSize = 7;
        ReadStartupSettings();
        EXPECT_EQ(g_Display.OverlayFontSize, 40) << stored;
        g_Display.OverlayFontSize = 7;
        TFNav nav;
        EXPECT_EQ(g_Display.OverlayFontSize, 40) << stored;
    }
    // Surrounding spaces are accepted: " 28 " reads as 28.
    Store("OVERLAY_SETTINGS", "FontSize", " 28 ");
    TFNav nav;
    EXPECT_EQ(g_Display.OverlayFontSize, 28);
}

TEST_F(TFNavTest, ScreenshotIntervalTable) {
    struct Case {
        const char* stored;
        bool active;
        int intervalMs;
    };
    // The stored value is in seconds. Zero or a negative value leaves the timer stopped; text that
    // is not a number gives 60 s; otherwise the value is multiplied by 1000, so "5" gives 5000 ms
    // and "3600" gives 3600000 ms.
    for (const Case& c : {Case{"0", false, 0}, Case{"-5", false, 0}, Case{"abc", true, 60000},
                          Case{"5", true, 5000}, Case{"3600", true, 3600000}}) {
        Store("SCREENSHOT", "Interval", c.stored);
        TFNav nav;
        nav.show();
        EXPECT_EQ(nav.tScreenshot->isActive(), c.active) << c.stored;
        // The interval is checked only for an active timer, because a stopped one keeps whatever
        // interval it had.
        if (c.active) {
            EXPECT_EQ(nav.tScreenshot->interval(), c.intervalMs) << c.stored;
        }
        nav.close();
    }
}

TEST_F(TFNavTest, CaptionShowsTheStoredProjectPathEvenWhenTheFileIsGone) {
    // The key is written with the trailing spaces it carries in the settings file.
    Store("FILE", "Last File Saved       ", "/nowhere/VLM/2024-05-01 142501.vlm");
    TFNav nav;
    nav.show();
    EXPECT_EQ(nav.windowTitle(),
              QStringLiteral("Plovan Olcum Masasi - /nowhere/VLM/2024-05-01 142501.vlm"));
    // The caption keeps the stored path, but the current file stays empty because nothing could be
    // opened.
    EXPECT_TRUE(nav.CurrentFile().empty());
}

// Left and Top are the corner of the frame, Width and Height the client
// area; three starts in a row give the same numbers and the same view.
TEST_F(TFNavTest, CloseStoresThePlacementAndShowRestoresIt) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placement(area.x() + 30, area.y() + 20, 600, 420);
    // Twenty pixels of width and forty of height are left for a frame, so that this placement fits
    // and is not healed.
    ASSERT_TRUE(area.contains(placement.adjusted(0, 0, 20, 40)));  // room for a frame
    double viewLeft = 0, viewRight = 0;
    {
        TFNav nav;
        nav.show();
        QCoreApplication::processEvents();
        nav.resize(placement.size());
        nav.move(placement.topLeft());
        QCoreApplication::processEvents();
        // pos() is the frame's corner and size() is the client area, which matches how Left/Top
        // and Width/Height are stored.
        ASSERT_EQ(QRect(nav.pos(), nav.size()), placement);
        viewLeft = nav.fcad->FWorldLeft;
        viewRight = nav.fcad->FWorldRight;
        nav.close();
    }
    // Each start reads what the previous close stored, so a drift of even one pixel would add up
    // and fail on a later round.
    for (int start = 1; start <= 3; ++start) {
        {
            const platform::IniFile ini = Settings();
            EXPECT_EQ(ini.ReadInteger("FNav", "WindowState", -1), 0);
            EXPECT_EQ(ini.ReadInteger("FNav", "Left", -1), placement.x());
            EXPECT_EQ(ini.ReadInteger("FNav", "Top", -1), placement.y());
            EXPECT_EQ(ini.ReadInteger("FNav", "Width", -1), placement.width());
            EXPECT_EQ(ini.ReadInteger("FNav", "Height", -1), placement.height());
        }
        TFNav again;
        again.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(QRect(again.pos(), again.size()), placement) << "start " << start;
        EXPECT_NEAR(again.fcad->FWorldLeft, viewLeft, 1e-6) << "start " << start;
        EXPECT_NEAR(again.fcad->FWorldRight, viewRight, 1e-6) << "start " << start;
        again.close();
    }
}

// A placement that does not fit the screen comes back on it, and the close
// stores the healed placement.
TEST_F(TFNavTest, StoredPlacementTooLargeForTheScreenHeals) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Store("FNav", "Left", "10");
    Store("FNav", "Top", "10");
    // 100000 pixels is larger than any screen, so the show must shrink the window.
    Store("FNav", "Width", "100000");
    Store("FNav", "Height", "100000");
    QRect healed;
    {
        TFNav nav;
        nav.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(nav.frameGeometry()));
        EXPECT_LE(nav.width(), area.width());
        EXPECT_LE(nav.height(), area.height());
        healed = QRect(nav.pos(), nav.size());
        nav.close();
    }
    const platform::IniFile ini = Settings();
    // The close stores the healed numbers, not the 100000 that was read.
    EXPECT_EQ(ini.ReadInteger("FNav", "Width", -1), healed.width());
    EXPECT_EQ(ini.ReadInteger("FNav", "Height", -1), healed.height());
    EXPECT_EQ(ini.ReadInteger("FNav", "Left", -1), healed.x());
}

TEST_F(TFNavTest, CloseStopsTheTimersAndDisablesStart) {
    TFNav nav;
    nav.show();
    nav.tMap->start();
    nav.tEchogram->start();
    nav.close();
    EXPECT_FALSE(nav.tMap->isActive());
    EXPECT_FALSE(nav.tEchogram->isActive());
    // The screenshot timer started by the first show is stopped by the close as well.
    EXPECT_FALSE(nav.tScreenshot->isActive());
    EXPECT_FALSE(nav.bRealtime->isEnabled());
}

// Numbers and dates are written the same whatever the computer's regional
// settings: here a Turkish locale, whose decimal separator is ','.
TEST_F(TFNavTest, NumberAndDateTextUnderATurkishLocale) {
    // setlocale returns null when the Turkish locale is not installed, and the test then stops
    // with this message.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "locales-all is not installed";
    // The current default QLocale is kept so it can be restored at the end.
    const QLocale oldDefault;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Confirms that the Turkish locale really is in force: '.' groups thousands and ',' is the
    // decimal separator.
    ASSERT_EQ(QLocale().toString(1234.5), QStringLiteral("1.234,5"));
    {
        // After the window is constructed, both the C library and the default QLocale format with
        // '.', as the next checks show.
        TFNav nav;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%g", 1234.5);
        EXPECT_STREQ(buffer, "1234.5");
        EXPECT_EQ(QLocale().toString(1234.5), QStringLiteral("1234.5"));
        EXPECT_EQ(platform::FloatToStr(1234.5), "1234.5");
        // The date is written as year-month-day, then hours, minutes, seconds and milliseconds run
        // together: 09:30:15.250 becomes "093015250".
        EXPECT_EQ(platform::DateTimeToStr({2024, 5, 1, 9, 30, 15, 250}), "2024-05-01 093015250");
        platform::IniFile ini(SettingsFilePath());
        ini.WriteFloat("CANVAS", "PlanWorldLeft", 1234.5);
        EXPECT_EQ(ini.ReadString("CANVAS", "PlanWorldLeft", ""), "1234.5");
    }
    // Both locales are restored so later tests format as before.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(oldDefault);
}

TEST_F(TFNavTest, StoredBackgroundColour) {
    // 12632256 is 0xC0C0C0, one byte per colour channel.
    Store("NAVIGATION_SETTINGS", "BackgroundColor", "12632256");
    {
        TFNav nav;
        EXPECT_EQ(nav.fcad->FBackgroundColor, 0xC0C0C0);
    }
    // Text that is not a number falls back to the white background.
    Store("NAVIGATION_SETTINGS", "BackgroundColor", "grey");
    TFNav nav;
    EXPECT_EQ(nav.fcad->FBackgroundColor, 0xFFFFFF);
}

// The close stores the view; the next start shows it again before any
// position arrives.
TEST_F(TFNavTest, SavedViewComesBackAtTheNextStart) {
    double left = 0, right = 0, top = 0, bottom = 0;
    {
        TFNav nav;
        nav.show();
        QCoreApplication::processEvents();
        const double width = 500.0;
        // The height follows the canvas's own shape, so SetView need not widen the view. For
        // example, an 800 by 600 canvas gives 375, and right stays exactly 500600.
        const double height = width * nav.fcad->height() / nav.fcad->width();
        // SetView takes left, top, right, bottom.
        nav.fcad->SetView(500100.0, 4500100.0 + height, 500100.0 + width, 4500100.0);
        nav.fcad->SetGridAutoScale(false);
        nav.fcad->FDepthSpeedDisplayMode = 2;
        nav.fcad->FGGAOverlayPosition = 3;
        left = nav.fcad->FWorldLeft;
        right = nav.fcad->FWorldRight;
        top = nav.fcad->FWorldTop;
        bottom = nav.fcad->FWorldBottom;
        nav.close();
    }
    {
        const platform::IniFile ini = Settings();
        for (const char* key :
             {"PlanWorldLeft", "PlanWorldRight", "PlanWorldTop", "PlanWorldBottom", "GridAutoScale",
              "DepthSpeedDisplayMode", "GGAOverlayPosition"})
            EXPECT_TRUE(ini.ValueExists("CANVAS", key)) << key;
        EXPECT_EQ(ini.ReadFloat("CANVAS", "PlanWorldLeft", 0), left);
        // The false grid auto scale is stored as "0", and the display mode as its number.
        EXPECT_EQ(ini.ReadString("CANVAS", "GridAutoScale", ""), "0");
        EXPECT_EQ(ini.ReadString("CANVAS", "DepthSpeedDisplayMode", ""), "2");
    }
    TFNav again;
    again.show();
    QCoreApplication::processEvents();
    EXPECT_NEAR(again.fcad->FWorldLeft, left, 1e-6);
    EXPECT_NEAR(again.fcad->FWorldRight, right, 1e-6);
    // Top and bottom get a looser tolerance than left and right because the height was derived
    // from the canvas ratio.
    EXPECT_NEAR(again.fcad->FWorldTop, top, 1e-3);
    EXPECT_NEAR(again.fcad->FWorldBottom, bottom, 1e-3);
    EXPECT_NEAR(again.fcad->FWorldLeft, 500100.0, 1e-6);
    EXPECT_NEAR(again.fcad->FWorldRight, 500600.0, 1e-6);
    EXPECT_FALSE(again.fcad->FGridAutoScale);
    EXPECT_EQ(again.fcad->FDepthSpeedDisplayMode, 2);
    EXPECT_EQ(again.fcad->FGGAOverlayPosition, 3);
}

// Starts and closes of the real main window, each after the events of its
// start have run: the view stored at a close is the view the next start read,
// to the last digit, whatever sizes the window passed through on the way.
TEST_F(TFNavTest, StoredViewSurvivesRestartsExactly) {
    // The four stored edges as the settings file holds them.
    auto stored = [] {
        // Edges are read as text, so the comparisons below catch any change in the written digits,
        // not only in value.
        const platform::IniFile ini = Settings();
        std::string edges;
        for (const char* key :
             {"PlanWorldLeft", "PlanWorldRight", "PlanWorldTop", "PlanWorldBottom"})
            edges += ini.ReadString("CANVAS", key, "") + " ";
        return edges;
    };
    // Several rounds of event processing let posted resize and layout events run before the next
    // step.
    auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
        }
    };
    {
        TFNav nav;
        nav.show();
        settle();
        // A 1235 by 600 view that does not match the canvas's shape, so the canvas widens what it
        // shows.
        nav.fcad->SetView(500100.0, 4500700.0, 501335.0, 4500100.0);
        nav.close();
    }
    const std::string first = stored();
    // The stored edges are the requested view, in the order left, right, top, bottom, not the
    // widened view the canvas shows.
    ASSERT_EQ(first, "500100 501335 4500700 4500100 ");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("restart " + std::to_string(run + 1));
        TFNav nav;
        nav.show();
        settle();
        // The canvas shows at least the stored view.
        EXPECT_LE(nav.fcad->FWorldLeft, 500100.0);
        EXPECT_GE(nav.fcad->FWorldRight, 501335.0);
        EXPECT_LE(nav.fcad->FWorldBottom, 4500100.0);
        EXPECT_GE(nav.fcad->FWorldTop, 4500700.0);
        // A window resized to another shape and back.
        nav.resize(nav.width() / 2, nav.height());
        settle();
        nav.resize(nav.width() * 2, nav.height());
        settle();
        nav.close();
        EXPECT_EQ(stored(), first);
    }
}

// A view stored by a faulty run (zero span, not finite, not a number) would
// blank the canvas at every start: the default view is shown instead.
TEST_F(TFNavTest, UnusableStoredViewGivesTheDefaultView) {
    // Rows: zero width; 1e400, which overflows a double to infinity; a top that is not a number;
    // and a 1e-9 span over bottom 0.
    const char* views[][4] = {{"500100", "500100", "1000", "0"},
                              {"0", "1e400", "1000", "0"},
                              {"0", "1000", "abc", "0"},
                              {"0", "1000", "1e-9", "0"}};
    for (const auto& v : views) {
        Store("CANVAS", "PlanWorldLeft", v[0]);
        Store("CANVAS", "PlanWorldRight", v[1]);
        Store("CANVAS", "PlanWorldTop", v[2]);
        Store("CANVAS", "PlanWorldBottom", v[3]);
        TFNav nav;
        nav.show();
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::string(v[0]) + " " + v[1] + " " + v[2] + " " + v[3]);
        ExpectDefaultView(*nav.fcad);
    }
}

// The stored last project comes back with the drawing; the vessel symbol and
// grid it holds are cleared, to be drawn anew by the map tick.
TEST_F(TFNavTest, StoredLastProjectIsReopened) {
    const std::string path = g_ProjectDir + "2024-05-01 142501.vlm";
    {
        std::filesystem::create_directories(g_ProjectDir);
        TCanvasModel drawing;
        const int lines = drawing.AddLayer("survey lines");
        drawing.AddLine(0, 0, 100, 100, lines);
        drawing.AddLine(100, 100, 200, 0, lines);
        // Shapes on the vessel and grid layers, which the reopen is expected to clear.
        drawing.AddCircle(10, 10, 5, drawing.AddLayer("~~Plovan Vessel"));
        drawing.AddLine(0, 50, 500, 50, drawing.AddLayer("Plovan Grid"));
        ASSERT_TRUE(drawing.SaveProject(QString::fromStdString(path)));
    }
    Store("FILE", "Last File Saved       ", path.c_str());
    TFNav nav;
    nav.show();
    EXPECT_EQ(nav.CurrentFile(), path);
    EXPECT_EQ(nav.windowTitle(), QString::fromStdString("Plovan Olcum Masasi - " + path));
    // Panel 3 shows the folder above the project's files folder, which for a file in g_ProjectDir
    // is g_DayDir.
    EXPECT_EQ(nav.sStatusBar->PanelText(3), QString::fromStdString(g_DayDir));
    const int lines = nav.fcad->FindLayer("survey lines");
    ASSERT_GE(lines, 0);
    int onLines = 0, onVessel = 0, onGrid = 0;
    for (const auto& shape : nav.fcad->FShapes) {
        const int layer = nav.fcad->GetShapeLayer(shape->FId);
        onLines += layer == lines;
        onVessel += layer == g_Survey.VesselLayerId;
        onGrid += layer == g_Survey.GridLayerId;
    }
    EXPECT_EQ(onLines, 2);
    // The vessel and grid shapes are gone while their layers remain and their ids still match
    // g_Survey.
    EXPECT_EQ(onVessel, 0);
    EXPECT_EQ(onGrid, 0);
    EXPECT_EQ(nav.fcad->FindLayer("~~Plovan Vessel"), g_Survey.VesselLayerId);
    EXPECT_EQ(nav.fcad->FindLayer("Plovan Grid"), g_Survey.GridLayerId);
    // A track_fix layer is added on reopen even though the saved drawing had none.
    EXPECT_GE(nav.fcad->FindLayer("track_fix"), 0);
}

// A last project that cannot be read leaves the drawing as far as it was
// read; the start goes on with the caption, the layers and the stored view.
TEST_F(TFNavTest, DamagedLastProjectDoesNotStopTheStart) {
    std::filesystem::create_directories(g_ProjectDir);
    const std::string path = g_ProjectDir + "2024-05-01 142501.vlm";
    // A short file that cannot be read as a project; the explicit length fixes the bytes written.
    phxtest::WriteAll(path, std::string("VLM1\x78\x9c\x01\x02garbage", 14));
    Store("FILE", "Last File Saved       ", path.c_str());
    // Only the left edge is stored; the check below shows that the start still applies it after
    // the failed read.
    Store("CANVAS", "PlanWorldLeft", "-500");
    TFNav nav;
    nav.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(nav.windowTitle(), QString::fromStdString("Plovan Olcum Masasi - " + path));
    EXPECT_EQ(nav.CurrentFile(), path);
    // Nothing from the damaged file reaches the canvas.
    EXPECT_TRUE(nav.fcad->FShapes.empty());
    EXPECT_EQ(nav.fcad->FindLayer("~~Plovan Vessel"), g_Survey.VesselLayerId);
    EXPECT_LE(nav.fcad->FWorldLeft, -500.0);
}

// A settings file from the Windows program names the project with a drive
// letter: it is opened at the same place below the day folders here, and the
// caption shows the path as stored.
TEST_F(TFNavTest, WindowsPathOfTheLastProjectIsMapped) {
    const std::string windowsPath = "C:\\VLM\\2024-05-01\\VLM\\2024-05-01 142501.vlm";
    const std::string path = platform::MapWindowsPath(windowsPath);
    // The drive letter and the first VLM folder map to VlmRoot(), and backslashes become '/'. For
    // example, C:\VLM\2024-05-01\VLM\x.vlm becomes VlmRoot() + "2024-05-01/VLM/x.vlm".
    ASSERT_EQ(path, platform::VlmRoot() + "2024-05-01/VLM/2024-05-01 142501.vlm");
    std::filesystem::create_directories(platform::VlmRoot() + "2024-05-01/VLM");
    {
        TCanvasModel drawing;
        drawing.AddPoint(5, 5, drawing.AddLayer("soundings"));
        ASSERT_TRUE(drawing.SaveProject(QString::fromStdString(path)));
    }
    Store("FILE", "Last File Saved       ", windowsPath.c_str());
    TFNav nav;
    nav.show();
    EXPECT_EQ(nav.CurrentFile(), path);
    // The caption keeps the stored Windows form while CurrentFile holds the mapped path.
    EXPECT_EQ(nav.windowTitle(), QString::fromStdString("Plovan Olcum Masasi - " + windowsPath));
    EXPECT_GE(nav.fcad->FindLayer("soundings"), 0);
    EXPECT_EQ(nav.fcad->FShapes.size(), 1u);
}

TEST(ProjectFolder, ParentOfTheFilesFolder) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // Gives the folder above the file's folder, ending in '/'. "/x/a.vlm" gives "/". When there is
    // no folder above, the file's own folder comes back: "VLM/a.vlm" gives "VLM/" and "/a.vlm"
    // gives "/". A bare or empty name gives "".
    for (const Case& c :
         {Case{"/home/s/VLM/2024-05-01/VLM/2024-05-01 142501.vlm", "/home/s/VLM/2024-05-01/"},
          Case{"VLM/a.vlm", "VLM/"}, Case{"a.vlm", ""}, Case{"", ""}, Case{"/a.vlm", "/"},
          Case{"/x/a.vlm", "/"}})
        EXPECT_EQ(ProjectFolderOf(c.path), c.folder) << c.path;
}

TEST_F(TFNavTest, SetCurrentFileShowsTheProjectFolderInPanel3) {
    TFNav nav;
    nav.SetCurrentFile("/home/s/VLM/2024-05-01/VLM/2024-05-01 142501.vlm");
    EXPECT_EQ(nav.CurrentFile(), "/home/s/VLM/2024-05-01/VLM/2024-05-01 142501.vlm");
    EXPECT_EQ(nav.sStatusBar->PanelText(3), QStringLiteral("/home/s/VLM/2024-05-01/"));
    // Panel 3 is sized to its text plus 20 pixels.
    EXPECT_EQ(nav.sStatusBar->PanelWidth(3),
              nav.sStatusBar->TextWidth(QStringLiteral("/home/s/VLM/2024-05-01/")) + 20);
}

// Without a canvas the first show and the close still run their other steps.
TEST_F(TFNavTest, FirstShowAndCloseWithoutACanvas) {
    // The key is written here without the padding spaces, and the caption below still shows the
    // path.
    Store("FILE", "Last File Saved", "/nowhere/a.vlm");
    TFNav nav;
    // The canvas is deleted and its pointer cleared before the show, so both the show and the
    // close run without it.
    delete nav.fcad;
    nav.fcad = nullptr;
    nav.show();
    EXPECT_EQ(nav.windowTitle(), QStringLiteral("Plovan Olcum Masasi - /nowhere/a.vlm"));
    EXPECT_TRUE(nav.tScreenshot->isActive());
    nav.close();
    const platform::IniFile ini = Settings();
    EXPECT_TRUE(ini.SectionExists("FNav"));
    // The placement is still stored, but no CANVAS section is written, since the view comes from
    // the canvas.
    EXPECT_FALSE(ini.SectionExists("CANVAS"));
}
