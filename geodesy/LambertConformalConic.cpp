/*
 * Projects between geodetic latitude and longitude in radians and Lambert Conformal Conic grid
 * coordinates, in the one-parallel (1SP) and two-parallel (2SP) forms. A two-parallel set is
 * turned into an equivalent one-parallel set (origin latitude asin n, its own scale factor, a
 * shifted false northing), so every conversion runs through Forward1SP or Inverse1SP. Each
 * LambertState holds both sets and the derived constants. The free Set/Get/convert functions share
 * the global g_lambert, while a LambertConic keeps its own copy. Every install checks its set with
 * RefusedLambertParameter first, and a refused set leaves the state as it was.
 */
#include "geodesy/LambertConformalConic.h"

#include <cmath>
#include <optional>

namespace geodesy {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kMaxLatitude = kLambertMaxLatitude;
// Latitudes within this many radians of ±pi/2 count as the pole, where t goes to 0 or to infinity.
constexpr double kPoleBand = 1e-10;
// A grid point more than this far from the false origin on either axis is refused before any
// inversion.
constexpr double kGridLimit = 4e7;
// Convergence tolerance in radians between successive latitude iterates in Inverse1SP.
constexpr double kIterationTolerance = 4.85e-10;
// An inversion that is still moving after this many steps is reported as a northing error rather
// than looping on.
constexpr int kMaxIterations = 30;

// Shared by every free Set/Get/convert function. Installing either form here replaces set1, which
// the other form's conversions then read.
LambertState g_lambert;

// Accepts [-pi, 2pi], so longitudes written 0..2pi also pass. NaN and infinities fail the isfinite
// test.
bool LongitudeOutOfRange(double longitude) {
    return !std::isfinite(longitude) || longitude < -kPi || longitude > 2 * kPi;
}

// f = 0 gives an infinite inverse, and f = 1/298.257 gives 298.257, which passes. The negated
// comparisons make NaN fail.
bool EllipsoidOutOfRange(double a, double f) {
    const double inverseFlattening = 1 / f;
    return !std::isfinite(a) || !(a > 0) || !(inverseFlattening >= 250 && inverseFlattening <= 350);
}

// Written as a negated <= so that NaN counts as out of range.
bool LatitudeOutOfRange(double latitude) { return !(std::fabs(latitude) <= kMaxLatitude); }

// Keeps the stored meridian in (-pi, pi]: 3.5 rad is stored as 3.5 - 2pi ≈ -2.783.
double StoredCentralMeridian(double centralMeridian) {
    return centralMeridian > kPi ? centralMeridian - 2 * kPi : centralMeridian;
}

// Isometric-latitude function t of EPSG 9801/9802.
double Tfunction(double latitude, double e) {
    // With e = 0 this reduces to tan(pi/4 - phi/2), the spherical case.
    const double es = e * std::sin(latitude);
    return std::tan(kPi / 4 - latitude / 2) / std::pow((1 - es) / (1 + es), e / 2);
}

// m = cos phi / sqrt(1 - e² sin² phi); it equals 1 at the equator for any e.
double Mfunction(double latitude, double e) {
    const double s = std::sin(latitude);
    return std::cos(latitude) / std::sqrt(1 - e * e * s * s);
}

// Returns a bit mask, where 0 means valid. Latitude may reach ±pi/2 here, which is wider than
// kMaxLatitude for parameters, because Forward1SP handles the poles itself.
int CheckGeodeticInput(double latitude, double longitude) {
    int bits = 0;
    if (!(std::fabs(latitude) <= kPi / 2)) bits |= kLambertLatitudeError;
    if (LongitudeOutOfRange(longitude)) bits |= kLambertLongitudeError;
    return bits;
}

// Measures each axis from the false origin it is given. NaN fails through the negated comparison.
int CheckGridInput(double easting, double northing, double falseEasting, double falseNorthing) {
    int bits = 0;
    if (!(std::fabs(easting - falseEasting) <= kGridLimit)) bits |= kLambertEastingError;
    if (!(std::fabs(northing - falseNorthing) <= kGridLimit)) bits |= kLambertNorthingError;
    return bits;
}

double Install1SP(LambertState& s, double a, double f, double originLatitude,
                  double centralMeridian, double falseEasting, double falseNorthing, double k0,
                  bool* accepted) {
    const bool reject =
        RefusedLambertParameter(Lambert1SPSet{a, f, originLatitude, centralMeridian, falseEasting,
                                              falseNorthing, k0}) != LambertParameter::None;
    // accepted may be null, in which case only the return value reports anything.
    if (accepted) *accepted = !reject;
    // A refused set returns the previous n and touches nothing in s.
    if (reject) return s.n;

    s.set1 = {
        a, f, originLatitude, StoredCentralMeridian(centralMeridian), falseEasting, falseNorthing,
        k0};
    s.have1 = true;
    // e² = 2f - f²; for f = 1/298.257223563 this gives e ≈ 0.0818.
    s.e = std::sqrt(2 * f - f * f);
    s.halfE = s.e / 2;
    // Nonzero because origin latitude 0 is refused, so the division below is defined. A negative n
    // gives a cone opening south.
    s.n = std::sin(originLatitude);
    s.t0 = Tfunction(originLatitude, s.e);
    s.aF = a * k0 * Mfunction(originLatitude, s.e) / s.n;
    // At the origin latitude t/t0 = 1, so rho = aF there and the origin maps to the false
    // northing.
    s.rho0 = s.aF;
    return s.n;
}

// Puts the equivalent one-parallel set of the stored two-parallel set in
// force.
void ReinstallEquivalent1SP(LambertState& s) {
    // The set was accepted when it was first installed, so no acceptance flag is read.
    Install1SP(s, s.set2.a, s.set2.f, s.equivalentOriginLatitude, s.set2.centralMeridian,
               s.set2.falseEasting, s.equivalentFalseNorthing, s.equivalentK0, nullptr);
}

int Forward1SP(const LambertState& s, double latitude, double longitude, double& easting,
               double& northing) {
    if (!s.have1) return kLambertNoParameters;
    if (const int bits = CheckGeodeticInput(latitude, longitude)) return bits;

    double rho = 0;
    // Inside the pole band rho stays 0 when the pole is on the cone's side, placing the point at
    // the apex (FE, rho0 + FN).
    if (std::fabs(std::fabs(latitude) - kPi / 2) <= kPoleBand) {
        // The pole on the far side of the cone is at infinity.
        if (latitude * s.n <= 0) return kLambertLatitudeError;
    } else {
        const double t = Tfunction(latitude, s.e);
        rho = s.aF * std::pow(t / s.t0, s.n);
    }
    // One wrap is enough: longitude lies in [-pi, 2pi] and the stored meridian in (-pi, pi]. For
    // example 6.0 - (-0.5) = 6.5 becomes about 0.217.
    double dLambda = longitude - s.set1.centralMeridian;
    if (dLambda > kPi) dLambda -= 2 * kPi;
    if (dLambda < -kPi) dLambda += 2 * kPi;
    const double theta = s.n * dLambda;
    const double e = rho * std::sin(theta) + s.set1.falseEasting;
    const double n = s.rho0 - rho * std::cos(theta) + s.set1.falseNorthing;
    // Overflow near the far pole is reported as a latitude error, and the outputs are left
    // unchanged.
    if (!std::isfinite(e) || !std::isfinite(n)) return kLambertLatitudeError;
    easting = e;
    northing = n;
    return 0;
}

int Inverse1SP(const LambertState& s, double easting, double northing, double& latitude,
               double& longitude) {
    if (!s.have1) return kLambertNoParameters;
    const Lambert1SPSet& p = s.set1;
    if (const int bits = CheckGridInput(easting, northing, p.falseEasting, p.falseNorthing))
        return bits;

    double dx = easting - p.falseEasting;
    // dy is measured from the apex, which lies rho0 above the false northing.
    double dy = s.rho0 - (northing - p.falseNorthing);
    double rho = std::sqrt(dx * dx + dy * dy);
    // For a southern cone aF is negative too, so after the flips rho/aF stays positive for pow and
    // atan2 gets the cone's orientation.
    if (s.n < 0) {
        rho = -rho;
        dx = -dx;
        dy = -dy;
    }
    // The apex itself is the pole on the cone's side, with the central meridian as its longitude.
    if (rho == 0) {
        latitude = s.n > 0 ? kPi / 2 : -kPi / 2;
        longitude = p.centralMeridian;
        return 0;
    }
    const double theta = std::atan2(dx, dy);
    const double t = s.t0 * std::pow(rho / s.aF, 1 / s.n);
    double phi = kPi / 2 - 2 * std::atan(t);
    // A first estimate already within tolerance of the equator skips the iteration.
    if (std::fabs(phi) > kIterationTolerance) {
        int steps = 0;
        double previous;
        do {
            previous = phi;
            const double es = s.e * std::sin(phi);
            phi = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), s.halfE));
            if (++steps == kMaxIterations) return kLambertNorthingError;
        } while (std::fabs(phi - previous) > kIterationTolerance);
    }
    // theta/n can take the longitude past ±pi before wrapping.
    double lambda = theta / s.n + p.centralMeridian;
    if (!std::isfinite(phi) || !std::isfinite(lambda)) return kLambertNorthingError;

    // No snapping towards 0 or +-pi: a point a few centimetres off the equator,
    // the prime meridian or the antimeridian stays where it is. The longitude
    // goes back onto the circle (-pi, pi]; remainder() is exact.
    phi = std::fmax(-kPi / 2, std::fmin(kPi / 2, phi));
    // For example 3.5 becomes about -2.783, and an exact -pi is turned into pi so the range is
    // (-pi, pi].
    lambda = std::remainder(lambda, 2 * kPi);
    if (lambda == -kPi) lambda = kPi;
    latitude = phi;
    longitude = lambda;
    return 0;
}

