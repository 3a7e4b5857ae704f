// The curve of a DXF SPLINE in plan: a B-spline (rational when it has
// weights) through its control points and knots, or, when it holds fit
// points only, the cubic that CAD programs lay through them: chord-length
// parameters, natural knots, and the end tangents the file gives or that
// the five-point rule estimates, each as long as the fit points' chord
// length (Piegl and Tiller's global interpolation with end derivatives).
// Coordinates are world metres; z takes part in the parameters of fit
// points and is dropped from the result.
#pragma once

#include <vector>

#include "canvas/DxfTokens.h"
#include "canvas/PlovanShape.h"

struct DxfVec3 {
    double x = 0, y = 0, z = 0;
};
DxfVec3 DxfCross(DxfVec3 a, DxfVec3 b);
// `v` of length 1; (0, 0, 0) for a vector of no length or not finite.
DxfVec3 DxfUnit(DxfVec3 v);

struct DxfSplineData {
    int degree = 3;                // code 71
    std::vector<double> knots;     // code 40
    std::vector<double> weights;   // code 41
    std::vector<DxfVec3> control;  // codes 10, 20, 30
    std::vector<DxfVec3> fit;      // codes 11, 21, 31
    bool hasStartTangent = false, hasEndTangent = false;
    DxfVec3 startTangent, endTangent;  // codes 12.. and 13..
};

// Points on the curve from its start to its end: segments that turn by at
// most 1 degree, or whose chord stays within 1 cm of the curve, whichever
// needs fewer. Knots that do not fit the control points give way to an open
// uniform vector, weights that do not fit are dropped, and control points
// too few for the degree are joined by straight lines. Empty when there is
// no curve: fewer than two points, or fit points that all coincide.
// `onPoints` is told the points made so far, every so often (0 while the
// curve through fit points is worked out).
std::vector<TPointD> DxfSplinePoints(const DxfSplineData& spline, const DxfTick& onPoints = {});
