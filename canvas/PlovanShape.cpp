/*
 * Implements the drawing shapes declared in the header. Each Draw defined here maps world points
 * to pixels through ViewMap and returns early unless FVisible is 1, and each transform defined
 * here ends in UpdateBounds so that hit tests and culling see a current box. The helpers in the
 * unnamed namespace take a shape's own coordinates by reference, so one routine moves, scales,
 * rotates or boxes two, three or one point in place. Rarely set caller values live in one
 * process-wide table keyed by the shape's address and guarded by a mutex; an entry is created only
 * on the first non-default write, and FHasExtras lets untouched shapes skip the lock. Points come
 * from a locked free-list pool of fixed-size slots unless the build runs under the address
 * sanitizer.
 */
#include "canvas/PlovanShape.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "canvas/GdiCanvas.h"
#include "canvas/ShapeDrawing.h"

using namespace shapedraw;

// ---------------------------------------------------------------------------
// Caller values kept outside the shape until set.

struct TPlovanShape::Extras {
    QString Name;
    QString Label;
    std::int32_t Style = 0;
    TColor AuxColor = clWhite;
    std::int32_t AuxValue = 0;
    std::int32_t Tag = 0;
};

namespace {

// One map for all shapes, keyed by address: an entry must be erased before its shape's memory is
// reused, which the destructor does, or a new shape at the same address would inherit the values.
struct ExtrasTable {
    std::mutex Lock;
    std::unordered_map<const TPlovanShape*, std::unique_ptr<TPlovanShape::Extras>> Map;
};

ExtrasTable& Table() {
    // A function-local static object could be destroyed before a static shape whose destructor
    // then locks its mutex; leaking the heap object keeps the table alive through every exit-time
    // destructor.
    static ExtrasTable* table = new ExtrasTable;  // outlives every static shape
    return *table;
}

// Lets the text getters return a const reference even when no entry exists.
const QString& EmptyText() {
    static const QString empty;
    return empty;
}

// The stored points of a shape, for the transforms and the boxes every
// class shares.
struct PointRef {
    // References into the shape's own fields, so the helpers below write their results straight
    // back: {{X, Y}} binds x to X and y to Y.
    double& x;
    double& y;
};
using Points = std::initializer_list<PointRef>;

void MoveAll(Points pts, double dx, double dy) {
    for (const PointRef& p : pts) {
        p.x += dx;
        p.y += dy;
    }
}

void ScaleAll(Points pts, double sx, double sy, double cx, double cy) {
    for (const PointRef& p : pts) ScalePoint(p.x, p.y, sx, sy, cx, cy);
}

void RotateAll(Points pts, double angle, double cx, double cy) {
    // Degrees to radians once, and cosine and sine once for the whole list: 90 degrees gives a =
    // pi / 2, c = 0, sn = 1.
    const double a = angle * kShapePi / 180.0;
    const double c = std::cos(a), sn = std::sin(a);
    for (const PointRef& p : pts) RotatePoint(p.x, p.y, c, sn, cx, cy);
}

// Needs at least one point, since the box starts from the first; each caller here passes two or
// three.
void BoxOver(TPlovanShape& s, Points pts) {
    const PointRef& first = *pts.begin();
    s.FMinX = s.FMaxX = first.x;
    s.FMinY = s.FMaxY = first.y;
    for (const PointRef& p : pts) {
        s.FMinX = std::min(s.FMinX, p.x);
        s.FMaxX = std::max(s.FMaxX, p.x);
        s.FMinY = std::min(s.FMinY, p.y);
        s.FMaxY = std::max(s.FMaxY, p.y);
    }
}

// A square box of half side `half`; a point with Size 3 at (10, 20) gets 7..13 by 17..23.
void BoxAround(TPlovanShape& s, double x, double y, double half) {
    s.FMinX = x - half;
    s.FMaxX = x + half;
    s.FMinY = y - half;
    s.FMaxY = y + half;
}

}  // namespace

TPlovanShape::~TPlovanShape() {
    // Shapes that never stored a value skip the lock and the lookup.
    if (FHasExtras) {
        ExtrasTable& t = Table();
        std::lock_guard<std::mutex> guard(t.Lock);
        t.Map.erase(this);
    }
}

