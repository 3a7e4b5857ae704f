// ASCII DXF import into the canvas model. Every entity the reader knows
// (LINE, CIRCLE, ARC, ELLIPSE, LWPOLYLINE, POLYLINE, SPLINE, SOLID, TRACE,
// TEXT, MTEXT, POINT, and INSERT of the block's entities) becomes a shape of
// one layer, "_dxf_" + the file's name, left visible and locked. The file's
// layer table only gives that layer its pen colour.
//
// Conventions: world metres, x east, y north (the DXF x and y, seen from
// above); angles in the file are degrees (ARC, TEXT, INSERT) or radians
// (ELLIPSE parameters). Entities in object coordinates follow their
// extrusion (DxfEntities.h). Bulged polyline segments are drawn as their
// arcs, SPLINEs as their curves (DxfSpline.h); the face records of a
// polyface mesh are passed over. Texts and names are decoded as
// DxfDecodeText says; TEXT and MTEXT values lose their formatting codes
// (DxfStripMText), and stand by their alignment or attachment point.
// What is not drawn is counted by kind (DxfImportResult::notRead): kinds
// this reader does not draw (HATCH, DIMENSION, 3DFACE, ...), polygon
// meshes, paper-space entities, references to missing blocks; and so are
// entities whose geometry comes out beyond the double range (skipped).
//
// Failures: a missing file, a file that cannot be read (not a regular file,
// larger than kDxfMaxFileBytes, no permission: "DXF load failed: " + path +
// " (" + why + ")"; a FIFO is refused at once), one cut off before its
// structure closes (the message "DXF load failed: the file ends inside the
// ENTITIES section", or "... ends after the HEADER section" for a cut
// between sections; only the EOF record may be missing), one with more
// pairs than DxfMaxPairs ("DXF load failed: the file holds N code/value
// pairs, more than the M that fit beside a file of its size"), one without
// an ENTITIES section ("DXF load failed: ENTITIES section not found"), or one
// whose entities give no shape (emptied, or only kinds not read: "DXF load
// failed: the ENTITIES section holds nothing to draw" and what it held, as
// DxfNotReadSummary says) returns false and
// leaves the canvas as it was, also an earlier import of the same file.
// Messages go through the dialogs seam, one per failed import. More than
// kDxfMaxShapes shapes stop the import: the shapes made stay, the result is
// false. A stop, and shapes that would pass the budget (DxfLoadOptions), end
// it the same way; both are seen in every pass of the reading and inside one
// record (a MINSERT's cells, nested blocks, the points of a curve; a bulged
// polyline's points are counted before any is made).
// Any one thread may read into a model it alone uses (a worker builds the
// shapes apart from the drawing); messages go through the dialogs seam of
// that thread (platform::CapturedMessages).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "canvas/CanvasModel.h"
#include "canvas/DxfEntities.h"

inline constexpr long long kDxfMaxShapes = 10'000'000;

// The reader keeps the whole file and, beside it, every (code, value) pair of
// it: a 24-byte record for what is most often 8 to 12 bytes of file, about
// 2.5 bytes held per byte read. The file is capped for that, within the 1 GiB
// that a drawing's load may take: 1 + 2.5 = 7 / 2. Pairs can be as short as
// two bytes (12 held per byte read), so the pairs are counted before any is
// kept, and a file with more than DxfMaxPairs is refused: the file and its
// pairs never take more than kDxfMemoryBytes.
inline constexpr std::size_t kDxfMemoryBytes = std::size_t{1} << 30;
inline constexpr std::size_t kDxfMaxFileBytes = kDxfMemoryBytes / 7 * 2;

// The most pairs a file of `fileBytes` may hold: those whose records fit in
// what kDxfMemoryBytes leaves beside the file.
std::size_t DxfMaxPairs(std::size_t fileBytes);

struct DxfImportResult {
    bool imported = false;  // at least one shape was made (and the limit not hit)
    bool read = false;      // the entities gave a shape (the view then zoomed to the extents)
    long long shapes = 0;   // shapes made
    long long skipped = 0;  // entities left out for values beyond the double range
    DxfNotRead notRead;     // entities not drawn, by kind (DxfEntityReader::NotRead)
    // Why the reading ended early: the text of what it threw ("out of
    // memory" for std::bad_alloc), "stopped" when the progress hook ended
    // it, ImportBudgetError of the budget when the shapes would pass it;
    // empty otherwise.
    std::string failure;
};

// " (n entities not read: 2 HATCH, 1 DIMENSION, 1 beyond the number range)",
// or "" when every entity was drawn.
std::string DxfNotReadSummary(const DxfImportResult& result);

// How an import may run: the memory its shapes may take (ImportBudget.h;
// SIZE_MAX for no bound), and a hook told the percentage done every so
// often through all passes of the reading, the file's own read included:
// false from it ends the reading (the shapes made so far stay, the result is
// not imported).
struct DxfLoadOptions {
    std::size_t budgetBytes = SIZE_MAX;
    std::function<bool(int percent)> onProgress;
};

// Reads the file by its UTF-8 path. The import layer is cleared (or created)
// and the model's block table replaced by this file's blocks only after the
// file was read and its entities found to give a shape; the view then zooms
// to the extents of the drawing and the canvas is redrawn. The block table
// and the import layer id are the model's (FindBlock, GetImportLayer).
DxfImportResult LoadDxfFile(TCanvasModel& model, const QString& fileName,
                            const DxfLoadOptions& options = {});

// The same from bytes in memory, into the layer `layerName`.
DxfImportResult LoadDxfBytes(TCanvasModel& model, std::string_view bytes, const QString& layerName,
                             const DxfLoadOptions& options = {});
