/*
 * Builds the line each event mark appends and keeps the event counter in the settings file.
 * NextEventNumber reads the last number stored under EVENTS / "Event Number", steps it and writes
 * it back, while ResetEventNumber writes 0 so that the next mark gets 1.
 */
#include "navigation/EventMarks.h"

#include <climits>

#include "platform/IniFile.h"

namespace {

constexpr const char* kSection = "EVENTS";
constexpr const char* kKey = "Event Number";

std::string Fixed2(double value) {
    return platform::FloatToStrF(value, platform::FloatFormat::Fixed, 18, 2);
}

}  // namespace

std::string EventLine(int number, const EventMarkValues& v) {
    return "\nEvent No:" + std::to_string(number) +
           ",Date & Time:" + platform::DateTimeToStr(v.now) +
           ",Easting:" + (v.positioned ? Fixed2(v.easting) : std::string()) +
           ",Northing:" + (v.positioned ? Fixed2(v.northing) : std::string()) +
           ",True Depth:" + v.depthHighText + ",True Depth:" + v.depthLowText +
           ",Heading:" + Fixed2(v.gridHeading) +
           ",GPS:" + std::to_string(v.positioned ? v.fixQuality : 0);
}

EventNumber NextEventNumber(const std::string& settingsPath) {
    platform::IniFile ini(settingsPath);
    const int last = ini.ReadInteger(kSection, kKey, 0);
    EventNumber next;
    // A negative stored value restarts the count at 1, and so does INT_MAX, whose +1 would
    // overflow; a missing key reads as 0 and also gives 1.
    next.number = last < 0 || last == INT_MAX ? 1 : last + 1;
    next.stored = ini.WriteInteger(kSection, kKey, next.number);
    return next;
}

bool ResetEventNumber(const std::string& settingsPath) {
    platform::IniFile ini(settingsPath);
    return ini.WriteInteger(kSection, kKey, 0);
}
