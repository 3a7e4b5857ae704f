/*
 * Keeps the drawing's shapes in drawing order, with an id index split into a dense vector for ids
 * handed out in sequence and a hash map for far-off or negative ids, per-layer tallies of count
 * and shared colour and width, and the run index used for culling. Every add goes through Push or
 * AppendBuilt, which index and count the shape. Every delete unindexes and uncounts, tells the
 * culling index the first position that moved, then hands the shapes to Discard. Discard parks
 * them in FGraveyard while HoldDeletions calls outnumber ReleaseDeletions calls, and frees them
 * otherwise.
 */
#include "canvas/ShapeStore.h"

#include <algorithm>
#include <new>

#include "canvas/ShapeDisposal.h"
#include "platform/VclText.h"

namespace {

// Name that the constructor creates first, so it gets layer id 0, and that ResolveLayer falls back
// on.
const QString kDefaultLayer = QStringLiteral("Default");

}  // namespace

TShapeStore::TShapeStore() {
    AddLayer(kDefaultLayer);
    FFonts.push_back(TCanvasFont{QStringLiteral("Arial"), 10, 0, 0});
}

// FShapes are discarded first, so while deletions are held they join the graveyard; the graveyard
// is then disposed, so both end up freed whatever the hold count.
TShapeStore::~TShapeStore() {
    Discard(FShapes);
    DisposeShapes(FGraveyard);
}

// While held, the pointers move into FGraveyard and `doomed` is cleared, so the caller keeps no
// pointer to a shape it no longer owns.
void TShapeStore::Discard(std::vector<TPlovanShape*>& doomed) {
    if (FDeletionHolds > 0) {
        FGraveyard.insert(FGraveyard.end(), doomed.begin(), doomed.end());
        doomed.clear();
        return;
    }
    DisposeShapes(doomed);
}

// A single shape is deleted right here rather than passed to DisposeShapes.
void TShapeStore::Discard(TPlovanShape* doomed) {
    if (FDeletionHolds > 0)
        FGraveyard.push_back(doomed);
    else
        delete doomed;
}

// Callers have already unindexed and uncounted `shape`, so even when gathering it fails it can no
// longer be found in the drawing.
void TShapeStore::Doom(std::vector<TPlovanShape*>& gone, TPlovanShape* shape) {
    try {
        gone.push_back(shape);
    } catch (const std::bad_alloc&) {
        // No room to gather it: freed now, or, while a copy may still read
        // it, never.
        if (FDeletionHolds == 0) delete shape;
    }
}

void TShapeStore::HoldDeletions() { ++FDeletionHolds; }

// Extra releases leave the count at 0; only the release that takes it from 1 to 0 frees the
// graveyard.
void TShapeStore::ReleaseDeletions() {
    if (FDeletionHolds > 0 && --FDeletionHolds == 0) DisposeShapes(FGraveyard);
}

// Both id tables and the tallies are cleared along with the list, so the invariants hold for the
// empty store; FNextShapeId is left alone so later ids do not repeat.
std::vector<TPlovanShape*> TShapeStore::TakeAll() {
    std::vector<TPlovanShape*> shapes;
    shapes.swap(FShapes);
    FIdIndex.clear();
    FIdOverflow.clear();
    FLayerShapes.clear();
    FShapeCount = 0;
    FCulling.MarkStale();
    return shapes;
}

// ---- Layers ----

int TShapeStore::AddLayer(const QString& name) {
    // A duplicate name returns the existing record's id; FNextLayerId advances only when a record
    // is made.
    int id = FindLayer(name);
    if (id < 0) {
        auto layer = std::make_unique<TCanvasLayer>();
        layer->Id = FNextLayerId++;
        layer->Name = name;
        id = layer->Id;
        FLayers.push_back(std::move(layer));
    }
    CurrentLayer = id;
    return id;
}

int TShapeStore::FindLayer(const QString& name) const {
    for (const auto& layer : FLayers)
        if (layer->Name == name) return layer->Id;
    return -1;
}

