/*
 * Checks the NMEA helpers. Field scanners read the HDT heading, the RMC/VTG speed and the GGA
 * fields, and a GGA scan counts how many of its four numeric fields it read. FixColourOf maps a
 * fix quality to a colour. ApplyGnssLine folds one line into a SurveyState under a GnssLineContext
 * and reports what changed: map tick start, fix colour, fix arrived or lost. PositionFresh and
 * FreshWindowMs decide how long a fix counts, using a window derived from the receiver's own GGA
 * interval. The ApplyLine fixture keeps one state and context across a test's calls, so each line
 * is read against what earlier lines left.
 */
#include "navigation/GnssSentences.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GnssSentences, HeadingScan) {
    // A trailing checksum does not stop the heading from being read, and an empty or absent
    // heading field gives no value.
    EXPECT_DOUBLE_EQ(*ScanHdtHeading("$HEHDT,123.4,T"), 123.4);
    EXPECT_DOUBLE_EQ(*ScanHdtHeading("$GPHDT,0.0,T*33"), 0.0);
    EXPECT_FALSE(ScanHdtHeading("$HEHDT,,T"));
    EXPECT_FALSE(ScanHdtHeading("$HEHDT"));
}

TEST(GnssSentences, SpeedByField) {
    // An empty optional means no speed, which is different from a speed of 0.0.
    struct Case {
        const char* line;
        std::optional<double> knots;
    } cases[] = {
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 22.4},
        {"$GPRMC,123519,V,,,,,,,230394,,*6A", std::nullopt},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,abc,084.4,230394,003.1,W", std::nullopt},
        {"$GPVTG,054.7,T,,M,005.5,N,010.2,K", 5.5},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48", 5.5},
        {"$GPVTG,,T,,M,,N,,K,N*2C", std::nullopt},
        {"$GPVTG,054.7,T,,M,-1.0,N,010.2,K", std::nullopt},
        {"$GPVTG,054.7,T,,M,0.0*11", 0.0},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        const auto got =
            line.find("RMC") != std::string::npos ? RmcSpeedKnots(line) : VtgSpeedKnots(line);
        // Presence is asserted first so that the expected value is only dereferenced when it
        // exists.
        ASSERT_EQ(got.has_value(), c.knots.has_value()) << line;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.knots) << line;
        }
    }
}

TEST(GnssSentences, GgaScanCounts) {
    const GgaScan full =
        ScanGga("$GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,*47");
    // The four counted fields are the time, quality, altitude and separation. A time-only line
    // counts 1, an all-empty one 0, and the line at 485 counts 2 because its heights are empty.
    EXPECT_EQ(full.count, 4);
    EXPECT_DOUBLE_EQ(full.utcTime, 123519.0);
    EXPECT_EQ(full.fixQuality, 4);
    EXPECT_DOUBLE_EQ(full.altitude, 12.3);
    EXPECT_DOUBLE_EQ(full.separation, 35.1);
    EXPECT_EQ(ScanGga("$GPGGA,123519.00,,,,,,,,,,,,,").count, 1);
    EXPECT_EQ(ScanGga("$GPGGA,,,,,,,,,,,,,,").count, 0);
    EXPECT_EQ(ScanGga("$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,,M,,M,,").count, 2);
}

TEST(GnssSentences, FixColours) {
    // Only 4 is Lime, 2 is Aqua, 0 and 1 are Red, and 3, 5 and 9 fall to Yellow.
    EXPECT_EQ(FixColourOf(4), FixColour::Lime);
    EXPECT_EQ(FixColourOf(0), FixColour::Red);
    EXPECT_EQ(FixColourOf(1), FixColour::Red);
    EXPECT_EQ(FixColourOf(2), FixColour::Aqua);
    EXPECT_EQ(FixColourOf(3), FixColour::Yellow);
    EXPECT_EQ(FixColourOf(5), FixColour::Yellow);
    EXPECT_EQ(FixColourOf(9), FixColour::Yellow);
}

// gtest builds a fresh fixture for each TEST_F, so state and context start at their defaults in
// every test.
class ApplyLine : public ::testing::Test {
  protected:
    SurveyState state;
    GnssLineContext context;
};

TEST_F(ApplyLine, RtkHeightAndTideFromQualityFour) {
    // The first, second and fourth offsets become the draft, the sound velocity and the tide (see
    // the offsets test). The third is subtracted from the antenna height below.
    context.offsets = {0.5, 1500, 1.5, 0.2};
    ApplyGnssLine(state, "$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,", context);
    // 12.3 + 35.1 = 47.4 is altitude plus geoid separation, and 47.4 - 1.5 = 45.9 is the tide.
    EXPECT_NEAR(state.RtkAntennaHeight, 47.4, 1e-9);
    EXPECT_NEAR(state.RtkTide, 45.9, 1e-9);
    EXPECT_FALSE(state.NoValidPosition);
    // Quality 4 with heights that do not scan keeps the values; quality 1 too.
    ApplyGnssLine(state, "$GPGGA,123520,4807.038,N,01131.000,E,4,08,0.9,,M,,M,,", context);
    ApplyGnssLine(state, "$GPGGA,123521,4807.038,N,01131.000,E,1,08,0.9,1.0,M,2.0,M,,", context);
    EXPECT_NEAR(state.RtkAntennaHeight, 47.4, 1e-9);
}

