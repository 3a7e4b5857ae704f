// The NTRIP settings window on the offscreen platform: controls found by
// their layout names, real settings and profile files in a temporary HOME,
// pseudo-terminals as serial ports, a scripted caster on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <thread>

#include "devices/TPlovanNTRIPClient.h"
#include "devices/ui/TfRTCMParsing.h"
#include "devices/ui/TfrmNTRIPSettings.h"
#include "foundation/DayPaths.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SerialPort.h"
#include "tests/support/Capture.h"
#include "tests/support/FakeCaster.h"
#include "tests/support/HeldStream.h"
#include "tests/support/Pty.h"
#include "tests/support/RtcmEncoder.h"
#include "tests/support/TempHome.h"

using phxtest::FakeCaster;
using phxtest::PumpEventsFor;
using phxtest::PumpEventsUntil;
using phxtest::RtcmFrame;
using phxtest::StationPayload;

namespace {

// A station frame for base 2003 built with the test's RTCM helpers, and the exact log line the
// window writes when it sees it; several tests feed it in directly or have a caster stream it.
const std::string kStation2003 = RtcmFrame(StationPayload(2003, 4208000.0, 2330000.0, 4173000.0));
const char* const kStation2003Text = "Base #2003: 41.13442695, 28.97361581, -1031.61m";

// Looks a control up by its object name anywhere under the window. A missing name records a
// non-fatal failure that names it, and the null is still returned to the caller.
template <typename T>
T* Find(QWidget* window, const char* name) {
    T* widget = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Writes one key of the NTRIP section straight to the settings file, so a test can set up what a
// window will find when it is made.
void Store(const char* key, const std::string& value) {
    platform::IniFile(SettingsFilePath()).WriteString("NTRIP", key, value);
}
std::string Stored(const char* key) {
    // Cached models are dropped first so the read sees what the window actually wrote to disk.
    // "<missing>" stands for a key that is absent.
    platform::IniFile::DropCachedModels();
    return platform::IniFile(SettingsFilePath()).ReadString("NTRIP", key, "<missing>");
}

// Each test gets its own temporary HOME, so settings, profiles, port links and log folders start
// empty and never leak between tests.
class NTRIPSettingsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        InitDayPaths();
        // Scripted dialogs replace real ones, so any dialog the window raises is answered without
        // blocking the offscreen run.
        platform::SetDialogs(std::make_unique<platform::ScriptedDialogs>());
    }
    void TearDown() override {
        // The window is freed first, while the test's dialogs and clock are still installed,
        // because destroying it saves its settings. The parser form that Button1 may have created
        // is deleted after it.
        window_.reset();
        delete fRTCMParsing;
        platform::SetClockForTesting(nullptr);
        platform::SetDialogs(nullptr);
    }

    TfrmNTRIPSettings& Make() {
        // Replacing the pointer destroys any earlier window, and that runs its save. The profiles
        // file is then moved into the temporary home.
        window_ = std::make_unique<TfrmNTRIPSettings>();
        window_->UseProfilesFile(home_.home() + "profiles.txt");
        return *window_;
    }

    // The log's lines without their "hh:nn:ss " stamps.
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        for (const QString& line : window_->memoLog->toPlainText().split('\n'))
            lines.push_back(line.mid(9).toStdString());
        return lines;
    }
    int CountLog(const std::string& text) const {
        const auto lines = Log();
        // Counts whole lines that equal the text exactly; a line that only contains it does not
        // count.
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }
    bool HasLog(const std::string& text) const { return CountLog(text) > 0; }

    // Connects the window to a caster on 127.0.0.1, mount point "MNT".
    void ConnectTo(int casterPort) {
        window_->edtServer->setText("127.0.0.1");
        window_->edtPort->setText(QString::number(casterPort));
        // A mount point is needed, because Connect refuses to start without one and only logs a
        // request for it.
        window_->boxMountpoint->addItem("MNT");
        window_->btnConnect->click();
    }

    std::string EventsPath() const {
        // The date comes from platform::Now, so this path follows whatever clock the platform
        // layer is using. It has the form <root><day>/LOG/<day> Events.log.
        const std::string day = platform::FormatDateTime("yyyy-mm-dd", platform::Now());
        return platform::VlmRoot() + day + "/LOG/" + day + " Events.log";
    }

    phxtest::TempHome home_;
    std::unique_ptr<TfrmNTRIPSettings> window_;
};

}  // namespace

