#include "canvas/DxfEntities.h"

#include <algorithm>
#include <cmath>

#include "canvas/DxfSpline.h"
#include "canvas/ImportBudget.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Records read inside blocks, over all INSERTs of one import: blocks that
// hold many references to blocks that hold many more would otherwise take
// forever without making a shape.
constexpr long long kMaxBlockRecords = 10'000'000;
// Kinds told apart in the count; the rest are "other".
constexpr size_t kMaxKinds = 24;
// The work of a shape made, and of a point of a curve worked out, in pairs
// read (DxfImportWatch::Work).
constexpr size_t kShapeWork = 16;
constexpr size_t kCurvePointWork = 16;
// Points of a curve made between two ticks.
constexpr size_t kTickPoints = 1024;

size_t NextRecord(const std::vector<DxfPair>& pairs, size_t at) {
    while (at < pairs.size() && pairs[at].code != 0) ++at;
    return at;
}

bool Finite(const TPointD& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

bool FiniteBounds(const TPlovanShape& s) {
    return std::isfinite(s.FMinX) && std::isfinite(s.FMinY) && std::isfinite(s.FMaxX) &&
           std::isfinite(s.FMaxY);
}

// The steps that draw `sweep` radians of a circle of `radius`: at most 1
// degree each, or each with a sagitta radius * (1 - cos(step / 2)) under
// 1 cm, whichever takes fewer.
int ArcSteps(double sweep, double radius) {
    constexpr double kMaxStep = kPi / 180;
    constexpr double kChordError = 0.01;  // metres
    const double byAngle = std::ceil(std::fabs(sweep) / kMaxStep - 1e-9);
    const double cosHalf = 1 - kChordError / radius;
    const double errorStep = cosHalf <= -1 ? 2 * kPi : 2 * std::acos(cosHalf);
    const double byError = std::floor(std::fabs(sweep) / errorStep) + 1;
    const double n = std::max(1.0, std::min(byAngle, byError));
    return std::isfinite(n) ? static_cast<int>(std::min(n, 360.0)) : 1;
}

// The arc from p to q whose bulge is `bulge`, for a drawing `scale` times
// as large: one step, a straight segment, when there is no arc.
struct BulgeArc {
    double cx = 0, cy = 0, radius = 0, start = 0, sweep = 0;
    int steps = 1;
};
BulgeArc ArcOf(const TPointD& p, const TPointD& q, double bulge, double scale) {
    if (bulge == 0) return {};
    const double dx = q.X - p.X, dy = q.Y - p.Y, chord = std::hypot(dx, dy);
    if (!(chord > 0)) return {};
    BulgeArc arc;
    arc.sweep = 4 * std::atan(bulge);
    // The centre lies on the chord's perpendicular bisector, to the left of
    // p -> q for a counter-clockwise arc of less than a half turn.
    const double toCentre = (1 - bulge * bulge) / (4 * bulge);
    arc.cx = (p.X + q.X) / 2 - dy * toCentre, arc.cy = (p.Y + q.Y) / 2 + dx * toCentre;
    arc.radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    arc.start = std::atan2(p.Y - arc.cy, p.X - arc.cx);
    arc.steps = ArcSteps(arc.sweep, arc.radius * scale);
    return arc;
}

// Appends the points strictly between the ends of the arc.
void AppendArc(std::vector<TPointD>& out, const BulgeArc& arc) {
    for (int k = 1; k < arc.steps; ++k) {
        const double a = arc.start + arc.sweep * k / arc.steps;
        out.push_back({arc.cx + arc.radius * std::cos(a), arc.cy + arc.radius * std::sin(a)});
    }
}

// Walks a polyline: `vertex(v)` for each vertex, each but an open
// polyline's last followed by `arc(ArcOf)` of the segment from it, to the
// first vertex for a closed polyline's last.
template <class Vertex, class Arc>
void WalkPolyline(const std::vector<DxfVertex>& vertices, bool closed, double scale, Vertex vertex,
                  Arc arc) {
    for (size_t i = 0; i < vertices.size(); ++i) {
        const DxfVertex& v = vertices[i];
        vertex(v);
        const bool last = i + 1 == vertices.size();
        if (last && (!closed || vertices.size() < 2)) break;
        const DxfVertex& next = last ? vertices.front() : vertices[i + 1];
        arc(ArcOf({v.x, v.y}, {next.x, next.y}, v.bulge, scale));
    }
}

// The unit extrusion, (0, 0, 1) for none.
DxfVec3 Normal(double nx, double ny, double nz) {
    const DxfVec3 n = DxfUnit({nx, ny, nz});
    return n.x == 0 && n.y == 0 && n.z == 0 ? DxfVec3{0, 0, 1} : n;
}

// The object x and y axes of the unit extrusion n in the world: by the
// arbitrary axis rule, x is world y x n when n lies within 1/64 of the world
// z axis, else world z x n; y is n x x.
void ObjectAxes(const DxfVec3& n, DxfVec3& ax, DxfVec3& ay) {
    ax = std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? DxfUnit(DxfCross({0, 1, 0}, n))
                                                                : DxfUnit(DxfCross({0, 0, 1}, n));
    ay = DxfUnit(DxfCross(n, ax));
}

DxfPlace Shift(double x, double y) { return {1, 0, 0, 1, x, y}; }

// The direction of the angle `degrees` after `place`, in degrees: exact
// where the place keeps or mirrors the plan.
double PlacedAngle(const DxfPlace& place, double degrees) {
    if (place.xy == 0 && place.yx == 0 && place.yy == 1 && std::fabs(place.xx) == 1)
        return place.xx > 0 ? degrees : 180 - degrees;
    const double a = degrees * kPi / 180;
    const TPointD d = place.Along(std::cos(a), std::sin(a));
    return d.X == 0 && d.Y == 0 ? degrees : std::atan2(d.Y, d.X) * 180 / kPi;
}

// The height of a text `size` high whose baseline runs along `along` and
// whose up is `up` (both in the object), after `place`: measured square to
// the placed baseline, as a stretched or sheared text's lines stand apart.
double PlacedHeight(const DxfPlace& place, double size, const TPointD& along, const TPointD& up) {
    if (place.KeepsCircles()) return size * place.MaxStretch();
    const TPointD a = place.Along(along.X, along.Y), u = place.Along(up.X, up.Y);
    const double length = std::hypot(a.X, a.Y);
    return length > 0 ? size * std::fabs(a.X * u.Y - a.Y * u.X) / length
                      : size * std::hypot(u.X, u.Y);
}

// A type name as the count shows it: printable and short, else "other".
std::string KindName(std::string_view type) {
    if (type.empty() || type.size() > 32) return "other";
    for (const char c : type)
        if (c < 0x21 || c > 0x7E) return "other";
    return std::string(type);
}

}  // namespace