TEST_F(ApplyLine, NoValidPositionFromEmptyFields) {
    // A GGA with only a time sets the flag, and a later GGA with a position (even at quality 0)
    // clears it, so each GGA can set or clear it.
    ApplyGnssLine(state, "$GPGGA,123519.00,,,,,,,,,,,,,", context);
    EXPECT_TRUE(state.NoValidPosition);
    ApplyGnssLine(state, "$GPGGA,123519.00,4807.038,N,01131.000,E,0,00,,,M,,M,,", context);
    EXPECT_FALSE(state.NoValidPosition);
    // Has latitude and longitude like the line before it, yet sets the flag again.
    ApplyGnssLine(state, "$GPGGA,000000.00,4807.038,N,01131.000,E,1,00,,,M,,M,,", context);
    EXPECT_TRUE(state.NoValidPosition);
}

TEST_F(ApplyLine, MapTickGateUsesTheFlagBeforeTheLine) {
    // A non-zero start tick marks a started survey. The stopped state below keeps the default
    // tick.
    state.RealtimeStartTick = 1234;
    // The ZDA line itself does not start the tick, because the gate reads ZdaSeen as it was before
    // this line.
    EXPECT_FALSE(ApplyGnssLine(state, "$GPZDA,123519.00,10,12,2026,00,00", context).startMapTick);
    EXPECT_TRUE(state.ZdaSeen);
    EXPECT_TRUE(ApplyGnssLine(state, "$GPGGA,123519.00,,,,,,,,,,,,,", context).startMapTick);
    context.mapTickEnabled = true;
    // The tick is started only while the context's map tick is off. Once on, a later GGA starts
    // nothing.
    EXPECT_FALSE(ApplyGnssLine(state, "$GPGGA,123519.00,,,,,,,,,,,,,", context).startMapTick);
    // Before Start the gate stays shut.
    SurveyState stopped;
    stopped.ZdaSeen = true;
    context.mapTickEnabled = false;
    EXPECT_FALSE(ApplyGnssLine(stopped, "$GPGGA,1,,,,,,,,,,,,,", context).startMapTick);
}

TEST_F(ApplyLine, SpeedKeptWhenTheFieldIsEmpty) {
    // 005.5 is the knots field, not the km/h one.
    ApplyGnssLine(state, "$GPVTG,054.7,T,,M,005.5,N,010.2,K", context);
    EXPECT_DOUBLE_EQ(state.SpeedKnots, 5.5);
    // An empty knots field keeps the earlier speed instead of zeroing it.
    ApplyGnssLine(state, "$GPVTG,,T,,M,,N,,K,N", context);
    EXPECT_DOUBLE_EQ(state.SpeedKnots, 5.5);
    ApplyGnssLine(state, "$GPRMC,123519,A,4807.038,N,01131.000,E,1.25,084.4,230394,,", context);
    EXPECT_DOUBLE_EQ(state.SpeedKnots, 1.25);
}

TEST_F(ApplyLine, OffsetsCopiedOnlyWhileTheWindowIsHiddenAndNumeric) {
    context.offsets = {0.5, 1530, 1.5, 0.2};
    // The default context has the offsets window hidden, so these values are copied.
    ApplyGnssLine(state, "$GPHDT,10.0,T", context);
    EXPECT_DOUBLE_EQ(state.TransducerDraft, 0.5);
    EXPECT_DOUBLE_EQ(state.ManualSoundVelocity, 1530);
    EXPECT_DOUBLE_EQ(state.GyroHeading, 10.0);
    // A nullopt entry leaves the stored value, and only the numeric ones replace theirs.
    context.offsets = {std::nullopt, 1490, std::nullopt, 0.3};
    ApplyGnssLine(state, "$GPHDT,11.0,T", context);
    EXPECT_DOUBLE_EQ(state.TransducerDraft, 0.5);
    EXPECT_DOUBLE_EQ(state.ManualSoundVelocity, 1490);
    EXPECT_DOUBLE_EQ(state.ManualTide, 0.3);
    // With the window shown nothing is copied, so the draft keeps 0.5 and not 9.
    context.offsetsHidden = false;
    context.offsets = {9, 9, 9, 9};
    ApplyGnssLine(state, "$GPHDT,12.0,T", context);
    EXPECT_DOUBLE_EQ(state.TransducerDraft, 0.5);
}