double Install2SP(LambertState& s, double a, double f, double originLatitude,
                  double centralMeridian, double firstParallel, double secondParallel,
                  double falseEasting, double falseNorthing, bool* accepted) {
    const bool reject = RefusedLambertParameter(Lambert2SPSet{
                            a, f, originLatitude, centralMeridian, firstParallel, secondParallel,
                            falseEasting, falseNorthing}) != LambertParameter::None;
    if (reject) {
        if (accepted) *accepted = false;
        return s.n;
    }

    // The 1SP constants are derived from the two parallels; phi0 = asin n is the latitude where
    // the equivalent one-parallel cone has its origin.
    const double e = std::sqrt(2 * f - f * f);
    const double m1 = Mfunction(firstParallel, e);
    const double t1 = Tfunction(firstParallel, e);
    const double tOrigin = Tfunction(originLatitude, e);
    double n, phi0, k0, t0;
    // Parallels closer than 1e-10 rad would make both logarithms near zero, so they are treated as
    // one tangent parallel.
    if (std::fabs(firstParallel - secondParallel) > 1e-10) {
        const double m2 = Mfunction(secondParallel, e);
        const double t2 = Tfunction(secondParallel, e);
        n = std::log(m1 / m2) / std::log(t1 / t2);
        phi0 = std::asin(n);
        t0 = Tfunction(phi0, e);
        k0 = (m1 / Mfunction(phi0, e)) * std::pow(t0 / t1, n);
    } else {
        // A tangent cone: the parallel itself is the origin of the 1SP form.
        n = std::sin(firstParallel);
        phi0 = firstParallel;
        t0 = t1;
        k0 = 1;
    }
    // The 1SP form measures northings from its own origin latitude; shift the
    // false northing so that the requested origin latitude keeps FN.
    const double aF = a * m1 / (n * std::pow(t1, n));
    // FN' = FN + rho(origin) - rho(phi0) keeps the requested origin at FN on the central meridian.
    // When origin equals phi0 it is FN itself.
    const double fnEquivalent = falseNorthing + aF * std::pow(tOrigin, n) - aF * std::pow(t0, n);

    // Derived values such as k0 or phi0 can still fail the 1SP checks. The snapshot restores
    // everything on such a refusal.
    const LambertState before = s;
    bool installed = false;
    Install1SP(s, a, f, phi0, centralMeridian, falseEasting, fnEquivalent, k0, &installed);
    if (!installed) {
        s = before;
        if (accepted) *accepted = false;
        return s.n;
    }
    // Keeps the requested set for the getters, with the meridian normalised as in set1.
    s.set2 = {a,
              f,
              originLatitude,
              StoredCentralMeridian(centralMeridian),
              firstParallel,
              secondParallel,
              falseEasting,
              falseNorthing};
    s.have2 = true;
    s.equivalentOriginLatitude = phi0;
    s.equivalentK0 = k0;
    s.equivalentFalseNorthing = fnEquivalent;
    if (accepted) *accepted = true;
    return s.n;
}

