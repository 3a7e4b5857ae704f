// The DXF reader on arbitrary bytes: it must never crash; a file it cannot
// read leaves the drawing as it was; every shape it makes has a finite box;
// whatever it reads exports and reads back; under a small budget and a hook
// that stops it at some question, its shapes stay within the budget, the
// percentage never falls and a stop is the last the hook hears.
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/DxfReader.h"
#include "canvas/DxfTokens.h"
#include "canvas/DxfWriter.h"
#include "canvas/ImportBudget.h"
#include "canvas/ProjectFile.h"
#include "platform/Dialogs.h"

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

// The models live for the whole run: a new one paints its whole back buffer,
// which costs more than reading the input. Before each use they go back to
// the state of a new model: no shapes, the default layer alone, a fixed view,
// no block table and no import layer.
TCanvasModel& Fresh(int which) {
    static TCanvasModel models[2];
    TCanvasModel& model = models[which];
    vlm::LoadProjectText(model, "WORLD 0.000000 1000.000000 0.000000 1000.000000\n", 0);
    model.FBlocks.clear();
    model.FImportLayer = -1;
    return model;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::ScriptedDialogs* const dialogs = [] {
        auto scripted = std::make_unique<platform::ScriptedDialogs>();
        platform::ScriptedDialogs* kept = scripted.get();
        platform::SetDialogs(std::move(scripted));
        return kept;
    }();
    dialogs->messages.clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TCanvasModel& model = Fresh(0);
    model.AddLine(0, 0, 1, 1, 0);
    const size_t before = model.FShapes.size();
    const DxfImportResult r = LoadDxfBytes(model, bytes, QStringLiteral("_dxf_fuzz"));
    if (!r.read) Check(model.FShapes.size() == before);
    Check(static_cast<long long>(model.FShapes.size()) ==
          static_cast<long long>(before) + r.shapes);
    // Geometry beyond the double range gives no shape.
    for (const TPlovanShape* s : model.FShapes)
        Check(std::isfinite(s->FMinX) && std::isfinite(s->FMaxX) && std::isfinite(s->FMinY) &&
              std::isfinite(s->FMaxY));

    // The same bytes under a budget of some hundred shapes, stopped at the
    // question the first byte names (none for 0).
    {
        constexpr std::size_t kBudget = std::size_t{32} << 10;
        const int stopAt = size > 0 ? data[0] % 64 : 0;
        int asked = 0, last = 0;
        TCanvasModel& bounded = Fresh(1);
        const size_t held = bounded.FShapes.size();
        const DxfImportResult b = LoadDxfBytes(bounded, bytes, QStringLiteral("_dxf_bounded"),
                                               {kBudget, [&](int percent) {
                                                    Check(stopAt == 0 || asked < stopAt);
                                                    Check(percent >= last && percent <= 100);
                                                    last = percent;
                                                    return ++asked != stopAt;
                                                }});
        std::size_t made = 0;
        for (size_t k = held; k < bounded.FShapes.size(); ++k)
            made += ShapeBytes(*bounded.FShapes[k]);
        Check(made <= kBudget);
        if (asked == stopAt) Check(b.failure == "stopped" && !b.imported);
    }

    // Strings of the file through the text helpers.
    for (const DxfPair& p : DxfSplitPairs(bytes)) {
        Check(std::isfinite(DxfAtof(p.value)));
        (void)DxfStripMText(p.value);
    }

    // The export of what was read is read back whole: every exported entity
    // is one shape again (splines, arcs and hidden shapes are not exported).
    if (r.read) {
        TCanvasModel& back = Fresh(1);
        const DxfImportResult again =
            LoadDxfBytes(back, DxfExportText(model), QStringLiteral("_dxf_back"));
        Check(again.read);
    }
    return 0;
}