TEST_F(ApplyLine, CorruptLineChangesNoValue) {
    state.RealtimeStartTick = 5;
    // The context's flag, not the "*00" checksums, marks these lines corrupt. All three kinds of
    // line must leave every field at its default.
    context.corrupt = true;
    ApplyGnssLine(state, "$GPZDA,123519.00,10,12,2026,00,00*00", context);
    ApplyGnssLine(state, "$GPHDT,99.0,T*00", context);
    ApplyGnssLine(state, "$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,*00",
                  context);
    EXPECT_FALSE(state.ZdaSeen);
    // 1e-9 is a default-built state's heading, so the HDT line was ignored.
    EXPECT_DOUBLE_EQ(state.GyroHeading, 1e-9);
    EXPECT_DOUBLE_EQ(state.RtkAntennaHeight, 0);
    EXPECT_FALSE(state.NoValidPosition);
}

TEST_F(ApplyLine, FixColourOnlyOnAChange) {
    // The first call has the same quality the state starts with, so no colour is reported.
    context.readerFixQuality = 0;
    EXPECT_FALSE(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour);
    context.readerFixQuality = 5;
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Yellow);
    // Same quality twice: a colour is reported only when it changes.
    EXPECT_FALSE(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour);
    context.readerFixQuality = 2;
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Aqua);
    context.readerFixQuality = 1;
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Red);
    context.readerFixQuality = 4;
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Lime);
    EXPECT_EQ(state.ShownFixQuality, 4);
    // Without a fresh fix the colour is no fix's, whatever the reader holds.
    context.positionFresh = false;
    // A stale position forces Red once, whatever quality the reader holds. Repeating it reports
    // nothing, and freshness returning brings Lime back.
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Red);
    EXPECT_FALSE(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour);
    context.positionFresh = true;
    EXPECT_EQ(ApplyGnssLine(state, "$GPHDT,1,T", context).fixColour, FixColour::Lime);
}