std::size_t DxfBulgedPointCount(const std::vector<DxfVertex>& vertices, bool closed, double scale,
                                const DxfTick& onPoints) {
    std::size_t count = 0, vertex = 0;
    WalkPolyline(
        vertices, closed, scale,
        [&](const DxfVertex&) {
            ++count;
            if (onPoints && ++vertex % kTickPoints == 0) onPoints(count);
        },
        [&](const BulgeArc& arc) { count += static_cast<std::size_t>(arc.steps - 1); });
    return count;
}

std::vector<TPointD> DxfBulgedPoints(const std::vector<DxfVertex>& vertices, bool closed,
                                     double scale, const DxfTick& onPoints) {
    const std::size_t count = DxfBulgedPointCount(vertices, closed, scale, onPoints);
    if (onPoints) onPoints(count);
    std::vector<TPointD> points;
    points.reserve(count);
    std::size_t tick = kTickPoints;
    WalkPolyline(
        vertices, closed, scale,
        [&](const DxfVertex& v) {
            points.push_back({v.x, v.y});
        },
        [&](const BulgeArc& arc) {
            AppendArc(points, arc);
            if (onPoints && points.size() >= tick) {
                onPoints(points.size());
                tick = points.size() + kTickPoints;
            }
        });
    return points;
}

bool DxfPlace::KeepsCircles() const {
    const double scale = std::max({std::fabs(xx), std::fabs(xy), std::fabs(yx), std::fabs(yy)});
    const double e = 1e-12 * scale;
    const bool turned = std::fabs(xx - yy) <= e && std::fabs(xy + yx) <= e;
    const bool mirrored = std::fabs(xx + yy) <= e && std::fabs(xy - yx) <= e;
    return turned || mirrored;
}