// The fast path checks the record's Id before trusting the index; otherwise the linear scan finds
// the id, and it returns null when no record has it.
TCanvasLayer* TShapeStore::FindLayerById(int id) const {
    // Layers are numbered in creation order, so the id is usually the index.
    if (id >= 0 && static_cast<std::size_t>(id) < FLayers.size() && FLayers[id]->Id == id)
        return FLayers[id].get();
    for (const auto& layer : FLayers)
        if (layer->Id == id) return layer.get();
    return nullptr;
}

TCanvasLayer& TShapeStore::ResolveLayer(int id) {
    if (TCanvasLayer* layer = FindLayerById(id)) return *layer;
    // AddLayer returns the id of a record it found or just pushed, so the dereference is of a real
    // layer; as a side effect "Default" becomes CurrentLayer.
    return *FindLayerById(AddLayer(kDefaultLayer));
}

// ---- Id index ----

void TShapeStore::Index(TPlovanShape* shape) {
    const std::int32_t id = shape->FId;
    // Negative ids skip this block and go to FIdOverflow. Example: with a table of 1000, id 2500
    // is within 2*1000+4096 = 6096, so the table grows to max(2501, 1500) = 2501; id 7000 goes to
    // the map.
    if (id >= 0) {
        const auto u = static_cast<std::size_t>(id);
        if (u < FIdIndex.size()) {
            FIdIndex[u] = shape;
            return;
        }
        // Ids are handed out in sequence, so the dense table grows with the
        // drawing; a far-off id (from outside) goes to the hashed table.
        if (u <= 2 * FIdIndex.size() + 4096) {
            GrowIdIndex(std::max(u + 1, FIdIndex.size() + FIdIndex.size() / 2));
            FIdIndex[u] = shape;
            return;
        }
    }
    FIdOverflow[id] = shape;
}

// Requests that do not enlarge the table are ignored.
void TShapeStore::GrowIdIndex(std::size_t size) {
    if (size <= FIdIndex.size()) return;
    FIdIndex.resize(size, nullptr);
    // Far-off ids the table now covers move in: a lookup of an id below its
    // size reads the table alone.
    for (auto it = FIdOverflow.begin(); it != FIdOverflow.end();) {
        // Moving entries keeps FindShape's rule that an id below the table size is looked up in
        // the table alone, never in the map.
        if (it->first >= 0 && static_cast<std::size_t>(it->first) < FIdIndex.size()) {
            FIdIndex[static_cast<std::size_t>(it->first)] = it->second;
            it = FIdOverflow.erase(it);
        } else {
            ++it;
        }
    }
}

void TShapeStore::Unindex(const TPlovanShape* shape) { Unindex(shape->FId, shape); }

void TShapeStore::Unindex(std::int32_t id, const TPlovanShape* shape) {
    // Each id is looked up in only one of the two tables, the same one Index and FindShape use for
    // it.
    if (id >= 0 && static_cast<std::size_t>(id) < FIdIndex.size()) {
        // An entry is cleared only while it still points at this shape, so another shape now
        // holding the id keeps its entry.
        if (FIdIndex[static_cast<std::size_t>(id)] == shape)
            FIdIndex[static_cast<std::size_t>(id)] = nullptr;
        return;
    }
    auto it = FIdOverflow.find(id);
    if (it != FIdOverflow.end() && it->second == shape) FIdOverflow.erase(it);
}

TPlovanShape* TShapeStore::FindShape(int id) const {
    // An empty slot means no shape, without looking in the overflow map.
    if (id >= 0 && static_cast<std::size_t>(id) < FIdIndex.size())
        return FIdIndex[static_cast<std::size_t>(id)];
    if (FIdOverflow.empty()) return nullptr;
    auto it = FIdOverflow.find(id);
    return it == FIdOverflow.end() ? nullptr : it->second;
}

int TShapeStore::PositionOf(const TPlovanShape* shape) const {
    // Linear scan from the top of the drawing down, so shapes near the top are found soonest.
    for (std::size_t i = FShapes.size(); i-- > 0;)
        if (FShapes[i] == shape) return static_cast<int>(i);
    return -1;
}

// ---- Adding and deleting ----

// ---- Layer tallies ----

