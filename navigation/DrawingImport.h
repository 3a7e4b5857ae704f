// The shapes of one File "Import..." (KML/KMZ, XYZ points, DXF) or "Open..."
// (a project file), built apart from the drawing: on a worker, into a model
// of their own that starts as a copy of the drawing's tables
// (TCanvasModel::CopyTablesFrom), so that every shape comes out as it would
// in the drawing itself. The GUI thread then readies the drawing
// (PrepareHandOver), takes the shapes a slice at a time (TShapeHandOver) and
// ends with FinishHandOver.
//
// Each builder runs on the worker of `job`: it reports its percentage there
// and ends with platform::WorkStopped when the job is stopped. A file the
// import refuses (it cannot be read, gives no shape, or its shapes would take
// more than the import budget of ImportBudget.h) comes back `failed`, with
// its messages; whatever a builder throws, std::bad_alloc included, is the
// job's failure (platform::WorkerJob).
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/ImportBudget.h"
#include "canvas/ShapeHandOver.h"
#include "navigation/KmlImport.h"

namespace platform {
class WorkerJob;
}

// How the drawing takes the shapes.
enum class ImportTarget {
    Layer,     // KML, XYZ: onto the layer `layer`, emptied first, or made
    DxfLayer,  // DXF: the same for its import layer, which also takes the
               // built layer's settings, and the file's blocks
    Project,   // a project file: each of its layers found by name or made
};

struct BuiltImport {
    std::unique_ptr<TCanvasModel> model;  // the shapes, and the tables they were built with
    ImportTarget target = ImportTarget::Layer;
    QString layer;          // Layer, DxfLayer: the layer's name
    QString fileLayer;      // DxfLayer: the layer named after the file, made when missing
    bool viewChanged = false;  // Project: the file set the view (the model's chosen one)
    bool failed = false;    // nothing goes to the drawing
    QStringList messages;   // to show: why it failed, or what was left out
    std::string logLine;    // the event log line once the shapes are in
    bool showLogLine = false;  // the line is also shown (it tells what was not read)
};

// The file's name without its folder.
std::string FileNameOf(const std::string& path);
// The layer an import of `path` fills: the file's name without its folder
// and extension.
std::string ImportLayerName(const std::string& path);

// `seeded` is the model of the result, holding the drawing's tables;
// `budgetBytes` the memory its shapes may take (ImportBudget.h).
BuiltImport BuildXyzImport(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                           platform::WorkerJob& job,
                           std::size_t budgetBytes = ImportShapeBudget());
BuiltImport BuildDxfImport(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                           platform::WorkerJob& job,
                           std::size_t budgetBytes = ImportShapeBudget());
BuiltImport BuildKmlImport(const std::string& path, const KmlProjectFn& project,
                           std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job,
                           std::size_t budgetBytes = ImportShapeBudget());
// The project file added to the drawing (LoadProject's mode 2); `failed`
// without a message when it cannot be read as a project.
BuiltImport BuildProjectOpen(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                             platform::WorkerJob& job);

// GUI thread, once the shapes are built: empties or makes the layers they go
// to (without painting at once), gives the drawing the DXF's layer settings
// and blocks, and returns the hand-over of the shapes with their layers
// mapped to the drawing's.
std::unique_ptr<TShapeHandOver> PrepareHandOver(TCanvasModel& drawing, BuiltImport& built);

// GUI thread, after the last shape: the current layer, the view and the
// redraw the import leaves.
void FinishHandOver(TCanvasModel& drawing, const BuiltImport& built);
