// The overlays' operations on the canvas model: the setters the main window
// calls on every tick and on every key, and the texts and colours the
// drawing and the hit test share. None of them rebuilds the back buffer.
#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "canvas/CanvasModel.h"
#include "canvas/CanvasOverlayGeometry.h"
#include "canvas/GdiCanvas.h"
#include "foundation/SurveyState.h"
#include "platform/VclText.h"

namespace {

// Formats through platform::FloatToStrF in fixed notation; the callers pass 2 digits for depths
// and 1 for speed.
QString Fixed(double value, int precision, int digits) {
    return QString::fromStdString(
        platform::FloatToStrF(value, platform::FloatFormat::Fixed, precision, digits));
}

// "12.34" -> "12.3" and "4".
std::pair<QString, QString> SplitLastDigit(const QString& text) {
    // Empty text yields two empty strings, so left() and right() are never asked for a negative
    // length.
    if (text.isEmpty()) return {};
    return {text.left(text.size() - 1), text.right(1)};
}

}  // namespace

// Each part stays empty while its valid flag is off. Depth 12.34 formatted as "12.34" splits into
// large "12.3" and small "4m"; a positive second depth is added to the small part whole, its split
// rejoined, as "4m/" plus that text plus "m".
TDepthSpeedTexts DepthSpeedTexts(const TCanvasOverlayData& d) {
    TDepthSpeedTexts t;
    if (d.FDepthValid) {
        // A zero or negative first depth shows the dashed placeholder, and the second depth is
        // then ignored.
        if (d.FDepth1 > 0) {
            const auto [large1, last1] = SplitLastDigit(Fixed(d.FDepth1, 10, 2));
            t.depthLarge = large1;
            t.depthSmall = last1 + QStringLiteral("m");
            if (d.FDepth2 > 0) {
                const auto [large2, last2] = SplitLastDigit(Fixed(d.FDepth2, 10, 2));
                t.depthSmall = last1 + QStringLiteral("m/") + large2 + last2 + QStringLiteral("m");
            }
        } else {
            t.depthLarge = QStringLiteral("--.-");
            t.depthSmall = QStringLiteral("m");
        }
    }
    if (d.FSpeedValid) {
        // No speed known (no fresh fix) reads like no depth.
        t.speedLarge = std::isfinite(d.FSpeed) ? Fixed(d.FSpeed, 15, 1) : QStringLiteral("--.-");
        t.speedSmall = QStringLiteral("kn");
    }
    return t;
}

// Red with white text for no valid position or quality 0 or 1, aqua for 2, lime for 4 or 7. Any
// other quality (3, 5, 6, negative) falls through to yellow; all but the red case use black text.
TPositionBoxColors PositionBoxColors(bool noValidPosition, int fixQuality) {
    constexpr TColor kAqua = 0xFFFF00, kLime = 0x00FF00, kYellow = 0x00FFFF;
    if (noValidPosition || fixQuality == 0 || fixQuality == 1) return {clRed, clWhite};
    if (fixQuality == 2) return {kAqua, clBlack};
    if (fixQuality == 4 || fixQuality == 7) return {kLime, clBlack};
    return {kYellow, clBlack};
}

namespace overlay {

// The drawing and PositionBoxHit both take the text from the global survey state, so they agree.
// An empty status text makes the hit test report no hit.
QString PositionBoxText() {
    if (g_Survey.NoValidPosition) return QStringLiteral("NO VALID POSITION RECEIVED");
    return QString::fromStdString(g_Survey.PositionStatusText);
}

QFont PositionBoxFont() { return MakeGdiFont(QStringLiteral("Consolas"), 12, fsBold); }

// Corner 1 is top right, 2 bottom right, 3 bottom left, and anything else top left: 8 pixels from
// the sides and top, 10 from the bottom. For width 800 and text width 200, corner 1 gives x 592.
QPoint PositionBoxOrigin(int corner, int width, int height, int textWidth, int textHeight) {
    switch (corner) {
        case 1:
            return {width - textWidth - 8, 8};
        case 2:
            return {width - textWidth - 8, height - textHeight - 10};
        case 3:
            return {8, height - textHeight - 10};
        default:
            return {8, 8};
    }
}

// The corners run opposite to the position box: 0 is bottom left, 1 bottom right, 2 top right, 3
// top left, 10 pixels in.
QPoint DepthSpeedOrigin(int corner, int width, int height, int boxWidth, int textHeight) {
    switch (corner) {
        case 1:
            return {width - boxWidth - 10, height - textHeight - 10};
        case 2:
            return {width - boxWidth - 10, 10};
        case 3:
            return {10, 10};
        default:
            return {10, height - textHeight - 10};
    }
}

// The bounds are inclusive and reach 50 pixels past the left and right edges and 20 past the top
// and bottom, so a point just off the client still counts.
bool OnScreen(int px, int py, int width, int height) {
    return px >= -50 && px <= width + 50 && py >= -20 && py <= height + 20;
}

}  // namespace overlay

// ---- Measure line ----

void TCanvasModel::BeginMeasure(double x, double y) {
    // Start and end coincide with a zero distance; the bearing keeps its last value until
    // UpdateMeasure sets it.
    FMeasuring = 1;
    FMeasureStartX = FMeasureEndX = x;
    FMeasureStartY = FMeasureEndY = y;
    FMeasureDistance = 0;
    Invalidate();
}

