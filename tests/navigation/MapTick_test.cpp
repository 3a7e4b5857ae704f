// The map tick logic on a headless canvas: texts, projection against PROJ
// and GeographicLib, the parameters read at each Start, the unchanged fix,
// the vessel symbol, the idle zero position, the track rules and the
// sounding labels.
#include "navigation/MapTick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "canvas/CanvasModel.h"
#include "devices/DeviceSettingsFile.h"
#include "foundation/DisplayValues.h"
#include "foundation/SurveyState.h"
#include "geodesy/LambertConformalConic.h"
#include "navigation/StandardLayers.h"
#include "tests/support/RunTool.h"
#include "tests/support/Utm35Settings.h"

namespace {

// Turns the degrees of atan2 in the vessel symbol test: radians times 180 / kPi.
constexpr double kPi = 3.141592653589793;

// The shared zone 35 settings with the gyro and sensor flags turned on, so the tick's heading and
// depth paths run in the tests that set GyroHeading and the depths.
DeviceSettingsValues Utm35() {
    DeviceSettingsValues v = phxtest::Utm35Settings();
    v.GyroEnabled = true;
    v.SensorEnabled = true;
    return v;
}

// Splits a tool's output on whitespace into numbers and stops at the first word that does not
// parse. An empty output, as when the tool is not installed, gives an empty vector, and each
// oracle check first asks for enough numbers, so it is then passed over.
std::vector<double> Numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> out;
    double x;
    while (in >> x) out.push_back(x);
    return out;
}

// The drawing, its culling index in view of the tests.
struct Drawing : TCanvasModel {
    using TCanvasModel::Store;
};

// Each test starts from reset survey, display and Lambert state and a canvas with the standard
// layers. ZDA is marked seen, the view follows the vessel, the fix quality is 4, and the track
// records a line every 5 m.
class MapTick : public ::testing::Test {
  protected:
    Drawing canvas;
    DeviceSettingsValues device = Utm35();
    MapTickInputs in;

    void SetUp() override {
        ResetSurveyState();
        ResetDisplayValues();
        geodesy::ResetLambert();
        EnsureStandardLayers(&canvas);
        // Without a ZDA the tick stops its timer and projects nothing (NoZdaStopsTheTick), so
        // every other test needs this flag.
        g_Survey.ZdaSeen = true;
        g_Survey.FollowVessel = true;
        // A pointer to the fixture's own settings, so a test may edit `device` between ticks.
        // Geodetic edits still take effect only after DropGeodesyCache.
        in.device = &device;
        in.fixQuality = 4;
        in.track.distance = 5;
        in.track.asLine = true;
    }
    void TearDown() override { ResetSurveyState(); }

    // Writes the fix into the global survey state and runs one tick on it. The height defaults to
    // 10, so a call that changes only the height still counts as a new fix.
    MapTickResult Tick(double lat, double lon, double h = 10) {
        g_Survey.GnssLatitude = lat;
        g_Survey.GnssLongitude = lon;
        g_Survey.GnssHeight = h;
        return RunMapTick(g_Survey, canvas, g_Display, in);
    }
    std::vector<int32_t> Layer(const char* name) const {
        return canvas.GetLayerShapeIds(canvas.FindLayer(QString::fromUtf8(name)));
    }
};

}  // namespace

// Qualities with no name of their own (3, 6 and 9 here) fall back to "Fix:" followed by the
// number.
TEST(MapTickTexts, FixNames) {
    const std::pair<int, const char*> cases[] = {{0, "No Fix"}, {1, "GPS"},     {2, "DGPS"},
                                                 {3, "Fix:3"},  {4, "RTK Fix"}, {5, "RTK Float"},
                                                 {6, "Fix:6"},  {9, "Fix:9"}};
    for (const auto& [quality, name] : cases) EXPECT_EQ(FixName(quality), name);
}