// Checks every control by its layout name, then its caption, default value and enabled state.
TEST_F(NTRIPSettingsWindow, ControlsCaptionsAndDefaults) {
    TfrmNTRIPSettings& w = Make();
    EXPECT_EQ(w.objectName(), "frmNTRIPSettings");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client");
    EXPECT_EQ(Find<QPushButton>(&w, "btnSaveProfile")->text(), "+");
    EXPECT_EQ(Find<QLineEdit>(&w, "edtServer")->text(), "");
    EXPECT_EQ(Find<QLineEdit>(&w, "edtPort")->text(), "2101");
    EXPECT_EQ(Find<QLineEdit>(&w, "edtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Find<QRadioButton>(&w, "rbFromGPS")->isChecked());
    EXPECT_EQ(Find<QRadioButton>(&w, "rbManual")->text(), "Manual");
    for (const char* name : {"edtLatitude", "edtLongitude"}) {
        EXPECT_EQ(Find<QLineEdit>(&w, name)->text(), "0.0");
        EXPECT_FALSE(Find<QLineEdit>(&w, name)->isEnabled());
    }
    EXPECT_EQ(Find<QPushButton>(&w, "btnFetchSources")->text(), "Fetch Sources");
    EXPECT_TRUE(Find<QCheckBox>(&w, "chkShowLog")->isChecked());
    EXPECT_TRUE(Find<QPlainTextEdit>(&w, "memoLog")->isReadOnly());
    EXPECT_EQ(Find<QCheckBox>(&w, "chkOutputPort")->text(), "Enable");
    EXPECT_FALSE(w.chkOutputPort->isChecked());
    QComboBox* baud = Find<QComboBox>(&w, "boxOutputBaud");
    // Six baud rates. Index 5, the last one, is the default; FreedWindowSavesItsSettings sees it
    // stored as "5".
    ASSERT_EQ(baud->count(), 6);
    EXPECT_EQ(baud->itemText(0), "4800");
    EXPECT_EQ(baud->currentIndex(), 5);
    EXPECT_EQ(Find<QComboBox>(&w, "boxOutputPort")->itemText(0), "This port (GPS)");
    EXPECT_EQ(w.boxOutputPort->currentIndex(), 0);
    EXPECT_EQ(Find<QComboBox>(&w, "boxProfile")->itemText(0), "<New Profile>");
    EXPECT_EQ(Find<QLabel>(&w, "lblBytesReceivedValue")->text(), "0");
    EXPECT_EQ(Find<QLabel>(&w, "lblBytesSentValue")->text(), "0");
    EXPECT_EQ(Find<QPushButton>(&w, "btnConnect")->text(), "Connect");
    EXPECT_EQ(Find<QPushButton>(&w, "Button1")->text(), "RTCM Parsing");
    EXPECT_EQ(Find<QPushButton>(&w, "btnClose")->text(), "Close");
    EXPECT_NE(Find<QProgressBar>(&w, "pbProgress"), nullptr);
    // The update timer ticks every 500 ms from creation; the watchdog test below advances its
    // clock in steps that fit this period.
    QTimer* timer = w.findChild<QTimer*>("tmrUpdate");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 500);
    EXPECT_TRUE(timer->isActive());
    // A new window logs just its start line and is not shown until asked.
    EXPECT_EQ(Log(), std::vector<std::string>{"Plovan NTRIP Client initialized"});
    EXPECT_FALSE(w.isVisible());

    // The two toggles act at once through their signals: unticking hides the log, and choosing
    // Manual makes latitude editable and tells the client to use the manual position.
    w.chkShowLog->setChecked(false);
    EXPECT_TRUE(w.memoLog->isHidden());
    w.rbManual->setChecked(true);
    EXPECT_TRUE(w.edtLatitude->isEnabled());
    EXPECT_FALSE(w.edtLatitude->isReadOnly());
    EXPECT_TRUE(w.FClient->FUseManualPosition);
}

TEST_F(NTRIPSettingsWindow, LoadsTheStoredSettingsAndKeepsThemWhileLoading) {
    // COM7 is listed (its link's target exists) but is no serial port: the
    // restored box fails to open it and unchecks itself while loading.
    std::filesystem::create_directories(platform::SerialPort::PortLinkDir());
    phxtest::WriteAll(home_.home() + "not-a-port", "");
    std::filesystem::create_symlink(home_.home() + "not-a-port",
                                    platform::SerialPort::PortLinkDir() + "COM7");
    // Every stored key the loader reads is set here, so one window covers server, mount point,
    // manual position, output port and auto-connect.
    Store("Server", "caster.example");
    Store("Port", "2102");
    Store("MountPoint", "MNT1");
    Store("UseManualPosition", "1");
    Store("Latitude", "41.1");
    Store("OutputPort", "COM7");
    Store("OutputBaud", "2");
    Store("OutputEnabled", "1");
    Store("AutoConnect", "1");
    TfrmNTRIPSettings& w = Make();
    EXPECT_EQ(w.edtServer->text(), "caster.example");
    EXPECT_EQ(w.edtPort->text(), "2102");
    ASSERT_EQ(w.boxMountpoint->count(), 1);
    EXPECT_EQ(w.boxMountpoint->currentText(), "MNT1");
    EXPECT_TRUE(w.rbManual->isChecked());
    EXPECT_TRUE(w.edtLatitude->isEnabled());
    EXPECT_EQ(w.edtLatitude->text(), "41.1");
    EXPECT_EQ(w.boxOutputPort->currentText(), "COM7");
    // The stored OutputBaud is an index into the baud box, not a rate.
    EXPECT_EQ(w.boxOutputBaud->currentIndex(), 2);
    EXPECT_TRUE(HasLog("Failed to configure output port"));
    EXPECT_FALSE(w.chkOutputPort->isChecked());
    EXPECT_TRUE(w.FAutoConnect);
    // Loading only marks the auto-connect as pending; the connect itself happens on a later timer
    // tick, as StartAndAutoConnectKeepAStoredOutputThatIsNotThere shows.
    EXPECT_TRUE(w.FAutoConnectPending);
    EXPECT_TRUE(HasLog("Auto-connect enabled - will connect on startup"));
    // Nothing was written while loading: the stored choice survives a port
    // that failed at this start.
    EXPECT_EQ(Stored("AutoConnect"), "1");
    EXPECT_EQ(Stored("OutputEnabled"), "1");
    EXPECT_EQ(Stored("OutputPort"), "COM7");
    EXPECT_EQ(Stored("Server"), "caster.example");
}

TEST_F(NTRIPSettingsWindow, AutoConnectWithoutMountPointDoesNothing) {
    // No mount point is stored, so the stored auto-connect neither becomes pending nor logs
    // anything.
    Store("AutoConnect", "1");
    TfrmNTRIPSettings& w = Make();
    EXPECT_FALSE(w.FAutoConnectPending);
    EXPECT_EQ(Log(), std::vector<std::string>{"Plovan NTRIP Client initialized"});
}

TEST_F(NTRIPSettingsWindow, ProfilesKeepTheirFileLines) {
    const std::string path = home_.home() + "profiles.txt";
    // A profile line has tab-separated fields: name, server, port, user, password, then an
    // optional latitude and longitude, ending in CRLF. Blank lines and lines without a tab are
    // skipped, so this file yields two profiles.
    phxtest::WriteAll(path,
                      "a@one:2101\tone\t2101\ta\tpw-one\t1.0\t2.0\r\n"
                      "\r\n"
                      "a comment without a tab\r\n"
                      "two:2102\ttwo\t2102\t\tpw-two\r\n");
    TfrmNTRIPSettings& w = Make();
    // Three items: the "<New Profile>" entry plus the two profiles read from the file.
    ASSERT_EQ(w.boxProfile->count(), 3);
    EXPECT_EQ(w.boxProfile->currentIndex(), 1);
    EXPECT_EQ(w.edtServer->text(), "");  // selecting while loading fills nothing

    // The second profile is file line 4, not line 2 (the blank one).
    w.boxProfile->setCurrentIndex(2);
    // The slot is called by hand after setCurrentIndex, so the fields are filled from the chosen
    // profile even though the loading-time selection filled none.
    w.boxProfileChange();
    EXPECT_EQ(w.edtServer->text(), "two");
    EXPECT_EQ(w.edtPort->text(), "2102");
    EXPECT_EQ(w.edtUsername->text(), "");
    EXPECT_EQ(w.edtPassword->text(), "pw-two");
    EXPECT_EQ(w.edtLatitude->text(), "0.0");  // five fields leave the position
    w.boxProfile->setCurrentIndex(1);
    w.boxProfileChange();
    EXPECT_EQ(w.edtServer->text(), "one");
    EXPECT_EQ(w.edtPassword->text(), "pw-one");
    EXPECT_EQ(w.edtLongitude->text(), "2.0");
}

TEST_F(NTRIPSettingsWindow, SaveProfileReplacesOrAppends) {
    const std::string path = home_.home() + "profiles.txt";
    TfrmNTRIPSettings& w = Make();
    w.edtServer->setText("h");
    w.edtUsername->setText("u");
    w.edtPassword->setText("secret");
    w.btnSaveProfile->click();
    // With a user the name is user@server:port; without one it is server:port, as the third save
    // below shows.
    EXPECT_TRUE(HasLog("Profile saved: u@h:2101"));
    EXPECT_EQ(phxtest::ReadAll(path), "u@h:2101\th\t2101\tu\tsecret\t0.0\t0.0\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The profiles file holds passwords, so only the owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(w.boxProfile->currentText(), "u@h:2101");

    w.edtPassword->setText("changed");
    // Saving under a name that already exists rewrites that line in place rather than adding a
    // second one.
    w.btnSaveProfile->click();
    EXPECT_EQ(phxtest::ReadAll(path), "u@h:2101\th\t2101\tu\tchanged\t0.0\t0.0\r\n");
    w.edtUsername->setText("");
    // Clearing the user changes the name to "h:2101", so this save appends; the box then has "<New
    // Profile>" and two profiles.
    w.btnSaveProfile->click();
    EXPECT_EQ(w.boxProfile->count(), 3);
    EXPECT_EQ(w.boxProfile->currentText(), "h:2101");

    // A profile file that cannot be written.
    w.UseProfilesFile(home_.home() + "missing-folder/profiles.txt");
    w.btnSaveProfile->click();
    EXPECT_TRUE(HasLog("Error saving profile"));
}

TEST_F(NTRIPSettingsWindow, ConnectAndFetchWithoutWhatTheyNeed) {
    TfrmNTRIPSettings& w = Make();
    // Without a mount point Connect only asks for one, and nothing else is logged.
    w.btnConnect->click();
    EXPECT_EQ(Log(), (std::vector<std::string>{"Plovan NTRIP Client initialized",
                                               "Please select a mountpoint first"}));
    // No caster address: the client starts nothing, so both buttons are as before.
    w.btnFetchSources->click();
    EXPECT_TRUE(HasLog("Error: Caster address is empty"));
    EXPECT_TRUE(w.btnFetchSources->isEnabled());
    w.boxMountpoint->addItem("MNT");
    // Now the mount point is there but the server is empty, so the client refuses to start: the
    // button keeps its caption and the error is logged a second time.
    w.btnConnect->click();
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_EQ(CountLog("Error: Caster address is empty"), 2);
}

TEST_F(NTRIPSettingsWindow, StatusTable) {
    TfrmNTRIPSettings& w = Make();
    // Status codes seen here: 0 Disconnected, 1 Connecting, 2 Connected, 3 Receiving Data, 4
    // Error. The empty second argument is the status message.
    w.ClientStatusChanged(1, "");
    EXPECT_EQ(w.btnConnect->text(), "Connecting...");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Connecting...");
    w.ClientStatusChanged(2, "");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Connected");
    // Reaching Connected clears FAutoConnect; the first Receiving Data then stores AutoConnect=1
    // for the next start.
    EXPECT_FALSE(w.FAutoConnect);
    w.ClientStatusChanged(3, "");
    EXPECT_EQ(w.btnConnect->text(), "Disconnect");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Receiving Data");
    EXPECT_TRUE(w.FDataFlowing);
    EXPECT_EQ(Stored("AutoConnect"), "1");
    EXPECT_TRUE(HasLog("Auto-connect enabled for next startup"));
    // A second 3 in the same run does not save again.
    Store("AutoConnect", "0");
    w.ClientStatusChanged(3, "");
    EXPECT_EQ(Stored("AutoConnect"), "0");
    EXPECT_EQ(CountLog("Auto-connect enabled for next startup"), 1);
    // Lost while hidden: shown again, once.
    w.btnFetchSources->setEnabled(false);
    // Error while the window is hidden shows the window and clears the data-flowing flag.
    w.ClientStatusChanged(4, "");
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Error");
    EXPECT_TRUE(w.btnFetchSources->isEnabled());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(HasLog("Connection lost - showing NTRIP settings"));
    EXPECT_FALSE(w.FDataFlowing);
    // Disconnected, unlike Error, leaves a hidden window hidden.
    w.hide();
    w.ClientStatusChanged(0, "");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Disconnected");
    EXPECT_FALSE(w.isVisible());
    // Other values change nothing.
    w.ClientStatusChanged(9, "");
    EXPECT_EQ(w.windowTitle(), "Plovan NTRIP Client - Disconnected");
}

// A save that fails (a settings file the user made read-only, which root
// cannot write either) is a log line, and the first corrections then claim
// no auto-connect for the next start.
TEST_F(NTRIPSettingsWindow, AFailedSaveIsLoggedAndNotCountedAsDone) {
    Store("Server", "caster.example");
    TfrmNTRIPSettings& w = Make();
    // Read-only for the owner, so the save triggered by status 3 fails.
    ASSERT_EQ(::chmod(SettingsFilePath().c_str(), 0400), 0);
    // A snapshot of the file before status 3, to check that the failed save left it byte for byte
    // unchanged.
    const std::string before = phxtest::ReadAll(SettingsFilePath());
    w.ClientStatusChanged(3, "");
    EXPECT_TRUE(w.FDataFlowing);
    EXPECT_EQ(CountLog("Failed to save settings to " + SettingsFilePath()), 1);
    EXPECT_FALSE(HasLog("Auto-connect enabled for next startup"));
    EXPECT_EQ(phxtest::ReadAll(SettingsFilePath()), before);
    // The key was never written, so the next start will not auto-connect.
    EXPECT_EQ(Stored("AutoConnect"), "<missing>");
    ::chmod(SettingsFilePath().c_str(), 0600);
}

TEST_F(NTRIPSettingsWindow, GnssPortAndPosition) {
    TfrmNTRIPSettings& w = Make();
    auto port = platform::SerialPort::Create();
    // Handing over the GNSS port renames output item 0 after it, passes the handle to the client
    // and logs the two lines checked below, in that order.
    w.SetGPSPort(port, "COM3");
    EXPECT_EQ(w.boxOutputPort->itemText(0), "COM3 This Port (GPS)");
    EXPECT_EQ(w.FGPSPortName, "COM3");
    EXPECT_EQ(w.FClient->SerialHandle(), port);
    const auto log = Log();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Serial port handle set", "Serial port handle connected"}));

    w.UpdateGPSPosition(41.5, 29.25, 10);
    // Positions are shown with eight decimals: 41.5 becomes "41.50000000". The altitude reaches
    // the client but has no field of its own.
    EXPECT_EQ(w.edtLatitude->text(), "41.50000000");
    EXPECT_EQ(w.edtLongitude->text(), "29.25000000");
    EXPECT_EQ(w.FClient->Latitude(), 41.5);
    EXPECT_EQ(w.FClient->Altitude(), 10);
    // In manual mode GNSS fixes are ignored: the fields and the client keep 41.5.
    w.rbManual->setChecked(true);
    w.UpdateGPSPosition(1, 2, 3);
    EXPECT_EQ(w.edtLatitude->text(), "41.50000000");
    EXPECT_EQ(w.FClient->Latitude(), 41.5);
}

TEST_F(NTRIPSettingsWindow, PortAttachedAtCreationIsAnnouncedWhenItOpens) {
    phxtest::Pty pty;
    TfrmNTRIPSettings& w = Make();
    auto port = platform::SerialPort::Create();
    // The port name comes from a callback rather than a string, so it is read when the window
    // needs it.
    w.AttachGPSPort(port, [] { return std::string("COM3"); });
    EXPECT_EQ(w.FClient->SerialHandle(), port);  // writes while closed are dropped
    EXPECT_FALSE(HasLog("Serial port handle set"));
    // While the port is still closed, a timer tick announces nothing.
    w.tmrUpdateTimer();
    EXPECT_FALSE(HasLog("Serial port handle connected"));
    ASSERT_TRUE(port->OpenDevice(pty.slavePath(), platform::SerialSettings{}));
    // Two ticks after the port opens, yet each line appears once: the announcement is made when
    // the port opens, not on every tick.
    w.tmrUpdateTimer();
    w.tmrUpdateTimer();
    EXPECT_EQ(CountLog("Serial port handle set"), 1);
    EXPECT_EQ(CountLog("Serial port handle connected"), 1);
    EXPECT_EQ(w.boxOutputPort->itemText(0), "COM3 This Port (GPS)");
}

TEST_F(NTRIPSettingsWindow, LogKeepsTheLastHundredLines) {
    TfrmNTRIPSettings& w = Make();
    for (int i = 0; i < 150; ++i) w.AddLog("line " + std::to_string(i));
    const auto log = Log();
    ASSERT_EQ(log.size(), 100u);
    EXPECT_EQ(log.front(), "line 50");
    EXPECT_EQ(log.back(), "line 149");
    const QString first = w.memoLog->toPlainText().split('\n').front();
    // Only the text was compared above; this checks that the kept first line still carries its
    // time stamp.
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d line 50$").match(first).hasMatch())
        << first.toStdString();
}

TEST_F(NTRIPSettingsWindow, OutputPortChoices) {
    phxtest::Pty pty;
    // The pseudo-terminal is linked as COM5, so it appears in the output-port list.
    pty.LinkAsCom(5);
    TfrmNTRIPSettings& w = Make();
    // Item 0: the client writes to the GNSS port itself.
    w.chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog("Output enabled: Using GPS input port"));
    EXPECT_TRUE(w.FOutputEnabled);
    EXPECT_TRUE(w.FClient->FForwardToSerial.load());
    EXPECT_EQ(Stored("OutputEnabled"), "1");
    w.chkOutputPort->setChecked(false);

    const int com5 = w.boxOutputPort->findText("COM5");
    // Above zero, because item 0 is always the GNSS entry.
    ASSERT_GT(com5, 0);
    w.boxOutputPort->setCurrentIndex(com5);
    // Baud index 2 opens at 19200, as the log line below confirms.
    w.boxOutputBaud->setCurrentIndex(2);
    w.chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog("Output port opened: COM5 @ 19200"));
    EXPECT_EQ(pty.SlaveSpeed(), 19200);
    const termios tio = pty.SlaveAttributes();
    // The port is set to 8 data bits, no parity, one stop bit and no hardware flow control.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
    // A dedicated output port takes over: the client stops forwarding to the GNSS port and writes
    // through the port's writer instead.
    EXPECT_FALSE(w.FClient->FForwardToSerial.load());
    EXPECT_NE(w.FClient->OutputWriter(), nullptr);
    EXPECT_EQ(Stored("OutputPort"), "COM5");

    // Unticking closes the port, drops the writer, returns forwarding to the GNSS port and stores
    // the choice.
    w.chkOutputPort->setChecked(false);
    EXPECT_TRUE(HasLog("Output port closed"));
    EXPECT_TRUE(w.FClient->FForwardToSerial.load());
    EXPECT_EQ(w.FClient->OutputWriter(), nullptr);
    EXPECT_EQ(Stored("OutputEnabled"), "0");

    // A port that does not exist.
    w.boxOutputPort->addItem("COM42");
    w.boxOutputPort->setCurrentIndex(w.boxOutputPort->count() - 1);
    w.chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog("Failed to open output port: COM42"));
    EXPECT_FALSE(w.chkOutputPort->isChecked());
    EXPECT_FALSE(w.FOutputEnabled);
    EXPECT_TRUE(w.FClient->FForwardToSerial.load());
    // None chosen.
    w.boxOutputPort->setCurrentIndex(-1);
    w.chkOutputPort->setChecked(true);
    EXPECT_TRUE(HasLog("No output port selected"));
    EXPECT_FALSE(w.chkOutputPort->isChecked());
}