TEST(GgaFix, TheReadersFixesOnly) {
    const struct {
        const char* line;
        int previousQuality;
        bool fix;
    } cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,*47", 0, true},
        {"$GNGGA,123519,4807.038,N,01131.000,W,1,08,0.9,12.3,M,35.1,M,,", 0, true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,12.3,M,35.1,M,,", 4, false},
        // An empty quality field keeps the reader's quality.
        {"$GPGGA,123519,4807.038,N,01131.000,E,,08,0.9,12.3,M,35.1,M,,", 4, true},
        {"$GPGGA,123519,4807.038,N,01131.000,E,,08,0.9,12.3,M,35.1,M,,", 0, false},
        // No position, or one off the globe.
        {"$GPGGA,123519.00,,,,,4,,,,,,,,", 4, false},
        {"$GPGGA,123519,,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,", 4, false},
        {"$GPGGA,123519,4860.000,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,", 4, false},
        {"$GPGGA,123519,9100.000,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,", 4, false},
        // Too few fields, not a talker's GGA.
        {"$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9", 4, false},
        {"$PGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,", 4, false},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,1.25,084.4,230394,,", 4, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GgaCarriesFix(c.line, c.previousQuality), c.fix) << c.line;

    // ApplyGnssLine says so, but never for a line the reader marked corrupt.
    SurveyState state;
    GnssLineContext context;
    // The line itself carries quality 4, so this holds with the context's default reader quality.
    EXPECT_TRUE(ApplyGnssLine(state, cases[0].line, context).fixArrived);
    context.corrupt = true;
    EXPECT_FALSE(ApplyGnssLine(state, cases[0].line, context).fixArrived);

    // Every talker's GGA without a fix ends the last fix's standing; other
    // lines and a corrupt GGA leave it.
    for (const auto& c : cases) {
        // A GGA here means the first six characters end in "GGA" with no "P" after the "$".
        // "$GPGGAX" and "xx GGA yy" are not GGAs under this test.
        const bool gga = std::string_view(c.line).substr(0, 6).ends_with("GGA") && c.line[1] != 'P';
        context.corrupt = false;
        context.readerFixQuality = c.previousQuality;
        // The same state runs through every case, so a fix lost earlier does not hide a later
        // loss.
        EXPECT_EQ(ApplyGnssLine(state, c.line, context).fixLost, gga && !c.fix) << c.line;
        context.corrupt = true;
        EXPECT_FALSE(ApplyGnssLine(state, c.line, context).fixLost) << c.line;
    }
}

TEST(GgaFix, FreshForTwoSecondsWhileThePortIsOpen) {
    SurveyState state;
    // A zero LastFixTick means no fix yet, whatever the clock says.
    EXPECT_FALSE(PositionFresh(state, 5000, true));  // no fix yet
    state.LastFixTick = 10000;
    EXPECT_TRUE(PositionFresh(state, 10000, true));
    // The window is half-open: kFreshFixMs - 1 ms after the fix is fresh, kFreshFixMs is not.
    EXPECT_TRUE(PositionFresh(state, 10000 + kFreshFixMs - 1, true));
    EXPECT_FALSE(PositionFresh(state, 10000 + kFreshFixMs, true));
    // With the port closed, the position is stale even within the window.
    EXPECT_FALSE(PositionFresh(state, 10500, false));
    // Across the wrap of the tick count.
    state.LastFixTick = 0xFFFFFF00u;
    // Counted modulo 2^32, the gap from 0xFFFFFF00 to 0x100 is 0x200 = 512 ms, well within the
    // window.
    EXPECT_TRUE(PositionFresh(state, 0x100, true));
    EXPECT_FALSE(PositionFresh(state, 0x100 + kFreshFixMs, true));
}

// The one pass over a GGA's fields gives what the line's own scan gives,
// on plain lines and on every odd one that the scan reads its own way.
TEST(GgaFix, OneReadingAgreesWithTheScan) {
    const char* lines[] = {
        "$GPGGA,123519.00,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,*47",
        "$GNGGA,235000.10,4221.0000,N,07101.0000,W,4,12,0.8,12.300,M,35.100,M,1.0,0001",
        "$GPGGA,123519.00,,,,,,,,,,,,,",
        "$GPGGA,,,,,,,,,,,,,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,,M,,M,,",
        "$GPGGA,123519,4807.038,,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",  // an empty letter
        "$GPGGA,123519,4807.038,NN,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,1e5,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA, 123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,+4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,+-4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,99999999999,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,4x,08,0.9,12.3,M,35.1,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,-35.,M,,",
        "$GPGGA,123519,4807.038,N,01131.000,E,4,08,0.9,.5,M,5*41",
        "$GPGGA,123519*47",
        "$GPGGA,12.3.4,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "$PGGA,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "$GPGGAX,123519,4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,",
        "xx GGA yy",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // Previous quality 0, and each field compared with exact equality, so even a last-bit
        // difference in a parsed double fails.
        const GgaScan once = ReadGga(line, 0).scan, scanned = ScanGga(line);
        EXPECT_EQ(once.count, scanned.count);
        EXPECT_EQ(once.utcTime, scanned.utcTime);
        EXPECT_EQ(once.fixQuality, scanned.fixQuality);
        EXPECT_EQ(once.altitude, scanned.altitude);
        EXPECT_EQ(once.separation, scanned.separation);
    }
}

// Fresh for a few of the receiver's own intervals (by its UTC times), two
// seconds at most, and two seconds while the interval is unknown.
TEST(GgaFix, FreshForAFewOfTheReceiversIntervals) {
    SurveyState state;
    GnssLineContext context;
    context.readerFixQuality = 4;
    const auto gga = [](const char* utc) {
        return std::string("$GPGGA,") + utc + ",4807.038,N,01131.000,E,4,08,0.9,12.3,M,35.1,M,,";
    };
    ApplyGnssLine(state, gga("235959.95"), context);
    // One GGA gives no interval yet, so the window is the full kFreshFixMs.
    EXPECT_EQ(FreshWindowMs(state), kFreshFixMs);
    ApplyGnssLine(state, gga("000000.05"), context);  // across midnight: 100 ms
    EXPECT_EQ(state.FixIntervalMs, 100u);
    // The window is four intervals: 4 x 100 = 400 ms, so 10399 is fresh and 10400 is not.
    EXPECT_EQ(FreshWindowMs(state), 400u);
    state.LastFixTick = 10000;
    EXPECT_TRUE(PositionFresh(state, 10399, true));
    EXPECT_FALSE(PositionFresh(state, 10400, true));
    // The 9.95 s gap since the last fix is not taken as the interval, so 100 ms stays.
    ApplyGnssLine(state, gga("000010.00"), context);  // a gap, not the interval
    EXPECT_EQ(state.FixIntervalMs, 100u);
    ApplyGnssLine(state, gga("000011.00"), context);  // a 1 Hz receiver
    // 1000 ms from the previous fix is taken. Four of those would be 4000 ms, capped at
    // kFreshFixMs.
    EXPECT_EQ(FreshWindowMs(state), kFreshFixMs);
    // A GGA without a fix leaves the interval to the fixes.
    context.readerFixQuality = 0;
    ApplyGnssLine(state, "$GPGGA,000011.10,4807.038,N,01131.000,E,0,08,0.9,12.3,M,35.1,M,,",
                  context);
    // This line comes 100 ms later but at quality 0, so the interval stays at 1000 and does not
    // drop to 100.
    EXPECT_EQ(state.FixIntervalMs, 1000u);
}

}  // namespace
