// The handlers of the device settings window: creation, show, close, Apply,
// save and lock, the monitor and the handlers that act at once on a change.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include "canvas/PlovanCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "devices/ui/TFGPS.h"
#include "foundation/DayPaths.h"
#include "foundation/DisplayValues.h"
#include "foundation/EventLog.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ui/ColorBox.h"

namespace {

// Converts through QString's UTF-8 conversion, so the text round-trips with Q below.
std::string TextOf(const QComboBox* box) { return box->currentText().toStdString(); }
std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }
// The size is passed explicitly, so a string_view that is not NUL-terminated converts correctly.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

// Takes the eleven boxes in array order, and the braced list fills PortTexts in that same order.
// Reordering either side swaps settings between fields.
PortTexts TextsOf(const std::array<QComboBox*, 11>& b) {
    return {TextOf(b[0]), TextOf(b[1]), TextOf(b[2]), TextOf(b[3]), TextOf(b[4]), TextOf(b[5]),
            TextOf(b[6]), TextOf(b[7]), TextOf(b[8]), TextOf(b[9]), TextOf(b[10])};
}

// Reads the keys of one settings section into its controls, one by one and
// in order: a check box set in code runs its handler at once, and a later
// key's default is the state the earlier handlers left.
class SettingsReader {
  public:
    // Keeps a reference to the ini file and a view of the section name. Both must outlive the
    // reader, which is why every reader here lives only inside a short block.
    SettingsReader(const platform::IniFile& ini, std::string_view section)
        : ini_(ini), section_(section) {}
    // The control's own text is the default, so a missing key keeps the
    // layout's text.
    void Text(QComboBox* box, std::string_view key) {
        // For a combo box that is not editable, Qt selects the stored text only when an item
        // matches it. A stored text that matches no item leaves the current selection.
        box->setCurrentText(Q(ini_.ReadString(section_, key, TextOf(box))));
    }
    // The explicit fallback is for keys whose default differs from the layout's text, such as
    // "Name of Datum", which defaults to empty.
    void Text(QLineEdit* edit, std::string_view key, std::string_view fallback) {
        edit->setText(Q(ini_.ReadString(section_, key, fallback)));
    }
    void Text(QLineEdit* edit, std::string_view key) { Text(edit, key, TextOf(edit)); }
    // The flag is stored as an integer, and any non-zero value checks the box. For example, a
    // stored 2 checks it just as 1 does.
    void Flag(QCheckBox* box, std::string_view key, bool fallback) {
        box->setChecked(ini_.ReadInteger(section_, key, fallback ? 1 : 0) != 0);
    }
    // With no fallback given, a missing key keeps the box as the layout or an earlier handler left
    // it.
    void Flag(QCheckBox* box, std::string_view key) { Flag(box, key, box->isChecked()); }
    // ReadColor supplies the fallback colour when the key is missing.
    void Colour(platform::ColorBox* box, std::string_view key, std::uint32_t fallback) {
        box->SetSelected(ReadColor(ini_, section_, key, fallback));
    }

  private:
    const platform::IniFile& ini_;
    std::string_view section_;
};

}  // namespace

// An empty host getter gives null, so every caller below checks the result before touching the
// canvas.
TPlovanCanvas* TFGPS::Canvas() const { return FHost.Canvas ? FHost.Canvas() : nullptr; }

// ---------------------------------------------------------------------------
// Life of the window

void TFGPS::FormCreate() {
    // 1.
    if (g_Display.DepthLabelFontName.empty()) g_Display.DepthLabelFontName = "Arial";
    // Parses the layout's format text once, so FSBESFormat and the error label hold a value before
    // any edit happens.
    eSBESFormatChange();
    // 2 to 7.
    ReadSettings();
}

