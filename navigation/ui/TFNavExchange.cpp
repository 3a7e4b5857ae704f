// The main window's drawing exchange: File "Export..." (KML, KMZ, DXF) and
// "Import..." (KML/KMZ, XYZ points, DXF), and the grid <-> WGS84
// conversions they use, each with the device settings window's values of
// the moment.
#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <optional>

#include "canvas/DxfWriter.h"
#include "canvas/PlovanCanvas.h"
#include "devices/ui/TFGPS.h"
#include "foundation/EventLog.h"
#include "foundation/SurveyState.h"
#include "navigation/DrawingImport.h"
#include "navigation/KmlProjection.h"
#include "navigation/KmlWriter.h"
#include "navigation/StandardLayers.h"
#include "navigation/ui/StatusBar.h"
#include "navigation/ui/TFNav.h"
#include "platform/Dialogs.h"
#include "platform/HandlerGuard.h"
#include "platform/Shell.h"
#include "platform/TextFiles.h"
#include "platform/VclText.h"

namespace {

constexpr const char* kExportFilter =
    "Google Earth KML [*.kml]|*.kml|Google Earth KMZ [*.kmz]|*.kmz|AutoCAD R12 DXF "
    "[*.dxf]|*.dxf|All Files [*.*]|*.*";
constexpr const char* kImportFilter =
    "KML/KMZ Files [*.kml;*.kmz]|*.kml;*.kmz|XYZ Files [*.xyz;*.txt;*.csv]|*.xyz;*.txt;*.csv|"
    "AutoCAD 2018 DXF [*.dxf]|*.dxf|All Files [*.*]|*.*";

// The file name's parts as the class library splits them: the extension
// from the last '.' of the name (not of a folder), the name without folder.
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) c = platform::AsciiLower(c);
    return text;
}

void Log(const std::string& text) { AppendEventLog(text, EventLogPath()); }

// " (why)" for a write that failed by what it threw, else "".
std::string Reason(const WriteRun& run) {
    return run.Failure().empty() ? std::string() : " (" + run.Failure() + ")";
}

bool LayerHasShapes(const TCanvasModel& canvas, const QString& name) {
    const int id = canvas.FindLayer(name);
    return id >= 0 && canvas.LayerShapeCount(id) > 0;
}

// The settings' projection for one command, parsed once; nullopt after its
// message.
std::optional<KmlGridProjection> CommandProjection(const TFGPS& gps) {
    std::string why;
    auto projection = KmlGridProjection::FromSettings(gps.Values(), &why);
    if (!projection) platform::ShowMessage("The geodetic parameters cannot be used: " + why);
    return projection;
}

}  // namespace

void TFNav::BuildExchangeMenu() {
    Import1 = new QAction(QStringLiteral("Import..."), File1);
    Import1->setObjectName(QStringLiteral("Import1"));
    Import1->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    Export1 = new QAction(QStringLiteral("Export..."), File1);
    Export1->setObjectName(QStringLiteral("Export1"));
    Export1->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    File1->insertAction(Exit1, Export1);
    File1->insertAction(Exit1, Import1);
    connect(Export1, &QAction::triggered, this,
            [this] { platform::GuardHandler([this] { Export1Click(); }); });
    connect(Import1, &QAction::triggered, this,
            [this] { platform::GuardHandler([this] { Import1Click(); }); });
}

void TFNav::KmlGeographicToGrid(double latitude, double longitude, double& x, double& y) {
    if (FGPS) ::KmlGeographicToGrid(FGPS->Values(), latitude, longitude, x, y);
}

bool TFNav::GridToGeographicForKml(double x, double y, double& latitude, double& longitude) {
    return FGPS && KmlGridToGeographic(FGPS->Values(), x, y, latitude, longitude);
}