// Uses the equivalent false northing, the origin that Inverse1SP measures from once the equivalent
// set is in force.
int CheckTwoParallelGrid(const LambertState& s, double easting, double northing) {
    return CheckGridInput(easting, northing, s.set2.falseEasting, s.equivalentFalseNorthing);
}

}  // namespace

// Checks run in order, and the first bad parameter is the one reported. Origin latitude 0 is
// refused because n = sin 0 would divide by zero.
LambertParameter RefusedLambertParameter(const Lambert1SPSet& p) {
    using P = LambertParameter;
    if (EllipsoidOutOfRange(p.a, p.f)) return P::Ellipsoid;
    if (LatitudeOutOfRange(p.originLatitude) || p.originLatitude == 0) return P::OriginLatitude;
    if (LongitudeOutOfRange(p.centralMeridian)) return P::CentralMeridian;
    if (!(p.k0 >= 0.3 && p.k0 <= 3.0)) return P::ScaleFactor;
    if (!std::isfinite(p.falseEasting)) return P::FalseEasting;
    if (!std::isfinite(p.falseNorthing)) return P::FalseNorthing;
    return P::None;
}

// Unlike the 1SP form, origin latitude 0 is allowed here, and equal parallels pass as a tangent
// cone.
LambertParameter RefusedLambertParameter(const Lambert2SPSet& p) {
    using P = LambertParameter;
    if (EllipsoidOutOfRange(p.a, p.f)) return P::Ellipsoid;
    if (LatitudeOutOfRange(p.firstParallel)) return P::FirstParallel;
    if (LatitudeOutOfRange(p.secondParallel)) return P::SecondParallel;
    // Opposite parallels (both 0 among them) make no cone.
    if (p.firstParallel == -p.secondParallel) return P::OppositeParallels;
    if (LatitudeOutOfRange(p.originLatitude)) return P::OriginLatitude;
    if (LongitudeOutOfRange(p.centralMeridian)) return P::CentralMeridian;
    if (!std::isfinite(p.falseEasting)) return P::FalseEasting;
    if (!std::isfinite(p.falseNorthing)) return P::FalseNorthing;
    return P::None;
}