const TPlovanShape::Extras* TPlovanShape::FindExtras() const {
    if (!FHasExtras) return nullptr;
    ExtrasTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    auto it = t.Map.find(this);
    // The Extras object sits behind a unique_ptr, so the returned pointer stays valid after the
    // lock is released, until the destructor erases the entry.
    return it == t.Map.end() ? nullptr : it->second.get();
}

TPlovanShape::Extras& TPlovanShape::MutableExtras() {
    // A text's label is its text until one is set.
    const QString label = FLabel();
    ExtrasTable& t = Table();
    std::lock_guard<std::mutex> guard(t.Lock);
    // operator[] inserts an empty slot on first use; only then is the entry built, with the label
    // seeded so a text with "A1" and no entry keeps "A1" as its label after, say, SetFTag(5).
    auto& slot = t.Map[this];
    if (!slot) {
        slot = std::make_unique<Extras>();
        slot->Label = label;
    }
    FHasExtras = 1;
    return *slot;
}

const QString& TPlovanShape::FName() const {
    const Extras* e = FindExtras();
    return e ? e->Name : EmptyText();
}
void TPlovanShape::SetFName(const QString& name) {
    // Writing the default to a shape with no entry does nothing, so SetFName with an empty string
    // on a fresh shape keeps FHasExtras at 0; once an entry exists, defaults are stored like any
    // value. The other setters follow the same rule.
    if (name.isEmpty() && !FHasExtras) return;
    MutableExtras().Name = name;
}
// A text's label is its text until another is set: it takes no entry of
// the table (a drawing may hold millions of texts).
const QString& TPlovanShape::FLabel() const {
    if (const Extras* e = FindExtras()) return e->Label;
    // The type code is checked first so the dynamic_cast runs only for shapes coded as texts.
    if (FShapeType == ShapeType::Text)
        if (const auto* text = dynamic_cast<const TPlovanText*>(this)) return text->Text;
    return EmptyText();
}
void TPlovanShape::SetFLabel(const QString& label) {
    // Compares with the current label, which for a text without an entry is its text, so setting
    // the label to the text itself creates no entry.
    if (!FHasExtras && label == FLabel()) return;
    MutableExtras().Label = label;
}
std::int32_t TPlovanShape::FStyle() const {
    const Extras* e = FindExtras();
    return e ? e->Style : 0;
}
void TPlovanShape::SetFStyle(std::int32_t style) {
    if (style == 0 && !FHasExtras) return;
    MutableExtras().Style = style;
}
TColor TPlovanShape::FAuxColor() const {
    const Extras* e = FindExtras();
    return e ? e->AuxColor : clWhite;
}
void TPlovanShape::SetFAuxColor(TColor color) {
    if (color == clWhite && !FHasExtras) return;
    MutableExtras().AuxColor = color;
}
std::int32_t TPlovanShape::FAuxValue() const {
    const Extras* e = FindExtras();
    return e ? e->AuxValue : 0;
}
void TPlovanShape::SetFAuxValue(std::int32_t value) {
    if (value == 0 && !FHasExtras) return;
    MutableExtras().AuxValue = value;
}
std::int32_t TPlovanShape::FTag() const {
    const Extras* e = FindExtras();
    return e ? e->Tag : 0;
}
void TPlovanShape::SetFTag(std::int32_t tag) {
    if (tag == 0 && !FHasExtras) return;
    MutableExtras().Tag = tag;
}

// ---------------------------------------------------------------------------
// Point, with a pool allocator: a survey holds up to millions of points and
// the general allocator's per-block overhead would add a sixth to each.