// The sign picks the hemisphere letter: -33.5 prints as 33°30'0.000"S. Seconds carry three
// decimals.
TEST(MapTickTexts, DegreesMinutesSecondsTruncateAndRoundFirst) {
    EXPECT_EQ(DmsPositionText(-33.5, 12.25), "33°30'0.000\"S, 12°15'0.000\"E");
    // 59.99996" rounds to the next whole minute, and the minute to a degree.
    EXPECT_EQ(DmsPositionText(10 + 59.0 / 60 + 59.99996 / 3600, -(0.5 / 3600)),
              "11°0'0.000\"N, 0°0'0.500\"W");
    // 3.2345 seconds print with three decimals as 3.235.
    EXPECT_EQ(DmsPositionText(41.0 + 7.0 / 60 + 3.2345 / 3600, 0), "41°7'3.235\"N, 0°0'0.000\"E");
}

// The speed caption is printed with one decimal ("4.26" gives 4.3 kn), and "---" gives 0.0. Depths
// appear only with sensorEnabled set.
TEST(MapTickTexts, StatusTextWithTideDashAndDepths) {
    StatusTextInputs s;
    s.fixName = "RTK Fix";
    s.speedCaption = "4.26";
    s.satellites = 12;
    s.antennaHeight = 47.4;
    s.tideText = "-";
    EXPECT_EQ(PositionStatusText(s), "RTK Fix | Spd: 4.3 kn | SV: 12 | Ant: 47.40 m | Tide: - m");
    s.speedCaption = "---";
    s.sensorEnabled = true;
    s.depthHigh = 12.345;
    s.depthLow = 13.5;
    EXPECT_EQ(PositionStatusText(s),
              "RTK Fix | Spd: 0.0 kn | SV: 12 | Ant: 47.40 m | Tide: - m | Depth: 12.35 m");
    s.highLowFormat = true;
    EXPECT_EQ(PositionStatusText(s),
              "RTK Fix | Spd: 0.0 kn | SV: 12 | Ant: 47.40 m | Tide: - m"
              " | HDepth: 12.35 m | LDepth: 13.50 m");
    // With highLowFormat set but no low depth, the single Depth field comes back.
    s.depthLow = 0;
    EXPECT_NE(PositionStatusText(s).find(" | Depth: 12.35 m"), std::string::npos);
    // A missing position replaces the whole status line, not one field of it.
    s.noValidPosition = true;
    EXPECT_EQ(PositionStatusText(s), "*** EMPTY GGA - NO POSITION ***");
}

TEST_F(MapTick, NoZdaStopsTheTick) {
    g_Survey.ZdaSeen = false;
    const MapTickResult r = Tick(41, 29);
    EXPECT_TRUE(r.stopTimer);
    EXPECT_FALSE(r.projected);
}