LambertState& Lambert() { return g_lambert; }

double SetLambert1SPParameters(double a, double f, double originLatitude, double centralMeridian,
                               double falseEasting, double falseNorthing, double k0,
                               bool* accepted) {
    return Install1SP(g_lambert, a, f, originLatitude, centralMeridian, falseEasting, falseNorthing,
                      k0, accepted);
}

// Uses whatever set1 holds, which after a 2SP install is its equivalent one-parallel set.
int GeodeticToLambert1SP(double latitude, double longitude, double& easting, double& northing) {
    return Forward1SP(g_lambert, latitude, longitude, easting, northing);
}

int Lambert1SPToGeodetic(double easting, double northing, double& latitude, double& longitude) {
    return Inverse1SP(g_lambert, easting, northing, latitude, longitude);
}

// After a 2SP install these return the equivalent set, with its shifted false northing.
void GetLambert1SPParameters(double& a, double& f, double& originLatitude, double& centralMeridian,
                             double& falseEasting, double& falseNorthing, double& k0) {
    const Lambert1SPSet& p = g_lambert.set1;
    a = p.a;
    f = p.f;
    originLatitude = p.originLatitude;
    centralMeridian = p.centralMeridian;
    falseEasting = p.falseEasting;
    falseNorthing = p.falseNorthing;
    k0 = p.k0;
}