TEST_F(NTRIPSettingsWindow, StartAndAutoConnectKeepAStoredOutputThatIsNotThere) {
    // COM8 is listed but is no serial port; COM9 is not plugged in at all.
    phxtest::WriteAll(home_.home() + "not-a-tty", "");
    std::filesystem::create_directories(platform::SerialPort::PortLinkDir());
    std::filesystem::create_symlink(home_.home() + "not-a-tty",
                                    platform::SerialPort::PortLinkDir() + "COM8");
    // COM8 fails to open as a serial port; COM9 is missing from the list altogether. Both must
    // keep the stored output choice.
    for (const char* port : {"COM8", "COM9"}) {
        SCOPED_TRACE(port);
        Store("OutputPort", port);
        Store("OutputBaud", "3");
        Store("OutputEnabled", "1");
        Store("AutoConnect", "1");
        Store("MountPoint", "MNT");
        Store("Server", "127.0.0.1");
        // A free loopback port with nothing listening, so the auto-connect's attempt cannot reach
        // a caster.
        Store("Port", std::to_string(phxtest::FreeLoopbackPort()));
        // The previous round's window saved through cached models; dropping them makes the new
        // window read these values from disk.
        platform::IniFile::DropCachedModels();
        TfrmNTRIPSettings& w = Make();
        w.tmrUpdateTimer();  // the auto-connect, which saves first
        ASSERT_TRUE(HasLog("Auto-reconnecting..."));
        // The unavailable port is reported, and corrections go to the GNSS port for this run
        // without the stored choice being touched.
        EXPECT_TRUE(HasLog(std::string("Output port ") + port +
                           " is not available; corrections go to the GPS port"));
        EXPECT_TRUE(w.FClient->FForwardToSerial.load());
        EXPECT_EQ(Stored("OutputPort"), port);
        EXPECT_EQ(Stored("OutputEnabled"), "1");
        EXPECT_EQ(Stored("OutputBaud"), "3");
        window_.reset();  // the save at the end of the run keeps it too
        EXPECT_EQ(Stored("OutputPort"), port);
        EXPECT_EQ(Stored("OutputEnabled"), "1");
    }
    // The surveyor's own choice replaces it.
    TfrmNTRIPSettings& w = Make();
    // Only an explicit click replaces the stored choice. The stored port becomes the box's current
    // item, here the GNSS entry.
    w.chkOutputPort->click();
    EXPECT_EQ(Stored("OutputEnabled"), w.chkOutputPort->isChecked() ? "1" : "0");
    EXPECT_EQ(Stored("OutputPort"), "This port (GPS)");
}

