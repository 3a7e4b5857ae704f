// The curves of SPLINE data on the edges a file may reach (ezdxf's curves
// of ordinary splines are checked in DxfFixtures).
#include "canvas/DxfSpline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

DxfSplineData Control(std::vector<DxfVec3> points, int degree = 3) {
    DxfSplineData s;
    s.control = std::move(points);
    s.degree = degree;
    return s;
}

void ExpectSame(const std::vector<TPointD>& a, const std::vector<TPointD>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].X, b[i].X, 1e-9) << i;
        EXPECT_NEAR(a[i].Y, b[i].Y, 1e-9) << i;
    }
}

}  // namespace

TEST(DxfSpline, EdgesOfTheData) {
    const std::vector<DxfVec3> square = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
    const std::vector<TPointD> plain = DxfSplinePoints(Control(square));
    ASSERT_GE(plain.size(), 2u);
    // A clamped curve starts and ends at its end control points.
    EXPECT_NEAR(plain.front().X, 0, 1e-12);
    EXPECT_NEAR(plain.back().Y, 10, 1e-12);

    // Knots or weights that do not fit the control points are not used.
    DxfSplineData badKnots = Control(square);
    badKnots.knots = {0, 0, 1, 1};
    ExpectSame(DxfSplinePoints(badKnots), plain);
    DxfSplineData descending = Control(square);
    descending.knots = {0, 0, 0, 0, 1, 1, 1, 0.5};
    ExpectSame(DxfSplinePoints(descending), plain);
    DxfSplineData badWeights = Control(square);
    badWeights.weights = {1, 2};
    ExpectSame(DxfSplinePoints(badWeights), plain);
    DxfSplineData zeroWeight = Control(square);
    zeroWeight.weights = {1, 0, 1, 1};
    ExpectSame(DxfSplinePoints(zeroWeight), plain);

    // Too few control points for the degree: straight lines through them.
    const std::vector<TPointD> frame = DxfSplinePoints(Control({{0, 0, 0}, {5, 5, 0}, {9, 0, 0}}));
    ExpectSame(frame, {{0, 0}, {5, 5}, {9, 0}});

    // Two fit points: the straight line between them.
    DxfSplineData two;
    two.fit = {{1, 1, 0}, {7, 9, 0}};
    const std::vector<TPointD> line = DxfSplinePoints(two);
    ASSERT_GE(line.size(), 2u);
    for (const TPointD& p : line) EXPECT_NEAR((p.X - 1) * 8 - (p.Y - 1) * 6, 0, 1e-9);
    EXPECT_NEAR(line.back().X, 7, 1e-9);

    // Fit points that all coincide, or one point, give no curve.
    DxfSplineData still;
    still.fit = {{3, 3, 0}, {3, 3, 0}, {3, 3, 0}};
    EXPECT_TRUE(DxfSplinePoints(still).empty());
    EXPECT_TRUE(DxfSplinePoints(Control({{1, 1, 0}})).empty());

    // Fit points on a line with repeated ones: the line, through each.
    DxfSplineData repeated;
    repeated.fit = {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    const std::vector<TPointD> straight = DxfSplinePoints(repeated);
    ASSERT_GE(straight.size(), 2u);
    for (const TPointD& p : straight) EXPECT_NEAR(p.Y, 0, 1e-9);
    EXPECT_NEAR(straight.back().X, 20, 1e-9);
}
