#include "canvas/DxfReader.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>

#include "canvas/DxfEntities.h"
#include "canvas/DxfImportWatch.h"
#include "canvas/DxfTokens.h"
#include "platform/Dialogs.h"
#include "platform/TextFiles.h"
#include "platform/WorkerJob.h"

Q_LOGGING_CATEGORY(lcDxf, "phx.canvas.dxf", QtWarningMsg)

namespace {

// The percentage each pass of a reading ends at, by the time the passes
// take on a large file of mixed entities: the file read, its pairs counted
// and split, its structure checked (cut, sections, encoding, blocks), the
// trial for a first shape; the entities then take the rest.
constexpr int kReadTo = 4, kCountTo = 8, kSplitTo = 20, kCheckTo = 25, kTrialTo = 30;

// Index of the pair after (0 SECTION)(2 name), or npos.
size_t FindSection(const std::vector<DxfPair>& pairs, std::string_view name,
                   DxfImportWatch& watch) {
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        watch.Work();
        if (pairs[i].code == 0 && pairs[i].value == "SECTION" && pairs[i + 1].code == 2 &&
            pairs[i + 1].value == name)
            return i + 2;
    }
    return std::string_view::npos;
}

// Where a cut-off file ends: inside a section, or after one but before the
// next section or the EOF record. A file that ends right after an ENDSEC has
// lost at most its EOF record and counts as whole, as does one without any
// section (it is no drawing, which the ENTITIES check says).
struct DxfCut {
    std::string_view section;  // the section it ends inside or after
    bool inside = false;
};
std::optional<DxfCut> CutOffAt(const std::vector<DxfPair>& pairs, DxfImportWatch& watch) {
    std::optional<DxfCut> cut;
    bool closedLast = false;  // the last record is an ENDSEC
    for (size_t i = 0; i < pairs.size(); ++i) {
        watch.Work();
        if (pairs[i].code != 0) continue;
        const std::string_view type = pairs[i].value;
        if (type == "EOF") return std::nullopt;
        closedLast = type == "ENDSEC" && cut && cut->inside;
        if (closedLast) cut->inside = false;
        if (type == "SECTION")
            cut = DxfCut{i + 1 < pairs.size() && pairs[i + 1].code == 2 ? pairs[i + 1].value : "",
                         true};
    }
    if (closedLast) return std::nullopt;
    return cut;
}

// The index of the next (0, type) pair at or after `at`.
size_t NextRecord(const std::vector<DxfPair>& pairs, size_t at) {
    while (at < pairs.size() && pairs[at].code != 0) ++at;
    return at;
}

void ReadLayerTable(TCanvasModel& model, const std::vector<DxfPair>& pairs, DxfEncoding encoding,
                    DxfImportWatch& watch) {
    size_t at = FindSection(pairs, "TABLES", watch);
    if (at == std::string_view::npos) return;
    for (at = NextRecord(pairs, at); at < pairs.size() && pairs[at].value != "ENDSEC";) {
        const size_t end = NextRecord(pairs, at + 1);
        watch.Work(end - at);
        if (pairs[at].value == "LAYER") {
            std::string name;
            int index = 7;
            for (size_t k = at + 1; k < end; ++k) {
                if (pairs[k].code == 2) name = DxfDecodeText(pairs[k].value, encoding);
                if (pairs[k].code == 62) index = DxfAtoi(pairs[k].value);
            }
            TCanvasLayer* layer = model.FindLayerById(model.FImportLayer);
            if (!name.empty() && layer && AciToColor(index) >= 0)
                layer->PenColor = AciToColor(index);
        }
        at = end;
    }
}

// The BLOCKS section: each block's entity records for the INSERTs, and the
// model's table of the blocks.
struct FileBlocks {
    DxfBlockIndex index;
    std::vector<std::unique_ptr<TDxfBlock>> table;
};

FileBlocks ReadBlocks(const std::vector<DxfPair>& pairs, DxfEncoding encoding,
                      DxfImportWatch& watch) {
    FileBlocks blocks;
    size_t at = FindSection(pairs, "BLOCKS", watch);
    if (at == std::string_view::npos) return blocks;
    std::optional<DxfBlockIndex::Block> current;
    size_t entities = 0;
    for (at = NextRecord(pairs, at); at < pairs.size() && pairs[at].value != "ENDSEC";) {
        const size_t end = NextRecord(pairs, at + 1);
        watch.Work(end - at);
        const std::string_view type = pairs[at].value;
        if (type == "BLOCK") {
            // A block left without its ENDBLK is dropped.
            current.emplace();
            current->begin = end;
            entities = 0;
            for (size_t k = at + 1; k < end; ++k) {
                const DxfPair& p = pairs[k];
                if (p.code == 2) current->name = DxfDecodeText(p.value, encoding);
                if (p.code == 10) current->baseX = DxfAtof(p.value);
                if (p.code == 20) current->baseY = DxfAtof(p.value);
            }
        } else if (type == "ENDBLK" && current) {
            current->end = at;
            auto block = std::make_unique<TDxfBlock>();
            block->Name = QString::fromStdString(current->name);
            block->BaseX = current->baseX;
            block->BaseY = current->baseY;
            block->Entities = entities;
            blocks.table.push_back(std::move(block));
            blocks.index.Add(std::move(*current));
            current.reset();
        } else if (type != "VERTEX" && type != "SEQEND") {
            ++entities;
        }
        at = end;
    }
    return blocks;
}

