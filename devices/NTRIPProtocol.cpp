/*
 * Builds the NTRIP request and the GGA upload text, and reads the caster's answer as it arrives.
 * FormatGGA takes its fields from FormatDegreesMinutes and LocalToUtcTimeOfDay, and its checksum
 * is the XOR of the body bytes. NtripResponseReader::Feed appends chunks to header_ until a blank
 * line or an ICY status line ends it. It then judges the status line through NtripStatusLine and
 * NtripStatusCode. After that it either collects table_ until the end marker arrives or hands back
 * the bytes after the header as stream data. ErrorFor and TableAnswer shape these answers, and
 * Closed classifies a connection that ended early.
 */
#include "devices/NTRIPProtocol.h"

#include <cmath>
#include <cstdint>

#include "devices/Base64.h"

namespace {

constexpr std::string_view kUserAgent = "User-Agent: NTRIP PlovanNTRIPClient/1.0\r\n";

bool Contains(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Pads with leading zeros up to `width` and leaves a longer number whole: 7 at width 2 gives "07",
// and 123 at width 2 stays "123".
std::string ZeroPadded(long long value, int width) {
    std::string digits = platform::IntToStr(value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// Two upper-case hex digits of the low eight bits, e.g. 0x4A gives "4A". The masks drop any higher
// bits.
std::string HexByte(unsigned value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kHex[(value >> 4) & 15], kHex[value & 15]};
}

}  // namespace

std::string FormatDegreesMinutes(double degrees, int degreeWidth) {
    // Works in ten-thousandths of a minute (600000 per degree) so that rounding carries into the
    // degrees. For example, 41.99999999 × 600000 = 25199999.994, which rounds to 25200000: 42
    // degrees and 0 ticks, written 4200.0000. The sign is dropped here, and the caller writes N/S
    // or E/W.
    const long long tenThousandths = std::llround(std::fabs(degrees) * 600000.0);
    const long long wholeDegrees = tenThousandths / 600000;
    const long long minuteTicks = tenThousandths % 600000;
    return ZeroPadded(wholeDegrees, degreeWidth) + ZeroPadded(minuteTicks / 10000, 2) + "." +
           ZeroPadded(minuteTicks % 10000, 4);
}

std::string BuildNtripRequest(int mode, const std::string& host, const std::string& mountPoint,
                              const std::string& user, const std::string& password) {
    // Each request ends with the lone "\r\n" after the optional authorization line; that empty
    // line tells the caster the header is complete.
    std::string authorization;
    if (!user.empty())
        authorization = "Authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n";
    if (mode == 0) {
        return "GET /" + mountPoint + " HTTP/1.0\r\n" + std::string(kUserAgent) + authorization +
               "\r\n";
    }
    // Mode 1 adds the Host and Ntrip-Version lines that mode 0 leaves out.
    if (mode == 1) {
        return "GET /" + mountPoint + " HTTP/1.1\r\n" + "Host: " + host + "\r\n" +
               "Ntrip-Version: Ntrip/2.0\r\n" + std::string(kUserAgent) + authorization + "\r\n";
    }
    return {};
}

bool IsSafeRequestText(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Rejects every byte up to and including the blank (0x20), and DEL. Bytes above 0x7F pass.
        if (byte <= 0x20 || byte == 0x7F) return false;
    }
    return true;
}

platform::DateTime LocalToUtcTimeOfDay(const platform::DateTime& local, int offsetMinutes) {
    constexpr int kDay = 24 * 3600;
    // Counts seconds since local midnight, minus the offset. The double modulo wraps the result
    // into 0..86399, because % keeps the sign of a negative value. For example, 00:30:00 at +120
    // gives 1800 − 7200 = −5400, which wraps to 81000, or 22:30:00. The date fields are copied
    // unchanged.
    int seconds = local.hour * 3600 + local.minute * 60 + local.second - offsetMinutes * 60;
    seconds = ((seconds % kDay) + kDay) % kDay;
    platform::DateTime utc = local;
    utc.hour = seconds / 3600;
    utc.minute = seconds / 60 % 60;
    utc.second = seconds % 60;
    return utc;
}

std::string FormatGGA(double latitude, double longitude, double altitude,
                      const platform::DateTime& utc) {
    std::string body = "GPGGA," + ZeroPadded(utc.hour, 2) + ZeroPadded(utc.minute, 2) +
                       ZeroPadded(utc.second, 2) + ",";
    body += FormatDegreesMinutes(latitude, 2) + (latitude >= 0 ? ",N," : ",S,");
    body += FormatDegreesMinutes(longitude, 3) + (longitude >= 0 ? ",E," : ",W,");
    // Fixed fields: fix quality 1, 10 satellites, HDOP 1.0, the altitude to one decimal in metres,
    // geoid separation 0.0, and empty age and station fields.
    body += "1,10,1.0," + platform::FormatFloat("0.0", altitude) + ",M,0.0,M,,";
    // The checksum covers every byte between '$' and '*', which is why the body is built without
    // the '$'.
    unsigned checksum = 0;
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + HexByte(checksum);
}

SourceTableMountPoints ParseSourceTableText(std::string_view text) {
    SourceTableMountPoints result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without '\n' is still read, since it runs to the end of the text.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only source-table records starting "STR;" count; CAS, NET and other lines are skipped.
        if (line.substr(0, 4) != "STR;") continue;
        const std::string_view rest = line.substr(4);
        const size_t semicolon = rest.find(';');
        // A STR line without a second ';' adds neither a name nor a flag, so names and needsGGA
        // stay the same length.
        if (semicolon == std::string_view::npos) continue;
        result.names.emplace_back(rest.substr(0, semicolon));
        std::vector<std::string_view> fields;
        size_t fieldStart = 0;
        // Splits the whole line, "STR" included, and keeps empty fields, so "a;;b" gives three
        // fields and fields[11] is always the NMEA field.
        for (;;) {
            const size_t next = line.find(';', fieldStart);
            fields.push_back(line.substr(
                fieldStart, next == std::string_view::npos ? line.npos : next - fieldStart));
            if (next == std::string_view::npos) break;
            fieldStart = next + 1;
        }
        result.needsGGA.emplace_back(fields.size() >= 12 && fields[11] == "1" ? "1" : "0");
    }
    return result;
}

