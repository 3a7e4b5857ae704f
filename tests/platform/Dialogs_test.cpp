#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace platform;

namespace {

// Pairs of description and patterns joined by '|'; the tests below feed them through QtFileFilter
// before any dialog sees them.
constexpr const char* kProjectFilter = "Plovan Helm [*.vlm]|*.vlm|All Files [*.*]|*.*";
constexpr const char* kExportFilter =
    "Google Earth KML [*.kml]|*.kml|Google Earth KMZ [*.kmz]|*.kmz|AutoCAD R12 DXF "
    "[*.dxf]|*.dxf|All Files [*.*]|*.*";

}  // namespace

// Each description gains its patterns in parentheses, split on ';' into spaces, with "*.*"
// becoming "*"; a string with no '|' is taken as Qt's form already and passes unchanged.
TEST(QtFileFilter, ClassLibraryFiltersInQtForm) {
    struct Row {
        const char* vcl;
        const char* qt;
    };
    const Row rows[] = {
        {kProjectFilter, "Plovan Helm [*.vlm] (*.vlm);;All Files [*.*] (*)"},
        {"KML/KMZ Files [*.kml;*.kmz]|*.kml;*.kmz|XYZ Files [*.xyz;*.txt;*.csv]|*.xyz;*.txt;*.csv",
         "KML/KMZ Files [*.kml;*.kmz] (*.kml *.kmz);;XYZ Files [*.xyz;*.txt;*.csv] (*.xyz *.txt "
         "*.csv)"},
        {"Text|*.txt;*.*", "Text (*.txt *)"},
        {"Nothing after it|", "Nothing after it (*)"},
        {"Odd", "Odd"},  // already Qt's form
        {"Sound Velocity File [*.*] (*)", "Sound Velocity File [*.*] (*)"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(row.vcl)), QString::fromUtf8(row.qt)) << row.vcl;
}

// A suffix comes only from a first pattern of the form "*.ext" with a plain extension; a wildcard,
// a second dot, a bare name or no parentheses give none.
TEST(QtFileFilter, DefaultSuffixFromTheFirstPattern) {
    struct Row {
        const char* entry;
        const char* suffix;
    };
    const Row rows[] = {
        {"Plovan Helm [*.vlm] (*.vlm)", "vlm"},
        {"KML/KMZ Files [*.kml;*.kmz] (*.kml *.kmz)", "kml"},
        {"All Files [*.*] (*)", ""},
        {"Wild (*.v?m)", ""},
        {"Double (*.tar.gz)", ""},
        {"Named (data.txt)", ""},
        {"No patterns", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DefaultSuffixOf(QString::fromUtf8(row.entry)), QString::fromUtf8(row.suffix))
            << row.entry;
}

// The real dialog, never shown: its suffix follows the filter the surveyor
// picks in its type box.
TEST(SaveDialog, SuffixFollowsTheSelectedFilter) {
    const QString filter = QtFileFilter(QString::fromUtf8(kExportFilter));
    const auto dialog = NewSaveDialog(nullptr, "Dialog Save", QDir::tempPath(), filter);
    EXPECT_EQ(dialog->windowTitle(), "Dialog Save");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    // The four description and pattern pairs of kExportFilter become four entries, and the first,
    // KML, sets the starting suffix.
    EXPECT_EQ(dialog->nameFilters().size(), 4);
    EXPECT_EQ(dialog->defaultSuffix(), "kml");

    // The combo is reached by its object name inside Qt's own (non-native) dialog; the test ends
    // here if it is absent.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    // Each Down key press moves the combo one entry, as the surveyor's arrow key would, and the
    // dialog updates its suffix from the new filter.
    const auto pick = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(types, &down);
        }
    };
    pick(1);
    EXPECT_EQ(dialog->defaultSuffix(), "kmz");
    // One step to KMZ then two more lands on the fourth entry, "All Files", whose "*" pattern
    // gives an empty suffix.
    pick(2);
    EXPECT_EQ(dialog->selectedNameFilter(), "All Files [*.*] (*)");
    EXPECT_EQ(dialog->defaultSuffix(), "");
}

// A question stays on top of every window and opens clear of the windows
// that stay on top, whose buttons would otherwise cover its own; its answer
// is the button pressed.
TEST(QtDialogs, AMessageBoxIsOnTopAndClearOfTheWindowsOnTop) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    main.setGeometry(screen.adjusted(0, 30, 0, 0));
    main.show();
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    // A stay-on-top window right where the box would open, over the main
    // window's centre.
    QWidget onTop(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    onTop.resize(300, 200);
    // Centred on the main window's centre, where a box opening over its parent would stand: 300 by
    // 200 minus half of each.
    onTop.move(main.frameGeometry().center() - QPoint(150, 100));
    onTop.show();
    QApplication::processEvents();
    bool stays = false;
    QRect shown;
    // Looked at once the box is on the screen and the events of its show
    // are through.
    QTimer::singleShot(0, [&] {
        // The second zero-time shot runs only after the event round in which the box was shown, so
        // its flags and frame are final.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            stays = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            shown = box->frameGeometry();
            box->button(QMessageBox::Cancel)->click();
        });
    });
    QtDialogs dialogs;
    // MessageBox runs its own loop; the queued click on Cancel ends it, and the answer must map to
    // idCancel.
    EXPECT_EQ(dialogs.MessageBox("Close?", "Warning", mbYesNoCancel, iconWarning), idCancel);
    EXPECT_TRUE(stays);
    EXPECT_FALSE(shown.intersects(onTop.frameGeometry())) << shown.x() << " " << shown.y();
    EXPECT_TRUE(screen.contains(shown));
}