void TFGPS::ReadSettings() {
    // One ini object serves every section read below, so the file is opened once per load.
    const platform::IniFile ini(SettingsFilePath());
    {
        SettingsReader r(ini, kGnssPortSection);
        const auto boxes = GnssPortBoxes();
        // The boxes and kPortKeys are paired by index, so the two arrays must list the port
        // settings in the same order.
        for (size_t i = 0; i < boxes.size(); ++i) r.Text(boxes[i], kPortKeys[i]);
    }
    {
        SettingsReader r(ini, kSensorPortSection);
        const auto boxes = SensorPortBoxes();
        for (size_t i = 0; i < boxes.size(); ++i) r.Text(boxes[i], kPortKeys[i]);
        // A missing key enables the sensor.
        r.Flag(SensorEnabled, "Sensor Enabled", true);
        // Read directly rather than through the reader, because the default is kDefaultSBESMessage
        // and not the box's current text.
        cSBESMessage->setCurrentText(
            Q(ini.ReadString(kSensorPortSection, "cSBESMessage", kDefaultSBESMessage)));
        r.Text(eSBESFormat, "eSBESFormat", kDefaultSBESFormat);
    }
    // A temporary reader is enough for this section's single key.
    SettingsReader(ini, "GYRO").Flag(GyroEnabled, "Gyro Enabled", true);
    {
        SettingsReader r(ini, "GEODETIC_PARAMETERS");
        // Each edit's layout text is the default for its key.
        const std::pair<QLineEdit*, std::string_view> datum[] = {{edSMA, "SemiMajorAxis"},
                                                                 {edIF, "InverseFlattening"},
                                                                 {edRX, "X_Rotation"},
                                                                 {edRY, "Y_Rotation"},
                                                                 {edRZ, "Z_Rotation"},
                                                                 {edSX, "X_Shift"},
                                                                 {edSY, "Y_Shift"},
                                                                 {edSZ, "Z_Shift"},
                                                                 {edPPM, "Scale_PPM"},
                                                                 {edCM, "Central_Meridian"},
                                                                 {edRL, "Reference_Latitude"},
                                                                 {edSF, "Scale_Factor"},
                                                                 {edFE, "False_Easting"},
                                                                 {edFN, "False_Northing"}};
        for (const auto& [edit, key] : datum) r.Text(edit, key);
        r.Flag(cbUseTMProjection, "Use Projection");
        r.Flag(cbUseDTP, "Use DTP");
        r.Text(edNameOfDatum, "Name of Datum", "");
        const std::pair<QLineEdit*, std::string_view> lambert[] = {
            {eLCCSP1, "eLCCSP1"}, {eLCCSP2, "eLCCSP2"}, {eLCCSF, "eLCCSF"}, {eLCCCP, "eLCCCP"},
            {eLCCM, "eLCCM"},     {eLCCFE, "eLCCFE"},   {eLCCFN, "eLCCFN"}};
        for (const auto& [edit, key] : lambert) r.Text(edit, key);
        // By the reading-order rule, this key's default is whatever state the projection flag read
        // just above left on this box.
        r.Flag(cbUseLCCProjection, "cbUseLCCProjection");
        // Read last in the section; its handler enables or disables the two standard-parallel
        // edits.
        r.Flag(cLambert1, "cLambert1");
    }

    // 3.
    LockStateCheck1->setText(QStringLiteral("SAVE && LOCK SETTINGS"));
    // 4. A lock set by hand in the file; the program never writes this key.
    if (const auto manual = ManualLockFromText(ini.ReadString(kLockSection, kManualLockKey, "")))
        SetSettingsPagesEnabled(!*manual);

    // 5. The display settings, then the display values taken from them.
    {
        SettingsReader r(ini, "GRID_SETTINGS");
        r.Flag(cbGridVisible, "GridVisible", true);
        r.Flag(cbAutoGrid, "AutoGrid", false);
        r.Text(edGridSpacingX, "GridSpacingX", "100");
        r.Text(edGridSpacingY, "GridSpacingY", "100");
        // Grid defaults: shown, manual spacing of 100 on both axes.
        r.Colour(cbGridColor, "GridColor", 0xC0C0C0);
    }
    {
        SettingsReader r(ini, "DEPTH_LABEL_SETTINGS");
        r.Flag(cbShowDepthLabels, "ShowDepthLabels", true);
        r.Text(edDepthLabelSpacing, "LabelSpacing", "10");
        r.Text(edDepthLabelFontName, "FontName", "Arial");
        r.Text(edDepthLabelFontSize, "FontSize", "12");
        r.Colour(cbTextColor, "TextColor", 0);
    }
    {
        SettingsReader r(ini, "EVENT_LABEL_SETTINGS");
        r.Text(edEventLabelFontSize, "FontSize", "24");
        r.Colour(cbEventLabelColor, "TextColor", 255);
    }
    {
        SettingsReader r(ini, "OVERLAY_SETTINGS");
        r.Text(edOverlayFontSize, "FontSize", "40");
        r.Colour(cbOverlayDepthColor, "DepthColor", 0x800000);
        r.Colour(cbOverlaySpeedColor, "SpeedColor", 0);
    }
    // Values() gathers every control just loaded, so it must run after all sections are read; the
    // grid push below reads g_Display.
    ApplyDisplayValues(Values(), g_Display);
    // Keeps the same rule as cbAutoGridClick: the manual spacing edits are disabled while the grid
    // spaces itself.
    edGridSpacingX->setEnabled(!cbAutoGrid->isChecked());
    edGridSpacingY->setEnabled(!cbAutoGrid->isChecked());

    // 6.
    PushGridToCanvas(false);

    // 7. A stored lock saves and locks again at every start; that save leaves
    // the screenshot interval alone, which the main window fills only later.
    FCreating = true;
    // Checking the box runs LockStateCheck1Click. With FCreating set, that handler passes false as
    // SaveDeviceSettings' third argument.
    LockStateCheck1->setChecked(ini.ReadInteger(kLockSection, kLockKey, 0) != 0);
    // Cleared at once, so later clicks by the user save with the third argument true.
    FCreating = false;
}