TEST_F(NTRIPSettingsWindow, TheButtonStopsAConnectOnItsWayAndTheRetryChain) {
    // A caster that takes the request and never answers: the connect hangs.
    FakeCaster silent([](FakeCaster::Connection& c) {
        if (c.ReadRequest()) c.WaitClosed();
    });
    // Two ways of being on the way: a connect waiting on a silent caster, and a failed connect
    // waiting on its reconnect timer because nothing listens on the free port.
    const struct {
        const char* what;
        int port;
    } cases[] = {{"connecting", silent.port()}, {"retrying", phxtest::FreeLoopbackPort()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmNTRIPSettings& w = Make();
        w.FClient->FTimings.ReconnectIntervalMs = 60000;  // a retry stays due
        w.edtServer->setText("127.0.0.1");
        w.edtPort->setText(QString::number(c.port));
        w.boxMountpoint->addItem("MNT");
        w.btnConnect->click();
        ASSERT_TRUE(PumpEventsUntil(
            [&] {
                // For the silent caster, wait until it has the request; for the free port, wait
                // until the reconnect timer is armed.
                return c.port == silent.port() ? silent.requests().size() == 1
                                               : w.FClient->FReconnectTimer->isActive();
            },
            5000));
        // While an attempt or a retry is pending, the button reads "Stop" and the client is not
        // connected.
        PumpEventsUntil([&] { return w.btnConnect->text() == "Stop"; }, 2000);
        EXPECT_EQ(w.btnConnect->text(), "Stop");
        EXPECT_FALSE(w.FClient->FConnected.load());
        // Stop cancels the attempt in progress and the pending retry, and stores AutoConnect=0 so
        // the next start does not connect either.
        w.btnConnect->click();
        EXPECT_TRUE(HasLog("Stopping the connection attempts (manual)..."));
        EXPECT_FALSE(w.FClient->AttemptInProgress());
        EXPECT_FALSE(w.FClient->FReconnectTimer->isActive());
        EXPECT_EQ(w.btnConnect->text(), "Connect");
        EXPECT_EQ(Stored("AutoConnect"), "0");
        // The window goes before the next case, so its client cannot reach the silent caster
        // again.
        window_.reset();
    }
    EXPECT_EQ(silent.requests().size(), 1u);  // stopped, not started again
}

TEST_F(NTRIPSettingsWindow, UntickingAStalledOutputPortDoesNotWaitForTheWrite) {
    phxtest::Pty pty;  // nobody reads the master: writes stall once its buffer is full
    pty.LinkAsCom(5);
    // 60 KiB of data, more than the unread pseudo-terminal buffer can hold.
    const std::string stream(60 * 1024, 'x');
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n" + stream);
        c.WaitClosed();
    });
    TfrmNTRIPSettings& w = Make();
    w.boxOutputPort->setCurrentIndex(w.boxOutputPort->findText("COM5"));
    w.chkOutputPort->setChecked(true);
    ASSERT_TRUE(w.FOutputEnabled);
    ConnectTo(caster.port());
    // All bytes have arrived, so the output writer now holds data that cannot be written.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return w.FClient->FBytesReceived.load() == static_cast<int64_t>(stream.size()); },
        5000));
    // The shared pointer keeps the port object alive, so it can still be queried after the window
    // closes it.
    const std::shared_ptr<platform::SerialPort> port = w.OutputPort();
    ASSERT_FALSE(w.DrainOutput(100));  // the writer is stuck in a write
    const auto before = std::chrono::steady_clock::now();
    // Time how long unticking the box takes while the writer is stuck in a write.
    w.chkOutputPort->setChecked(false);
    const auto waited = std::chrono::steady_clock::now() - before;
    // A write waits up to a second for room; the close must not wait it out.
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    // The close goes ahead without waiting, and the bytes that were not written are counted as
    // dropped.
    EXPECT_FALSE(port->IsOpen());
    EXPECT_GT(port->DroppedBytes(), 0u);
}

