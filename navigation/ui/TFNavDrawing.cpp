// The main window's drawing tools, view commands, track and shape clearing,
// polygon selection with its deletion, the hand-over of a drawn route to the
// runline window, the measure toggle and the canvas's events.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <vector>

#include "canvas/PlovanCanvas.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/ui/MenuItems.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TFNav.h"
#include "navigation/ui/TfRealtime.h"
#include "navigation/ui/TfWaterfal.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "platform/VclText.h"
#include "tools/ui/TNavset.h"
#include "tools/ui/TfRunline1.h"

namespace {

// Name of the scratch layer the selection polygon is drawn on. It is created on first use and
// cleared both before and after each selection.
const QString kSelectLayer = QStringLiteral("Plovan_SelectPoly");
// The three track layers. A track selection searches only those of them that exist, and each clear
// command targets one of them by name.
constexpr const char* kTrackLayers[] = {"track_fix", "track_nofix", "track_float"};

// Creates a text-only button parented to the toolbar and appends it to the bar's end, so buttons
// appear in call order, then returns it for the caller to store. The object name is read as
// Latin-1 and the caption as UTF-8.
QToolButton* AddButton(QToolBar* bar, const char* name, const char* caption) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setText(QString::fromUtf8(caption));
    bar->addWidget(button);
    return button;
}

// True only when the user answers Yes to the warning box; any other answer counts as No.
bool Confirmed(const QString& prompt) {
    return platform::dialogs().MessageBox(prompt, QStringLiteral("Warning"), platform::mbYesNo,
                                          platform::iconWarning) == platform::idYes;
}

}  // namespace

// ---------------------------------------------------------------------------
// Layout