void TFGPS::FormShow() {
    // The monitor runs again whatever a lost mouse release left behind.
    if (FHost.SetEchoRawSentences) FHost.SetEchoRawSentences(true);
    // 1. The manual lock key read as a number; "true" or "false" are not
    // numbers and keep the box as it is.
    const platform::IniFile ini(SettingsFilePath());
    // The box's current state is the default, so a missing or non-numeric key changes nothing.
    const bool locked =
        ini.ReadInteger(kLockSection, kManualLockKey, LockStateCheck1->isChecked() ? 1 : 0) != 0;
    LockStateCheck1->setChecked(locked);
    // 2.
    tGlobalSetting->setEnabled(!locked);
    // 3.
    PushGridToCanvas(false);
}

void TFGPS::FormCloseQuery() {
    // Emptying both monitors on close makes the next show start blank.
    MemoGPS->clear();
    MemoSensor->clear();
}

void TFGPS::BitBtn2Click() { close(); }

// ---------------------------------------------------------------------------
// Apply

bool TFGPS::ApplyPort(const std::array<QComboBox*, 11>& boxes, TPlovanSerialGPS* reader,
                      std::string_view logSuffix) {
    // With no reader from the host, Apply does nothing and shows nothing.
    if (!reader) return false;
    // The log path is the directory, the date stamp and the suffix joined with no separator added.
    const std::string logName = g_LogDir + DateStamp() + std::string(logSuffix);
    // An engaged result is the refusal text: it is shown to the user and the port is counted as
    // not applied.
    if (const auto refused = ApplyPortTexts(TextsOf(boxes), logName, *reader)) {
        platform::ShowMessage(*refused);
        return false;
    }
    return true;
}

bool TFGPS::GPSSetClick() {
    // The host getter may be empty; ApplyPort then returns false.
    return ApplyPort(GnssPortBoxes(), FHost.GnssReader ? FHost.GnssReader() : nullptr,
                     kGnssLogSuffix);
}