// The window only watches the chunks it is given: the client's worker has
// already written them to the receiver, so its own port gets nothing more.
TEST_F(NTRIPSettingsWindow, ChunksAreWatchedAndNotWrittenTwice) {
    phxtest::Pty pty;
    pty.LinkAsCom(5);
    // Today's LOG folder exists, so the station is also written to the events file;
    // NoEventsLineWithoutTodaysLogFolder covers the opposite case.
    std::filesystem::create_directories(std::filesystem::path(EventsPath()).parent_path());
    TfrmNTRIPSettings& w = Make();
    w.boxOutputPort->setCurrentIndex(w.boxOutputPort->findText("COM5"));
    w.chkOutputPort->setChecked(true);
    ASSERT_TRUE(w.FOutputEnabled);

    w.ClientDataReceived(kStation2003.data(), static_cast<int32_t>(kStation2003.size()));
    // The same station twice produces one log line: only a change of station is logged.
    w.ClientDataReceived(kStation2003.data(), static_cast<int32_t>(kStation2003.size()));
    EXPECT_EQ(CountLog(kStation2003Text), 1);
    EXPECT_EQ(w.BaseStation().id, 2003);
    const std::string events = phxtest::ReadAll(EventsPath());
    // One events line, tab-separated, with the date, a time followed by three zeros, and the
    // station text, ending in CRLF.
    EXPECT_TRUE(QRegularExpression("^Auto Event:\\t\\d{4}-\\d\\d-\\d\\d \\d{6}000\\tNTRIP Base "
                                   "Station #2003: 41.13442695, 28.97361581, -1031.61m\\r\\n$")
                    .match(QString::fromStdString(events))
                    .hasMatch())
        << events;

    // A 5-byte chunk is not scanned; a split frame is not seen; an empty
    // 1006 is ignored.
    const std::string moved = RtcmFrame(StationPayload(2003, 4208000.0, 2330000.0, 4173010.0));
    // The frame's first five bytes come alone, and the rest arrive only after another frame, so no
    // single chunk holds the whole moved station.
    w.ClientDataReceived(moved.data(), 5);
    const std::string empty1006 = RtcmFrame(StationPayload(4, 0, 0, 0, 1006));
    w.ClientDataReceived(empty1006.data(), static_cast<int32_t>(empty1006.size()));
    w.ClientDataReceived(moved.data() + 5, static_cast<int32_t>(moved.size() - 5));
    EXPECT_EQ(CountLog(kStation2003Text), 1);
    EXPECT_EQ(w.BaseStation().id, 2003);
    // Nothing from these chunks changed the remembered station or added an events line.
    EXPECT_EQ(phxtest::ReadAll(EventsPath()), events);

    // The output writer drains and the receiver got nothing, so the window itself wrote none of
    // the chunks to its port.
    ASSERT_TRUE(w.DrainOutput(2000));
    EXPECT_EQ(pty.Read(1, 200), "");
}