void TFNav::BuildDrawingTools() {
    // Shape tools go on tShape, view commands on tDraw and track clears on tRealtime, each in the
    // order of these calls.
    ToolButton7 = AddButton(tShape, "ToolButton7", "Point");
    ToolButton12 = AddButton(tShape, "ToolButton12", "Line");
    ToolButton21 = AddButton(tShape, "ToolButton21", "Rectangle");
    ToolButton23 = AddButton(tShape, "ToolButton23", "Polyline");
    ToolButton27 = AddButton(tShape, "ToolButton27", "Ellipse");
    ToolButton28 = AddButton(tShape, "ToolButton28", "Polygon");
    ToolButton29 = AddButton(tShape, "ToolButton29", "Spline");
    ToolButton30 = AddButton(tShape, "ToolButton30", "Arc");
    ToolButton31 = AddButton(tShape, "ToolButton31", "Circle");

    Zoomin = AddButton(tDraw, "Zoomin", "Zoom In");
    Zoomout = AddButton(tDraw, "Zoomout", "Zoom Out");
    Zoomextents = AddButton(tDraw, "Zoomextents", "Extents");
    Zoomwindow = AddButton(tDraw, "Zoomwindow", "Window");
    Zoomdynamic = AddButton(tDraw, "Zoomdynamic", "Dynamic");
    Zoompan = AddButton(tDraw, "Zoompan", "Pan");  // panning is the middle button
    bFollowVessel = AddButton(tDraw, "bFollowVessel", "Follow Vessel");
    ToolButton13 = AddButton(tDraw, "ToolButton13", "Do Not Follow");
    bSelectTracks = AddButton(tDraw, "bSelectTracks", "Select Tracks");
    bDelSelected = AddButton(tDraw, "bDelSelected", "Delete Selected");
    ToolButton11 = AddButton(tDraw, "ToolButton11", "Clear User Shapes");

    tbFixed = AddButton(tRealtime, "tbFixed", "Clear Fixed");
    tbFloat = AddButton(tRealtime, "tbFloat", "Clear Float");
    tbAuto = AddButton(tRealtime, "tbAuto", "Clear NoFix");

    // An Edit menu already on the bar is reused and gets these items appended. Only when none
    // exists is one made and inserted before the Window menu.
    Edit1 = MainMenu1->findChild<QMenu*>(QStringLiteral("Edit1"));
    if (!Edit1) {
        Edit1 = new QMenu(QStringLiteral("Edit"), MainMenu1);
        Edit1->setObjectName(QStringLiteral("Edit1"));
        MainMenu1->insertMenu(Window2->menuAction(), Edit1);
    }
    ClearFixedTracks1 = AddMenuItem(Edit1, "ClearFixedTracks1", "Clear tracks fixed");
    ClearUnfixedTracks1 = AddMenuItem(Edit1, "ClearUnfixedTracks1", "Clear tracks unfixed");
    ClearUserAddedShapes1 = AddMenuItem(Edit1, "ClearUserAddedShapes1", "Clear shapes user added");
    Deletetracksselected1 = AddMenuItem(Edit1, "Deletetracksselected1", "Delete tracks selected");

    // Zoom comes between Edit and Window.
    Zoom1 = new QMenu(QStringLiteral("Zoom"), MainMenu1);
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    MainMenu1->insertMenu(Window2->menuAction(), Zoom1);
    In1 = AddMenuItem(Zoom1, "In1", "In");
    Out1 = AddMenuItem(Zoom1, "Out1", "Out");
    Extents1 = AddMenuItem(Zoom1, "Extents1", "Extents");
    Window1 = AddMenuItem(Zoom1, "Window1", "Window");
    Dynamic1 = AddMenuItem(Zoom1, "Dynamic1", "Dynamic");
    Followvessel1 = AddMenuItem(Zoom1, "Followvessel1", "Follow vessel");
    Donotfollowvessel1 = AddMenuItem(Zoom1, "Donotfollowvessel1", "Do not follow vessel");
    // Ctrl+I, Ctrl+O and Ctrl+W are the File menu's Import, Open and Save As.
    ShowShortcutOnly(In1, QKeySequence(Qt::CTRL | Qt::Key_I));
    ShowShortcutOnly(Out1, QKeySequence(Qt::CTRL | Qt::Key_O));
    ShowShortcutOnly(Window1, QKeySequence(Qt::CTRL | Qt::Key_W));
    // Unlike the three above, Extents and Dynamic get working shortcuts through setShortcut, with
    // Alt added.
    Extents1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    Dynamic1->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
}