// The expected easting, northing and convergence are fixed values. The cct and
// TransverseMercatorProj runs add their checks only when those tools print enough numbers.
TEST_F(MapTick, TransverseMercatorAgainstProjAndGeographicLib) {
    g_Survey.GyroHeading = 90;
    g_Survey.RtkTide = 1.234;
    in.offsetsVisible = false;
    const MapTickResult r = Tick(41, 29);
    ASSERT_TRUE(r.projected);
    ASSERT_TRUE(r.drawn);
    // The oracles' values for 41N 29E in UTM zone 35.
    EXPECT_NEAR(g_Survey.GridEasting, 668207.8852, 0.001);
    EXPECT_NEAR(g_Survey.GridNorthing, 4540683.5293, 0.001);
    EXPECT_NEAR(g_Survey.GridConvergence, -1.3124, 0.0001);
    // Grid heading is the gyro heading plus the convergence: 90 + (-1.312425).
    EXPECT_NEAR(g_Survey.GridHeading, 90 - 1.312425, 1e-5);
    // cct reads longitude before latitude and prints six decimals.
    const auto cct = Numbers(phxtest::RunTool(
        "echo '29 41 0 0' | cct -d 6 +proj=utm +zone=35 +ellps=WGS84 2>/dev/null"));
    if (cct.size() >= 2) {
        EXPECT_NEAR(g_Survey.GridEasting, cct[0], 0.001);
        EXPECT_NEAR(g_Survey.GridNorthing, cct[1], 0.001);
    }
    // TransverseMercatorProj reads latitude first. -l 27 is zone 35's central meridian and -k
    // 0.9996 the UTM scale; the third number printed is the convergence.
    const auto tm = Numbers(
        phxtest::RunTool("echo '41 29' | TransverseMercatorProj -l 27 -k 0.9996 -p 9 2>/dev/null"));
    if (tm.size() >= 3) {
        // The tool's convergence has the opposite sign of GridConvergence.
        EXPECT_NEAR(g_Survey.GridConvergence, -tm[2], 1e-6);
    }

    // The fixed caption is the fix quality as a number.
    EXPECT_EQ(r.fixedCaption, "4");
    EXPECT_EQ(r.tideCaption, "1.23");
    EXPECT_EQ(r.panel0, "41°0'0.000\"N, 29°0'0.000\"E");
    EXPECT_EQ(r.panel1, "E668207.89, N4540683.53");
    // rfind from position 0 is a prefix check: the fields after Tide are not compared.
    EXPECT_EQ(g_Survey.PositionStatusText.rfind("RTK Fix | Spd: 0.0 kn | SV: 0 | Ant: 0.00 m | "
                                                "Tide: 1.23 m",
                                                0),
              0u);
    // The view follows the vessel.
    EXPECT_NEAR((canvas.FWorldLeft + canvas.FWorldRight) / 2, g_Survey.GridEasting, 1e-6);
}

// Both Lambert forms are checked against GeographicLib's ConicProj. Those checks need the tool:
// the one-parallel check is skipped without it, and the two-parallel one asserts its output.
TEST_F(MapTick, LambertOneAndTwoParallelsAgainstConicProj) {
    device.UseLCCProjection = true;
    device.LCCCP = "45";
    device.LCCM = "30";
    device.LCCFE = "0";
    device.LCCFN = "0";
    device.LCCSF = "1";
    device.LCCSP1 = "40";
    device.LCCSP2 = "44";
    g_Survey.GyroHeading = 90;

    // With Lambert1 the single standard parallel is LCCCP (45). The worked value is sin 45° × (31
    // − 30)° = 0.7071°, negated.
    device.Lambert1 = true;
    ASSERT_TRUE(Tick(41, 31).projected);
    // One parallel at 45, central meridian 30, longitude 31: n (dlon) =
    // sin 45 * 1, and the convergence has the sign of Transverse Mercator's.
    EXPECT_NEAR(g_Survey.GridConvergence, -0.70710678, 1e-7);
    EXPECT_NEAR(g_Survey.GridHeading, 90 - 0.70710678, 1e-7);
    // "-c 45 45" gives ConicProj one standard parallel by naming it twice.
    const auto one = Numbers(phxtest::RunTool("echo '41 31' | ConicProj -c 45 45 -l 30 -k 1 -p 6"));
    if (one.size() >= 3) {
        EXPECT_NEAR(g_Survey.GridEasting, one[0], 0.002);
        EXPECT_NEAR(g_Survey.GridNorthing, one[1], 0.002);
        EXPECT_NEAR(g_Survey.GridConvergence, -one[2], 1e-7);
    }

    // Two parallels: ConicProj's northing counts from its own origin, so
    // northings are compared as differences between two fixes.
    device.Lambert1 = false;
    // The Lambert settings are read once per Start, so the cache is dropped here. Without this the
    // one-parallel projection would carry on.
    DropGeodesyCache(g_Survey.MapTick);
    ASSERT_TRUE(Tick(41, 31).projected);
    const double e1 = g_Survey.GridEasting, n1 = g_Survey.GridNorthing;
    const double gamma1 = -g_Survey.GridConvergence;
    ASSERT_TRUE(Tick(43, 28.5).projected);
    const auto two =
        Numbers(phxtest::RunTool("printf '41 31\\n43 28.5\\n' | ConicProj -c 40 44 -l 30 -p 6"));
    // ConicProj prints four numbers per point, so indices 0 to 2 belong to the first fix and 4 to
    // 6 to the second.
    ASSERT_EQ(two.size(), 8u) << "ConicProj is part of geographiclib-tools";
    EXPECT_NEAR(e1, two[0], 0.002);
    EXPECT_NEAR(gamma1, two[2], 1e-7);
    EXPECT_NEAR(g_Survey.GridEasting, two[4], 0.002);
    // Differences of northings cancel the two origins, which differ by a constant.
    EXPECT_NEAR(g_Survey.GridNorthing - n1, two[5] - two[1], 0.002);
    EXPECT_NEAR(g_Survey.GridHeading, 90 - two[6], 1e-6);
}

