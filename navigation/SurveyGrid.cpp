/*
 * Checks a geodetic set from the device settings, edit by edit, and when it passes builds one
 * projection that turns WGS 84 fixes into grid easting, northing and convergence.
 * GeodeticSetRefusal runs the datum checks first, then either the Transverse Mercator or the
 * Lambert checks, as UseLCCProjection chooses. CacheGeodesy builds SurveyFixProjection only when
 * that refusal is empty, and stores either the projection or a refused mark in the map tick
 * memory. GridOfLatestFix projects the state's GNSS fix through that stored projection.
 * DropGeodesyCache empties the memory so that the next CacheGeodesy builds the projection again.
 */
#include "navigation/SurveyGrid.h"

#include <array>
#include <cmath>
#include <vector>

#include "devices/DeviceGeodesy.h"
#include "devices/SurveyProjection.h"
#include "foundation/DayPaths.h"
#include "geodesy/LambertConformalConic.h"
#include "geodesy/ParameterText.h"
#include "platform/VclText.h"

namespace {

// ---- The checks, edit by edit ----

std::string Named(const char* caption, const std::string& text) {
    // The caption, then the edit's text in double quotes, e.g. Flattening "298.257".
    return std::string(caption) + " \"" + text + "\"";
}

// The edit's one number; false with the refusal naming the edit.
bool Read(const char* caption, const std::string& text, double& out, std::string& why) {
    std::array<double, 1> value{};
    // Infinite and NaN values are refused as well as text that is not exactly one number.
    if (geodesy::ReadExactly(text, value) && std::isfinite(value[0])) {
        out = value[0];
        return true;
    }
    why = Named(caption, text) + " is not a number.";
    return false;
}

std::string Decimal(double value) { return platform::FloatToStr(value); }

struct Edit {
    const char* caption;
    const std::string& text;
};

std::string DatumRefusal(const DeviceSettingsValues& v) {
    std::string why;
    double a = 0, f = 0, x = 0;
    if (!Read("Semi Major Axis", v.SemiMajorAxis, a, why)) return why;
    // Zero and negative axes are refused.
    if (!(a > 0)) return Named("Semi Major Axis", v.SemiMajorAxis) + " must be above 0 m.";
    if (!Read("Flattening", v.Flattening, f, why)) return why;
    if (!(f >= 0 && f < 0.1)) {
        why = Named("Flattening", v.Flattening) + " must lie between 0 and 0.1";
        // A value above 1 is taken for an inverse flattening and gets a hint: "298.257" adds
        // "1/298.257 = 0.0033528132". Values from 0.1 to 1 get no hint.
        if (f > 1)
            why += ": it is the flattening, not its inverse (1/" + v.Flattening + " = " +
                   platform::FloatToStrF(1 / f, platform::FloatFormat::Fixed, 15, 10) + ")";
        return why + ".";
    }
    // The loop returns at the first rotation that is not a number or exceeds the limit in either
    // sign, so later edits are not reported.
    for (const Edit& e : {Edit{"X Rotation", v.XRotation}, Edit{"Y Rotation", v.YRotation},
                          Edit{"Z Rotation", v.ZRotation}}) {
        if (!Read(e.caption, e.text, x, why)) return why;
        if (std::fabs(x) > geodesy::kMaxRotationArcSec)
            return Named(e.caption, e.text) + " is over " + Decimal(geodesy::kMaxRotationArcSec) +
                   " arc-seconds.";
    }
    // The shifts only have to be numbers; no range is checked.
    for (const Edit& e :
         {Edit{"X Shift", v.XShift}, Edit{"Y Shift", v.YShift}, Edit{"Z Shift", v.ZShift}})
        if (!Read(e.caption, e.text, x, why)) return why;
    if (!Read("Scale Factor", v.ScalePPM, x, why)) return why;
    // The edit is in ppm: -1000000 gives a scale of 1 - 1 = 0 and is refused, while -999999 gives
    // 0.000001 and passes.
    if (!(1 + x * 1e-6 > 0))
        return Named("Scale Factor", v.ScalePPM) + " (ppm) makes the datum's scale 0 or less.";
    return {};
}

std::string TransverseMercatorRefusal(const DeviceSettingsValues& v) {
    std::string why;
    double x = 0;
    // The central meridian only has to be a number; x is then overwritten by the next read.
    if (!Read("TM Central Meridian", v.CentralMeridian, x, why)) return why;
    if (!Read("TM Reference Latitude", v.ReferenceLatitude, x, why)) return why;
    if (!(std::fabs(x) <= 90))
        return Named("TM Reference Latitude", v.ReferenceLatitude) +
               " must lie between -90 and 90 degrees.";
    if (!Read("TM Scale Factor", v.ScaleFactor, x, why)) return why;
    if (!(x >= geodesy::kMinScaleFactor && x <= geodesy::kMaxScaleFactor))
        return Named("TM Scale Factor", v.ScaleFactor) + " must lie between " +
               Decimal(geodesy::kMinScaleFactor) + " and " + Decimal(geodesy::kMaxScaleFactor) +
               ".";
    if (!Read("TM False Easting", v.FalseEasting, x, why)) return why;
    if (!Read("TM False Northing", v.FalseNorthing, x, why)) return why;
    return {};
}

// What the Lambert setters refuse, said of the edit that holds it: the
// setters' own check on the set as Start builds it.
std::string LambertRefusal(const DeviceSettingsValues& v) {
    std::string why;
    double x = 0;
    // The edits of the kind chosen, in the window's order.
    const Edit parallel1{"LCC Standard Parallel 1", v.LCCSP1};
    const Edit parallel2{"LCC Standard Parallel 2", v.LCCSP2};
    const Edit centralParallel{"LCC Central Parallel", v.LCCCP};
    const Edit scale{"LCC Scale Factor", v.LCCSF};
    const Edit meridian{"LCC Central Meridian", v.LCCM};
    const Edit easting{"LCC False Easting", v.LCCFE}, northing{"LCC False Northing", v.LCCFN};
    // With one standard parallel the edits are the central parallel, meridian, scale and false
    // origin; with two they are both parallels, the central parallel, meridian and false origin,
    // with no scale. Each edit is read first, so text that is not a number is named by its own
    // edit before BuildGridSystem sees the set.
    const std::vector<const Edit*> edits =
        v.Lambert1
            ? std::vector<const Edit*>{&centralParallel, &meridian, &scale, &easting, &northing}
            : std::vector<const Edit*>{&parallel1, &parallel2, &centralParallel,
                                       &meridian,  &easting,   &northing};
    for (const Edit* e : edits)
        if (!Read(e->caption, e->text, x, why)) return why;
    // BuildGridSystem may refuse the set with its own reason, left in why.
    const std::optional<DeviceGridSystem> system = BuildGridSystem(v, &why);
    if (!system) return why;
    const auto latitude = [](const Edit& e) {
        return Named(e.caption, e.text) +
               " must lie between -90 and 90 degrees, one arc-second or more from the poles.";
    };
    using P = geodesy::LambertParameter;
    // The geodesy names the parameter it refuses, from the one-parallel or the two-parallel set as
    // Lambert1 picks; each case below turns that parameter back into its edit's caption.
    switch (v.Lambert1 ? geodesy::RefusedLambertParameter(system->lambert1)
                       : geodesy::RefusedLambertParameter(system->lambert2)) {
        case P::None:
            return {};
        case P::Ellipsoid:
            return Named("Flattening", v.Flattening) +
                   " must lie between 1/350 and 1/250 for the Lambert projection.";
        case P::OriginLatitude:
            // An origin latitude of exactly 0 with one standard parallel gets its own message;
            // every other refusal of it gets the general latitude text.
            if (v.Lambert1 && system->lambert1.originLatitude == 0)
                return Named(centralParallel.caption, v.LCCCP) +
                       " must not be 0 with one standard parallel.";
            return latitude(centralParallel);
        case P::FirstParallel:
            return latitude(parallel1);
        case P::SecondParallel:
            return latitude(parallel2);
        case P::OppositeParallels:
            return "LCC Standard Parallel 1 \"" + v.LCCSP1 + "\" and 2 \"" + v.LCCSP2 +
                   "\" must not lie opposite each other about the equator.";
        case P::CentralMeridian:
            return Named(meridian.caption, v.LCCM) + " must lie between -180 and 360 degrees.";
        case P::ScaleFactor:
            return Named(scale.caption, v.LCCSF) + " must lie between 0.3 and 3.";
        case P::FalseEasting:
            return Named(easting.caption, v.LCCFE) + " is not a number.";
        case P::FalseNorthing:
            return Named(northing.caption, v.LCCFN) + " is not a number.";
    }
    // Reached only for a parameter value the switch does not list; it counts as no refusal.
    return {};
}

// ---- The projection ----

class SurveyFixProjection final : public FixProjection {
  public:
    // Project and Convert reach the grid only through this conversion, built once from the checked
    // set.
    explicit SurveyFixProjection(const DeviceGridSystem& system) : conversion_(system) {}