// The GUI thread held up (this thread, running no event loop) while the
// corrections go to the window's own output port: the receiver there gets
// every byte during the block, in order, and the GNSS port none; the window
// gets a beginning of them within its queue's bound, and its log says how
// many bytes it missed.
TEST_F(NTRIPSettingsWindow, TheOutputPortGetsEveryByteWhileTheGuiThreadIsBlocked) {
    phxtest::Pty gnss, output;
    output.LinkAsCom(5);
    // The held stream keeps its payload and its tail back until each is released, so the test
    // decides when the bytes flow.
    phxtest::HeldStream stream(phxtest::PatternBytes(60000), "tail of the stream");
    const std::string& payload = stream.payload();
    const std::string& tail = stream.tail();
    TfrmNTRIPSettings& w = Make();
    const auto gnssPort = platform::SerialPort::Create();
    ASSERT_TRUE(gnssPort->OpenDevice(gnss.slavePath(), platform::SerialSettings{}));
    w.SetGPSPort(gnssPort, "COM3");
    w.boxOutputPort->setCurrentIndex(w.boxOutputPort->findText("COM5"));
    w.chkOutputPort->setChecked(true);
    ASSERT_TRUE(w.FOutputEnabled);
    const size_t queueLimit = 5000;
    // The client queues at most 5000 bytes for the window; anything beyond that while the GUI
    // thread is held up is not shown.
    w.FClient->FDataQueueLimit = queueLimit;
    std::string shown;  // what reached the window
    const auto onData = w.FClient->OnData;
    // Wraps the client's data callback to record every byte that reaches the window, then passes
    // the call on to the original handler.
    w.FClient->OnData = [&](TPlovanNTRIPClient* sender, const char* bytes, int32_t count) {
        shown.append(bytes, static_cast<size_t>(count));
        onData(sender, bytes, count);
    };
    ConnectTo(stream.port());
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return w.windowTitle() == "Plovan NTRIP Client - Connected"; }, 30000));

    // From here until the tail, no events are pumped, so the GUI thread is blocked while the whole
    // payload reaches the output port.
    phxtest::PtyCollector received(output);
    stream.ReleasePayload();
    EXPECT_TRUE(received.WaitForSize(payload.size(), 10000));

    // The window catches up before the tail comes, so the tail finds room.
    ASSERT_TRUE(PumpEventsUntil([&] { return w.FClient->QueuedDataBytes() == 0; }, 30000));
    // The window's queue is now empty, so the tail fits and must reach the window whole.
    stream.ReleaseTail();
    ASSERT_TRUE(PumpEventsUntil(
        [&] {
            return received.size() == payload.size() + tail.size() && shown.size() >= tail.size() &&
                   shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0;
        },
        30000));  // generous: a sanitizer build on a loaded machine is slow
    // Every byte, payload then tail, arrived at the output port in order; the GNSS port got
    // nothing.
    EXPECT_TRUE(received.bytes() == payload + tail);
    EXPECT_EQ(gnss.ReadAvailable(), "");
    // What the window saw before the tail must be at most the queue limit and a prefix of the
    // payload.
    const std::string before = shown.substr(0, shown.size() - tail.size());
    EXPECT_LE(before.size(), queueLimit);
    EXPECT_TRUE(before == payload.substr(0, before.size()));
    // The log line counts the missed bytes as the payload size minus what was shown: with 60000
    // bytes and 5000 shown, it starts "Program busy: 55000 bytes of correction data (".
    const std::string note = "Program busy: " + std::to_string(payload.size() - before.size()) +
                             " bytes of correction data (";
    const auto lines = Log();
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(note, 0) == 0; });
    ASSERT_NE(line, lines.end()) << window_->memoLog->toPlainText().toStdString();
    EXPECT_NE(line->find(" chunks) not shown in the NTRIP window; all of them written to the "
                         "output port"),
              std::string::npos)
        << *line;
}