namespace {

// One more shape in a layer's tally: the colour and width stay while every
// shape has them.
void AddToTally(TLayerShapes& t, const TPlovanShape& shape) {
    // The first shape sets the colour and width. A later shape that differs clears them, and once
    // cleared they stay cleared. Example: red width 1, then red width 2 gives colour red and no
    // width.
    if (t.count++ == 0) {
        t.colour = shape.FColor;
        t.width = shape.FWidth;
        return;
    }
    if (t.colour != shape.FColor) t.colour.reset();
    if (t.width != shape.FWidth) t.width.reset();
}

}  // namespace

void TShapeStore::Count(const TPlovanShape& shape) {
    AddToTally(FLayerShapes[shape.FLayerId], shape);
}

void TShapeStore::Uncount(const TPlovanShape& shape) {
    auto it = FLayerShapes.find(shape.FLayerId);
    // Only the count drops. Colour and width are kept, so a layer can report no shared value after
    // the odd shape has gone, until RecountLayers runs. The entry is erased at zero, and
    // LayerShapesOf then returns null.
    if (it != FLayerShapes.end() && --it->second.count <= 0) FLayerShapes.erase(it);
}

const TLayerShapes* TShapeStore::LayerShapesOf(int layerId) const {
    auto it = FLayerShapes.find(layerId);
    return it == FLayerShapes.end() ? nullptr : &it->second;
}

bool TShapeStore::SetLayerShapesColour(int layerId, TColor colour) {
    auto it = FLayerShapes.find(layerId);
    // The early return covers both a layer with no shapes and one whose shapes already all share
    // the colour. Colour does not touch boxes, so the culling index is not marked.
    if (it == FLayerShapes.end() || it->second.colour == colour) return false;
    for (TPlovanShape* s : FShapes)
        if (s->FLayerId == layerId) s->FColor = colour;
    it->second.colour = colour;
    return true;
}

bool TShapeStore::SetLayerShapesWidth(int layerId, std::int32_t width) {
    auto it = FLayerShapes.find(layerId);
    if (it == FLayerShapes.end() || it->second.width == width) return false;
    for (TPlovanShape* s : FShapes)
        if (s->FLayerId == layerId) s->FWidth = width;
    it->second.width = width;
    // The widest pen sets the hit reach of ForEachRangeNear, and NoteWidth only ever raises it.
    FCulling.NoteWidth(width);
    return true;
}

void TShapeStore::SetShapeColour(TPlovanShape& shape, TColor colour) {
    shape.FColor = colour;
    auto it = FLayerShapes.find(shape.FLayerId);
    // Only a shape the store holds under its id changes a tally; a shape outside the store just
    // takes the colour.
    if (it == FLayerShapes.end() || FindShape(shape.FId) != &shape) return;
    TLayerShapes& t = it->second;
    // With one shape, that shape is the whole layer, so its colour becomes the shared one. An
    // equal colour leaves the tally as it is, and a different one clears it.
    if (t.count == 1)
        t.colour = colour;
    else if (t.colour != colour)
        t.colour.reset();
}

void TShapeStore::SetShapeWidth(TPlovanShape& shape, std::int32_t width) {
    shape.FWidth = width;
    // Noted for every shape, stored or not, since only a larger maximum can result.
    FCulling.NoteWidth(width);
    auto it = FLayerShapes.find(shape.FLayerId);
    if (it == FLayerShapes.end() || FindShape(shape.FId) != &shape) return;
    TLayerShapes& t = it->second;
    if (t.count == 1)
        t.width = width;
    else if (t.width != width)
        t.width.reset();
}

void TShapeStore::SetShapeLayer(TPlovanShape& shape, std::int32_t layerId) {
    // The shape moves from its old layer's tally to the new one's only when it is the stored shape
    // for its id.
    const bool stored = FindShape(shape.FId) == &shape;
    if (stored) Uncount(shape);
    shape.FLayerId = layerId;
    if (stored) Count(shape);
}

void TShapeStore::RecountLayers() {
    FLayerShapes.clear();
    for (const TPlovanShape* s : FShapes) Count(*s);
}

