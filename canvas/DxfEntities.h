// The entities of a DXF ENTITIES section as canvas shapes: one reader walks
// the records (a (0, type) pair and the pairs up to the next code 0) and
// appends the shapes of the ones it knows to the import layer. Records it
// does not draw are passed over as a whole and counted by kind.
//
// Entities in an object coordinate system (CIRCLE, ARC, LWPOLYLINE, 2D
// POLYLINE, SOLID, TRACE, TEXT, INSERT) are taken into the world by their
// extrusion (the arbitrary axis rule) and seen from above; the others give
// world coordinates. A block reference draws its block's entities with the
// same code, placed by its insertion point, scales, rotation and, for a
// MINSERT, each cell of its grid; blocks may nest.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/CanvasModel.h"
#include "canvas/DxfImportWatch.h"
#include "canvas/DxfTokens.h"

// A vertex of a LWPOLYLINE or POLYLINE with the bulge of the segment that
// starts at it: tan(included angle / 4), positive when the arc runs
// counter-clockwise, 0 for a straight segment.
struct DxfVertex {
    double x = 0, y = 0, bulge = 0;
};

// The points that draw the polyline: its vertices, and between the two ends
// of every bulged segment the points of its arc, at most 1 degree apart or
// with a chord error under 1 cm, whichever needs fewer, in a drawing `scale`
// times as large as the vertices' units. A closed polyline's last vertex
// bulges towards the first; the closing point is not repeated. `onPoints`
// is told, every so often, a number of points the polyline has at least:
// while they are counted (DxfBulgedPointCount), then all of them before any
// is made, then those made so far.
std::vector<TPointD> DxfBulgedPoints(const std::vector<DxfVertex>& vertices, bool closed,
                                     double scale = 1, const DxfTick& onPoints = {});
// How many points DxfBulgedPoints gives, found without making them.
std::size_t DxfBulgedPointCount(const std::vector<DxfVertex>& vertices, bool closed,
                                double scale = 1, const DxfTick& onPoints = {});

// An affine map of the plan: (x, y) -> (xx x + xy y + x0, yx x + yy y + y0).
struct DxfPlace {
    double xx = 1, xy = 0, yx = 0, yy = 1, x0 = 0, y0 = 0;

    TPointD operator()(double x, double y) const {
        return {xx * x + xy * y + x0, yx * x + yy * y + y0};
    }
    // A direction: the map without its shift.
    TPointD Along(double x, double y) const { return {xx * x + xy * y, yx * x + yy * y}; }
    // A rotation with one scale, mirrored or not: circles stay circles.
    bool KeepsCircles() const;
    // The largest factor by which it stretches a length.
    double MaxStretch() const;
};
// `outer` after `inner`.
DxfPlace operator*(const DxfPlace& outer, const DxfPlace& inner);

// Where the object coordinates (x, y, elevation) of an entity with the
// extrusion (nx, ny, nz) lie in the world's plan. A zero extrusion counts as
// (0, 0, 1).
DxfPlace DxfObjectPlace(double nx, double ny, double nz, double elevation);

// The block definitions of a file: each one's entity records, in the file's
// pairs. An INSERT takes the first block of its name.
class DxfBlockIndex {
  public:
    struct Block {
        std::string name;  // decoded
        double baseX = 0, baseY = 0;
        size_t begin = 0, end = 0;  // its entity records: pairs[begin, end)
    };
    void Add(Block block);
    const Block* Find(const std::string& name) const;

  private:
    std::vector<Block> blocks_;
    std::unordered_map<std::string, size_t> byName_;
};

// Kinds of entities not read and how many of each, in the order first met.
using DxfNotRead = std::vector<std::pair<std::string, long long>>;

class DxfEntityReader {
  public:
    // Shapes go to model.FImportLayer; at most `maxShapes` are made.
    // `blocks` (may be null) are the file's block definitions, in `pairs`.
    // `watch` (may be null) is charged each shape, told the work as it goes
    // (also inside one record: the cells of a MINSERT, the blocks it draws,
    // the points of a curve) and asked before a curve's points are made
    // whether they fit in the budget; it ends the reading by throwing.
    DxfEntityReader(TCanvasModel& model, DxfEncoding encoding, long long maxShapes,
                    const DxfBlockIndex* blocks = nullptr, DxfImportWatch* watch = nullptr);

    // Reads the record starting at pairs[at] (a code-0 pair) and returns the
    // index of the next record's code-0 pair.
    size_t Read(const std::vector<DxfPair>& pairs, size_t at);

    long long Count() const { return FCount; }
    // Entities whose geometry came out beyond the double range (a huge
    // radius or scale): no shape is made for them.
    long long Skipped() const { return FSkipped; }
    // Entities that were not drawn, by kind: their type ("HATCH"), or
    // "polygon mesh", "in paper space", "INSERT of an undefined block",
    // "INSERT of a block inside itself", "INSERT past the block limit", or
    // "SPLINE" for a spline without a curve.
    const DxfNotRead& NotRead() const { return FNotRead; }
    bool LimitReached() const { return FCount >= FMaxShapes; }

    // Called with the layer name of every LINE while fewer than 5 shapes
    // were made (the diagnostic trace).
    std::function<void(std::string_view layer)> onLine;

  private:
    struct Record;
    void Append(std::unique_ptr<TPlovanShape> shape);
    void CountNotRead(std::string_view kind);
    TColor ColorOf(int index) const;
    DxfPlace ObjectPlace(const Record& r, double elevation) const;
    void MakeLine(const Record& r);
    void MakeCircle(const Record& r);
    void MakeArc(const Record& r);
    void MakeEllipse(const Record& r);
    void MakeSpline(const Record& r);
    void MakeVertexShape(const Record& r, std::vector<TPointD> points, const DxfPlace& place,
                         bool closed);
    // What tells the watch of a curve's points: they end the reading when
    // they would not fit in what the budget has left.
    DxfTick CurveTick() const;
    void Tick(std::size_t units) {
        if (FWatch) FWatch->Work(units);
    }
    void MakeSolid(const Record& r);
    void MakeText(const Record& r);
    void MakeMText(const Record& r);
    // The record's text at `at`, turned by `angle` degrees.
    void AddText(const Record& r, const TPointD& at, double angle, double height, int hAlign,
                 int vAlign);
    void MakePoint(const Record& r);
    void MakeInsert(const Record& r);
    void DrawBlock(const DxfBlockIndex::Block& block, const DxfPlace& place, int color);
    size_t ReadPolyline(const Record& header, const std::vector<DxfPair>& pairs, size_t at);

    TCanvasModel& FModel;
    DxfEncoding FEncoding;
    long long FMaxShapes;
    const DxfBlockIndex* FBlocks;
    DxfImportWatch* FWatch;
    const std::vector<DxfPair>* FPairs = nullptr;
    long long FCount = 0;
    long long FSkipped = 0;
    DxfNotRead FNotRead;
    // While a block is drawn: where its entities go, the INSERT's colour
    // (-1: none) and the blocks being drawn, outermost first.
    DxfPlace FPlace;
    int FInsertColor = -1;
    std::vector<const DxfBlockIndex::Block*> FDrawing;
    long long FBlockRecords = 0;  // records read inside blocks so far
};