void TFNav::ConnectDrawingHandlers() {
    // Both helpers wrap each member handler with platform::Guarded before connecting. Buttons and
    // menu items share handlers, so the Clear Fixed button and the Clear tracks fixed item both
    // run tbFixedClick.
    const auto button = [this](QToolButton* b, void (TFNav::*handler)()) {
        connect(b, &QToolButton::clicked, this, platform::Guarded(this, handler));
    };
    const auto item = [this](QAction* a, void (TFNav::*handler)()) {
        connect(a, &QAction::triggered, this, platform::Guarded(this, handler));
    };
    // Button names and handler names do not match. This pairing decides each tool, e.g. the Point
    // button runs ToolButton10Click.
    button(ToolButton7, &TFNav::ToolButton10Click);
    button(ToolButton12, &TFNav::ToolButton9Click);
    button(ToolButton21, &TFNav::ToolButton16Click);
    button(ToolButton23, &TFNav::ToolButton14Click);
    button(ToolButton27, &TFNav::ToolButton19Click);
    button(ToolButton28, &TFNav::ToolButton15Click);
    button(ToolButton29, &TFNav::ToolButton17Click);
    button(ToolButton30, &TFNav::ToolButton20Click);
    button(ToolButton31, &TFNav::ToolButton18Click);
    button(Zoomin, &TFNav::ZoominClick);
    button(Zoomout, &TFNav::ZoomoutClick);
    button(Zoomextents, &TFNav::ZoomextentsClick);
    button(Zoomwindow, &TFNav::ZoomwindowClick);
    button(Zoomdynamic, &TFNav::ZoomdynamicClick);
    button(bFollowVessel, &TFNav::bFollowVesselClick);
    button(ToolButton13, &TFNav::ToolButton13Click);
    button(bSelectTracks, &TFNav::bSelectTracksClick);
    button(bMouseSelect, &TFNav::bMouseSelectClick);
    button(bDelSelected, &TFNav::bDelSelectedClick);
    button(ToolButton11, &TFNav::ToolButton11Click);
    button(tbFixed, &TFNav::tbFixedClick);
    button(tbFloat, &TFNav::tbFloatClick);
    button(tbAuto, &TFNav::tbAutoClick);
    item(ClearFixedTracks1, &TFNav::tbFixedClick);
    item(ClearUnfixedTracks1, &TFNav::tbFloatClick);
    item(ClearUserAddedShapes1, &TFNav::ToolButton11Click);
    item(In1, &TFNav::ZoominClick);
    item(Out1, &TFNav::ZoomoutClick);
    item(Extents1, &TFNav::ZoomextentsClick);
    item(Window1, &TFNav::ZoomwindowClick);
    item(Dynamic1, &TFNav::ZoomdynamicClick);
    item(Followvessel1, &TFNav::bFollowVesselClick);
    item(Donotfollowvessel1, &TFNav::ToolButton13Click);

    // The canvas's handlers run inside its own guard.
    fcad->OnShapeNumberSelected = [this](TCanvasModel*, short type, std::int32_t id) {
        fcadShapeNumberSelected(type, id);
    };
    fcad->OnWorldMouseMove = [this](TCanvasModel*, short, double x, double y, double, double) {
        fcadWorldMouseMove(x, y);
    };
    fcad->OnWorldMouseDown = [this](TCanvasModel*, short button, short, short, double x, double y) {
        fcadWorldMouseDown(button, x, y);
    };
    fcad->OnDrawBegin = [this](TCanvasModel*, short type, double x, double y) {
        fcadDrawBegin(type, x, y);
    };
    fcad->OnDrawEnd = [this](TCanvasModel*, short type, double x, double y) {
        fcadDrawEnd(type, x, y);
    };
    fcad->OnDblClick = [this](TCanvasModel*) { fcadDblClick(); };
}

// ---------------------------------------------------------------------------
// Drawing tools and view commands

void TFNav::SetDrawingTool(int command) {
    // New shapes go to the user's layer, never to the layer that happens to
    // be current (the vessel's, which every map tick clears).
    fcad->FCurrentLayer = g_Survey.UserShapeLayerId;
    fcad->FCommand = command;
}

void TFNav::ToolButton10Click() { SetDrawingTool(17); }
void TFNav::ToolButton9Click() { SetDrawingTool(3); }
void TFNav::ToolButton16Click() { SetDrawingTool(1); }
void TFNav::ToolButton14Click() { SetDrawingTool(5); }
void TFNav::ToolButton19Click() { SetDrawingTool(4); }
void TFNav::ToolButton15Click() { SetDrawingTool(6); }
void TFNav::ToolButton17Click() { SetDrawingTool(8); }
void TFNav::ToolButton20Click() { SetDrawingTool(10); }
void TFNav::ToolButton18Click() { SetDrawingTool(19); }

void TFNav::ZoomextentsClick() { fcad->ZoomExtents(); }
// Window and Dynamic zoom only set a negative canvas command. Unlike the shape tools, they leave
// the current layer as it is.
void TFNav::ZoomwindowClick() { fcad->FCommand = -3; }
void TFNav::ZoomdynamicClick() { fcad->FCommand = -4; }
// Follow and Do Not Follow only set the shared flag; nothing here moves the view.
void TFNav::bFollowVesselClick() { g_Survey.FollowVessel = true; }
void TFNav::ToolButton13Click() { g_Survey.FollowVessel = false; }

// ---------------------------------------------------------------------------
// Tracks and shapes