namespace {

// Unused slots form a singly linked free list whose link is written into the slot's own first
// bytes; FLive counts slots handed out and not yet released.
class PointPool {
public:
    void* Allocate() {
        std::lock_guard<std::mutex> guard(FLock);
        if (!FFree) Grow();
        Node* n = FFree;
        FFree = n->next;
        ++FLive;
        return n;
    }
    // One lock for many points.
    void AllocateMany(std::size_t count, std::vector<void*>& room) {
        // Reserved before locking, so the vector's allocation happens outside the lock and the
        // push_back calls under it do not reallocate.
        room.reserve(room.size() + count);
        std::lock_guard<std::mutex> guard(FLock);
        for (std::size_t i = 0; i < count; ++i) {
            if (!FFree) Grow();
            Node* n = FFree;
            FFree = n->next;
            ++FLive;
            room.push_back(n);
        }
    }
    void Release(void* p) {
        std::lock_guard<std::mutex> guard(FLock);
        Node* n = static_cast<Node*>(p);
        n->next = FFree;
        FFree = n;
        // When the last point goes (a drawing cleared or reloaded), the
        // memory goes back to the system instead of waiting for reuse.
        if (--FLive == 0) {
            // Every slot is free at this point, so all blocks go; FFree is reset because the whole
            // free list lived inside the freed blocks.
            FBlocks.clear();
            FFree = nullptr;
        }
    }

private:
    struct Node {
        Node* next;
    };
    static constexpr std::size_t kSlot = sizeof(TPlovanPoint);
    static constexpr std::size_t kPerBlock = 4096;
    void Grow() {
        auto block = std::make_unique<unsigned char[]>(kSlot * kPerBlock);
        // Slots are pushed from the last to the first, so slot 0 ends at the head and successive
        // allocations walk a block in address order.
        for (std::size_t i = kPerBlock; i-- > 0;) {
            Node* n = reinterpret_cast<Node*>(block.get() + i * kSlot);
            n->next = FFree;
            FFree = n;
        }
        FBlocks.push_back(std::move(block));
    }
    std::mutex FLock;
    Node* FFree = nullptr;
    std::size_t FLive = 0;
    std::vector<std::unique_ptr<unsigned char[]>> FBlocks;
};

// The address sanitizer sees a point only when it is a heap block of its own
// (its overruns, its use after delete): under it, points come from the
// general allocator. GCC defines __SANITIZE_ADDRESS__; clang answers
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUsePointPool = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under clang with the sanitizer, the same choice as the GCC branch.
constexpr bool kUsePointPool = false;
#else
constexpr bool kUsePointPool = true;
#endif
#else
constexpr bool kUsePointPool = true;
#endif

PointPool& Pool() {
    // Leaked like the extras table, so a point deleted during exit still finds its pool.
    static PointPool* pool = new PointPool;  // points may die at exit
    return *pool;
}

}  // namespace

// With the slot size a multiple of the alignment, the slot at i * kSlot in a block keeps the
// point's alignment whenever the block start has it.
static_assert(sizeof(TPlovanPoint) % alignof(TPlovanPoint) == 0);

void* TPlovanPoint::operator new(std::size_t size) {
    // A request of another size, such as a class derived from the point, goes to the general
    // allocator; delete applies the same size test, so each block returns to where it came from.
    if (!kUsePointPool || size != sizeof(TPlovanPoint)) return ::operator new(size);
    return Pool().Allocate();
}

void TPlovanPoint::operator delete(void* p, std::size_t size) {
    // Deleting a null pointer must do nothing, and the pool would otherwise link null into its
    // free list.
    if (!p) return;
    if (!kUsePointPool || size != sizeof(TPlovanPoint)) {
        ::operator delete(p);
        return;
    }
    Pool().Release(p);
}

void TPlovanPoint::TakeRoom(std::size_t count, std::vector<void*>& room) {
    if (!kUsePointPool) {
        // Without the pool, each slot is its own ::operator new block, which ReturnRoom and delete
        // hand back to ::operator delete.
        room.reserve(room.size() + count);
        for (std::size_t i = 0; i < count; ++i)
            room.push_back(::operator new(sizeof(TPlovanPoint)));
        return;
    }
    Pool().AllocateMany(count, room);
}

// Goes through the class's sized delete, so an unused slot follows the same pool-or-general rule
// as TakeRoom.
void TPlovanPoint::ReturnRoom(void* slot) { operator delete(slot, sizeof(TPlovanPoint)); }