// A tick whose latitude, longitude and height all equal the last projected ones projects nothing
// and leaves the grid values as they were.
TEST_F(MapTick, AnUnchangedFixCostsNoProjection) {
    ASSERT_TRUE(Tick(41, 29).projected);
    const double e = g_Survey.GridEasting;
    EXPECT_FALSE(Tick(41, 29).projected);
    EXPECT_EQ(g_Survey.GridEasting, e);
    EXPECT_TRUE(Tick(41, 29, 10.5).projected);  // the height counts too
    EXPECT_FALSE(Tick(41, 29, 10.5).projected);
}

// Settings edited during a survey are read only at the next Start, which here is DropGeodesyCache.
TEST_F(MapTick, GeodeticEditsWaitForTheNextStart) {
    Tick(41, 29);
    const double e = g_Survey.GridEasting;
    device.FalseEasting = "400000";  // edited during the survey
    Tick(41, 29.0001);
    // 0.0001° of longitude at 41N is about 8.4 m east, so only the move shows.
    EXPECT_NEAR(g_Survey.GridEasting - e, 8.4, 0.1);  // still the old false easting
    DropGeodesyCache(g_Survey.MapTick);               // Start
    Tick(41, 29.0001);
    // After the Start the new false easting lowers the easting by 100000, less the same 8.4 m
    // move.
    EXPECT_NEAR(e - g_Survey.GridEasting, 100000 - 8.4, 0.1);
}

TEST_F(MapTick, ARefusedSetIsReportedOnceAndProjectsNothingUntilTheNextStart) {
    // A good run first: its projection must not live on under the refused set.
    Tick(41, 29);
    ASSERT_GT(g_Survey.GridEasting, 600000);
    DropGeodesyCache(g_Survey.MapTick);  // Start
    // A comma decimal separator makes the semi-major axis unreadable, so the whole settings set is
    // refused.
    device.SemiMajorAxis = "6378137,0";
    MapTickResult r = Tick(41, 29.05);
    ASSERT_TRUE(r.geodesyFault.has_value());
    EXPECT_NE(r.geodesyFault->find("Semi Major Axis \"6378137,0\""), std::string::npos);
    EXPECT_FALSE(r.projected);
    // The earlier good projection is cleared: the easting is 0 and no vessel is drawn.
    EXPECT_EQ(g_Survey.GridEasting, 0);
    EXPECT_TRUE(Layer("~~Plovan Vessel").empty());
    // Corrected during the survey: still nothing until the next Start.
    device.SemiMajorAxis = "6378137.0";
    r = Tick(41, 29.1);
    // The fault was reported once at the refusal. A corrected value read without a new Start
    // neither reports again nor projects.
    EXPECT_FALSE(r.geodesyFault.has_value());
    EXPECT_FALSE(r.projected);
    EXPECT_EQ(g_Survey.GridEasting, 0);
    DropGeodesyCache(g_Survey.MapTick);  // Start
    r = Tick(41, 29.1);
    EXPECT_TRUE(r.projected);
    EXPECT_GT(g_Survey.GridEasting, 600000);
}