std::string_view NtripStatusLine(std::string_view header) {
    // find gives npos when there is no '\n', and substr(0, npos) then takes the whole text.
    std::string_view line = header.substr(0, header.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

int NtripStatusCode(std::string_view statusLine) {
    const size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view rest = statusLine.substr(blank + 1);
    // Takes the text after the first blank up to the next one, or to the end. "ICY 200 OK",
    // "SOURCETABLE 200 OK" and "HTTP/1.1 200 OK" all give 200.
    const std::string_view code = rest.substr(0, rest.find(' '));
    if (code.size() != 3) return 0;
    int value = 0;
    for (const char c : code) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string EscapeForLog(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled so that a literal "\x41" sent by the server cannot be mistaken
        // for an escape made here. For example, "OK\r" becomes "OK\x0D".
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            out += "\\x" + HexByte(byte);
        }
    }
    return out;
}

NtripAnswer NtripResponseReader::ErrorFor(bool capped) const {
    NtripAnswer answer;
    answer.kind = NtripAnswer::Error;
    const std::string_view statusLine = NtripStatusLine(header_);
    // Only the status line's code counts: a "401" in another field (a
    // Content-Length, a date) says nothing about the login.
    const int code = capped ? 0 : NtripStatusCode(statusLine);
    if (code == 401) {
        answer.message = "401 - Invalid username or password";
        answer.refused = true;
    } else if (code == 404) {
        // 404 is not marked refused, so the attempt ends with the retry rule of any other error.
        answer.message = "404 - Mount point not found: " + mountPoint_;
    } else if (code == 403) {
        answer.message = "403 - Access forbidden";
        answer.refused = true;
    } else {
        // The line goes to the log: whatever the server sent in it is shown,
        // never acted on by the log's reader.
        if (const size_t lineEnd = header_.find("\r\n"); lineEnd != std::string::npos)
            answer.serverResponse = EscapeForLog(header_.substr(0, lineEnd));
        answer.message = "Unknown server response";
    }
    return answer;
}

NtripAnswer NtripResponseReader::TableAnswer(size_t searchFrom) const {
    NtripAnswer answer;
    // With neither the marker nor an overflow, the answer stays NeedMore. The cap is consulted
    // only while the marker is missing.
    if (table_.find("ENDSOURCETABLE", searchFrom) != std::string::npos) {
        answer.kind = NtripAnswer::Table;
        answer.table = table_;
    } else if (table_.size() > kTableCap) {
        answer.kind = NtripAnswer::Error;
        answer.message = "Unknown server response";
    }
    return answer;
}

NtripAnswer NtripResponseReader::Feed(std::string_view chunk) {
    NtripAnswer answer;
    if (inTable_) {
        // Only the tail can complete the end marker that this chunk finishes.
        constexpr size_t kMarker = sizeof("ENDSOURCETABLE") - 1;
        // Starts the search kMarker−1 bytes before the old end, so a marker split across two
        // chunks is still found without searching earlier text again. With 100 bytes held and the
        // 14-byte marker, the search starts at 87.
        const size_t from = table_.size() >= kMarker ? table_.size() - (kMarker - 1) : 0;
        table_.append(chunk);
        return TableAnswer(from);
    }

    header_.append(chunk);
    const std::string& h = header_;
    size_t e = h.find("\r\n\r\n");
    const size_t icy = h.find("ICY 200 OK");
    const size_t icyLine = h.find("ICY 200 OK\r\n");
    // A caster answering "ICY 200 OK\r\n" may send no blank line. The header then counts as ended
    // at that line.
    if (e == std::string::npos && icy != std::string::npos && icyLine != std::string::npos) {
        e = icyLine + 10;
    }
    if (e == std::string::npos) {
        // The header cap is checked only while no end has been found.
        if (h.size() > kHeaderCap) return ErrorFor(true);
        return answer;
    }
    const std::string_view statusLine = NtripStatusLine(h);
    // Accepts any status line with code 200, or any line beginning "SOURCETABLE" whatever its
    // code.
    const bool accepted =
        NtripStatusCode(statusLine) == 200 || statusLine.substr(0, 11) == "SOURCETABLE";
    if (!accepted) return ErrorFor(false);

    // Any header mentioning SOURCETABLE switches to table mode. The bytes after the blank line
    // start the table and may already hold all of it, marker included.
    if (Contains(h, "SOURCETABLE")) {
        inTable_ = true;
        table_ = e + 4 < h.size() ? h.substr(e + 4) : std::string();
        return TableAnswer(0);
    }

    answer.kind = NtripAnswer::Stream;
    // With an ICY status line, the data starts right after its 12 bytes, whether or not a blank
    // line was also found.
    const size_t dataStart =
        (icy != std::string::npos && icyLine != std::string::npos) ? icyLine + 12 : e + 4;
    if (dataStart < h.size()) answer.data = h.substr(dataStart);
    return answer;
}

NtripAnswer NtripResponseReader::Closed() const {
    // In the table, or with nothing received, there is nothing to classify. Any other header is
    // judged by its status line, so a bare 401 becomes the login error.
    if (inTable_ || header_.empty()) return {};
    return ErrorFor(false);
}