// Worked cases on a 1000 by 800 screen: a 120-high window from y 250 pushes the box to y 370; one
// reaching y 800 sends it above to 250 minus 100 = 150; a full-height one from x 380 puts it left
// at 380 minus 200 = 180; a full screen leaves the preferred place.
TEST(QtDialogs, AClearPlaceNearestToTheOnePreferred) {
    const QRect screen(0, 0, 1000, 800);
    const struct {
        const char* what;
        QRect preferred;
        std::vector<QRect> avoid;
        QRect expected;
    } cases[] = {
        {"nothing in the way", {400, 300, 200, 100}, {{0, 0, 100, 100}}, {400, 300, 200, 100}},
        {"below a window in the way", {400, 300, 200, 100}, {{350, 250, 300, 120}},
         {400, 370, 200, 100}},
        {"above one reaching the screen's bottom", {400, 300, 200, 100}, {{350, 250, 300, 550}},
         {400, 150, 200, 100}},
        {"beside one reaching both edges", {400, 300, 200, 100}, {{380, 0, 300, 800}},
         {180, 300, 200, 100}},
        {"no room anywhere", {400, 300, 200, 100}, {{0, 0, 1000, 800}}, {400, 300, 200, 100}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClearPlace(c.preferred, c.avoid, screen), c.expected) << c.what;
}

TEST(ScriptedDialogs, SaveReturnsTheNameAsGivenAndTheChosenFilter) {
    ScriptedDialogs d;
    const QString filter = QtFileFilter(QString::fromUtf8(kExportFilter));
    d.fileNames = {"/tmp/bare", "/tmp/x.kmz", ""};
    // Only the first call gets index 2; later calls default to the first filter, index 1.
    d.filterIndexes = {2};

    const SaveChoice first = d.SaveFile("Dialog Save", "/tmp/", filter);
    EXPECT_EQ(first.fileName, "/tmp/bare");  // no suffix of its own
    EXPECT_EQ(first.filterIndex, 2);
    // Index 2 is one-based and picks the second Qt entry; the name is returned without the
    // filter's suffix added.
    EXPECT_EQ(first.selectedFilter, "Google Earth KMZ [*.kmz] (*.kmz)");

    const SaveChoice second = d.SaveFile("Dialog Save", "/tmp/", filter);
    EXPECT_EQ(second.fileName, "/tmp/x.kmz");
    EXPECT_EQ(second.filterIndex, 1);  // the first filter unless told

    // An empty queued name stands for Cancel, which reports filter index 0.
    const SaveChoice cancelled = d.SaveFile("Dialog Save", "/tmp/", filter);
    EXPECT_TRUE(cancelled.fileName.isEmpty());
    EXPECT_EQ(cancelled.filterIndex, 0);

    ASSERT_EQ(d.fileDialogs.size(), 3u);
    EXPECT_EQ(d.fileDialogs[0].caption, "Dialog Save");
    EXPECT_EQ(d.fileDialogs[0].folder, "/tmp/");
    EXPECT_EQ(d.fileDialogs[0].filter, filter);
}

TEST(FileDialogs, ExecuteShowsTheFilterInQtFormAndKeepsTheChoice) {
    // SetDialogs hands back the dialogs it replaces; they are put back at the end so later tests
    // get the usual ones.
    auto previous = SetDialogs(std::make_unique<ScriptedDialogs>());
    auto& scripted = static_cast<ScriptedDialogs&>(dialogs());
    scripted.fileNames = {"/p/a.vlm", "/p/b", ""};
    scripted.filterIndexes = {2};

    TOpenDialog open{"Dialog Open", QString::fromUtf8(kProjectFilter), "/p/", {}};
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/p/a.vlm");

    // The save is given index 1, but the scripted choice of 2 is what comes back after Execute.
    TSaveDialog save{"Dialog Save", QString::fromUtf8(kProjectFilter), "/q/", {}, 1};
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/p/b");
    EXPECT_EQ(save.FilterIndex, 2);
    // The third queued name is empty, so Execute returns false and FileName and FilterIndex keep
    // the second call's values.
    EXPECT_FALSE(save.Execute());  // cancelled: the last choice stays
    EXPECT_EQ(save.FileName, "/p/b");

    ASSERT_EQ(scripted.fileDialogs.size(), 3u);
    EXPECT_EQ(scripted.fileDialogs[0].caption, "Dialog Open");
    // The recorded filter is already in Qt's form, so TOpenDialog converts its filter before
    // asking the dialogs.
    EXPECT_EQ(scripted.fileDialogs[0].filter, "Plovan Helm [*.vlm] (*.vlm);;All Files [*.*] (*)");
    EXPECT_EQ(scripted.fileDialogs[1].folder, "/q/");
    SetDialogs(std::move(previous));
}