TEST_F(MapTick, AVesselLayerThatWasNotFoundClearsNothing) {
    // Clearing layer -1 would clear the whole drawing.
    const int user = canvas.FindLayer("plovan_usershape");
    const int id = canvas.AddLine(0, 0, 10, 10, user);
    // -1 is the layer id of a layer that was not found. The tick must leave the user's shapes
    // alone instead of clearing everything.
    g_Survey.VesselLayerId = -1;
    ASSERT_TRUE(Tick(41, 29).drawn);
    EXPECT_EQ(canvas.GetLayerShapeIds(user), std::vector<int32_t>{id});
}

TEST_F(MapTick, AStaleFixShowsNoFixAndLeavesNoTrace) {
    ASSERT_TRUE(Tick(41, 29).drawn);
    EXPECT_EQ(g_Survey.FixQuality, 4);
    // positionFresh false marks the fix as stale. The tick then reports No Fix and resets the
    // stored quality to 0.
    in.positionFresh = false;
    in.satellites = 7;
    g_Survey.DepthHigh = 12;
    g_Survey.RtkAntennaHeight = 38.3;
    const MapTickResult r = Tick(41, 29.001);
    EXPECT_TRUE(r.noFix);
    EXPECT_EQ(r.fixedCaption, "0");
    EXPECT_EQ(g_Survey.FixQuality, 0);
    // The fields stay, with what is known now: the satellites of the
    // receiver's current GGA, no antenna height or tide of the fix gone.
    EXPECT_EQ(g_Survey.PositionStatusText,
              "No Fix | Spd: --- kn | SV: 7 | Ant: --- m | Tide: --- m | Depth: 12.00 m");
    EXPECT_EQ(r.satelliteCaption, "7");
    EXPECT_EQ(r.antennaCaption, "---");
    EXPECT_EQ(r.tideCaption, "---");
    EXPECT_TRUE(r.panel0.empty() && r.panel1.empty());
    // With satellitesCurrent false the SV field becomes "---". With offsetsVisible set the tide
    // field shows "-" rather than "---".
    in.satellitesCurrent = false;
    in.offsetsVisible = true;
    EXPECT_EQ(Tick(41, 29.001).satelliteCaption, "---");
    EXPECT_EQ(g_Survey.PositionStatusText,
              "No Fix | Spd: --- kn | SV: --- | Ant: --- m | Tide: - m | Depth: 12.00 m");
    // A stale fix sets the canvas speed to NaN and adds no track point and no sounding.
    EXPECT_TRUE(std::isnan(canvas.FSpeed));
    EXPECT_TRUE(Layer("track_fix").empty());
    EXPECT_TRUE(canvas.FSoundings.empty());
    // A fresh fix restores quality 4, and the canvas speed follows SpeedKnots again.
    in.positionFresh = true;
    EXPECT_FALSE(Tick(41, 29.002).noFix);
    EXPECT_EQ(g_Survey.FixQuality, 4);
    EXPECT_EQ(canvas.FSpeed, g_Survey.SpeedKnots);
}

