// The main window's map tick and event marks: tMapTimer gathers the values
// of the other windows, runs the map tick logic (navigation/MapTick) and
// shows its texts; the event buttons number, label and log an event
// (navigation/EventMarks).
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "canvas/PlovanCanvas.h"
#include "devices/TPlovanSerialGPS.h"
#include "devices/ui/TFGPS.h"
#include "devices/ui/TfrmNTRIPSettings.h"
#include "foundation/DayPaths.h"
#include "foundation/DisplayValues.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/EventMarks.h"
#include "navigation/MapTick.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TFNav.h"
#include "navigation/ui/TfRealtime.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "tools/ui/TFShape.h"
#include "tools/ui/TNavset.h"
#include "tools/ui/TfLatency.h"

namespace {

// The button is parented to the bar and appended at its end, so the order of calls sets the order
// on the bar; the object name is what a lookup by name finds later.
QToolButton* MakeButton(QToolBar* bar, const char* name, const QString& caption) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(caption);
    bar->addWidget(button);
    return button;
}

// The menu bar's menus stand in the order File, Edit, Zoom, Window, Tools,
// Languages, Help: a new Edit menu goes before the first of the later ones.
QAction* MenuAfterEdit(QMenuBar* bar) {
    // The menus are walked in their order on the bar, and plain actions and separators without a
    // menu are passed over. The first menu whose object name starts with a later name is returned:
    // "Zoom1" matches "Zoom", so Edit lands just before it.
    for (QAction* action : bar->actions()) {
        const QMenu* menu = action->menu();
        if (!menu) continue;
        const QString name = menu->objectName();
        for (const char* later : {"Zoom", "Window", "Tools", "Languages", "Help"})
            if (name.startsWith(QLatin1String(later))) return action;
    }
    // With none of the later menus present, the null action makes insertMenu append Edit at the
    // end of the bar.
    return nullptr;
}

}  // namespace

void TFNav::BuildMapControls() {
    btEventAdd = MakeButton(tRealtime, "btEventAdd", QStringLiteral("Add Event"));
    btEventReset = MakeButton(tRealtime, "btEventReset", QStringLiteral("Reset Event"));
    connect(btEventAdd, &QToolButton::clicked, this,
            [this] { platform::GuardHandler([this] { btEventAddClick(); }); });
    connect(btEventReset, &QToolButton::clicked, this,
            [this] { platform::GuardHandler([this] { btEventResetClick(); }); });

    // An Edit menu that already exists is reused, so the bar never gets a second one.
    Edit1 = MainMenu1->findChild<QMenu*>(QStringLiteral("Edit1"));
    if (!Edit1) {
        Edit1 = new QMenu(QStringLiteral("Edit"), MainMenu1);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        MainMenu1->insertMenu(MenuAfterEdit(MainMenu1), Edit1);
    }
    // Mark Event goes at the end of Edit; F12 runs the same mark as the Add Event button.
    MarkEvent1 = Edit1->addAction(QStringLiteral("Mark Event"));
    MarkEvent1->setObjectName(QStringLiteral("MarkEvent1"));
    MarkEvent1->setShortcut(QKeySequence(Qt::Key_F12));
    connect(MarkEvent1, &QAction::triggered, this,
            [this] { platform::GuardHandler([this] { MarkEvent1Click(); }); });

    connect(tMap, &QTimer::timeout, this, [this] { platform::GuardHandler([this] { tMapTimer(); }); });
}

// A key that is already in the set returns here, so a fault that repeats on every tick or every
// mark is shown and logged once. It is reported again only after MapFaultCleared has erased its
// key.
void TFNav::MapFault(const std::string& key, const std::string& text) {
    if (!FMapFaults.insert(key).second) return;
    if (Links.Message) Links.Message(QString::fromStdString(text), true);
    AppendEventLog(text, EventLogPath());
}

void TFNav::MapFaultCleared(const std::string& key) { FMapFaults.erase(key); }