void TShapeStore::Push(TPlovanShape* shape) {
    // The culling index takes the appended shape in at its next refresh.
    FShapes.push_back(shape);
    Index(shape);
    Count(*shape);
    // Kept equal to the list length after every change of the list.
    FShapeCount = static_cast<std::int32_t>(FShapes.size());
}

int TShapeStore::AddNew(std::unique_ptr<TPlovanShape> shape) {
    // Any FId the shape already held is overwritten.
    shape->FId = FNextShapeId++;
    TPlovanShape* s = shape.release();
    Push(s);
    return s->FId;
}

int TShapeStore::Append(std::unique_ptr<TPlovanShape> shape) {
    if (!shape) return -1;
    // Example: with FNextShapeId 10, a shape with a free FId 25 keeps it and the next id becomes
    // 26. With FId 0, or 25 already taken, it gets 10.
    if (shape->FId <= 0 || FindShape(shape->FId)) {
        shape->FId = FNextShapeId++;
    } else if (shape->FId >= FNextShapeId) {
        FNextShapeId = shape->FId + 1;  // keep later ids unique
    }
    TPlovanShape* s = shape.release();
    Push(s);
    return s->FId;
}

void TShapeStore::TallyShape(LayerTallies& tallies, const TPlovanShape& shape) {
    // Linear search, so each layer appears once, in the order its first shape was tallied.
    auto it = std::find_if(tallies.begin(), tallies.end(),
                           [&](const auto& t) { return t.first == shape.FLayerId; });
    if (it == tallies.end()) it = tallies.emplace(tallies.end(), shape.FLayerId, TLayerShapes{});
    AddToTally(it->second, shape);
}

void TShapeStore::AppendBuilt(const std::vector<TPlovanShape*>& shapes,
                              const LayerTallies& tallies) {
    if (shapes.empty()) return;
    // The shapes are assumed to hold the ids first, first+1, and so on; the dense copy below
    // places them by position, not by reading FId.
    const std::int32_t first = FNextShapeId;
    const std::size_t count = shapes.size();
    // Everything that takes memory first, while nothing has changed: the
    // list's room, the id table's rows and the tallies' entries.
    if (FShapes.capacity() < FShapes.size() + count)
        FShapes.reserve(std::max(FShapes.size() + count, 2 * FShapes.capacity()));
    // Ids in sequence go to the dense table as Index would put them there
    // one by one; a run starting far off goes through Index itself.
    const bool dense = first >= 0 && static_cast<std::size_t>(first) <= 2 * FIdIndex.size() + 4096;
    // Uses the same near-enough test as Index, so ids land in the table they would have reached
    // one at a time.
    if (dense) {
        const std::size_t last = static_cast<std::size_t>(first) + count - 1;
        if (last >= FIdIndex.size())
            GrowIdIndex(std::max(last + 1, FIdIndex.size() + FIdIndex.size() / 2));
    }
    std::vector<std::int32_t> added;  // tally entries made here, gone again on failure
    std::size_t indexed = 0;
    // Only this block can throw after the reserve and the growth. Afterwards the insert fits the
    // reserved room, and every tally key already exists, so the second phase allocates nothing.
    try {
        added.reserve(tallies.size());
        for (const auto& [layer, tally] : tallies)
            if (FLayerShapes.try_emplace(layer).second) added.push_back(layer);
        if (dense) {
            std::copy(shapes.begin(), shapes.end(),
                      FIdIndex.begin() + static_cast<std::ptrdiff_t>(first));
            indexed = count;
        } else {
            for (; indexed < count; ++indexed) Index(shapes[indexed]);
        }
    } catch (...) {
        // Rolls back exactly the entries made here; the grown table is left holding nulls.
        for (std::size_t i = 0; i < indexed; ++i) Unindex(shapes[i]);
        for (const std::int32_t layer : added) FLayerShapes.erase(layer);
        throw;
    }
    FShapes.insert(FShapes.end(), shapes.begin(), shapes.end());
    for (const auto& [layer, tally] : tallies) {
        TLayerShapes& t = FLayerShapes[layer];
        // A zero count means the entry was just made by try_emplace, so the built tally is taken
        // whole.
        if (t.count == 0) {
            t = tally;
            continue;
        }
        // As Count would have left it after each of the shapes in turn.
        t.count += tally.count;
        if (t.colour != tally.colour) t.colour.reset();
        if (t.width != tally.width) t.width.reset();
    }
    // Ids advance past the whole batch, as AddNew would have done one shape at a time.
    FNextShapeId = first + static_cast<std::int32_t>(count);
    FShapeCount = static_cast<std::int32_t>(FShapes.size());
}