    // The projection of the set, or nullptr with the geodesy's reason.
    static std::shared_ptr<const FixProjection> Create(const DeviceSettingsValues& values,
                                                       std::string& why) {
        // Even a set that passed the edit checks can still leave the conversion invalid; Create
        // then returns null with a reason.
        const std::optional<DeviceGridSystem> system = BuildGridSystem(values, &why);
        if (!system) return nullptr;
        auto projection = std::make_shared<SurveyFixProjection>(*system);
        if (projection->conversion_.IsValid()) return projection;
        // If the datum shift alone cannot be made, the datum is named; otherwise the projection in
        // use (Lambert or Transverse Mercator) is named.
        why = !geodesy::DatumShift::Create(system->source, system->target)
                  ? "The datum shift refuses the datum parameters."
              : system->lambert ? "The Lambert projection refuses the LCC parameters."
                                : "The Transverse Mercator projection refuses the TM parameters.";
        return nullptr;
    }

    // Only the last call is remembered, and it is matched on exact equality of all three values.
    std::optional<GridFix> Project(double latitude, double longitude,
                                   double height) const override {
        // Transverse Mercator shifts the datum at height 0, Lambert at the
        // fix's own height.
        if (!conversion_.Conic()) height = 0;
        // Rows and ticks ask for the same fix many times over.
        if (haveLast_ && latitude == lastLatitude_ && longitude == lastLongitude_ &&
            height == lastHeight_)
            return last_;
        // A failed conversion (std::nullopt) is remembered too, so the same fix is not converted
        // again.
        last_ = Convert(latitude, longitude, height);
        haveLast_ = true;
        lastLatitude_ = latitude;
        lastLongitude_ = longitude;
        lastHeight_ = height;
        return last_;
    }