// The symbol is computed apart from the canvas: its lines start at the vessel's grid position and
// its ring radii grow by a fixed interval.
TEST_F(MapTick, VesselSymbolTipAndRings) {
    MapTickMemory shape;
    shape.BowArrow = 100;
    shape.SideArrow = 20;
    shape.RingCount = 3;
    shape.FirstRingRadius = 10;
    shape.RingInterval = 5;
    const VesselSymbol s = VesselGeometry(1000, 2000, 91.5, shape);
    const auto& tip = s.lines[0];
    EXPECT_DOUBLE_EQ(tip.x1, 1000);
    EXPECT_NEAR(std::hypot(tip.x2 - 1000, tip.y2 - 2000), 100, 1e-9);
    // atan2(dx, dy) measures from grid north clockwise, so the bow line points at the 91.5°
    // heading.
    EXPECT_NEAR(std::atan2(tip.x2 - 1000, tip.y2 - 2000) * 180 / kPi, 91.5, 1e-9);
    EXPECT_NEAR(std::hypot(s.lines[1].x2 - 1000, s.lines[1].y2 - 2000), 20, 1e-9);
    // Ring i has radius FirstRingRadius + i × RingInterval: 10, 15, 20.
    EXPECT_EQ(s.ringRadii, (std::vector<double>{10, 15, 20}));
    shape.RingCount = 0;
    EXPECT_TRUE(VesselGeometry(0, 0, 0, shape).ringRadii.empty());
    // A huge ring count is capped at kMaxVesselRings.
    shape.RingCount = 100000;
    EXPECT_EQ(VesselGeometry(0, 0, 0, shape).ringRadii.size(), size_t(kMaxVesselRings));
}

TEST_F(MapTick, VesselIsRedrawnEachTickWithItsColourAndWidth) {
    in.ringCount = 3;
    in.bowArrow = 50;
    in.vesselColor = 0x123456;
    in.vesselWidth = 4;
    Tick(41, 29);
    auto vessel = Layer(kVesselLayerName);
    // Eight shapes: the symbol's five lines and one circle per ring.
    ASSERT_EQ(vessel.size(), 8u);  // five lines, three rings
    EXPECT_EQ(canvas.GetShapeColor(vessel[0]), 0x123456);
    EXPECT_EQ(canvas.GetShapeWidth(vessel[7]), 4);
    // An empty ring count keeps the 3 already in use, so the second tick again draws eight shapes.
    in.ringCount.reset();  // an empty edit keeps the count
    Tick(41, 29.001);
    EXPECT_EQ(Layer(kVesselLayerName).size(), 8u);
    // New ids show the vessel's shapes are removed and added again on each tick, not moved.
    EXPECT_NE(Layer(kVesselLayerName)[0], vessel[0]);
}

// A tick with the map standing still repaints: a chart drawn below the
// vessel keeps its place in the culling index, so each tick costs the
// vessel's shapes, not a pass over the whole chart.
TEST_F(MapTick, ATickLeavesTheChartsIndexAsItWas) {
    // With the view standing still, a second tick repaints without re-centring.
    g_Survey.FollowVessel = false;
    const int chart = canvas.AddLayer(QStringLiteral("chart"));
    for (int i = 0; i < 10000; ++i) canvas.AddPoint(500000 + i, 4500000, chart);
    Tick(41, 29);
    // The index is built after the first tick, so the second tick is the one whose effect on the
    // index is checked.
    canvas.IndexShapes();
    const int redraws = canvas.FRedrawCount;
    Tick(41, 29.001);
    EXPECT_GT(canvas.FRedrawCount, redraws);
    // All 10000 chart points still count as fresh in the index after the second tick.
    EXPECT_GE(canvas.Store().CullingIndexAsIs().FreshCount(), 10000u);
}

TEST_F(MapTick, TheIdleZeroPositionMovesNothing) {
    g_Survey.DepthHigh = 12;
    Tick(41, 29, 10);
    // 0.001° of longitude is about 84 m, well past the 5 m track distance, so this tick records a
    // track point and a sounding.
    Tick(41, 29.001, 10);  // one track point, one sounding
    const double e = g_Survey.GridEasting, n = g_Survey.GridNorthing;
    const auto vessel = Layer(kVesselLayerName);
    const size_t track = Layer("track_fix").size(), soundings = canvas.GetSoundings().size();
    const double centre = canvas.FWorldLeft;
    // "GPS is idle!" zeroes latitude and longitude, not the height.
    const MapTickResult r = Tick(0, 0, 10);
    EXPECT_FALSE(r.projected);
    EXPECT_FALSE(r.drawn);
    EXPECT_EQ(g_Survey.GridEasting, e);
    EXPECT_EQ(g_Survey.GridNorthing, n);
    EXPECT_EQ(Layer(kVesselLayerName), vessel);
    EXPECT_EQ(Layer("track_fix").size(), track);
    EXPECT_EQ(canvas.GetSoundings().size(), soundings);
    EXPECT_EQ(canvas.FWorldLeft, centre);
}