void TFNav::Export1Click() {
    // 1.
    SaveDialog1.Filter = QString::fromUtf8(kExportFilter);
    SaveDialog1.InitialDir = QString::fromStdString(ProjectDialogFolder());
    if (!SaveDialog1.Execute() || !fcad) return;
    // 2. A name without extension takes the chosen filter's.
    std::string name = SaveDialog1.FileName.toStdString();
    std::string ext = Lower(ExtensionOf(name));
    if (ext.empty()) {
        static const char* const kByFilter[] = {"", ".kml", ".kmz", ".dxf"};
        if (SaveDialog1.FilterIndex >= 1 && SaveDialog1.FilterIndex <= 3) {
            ext = kByFilter[SaveDialog1.FilterIndex];
            name += ext;
        }
    }
    // 3. The drawing as it is now is written beside the window.
    if (ext == ".dxf") {
        Transfers().StartWrite(
            name, QStringLiteral("Exporting"),
            [name](const TCanvasModel& copy, platform::WorkerJob& job) {
                return ExportDXF(copy, QString::fromStdString(name),
                                 [&job](int percent) { job.Progress(percent); });
            },
            [name](const WriteRun& run) {
                if (run.GetState() == WriteRun::State::Done)
                    Log("Exported DXF: " + name);
                else
                    platform::ShowMessage("DXF export failed: " + name + Reason(run));
            });
        return;
    }
    if (ext != ".kml" && ext != ".kmz") return;

    // KML export. 1.
    if (!FGPS || !KmlDatumConfigured(FGPS->Values())) {
        platform::ShowMessage(std::string(
            "Please configure datum parameters in GPS Settings before exporting to KML/KMZ."));
        return;
    }
    // 2 to 7, with the parameters parsed once and the vessel where it is now.
    const auto projection = CommandProjection(*FGPS);
    if (!projection) return;
    const auto doc = std::make_shared<KmlDocument>();
    const double vesselEasting = g_Survey.GridEasting, vesselNorthing = g_Survey.GridNorthing;
    Transfers().StartWrite(
        name, QStringLiteral("Exporting"),
        [=, p = *projection](const TCanvasModel& copy, platform::WorkerJob& job) {
            *doc = BuildKmlDocument(
                copy, FileNameOf(name),
                [&p](double x, double y, double& lat, double& lon) {
                    return p.ToGeographic(x, y, lat, lon);
                },
                vesselEasting, vesselNorthing,
                [&job](int percent) { job.Progress(percent * 9 / 10); });
            // 8. A ".kmz" is the KML in a ZIP archive; either file goes in
            // place whole, or the old one stays.
            return ext == ".kmz" ? WriteKmzFile(name, doc->bytes) : WriteKmlFile(name, doc->bytes);
        },
        [doc, name](const WriteRun& run) {
            if (run.GetState() != WriteRun::State::Done) {
                platform::ShowMessage("KML export failed: " + name + Reason(run));
                return;
            }
            // 9.
            std::string message = "Exported: " + std::to_string(doc->tracks) + " tracks, " +
                                  std::to_string(doc->soundings) + " depth points";
            if (doc->skipped > 0) message += " (" + std::to_string(doc->skipped) + " skipped)";
            Log(message + " to " + name);
            platform::ShowMessage(message);
            const std::string folder = FolderOf(name);
            if (!folder.empty()) platform::shell().OpenFolder(folder);
        });
}

void TFNav::Import1Click() {
    if (RefusedWhileImporting("Import")) return;
    // 1.
    OpenDialog1.Filter = QString::fromUtf8(kImportFilter);
    OpenDialog1.InitialDir = QString::fromStdString(ProjectDialogFolder());
    if (!OpenDialog1.Execute() || !fcad) {
        EnsureStandardLayers(fcad);
        return;
    }
    // 2. The target layer is named after the file; it is emptied or made
    // only once the file has been read and its shapes built.
    const std::string file = OpenDialog1.FileName.toStdString();
    const std::string ext = Lower(ExtensionOf(file));
    const QString layer = QString::fromStdString(ImportLayerName(file));

    // 3.
    if (ext == ".kml" || ext == ".kmz") {
        if (!FGPS || !KmlDatumConfigured(FGPS->Values())) {
            platform::ShowMessage(
                std::string("Please configure datum parameters in GPS Settings "
                            "before importing KML/KMZ files."));
            return;
        }
        const auto projection = CommandProjection(*FGPS);
        if (!projection) {
            EnsureStandardLayers(fcad);
            return;
        }
        const KmlProjectFn project = [p = *projection](double lat, double lon, double& x,
                                                       double& y) { return p.ToGrid(lat, lon, x, y); };
        StartImport(ImportKind::Kml, file,
                    [file, project](std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job) {
                        return BuildKmlImport(file, project, std::move(seeded), job);
                    });
    } else if (ext == ".xyz" || ext == ".txt" || ext == ".csv") {
        // An unchanged file is passed over only while its points are still
        // on the map.
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(file, ec);
        const auto known = FXyzImportTimes.find(file);
        if (!ec && known != FXyzImportTimes.end() && known->second == written &&
            LayerHasShapes(*fcad, layer)) {
            platform::ShowMessage(std::string("File unchanged since last import. Skipping."));
            return;
        }
        StartImport(ImportKind::Xyz, file,
                    [file](std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job) {
                        return BuildXyzImport(file, std::move(seeded), job);
                    });
        if (!ec) FImportFileTime = written;
    } else {
        // The shapes go to "_dxf_" + the file's name.
        StartImport(ImportKind::Dxf, file,
                    [file](std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job) {
                        return BuildDxfImport(file, std::move(seeded), job);
                    });
    }
}