TPlovanPoint::TPlovanPoint(double x, double y, std::int32_t layerId) : X(x), Y(y) {
    FShapeType = ShapeType::Point;
    FLayerId = layerId;
    // The box depends on Size, which keeps its default of 3 here.
    UpdateBounds();
}

void TPlovanPoint::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                        int width, int height) {
    // Hidden points (FVisible other than 1) leave the canvas untouched.
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    const int px = m.X(X), py = m.Y(Y);
    const TColor c = PenColor();
    // The width is the dot's size here: bounded like any drawn pen (which
    // also keeps (w + 1) / 2 from overflowing).
    const int w = std::min(FWidth, kMaxDrawnPenWidth);
    // Width 0 is one pixel and width 1 a 2 by 2 block; widths 2 and 3 take the square branch below
    // and widths above 3 the filled circle.
    if (w == 0) {
        canvas.SetPixel(px, py, c);
    } else if (w == 1) {
        canvas.SetPixel(px, py, c);
        canvas.SetPixel(px + 1, py, c);
        canvas.SetPixel(px, py + 1, c);
        canvas.SetPixel(px + 1, py + 1, c);
    } else if (w > 3) {
        // Radius from the width, rounded up: width 4 gives r = 2, width 5 gives r = 3.
        const int r = (w + 1) / 2;
        canvas.SetPenStyle(psSolid);
        canvas.SetPenColor(c);
        canvas.SetPenWidth(1);
        canvas.SetBrushColor(c);
        canvas.SetBrushStyle(bsSolid);
        canvas.Ellipse(px - r, py - r, px + r, py + r);
    } else {
        // Width 2 gives h = 1, a square spanning px - 1 to px + 2; width 3 gives h = 2, spanning
        // px - 2 to px + 3.
        const int h = (w + 1) / 2;
        canvas.SetBrushColor(c);
        canvas.SetBrushStyle(bsSolid);
        canvas.SetPenStyle(psClear);
        canvas.FillRect(px - h, py - h, px + 1 + h, py + 1 + h);
        // The square is filled with the pen cleared, and the pen style is restored so the next
        // shape drawn does not inherit psClear.
        canvas.SetPenStyle(psSolid);
    }
}

bool TPlovanPoint::HitTest(double x, double y, double tolerance) const {
    const double dx = x - X, dy = y - Y;
    // Squared distances avoid a square root: a hit inside the circle of radius `tolerance` around
    // (X, Y).
    return dx * dx + dy * dy <= tolerance * tolerance;
}

void TPlovanPoint::UpdateBounds() { BoxAround(*this, X, Y, Size); }

void TPlovanPoint::Move(double dx, double dy) {
    MoveAll({{X, Y}}, dx, dy);
    UpdateBounds();
}

void TPlovanPoint::Scale(double sx, double sy, double cx, double cy) {
    ScaleAll({{X, Y}}, sx, sy, cx, cy);
    UpdateBounds();
}

void TPlovanPoint::Rotate(double angle, double cx, double cy) {
    RotateAll({{X, Y}}, angle, cx, cy);
    UpdateBounds();
}

// ---------------------------------------------------------------------------
// Line

TPlovanLine::TPlovanLine(double x1, double y1, double x2, double y2, std::int32_t layerId)
    : TPlovanTwoPointShape(x1, y1, x2, y2) {
    FShapeType = ShapeType::Line;
    FLayerId = layerId;
    UpdateBounds();
}

void TPlovanLine::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                       int width, int height) {
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    // PenFor sets the canvas pen from this shape; the line then runs between the two mapped ends.
    PenFor(canvas, *this);
    canvas.MoveTo(m.X(X1), m.Y(Y1));
    canvas.LineTo(m.X(X2), m.Y(Y2));
}

bool TPlovanLine::HitTest(double x, double y, double tolerance) const {
    return SegmentDistance(x, y, X1, Y1, X2, Y2) <= tolerance;
}

// ---------------------------------------------------------------------------
// Circle

TPlovanCircle::TPlovanCircle(double x, double y, double radius, std::int32_t layerId)
    : X(x), Y(y), Radius(radius) {
    FShapeType = ShapeType::Circle;
    FLayerId = layerId;
    UpdateBounds();
}