bool TFGPS::SensorSetClick() {
    return ApplyPort(SensorPortBoxes(), FHost.SensorReader ? FHost.SensorReader() : nullptr,
                     kSensorLogSuffix);
}

// ---------------------------------------------------------------------------
// Save and lock

void TFGPS::SetSettingsPagesEnabled(bool enabled) {
    // The pages, not their tabs: locked settings stay readable.
    for (QWidget* page : {GPSTabSheet, SensorTabSheet, ParametersTabSheet, tGlobalSetting})
        page->setEnabled(enabled);
}

void TFGPS::LockStateCheck1Click() {
    platform::IniFile ini(SettingsFilePath());
    // Unticks the box without rerunning this handler and unlocks the pages, so a failed save or
    // unlock never leaves the settings locked.
    const auto refuse = [&](const std::string& why) {
        // A file that cannot be read was reported once when it was found.
        if (!ini.Unreadable()) platform::ShowMessage(why);
        // Blocking signals keeps setChecked(false) from re-entering this handler.
        const QSignalBlocker block(LockStateCheck1);
        LockStateCheck1->setChecked(false);
        SetSettingsPagesEnabled(true);
    };
    const std::string notWritten = "The settings could not be written to " + ini.FileName() + ".";
    // Unlocking takes effect on screen first. Only the file write can fail, and then the user is
    // told the file was not written.
    if (!LockStateCheck1->isChecked()) {
        SetSettingsPagesEnabled(true);
        if (!ini.WriteInteger(kLockSection, kLockKey, 0)) refuse(notWritten);
        return;
    }
    // One snapshot is both saved and applied, so the display matches exactly what was stored.
    const DeviceSettingsValues values = Values();
    // The lambda appends the summary lines to the event log, and its result decides between Saved
    // and SummaryNotWritten.
    switch (SaveDeviceSettings(ini, values, !FCreating, [](const std::vector<std::string>& lines) {
        // All seven or none, now (the log's writer makes a vanished day
        // folder again and cuts back a write the medium did not take).
        return AppendEventLogNow(lines, EventLogPath());
    })) {
        case DeviceSettingsSave::Saved:
            break;
        // Nothing reached the file, so the box is unticked again.
        case DeviceSettingsSave::SettingsNotWritten:
            refuse(notWritten);
            return;
        // The settings are in the file, but without their event-log summary they are not locked.
        case DeviceSettingsSave::SummaryNotWritten:
            refuse(
                "The settings were saved, but their summary could not be written to the "
                "event log " +
                EventLogPath() + ", so they stay unlocked.");
            return;
    }
    // Reached only on Saved: the display takes the saved values, the grid repaints, and the pages
    // lock.
    ApplyDisplayValues(values, g_Display);
    PushGridToCanvas(true);
    SetSettingsPagesEnabled(false);
}

// ---------------------------------------------------------------------------
// Monitor

void TFGPS::TrimMemo(QPlainTextEdit* memo) {
    // The monitor is cleared whole rather than trimmed: for example, the 101st line empties it.
    if (memo->blockCount() > 100) memo->clear();
}

void TFGPS::MemoGPSChange() { TrimMemo(MemoGPS); }
void TFGPS::MemoSensorChange() { TrimMemo(MemoSensor); }

void TFGPS::MemoGPSMouseDown() {
    // While the mouse button is held on the GPS monitor, echo stops, so new lines do not move the
    // text under the pointer.
    if (FHost.SetEchoRawSentences) FHost.SetEchoRawSentences(false);
}

void TFGPS::MemoGPSMouseUp() {
    // The echo resumes on release; FormShow also turns it back on in case a release was missed.
    if (FHost.SetEchoRawSentences) FHost.SetEchoRawSentences(true);
}