double DxfPlace::MaxStretch() const {
    // The larger singular value of the 2 x 2 part.
    const double t = xx * xx + xy * xy + yx * yx + yy * yy, d = xx * yy - xy * yx;
    return std::sqrt((t + std::sqrt(std::max(0.0, t * t - 4 * d * d))) / 2);
}

DxfPlace operator*(const DxfPlace& a, const DxfPlace& b) {
    return {a.xx * b.xx + a.xy * b.yx,        a.xx * b.xy + a.xy * b.yy,
            a.yx * b.xx + a.yy * b.yx,        a.yx * b.xy + a.yy * b.yy,
            a.xx * b.x0 + a.xy * b.y0 + a.x0, a.yx * b.x0 + a.yy * b.y0 + a.y0};
}

DxfPlace DxfObjectPlace(double nx, double ny, double nz, double elevation) {
    const DxfVec3 n = Normal(nx, ny, nz);
    DxfVec3 ax, ay;
    ObjectAxes(n, ax, ay);
    return {ax.x, ay.x, ax.y, ay.y, elevation * n.x, elevation * n.y};
}

void DxfBlockIndex::Add(Block block) {
    byName_.emplace(block.name, blocks_.size());  // the first of a name stays
    blocks_.push_back(std::move(block));
}

const DxfBlockIndex::Block* DxfBlockIndex::Find(const std::string& name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &blocks_[it->second];
}

// One record's pairs with the values the entities share.
struct DxfEntityReader::Record {
    std::string_view type;
    const DxfPair* begin = nullptr;
    const DxfPair* end = nullptr;
    int color = -1;  // code 62
    bool paperSpace = false;
    double ex = 0, ey = 0, ez = 1;  // extrusion

    bool Has(int code) const {
        for (const DxfPair* p = begin; p != end; ++p)
            if (p->code == code) return true;
        return false;
    }
    // The last value of `code`, else `fallback`.
    double Real(int code, double fallback = 0) const {
        double v = fallback;
        for (const DxfPair* p = begin; p != end; ++p)
            if (p->code == code) v = DxfAtof(p->value);
        return v;
    }
    int Int(int code, int fallback = 0) const {
        int v = fallback;
        for (const DxfPair* p = begin; p != end; ++p)
            if (p->code == code) v = DxfAtoi(p->value);
        return v;
    }
    std::string_view Text(int code) const {
        std::string_view v;
        for (const DxfPair* p = begin; p != end; ++p)
            if (p->code == code) v = p->value;
        return v;
    }
};

DxfEntityReader::DxfEntityReader(TCanvasModel& model, DxfEncoding encoding, long long maxShapes,
                                 const DxfBlockIndex* blocks, DxfImportWatch* watch)
    : FModel(model), FEncoding(encoding), FMaxShapes(maxShapes), FBlocks(blocks), FWatch(watch) {}

void DxfEntityReader::Append(std::unique_ptr<TPlovanShape> shape) {
    if (LimitReached()) return;
    if (!FiniteBounds(*shape)) {
        ++FSkipped;
        return;
    }
    if (FWatch) {
        FWatch->Charge(ShapeBytes(*shape));
        FWatch->Work(kShapeWork);
    }
    shape->FId = 0;
    shape->FLayerId = FModel.FImportLayer;
    FModel.AppendShape(std::move(shape));
    ++FCount;
}

void DxfEntityReader::CountNotRead(std::string_view kind) {
    for (auto& [known, count] : FNotRead)
        if (known == kind) {
            ++count;
            return;
        }
    if (FNotRead.size() + 1 >= kMaxKinds && kind != "other") return CountNotRead("other");
    FNotRead.emplace_back(std::string(kind), 1);
}

TColor DxfEntityReader::ColorOf(int index) const {
    if (FInsertColor >= 0) return FInsertColor;
    if (index >= 0 && AciToColor(index) >= 0) return AciToColor(index);
    const TCanvasLayer* layer = FModel.FindLayerById(FModel.FImportLayer);
    return layer ? layer->PenColor : clBlack;
}

DxfPlace DxfEntityReader::ObjectPlace(const Record& r, double elevation) const {
    return FPlace * DxfObjectPlace(r.ex, r.ey, r.ez, elevation);
}