void TCanvasModel::UpdateMeasure(double x, double y, double distance, double bearing) {
    // Ignored unless a measure has begun, so a move after EndMeasure changes nothing.
    if (!FMeasuring) return;
    FMeasureEndX = x;
    FMeasureEndY = y;
    FMeasureDistance = distance;
    FMeasureBearing = bearing;
    Invalidate();
}

void TCanvasModel::EndMeasure() {
    FMeasuring = 0;
    Invalidate();
}

// ---- Soundings and number labels ----

void TCanvasModel::AddSounding(double x, double y, double z) {
    // Every stored sounding is checked, so each add costs time in proportion to their count. With
    // a spacing of zero or less, nothing is too close.
    const double spacing = FSoundingMinSpacing;
    const bool tooClose = std::any_of(FSoundings.begin(), FSoundings.end(), [&](const TSounding& s) {
        return std::hypot(s.X - x, s.Y - y) < spacing;
    });
    if (!tooClose) {
        FSoundings.push_back({x, y, z});
        // Past the cap, the oldest kSoundingsDroppedAtCap entries go in one erase rather than one
        // per add.
        if (FSoundings.size() > kMaxSoundings)
            FSoundings.erase(FSoundings.begin(),
                             FSoundings.begin() + static_cast<std::ptrdiff_t>(kSoundingsDroppedAtCap));
    }
    // This runs even when the sounding was rejected.
    Invalidate();
}

void TCanvasModel::ClearSoundings() {
    FSoundings.clear();
    Invalidate();
}

void TCanvasModel::SetSoundingStyle(bool visible, double minSpacing, const QString& fontName,
                                    int fontSize, TColor fontColor) {
    FShowSoundings = visible ? 1 : 0;
    FSoundingMinSpacing = minSpacing;
    FSoundingFontName = fontName;
    FSoundingFontSize = fontSize;
    FSoundingFontColor = fontColor;
    Invalidate();
}

void TCanvasModel::AddNumberLabel(double x, double y, std::int32_t n) {
    FNumberLabels.push_back({x, y, n});
    Invalidate();
}

void TCanvasModel::ClearNumberLabels() {
    FNumberLabels.clear();
    Invalidate();
}

// ---- Depth/speed and position boxes ----

void TCanvasModel::SetDepth(double depth1, double depth2, bool valid) {
    FDepth1 = depth1;
    FDepth2 = depth2;
    FDepthValid = valid ? 1 : 0;
    Invalidate();
}

void TCanvasModel::SetSpeed(double speedKnots, bool valid) {
    FSpeed = speedKnots;
    FSpeedValid = valid ? 1 : 0;
    Invalidate();
}

namespace {

// (value + 1) mod 4, for any stored value.
std::int32_t NextCorner(std::int32_t value) {
    // The 64-bit sum keeps the maximum int32 from overflowing, and adding 4 before the second
    // modulo turns a negative remainder positive. For example, -6 gives -5 % 4 = -1, then (−1 + 4)
    // % 4 = 3; 3 gives 0.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) + 1) % 4 + 4) % 4;
}

}  // namespace

void TCanvasModel::CycleDepthSpeedDisplayMode() {
    FDepthSpeedDisplayMode = NextCorner(FDepthSpeedDisplayMode);
    Invalidate();
}

void TCanvasModel::CycleGGAOverlayPosition() {
    FGGAOverlayPosition = NextCorner(FGGAOverlayPosition);
    Invalidate();
}

void TCanvasModel::SetHeadingValid(bool flag) {
    FHeadingValid = flag ? 1 : 0;
    Invalidate();
}

// A full-width band around the box's row. Text width 0 is passed because only y matters here. With
// h 20, height 600 and corner 2, the origin y is 570, the top is 564, and the strip covers 564 to
// 600.
QRect TCanvasModel::PositionBoxStrip() const {
    const int h = QFontMetrics(overlay::PositionBoxFont()).height();
    const int width = ClientWidth(), height = ClientHeight();
    // The box's frame reaches 6 pixels around its text (PositionBoxHit).
    const int top = overlay::PositionBoxOrigin(FGGAOverlayPosition, width, height, 0, h).y() - 6;
    // Any value other than 2 or 3 counts as top, as in PositionBoxOrigin's default.
    const bool atTop = FGGAOverlayPosition != 2 && FGGAOverlayPosition != 3;
    if (atTop) return {0, 0, width, top + h + 12};
    return {0, top, width, height - top};
}

bool TCanvasModel::PositionBoxHit(int px, int py) const {
    const QString text = overlay::PositionBoxText();
    if (text.isEmpty()) return false;
    const QFontMetrics fm(overlay::PositionBoxFont());
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const QPoint o =
        overlay::PositionBoxOrigin(FGGAOverlayPosition, ClientWidth(), ClientHeight(), w, h);
    // The hit area is the text rectangle grown by 6 pixels on every side, with its edges included.
    return px >= o.x() - 6 && px <= o.x() + w + 6 && py >= o.y() - 6 && py <= o.y() + h + 6;
}