void TFGPS::EchoLine(QPlainTextEdit* memo, const std::string& line) {
    // Nothing is shown while the window is hidden, or when the host has no echo flag or the flag
    // is off.
    if (!isVisible() || !FHost.EchoRawSentences || !FHost.EchoRawSentences()) return;
    // Port bytes are shown one character each, never decoded.
    memo->appendPlainText(QString::fromLatin1(line.data(), static_cast<int>(line.size())));
}

void TFGPS::EchoGnssLine(const std::string& line) { EchoLine(MemoGPS, line); }
void TFGPS::EchoSensorLine(const std::string& line) { EchoLine(MemoSensor, line); }

// ---------------------------------------------------------------------------
// Handlers that act at once

void TFGPS::cSBESMessageChange() {
    const std::string text = TextOf(cSBESMessage);
    // A text that names no known message type leaves the format and the layout alone.
    if (!FindSBESMessageType(text)) return;
    // The new format is derived from the chosen type and the format already entered.
    eSBESFormat->setText(Q(FormatAfterTypeChoice(text, TextOf(eSBESFormat))));
    ApplyStoredSBESMessageType();
}

void TFGPS::ApplyStoredSBESMessageType() {
    const SBESMessageType* type = FindSBESMessageType(TextOf(cSBESMessage));
    // A type with the Unchanged layout leaves the realtime window's layout as it is.
    if (!type || type->layout == SBESLayout::Unchanged) return;
    // The realtime window switches its layout here once it exists.
    if (FHost.LowFrequencyDepth) FHost.LowFrequencyDepth(type->layout == SBESLayout::TwoDepth);
}

void TFGPS::SetGpsMemoColor(uint32_t bgr) {
    // Skipping an unchanged colour avoids resetting the style sheet on every call.
    if (bgr == FGpsMemoColor) return;
    FGpsMemoColor = bgr;
    // The colour is held low byte first, while the style sheet wants red, green and blue. For
    // example, bgr 0x0000FF gives #ff0000.
    MemoGPS->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #%1%2%3; }")
                               .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                               .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0')));
}

void TFGPS::eSBESFormatChange() {
    // The format is reparsed on every edit, and the label shows whatever Error() returns for it.
    FSBESFormat = SBESFormat(TextOf(eSBESFormat));
    SBESFormatError->setText(Q(FSBESFormat.Error()));
}

void TFGPS::cbUseTMProjectionClick() {
    // Keeps the two projection boxes opposite, so exactly one of them stays ticked after either
    // click.
    cbUseLCCProjection->setChecked(!cbUseTMProjection->isChecked());
}

void TFGPS::cbUseLCCProjectionClick() {
    cbUseTMProjection->setChecked(!cbUseLCCProjection->isChecked());
}

void TFGPS::cLambert1Click() {
    // One ticked standard parallel disables both standard-parallel edits.
    eLCCSP1->setEnabled(!cLambert1->isChecked());
    eLCCSP2->setEnabled(!cLambert1->isChecked());
}

void TFGPS::cbGridVisibleClick() {
    // The setting is stored even with no canvas; the canvas, when present, gets the visibility and
    // the current colour.
    g_Display.GridVisibleSetting = cbGridVisible->isChecked();
    if (TPlovanCanvas* canvas = Canvas()) {
        canvas->FGridVisible = cbGridVisible->isChecked() ? 1 : 0;
        canvas->FGridColor = cbGridColor->Selected();
        // Redraw rather than Invalidate, because the grid lives in the back buffer.
        canvas->Redraw();  // the grid lives in the back buffer
    }
}

void TFGPS::cbGridColorChange() {
    g_Display.GridColorSetting = cbGridColor->Selected();
    if (TPlovanCanvas* canvas = Canvas()) {
        canvas->FGridColor = cbGridColor->Selected();
        canvas->Redraw();
    }
}