size_t DxfEntityReader::Read(const std::vector<DxfPair>& pairs, size_t at) {
    FPairs = &pairs;
    const size_t end = NextRecord(pairs, at + 1);
    Tick(end - at);
    Record r;
    r.type = pairs[at].value;
    r.begin = pairs.data() + at + 1;
    r.end = pairs.data() + end;
    // An MTEXT's own values end where its embedded object (the columns'
    // data, which repeats codes 10, 11 and 40) begins.
    if (r.type == "MTEXT")
        for (const DxfPair* p = r.begin; p != r.end; ++p)
            if (p->code == 101) {
                r.end = p;
                break;
            }
    for (const DxfPair* p = r.begin; p != r.end; ++p) {
        switch (p->code) {
            case 62:
                r.color = DxfAtoi(p->value);
                break;
            case 67:
                r.paperSpace = DxfAtoi(p->value) == 1;
                break;
            case 210:
                r.ex = DxfAtof(p->value);
                break;
            case 220:
                r.ey = DxfAtof(p->value);
                break;
            case 230:
                r.ez = DxfAtof(p->value);
                break;
            default:
                break;
        }
    }
    if (r.type == "POLYLINE") return ReadPolyline(r, pairs, end);
    const std::string_view t = r.type;
    // A layout's viewports frame the model; they hold no drawing.
    if (t == "VIEWPORT") return end;
    if (r.paperSpace) {
        CountNotRead("in paper space");
        return end;
    }
    if (t == "LINE")
        MakeLine(r);
    else if (t == "CIRCLE")
        MakeCircle(r);
    else if (t == "ARC")
        MakeArc(r);
    else if (t == "ELLIPSE")
        MakeEllipse(r);
    else if (t == "LWPOLYLINE") {
        // A bulge (42) follows the vertex whose segment it bends.
        std::vector<DxfVertex> vertices;
        double x = 0;
        for (const DxfPair* p = r.begin; p != r.end; ++p) {
            if (p->code == 10) x = DxfAtof(p->value);
            if (p->code == 20) vertices.push_back({x, DxfAtof(p->value), 0});
            if (p->code == 42 && !vertices.empty()) vertices.back().bulge = DxfAtof(p->value);
            Tick(1);
        }
        const bool closed = r.Int(70) & 1;
        const DxfPlace place = ObjectPlace(r, r.Real(38));
        MakeVertexShape(r, DxfBulgedPoints(vertices, closed, place.MaxStretch(), CurveTick()),
                        place, closed);
    } else if (t == "SPLINE")
        MakeSpline(r);
    else if (t == "SOLID" || t == "TRACE")
        MakeSolid(r);
    else if (t == "TEXT")
        MakeText(r);
    else if (t == "MTEXT")
        MakeMText(r);
    else if (t == "POINT")
        MakePoint(r);
    else if (t == "INSERT")
        MakeInsert(r);
    // SEQEND closes an INSERT's attributes; a block's attribute definitions
    // are the templates of its references' attributes.
    else if (t != "SEQEND" && !(t == "ATTDEF" && !FDrawing.empty()))
        CountNotRead(KindName(t));
    return end;
}

void DxfEntityReader::MakeLine(const Record& r) {
    if (onLine && FCount < 5) onLine(r.Text(8).empty() ? std::string_view("0") : r.Text(8));
    const TPointD a = FPlace(r.Real(10), r.Real(20)), b = FPlace(r.Real(11), r.Real(21));
    auto s = std::make_unique<TPlovanLine>(a.X, a.Y, b.X, b.Y, 0);
    s->FColor = ColorOf(r.color);
    const TCanvasLayer* layer = FModel.FindLayerById(FModel.FImportLayer);
    s->FWidth = layer ? layer->PenWidth : 1;
    s->UpdateBounds();
    Append(std::move(s));
}

void DxfEntityReader::MakeCircle(const Record& r) {
    const DxfPlace place = ObjectPlace(r, r.Real(30));
    const double cx = r.Real(10), cy = r.Real(20), radius = r.Real(40);
    if (!place.KeepsCircles()) {
        // Seen from above, a circle in a tilted plane or a block stretched
        // unevenly is an ellipse.
        const int n = 4 * ArcSteps(kPi / 2, std::fabs(radius) * place.MaxStretch());
        std::vector<TPointD> points;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * kPi * k / n;
            points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
        }
        MakeVertexShape(r, std::move(points), place, true);
        return;
    }
    const TPointD c = place(cx, cy);
    auto s = std::make_unique<TPlovanCircle>(c.X, c.Y, radius * place.MaxStretch(), 0);
    s->FColor = ColorOf(r.color);
    const TCanvasLayer* layer = FModel.FindLayerById(FModel.FImportLayer);
    s->FWidth = layer ? layer->PenWidth : 1;
    s->UpdateBounds();
    Append(std::move(s));
}