double SetLambert2SPParameters(double a, double f, double originLatitude, double centralMeridian,
                               double firstParallel, double secondParallel, double falseEasting,
                               double falseNorthing, bool* accepted) {
    return Install2SP(g_lambert, a, f, originLatitude, centralMeridian, firstParallel,
                      secondParallel, falseEasting, falseNorthing, accepted);
}

int GeodeticToLambert2SP(double latitude, double longitude, double& easting, double& northing) {
    if (!g_lambert.have2) return kLambertNoParameters;
    // Input is checked before reinstalling, so refused input leaves g_lambert as it was.
    if (const int bits = CheckGeodeticInput(latitude, longitude)) return bits;
    // A 1SP install since the 2SP one may have replaced set1, so the equivalent set is put back
    // before each conversion.
    ReinstallEquivalent1SP(g_lambert);
    return GeodeticToLambert1SP(latitude, longitude, easting, northing);
}

int Lambert2SPToGeodetic(double easting, double northing, double& latitude, double& longitude) {
    if (!g_lambert.have2) return kLambertNoParameters;
    // Checked against the equivalent false northing before reinstalling, because set1 may hold
    // another set at this point.
    if (const int bits = CheckTwoParallelGrid(g_lambert, easting, northing)) return bits;
    ReinstallEquivalent1SP(g_lambert);
    return Lambert1SPToGeodetic(easting, northing, latitude, longitude);
}

void GetLambert2SPParameters(double& a, double& f, double& originLatitude, double& centralMeridian,
                             double& firstParallel, double& secondParallel, double& falseEasting,
                             double& falseNorthing) {
    const Lambert2SPSet& p = g_lambert.set2;
    a = p.a;
    f = p.f;
    originLatitude = p.originLatitude;
    centralMeridian = p.centralMeridian;
    firstParallel = p.firstParallel;
    secondParallel = p.secondParallel;
    falseEasting = p.falseEasting;
    falseNorthing = p.falseNorthing;
}

// The conic owns its state, so installs and conversions here never touch g_lambert.
std::optional<LambertConic> LambertConic::OneParallel(const Lambert1SPSet& p) {
    LambertConic c;
    bool accepted = false;
    Install1SP(c.state_, p.a, p.f, p.originLatitude, p.centralMeridian, p.falseEasting,
               p.falseNorthing, p.k0, &accepted);
    if (!accepted) return std::nullopt;
    return c;
}

std::optional<LambertConic> LambertConic::TwoParallels(const Lambert2SPSet& p) {
    LambertConic c;
    bool accepted = false;
    Install2SP(c.state_, p.a, p.f, p.originLatitude, p.centralMeridian, p.firstParallel,
               p.secondParallel, p.falseEasting, p.falseNorthing, &accepted);
    if (!accepted) return std::nullopt;
    // Turns on the two-parallel grid check in Inverse.
    c.twoParallels_ = true;
    return c;
}

// The equivalent one-parallel set of a two-parallel conic is installed once
// and never changes, so no re-installation is needed here.
int LambertConic::Forward(double latitude, double longitude, double& easting,
                          double& northing) const {
    return Forward1SP(state_, latitude, longitude, easting, northing);
}

int LambertConic::Inverse(double easting, double northing, double& latitude,
                          double& longitude) const {
    // Each state holds its own equivalent set, so this check and Inverse1SP's own check measure
    // from the same false northing.
    if (twoParallels_)
        if (const int bits = CheckTwoParallelGrid(state_, easting, northing)) return bits;
    return Inverse1SP(state_, easting, northing, latitude, longitude);
}

}  // namespace geodesy