void TShapeStore::ReserveShapes(std::size_t count) {
    FShapes.reserve(FShapes.size() + count);
    // The id table is reserved only when the next id would go to the dense table under Index's
    // rule.
    if (FNextShapeId >= 0 && static_cast<std::size_t>(FNextShapeId) <= 2 * FIdIndex.size() + 4096)
        FIdIndex.reserve(static_cast<std::size_t>(FNextShapeId) + count);
}

bool TShapeStore::Delete(int id) {
    TPlovanShape* s = FindShape(id);
    if (!s) return false;
    const int pos = PositionOf(s);
    if (pos >= 0) {
        FShapes.erase(FShapes.begin() + pos);
        // Every shape above `pos` moved down one place, so runs from there on are out of date.
        FCulling.MarkChangedFrom(static_cast<std::size_t>(pos));
        Uncount(*s);
    }
    Unindex(s);
    // Discarded only after it has left the list and the id index.
    Discard(s);
    FShapeCount = static_cast<std::int32_t>(FShapes.size());
    return true;
}

bool TShapeStore::DeleteWhere(const std::function<bool(const TPlovanShape&)>& doomed) {
    std::size_t kept = 0;
    std::vector<TPlovanShape*> gone;
    // Stable compaction: survivors are copied down to `kept` in order, and the culling index is
    // marked once, from the first doomed position.
    for (std::size_t i = 0; i < FShapes.size(); ++i) {
        TPlovanShape* s = FShapes[i];
        if (doomed(*s)) {
            if (gone.empty()) FCulling.MarkChangedFrom(i);
            Uncount(*s);
            Unindex(s);
            Doom(gone, s);
        } else {
            FShapes[kept++] = s;
        }
    }
    FShapes.resize(kept);
    FShapeCount = static_cast<std::int32_t>(FShapes.size());
    const bool any = !gone.empty();
    Discard(gone);
    return any;
}

bool TShapeStore::DeleteLayerShapes(int layerId) {
    const TLayerShapes* tally = LayerShapesOf(layerId);
    if (!tally) return false;
    // The layer's shapes with their places and ids, from the top of the
    // drawing down to the lowest of them (the vessel and the newest track lie
    // at the top), each shape read once: a layer of a million shapes costs
    // one pass over them. Everything that takes memory comes first.
    struct Doomed {
        std::size_t at;
        TPlovanShape* shape;
        std::int32_t id;
    };
    // The tally's count is exact, so the scan can stop at the lowest shape of the layer instead of
    // reaching the bottom.
    const auto count = static_cast<std::size_t>(tally->count);
    std::vector<Doomed> doomed;
    std::vector<TPlovanShape*> gone;
    // Memory is taken before any change, so the pushes below cannot throw partway through.
    doomed.reserve(count);
    gone.reserve(count);
    for (std::size_t i = FShapes.size(); i-- > 0 && doomed.size() < count;) {
        TPlovanShape* s = FShapes[i];
        if (s->FLayerId == layerId) doomed.push_back({i, s, s->FId});
    }
    // The others close up over them, in drawing order.
    const std::size_t lowest = doomed.empty() ? FShapes.size() : doomed.back().at;
    std::size_t kept = lowest;
    // Walks the doomed shapes from lowest to highest and copies the shapes between each pair down
    // to `kept`. Example: size 10, doomed at 7 and 4: 5 and 6 move to 4 and 5, then 8 and 9 move
    // to 6 and 7, and the list is resized to 8.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        const std::size_t next = it + 1 != doomed.rend() ? (it + 1)->at : FShapes.size();
        for (std::size_t i = it->at + 1; i < next; ++i) FShapes[kept++] = FShapes[i];
        // Uses the id gathered during the scan, so the shape is not read again.
        Unindex(it->id, it->shape);
        gone.push_back(it->shape);
    }
    FShapes.resize(kept);
    Discard(gone);
    // The scan found every shape of the layer, so its tally entry goes.
    FLayerShapes.erase(layerId);
    FCulling.MarkChangedFrom(lowest);
    FShapeCount = static_cast<std::int32_t>(FShapes.size());
    return true;
}