void TFNav::ClearTrackLayer(const QString& prompt, const char* layer, const std::string& logText) {
    // A No leaves everything untouched. After a Yes the canvas redraws and the event log gets its
    // line even when the named layer does not exist.
    if (!Confirmed(prompt)) return;
    const int id = fcad->FindLayer(QString::fromLatin1(layer));
    if (id >= 0) fcad->ClearLayer(id);
    fcad->Redraw();
    AppendEventLog(logText, EventLogPath());
}

void TFNav::tbFixedClick() {
    ClearTrackLayer(QStringLiteral("Fixed/Float/DGPS tracking points to be cleared. Continue?"),
                    "track_fix", "Cleared Fixed/Float/DGPS tracklines");
}

void TFNav::tbFloatClick() {
    ClearTrackLayer(QStringLiteral("Autonomous tracking points to be cleared. Continue?"),
                    "track_float", "Cleared Autonomous tracklines");
}

void TFNav::tbAutoClick() {
    ClearTrackLayer(QStringLiteral("Fixed/Float/DGPS tracking points to be cleared. Continue?"),
                    "track_nofix", "Cleared NoFix tracklines");
}

void TFNav::ToolButton11Click() {
    if (!Confirmed(QStringLiteral("User added shapes to be deleted! Continue?"))) return;
    // Only the user's layer is cleared. Unlike the track clears, this neither redraws nor writes
    // to the event log.
    fcad->ClearLayer(g_Survey.UserShapeLayerId);
}

void TFNav::StartPolygonSelection(bool tracks) {
    // A shape half drawn ends as Escape ends it. The canvas ends it by
    // itself when the tool changes, but a polygon in progress shares the
    // selection's command and would otherwise become its first vertices.
    fcad->CancelDrawing();
    // Only a track selection reopens deletion by clearing TrackDeleteLock, which bDelSelectedClick
    // sets again after each delete.
    if (tracks) {
        g_Survey.TrackDeleteLock = false;
        // Shown only: the form's Delete key deletes the selection.
        ShowShortcutOnly(Deletetracksselected1, QKeySequence(Qt::Key_Delete));
    }
    // One request at a time: the polygon drawn next answers this one.
    g_Survey.SelectTracksPending = tracks;
    g_Survey.SelectShapesPending = !tracks;
    // The scratch layer is emptied if an earlier selection left it, or created if absent, and is
    // then made current.
    int layer = fcad->FindLayer(kSelectLayer);
    if (layer >= 0)
        fcad->ClearLayer(layer);
    else
        layer = fcad->AddLayer(kSelectLayer);
    fcad->FCurrentLayer = layer;
    fcad->FCommand = 6;
    // FKeepCommand is zeroed here and again in fcadDrawEnd, and SelectWithDrawnPolygon puts
    // FCommand back to 0, so the selection does not remain the active tool.
    fcad->FKeepCommand = 0;
    sStatusBar->SetPanelText(0, tracks ? QStringLiteral("Draw polygon to select tracks "
                                                        "(right-click to finish)")
                                       : QStringLiteral("Draw polygon to select shapes "
                                                        "(right-click to finish)"));
}

void TFNav::bSelectTracksClick() { StartPolygonSelection(true); }
void TFNav::bMouseSelectClick() { StartPolygonSelection(false); }

void TFNav::bDelSelectedClick() {
    // Nothing is deleted when the selection is empty, but the lock is set in either case.
    if (fcad->GetSelectedCount() > 0) {
        fcad->DeleteSelectedShapes();
        fcad->Invalidate();
    }
    g_Survey.TrackDeleteLock = true;
}