void TPlovanCircle::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                         int width, int height) {
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    PenFor(canvas, *this);
    BrushFor(canvas, *this);
    const int px = m.X(X), py = m.Y(Y);
    // The radius is mapped per axis, so a view whose two scales differ draws the circle as an
    // ellipse.
    const int rx = Pixel(Radius * m.sx), ry = Pixel(Radius * m.sy);
    canvas.Ellipse(px - rx, py - ry, px + rx, py + ry);
}

bool TPlovanCircle::HitTest(double x, double y, double tolerance) const {
    // The distance from the rim, so a point near the centre of a large circle does not hit.
    return std::abs(std::hypot(x - X, y - Y) - Radius) <= tolerance;
}

void TPlovanCircle::UpdateBounds() { BoxAround(*this, X, Y, Radius); }

void TPlovanCircle::Move(double dx, double dy) {
    MoveAll({{X, Y}}, dx, dy);
    UpdateBounds();
}

void TPlovanCircle::Scale(double sx, double sy, double cx, double cy) {
    ScalePoint(X, Y, sx, sy, cx, cy);
    // A mirror (a negative factor) must keep the radius, not cancel it.
    Radius *= (std::abs(sx) + std::abs(sy)) / 2.0;
    UpdateBounds();
}

void TPlovanCircle::Rotate(double angle, double cx, double cy) {
    RotateAll({{X, Y}}, angle, cx, cy);
    UpdateBounds();
}

// ---------------------------------------------------------------------------
// Shapes of two points

void TPlovanTwoPointShape::UpdateBounds() { BoxOver(*this, {{X1, Y1}, {X2, Y2}}); }

void TPlovanTwoPointShape::Move(double dx, double dy) {
    MoveAll({{X1, Y1}, {X2, Y2}}, dx, dy);
    UpdateBounds();
}

void TPlovanTwoPointShape::Scale(double sx, double sy, double cx, double cy) {
    ScaleAll({{X1, Y1}, {X2, Y2}}, sx, sy, cx, cy);
    UpdateBounds();
}

void TPlovanTwoPointShape::Rotate(double angle, double cx, double cy) {
    RotateAll({{X1, Y1}, {X2, Y2}}, angle, cx, cy);
    UpdateBounds();
}

// The corners keep their places and the angle and centre are ignored; only the box is recomputed.
void TPlovanCornerShape::Rotate(double, double, double) { UpdateBounds(); }

// ---------------------------------------------------------------------------
// Rectangle

TPlovanRectangle::TPlovanRectangle(double x1, double y1, double x2, double y2,
                                   std::int32_t layerId, std::int32_t rounded, double value)
    : TPlovanCornerShape(x1, y1, x2, y2), Value(value), Rounded(rounded) {
    // Rounded 0 gives type 1 (Rectangle) and rounded 1 gives type 2 (RoundRect).
    FShapeType = ShapeType::Rectangle + rounded;
    FLayerId = layerId;
    UpdateBounds();
}

void TPlovanRectangle::Draw(GdiCanvas& canvas, double left, double right, double top,
                            double bottom, int width, int height) {
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    int ax = m.X(X1), ay = m.Y(Y1), bx = m.X(X2), by = m.Y(Y2);
    // Corners may be given in any order; sorting keeps the pixel rectangle's left-top first.
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    // With no border width, a solid fill, no selection and no rounding, one FillRect draws the
    // shape without setting a pen.
    if (FWidth == 0 && FFillStyle == bsSolid && !FSelected && Rounded != 1) {
        canvas.SetBrushColor(FFillColor);
        canvas.SetBrushStyle(bsSolid);
        canvas.FillRect(ax, ay, bx, by);
        return;
    }
    PenFor(canvas, *this);
    BrushFor(canvas, *this);
    if (Rounded == 1) {
        const double c = std::trunc(std::min(m.sx, m.sy) * Radius);
        // The double is clamped to plus or minus 1e9 before the cast, since casting a double
        // outside the int range is undefined; with sx = 0.5, sy = 2 and Radius 10 the corner size
        // is 5.
        const int ci = c > 1e9 ? 1000000000 : (c < -1e9 ? -1000000000 : static_cast<int>(c));
        canvas.RoundRect(ax, ay, bx, by, ci, ci);
    } else {
        canvas.Rectangle(ax, ay, bx, by);
    }
}

