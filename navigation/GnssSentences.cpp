#include "navigation/GnssSentences.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "devices/NmeaParse.h"
#include "platform/ScanFormat.h"
#include "platform/VclText.h"

namespace {

using platform::ScanField;
using platform::ScanFormat;
using platform::ScanKind;

const ScanFormat& HdtFormat() {
    static const ScanFormat format = ScanFormat::Compile("%*7s %lf", {ScanKind::Double});
    return format;
}

const ScanFormat& GgaFormat() {
    static const ScanFormat format = ScanFormat::Compile(
        "%*6s,%lf,%*lf,%*1s,%*lf,%*1s,%d,%*d,%*lf,%lf,%*1s,%lf", {ScanKind::Double, ScanKind::Int});
    return format;
}

// Field `index` of a sentence, the checksum ("*hh") cut off; empty when the
// sentence has fewer fields.
std::string_view Field(std::string_view line, int index) {
    const size_t star = line.find('*');
    if (star != std::string_view::npos) line = line.substr(0, star);
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return {};
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<double> Knots(std::string_view field) {
    const std::optional<double> value = platform::ParseFloat(field);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

bool Contains(std::string_view line, std::string_view what) {
    return line.find(what) != std::string_view::npos;
}

}  // namespace

std::optional<double> ScanHdtHeading(std::string_view line) {
    std::vector<ScanField> fields;
    if (HdtFormat().Scan(line, fields) < 1) return std::nullopt;
    return fields[0].number;
}

std::optional<double> RmcSpeedKnots(std::string_view line) { return Knots(Field(line, 7)); }
std::optional<double> VtgSpeedKnots(std::string_view line) { return Knots(Field(line, 5)); }

GgaScan ScanGga(std::string_view line) {
    std::vector<ScanField> fields;
    GgaScan scan;
    const int n = GgaFormat().Scan(line, fields);
    scan.count = n < 0 ? 0 : n;
    if (scan.count >= 1) scan.utcTime = fields[0].number;
    if (scan.count >= 2) scan.fixQuality = fields[1].integer;
    if (scan.count >= 3) scan.altitude = fields[2].number;
    if (scan.count >= 4) scan.separation = fields[3].number;
    return scan;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "12", "-3.5", ".5", "5.": a number the scan reads whole, as it is.
bool PlainDecimal(std::string_view t) {
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
    bool digits = false, point = false;
    for (const char c : t) {
        if (IsDigit(c))
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// What the GGA scan makes of the fields after the sentence id when each is
// read plainly (see ReadGga); std::nullopt when one is not.
std::optional<GgaScan> ScanGgaFields(const std::vector<std::string_view>& f) {
    // The format's conversions, field by field: %lf, %*lf, %*1s, %*lf,
    // %*1s, %d, %*d, %*lf, %lf, %*1s, %lf.
    enum Kind { Number, Letter, Integer };
    static constexpr Kind kinds[] = {Number, Number, Letter, Number, Letter, Integer,
                                     Integer, Number, Number, Letter, Number};
    // The count a stored conversion brings the scan to, 0 for a skipped one.
    static constexpr int counts[] = {1, 0, 0, 0, 0, 2, 0, 0, 3, 0, 4};
    GgaScan scan;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        if (i + 1 >= f.size()) return scan;  // the line ends (or its '*' comes) here
        const std::string_view t = f[i + 1];
        if (t.empty()) {
            // No number stops the scan; an empty letter field is read in a way
            // of its own (the comma taken for the letter).
            if (kinds[i] == Letter) return std::nullopt;
            return scan;
        }
        double number = 0;
        int integer = 0;
        switch (kinds[i]) {
            case Letter:
                if (t.size() != 1 || static_cast<unsigned char>(t[0]) <= ' ') return std::nullopt;
                break;
            case Number:
                if (!PlainDecimal(t) || !platform::ScanDouble(t, number)) return std::nullopt;
                break;
            case Integer: {
                const std::string_view digits = t[0] == '+' ? t.substr(1) : t;
                if (digits.empty() || !(IsDigit(digits[0]) || (digits[0] == '-' && t[0] != '+')))
                    return std::nullopt;
                const auto [end, error] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), integer);
                if (error != std::errc() || end != digits.data() + digits.size())
                    return std::nullopt;
                break;
            }
        }
        switch (counts[i]) {
            case 1:
                scan.utcTime = number;
                break;
            case 2:
                scan.fixQuality = integer;
                break;
            case 3:
                scan.altitude = number;
                break;
            case 4:
                scan.separation = number;
                break;
            default:
                continue;
        }
        scan.count = counts[i];
    }
    return scan;
}

}  // namespace

GgaReading ReadGga(std::string_view line, int previousQuality) {
    GgaReading r;
    const std::string_view sentence = line.substr(0, line.find('*'));
    r.talker = nmea::TalkerSentenceType(sentence) == "GGA";
    if (!r.talker) {
        r.scan = ScanGga(line);
        return r;
    }
    thread_local std::vector<std::string_view> f;  // kept for its capacity: one per GGA line
    nmea::SplitFieldViews(sentence, ',', f);
    const std::optional<GgaScan> plain = f[0].size() == 6 ? ScanGgaFields(f) : std::nullopt;
    r.scan = plain ? *plain : ScanGga(line);
    if (f.size() < 10 || f[2].empty() || f[4].empty()) return r;
    if (!nmea::PositionDegrees(f[2], f[3], 90) || !nmea::PositionDegrees(f[4], f[5], 180))
        return r;
    const int quality = f[6].empty() ? previousQuality : nmea::FieldInteger(f[6]);
    r.carriesFix = quality > 0;
    return r;
}

bool GgaCarriesFix(std::string_view line, int previousQuality) {
    return ReadGga(line, previousQuality).carriesFix;
}

uint32_t FreshWindowMs(const SurveyState& state) {
    if (state.FixIntervalMs == 0) return kFreshFixMs;
    return std::min(kFreshFixMs, kFreshIntervals * state.FixIntervalMs + kLineDelayMs);
}

bool PositionFresh(const SurveyState& state, uint32_t nowTick, bool portOpen) {
    return portOpen && state.LastFixTick != 0 && nowTick - state.LastFixTick < FreshWindowMs(state);
}

namespace {

// hhmmss.ss as seconds of the day; -1 for a time that is none.
double UtcSeconds(double hhmmss) {
    if (!(hhmmss >= 0 && hhmmss < 240000)) return -1;
    const double hours = std::floor(hhmmss / 10000);
    const double minutes = std::floor(std::fmod(hhmmss, 10000) / 100);
    const double seconds = std::fmod(hhmmss, 100);
    if (minutes >= 60 || seconds >= 60) return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

// The receiver's interval from two fixes' UTC times; a longer gap than the
// longest interval taken is an outage, not the interval.
void NoteFixTime(SurveyState& state, double utcTime) {
    const double now = UtcSeconds(utcTime);
    if (now < 0) return;
    if (state.LastFixUtcSeconds >= 0) {
        double step = now - state.LastFixUtcSeconds;
        if (step < 0) step += 86400;  // across midnight
        if (step > 0 && step * 1000 <= kFreshFixMs)
            state.FixIntervalMs = static_cast<uint32_t>(std::lround(step * 1000));
    }
    state.LastFixUtcSeconds = now;
}

}  // namespace

FixColour FixColourOf(int fixQuality) {
    switch (fixQuality) {
        case 4:
            return FixColour::Lime;
        case 0:
        case 1:
            return FixColour::Red;
        case 2:
            return FixColour::Aqua;
        default:
            return FixColour::Yellow;
    }
}

void CopyOffsets(SurveyState& state, const OffsetsCopy& offsets) {
    if (offsets.Draft) state.TransducerDraft = *offsets.Draft;
    if (offsets.SoundVelocity) state.ManualSoundVelocity = *offsets.SoundVelocity;
    if (offsets.AntennaHeight) state.AntennaHeightAboveWater = *offsets.AntennaHeight;
    if (offsets.Tide) state.ManualTide = *offsets.Tide;
}

GnssLineEffects ApplyGnssLine(SurveyState& state, std::string_view line,
                              const GnssLineContext& context) {
    GnssLineEffects effects;
    // The gate reads the ZDA flag as it was before this line, so the tick
    // starts with the first line after the first ZDA.
    effects.startMapTick = !context.mapTickEnabled && state.RealtimeStartTick != 0 && state.ZdaSeen;

    if (!context.corrupt) {
        if (!state.ZdaSeen && Contains(line, "ZDA")) state.ZdaSeen = true;
        if (Contains(line, "HDT")) {
            if (const auto heading = ScanHdtHeading(line)) state.GyroHeading = *heading;
        }
        if (Contains(line, "RMC")) {
            if (const auto knots = RmcSpeedKnots(line)) state.SpeedKnots = *knots;
        }
        if (Contains(line, "VTG")) {
            if (const auto knots = VtgSpeedKnots(line)) state.SpeedKnots = *knots;
        }
    }
    // The copy reads the window, not the line.
    if (context.offsetsHidden) CopyOffsets(state, context.offsets);
    if (!context.corrupt) {
        if (Contains(line, "GGA")) {
            const GgaReading reading = ReadGga(line, context.readerFixQuality);
            effects.fixArrived = reading.carriesFix;
            effects.fixLost = reading.talker && !reading.carriesFix;
            const GgaScan& gga = reading.scan;
            if (effects.fixArrived && gga.count >= 1 && gga.utcTime != 0)
                NoteFixTime(state, gga.utcTime);
            state.NoValidPosition = gga.count < 2 || gga.utcTime == 0;
            if (gga.count == 4 && gga.fixQuality == 4) {
                state.RtkAntennaHeight = gga.altitude + gga.separation;
                state.RtkTide = state.RtkAntennaHeight - state.AntennaHeightAboveWater;
            }
        }
    }

    const int shown = context.positionFresh ? context.readerFixQuality : 0;
    if (shown != state.ShownFixQuality) {
        effects.fixColour = FixColourOf(shown);
        state.ShownFixQuality = shown;
    }
    return effects;
}