void TFNav::SelectWithDrawnPolygon(bool tracks) {
    (tracks ? g_Survey.SelectTracksPending : g_Survey.SelectShapesPending) = false;
    // The polygon this command drew, as drawn; none when it was discarded.
    const std::vector<TPointD> polygon = fcad->GetDrawnPolyline();
    // The scratch layer is emptied whatever the outcome below.
    const int selectLayer = fcad->FindLayer(kSelectLayer);
    if (selectLayer >= 0) fcad->ClearLayer(selectLayer);
    std::vector<int> trackLayers;
    for (const char* name : kTrackLayers) {
        const int id = fcad->FindLayer(QString::fromLatin1(name));
        if (id >= 0) trackLayers.push_back(id);
    }
    // Fewer than three points selects nothing and leaves the status panel as it was; so does a
    // track selection with none of the three layers present. For example, a two-point polygon is
    // dropped.
    if (polygon.size() >= 3 && (!tracks || !trackLayers.empty())) {
        if (tracks)
            fcad->SelectInPolygonOnLayers(polygon, trackLayers);
        else
            fcad->SelectInPolygon(polygon);
        fcad->Redraw();
        const int n = fcad->GetSelectedCount();
        // Panel 0 shows the count, e.g. 4 gives "4 track(s) selected. Press Delete to remove.",
        // and is blanked when nothing was selected.
        sStatusBar->SetPanelText(
            0, n < 1 ? QString()
                     : QString::number(n) +
                           (tracks ? QStringLiteral(" track(s) selected. Press Delete to "
                                                    "remove.")
                                   : QStringLiteral(" shape(s) selected. Press Delete to "
                                                    "remove.")));
    }
    // Runs on every path, so after any selection attempt the canvas is back at command 0 with its
    // drawing state reset.
    fcad->FCommand = 0;
    fcad->ResetDrawingState();
}

// ---------------------------------------------------------------------------
// Canvas events

void TFNav::fcadShapeNumberSelected(short, int) {}

void TFNav::fcadWorldMouseMove(double x, double y) {
    // The cursor's world position is stored on every move, before the measure check.
    g_Survey.MouseWorldX = x;
    g_Survey.MouseWorldY = y;
    // A zero in either start coordinate counts as no measure start, which is the value ending a
    // measure leaves behind.
    if (!g_Survey.MeasureActive || g_Survey.MeasureStartX == 0 || g_Survey.MeasureStartY == 0)
        return;
    const double dx = x - g_Survey.MeasureStartX, dy = y - g_Survey.MeasureStartY;
    // A zero northing difference is replaced by 1e-16 so the division stays finite; atan then
    // gives about plus or minus pi/2.
    const double e = dy == 0 ? 1e-16 : dy;
    // A bearing 0 .. 2 pi clockwise from north.
    double a = std::atan(dx / e);
    if (e < 0)
        a += M_PI;
    else if (dx / e < 0)
        a += 2 * M_PI;
    // The canvas gets the cursor, the straight distance (dx 3, dy 4 gives 5) and the bearing
    // converted to degrees.
    fcad->UpdateMeasure(x, y, std::sqrt(dx * dx + dy * dy), a * 180 / M_PI);
}

void TFNav::fcadWorldMouseDown(short button, double x, double y) {
    // A right click toggles measuring. The first click stores the start and begins the canvas's
    // measure at that point; the second ends it and zeroes the start.
    if (button == CanvasInput::ButtonRight) {
        g_Survey.MeasureActive = !g_Survey.MeasureActive;
        if (g_Survey.MeasureActive) {
            g_Survey.MeasureStartX = x;
            g_Survey.MeasureStartY = y;
            fcad->BeginMeasure(x, y);
        } else {
            fcad->EndMeasure();
            g_Survey.MeasureStartX = 0;
            g_Survey.MeasureStartY = 0;
        }
        return;
    }
    // Other buttons write the clicked position to panel 2, so a bar with fewer than three panels
    // is left alone.
    if (sStatusBar->PanelCount() < 3) return;
    const QString text = QString::fromStdString(
        "Clicked: E" + platform::FloatToStrF(x, platform::FloatFormat::Fixed, 12, 2) + ", N" +
        platform::FloatToStrF(y, platform::FloatFormat::Fixed, 12, 2));
    // Easting and northing are formatted fixed with two decimals, and the panel is widened to the
    // text's width plus 20.
    sStatusBar->SetPanelText(2, text);
    sStatusBar->SetPanelWidth(2, sStatusBar->TextWidth(text) + 20);
}

