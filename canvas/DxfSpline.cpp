#include "canvas/DxfSpline.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kChordError = 0.01;  // metres
// Four chords of a 1 degree arc turn by 3/4 degree between them.
constexpr double kMaxTurn = 0.75 * kPi / 180;
constexpr int kMaxDepth = 24;  // bisections of one piece
constexpr std::size_t kMaxPoints = std::size_t{1} << 22;
// Points made between two ticks.
constexpr std::size_t kTickPoints = 1024;

DxfVec3 operator+(DxfVec3 a, DxfVec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
DxfVec3 operator-(DxfVec3 a, DxfVec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DxfVec3 operator*(double k, DxfVec3 a) { return {k * a.x, k * a.y, k * a.z}; }
double Length(DxfVec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
bool Same(DxfVec3 a, DxfVec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A B-spline in plan: homogeneous control points (x w, y w, w).
struct Curve {
    int degree = 3;
    std::vector<double> knots;
    std::vector<DxfVec3> points;  // x w, y w, w

    // The number of control points the knots are made for.
    size_t Count() const { return knots.size() - static_cast<size_t>(degree) - 1; }
    double Begin() const { return knots[static_cast<size_t>(degree)]; }
    double End() const { return knots[Count()]; }

    // The knot span of t: knots[k] <= t < knots[k + 1], the last one for the end.
    size_t Span(double t) const {
        const size_t last = Count() - 1;
        if (t >= End()) {
            size_t k = last;
            while (k > static_cast<size_t>(degree) && knots[k] >= knots[k + 1]) --k;
            return k;
        }
        const auto it = std::upper_bound(knots.begin() + degree, knots.begin() + last + 1, t);
        return static_cast<size_t>(it - knots.begin()) - 1;
    }

    // de Boor's algorithm.
    TPointD At(double t) const {
        const size_t k = Span(t), p = static_cast<size_t>(degree);
        DxfVec3 d[16];
        for (size_t j = 0; j <= p; ++j) d[j] = points[j + k - p];
        for (size_t r = 1; r <= p; ++r)
            for (size_t j = p; j >= r; --j) {
                const double lo = knots[j + k - p], hi = knots[j + 1 + k - r];
                const double a = hi > lo ? (t - lo) / (hi - lo) : 0;
                d[j] = (1 - a) * d[j - 1] + a * d[j];
            }
        const DxfVec3 h = d[p];
        return {h.x / h.z, h.y / h.z};
    }
};

// The knots of `count` control points of `degree` as ezdxf makes them when a
// file gives none: clamped, unit steps.
std::vector<double> OpenUniformKnots(size_t count, int degree) {
    std::vector<double> knots;
    const size_t order = static_cast<size_t>(degree) + 1;
    for (size_t i = 0; i < order; ++i) knots.push_back(0);
    for (size_t i = 1; i + order <= count; ++i) knots.push_back(static_cast<double>(i));
    for (size_t i = 0; i < order; ++i) knots.push_back(static_cast<double>(count - order + 1));
    return knots;
}

bool UsableKnots(const std::vector<double>& knots, size_t count, int degree) {
    if (knots.size() != count + static_cast<size_t>(degree) + 1) return false;
    for (size_t i = 0; i < knots.size(); ++i)
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
    return knots[static_cast<size_t>(degree)] < knots[count];
}

// The basis functions that are not zero at t: N[span - degree .. span].
void Basis(const std::vector<double>& knots, int degree, size_t span, double t, double* n) {
    const size_t p = static_cast<size_t>(degree);
    double left[16], right[16];
    n[0] = 1;
    for (size_t j = 1; j <= p; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0;
        for (size_t r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0 ? n[r] / denominator : 0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

// Solves the banded system `rows` x = `rhs` (rows given as their first
// column and values) by Gaussian elimination with partial pivoting within
// the band. False when it is singular.
struct BandRow {
    size_t first = 0;
    std::vector<double> values;
};
bool SolveBanded(const std::vector<BandRow>& rows, std::vector<DxfVec3>& rhs,
                 const DxfTick& onPoints) {
    const size_t n = rows.size();
    size_t m1 = 0, m2 = 0;  // lower and upper band widths
    for (size_t i = 0; i < n; ++i) {
        const size_t last = rows[i].first + rows[i].values.size() - 1;
        if (rows[i].first < i) m1 = std::max(m1, i - rows[i].first);
        if (last > i) m2 = std::max(m2, last - i);
    }
    const size_t mm = m1 + m2 + 1;
    // a[i][j] holds the element (i, i - m1 + j).
    std::vector<double> a(n * mm, 0), al(n * std::max<size_t>(m1, 1), 0);
    auto at = [&](size_t i, size_t j) -> double& { return a[i * mm + j]; };
    for (size_t i = 0; i < n; ++i)
        for (size_t c = 0; c < rows[i].values.size(); ++c)
            at(i, rows[i].first + c + m1 - i) = rows[i].values[c];
    // The first rows start left of the band's edge: shift them to column 0.
    size_t l = m1;
    for (size_t i = 0; i < m1 && i < n; ++i) {
        for (size_t j = m1 - i; j < mm; ++j) at(i, j - l) = at(i, j);
        --l;
        for (size_t j = mm - l - 1; j < mm; ++j) at(i, j) = 0;
    }
    std::vector<size_t> pivot(n);
    l = m1;
    for (size_t k = 0; k < n; ++k) {
        if (onPoints && k % kTickPoints == 0) onPoints(0);
        double best = at(k, 0);
        size_t row = k;
        if (l < n) ++l;
        for (size_t j = k + 1; j < l; ++j)
            if (std::fabs(at(j, 0)) > std::fabs(best)) best = at(j, 0), row = j;
        pivot[k] = row;
        if (best == 0 || !std::isfinite(best)) return false;
        if (row != k)
            for (size_t j = 0; j < mm; ++j) std::swap(at(k, j), at(row, j));
        for (size_t i = k + 1; i < l; ++i) {
            const double factor = at(i, 0) / at(k, 0);
            al[k * std::max<size_t>(m1, 1) + (i - k - 1)] = factor;
            for (size_t j = 1; j < mm; ++j) at(i, j - 1) = at(i, j) - factor * at(k, j);
            at(i, mm - 1) = 0;
        }
    }
    l = m1;
    for (size_t k = 0; k < n; ++k) {
        if (pivot[k] != k) std::swap(rhs[k], rhs[pivot[k]]);
        if (l < n) ++l;
        for (size_t i = k + 1; i < l; ++i)
            rhs[i] = rhs[i] - al[k * std::max<size_t>(m1, 1) + (i - k - 1)] * rhs[k];
    }
    l = 1;
    for (size_t i = n; i-- > 0;) {
        DxfVec3 sum = rhs[i];
        for (size_t k = 1; k < l; ++k) sum = sum - at(i, k) * rhs[k + i];
        rhs[i] = (1 / at(i, 0)) * sum;
        if (l < mm) ++l;
    }
    return true;
}

// The start or end tangent's direction by the five-point rule, at the fit
// point `k` (0 or the last) of `q`: q[1 + i] = P[i + 1] - P[i], extended by
// two differences on either side.
DxfVec3 FivePointTangent(const std::vector<DxfVec3>& p, bool atEnd) {
    const size_t n = p.size();
    // d(i) = P[i] - P[i - 1] for i in 1..n-1, extended linearly past the ends.
    auto d = [&](long i) -> DxfVec3 {
        const long last = static_cast<long>(n) - 1;
        auto inner = [&](long j) {
            return p[static_cast<size_t>(j)] - p[static_cast<size_t>(j - 1)];
        };
        if (i >= 1 && i <= last) return inner(i);
        if (i == 0) return 2.0 * inner(1) - inner(2);
        if (i == -1) return 2.0 * (2.0 * inner(1) - inner(2)) - inner(1);
        if (i == last + 1) return 2.0 * inner(last) - inner(last - 1);
        return 2.0 * (2.0 * inner(last) - inner(last - 1)) - inner(last);  // last + 2
    };
    const long k = atEnd ? static_cast<long>(n) - 1 : 0;
    const double v1 = Length(DxfCross(d(k - 1), d(k))), v2 = Length(DxfCross(d(k + 1), d(k + 2)));
    const double alpha = v1 + v2 > 0 ? v1 / (v1 + v2) : 0.5;
    return (1 - alpha) * d(k) + alpha * d(k + 1);
}

DxfVec3 Scaled(DxfVec3 v, double length) {
    const double l = Length(v);
    return l > 0 ? (length / l) * v : v;
}

// The cubic through the fit points, as a curve; false when none.
bool InterpolateFitPoints(const DxfSplineData& s, Curve& curve, const DxfTick& onPoints) {
    std::vector<DxfVec3> p;
    for (const DxfVec3& v : s.fit)
        if (p.empty() || !Same(p.back(), v)) p.push_back(v);
    const size_t n = p.size();
    if (n < 2) return false;
    std::vector<double> t(n, 0);
    for (size_t i = 1; i < n; ++i) t[i] = t[i - 1] + Length(p[i] - p[i - 1]);
    const double total = t.back();
    if (!(total > 0) || !std::isfinite(total)) return false;
    for (double& v : t) v /= total;
    t.back() = 1;

    DxfVec3 start, end;
    if (s.hasStartTangent && s.hasEndTangent && Length(s.startTangent) > 0 &&
        Length(s.endTangent) > 0) {
        start = s.startTangent, end = s.endTangent;
    } else if (n >= 3) {
        start = FivePointTangent(p, false), end = FivePointTangent(p, true);
    } else {
        start = end = p[1] - p[0];
    }
    start = Scaled(start, total), end = Scaled(end, total);

    curve.degree = 3;
    curve.knots.assign(4, 0.0);
    for (size_t i = 1; i + 1 < n; ++i) curve.knots.push_back(t[i]);
    curve.knots.insert(curve.knots.end(), 4, 1.0);
    const size_t count = n + 2;  // control points

    // Rows: the curve at each t, with the end derivative rows second and
    // second to last.
    std::vector<BandRow> rows;
    std::vector<DxfVec3> rhs;
    const auto basisRow = [&](double u) {
        BandRow row;
        const size_t span = curve.Span(u);
        double values[4];
        Basis(curve.knots, 3, span, u, values);
        row.first = span - 3;
        row.values.assign(values, values + 4);
        return row;
    };
    for (size_t i = 0; i < n; ++i) {
        if (onPoints && i % kTickPoints == 0) onPoints(0);
        rows.push_back(basisRow(t[i]));
        rhs.push_back(p[i]);
        if (i == 0) {
            rows.push_back({0, {-1, 1}});
            rhs.push_back((curve.knots[4] / 3) * start);
        }
        if (i + 2 == n) {
            rows.push_back({count - 2, {-1, 1}});
            rhs.push_back(((1 - curve.knots[curve.knots.size() - 5]) / 3) * end);
        }
    }
    if (!SolveBanded(rows, rhs, onPoints)) return false;
    curve.points.clear();
    for (const DxfVec3& c : rhs) curve.points.push_back({c.x, c.y, 1});
    return true;
}

bool ControlPointCurve(const DxfSplineData& s, Curve& curve) {
    const size_t count = s.control.size();
    curve.degree = s.degree;
    curve.knots =
        UsableKnots(s.knots, count, s.degree) ? s.knots : OpenUniformKnots(count, s.degree);
    bool weighted = s.weights.size() == count;
    for (double w : s.weights) weighted = weighted && w > 0 && std::isfinite(w);
    for (size_t i = 0; i < count; ++i) {
        const double w = weighted ? s.weights[i] : 1;
        curve.points.push_back({s.control[i].x * w, s.control[i].y * w, w});
    }
    return true;
}

// How far q lies from the chord p0 p1.
double OffChord(const TPointD& p0, const TPointD& p1, const TPointD& q) {
    const double cx = p1.X - p0.X, cy = p1.Y - p0.Y, chord = std::hypot(cx, cy);
    return chord > 0 ? std::fabs((q.X - p0.X) * cy - (q.Y - p0.Y) * cx) / chord
                     : std::hypot(q.X - p0.X, q.Y - p0.Y);
}

// The angle from the direction a -> b to b -> c, unsigned.
double Turn(const TPointD& a, const TPointD& b, const TPointD& c) {
    return std::fabs(std::remainder(
        std::atan2(c.Y - b.Y, c.X - b.X) - std::atan2(b.Y - a.Y, b.X - a.X), 2 * kPi));
}

// Appends the points after p0 up to p1 of the curve between t0 and t1. The
// piece is tried at its quarters: it is drawn as one chord when they lie
// within the chord error of it, or when the curve turns through them by
// less than the steps of a 1 degree arc would; an S-bend turns both ways
// and is split.
void Sample(const Curve& c, double t0, const TPointD& p0, double t1, const TPointD& p1, int depth,
            std::vector<TPointD>& out, const DxfTick& onPoints) {
    const double tm = (t0 + t1) / 2;
    const TPointD q1 = c.At((t0 + tm) / 2), pm = c.At(tm), q3 = c.At((tm + t1) / 2);
    const double off = std::max({OffChord(p0, p1, q1), OffChord(p0, p1, pm), OffChord(p0, p1, q3)});
    const double turn = Turn(p0, q1, pm) + Turn(q1, pm, q3) + Turn(pm, q3, p1);
    const bool fine = off <= kChordError || turn <= kMaxTurn || !std::isfinite(off + turn);
    if (fine || depth >= kMaxDepth || out.size() >= kMaxPoints) {
        out.push_back(p1);
        if (onPoints && out.size() % kTickPoints == 0) onPoints(out.size());
        return;
    }
    Sample(c, t0, p0, tm, pm, depth + 1, out, onPoints);
    Sample(c, tm, pm, t1, p1, depth + 1, out, onPoints);
}

}  // namespace

DxfVec3 DxfCross(DxfVec3 a, DxfVec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

DxfVec3 DxfUnit(DxfVec3 v) {
    const double l = Length(v);
    return l > 0 && std::isfinite(l) ? DxfVec3{v.x / l, v.y / l, v.z / l} : DxfVec3{};
}

std::vector<TPointD> DxfSplinePoints(const DxfSplineData& s, const DxfTick& onPoints) {
    Curve curve;
    std::vector<TPointD> out;
    const bool byControl = !s.control.empty();
    if (byControl) {
        if (s.control.size() < 2) return out;
        if (s.degree < 1 || s.degree > 15 || s.control.size() <= static_cast<size_t>(s.degree)) {
            for (const DxfVec3& v : s.control) out.push_back({v.x, v.y});
            return out;
        }
        ControlPointCurve(s, curve);
    } else if (!InterpolateFitPoints(s, curve, onPoints)) {
        return out;
    }
    // Four pieces to each knot span, each bisected until it is true enough.
    const double begin = curve.Begin(), end = curve.End();
    std::vector<double> breaks{begin};
    for (double k : curve.knots)
        if (k > breaks.back() && k < end) breaks.push_back(k);
    breaks.push_back(end);
    out.push_back(curve.At(begin));
    for (size_t i = 0; i + 1 < breaks.size(); ++i)
        for (int q = 0; q < 4; ++q) {
            const double t0 = breaks[i] + (breaks[i + 1] - breaks[i]) * q / 4;
            const double t1 =
                q == 3 ? breaks[i + 1] : breaks[i] + (breaks[i + 1] - breaks[i]) * (q + 1) / 4;
            Sample(curve, t0, out.back(), t1, curve.At(t1), 0, out, onPoints);
        }
    return out;
}