bool TPlovanRectangle::HitTest(double x, double y, double tolerance) const {
    // min and max accept the corners in either order.
    return std::min(X1, X2) - tolerance <= x && x <= std::max(X1, X2) + tolerance &&
           std::min(Y1, Y2) - tolerance <= y && y <= std::max(Y1, Y2) + tolerance;
}

// ---------------------------------------------------------------------------
// Ellipse

TPlovanEllipse::TPlovanEllipse(double x1, double y1, double x2, double y2, std::int32_t layerId)
    : TPlovanCornerShape(x1, y1, x2, y2) {
    FShapeType = ShapeType::Ellipse;
    FLayerId = layerId;
    UpdateBounds();
}

void TPlovanEllipse::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                          int width, int height) {
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    PenFor(canvas, *this);
    BrushFor(canvas, *this);
    canvas.Ellipse(m.X(X1), m.Y(Y1), m.X(X2), m.Y(Y2));
}

bool TPlovanEllipse::HitTest(double x, double y, double tolerance) const {
    const double rx = std::abs(X2 - X1) / 2, ry = std::abs(Y2 - Y1) / 2;
    // A flat box has no ellipse to hit and would divide by zero below.
    if (rx == 0 || ry == 0) return false;
    const double cx = (X1 + X2) / 2, cy = (Y1 + Y2) / 2;
    const double ux = (x - cx) / rx, uy = (y - cy) / ry;
    // Normalised so the rim is 1, and the world tolerance is scaled by the smaller radius: rx = 4,
    // ry = 2 and a point at (cx + 4, cy) gives 0 <= tolerance / 2, a hit.
    return std::abs(ux * ux + uy * uy - 1) <= tolerance / std::min(rx, ry);
}

// ---------------------------------------------------------------------------
// Text

TPlovanText::TPlovanText(double x, double y, const QString& text, std::int32_t fontIndex,
                         std::int32_t layerId)
    : X(x), Y(y), Text(text), FontIndex(fontIndex) {
    FShapeType = ShapeType::Text;
    FLayerId = layerId;
    UpdateBounds();
}

TColor TPlovanText::TextColor() const {
    if (FSelected) return clRed;
    const int r = FColor & 0xFF, g = (FColor >> 8) & 0xFF, b = (FColor >> 16) & 0xFF;
    // Worked out on the low three bytes: 0x00C8C8C8 sums to 600 and keeps its colour, while
    // 0x00CACACA sums to 606 and is drawn black.
    return r + g + b >= 603 ? clBlack : FColor;
}

void TPlovanText::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                       int width, int height) {
    if (FVisible != 1) return;
    if (Text.isEmpty()) return;
    const ViewMap m(left, right, top, bottom, width, height);
    const int px = m.X(X), py = m.Y(Y);
    // Anchors further than 500 pixels beside or 100 above or below the view are skipped before any
    // font work.
    if (px < -500 || px > width + 500 || py < -100 || py > height + 100) return;
    int size = 10;
    // Height 0 or below keeps size 10; Height 2.5 gives 4 and Height 100 gives 72.
    if (Height > 0) size = static_cast<int>(std::clamp(std::trunc(Height), 4.0, 72.0));
    canvas.SetFontName(FontName);
    canvas.SetFontSize(size);
    // Bold and italic are cleared and set from this text while the canvas's other style bits are
    // kept.
    int style = canvas.FontStyle() & ~(fsBold | fsItalic);
    if (Bold) style |= fsBold;
    if (Italic) style |= fsItalic;
    canvas.SetFontStyle(style);
    canvas.SetFontColor(TextColor());
    canvas.SetBrushStyle(bsClear);
    int orientation = 0;
    if (Angle != 0) {
        // The orientation is in tenths of a degree: Angle 45.5 gives 455; a value whose tenths
        // reach 1e9 or more falls back to 0.
        const double tenths = std::trunc(Angle * 10);
        orientation = std::abs(tenths) < 1e9 ? static_cast<int>(tenths) : 0;
    }
    canvas.SetFontOrientation(orientation);
    const QSize extent = canvas.TextExtent(Text);
    const int w = extent.width(), h = extent.height();
    // The text's measured extent shifts the anchor: HAlign 1 with a width of 60 pixels starts 30
    // pixels left of it.
    const int dx = HAlign == 2 ? -w : (HAlign == 1 ? -w / 2 : 0);
    const int dy = VAlign == 2 ? -h : (VAlign == 1 ? -h / 2 : 0);
    canvas.TextOut(px + dx, py + dy, Text);
}