void TFGPS::cbAutoGridClick() {
    const bool automatic = cbAutoGrid->isChecked();
    g_Display.AutoGridSetting = automatic;
    edGridSpacingX->setEnabled(!automatic);
    edGridSpacingY->setEnabled(!automatic);
    if (TPlovanCanvas* canvas = Canvas()) {
        // A spacing of 0 goes with auto-scale on. Text that is not a number gives 100; for
        // example, "abc" gives 100.
        canvas->FGridSpacingX = automatic ? 0 : NumberOr(TextOf(edGridSpacingX), 100.0);
        canvas->FGridSpacingY = automatic ? 0 : NumberOr(TextOf(edGridSpacingY), 100.0);
        canvas->SetGridAutoScale(automatic);
        canvas->Redraw();
    }
}

// Only the setting changes here; no canvas repaint is asked for.
void TFGPS::cbShowDepthLabelsClick() { g_Display.ShowDepthLabels = cbShowDepthLabels->isChecked(); }

void TFGPS::edEventLabelFontSizeChange() {
    // Text that is not a whole number falls back to 24, and the canvas is only invalidated.
    g_Display.EventLabelFontSize = WholeNumberOr(TextOf(edEventLabelFontSize), 24);
    if (TPlovanCanvas* canvas = Canvas()) canvas->Invalidate();
}

void TFGPS::cbEventLabelColorChange() {
    g_Display.EventLabelColor = cbEventLabelColor->Selected();
    if (TPlovanCanvas* canvas = Canvas()) canvas->Invalidate();
}

void TFGPS::edOverlayFontSizeChange() {
    // Same as the event label size, with a fallback of 40.
    g_Display.OverlayFontSize = WholeNumberOr(TextOf(edOverlayFontSize), 40);
    if (TPlovanCanvas* canvas = Canvas()) canvas->Invalidate();
}

void TFGPS::cbOverlayDepthColorChange() {
    g_Display.OverlayDepthColor = cbOverlayDepthColor->Selected();
    if (TPlovanCanvas* canvas = Canvas()) canvas->Invalidate();
}

void TFGPS::cbOverlaySpeedColorChange() {
    g_Display.OverlaySpeedColor = cbOverlaySpeedColor->Selected();
    if (TPlovanCanvas* canvas = Canvas()) canvas->Invalidate();
}

void TFGPS::eScreenshotIntervalChange() {
    // With no timer from the host, the interval text is ignored.
    QTimer* timer = FHost.ScreenshotTimer ? FHost.ScreenshotTimer() : nullptr;
    if (!timer) return;
    const ScreenshotTimerSetting setting = ScreenshotTimerFor(TextOf(eScreenshotInterval));
    // The interval is set even when the timer is stopped, so a later start uses it.
    timer->setInterval(setting.intervalMs);
    if (setting.enabled)
        timer->start();
    else
        timer->stop();
}

// Reads g_Display, not the controls, so ApplyDisplayValues must run first; both callers in this
// file keep that order.
void TFGPS::PushGridToCanvas(bool repaint) {
    TPlovanCanvas* canvas = Canvas();
    if (!canvas) return;
    canvas->FGridVisible = g_Display.GridVisibleSetting ? 1 : 0;
    canvas->FGridSpacingX = g_Display.AutoGridSetting ? 0 : g_Display.GridSpacingXSetting;
    canvas->FGridSpacingY = g_Display.AutoGridSetting ? 0 : g_Display.GridSpacingYSetting;
    canvas->FGridColor = g_Display.GridColorSetting;
    // The manual spacing shows only while the canvas's own auto-scale is off.
    canvas->SetGridAutoScale(g_Display.AutoGridSetting);
    // At load and show no repaint is asked for; after a lock the grid is redrawn at once.
    if (repaint) canvas->Redraw();
}

// ---------------------------------------------------------------------------
// Getters

std::string TFGPS::SBESMessageText() const { return TextOf(cSBESMessage); }
bool TFGPS::IsSensorEnabled() const { return SensorEnabled->isChecked(); }
bool TFGPS::IsGyroEnabled() const { return GyroEnabled->isChecked(); }