void TFNav::tMapTimer() {
    // 1. The duration is measured on the monotonic clock.
    const bool timing = fLatency && fLatency->isVisible();
    // The tick count is unsigned 32-bit, so the difference taken below stays right across one
    // wraparound of the counter.
    const uint32_t t0 = platform::TickCount();

    // A window that does not exist leaves its fields at the MapTickInputs defaults.
    MapTickInputs in;
    in.fixQuality = ZGPS1->GetFixQuality();
    in.positionFresh = PositionIsFresh();
    in.satellites = ZGPS1->GetSatellites();
    in.satellitesCurrent = SatellitesNow().has_value();
    in.courseOverGround = ZGPS1->GetCourse();
    in.speedCaption = fRealtime ? fRealtime->Speed->text().toStdString() : std::string("---");
    in.offsetsVisible = Links.OffsetsVisible && Links.OffsetsVisible();
    // The copy lives in this scope, so the pointer handed over in the inputs stays valid through
    // RunMapTick; without the settings window it is never set.
    DeviceSettingsValues device;
    if (FGPS) {
        device = FGPS->Values();
        in.device = &device;
    }
    // Its own flag: in compact mode the whole window is hidden.
    in.lowDepthShown = fRealtime && !fRealtime->DepthFrameLo->isHidden();
    if (FShape) {
        const tools::VesselShapeValues& shape = FShape->Values();
        in.ringCount = shape.Circles.Get();
        in.ringInterval = shape.Interval.Get();
        in.firstRingRadius = shape.Radius.Get();
        in.sideArrow = shape.Side.Get();
        in.bowArrow = shape.Bow.Get();
    }
    if (Navset) {
        const tools::NavigationValues& nav = Navset->Values();
        in.vesselColor = nav.VesselColor;
        in.vesselWidth = nav.VesselWidth.GetInt();
        // A track distance setting with no value keeps the default distance.
        in.track.distance = nav.TrackDistance.Get().value_or(in.track.distance);
        in.track.width = nav.TrackWidth.GetInt();
        in.track.fixColor = nav.TrackFixColor;
        in.track.floatColor = nav.TrackFloatColor;
        in.track.asLine = nav.TrackAsLine;
    }

    // 3. The position goes to the caster before anything can end the tick.
    if (g_Survey.ZdaSeen && frmNTRIPSettings)
        frmNTRIPSettings->UpdateGPSPosition(g_Survey.GnssLatitude, g_Survey.GnssLongitude,
                                            g_Survey.GnssHeight);

    // Everything the tick works out comes back in r; the rest of this method only shows r's texts
    // and acts on its flags.
    const MapTickResult r = RunMapTick(g_Survey, *fcad, g_Display, in);
    // 2.
    if (r.stopTimer) {
        // The timer stays stopped until something starts it again, and none of the texts below are
        // shown for this tick.
        tMap->stop();
        return;
    }
    // 4.
    if (fRealtime) {
        fRealtime->Fixed->setText(QString::fromStdString(r.fixedCaption));
        fRealtime->LAntennaH->setText(QString::fromStdString(r.antennaCaption));
        fRealtime->LTideHt->setText(QString::fromStdString(r.tideCaption));
        fRealtime->SatelliteLabel->setText(QString::fromStdString(r.satelliteCaption));
    }
    if (r.noFix) ShowNoFix();
    // 7. Start has read the set; a tick without one reads it and says a refusal.
    if (r.geodesyFault) GeodesyRefused(*r.geodesyFault);
    // 13.
    if (r.drawn && !r.noFix && sStatusBar->PanelCount() >= 3) {
        const QString panels[] = {QString::fromStdString(r.panel0),
                                  QString::fromStdString(r.panel1)};
        for (int i = 0; i < 2; ++i) {
            sStatusBar->SetPanelText(i, panels[i]);
            // Each panel is made 20 wider than its text.
            sStatusBar->SetPanelWidth(i, sStatusBar->TextWidth(panels[i]) + 20);
        }
    }
    // 15.
    if (timing) {
        MapTickMemory& m = g_Survey.MapTick;
        m.LastLatencyMs = static_cast<long>(platform::TickCount() - t0);
        ++m.LatencyCount;
        // The running mean is rebuilt from the count: an average of 10 over 3 ticks with a last
        // time of 14 gives (3*10+14)/4 = 11.
        m.LatencyAverageMs =
            ((m.LatencyCount - 1) * m.LatencyAverageMs + static_cast<double>(m.LastLatencyMs)) /
            m.LatencyCount;
        fLatency->eCurrentLatency->setText(QString::number(m.LastLatencyMs));
        fLatency->eLatencyAveraged->setText(QString::fromStdString(
            platform::FloatToStrF(m.LatencyAverageMs, platform::FloatFormat::Fixed, 18, 1)));
    }
}

// ---- Event marks ----

void TFNav::MarkEvent1Click() { btEventAddClick(); }

void TFNav::btEventAddClick() {
    // 1 to 3. A counter that cannot be stored is said; the mark goes on.
    const std::string settings = SettingsFilePath();
    // The next number comes back together with whether the new counter could be stored in the
    // settings file.
    const EventNumber next = NextEventNumber(settings);
    // The mark stands at its own position: the latest fix, projected now,
    // when it is fresh. Without one it is numbered and logged, but not drawn
    // at a place the vessel has left.
    std::optional<GridFix> at;
    if (PositionIsFresh()) at = GridOfLatestFix(g_Survey);
    // Only a fresh fix and an existing canvas give a label; the log line below is written either
    // way.
    if (fcad && at) fcad->AddNumberLabel(at->easting, at->northing, next.number);
    // A stored counter clears the fault, so a later failure to store it is reported anew.
    if (next.stored)
        MapFaultCleared("event counter");
    else
        MapFault("event counter", "The event number could not be stored in " + settings +
                                      "; the next mark may repeat " +
                                      std::to_string(next.number) + ".");
    // This notice is not deduplicated: each mark without a position says so.
    if (!at && Links.Message)
        Links.Message(QString::fromStdString("Event " + std::to_string(next.number) +
                                             " has no position: no fresh fix with a grid "
                                             "position stands."),
                      true);
    // 4.
    EventMarkValues values;
    values.now = platform::Now();
    if (at) {
        values.positioned = true;
        values.easting = at->easting;
        values.northing = at->northing;
    }
    values.fixQuality = ZGPS1->GetFixQuality();
    values.gridHeading = g_Survey.GridHeading;
    if (fRealtime) {
        values.depthHighText = fRealtime->lDepthHi->text().toStdString();
        values.depthLowText = fRealtime->lDepthLo->text().toStdString();
    }
    // The line is built from the number and the values gathered above, then appended to the event
    // log.
    AppendEventLogText(EventLine(next.number, values), EventLogPath());
}

void TFNav::btEventResetClick() {
    // 1.
    if (platform::dialogs().MessageBox(
            QStringLiteral("Event ID will restart from 1 again. Continue?"),
            QStringLiteral("Warning"), platform::mbYesNo,
            platform::iconWarning) != platform::idYes)
        return;
    // 2.
    const std::string settings = SettingsFilePath();
    // A failed reset is reported under the same key as a counter that could not be stored, and no
    // reset is logged.
    if (!ResetEventNumber(settings)) {
        MapFault("event counter", "The event number could not be reset in " + settings + ".");
        return;
    }
    // A successful reset clears any earlier counter fault.
    MapFaultCleared("event counter");
    // 3.
    AppendEventLog("Event number was reset.", EventLogPath());
}