// The surveyor ticks and unticks the output port while corrections stream
// in: each choice reaches the worker at once, the chunks go to the chosen
// receiver only, and a close never races the worker's write to that port.
TEST_F(NTRIPSettingsWindow, TheStreamFollowsTheOutputChoiceWhileItRuns) {
    phxtest::Pty gnss, output;
    output.LinkAsCom(5);
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.StreamUntilClosed(kStation2003, 2);
    });
    TfrmNTRIPSettings& w = Make();
    const auto gnssPort = platform::SerialPort::Create();
    ASSERT_TRUE(gnssPort->OpenDevice(gnss.slavePath(), platform::SerialSettings{}));
    w.SetGPSPort(gnssPort, "COM3");
    w.boxOutputPort->setCurrentIndex(w.boxOutputPort->findText("COM5"));
    // Collectors read both pseudo-terminals throughout, so every byte's destination can be
    // counted.
    phxtest::PtyCollector toGnss(gnss), toOutput(output);
    ConnectTo(caster.port());
    for (int round = 0; round < 10; ++round) {
        // Even rounds tick the output port, odd rounds untick it, so the choice alternates ten
        // times while the stream runs.
        const bool useOutput = round % 2 == 0;
        SCOPED_TRACE(useOutput ? "output port" : "GNSS port");
        w.chkOutputPort->setChecked(useOutput);
        // The window holds an output port only while the box is ticked.
        ASSERT_EQ(w.OutputPort() != nullptr, useOutput);
        PumpEventsFor(200);  // what was on its way to the other port arrives there
        phxtest::PtyCollector& chosen = useOutput ? toOutput : toGnss;
        const phxtest::PtyCollector& other = useOutput ? toGnss : toOutput;
        const size_t chosenBefore = chosen.size(), otherBefore = other.size();
        ASSERT_TRUE(PumpEventsUntil(
            [&] { return chosen.size() >= chosenBefore + 10 * kStation2003.size(); }, 5000));
        EXPECT_EQ(other.size(), otherBefore);
    }
}

TEST_F(NTRIPSettingsWindow, NoEventsLineWithoutTodaysLogFolder) {
    TfrmNTRIPSettings& w = Make();
    // Without today's LOG folder the station is still logged in the window, but no events file is
    // created.
    w.ClientDataReceived(kStation2003.data(), static_cast<int32_t>(kStation2003.size()));
    EXPECT_EQ(CountLog(kStation2003Text), 1);
    EXPECT_FALSE(platform::FileExists(EventsPath()));
}

TEST_F(NTRIPSettingsWindow, TimerCountersAndPendingAutoConnect) {
    TfrmNTRIPSettings& w = Make();
    w.FClient->FBytesReceived = 1234567;
    w.FClient->FBytesSent = 1000;
    w.tmrUpdateTimer();
    // Byte counters are shown with thousands separators, so 1234567 becomes "1,234,567".
    EXPECT_EQ(w.lblBytesReceivedValue->text(), "1,234,567");
    EXPECT_EQ(w.lblBytesSentValue->text(), "1,000");
    EXPECT_EQ(w.pbProgress->value(), 91);

    // Pending while the client is already connected: cleared, nothing else.
    w.FAutoConnectPending = true;
    // The client counts as connected, so the pending auto-connect is simply dropped without
    // logging anything.
    w.FClient->FConnected = true;
    const auto before = Log();
    w.tmrUpdateTimer();
    EXPECT_FALSE(w.FAutoConnectPending);
    EXPECT_EQ(Log(), before);
    w.FClient->FConnected = false;
}

TEST_F(NTRIPSettingsWindow, WatchdogShowsTheWindowOnceAfterThirtySeconds) {
    TfrmNTRIPSettings& w = Make();
    // The monotonic clock starts at a fixed point one hour in and moves only when the test
    // advances it.
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    w.SetMonotonicClockForTesting([&] { return now; });
    // Data received at the start time marks when the last bytes came.
    w.ClientDataReceived("abc", 3);
    w.FDataFlowing = true;
    w.FClient->FConnected = true;
    const char* const line = "No data received for 30 seconds - showing NTRIP settings";
    // Exactly 30 seconds without data is not enough; the window is shown on the tick at 30.5
    // seconds.
    now += std::chrono::seconds(30);
    w.tmrUpdateTimer();
    EXPECT_FALSE(w.isVisible());
    now += std::chrono::milliseconds(500);
    w.tmrUpdateTimer();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(CountLog(line), 1);
    // At 40 seconds still no data, yet there is no second line: the watchdog fires once while the
    // window stays visible.
    now += std::chrono::seconds(10);
    w.tmrUpdateTimer();
    EXPECT_EQ(CountLog(line), 1);
    // Hidden again by the surveyor: it may fire again.
    w.btnClose->click();
    EXPECT_FALSE(w.isVisible());
    w.tmrUpdateTimer();
    EXPECT_EQ(CountLog(line), 2);
    w.FClient->FConnected = false;
}

TEST_F(NTRIPSettingsWindow, NothingToParse) {
    TfrmNTRIPSettings& w = Make();
    // Nothing has been received yet, so the report logs that there is nothing to parse and creates
    // no parser form.
    w.Button1->click();
    EXPECT_TRUE(HasLog("No RTCM data to parse"));
    EXPECT_EQ(fRTCMParsing, nullptr);
}