  private:
    // The fix is first shifted to the local datum (ToLocal), and the local position is then
    // projected to easting and northing; if either step fails there is no grid fix.
    std::optional<GridFix> Convert(double latitude, double longitude, double height) const {
        const std::optional<geodesy::Geodetic> local =
            conversion_.ToLocal(latitude, longitude, height);
        GridFix out;
        if (!local || !conversion_.LocalToGrid(*local, out.easting, out.northing))
            return std::nullopt;
        // For example, a cone constant of 0.7 and a fix 2 degrees east of the central meridian
        // give a convergence of -1.4 degrees.
        if (const geodesy::LambertConic* conic = conversion_.Conic()) {
            // Grid north lies east of true north east of the central meridian
            // in the north (gamma = n dlon), so the heading correction is
            // -gamma, as for Transverse Mercator.
            out.convergence = -conic->ConeConstant() *
                              geodesy::LongitudeFromCentralMeridian(
                                  local->longitudeDeg, geodesy::RadToDeg(conic->CentralMeridian()));
        } else {
            // Transverse Mercator convergence is taken at the WGS 84 input position, not the local
            // one; when it cannot be computed it is 0.
            const DeviceGridSystem& system = conversion_.System();
            out.convergence =
                geodesy::TMGridConvergenceDeg(system.target.ellipsoid, system.tm.centralMeridianDeg,
                                              {latitude, longitude})
                    .value_or(0);
        }
        return out;
    }

    SurveyGridConversion conversion_;
    // The remembered call is mutable so that the const Project can update it.
    mutable bool haveLast_ = false;
    mutable double lastLatitude_ = 0, lastLongitude_ = 0, lastHeight_ = 0;
    mutable std::optional<GridFix> last_;
};

}  // namespace

std::string GeodeticSetRefusal(const DeviceSettingsValues& v) {
    // The projection's edits are only checked once the datum passes, so the first refusal named is
    // always a datum one when the datum fails.
    std::string why = DatumRefusal(v);
    if (why.empty()) why = v.UseLCCProjection ? LambertRefusal(v) : TransverseMercatorRefusal(v);
    return why;
}

// The memory's previous projection is replaced even when the set is refused; why may be null and
// is only written on failure.
bool CacheGeodesy(MapTickMemory& m, const DeviceSettingsValues& v, std::string* why) {
    std::string reason = GeodeticSetRefusal(v);
    std::shared_ptr<const FixProjection> projection;
    if (reason.empty()) projection = SurveyFixProjection::Create(v, reason);
    m.Projection = projection;
    // A failure in the edit checks and a failure in Create both end here with no projection and
    // the refused mark.
    m.GeodesyRefused = !projection;
    if (!projection) {
        if (why) *why = reason;
        return false;
    }
    return true;
}

void DropGeodesyCache(MapTickMemory& m) {
    m.Projection.reset();
    m.GeodesyRefused = false;
    // The first fix after the drop is projected with the new parameters.
    m.FixLatitude = m.FixLongitude = m.FixHeight = std::nan("");
}

std::optional<GridFix> GridOfLatestFix(const SurveyState& s) {
    // A fix of exactly 0 N 0 E is taken as no position at all.
    if (!s.MapTick.Projection || (s.GnssLatitude == 0 && s.GnssLongitude == 0)) return std::nullopt;
    return s.MapTick.Projection->Project(s.GnssLatitude, s.GnssLongitude, s.GnssHeight);
}