// Whether the ENTITIES section gives at least one shape: read into a scratch
// model up to the first shape made, under a copy of the watch (its shape is
// not the drawing's). When it gives none, `notRead` says what the section
// held.
bool GivesAShape(const std::vector<DxfPair>& pairs, size_t entities, DxfEncoding encoding,
                 const DxfBlockIndex& blocks, DxfImportWatch watch, DxfImportResult& notRead) {
    TCanvasModel scratch;
    scratch.FImportLayer = scratch.AddLayer(QStringLiteral("_dxf_"));
    DxfEntityReader reader(scratch, encoding, 1, &blocks, &watch);
    size_t at = NextRecord(pairs, entities);
    while (at < pairs.size() && pairs[at].value != "ENDSEC" && !reader.LimitReached()) {
        at = reader.Read(pairs, at);
        watch.At(at - entities);
    }
    notRead.notRead = reader.NotRead();
    notRead.skipped = reader.Skipped();
    return reader.Count() > 0;
}

// The ENTITIES section into the model. A stop or the budget ends it early:
// the shapes made stay and `result` says why.
void ReadEntities(DxfEntityReader& reader, const std::vector<DxfPair>& pairs, size_t entities,
                  DxfImportWatch& watch, DxfImportResult& result) {
    try {
        size_t at = NextRecord(pairs, entities);
        while (at < pairs.size() && pairs[at].value != "ENDSEC" && !reader.LimitReached()) {
            at = reader.Read(pairs, at);
            watch.At(at - entities);
        }
    } catch (...) {
        result.failure = platform::CurrentFailure();
    }
    result.shapes = reader.Count();
    result.skipped = reader.Skipped();
    result.notRead = reader.NotRead();
}

void TraceLine(const TCanvasModel& model, std::string_view layerName) {
    if (!lcDxf().isDebugEnabled()) return;
    const TCanvasLayer* layer = model.FindLayerById(model.FImportLayer);
    auto flag = [&](std::uint8_t v) { return layer ? (v ? "Y" : "N") : "NULL"; };
    qCDebug(lcDxf).noquote() << "DXF LINE: layer='" +
                                    QString::fromUtf8(layerName.data(), int(layerName.size())) +
                                    "' lid=" + QString::number(model.FImportLayer) +
                                    " visible=" + flag(layer ? layer->Visible : 0) +
                                    " locked=" + flag(layer ? layer->Locked : 0);
}

}  // namespace

std::string DxfNotReadSummary(const DxfImportResult& result) {
    long long total = result.skipped;
    for (const auto& [kind, count] : result.notRead) total += count;
    if (total == 0) return {};
    std::string out = " (" + std::to_string(total) + " entities not read: ";
    bool first = true;
    for (const auto& [kind, count] : result.notRead) {
        out += (first ? "" : ", ") + std::to_string(count) + " " + kind;
        first = false;
    }
    if (result.skipped > 0)
        out += (first ? "" : ", ") + std::to_string(result.skipped) + " beyond the number range";
    return out + ")";
}

std::size_t DxfMaxPairs(std::size_t fileBytes) {
    return fileBytes < kDxfMemoryBytes ? (kDxfMemoryBytes - fileBytes) / sizeof(DxfPair) : 0;
}