// Connect through the window to a scripted caster: the settings reach the
// client, the stream reaches the watch, and the report works on the client's
// last bytes.
TEST_F(NTRIPSettingsWindow, ConnectReceiveReportDisconnect) {
    const std::string capture = phxtest::CaptureBytes("rtcm3/rtcm3.log");
    ASSERT_FALSE(capture.empty());
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n" + capture);
        c.WaitClosed();
    });
    TfrmNTRIPSettings& w = Make();
    w.edtServer->setText("127.0.0.1");
    w.edtPort->setText(QString::number(caster.port()));
    w.edtUsername->setText("user");
    w.edtPassword->setText("pass");
    w.boxMountpoint->addItem("MNT");
    // The position is set before connecting, so it reaches the client and the connect log.
    w.UpdateGPSPosition(38.6, -77.0, 12);
    w.btnConnect->click();
    // The caption changes as soon as the connect starts, before any reply arrives.
    EXPECT_EQ(w.btnConnect->text(), "Disconnect");
    EXPECT_TRUE(HasLog("Connecting to 127.0.0.1:" + std::to_string(caster.port()) + "/MNT"));
    EXPECT_TRUE(HasLog("Position: 38.60000000, -77.00000000"));
    // Connecting saves the settings, mount point included.
    EXPECT_EQ(Stored("MountPoint"), "MNT");
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return HasLog("Base #2003: 38.80475943, -77.06477360, 114.56m"); }, 5000));
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return w.windowTitle() == "Plovan NTRIP Client - Receiving Data"; }, 5000));
    ASSERT_EQ(caster.requests().size(), 1u);
    // The request names the mount point, and credentials go as an HTTP Basic authorization header.
    EXPECT_NE(caster.requests()[0].find("GET /MNT HTTP/1.0\r\n"), std::string::npos);
    EXPECT_NE(caster.requests()[0].find("Authorization: Basic dXNlcjpwYXNz\r\n"),
              std::string::npos);

    // The report parses the client's last bytes and opens the parser form with its lines.
    w.Button1->click();
    ASSERT_NE(fRTCMParsing, nullptr);
    EXPECT_TRUE(fRTCMParsing->isVisible());
    const auto& lines = fRTCMParsing->Lines();
    EXPECT_EQ(lines.front(), "Plovan Survey Desk - RTCM Message Parser v1.0");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Station ID: 2003"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  Latitude:  38.60000000 deg"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Distance to Base: 23.45 km"), lines.end());
    fRTCMParsing->hide();  // no painting while the stream runs (Qt's image threads)
    // The watch already knew the station: the report adds no line.
    w.Button1->click();
    EXPECT_EQ(CountLog("Base #2003: 38.80475943, -77.06477360, 114.56m"), 1);

    // A manual disconnect stores AutoConnect=0, so the next start does not reconnect.
    w.btnConnect->click();
    EXPECT_TRUE(HasLog("Disconnecting (manual)..."));
    EXPECT_EQ(w.btnConnect->text(), "Connect");
    EXPECT_EQ(Stored("AutoConnect"), "0");
    EXPECT_FALSE(w.FClient->FConnected.load());
}

TEST_F(NTRIPSettingsWindow, ReportRemembersAStationTheWatchMissed) {
    // A station frame split over two chunks escapes the live watch; the
    // report sees it in the raw bytes and brings the memory up to date.
    const std::string capture = phxtest::CaptureBytes("rtcm3/rtcm3.log");
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.SendInPieces(capture, 20, 60);
        c.WaitClosed();
    });
    TfrmNTRIPSettings& w = Make();
    w.edtServer->setText("127.0.0.1");
    w.edtPort->setText(QString::number(caster.port()));
    w.boxMountpoint->addItem("MNT");
    w.btnConnect->click();
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return w.FClient->FBytesReceived.load() >= static_cast<int64_t>(capture.size()); },
        5000));
    // Station id 0 means no station is remembered yet: the live watch missed the frame split
    // across chunks.
    EXPECT_EQ(w.BaseStation().id, 0);
    w.Button1->click();
    EXPECT_EQ(CountLog("Base #2003: 38.80475943, -77.06477360, 114.56m"), 1);
    EXPECT_EQ(w.BaseStation().id, 2003);
    // A second report finds the same station and adds no line.
    w.Button1->click();
    EXPECT_EQ(CountLog("Base #2003: 38.80475943, -77.06477360, 114.56m"), 1);
    // No events-file line from the report.
    EXPECT_FALSE(platform::FileExists(EventsPath()));
}

TEST_F(NTRIPSettingsWindow, FreedWindowSavesItsSettings) {
    TfrmNTRIPSettings& w = Make();
    w.edtServer->setText("caster.example");
    w.edtPassword->setText("secret");
    // Destroying the window saves every field; the untouched baud box stores its default index, 5.
    window_.reset();
    EXPECT_EQ(Stored("Server"), "caster.example");
    EXPECT_EQ(Stored("Password"), "secret");
    EXPECT_EQ(Stored("OutputBaud"), "5");
}

TEST_F(NTRIPSettingsWindow, ManualDisconnectWinsOverAStatusOnItsWay) {
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        // The caster holds its data back for 300 ms after the OK, so "connected" arrives well
        // before any data.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        c.Send(kStation2003);
        c.WaitClosed();
    });
    TfrmNTRIPSettings& w = Make();
    w.edtServer->setText("127.0.0.1");
    w.edtPort->setText(QString::number(caster.port()));
    w.boxMountpoint->addItem("MNT");
    w.btnConnect->click();
    // The event loop stops at "connected", so the worker's data and
    // "receiving" calls are still waiting when the surveyor disconnects.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return w.windowTitle() == "Plovan NTRIP Client - Connected"; }, 5000));
    // The worker's data and its status 3 are queued during this sleep but not yet handled, since
    // no events are pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_TRUE(w.FClient->FConnected.load());
    // The manual disconnect is handled before those queued calls, which must not turn auto-connect
    // back on or store it.
    w.btnConnect->click();
    EXPECT_FALSE(w.FAutoConnect);
    EXPECT_EQ(Stored("AutoConnect"), "0");
    EXPECT_FALSE(HasLog("Auto-connect enabled for next startup"));
    EXPECT_EQ(w.btnConnect->text(), "Connect");
}