void TShapeStore::DeleteAll() {
    std::vector<TPlovanShape*> gone = TakeAll();
    Discard(gone);
}

void TShapeStore::RestartShapeIds() {
    // Only with an empty list, so no id can be given to two shapes.
    if (FShapes.empty()) FNextShapeId = 1;
}

void TShapeStore::DeleteAllShapesAndLayers() {
    DeleteAll();
    // No layer is left, not even "Default"; the next ResolveLayer makes it again with id 0.
    FLayers.clear();
    FNextLayerId = 0;
    FNextShapeId = 1;
}

bool TShapeStore::BringToFront(int id) {
    TPlovanShape* s = FindShape(id);
    const int pos = s ? PositionOf(s) : -1;
    if (pos < 0) return false;
    // Example, pos 3: [a,b,c,S,d,e] becomes [a,b,c,d,e,S]; nothing below pos moves.
    std::rotate(FShapes.begin() + pos, FShapes.begin() + pos + 1, FShapes.end());
    FCulling.MarkChangedFrom(static_cast<std::size_t>(pos));
    return true;
}

bool TShapeStore::SendToBack(int id) {
    TPlovanShape* s = FindShape(id);
    const int pos = s ? PositionOf(s) : -1;
    if (pos < 0) return false;
    // Every position up to `pos` shifts, starting at 0.
    std::rotate(FShapes.begin(), FShapes.begin() + pos, FShapes.begin() + pos + 1);
    FCulling.MarkStale();  // from the bottom up
    return true;
}

// The copies are built before anything is assigned, so a failed allocation leaves this store's
// tables as they were.
void TShapeStore::CopyTables(const TShapeStore& from) {
    std::vector<std::unique_ptr<TCanvasLayer>> layers;
    layers.reserve(from.FLayers.size());
    for (const auto& layer : from.FLayers) layers.push_back(std::make_unique<TCanvasLayer>(*layer));
    std::vector<TCanvasFont> fonts = from.FFonts;
    FLayers = std::move(layers);
    FNextLayerId = from.FNextLayerId;
    CurrentLayer = from.CurrentLayer;
    FFonts = std::move(fonts);
    FCurrentFont = from.FCurrentFont;
}

// ---- Fonts ----

int TShapeStore::AddFont(const QString& spec) {
    TCanvasFont font;
    // Example: "Courier,12,bi" gives name Courier, size 12, bold and italic. "Courier" alone keeps
    // size 10, and "Courier,12" keeps both styles off.
    const int first = spec.indexOf(QLatin1Char(','));
    if (first < 0) {
        font.Name = spec;
    } else {
        font.Name = spec.left(first);
        const QString rest = spec.mid(first + 1);
        const int second = rest.indexOf(QLatin1Char(','));
        const QString sizeText = second < 0 ? rest : rest.left(second);
        font.Size = platform::StrToIntDef(sizeText.toStdString(), 10);
        if (second >= 0) {
            const QString style = rest.mid(second + 1).toUpper();
            font.Bold = style.contains(QLatin1Char('B')) ? 1 : 0;
            font.Italic = style.contains(QLatin1Char('I')) ? 1 : 0;
        }
    }
    // "TXT" is the standard DXF font.
    if (font.Name.toUpper() == QLatin1String("TXT")) font.Name = QStringLiteral("Arial");
    FFonts.push_back(font);
    FCurrentFont = static_cast<std::int16_t>(FFonts.size() - 1);
    return static_cast<int>(FFonts.size() - 1);
}

const TCanvasFont* TShapeStore::FindFont(int index) const {
    // Indices are the positions in FFonts; entry 0 is the constructor's Arial.
    if (index < 0 || static_cast<std::size_t>(index) >= FFonts.size()) return nullptr;
    return &FFonts[static_cast<std::size_t>(index)];
}