bool TPlovanText::HitTest(double x, double y, double tolerance) const {
    const double t = tolerance;
    const double length = Text.size();
    // A box from the anchor rightward, sized from the tolerance and the character count: t = 1 and
    // "abc" accept x from X to X + 4.4 and y from Y - 3 to Y + 1.
    return X <= x && x <= X + 2 * t + 0.8 * t * length && Y - 3 * t <= y && y <= Y + t;
}

void TPlovanText::UpdateBounds() {
    const double length = Text.size();
    FMinX = X - Height;
    FMinY = Y - Height;
    // The width is estimated as 0.6 Height per character plus a margin of one Height: Height 10
    // and five characters give FMaxX = X + 40.
    FMaxX = X + 0.6 * Height * length + Height;
    FMaxY = Y + Height;
}

void TPlovanText::Move(double dx, double dy) {
    MoveAll({{X, Y}}, dx, dy);
    UpdateBounds();
}

void TPlovanText::Scale(double sx, double sy, double cx, double cy) {
    // Only the anchor moves; Height is not scaled.
    ScalePoint(X, Y, sx, sy, cx, cy);
    UpdateBounds();
}

void TPlovanText::Rotate(double angle, double, double) {
    // The centre is ignored, so the anchor stays put and only the drawing angle changes.
    Angle += angle;
    UpdateBounds();
}

// ---------------------------------------------------------------------------
// Arc through three points

TPlovanArc::TPlovanArc(double x1, double y1, double x2, double y2, double x3, double y3,
                       std::int32_t layerId)
    : X1(x1), Y1(y1), X2(x2), Y2(y2), X3(x3), Y3(y3) {
    FShapeType = ShapeType::Arc;
    FLayerId = layerId;
    UpdateBounds();
}

void TPlovanArc::Draw(GdiCanvas& canvas, double left, double right, double top, double bottom,
                      int width, int height) {
    if (FVisible != 1) return;
    const ViewMap m(left, right, top, bottom, width, height);
    PenFor(canvas, *this);
    // Drawn as two straight segments through the middle point.
    canvas.MoveTo(m.X(X1), m.Y(Y1));
    canvas.LineTo(m.X(X2), m.Y(Y2));
    canvas.LineTo(m.X(X3), m.Y(Y3));
}

bool TPlovanArc::HitTest(double x, double y, double tolerance) const {
    // Uses the stored box, so it holds only when UpdateBounds has run after the last change to the
    // three points.
    return FMinX - tolerance <= x && x <= FMaxX + tolerance && FMinY - tolerance <= y &&
           y <= FMaxY + tolerance;
}

// The box of the three points, not of a curve through them.
void TPlovanArc::UpdateBounds() { BoxOver(*this, {{X1, Y1}, {X2, Y2}, {X3, Y3}}); }

void TPlovanArc::Move(double dx, double dy) {
    MoveAll({{X1, Y1}, {X2, Y2}, {X3, Y3}}, dx, dy);
    UpdateBounds();
}

void TPlovanArc::Scale(double sx, double sy, double cx, double cy) {
    ScaleAll({{X1, Y1}, {X2, Y2}, {X3, Y3}}, sx, sy, cx, cy);
    UpdateBounds();
}

void TPlovanArc::Rotate(double angle, double cx, double cy) {
    RotateAll({{X1, Y1}, {X2, Y2}, {X3, Y3}}, angle, cx, cy);
    UpdateBounds();
}
