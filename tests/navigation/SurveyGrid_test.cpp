// The geodetic set Start reads: each refusal names its edit and reason, only
// the chosen projection's edits count, the Lambert setters have the last
// word, a refusal leaves no projection behind, and the projection of the
// latest fix (against PROJ for a shifted datum).
#include "navigation/SurveyGrid.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devices/DeviceSettingsFile.h"
#include "geodesy/LambertConformalConic.h"
#include "tests/support/RunTool.h"
#include "tests/support/Utm35Settings.h"

namespace {

// Builds a Lambert conformal conic set on top of the UTM 35 settings. The flag chooses between one
// standard parallel and two. With one, the central parallel and the LCC scale factor decide the
// grid. With two, both standard parallels decide it, and the cases below take an unparsable scale
// factor and a central parallel of 0 without complaint.
DeviceSettingsValues Lambert(bool oneParallel) {
    DeviceSettingsValues v = phxtest::Utm35Settings();
    v.UseLCCProjection = true;
    v.Lambert1 = oneParallel;
    // Both parallels sit north of the equator, 40 and 44, with the central parallel 42 between
    // them, so the unedited set is taken with either flag.
    v.LCCSP1 = "40";
    v.LCCSP2 = "44";
    v.LCCCP = "42";
    v.LCCM = "30";
    v.LCCSF = "1";
    v.LCCFE = "500000";
    v.LCCFN = "0";
    return v;
}

// Each case starts from the UTM set or a Lambert set, applies one edit, and expects
// GeodeticSetRefusal to give exactly the listed text. CacheGeodesy must then agree with it: it
// returns true only for an empty reason, writes the same text into `why`, sets GeodesyRefused on a
// refusal, and leaves Projection null exactly when the set is refused.
TEST(SurveyGrid, EachRefusalNamesItsEditAndReason) {
    using Edit = void (*)(DeviceSettingsValues&);
    // The cases hold several boundaries. A comma decimal and "1e999", which overflows a double,
    // both count as not a number. A Z rotation of exactly -3600 arc-seconds is still taken. A
    // ScalePPM of -1000000 gives a datum scale of 1 + (-1000000 / 1e6) = 0, so it is refused.
    const struct Case {
        Edit edit;
        // When both flags are false the UTM base is used. Lambert receives lambert1, so lambert2
        // alone yields the two-parallel set.
        bool lambert1, lambert2;  // on a Lambert set with one or two parallels
        const char* reason;       // empty: the set can be used
    } cases[] = {
        {[](DeviceSettingsValues&) {}, false, false, ""},
        {[](DeviceSettingsValues& v) { v.SemiMajorAxis = "6378137,0"; }, false, false,
         "Semi Major Axis \"6378137,0\" is not a number."},
        {[](DeviceSettingsValues& v) { v.SemiMajorAxis = "-1"; }, false, false,
         "Semi Major Axis \"-1\" must be above 0 m."},
        {[](DeviceSettingsValues& v) { v.Flattening = "298.257"; }, false, false,
         "Flattening \"298.257\" must lie between 0 and 0.1: it is the flattening, not its "
         "inverse (1/298.257 = 0.0033528132)."},
        {[](DeviceSettingsValues& v) { v.Flattening = ""; }, false, false,
         "Flattening \"\" is not a number."},
        {[](DeviceSettingsValues& v) { v.YRotation = "3600.5"; }, false, false,
         "Y Rotation \"3600.5\" is over 3600 arc-seconds."},
        {[](DeviceSettingsValues& v) { v.ZRotation = "-3600"; }, false, false, ""},
        {[](DeviceSettingsValues& v) { v.ZShift = "1e999"; }, false, false,
         "Z Shift \"1e999\" is not a number."},
        {[](DeviceSettingsValues& v) { v.ScalePPM = "-1000000"; }, false, false,
         "Scale Factor \"-1000000\" (ppm) makes the datum's scale 0 or less."},
        {[](DeviceSettingsValues& v) { v.ScaleFactor = "5"; }, false, false,
         "TM Scale Factor \"5\" must lie between 0.5 and 2."},
        {[](DeviceSettingsValues& v) { v.ReferenceLatitude = "95"; }, false, false,
         "TM Reference Latitude \"95\" must lie between -90 and 90 degrees."},
        {[](DeviceSettingsValues& v) { v.FalseEasting = "5OOOOO"; }, false, false,
         "TM False Easting \"5OOOOO\" is not a number."},
        // Only the chosen projection's edits count.
        {[](DeviceSettingsValues& v) { v.ScaleFactor = "x"; }, true, false, ""},
        {[](DeviceSettingsValues& v) { v.LCCSF = "x"; }, false, true, ""},
        {[](DeviceSettingsValues& v) { v.LCCSF = "0.1"; }, true, false,
         "LCC Scale Factor \"0.1\" must lie between 0.3 and 3."},
        {[](DeviceSettingsValues& v) { v.LCCCP = "0"; }, true, false,
         "LCC Central Parallel \"0\" must not be 0 with one standard parallel."},
        {[](DeviceSettingsValues& v) { v.LCCCP = "0"; }, false, true, ""},
        {[](DeviceSettingsValues& v) { v.LCCSP2 = "-40"; }, false, true,
         "LCC Standard Parallel 1 \"40\" and 2 \"-40\" must not lie opposite each other about "
         "the equator."},
        {[](DeviceSettingsValues& v) { v.LCCSP1 = "90"; }, false, true,
         "LCC Standard Parallel 1 \"90\" must lie between -90 and 90 degrees, one arc-second or "
         "more from the poles."},
        {[](DeviceSettingsValues& v) { v.LCCM = "400"; }, true, false,
         "LCC Central Meridian \"400\" must lie between -180 and 360 degrees."},
        {[](DeviceSettingsValues& v) { v.Flattening = "0"; }, false, true,
         "Flattening \"0\" must lie between 1/350 and 1/250 for the Lambert projection."},
        {[](DeviceSettingsValues& v) { v.LCCFN = "n"; }, false, true,
         "LCC False Northing \"n\" is not a number."},
    };
    // Every case builds its set from scratch, so no edit leaks into the next case.
    for (const Case& c : cases) {
        DeviceSettingsValues v = c.lambert1 || c.lambert2 ? Lambert(c.lambert1)
                                                          : phxtest::Utm35Settings();
        c.edit(v);
        // SCOPED_TRACE puts the expected reason on every failure, which names the case for an
        // accepted set too, as an empty trace.
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(GeodeticSetRefusal(v), c.reason);
        // A fresh MapTickMemory per case means GeodesyRefused and Projection reflect only this
        // set.
        MapTickMemory m;
        std::string why;
        EXPECT_EQ(CacheGeodesy(m, v, &why), *c.reason == 0);
        EXPECT_EQ(why, c.reason);
        EXPECT_EQ(m.GeodesyRefused, *c.reason != 0);
        EXPECT_EQ(m.Projection != nullptr, *c.reason == 0);
    }
}

TEST(SurveyGrid, TheEditsAreRefusedExactlyWhereTheLambertSetterRefuses) {
    // Sets at the setters' limits: the edit check says what the setter does,
    // naming the edit, never a set the setter then refuses as a whole.
    constexpr double kRad = 3.141592653589793 / 180;
    using Edit = void (*)(DeviceSettingsValues&);
    const struct Case {
        Edit edit;
        bool oneParallel;
        const char* reason;  // empty: taken
    } cases[] = {
        {[](DeviceSettingsValues& v) { v.LCCCP = "89.99999"; }, true,
         "LCC Central Parallel \"89.99999\" must lie between -90 and 90 degrees, one arc-second "
         "or more from the poles."},
        {[](DeviceSettingsValues& v) { v.LCCCP = "-89.9997"; }, true, ""},
        {[](DeviceSettingsValues& v) { v.LCCSP2 = "-89.99999"; }, false,
         "LCC Standard Parallel 2 \"-89.99999\" must lie between -90 and 90 degrees, one "
         "arc-second or more from the poles."},
        {[](DeviceSettingsValues& v) { v.LCCCP = "89.99999"; }, false,
         "LCC Central Parallel \"89.99999\" must lie between -90 and 90 degrees, one arc-second "
         "or more from the poles."},
        {[](DeviceSettingsValues& v) { v.LCCM = "360"; }, true, ""},
        {[](DeviceSettingsValues& v) { v.LCCM = "-180"; }, false, ""},
        {[](DeviceSettingsValues& v) { v.LCCM = "-180.001"; }, false,
         "LCC Central Meridian \"-180.001\" must lie between -180 and 360 degrees."},
        {[](DeviceSettingsValues& v) { v.LCCSF = "3"; }, true, ""},
        {[](DeviceSettingsValues& v) { v.LCCSF = "3.001"; }, true,
         "LCC Scale Factor \"3.001\" must lie between 0.3 and 3."},
        {[](DeviceSettingsValues& v) { v.Flattening = "0.004"; }, true, ""},  // 1/250
        {[](DeviceSettingsValues& v) { v.Flattening = "0.00401"; }, true,
         "Flattening \"0.00401\" must lie between 1/350 and 1/250 for the Lambert projection."},
        {[](DeviceSettingsValues& v) { v.LCCSP1 = "0"; v.LCCSP2 = "0"; }, false,
         "LCC Standard Parallel 1 \"0\" and 2 \"0\" must not lie opposite each other about the "
         "equator."},
    };
    for (const Case& c : cases) {
        // Every case here is a Lambert set; the flag picks the one- or two-parallel form that is
        // handed to the matching setter below.
        DeviceSettingsValues v = Lambert(c.oneParallel);
        c.edit(v);
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(GeodeticSetRefusal(v), c.reason);
        MapTickMemory m;
        std::string why;
        EXPECT_EQ(CacheGeodesy(m, v, &why), *c.reason == 0);
        EXPECT_EQ(why, c.reason);
        // The setter itself, on the same numbers.
        const double a = 6378137, f = std::stod(v.Flattening);
        // The flag starts false, so the case counts as taken only if the setter itself writes
        // true.
        bool accepted = false;
        // Degrees become radians through kRad, so 360 turns into 2π. False easting 500000 and
        // false northing 0 match Lambert(). The one-parallel setter takes the scale factor, and
        // the two-parallel setter takes both standard parallels in its place.
        if (c.oneParallel)
            geodesy::SetLambert1SPParameters(a, f, std::stod(v.LCCCP) * kRad,
                                             std::stod(v.LCCM) * kRad, 500000, 0,
                                             std::stod(v.LCCSF), &accepted);
        else
            geodesy::SetLambert2SPParameters(a, f, std::stod(v.LCCCP) * kRad,
                                             std::stod(v.LCCM) * kRad, std::stod(v.LCCSP1) * kRad,
                                             std::stod(v.LCCSP2) * kRad, 500000, 0, &accepted);
        // The setter takes the set exactly when the edit check gives an empty reason.
        EXPECT_EQ(accepted, *c.reason == 0);
    }
}

// A SurveyState with a position but no geodetic set cached yet has no grid position.
TEST(SurveyGrid, ARefusedSetLeavesNoEarlierProjectionBehind) {
    SurveyState s;
    s.GnssLatitude = 41;
    s.GnssLongitude = 29;
    EXPECT_FALSE(GridOfLatestFix(s));  // no set read yet
    // A null `why` is passed here; the reason is simply not reported.
    ASSERT_TRUE(CacheGeodesy(s.MapTick, phxtest::Utm35Settings(), nullptr));
    const std::optional<GridFix> grid = GridOfLatestFix(s);
    ASSERT_TRUE(grid);
    // 29°E lies east of the zone's 27°E central meridian, so the easting comes out above the
    // 500000 false easting.
    EXPECT_NEAR(grid->easting, 668207.8852, 0.001);
    DeviceSettingsValues bad = phxtest::Utm35Settings();
    bad.Flattening = "298.257";
    // The cache is dropped before the flattening-for-its-inverse set is offered. After that
    // refusal no grid may come from the earlier, good projection.
    DropGeodesyCache(s.MapTick);
    EXPECT_FALSE(CacheGeodesy(s.MapTick, bad, nullptr));
    EXPECT_FALSE(GridOfLatestFix(s));
    // No position, no grid.
    ASSERT_TRUE(CacheGeodesy(s.MapTick, phxtest::Utm35Settings(), nullptr));
    // A latitude and longitude both at 0 count as no position, even with a good projection cached.
    s.GnssLatitude = s.GnssLongitude = 0;
    EXPECT_FALSE(GridOfLatestFix(s));
}

// A set on a different ellipsoid with a seven-parameter shift is compared against PROJ's cct, to a
// millimetre in both easting and northing.
TEST(SurveyGrid, AShiftedDatumAgainstProj) {
    DeviceSettingsValues v = phxtest::Utm35Settings();
    v.SemiMajorAxis = "6378388";
    v.Flattening = "0.003367003367003367";
    v.XShift = "-84.87";
    v.YShift = "-96.49";
    v.ZShift = "-116.95";
    v.XRotation = "0.35";
    v.YRotation = "-0.12";
    v.ZRotation = "0.6";
    v.ScalePPM = "1.2";
    SurveyState s;
    ASSERT_TRUE(CacheGeodesy(s.MapTick, v, nullptr));
    s.GnssLatitude = 40.5;
    s.GnssLongitude = 28.25;
    s.GnssHeight = 80;  // Transverse Mercator shifts the datum at height 0
    const std::optional<GridFix> grid = GridOfLatestFix(s);
    ASSERT_TRUE(grid);
    // cct reads longitude, latitude, height and time, and prints six decimals. The pipeline takes
    // the WGS84 point to cartesian, runs the set's Helmert parameters inverted in the
    // coordinate-frame convention, and returns to geodetic on the set's ellipsoid. It then
    // projects with Transverse Mercator about 27°E at scale 0.9996 and false easting 500000. The
    // input height is 0, matching the comment on GnssHeight.
    std::istringstream out(phxtest::RunTool(
        "echo '28.25 40.5 0 0' | cct -d 6 +proj=pipeline +step +proj=cart +a=6378137.0 "
        "+f=0.0033528106647474 +step +inv +proj=helmert +x=-84.87 +y=-96.49 +z=-116.95 +rx=0.35 "
        "+ry=-0.12 +rz=0.6 +s=1.2 +convention=coordinate_frame +exact +step +inv +proj=cart "
        "+a=6378388 +f=0.003367003367003367 +step +proj=tmerc +lon_0=27 +k=0.9996 +x_0=500000 "
        "+a=6378388 +f=0.003367003367003367"));
    double e = 0, n = 0;
    // The first two numbers out are easting and northing. The failure message says cct comes from
    // the proj-bin package.
    ASSERT_TRUE(out >> e >> n) << "cct is part of proj-bin";
    EXPECT_NEAR(grid->easting, e, 0.001);
    EXPECT_NEAR(grid->northing, n, 0.001);
}

}  // namespace