FileTransfers& TFNav::Transfers() {
    if (!FTransfers)
        FTransfers = std::make_unique<FileTransfers>(*fcad, [this] { ShowTransferStatus(); });
    return *FTransfers;
}

void TFNav::StartImport(ImportKind kind, const std::string& file, ImportRun::Build build) {
    FImportKind = kind;
    FImportFileTime.reset();
    Transfers().StartImport(
        file, kind == ImportKind::Project ? QStringLiteral("Opening") : QStringLiteral("Importing"),
        std::move(build), [this](const ImportRun& run) { ImportEnded(run); });
    SetOpenCommandsEnabled(false);
    ShowTransferStatus();
}

// Import and Open (menu and button) wait while an import or open runs.
void TFNav::SetOpenCommandsEnabled(bool enabled) {
    for (QAction* action : {Import1, Open1}) action->setEnabled(enabled);
    bOpen->setEnabled(enabled);
}

void TFNav::ShowTransferStatus() {
    if (sStatusBar->PanelCount() < 3) return;
    const QString text = FTransfers ? FTransfers->Status() : QString();
    if (sStatusBar->PanelText(2) == text) return;
    sStatusBar->SetPanelText(2, text);
    sStatusBar->SetPanelWidth(2, sStatusBar->TextWidth(text) + 20);
}

void TFNav::ImportEnded(const ImportRun& run) {
    SetOpenCommandsEnabled(true);
    const std::string& file = run.Path();
    const BuiltImport& built = run.Result();
    if (FImportKind == ImportKind::Project) {
        if (run.GetState() == ImportRun::State::Failed) {
            // A file that cannot be read leaves the drawing as it was, and
            // the current project stays.
            Log("Open FAILED: " + file +
                (run.Failure().empty() ? "" : " (" + run.Failure() + ")"));
            platform::ShowMessage("Could not open " + file +
                                  (run.Failure().empty() ? "" : ": " + run.Failure()));
            return;
        }
        // 3. 4.
        SetCurrentFile(file);
        Log("Opened file: " + file);
        // 5. A vessel symbol or grid that came with the file goes; the map
        // tick draws them anew.
        g_Survey.VesselLayerId = fcad->FindLayer(QString::fromUtf8(kVesselLayerName));
        if (g_Survey.VesselLayerId >= 0) fcad->ClearLayer(g_Survey.VesselLayerId);
        g_Survey.GridLayerId = fcad->FindLayer(QString::fromUtf8(kGridLayerName));
        if (g_Survey.GridLayerId >= 0) fcad->ClearLayer(g_Survey.GridLayerId);
        // 6. The load may have given the standard layers new ids.
        EnsureStandardLayers(fcad);
        return;
    }
    if (run.GetState() == ImportRun::State::Failed) {
        for (const QString& message : built.messages) platform::ShowMessage(message);
        if (!run.Failure().empty()) {
            // The work itself failed (memory, a damaged file): the drawing
            // keeps what it had.
            const char* what = FImportKind == ImportKind::Kml   ? "Failed to load KML/KMZ file: "
                               : FImportKind == ImportKind::Xyz ? "Failed to import XYZ file: "
                                                                : "DXF load failed: ";
            Log("Import FAILED: " + file + " (" + run.Failure() + ")");
            platform::ShowMessage(what + file + " (" + run.Failure() + ")");
        }
        EnsureStandardLayers(fcad);
        return;
    }
    if (FImportKind == ImportKind::Xyz && FImportFileTime) FXyzImportTimes[file] = *FImportFileTime;
    Log(built.logLine);
    SetCurrentFile(file);
    EnsureStandardLayers(fcad);
    // What the reader said, and what was left out, is shown, not only logged.
    for (const QString& message : built.messages) platform::ShowMessage(message);
    if (built.showLogLine) platform::ShowMessage(built.logLine);
}

void TFNav::CancelImport(const std::string& why) {
    const std::optional<std::string> path = FTransfers ? FTransfers->StopImport() : std::nullopt;
    if (!path) return;
    const std::string text = std::string(FImportKind == ImportKind::Project ? "Open" : "Import") +
                             " of " + *path + " cancelled: " + why;
    SetOpenCommandsEnabled(true);
    ShowTransferStatus();
    Log(text);
    if (Links.Message) Links.Message(QString::fromStdString(text), true);
}

bool TFNav::RefusedWhileImporting(const std::string& command) {
    if (!ImportRunning()) return false;
    platform::ShowMessage(command + " is possible once the " +
                          (FImportKind == ImportKind::Project ? "open" : "import") + " of " +
                          FTransfers->Import()->Path() + " has ended.");
    return true;
}
