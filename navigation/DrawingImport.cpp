#include "navigation/DrawingImport.h"

#include <QFileInfo>
#include <algorithm>

#include "canvas/DxfReader.h"
#include "canvas/ProjectFile.h"
#include "canvas/XyzImport.h"
#include "navigation/XyzPointLines.h"
#include "platform/Dialogs.h"
#include "platform/TextFiles.h"
#include "platform/WorkerJob.h"

namespace {

// Points read between two progress reports, and made into shapes.
constexpr std::size_t kXyzPieceBytes = std::size_t{8} << 20;
constexpr std::size_t kBuildSlice = 65536;
// A depth label's text as an XYZ import writes it ("-1234.56").
constexpr std::size_t kDepthTextChars = 8;

void Report(platform::WorkerJob& job, int percent) {
    if (!job.Progress(std::clamp(percent, 0, 100))) throw platform::WorkStopped{};
}

int Share(std::size_t done, std::size_t total, int from, int to) {
    if (total == 0) return to;
    return from + static_cast<int>(static_cast<double>(to - from) * static_cast<double>(done) /
                                   static_cast<double>(total));
}

BuiltImport Start(std::unique_ptr<TCanvasModel> seeded, ImportTarget target, QString layer) {
    BuiltImport out;
    out.model = std::move(seeded);
    out.target = target;
    out.layer = std::move(layer);
    return out;
}

BuiltImport Fail(BuiltImport& out, const std::string& message) {
    out.failed = true;
    out.messages.push_back(QString::fromStdString(message));
    return std::move(out);
}

// Every point of the text, read in pieces cut after a line end (each piece
// reads as the whole text would: a byte-order mark counts only before the
// first line), with the progress from 0 to `to`.
XyzLinePoints ReadXyzPieces(std::string_view text, platform::WorkerJob& job, int to) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    XyzLinePoints read;
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t end = std::min(rest.size(), kXyzPieceBytes);
        while (end < rest.size()) {
            const size_t lf = rest.find('\n', end - 1);
            end = lf == std::string_view::npos ? rest.size() : lf + 1;
            // A later piece that began with the mark would lose it.
            if (rest.substr(end, kBom.size()) != kBom) break;
            ++end;
        }
        read.Append(ReadXyzLines(rest.substr(0, end)));
        rest.remove_prefix(end);
        Report(job, Share(text.size() - rest.size(), text.size(), 0, to));
    }
    return read;
}

}  // namespace

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ImportLayerName(const std::string& path) {
    const std::string base = FileNameOf(path);
    const size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

BuiltImport BuildXyzImport(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                           platform::WorkerJob& job, std::size_t budgetBytes) {
    const std::string layerName = ImportLayerName(path);
    BuiltImport out =
        Start(std::move(seeded), ImportTarget::Layer, QString::fromStdString(layerName));
    XyzLinePoints read;
    {
        std::string text;
        const platform::FileReadResult opened =
            platform::ReadRegularFile(path, text, kXyzMaxFileBytes);
        if (!opened.ok())
            return Fail(out, "Failed to open XYZ file: " + platform::FileReadProblem(path, opened));
        read = ReadXyzPieces(text, job, 50);
    }
    // A file without a point (emptied, or all lines unreadable) leaves an
    // earlier import of it in place, and says what it held.
    const std::string notes = read.Summary();
    if (read.points.empty()) {
        const std::string held =
            notes.empty() && read.notData > 0
                ? " (" + std::to_string(read.notData) + " lines, none starting with a number)"
                : notes;
        return Fail(out, "No points in XYZ file: " + path + held);
    }
    const std::size_t count = read.points.size();
    if (count > budgetBytes / (PointShapeBytes() + TextShapeBytes(kDepthTextChars)))
        return Fail(out, ImportBudgetRefusal(FileNameOf(path), budgetBytes));

    TCanvasModel& model = *out.model;
    const int layer = model.AddLayer(out.layer);
    model.ReserveShapes(2 * count);
    std::vector<XyzLinePoint> slice;
    for (std::size_t at = 0; at < count; at += kBuildSlice) {
        const std::size_t end = std::min(count, at + kBuildSlice);
        slice.assign(read.points.begin() + static_cast<std::ptrdiff_t>(at),
                     read.points.begin() + static_cast<std::ptrdiff_t>(end));
        AddXyzPoints(model, slice, layer);
        Report(job, Share(end, count, 50, 100));
    }
    out.logLine = "Imported XYZ: " + path + " (" + std::to_string(count) +
                  " points) to layer: " + layerName + notes;
    // Lines that were not read are shown, not only logged.
    out.showLogLine = !notes.empty();
    return out;
}

BuiltImport BuildDxfImport(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                           platform::WorkerJob& job, std::size_t budgetBytes) {
    const QString file = QString::fromStdString(path);
    BuiltImport out = Start(std::move(seeded), ImportTarget::DxfLayer,
                            QStringLiteral("_dxf_") + QFileInfo(file).fileName());
    out.fileLayer = QString::fromStdString(ImportLayerName(path));
    TCanvasModel& model = *out.model;
    // The reader charges its shapes to the budget as it makes them; its own
    // messages are said once the work is back.
    platform::CapturedMessages said;
    const DxfImportResult read = LoadDxfFile(
        model, file, {budgetBytes, [&job](int percent) { return job.Progress(percent); }});
    out.messages = said.texts;
    if (read.failure == ImportBudgetError(budgetBytes))
        return Fail(out, ImportBudgetRefusal(FileNameOf(path), budgetBytes));
    if (job.Stopping()) throw platform::WorkStopped{};
    if (!read.failure.empty()) return Fail(out, "DXF load failed: " + read.failure);
    if (!read.imported) {
        out.failed = true;
        return out;
    }
    // What was left out is said in the log line and shown.
    const std::string notes = DxfNotReadSummary(read);
    out.logLine = "Imported DXF: " + path + notes;
    out.showLogLine = !notes.empty();
    return out;
}

BuiltImport BuildKmlImport(const std::string& path, const KmlProjectFn& project,
                           std::unique_ptr<TCanvasModel> seeded, platform::WorkerJob& job,
                           std::size_t budgetBytes) {
    const std::string layerName = ImportLayerName(path);
    BuiltImport out =
        Start(std::move(seeded), ImportTarget::Layer, QString::fromStdString(layerName));
    KmlImportShapes shapes;
    std::string error;
    if (!ComputeKmlImport(path, project, shapes, error,
                          [&job](int percent) { return job.Progress(percent * 8 / 10); },
                          budgetBytes)) {
        if (job.Stopping()) throw platform::WorkStopped{};
        // The reader stops at the budget as it goes; said as for every kind.
        if (error == ImportBudgetError(budgetBytes))
            return Fail(out, ImportBudgetRefusal(FileNameOf(path), budgetBytes));
        return Fail(out, "Failed to load KML/KMZ file: " + error);
    }
    // A label's UTF-8 bytes are at least its UTF-16 units.
    std::size_t bytes = shapes.points.size() * PointShapeBytes();
    for (const KmlImportShapes::Line& line : shapes.lines)
        bytes += PolylineShapeBytes(line.vertices.size());
    for (const KmlImportShapes::Label& label : shapes.labels)
        bytes += TextShapeBytes(label.text.size());
    if (bytes > budgetBytes) return Fail(out, ImportBudgetRefusal(FileNameOf(path), budgetBytes));

    // Points, then lines, then the names.
    TCanvasModel& model = *out.model;
    const int layer = model.AddLayer(out.layer);
    const std::size_t total = shapes.points.size() + shapes.lines.size() + shapes.labels.size();
    model.ReserveShapes(total);
    std::size_t made = 0;
    const auto made1 = [&] {
        if (++made % kBuildSlice == 0) Report(job, Share(made, total, 80, 100));
    };
    for (const TPointD& p : shapes.points) {
        model.AddPoint(p.X, p.Y, layer);
        made1();
    }
    for (const KmlImportShapes::Line& line : shapes.lines) {
        model.AddPolyline(line.vertices, layer, line.closed);
        made1();
    }
    for (const KmlImportShapes::Label& label : shapes.labels) {
        model.AddText(layer, QString::fromStdString(label.text), label.at.X, label.at.Y, 0);
        made1();
    }
    Report(job, 100);
    // What was left out is said in the log line and shown.
    const std::string notes = shapes.notReadSummary + KmlNotConvertedSummary(shapes);
    out.logLine = "Imported KML/KMZ: " + path + " to layer: " + layerName + notes;
    out.showLogLine = !notes.empty();
    return out;
}

BuiltImport BuildProjectOpen(const std::string& path, std::unique_ptr<TCanvasModel> seeded,
                             platform::WorkerJob& job) {
    BuiltImport out = Start(std::move(seeded), ImportTarget::Project, QString());
    const viewmath::ViewRect before = out.model->ChosenView();
    const bool read =
        vlm::LoadProjectFile(*out.model, path, 2, [&job](std::size_t done, std::size_t total) {
            return job.Progress(Share(done, total, 0, 100));
        });
    if (job.Stopping()) throw platform::WorkStopped{};
    out.failed = !read;
    out.viewChanged = !(out.model->ChosenView() == before);
    return out;
}

namespace {

// A layer's settings (all but its id and name) from another's.
void CopySettings(TCanvasLayer& to, const TCanvasLayer& from) {
    const std::int32_t id = to.Id;
    const QString name = to.Name;
    to = from;
    to.Id = id;
    to.Name = name;
}

}  // namespace

std::unique_ptr<TShapeHandOver> PrepareHandOver(TCanvasModel& drawing, BuiltImport& built) {
    TCanvasModel& model = *built.model;
    auto handOver = std::make_unique<TShapeHandOver>(model);
    // Emptying a layer paints at once; the paint waits for the event loop.
    ++drawing.FRepaintsDeferred;
    struct Undefer {
        TCanvasModel& d;
        ~Undefer() { --d.FRepaintsDeferred; }
    } undefer{drawing};
    switch (built.target) {
        case ImportTarget::Layer: {
            int id = drawing.FindLayer(built.layer);
            if (id < 0)
                id = drawing.AddLayer(built.layer);
            else
                drawing.ClearLayer(id);
            handOver->MapLayer(model.FindLayer(built.layer), id);
            break;
        }
        case ImportTarget::DxfLayer: {
            const int existing = drawing.FindLayer(built.layer);
            if (existing >= 0) drawing.ClearLayer(existing);
            const int id = drawing.AddLayer(built.layer);
            const TCanvasLayer* from = model.FindLayerById(model.FImportLayer);
            if (TCanvasLayer* to = drawing.FindLayerById(id); to && from) CopySettings(*to, *from);
            drawing.FImportLayer = id;
            drawing.FBlocks = std::move(model.FBlocks);
            handOver->MapLayer(model.FImportLayer, id);
            break;
        }
        case ImportTarget::Project: {
            // In the file's order, so that new layers take the ids the load
            // itself would give them.
            for (const auto& layer : model.FLayers) {
                int id = drawing.FindLayer(layer->Name);
                if (id < 0) {
                    id = drawing.AddLayer(layer->Name);
                    if (TCanvasLayer* to = drawing.FindLayerById(id)) CopySettings(*to, *layer);
                }
                handOver->MapLayer(layer->Id, id);
            }
            break;
        }
    }
    return handOver;
}

void FinishHandOver(TCanvasModel& drawing, const BuiltImport& built) {
    const TCanvasModel& model = *built.model;
    switch (built.target) {
        case ImportTarget::Layer:
            drawing.ZoomExtents();
            break;
        case ImportTarget::DxfLayer:
            drawing.ZoomExtents();
            // The layer named after the file is only made when missing, so
            // that an import of "harbour.kml" keeps its shapes.
            if (drawing.FindLayer(built.fileLayer) < 0) drawing.AddLayer(built.fileLayer);
            drawing.FCurrentLayer = drawing.FImportLayer;
            break;
        case ImportTarget::Project: {
            // The file's current layer (its last LAYER record) and view, as
            // the load leaves them.
            if (const TCanvasLayer* current = model.FindLayerById(model.FCurrentLayer)) {
                const int id = drawing.FindLayer(current->Name);
                if (id >= 0) drawing.FCurrentLayer = id;
            }
            if (built.viewChanged) {
                const viewmath::ViewRect& view = model.ChosenView();
                drawing.SetView(view.left, view.top, view.right, view.bottom);
            }
            break;
        }
    }
    // The shapes came through the store, which told the culling index.
    drawing.DrawingChanged();
}