void DxfEntityReader::MakeArc(const Record& r) {
    const double cx = r.Real(10), cy = r.Real(20), radius = r.Real(40);
    const double start = r.Real(50), end = r.Real(51, 360);
    double sweep = end - start;
    if (sweep < 0) sweep += 360;
    std::vector<TPointD> points;
    for (int k = 0; k <= 20; ++k) {
        const double a = (start + sweep * k / 20) * kPi / 180;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    MakeVertexShape(r, std::move(points), ObjectPlace(r, r.Real(30)), false);
}

void DxfEntityReader::MakeEllipse(const Record& r) {
    // World coordinates: the centre, the major axis from it, and the minor
    // axis along extrusion x major axis, so that the parameter runs
    // counter-clockwise about the extrusion (clockwise seen from above when
    // it points down).
    const DxfVec3 n = Normal(r.ex, r.ey, r.ez);
    const DxfVec3 major{r.Real(11), r.Real(21), r.Real(31)};
    const DxfVec3 minor = DxfUnit(DxfCross(n, major));
    const double a = std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
    const double b = r.Real(40, 1.0) * a, cx = r.Real(10), cy = r.Real(20);
    const double start = r.Real(41), end = r.Real(42, 2 * kPi);
    // Parameters run counter-clockwise from start to end; an end below the
    // start wraps once, and equal ends are the whole ellipse.
    double d = end - start;
    if (d < 0) d += 2 * kPi;
    if (d == 0) d = 2 * kPi;
    std::vector<TPointD> points;
    for (int k = 0; k <= 36; ++k) {
        const double t = start + d * k / 36, c = std::cos(t), s = std::sin(t);
        points.push_back({cx + c * major.x + b * s * minor.x, cy + c * major.y + b * s * minor.y});
    }
    MakeVertexShape(r, std::move(points), FPlace, std::fabs(d) >= 6.2731853071795864);
}

void DxfEntityReader::MakeSpline(const Record& r) {
    DxfSplineData spline;
    spline.degree = r.Int(71, 3);
    // A code 10 (11) starts a control (fit) point; 20, 30 (21, 31) fill it.
    size_t ys = 0, fitYs = 0;
    for (const DxfPair* p = r.begin; p != r.end; ++p) {
        Tick(1);
        const double v = DxfAtof(p->value);
        switch (p->code) {
            case 10:
                spline.control.push_back({v, 0, 0});
                break;
            case 20:
                ++ys;
                if (!spline.control.empty()) spline.control.back().y = v;
                break;
            case 30:
                if (!spline.control.empty()) spline.control.back().z = v;
                break;
            case 11:
                spline.fit.push_back({v, 0, 0});
                break;
            case 21:
                ++fitYs;
                if (!spline.fit.empty()) spline.fit.back().y = v;
                break;
            case 31:
                if (!spline.fit.empty()) spline.fit.back().z = v;
                break;
            case 12:
                spline.startTangent.x = v, spline.hasStartTangent = true;
                break;
            case 22:
                spline.startTangent.y = v;
                break;
            case 32:
                spline.startTangent.z = v;
                break;
            case 13:
                spline.endTangent.x = v, spline.hasEndTangent = true;
                break;
            case 23:
                spline.endTangent.y = v;
                break;
            case 33:
                spline.endTangent.z = v;
                break;
            case 40:
                spline.knots.push_back(v);
                break;
            case 41:
                spline.weights.push_back(v);
                break;
            default:
                break;
        }
    }
    const size_t given = std::max(spline.control.size(), spline.fit.size());
    if (given < 2) return;  // nothing to draw, like a polyline of one vertex
    const bool damaged =
        spline.control.empty() ? fitYs != spline.fit.size() : ys != spline.control.size();
    // Drawn where the block puts it: a B-spline follows its control points
    // through an affine map, and a spline through fit points is laid
    // through the placed points, as CAD programs do.
    const auto placeAll = [this](std::vector<DxfVec3>& points) {
        for (DxfVec3& v : points) {
            const TPointD p = FPlace(v.x, v.y);
            v.x = p.X, v.y = p.Y;
        }
    };
    const auto placeDirection = [this](DxfVec3& v) {
        const TPointD d = FPlace.Along(v.x, v.y);
        v.x = d.X, v.y = d.Y;
    };
    placeAll(spline.control);
    placeAll(spline.fit);
    placeDirection(spline.startTangent);
    placeDirection(spline.endTangent);
    std::vector<TPointD> points;
    if (!damaged) points = DxfSplinePoints(spline, CurveTick());
    Tick(points.size() * kCurvePointWork);
    if (points.size() < 2) {
        CountNotRead("SPLINE");
        return;
    }
    // A closed spline ends where it starts; the polyline closes by itself.
    const bool closed = r.Int(70) & 1;
    if (closed && points.size() > 2 && std::fabs(points.back().X - points.front().X) <= 1e-9 &&
        std::fabs(points.back().Y - points.front().Y) <= 1e-9)
        points.pop_back();
    MakeVertexShape(r, std::move(points), DxfPlace{}, closed);
}

void DxfEntityReader::MakeVertexShape(const Record& r, std::vector<TPointD> points,
                                      const DxfPlace& place, bool closed) {
    if (points.size() < 2) return;
    for (TPointD& p : points) {
        p = place(p.X, p.Y);
        Tick(1);
    }
    if (!std::all_of(points.begin(), points.end(), Finite)) {
        ++FSkipped;
        return;
    }
    auto s = std::make_unique<TPlovanPolyline>(0, closed ? 1 : 0);
    s->FColor = ColorOf(r.color);
    // The points move into the shape, held in no more room than they take.
    s->Points = std::move(points);
    s->Points.shrink_to_fit();
    s->UpdateBounds();
    Append(std::move(s));
}

DxfTick DxfEntityReader::CurveTick() const {
    if (!FWatch) return {};
    // Each tick stands for some kTickPoints points worked out.
    return [watch = FWatch](std::size_t points) {
        watch->Afford(PolylineShapeBytes(points));
        watch->Work(kTickPoints * kCurvePointWork);
    };
}

void DxfEntityReader::MakeSolid(const Record& r) {
    const TPointD c1{r.Real(10), r.Real(20)}, c2{r.Real(11), r.Real(21)};
    const TPointD c3{r.Real(12), r.Real(22)}, c4{r.Real(13), r.Real(23)};
    std::vector<TPointD> points{c1, c2, c4};
    if (c3.X != c4.X || c3.Y != c4.Y) points.push_back(c3);
    MakeVertexShape(r, std::move(points), ObjectPlace(r, r.Real(30)), true);
}

void DxfEntityReader::MakeText(const Record& r) {
    // Left and baseline texts stand at their insertion point; the others at
    // their alignment point (11, 21) when it is given. Aligned and fitted
    // texts run from the insertion point.
    const int h = r.Int(72), v = h > 2 ? 0 : r.Int(73);
    const bool aligned = (h != 0 || v != 0) && h != 3 && h != 5 && (r.Has(11) || r.Has(21));
    const double x = aligned ? r.Real(11) : r.Real(10), y = aligned ? r.Real(21) : r.Real(20);
    const double height = r.Real(40, 2.5), degrees = r.Real(50), a = degrees * kPi / 180;
    const double size = height > 0.1 ? height : 2.5;
    const int hAlign = !aligned ? 0 : h == 4 ? 1 : (h == 1 || h == 2) ? h : 0;
    const int vAlign = !aligned ? 2 : (h == 4 || v == 2) ? 1 : v == 3 ? 0 : 2;
    const DxfPlace place = ObjectPlace(r, r.Real(30));
    AddText(r, place(x, y), PlacedAngle(place, degrees),
            PlacedHeight(place, size, {std::cos(a), std::sin(a)}, {-std::sin(a), std::cos(a)}),
            hAlign, vAlign);
}

void DxfEntityReader::MakeMText(const Record& r) {
    // World coordinates. The direction (11, 21, 31) is a world vector and
    // outranks a rotation (50), which turns the object x axis of the
    // extrusion; the text's up is the extrusion x its direction.
    const DxfVec3 n = Normal(r.ex, r.ey, r.ez);
    DxfVec3 along;
    if (r.Has(11) || r.Has(21) || r.Has(31)) along = DxfUnit({r.Real(11), r.Real(21), r.Real(31)});
    const bool byDirection = along.x != 0 || along.y != 0 || along.z != 0;
    const double degrees = r.Real(50);
    if (!byDirection) {
        DxfVec3 ax, ay;
        ObjectAxes(n, ax, ay);
        const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        along = {c * ax.x + s * ay.x, c * ax.y + s * ay.y, c * ax.z + s * ay.z};
    }
    const double height = r.Real(40, 2.5), size = height > 0.1 ? height : 2.5;
    const DxfVec3 up = DxfUnit(DxfCross(n, along));
    // A rotation about the world z axis stays as written.
    const bool upright = n.x == 0 && n.y == 0 && n.z > 0;
    const TPointD d = FPlace.Along(along.x, along.y);
    const double angle = !byDirection && upright ? PlacedAngle(FPlace, degrees)
                         : d.X == 0 && d.Y == 0  ? 0
                                                 : std::atan2(d.Y, d.X) * 180 / kPi;

    // The attachment point: 1..9 from the top left, row by row.
    const int attach = r.Int(71, 1);
    const bool known = attach >= 1 && attach <= 9;
    AddText(r, FPlace(r.Real(10), r.Real(20)), angle,
            PlacedHeight(FPlace, size, {along.x, along.y}, {up.x, up.y}),
            known ? (attach - 1) % 3 : 0, known ? (attach - 1) / 3 : 0);
}

void DxfEntityReader::AddText(const Record& r, const TPointD& at, double angle, double height,
                              int hAlign, int vAlign) {
    // MTEXT carries a long text as code-3 chunks before its last code 1.
    std::string raw;
    if (r.type == "MTEXT")
        for (const DxfPair* p = r.begin; p != r.end; ++p) {
            if (p->code == 3) raw += p->value;
            Tick(1);
        }
    raw += r.Text(1);
    // A long text is decoded and stripped whole: the watch hears between.
    Tick(raw.size());
    std::string decoded = DxfDecodeText(raw, FEncoding);
    Tick(decoded.size());
    const std::string text = DxfStripMText(decoded);
    decoded = {};
    Tick(text.size());
    if (text.empty()) return;
    auto s = std::make_unique<TPlovanText>(at.X, at.Y, QString::fromStdString(text), -1, 0);
    s->FontName = QStringLiteral("Arial");
    s->Height = height;
    s->Angle = angle;
    s->HAlign = hAlign;
    s->VAlign = vAlign;
    const TCanvasLayer* layer = FModel.FindLayerById(FModel.FImportLayer);
    s->FColor = layer ? layer->PenColor : clBlack;
    s->UpdateBounds();
    Append(std::move(s));
}

void DxfEntityReader::MakePoint(const Record& r) {
    if (LimitReached()) return;
    const TPointD p = FPlace(r.Real(10), r.Real(20));
    if (!Finite(p)) {
        ++FSkipped;
        return;
    }
    if (FWatch) {
        FWatch->Charge(PointShapeBytes());
        FWatch->Work(kShapeWork);
    }
    FModel.AddPoint(p.X, p.Y, FModel.FImportLayer);
    ++FCount;
}

void DxfEntityReader::MakeInsert(const Record& r) {
    const std::string name = DxfDecodeText(r.Text(2), FEncoding);
    const DxfBlockIndex::Block* block = FBlocks ? FBlocks->Find(name) : nullptr;
    if (!block) return CountNotRead("INSERT of an undefined block");
    if (std::find(FDrawing.begin(), FDrawing.end(), block) != FDrawing.end())
        return CountNotRead("INSERT of a block inside itself");
    if (FBlockRecords >= kMaxBlockRecords) return CountNotRead("INSERT past the block limit");
    // An empty block draws nothing, in however many cells.
    if (block->begin >= block->end) return;
    const DxfPlace ocs = ObjectPlace(r, r.Real(30));
    const double ix = r.Real(10), iy = r.Real(20), sx = r.Real(41, 1.0), sy = r.Real(42, 1.0);
    const double rot = r.Real(50) * kPi / 180, c = std::cos(rot), s = std::sin(rot);
    // A MINSERT's grid: columns along the rotated x axis, rows along its y
    // axis, unscaled; a spacing of 0 puts every cell of that way in one place.
    const double columnSpacing = r.Real(44), rowSpacing = r.Real(45);
    const int columns = columnSpacing == 0 ? 1 : std::max(1, r.Int(70, 1));
    const int rows = rowSpacing == 0 ? 1 : std::max(1, r.Int(71, 1));
    const int color = r.color >= 0 && AciToColor(r.color) >= 0 ? AciToColor(r.color) : FInsertColor;
    const DxfPlace scaled{c * sx, -s * sy, s * sx, c * sy, 0, 0};
    const DxfPlace fromBase = scaled * Shift(-block->baseX, -block->baseY);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            if (LimitReached() || FBlockRecords >= kMaxBlockRecords) return;
            const double ox = column * columnSpacing, oy = row * rowSpacing;
            const DxfPlace cell = ocs * Shift(ix + c * ox - s * oy, iy + s * ox + c * oy);
            DrawBlock(*block, cell * fromBase, color);
        }
}