// The first fix anchors the track. A point is recorded only at the track distance or more from the
// anchor, and it then becomes the new anchor. A point 50 m away is taken as an outlier and leaves
// the anchor as it was.
TEST_F(MapTick, TrackDistanceTable) {
    TrackSettings s;
    s.distance = 5;
    // asLine false records a single shape per accepted move.
    s.asLine = false;
    MapTickMemory m;
    const int fix = canvas.FindLayer("track_fix");
    // RecordTrackPoint returns the new shape's id, or 0 when nothing was added.
    auto step = [&](double e, double n) { return RecordTrackPoint(m, canvas, e, n, 4, s); };
    EXPECT_EQ(step(1000, 1000), 0);  // the first anchor
    EXPECT_EQ(step(1004.9, 1000), 0);
    EXPECT_EQ(m.TrackEasting, 1000);  // the anchor stays
    EXPECT_GT(step(1005, 1000), 0);
    EXPECT_EQ(m.TrackEasting, 1005);
    EXPECT_EQ(step(1009.9, 1000), 0);  // 5 m from the new anchor needed
    // 1055 is exactly 50 m from the anchor at 1005, so 50 m already counts as an outlier.
    EXPECT_EQ(step(1055, 1000), 0);    // 50 m: an outlier adds nothing
    EXPECT_EQ(m.TrackEasting, 1005);
    EXPECT_GT(step(1010, 1000), 0);  // back in range of the anchor
    // Two shapes: the moves to 1005 and to 1010.
    EXPECT_EQ(canvas.GetLayerShapeIds(fix).size(), 2u);
}

TEST_F(MapTick, TrackReanchorsAfterAConfirmedJumpWithoutALine) {
    TrackSettings s;
    s.distance = 5;
    MapTickMemory m;
    auto step = [&](double e, double n) { return RecordTrackPoint(m, canvas, e, n, 4, s); };
    step(1000, 1000);
    EXPECT_EQ(step(2000, 1000), 0);  // outlier
    // A second fix within 50 m of the outlier confirms the jump. The anchor moves there without
    // drawing a line across it.
    EXPECT_EQ(step(2010, 1000), 0);  // within 50 m of it: re-anchored there
    EXPECT_EQ(m.TrackEasting, 2010);
    EXPECT_GT(step(2016, 1000), 0);
    double x1, y1, x2, y2;
    ASSERT_TRUE(canvas.GetShapeEndPoints(canvas.GetLayerShapeIds(canvas.FindLayer("track_fix"))[0],
                                         x1, y1, x2, y2));
    // 2016 is 6 m from the new anchor at 2010, past the 5 m distance, so a line is drawn.
    EXPECT_EQ(x1, 2016);  // from the new position back to the anchor
    EXPECT_EQ(x2, 2010);
    // Grid (0, 0) is never an anchor.
    MapTickMemory fresh;
    // Grid (0, 0) is treated as no position, so it does not anchor a fresh memory.
    EXPECT_EQ(RecordTrackPoint(fresh, canvas, 0, 0, 4, s), 0);
    EXPECT_FALSE(fresh.TrackAnchored);
}

// With distance 0 any change of position counts as a move, however small, and an unchanged
// position adds nothing.
TEST_F(MapTick, TrackDistanceZeroAddsEveryMove) {
    TrackSettings s;
    s.distance = 0;
    MapTickMemory m;
    auto step = [&](double e) { return RecordTrackPoint(m, canvas, e, 10, 4, s); };
    step(1);
    EXPECT_EQ(step(1), 0);  // no move
    EXPECT_GT(step(1.01), 0);
    EXPECT_GT(step(1.02), 0);
}