// Copies every control's raw text or state without checking it. The save, the display values and
// the geodetic and grid builders all work from this copy.
DeviceSettingsValues TFGPS::Values() const {
    DeviceSettingsValues v;
    v.Gnss = TextsOf(GnssPortBoxes());
    v.Sensor = TextsOf(SensorPortBoxes());
    v.SensorEnabled = SensorEnabled->isChecked();
    v.SBESMessage = TextOf(cSBESMessage);
    v.SBESFormat = TextOf(eSBESFormat);
    v.GyroEnabled = GyroEnabled->isChecked();
    v.SemiMajorAxis = TextOf(edSMA);
    v.Flattening = TextOf(edIF);
    v.XRotation = TextOf(edRX);
    v.YRotation = TextOf(edRY);
    v.ZRotation = TextOf(edRZ);
    v.XShift = TextOf(edSX);
    v.YShift = TextOf(edSY);
    v.ZShift = TextOf(edSZ);
    v.ScalePPM = TextOf(edPPM);
    v.CentralMeridian = TextOf(edCM);
    v.ReferenceLatitude = TextOf(edRL);
    v.ScaleFactor = TextOf(edSF);
    v.FalseEasting = TextOf(edFE);
    v.FalseNorthing = TextOf(edFN);
    v.UseTMProjection = cbUseTMProjection->isChecked();
    v.UseDTP = cbUseDTP->isChecked();
    v.NameOfDatum = TextOf(edNameOfDatum);
    v.LCCSP1 = TextOf(eLCCSP1);
    v.LCCSP2 = TextOf(eLCCSP2);
    v.LCCSF = TextOf(eLCCSF);
    v.LCCCP = TextOf(eLCCCP);
    v.LCCM = TextOf(eLCCM);
    v.LCCFE = TextOf(eLCCFE);
    v.LCCFN = TextOf(eLCCFN);
    v.UseLCCProjection = cbUseLCCProjection->isChecked();
    v.Lambert1 = cLambert1->isChecked();
    v.GridVisible = cbGridVisible->isChecked();
    v.AutoGrid = cbAutoGrid->isChecked();
    v.GridSpacingX = TextOf(edGridSpacingX);
    v.GridSpacingY = TextOf(edGridSpacingY);
    v.GridColor = cbGridColor->Selected();
    v.ShowDepthLabels = cbShowDepthLabels->isChecked();
    v.DepthLabelSpacing = TextOf(edDepthLabelSpacing);
    v.DepthLabelFontName = TextOf(edDepthLabelFontName);
    v.DepthLabelFontSize = TextOf(edDepthLabelFontSize);
    v.DepthLabelColor = cbTextColor->Selected();
    v.EventLabelFontSize = TextOf(edEventLabelFontSize);
    v.EventLabelColor = cbEventLabelColor->Selected();
    v.OverlayFontSize = TextOf(edOverlayFontSize);
    v.OverlayDepthColor = cbOverlayDepthColor->Selected();
    v.OverlaySpeedColor = cbOverlaySpeedColor->Selected();
    v.ScreenshotInterval = TextOf(eScreenshotInterval);
    return v;
}

// Built fresh from the controls on every call.
GeodeticTexts TFGPS::GeodeticTextsNow() const { return BuildGeodeticTexts(Values()); }

const std::optional<DeviceGridSystem>& TFGPS::GridSystem() const {
    // The grid system is rebuilt only when marked stale, and its error text is written through the
    // pointer in the same build.
    if (FGridSystemStale) {
        FGridSystem = BuildGridSystem(Values(), &FGridSystemError);
        FGridSystemStale = false;
    }
    return FGridSystem;
}

const std::string& TFGPS::GridSystemError() const {
    // Called for its side effect: it refreshes the cache, so the error returned matches the
    // current grid system.
    GridSystem();
    return FGridSystemError;
}