namespace {

DxfImportResult ReadDxf(TCanvasModel& model, std::string_view bytes, const QString& layerName,
                        DxfImportWatch& watch) {
    DxfImportResult result;
    try {
        watch.Pass(kReadTo, kCountTo, bytes.size());
        const std::size_t count = DxfPairCount(bytes, [&](std::size_t done) { watch.At(done); });
        const std::size_t most = DxfMaxPairs(bytes.size());
        if (count > most) {
            platform::ShowMessage(
                QStringLiteral("DXF load failed: the file holds %1 code/value pairs, "
                               "more than the %2 that fit beside a file of its size")
                    .arg(count)
                    .arg(most));
            return result;
        }
        watch.Pass(kCountTo, kSplitTo, bytes.size());
        const std::vector<DxfPair> pairs =
            DxfSplitPairs(bytes, count, [&](std::size_t done) { watch.At(done); });
        watch.Pass(kSplitTo, kCheckTo, pairs.size());
        // A file cut off before its structure closes would import only what
        // precedes the cut.
        if (const auto cut = CutOffAt(pairs, watch)) {
            const QString section =
                QString::fromUtf8(cut->section.data(), int(cut->section.size()));
            platform::ShowMessage(
                QStringLiteral("DXF load failed: the file ends %1 the %2 section")
                    .arg(cut->inside ? "inside" : "after",
                         section.isEmpty() ? QStringLiteral("unnamed") : section));
            return result;
        }
        const size_t entities = FindSection(pairs, "ENTITIES", watch);
        if (entities == std::string_view::npos) {
            platform::ShowMessage(QStringLiteral("DXF load failed: ENTITIES section not found"));
            return result;
        }
        const DxfEncoding encoding =
            DxfDetectEncoding(bytes, pairs, [&](std::size_t) { watch.Ask(); });
        FileBlocks blocks = ReadBlocks(pairs, encoding, watch);
        // An emptied drawing, or one of kinds this reader does not draw,
        // would only wipe an earlier import of the file.
        watch.Pass(kCheckTo, kTrialTo, pairs.size() - entities);
        DxfImportResult held;
        if (!GivesAShape(pairs, entities, encoding, blocks.index, watch, held)) {
            platform::ShowMessage("DXF load failed: the ENTITIES section holds nothing to draw" +
                                  DxfNotReadSummary(held));
            return result;
        }

        // The file is good: only now is an earlier import of it replaced.
        const int existing = model.FindLayer(layerName);
        if (existing >= 0) model.ClearLayer(existing);
        model.FImportLayer = model.AddLayer(layerName);
        if (TCanvasLayer* layer = model.FindLayerById(model.FImportLayer)) {
            layer->Visible = 1;
            layer->Locked = 1;
        }
        result.read = true;

        watch.Pass(kTrialTo, 100, pairs.size() - entities);
        ReadLayerTable(model, pairs, encoding, watch);
        // One block table per import: a block of an earlier file never
        // stands in for this file's block of the same name.
        model.FBlocks = std::move(blocks.table);

        DxfEntityReader reader(model, encoding, kDxfMaxShapes, &blocks.index, &watch);
        reader.onLine = [&model](std::string_view layer) { TraceLine(model, layer); };
        ReadEntities(reader, pairs, entities, watch, result);
        result.imported = result.shapes >= 1 && !reader.LimitReached() && result.failure.empty();
        if (!result.failure.empty()) return result;
    } catch (...) {
        // Out of memory on a damaged file, a stop, the budget: the shapes
        // made so far stay.
        result.imported = false;
        result.failure = platform::CurrentFailure();
        return result;
    }
    model.ZoomExtents();
    model.Redraw();
    return result;
}

}  // namespace

DxfImportResult LoadDxfBytes(TCanvasModel& model, std::string_view bytes, const QString& layerName,
                             const DxfLoadOptions& options) {
    DxfImportWatch watch(options.budgetBytes, options.onProgress);
    return ReadDxf(model, bytes, layerName, watch);
}

DxfImportResult LoadDxfFile(TCanvasModel& model, const QString& fileName,
                            const DxfLoadOptions& options) {
    DxfImportWatch watch(options.budgetBytes, options.onProgress);
    std::string bytes;
    const std::string path = fileName.toStdString();
    platform::FileReadResult read;
    try {
        // The size found now gives the read its share of the percentage; the
        // read itself holds to the file as it finds it.
        watch.Pass(0, kReadTo,
                   static_cast<std::size_t>(std::max<qint64>(QFileInfo(fileName).size(), 0)));
        read = platform::ReadRegularFile(path, bytes, kDxfMaxFileBytes, [&](std::size_t done) {
            // The stop goes on once the reader has closed the file.
            try {
                watch.At(done);
            } catch (const platform::WorkStopped&) {
                return false;
            }
            return true;
        });
        if (read.status == platform::FileReadStatus::Stopped) throw platform::WorkStopped{};
    } catch (...) {
        DxfImportResult ended;
        ended.failure = platform::CurrentFailure();
        return ended;
    }
    if (read.status == platform::FileReadStatus::Missing) return {};
    if (!read.ok()) {
        platform::ShowMessage("DXF load failed: " + platform::FileReadProblem(path, read));
        return {};
    }
    return ReadDxf(model, bytes, QStringLiteral("_dxf_") + QFileInfo(fileName).fileName(), watch);
}
