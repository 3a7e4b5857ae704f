// What the benchmarks that run the whole program over two pseudo-terminals
// share: NMEA checksums, a pseudo-terminal linked as a COM port, writes that
// wait for room, line counts of the day's files, and the settings of a
// survey in UTM zone 32 with both ports at 115200 baud and their logs on.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "foundation/DayPaths.h"
#include "platform/IniFile.h"
#include "platform/SerialPort.h"

namespace surveybench {

// "$BODY" with its checksum and CR LF.
inline std::string Nmea(const std::string& body) {
    unsigned sum = 0;
    for (char c : body.substr(1)) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return body + tail;
}

inline size_t CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// The rows under a file's header; 0 when the file is missing.
inline size_t CountRows(const std::string& path) {
    const size_t lines = CountLines(path);
    return lines > 0 ? lines - 1 : 0;
}

struct Pty {
    int master = -1, slave = -1;
    bool Open(const std::string& com) {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
        std::filesystem::create_directories(platform::SerialPort::PortLinkDir());
        const std::string link = platform::SerialPort::PortLinkDir() + com;
        std::filesystem::remove(link);
        std::filesystem::create_symlink(name, link);
        return true;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
};

inline void WriteAll(int fd, const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 4096));
        if (n > 0)
            at += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

// GNSS on COM3, the sounder (NMEA DPT) on COM4, both logged; draft, sound
// velocity and tide set; no screenshots; WGS 84 in UTM zone 32.
inline void StoreSettings() {
    platform::IniFile ini(SettingsFilePath());
    // The keys the window has no default for; Delay, NMEA LOG and the rest
    // take the device settings window's own defaults, except the logs, on.
    for (const auto& [section, port] : {std::pair{"GPS1 COMUNICATION SETTINGS", "COM3"},
                                        std::pair{"SENSOR COMUNICATION SETTINGS", "COM4"}}) {
        ini.WriteString(section, "Port No", port);
        ini.WriteString(section, "Baud Rate", "115200");
        ini.WriteString(section, "NMEA LOG", "True");
        ini.WriteString(section, "Log Time", "False");
    }
    ini.WriteString("SENSOR COMUNICATION SETTINGS", "Sensor Enabled", "1");
    ini.WriteString("SENSOR COMUNICATION SETTINGS", "cSBESMessage", "NMEA DPT");
    ini.WriteString("SENSOR COMUNICATION SETTINGS", "eSBESFormat", "%*6s,%lf");
    ini.WriteString("ECHOSOUNDER_OFFSETS", "Offset A", "0.5");
    ini.WriteString("ECHOSOUNDER_OFFSETS", "Offset C", "1.5");
    ini.WriteString("ECHOSOUNDER_OFFSETS", "SV", "1530");
    ini.WriteString("ECHOSOUNDER_OFFSETS", "Tide Height", "0.2");
    ini.WriteString("SCREENSHOT", "Interval", "0");
    // WGS 84 in UTM zone 32.
    const std::pair<const char*, const char*> geodetic[] = {
        {"SemiMajorAxis", "6378137"}, {"InverseFlattening", "0.0033528106647474"},
        {"X_Rotation", "0"},          {"Y_Rotation", "0"},
        {"Z_Rotation", "0"},          {"X_Shift", "0"},
        {"Y_Shift", "0"},             {"Z_Shift", "0"},
        {"Scale_PPM", "0"},           {"Central_Meridian", "9"},
        {"Reference_Latitude", "0"},  {"Scale_Factor", "0.9996"},
        {"False_Easting", "500000"},  {"False_Northing", "0"}};
    for (const auto& [key, value] : geodetic) ini.WriteString("GEODETIC_PARAMETERS", key, value);
}

}  // namespace surveybench