// Fix quality picks the layer and colour. 4 goes to the fix layer, 5, 2 and 3 to the float layer,
// and any other quality to the no-fix layer in red. The width comes from the settings for every
// quality.
TEST_F(MapTick, TrackLayerAndColourByFixQuality) {
    TrackSettings s;
    s.distance = 1;
    s.width = 6;
    s.fixColor = 0x00AA00;
    s.floatColor = 0x00BBBB;
    struct Case {
        int quality;
        const char* layer;
        TColor colour;
    } cases[] = {{4, "track_fix", 0x00AA00},   {5, "track_float", 0x00BBBB},
                 {2, "track_float", 0x00BBBB}, {3, "track_float", 0x00BBBB},
                 {1, "track_nofix", clRed},    {0, "track_nofix", clRed},
                 {6, "track_nofix", clRed}};
    MapTickMemory m;
    // The first call only anchors the track. Each later case steps 2 m east, past the 1 m
    // distance, so each must add a shape.
    RecordTrackPoint(m, canvas, 100, 100, 4, s);
    double e = 100;
    for (const Case& c : cases) {
        e += 2;
        const int id = RecordTrackPoint(m, canvas, e, 100, c.quality, s);
        ASSERT_GT(id, 0) << c.quality;
        EXPECT_EQ(canvas.GetShapeLayer(id), canvas.FindLayer(c.layer)) << c.quality;
        EXPECT_EQ(canvas.GetShapeColor(id), c.colour) << c.quality;
        EXPECT_EQ(canvas.GetShapeWidth(id), 6) << c.quality;
    }
    // A missing layer draws nothing, but the anchor moves.
    canvas.RemoveAllShapesAndLayers();
    EXPECT_EQ(RecordTrackPoint(m, canvas, e + 2, 100, 4, s), 0);
    EXPECT_EQ(m.TrackEasting, e + 2);
}

// A label needs a nonzero depth and a position other than (0, 0). The font name and minimum
// spacing are copied to the canvas even when no label is placed.
TEST_F(MapTick, SoundingLabelsNeedADepthAndAPosition) {
    g_Display.DepthLabelSpacing = 1;
    g_Display.DepthLabelFontName = "Tahoma";
    PlaceSoundingLabel(canvas, g_Display, 10, 10, 0);
    PlaceSoundingLabel(canvas, g_Display, 0, 0, 12);
    EXPECT_TRUE(canvas.GetSoundings().empty());
    EXPECT_EQ(canvas.FSoundingFontName, "Tahoma");
    EXPECT_EQ(canvas.FSoundingMinSpacing, 1);
    PlaceSoundingLabel(canvas, g_Display, 10, 10, 12.5);
    ASSERT_EQ(canvas.GetSoundings().size(), 1u);
    EXPECT_EQ(canvas.GetSoundings()[0].Z, 12.5);
    // Hiding depth labels stops new labels and keeps the one already placed.
    g_Display.ShowDepthLabels = false;
    PlaceSoundingLabel(canvas, g_Display, 20, 20, 12.5);
    EXPECT_EQ(canvas.GetSoundings().size(), 1u);
}

TEST_F(MapTick, DepthSpeedBoxValues) {
    g_Survey.DepthHigh = 12.3;
    g_Survey.DepthLow = 14.1;
    g_Survey.SpeedKnots = 4.5;
    // With lowDepthShown false the second depth on the canvas is 0 while the high depth still
    // shows.
    in.lowDepthShown = false;
    Tick(41, 29);
    EXPECT_EQ(canvas.FDepth1, 12.3);
    EXPECT_EQ(canvas.FDepth2, 0);
    EXPECT_TRUE(canvas.FDepthValid);
    EXPECT_EQ(canvas.FSpeed, 4.5);
    EXPECT_TRUE(canvas.FSpeedValid);
    in.lowDepthShown = true;
    Tick(41, 29);
    EXPECT_EQ(canvas.FDepth2, 14.1);
}