void TFNav::fcadDrawBegin(short, double, double) {
    // Every drawing begins with the user's layer made current.
    fcad->FCurrentLayer = g_Survey.UserShapeLayerId;
    // The view must not move while drawing; only a tick that ran resumes.
    if (tMap->isActive()) {
        FMapPausedByDrawing = true;
        tMap->stop();
    }
}

void TFNav::fcadDrawEnd(short shapeType, double, double) {
    fcad->FKeepCommand = 0;
    // A tick stopped by Stop or a silent receiver stays stopped: it would
    // centre the view on a stale fix.
    if (FMapPausedByDrawing && g_Survey.RealtimeRunning) tMap->start();
    // The flag is cleared whether or not the tick restarted, so the next drawing starts from a
    // clean state.
    FMapPausedByDrawing = false;

    // A pending track selection is checked before a shape selection, and only a polygon (type 6)
    // answers either. Otherwise a finished line, polyline or polygon goes to the runline window
    // while that window is visible.
    if (shapeType == 6 && g_Survey.SelectTracksPending) {
        SelectWithDrawnPolygon(true);
    } else if (shapeType == 6 && g_Survey.SelectShapesPending) {
        SelectWithDrawnPolygon(false);
    } else if (fRunline1 && fRunline1->isVisible() &&
               (shapeType == 3 || shapeType == 5 || shapeType == 6)) {
        const std::vector<TPointD> route = fcad->GetDrawnPolyline();
        // A route needs at least two points; shorter ones are dropped without a message.
        if (route.size() >= 2) fRunline1->SetRoute(route);
    }
}

void TFNav::fcadDblClick() {
    // Only a double click on the position box does anything, and only when the realtime window
    // exists.
    if (!fcad->PositionBoxHit(fcad->FMouseX, fcad->FMouseY) || !fRealtime) return;
    // In full mode the realtime window's hide button handles the click. In compact mode the main
    // window's bars, panels, frame and menu are restored here.
    if (!fRealtime->CompactMode()) {
        fRealtime->btHideClick();
        return;
    }
    // The main window's layout back, without the realtime window.
    tRealtime->show();
    tDraw->show();
    if (auto* panel = findChild<QWidget*>(QStringLiteral("pRealtime"))) panel->show();
    if (Navset) Navset->show();
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, false);
    if (visible) show();  // a change of flags takes the window off the screen
    MainMenu1->show();
    fRealtime->SetHideImageIndex(0);
    // The waterfall window returns only when sensor displays were shown and the window exists.
    if (g_Survey.SensorDisplaysShown && fWaterfal) fWaterfal->show();
    tShape->show();
}

// ---------------------------------------------------------------------------
// Keys

bool TFNav::DrawingKeyDown(int key) {
    // Delete is the only key that returns true; every other key, handled here or not, returns
    // false.
    switch (key) {
        case Qt::Key_Escape:
            // The key goes on to the canvas, which ends a drawing.
            if (g_Survey.SelectTracksPending || g_Survey.SelectShapesPending) {
                g_Survey.SelectTracksPending = false;
                g_Survey.SelectShapesPending = false;
                fcad->ClearSelection();
                sStatusBar->SetPanelText(0, QString());
            }
            return false;
        case Qt::Key_F2:
            fcad->CycleDepthSpeedDisplayMode();
            return false;
        case Qt::Key_F3:
            fcad->CycleGGAOverlayPosition();
            return false;
        case Qt::Key_F5:
            ShowSatelliteImage1Click();
            return false;
        case Qt::Key_Delete:
            // Delete runs the same path as the Delete Selected button, including setting
            // TrackDeleteLock.
            bDelSelectedClick();
            return true;
        default:
            return false;
    }
}