void DxfEntityReader::DrawBlock(const DxfBlockIndex::Block& block, const DxfPlace& place,
                                int color) {
    const DxfPlace outerPlace = FPlace;
    const int outerColor = FInsertColor;
    FPlace = place;
    FInsertColor = color;
    FDrawing.push_back(&block);
    for (size_t at = block.begin; at < block.end && !LimitReached();) {
        if (++FBlockRecords > kMaxBlockRecords) {
            CountNotRead("INSERT past the block limit");
            break;
        }
        at = Read(*FPairs, at);
    }
    FDrawing.pop_back();
    FPlace = outerPlace;
    FInsertColor = outerColor;
}

size_t DxfEntityReader::ReadPolyline(const Record& header, const std::vector<DxfPair>& pairs,
                                     size_t at) {
    // A 3D polyline (bit 8) or mesh (bits 16, 64) lies in world coordinates.
    const int flags = header.Int(70);
    const bool planar = (flags & (8 | 16 | 64)) == 0;
    std::vector<DxfVertex> vertices;
    bool fitted = false;  // spline-fit vertices (flag 8) stand for the frame (16)
    std::vector<int> vertexFlags;
    while (at < pairs.size() && pairs[at].value == "VERTEX") {
        const size_t end = NextRecord(pairs, at + 1);
        double x = 0, y = 0, bulge = 0;
        int vertexFlag = 0;
        for (size_t k = at + 1; k < end; ++k) {
            if (pairs[k].code == 10) x = DxfAtof(pairs[k].value);
            if (pairs[k].code == 20) y = DxfAtof(pairs[k].value);
            if (pairs[k].code == 42) bulge = DxfAtof(pairs[k].value);
            if (pairs[k].code == 70) vertexFlag = DxfAtoi(pairs[k].value);
        }
        Tick(end - at);
        at = end;
        // A polyface mesh's face record (128 without 64) holds the indices
        // of its corners, not a position.
        if ((vertexFlag & 128) && !(vertexFlag & 64)) continue;
        fitted = fitted || (vertexFlag & 8);
        vertices.push_back({x, y, planar ? bulge : 0});
        vertexFlags.push_back(vertexFlag);
    }
    // A spline-fit polyline is drawn by its curve's vertices, not the frame
    // it was fitted to.
    if (fitted && (flags & 4)) {
        size_t kept = 0;
        for (size_t i = 0; i < vertices.size(); ++i)
            if (!(vertexFlags[i] & 16)) vertices[kept++] = vertices[i];
        vertices.resize(kept);
    }
    // SEQEND ends the vertex list; its record is passed over with it.
    if (at < pairs.size() && pairs[at].value == "SEQEND") at = NextRecord(pairs, at + 1);
    if (header.paperSpace) {
        CountNotRead("in paper space");
    } else if (flags & 16) {
        // A polygon mesh is a surface of rows and columns of vertices.
        CountNotRead("polygon mesh");
    } else {
        const DxfPlace place = planar ? ObjectPlace(header, header.Real(30)) : FPlace;
        MakeVertexShape(header,
                        DxfBulgedPoints(vertices, flags & 1, place.MaxStretch(), CurveTick()),
                        place, flags & 1);
    }
    return at;
}
