// The NTRIP conversation without a network: request bytes, Base64, the GGA
// sentence, the reading of a caster's answer at every chunk boundary, and
// the mount points of a source table (the real caster answer included).
#include "devices/NTRIPProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/Base64.h"
#include "tests/support/Capture.h"
#include "tests/support/TempHome.h"

namespace {

// Builds a DateTime on a fixed date so that only the time of day varies; the expected sentences
// below carry only the time of day, as hhmmss.
platform::DateTime At(int hour, int minute, int second) {
    platform::DateTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 17;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

}  // namespace

// The inputs of one, two and three bytes (and four to six) give two pad signs, one and none. The
// last case is built with an explicit length so all three bytes are kept, and it mixes bytes above
// 0x7F with a zero byte.
TEST(Base64, Rfc4648Vectors) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"user:pass", "dXNlcjpwYXNz"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    // The plain input is streamed after a failure so the message names the case that broke.
    for (const auto& [plain, encoded] : cases) EXPECT_EQ(Base64Encode(plain), encoded) << plain;
}

// Version 0 is HTTP/1.0 with no Host line; the Authorization value is the Base64 of "user:pass",
// the same vector as above.
TEST(NtripRequest, ExactBytes) {
    EXPECT_EQ(BuildNtripRequest(0, "caster.example", "MNT", "user", "pass"),
              "GET /MNT HTTP/1.0\r\n"
              "User-Agent: NTRIP PlovanNTRIPClient/1.0\r\n"
              "Authorization: Basic dXNlcjpwYXNz\r\n"
              "\r\n");
    // A password alone gives no authorization line; an empty mount point asks
    // for the source table.
    EXPECT_EQ(BuildNtripRequest(0, "h", "", "", "secret"),
              "GET / HTTP/1.0\r\nUser-Agent: NTRIP PlovanNTRIPClient/1.0\r\n\r\n");
    // Version 1 switches to HTTP/1.1 and adds Host and Ntrip-Version lines; the whole request is
    // compared byte for byte, so the order of header lines is fixed.
    EXPECT_EQ(BuildNtripRequest(1, "caster.example", "MNT", "user", "pass"),
              "GET /MNT HTTP/1.1\r\n"
              "Host: caster.example\r\n"
              "Ntrip-Version: Ntrip/2.0\r\n"
              "User-Agent: NTRIP PlovanNTRIPClient/1.0\r\n"
              "Authorization: Basic dXNlcjpwYXNz\r\n"
              "\r\n");
    // For version 2 the builder returns an empty string rather than a request.
    EXPECT_EQ(BuildNtripRequest(2, "h", "MNT", "user", "pass"), "");
}

TEST(NtripRequest, UnsafeTextIsRecognised) {
    EXPECT_TRUE(IsSafeRequestText("caster.example.com"));
    EXPECT_TRUE(IsSafeRequestText("VRS_3_2G"));
    EXPECT_TRUE(IsSafeRequestText(""));
    // Each rejected sample holds one byte that could change the request's shape: a space would end
    // the path in the request line, CR LF would start an injected header, a tab is a control byte
    // and 0x7F is DEL. The empty string is accepted because the source-table request uses an empty
    // mount point.
    for (const char* bad : {"MNT HTTP/1.0", "MNT\r\nX-Evil: 1", "a\tb", "a\x7f"}) {
        EXPECT_FALSE(IsSafeRequestText(bad)) << bad;
    }
}

// Latitude is written as ddmm.mmmm and longitude as dddmm.mmmm: 41.0125 gives 41 degrees and
// 0.0125 × 60 = 0.75 minutes, "4100.7500"; -70.25 gives "07015.0000" with W. Altitude 12.34 is
// written to one decimal, "12.3". The fields between position and checksum are the same in both
// sentences.
TEST(Gga, SentencesAndRounding) {
    struct Case {
        double lat, lon, alt;
        const char* expected;
    };
    const Case cases[] = {
        {41.0125, 29.0325, 12.34,
         "$GPGGA,093005,4100.7500,N,02901.9500,E,1,10,1.0,12.3,M,0.0,M,,*4C"},
        {-33.5, -70.25, 0, "$GPGGA,093005,3330.0000,S,07015.0000,W,1,10,1.0,0.0,M,0.0,M,,*72"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGGA(c.lat, c.lon, c.alt, At(9, 30, 5)), c.expected);

    // Minutes that round up to 60 carry into the degrees.
    const std::string carried = FormatGGA(41.99999999, 179.99999999, -1.25, At(0, 0, 0));
    // 0.99999999 × 60 = 59.9999994 minutes rounds to 60.0000 at four decimals, so it must carry
    // into the degrees: 41 becomes "4200.0000" and 179 becomes "18000.0000", never "4160.0000".
    EXPECT_NE(carried.find(",4200.0000,N,18000.0000,E,"), std::string::npos) << carried;
    // -1.25 must come out as "-1.3": the half rounds away from zero, not to the even digit.
    EXPECT_NE(carried.find(",-1.3,M,"), std::string::npos) << carried;
    // Midnight keeps its leading zeros, "000000".
    EXPECT_EQ(carried.substr(0, 14), "$GPGGA,000000,");
}

// Recomputes the NMEA checksum by hand instead of trusting a constant: the XOR of every byte
// between '$' and '*', as two uppercase hex digits.
TEST(Gga, ChecksumIsXorOfTheBody) {
    const std::string sentence = FormatGGA(52.123456, 13.654321, 101.55, At(23, 59, 59));
    const size_t star = sentence.find('*');
    ASSERT_NE(star, std::string::npos);
    unsigned x = 0;
    // Starting at index 1 skips the '$'; stopping before star leaves out the '*' and the checksum
    // itself.
    for (size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(sentence[i]);
    // High nibble first, then low: x = 0x4C would give "4C".
    char hex[3] = {"0123456789ABCDEF"[x >> 4], "0123456789ABCDEF"[x & 15], 0};
    EXPECT_EQ(sentence.substr(star + 1), hex);
    EXPECT_EQ(sentence.substr(0, 14), "$GPGGA,235959,");
}

// The offset is in minutes east of UTC, so UTC = local − offset: 01:30:05 at +180 is 01:30 − 3:00
// = 22:30:05, the day before, with only the time of day kept; 23:00 at −120 is 23:00 + 2:00 =
// 01:00.
TEST(Gga, LocalTimeBecomesUtc) {
    const platform::DateTime utc = LocalToUtcTimeOfDay(At(1, 30, 5), 180);  // UTC+3
    EXPECT_EQ(utc.hour, 22);
    EXPECT_EQ(utc.minute, 30);
    EXPECT_EQ(utc.second, 5);
    EXPECT_EQ(LocalToUtcTimeOfDay(At(23, 0, 0), -120).hour, 1);  // UTC-2 across midnight
}

namespace {

// One caster answer and what the reader must make of it; data is checked only for Stream and
// Table, message only for Error.
struct AnswerCase {
    const char* name;
    std::string bytes;
    NtripAnswer::Kind kind;
    std::string data;     // Stream: bytes after the header; Table: the table
    std::string message;  // Error
};

std::vector<AnswerCase> AnswerCases() {
    // Built with an explicit length so every byte of the literal is kept.
    const std::string rtcm("\xd3\x00\x13\x3e\xd7\xd3\x02\x02\x98\x0e\xde\xef", 12);
    // The 404 message names the mount point given to the reader, "MNT" in every test that uses
    // these cases.
    return {
        {"icy with data", "ICY 200 OK\r\n" + rtcm, NtripAnswer::Stream, rtcm, ""},
        {"http 1.1 headers",
         "HTTP/1.1 200 OK\r\nServer: x\r\nContent-Type: gnss/data\r\n\r\n" + rtcm,
         NtripAnswer::Stream, rtcm, ""},
        {"source table", "SOURCETABLE 200 OK\r\nServer: x\r\n\r\nSTR;A;x\r\nENDSOURCETABLE\r\n",
         NtripAnswer::Table, "STR;A;x\r\nENDSOURCETABLE\r\n", ""},
        {"401 with blank line", "HTTP/1.0 401 Unauthorized\r\n\r\n", NtripAnswer::Error, "",
         "401 - Invalid username or password"},
        {"404", "HTTP/1.0 404 Not Found\r\n\r\n", NtripAnswer::Error, "",
         "404 - Mount point not found: MNT"},
        {"403", "HTTP/1.0 403 Forbidden\r\n\r\n", NtripAnswer::Error, "", "403 - Access forbidden"},
        {"unknown", "HTTP/1.0 500 Internal\r\n\r\n", NtripAnswer::Error, "",
         "Unknown server response"},
    };
}

}  // namespace

// Each answer is cut at every position from 0 to its full length, so the end of the status line,
// each CR LF and the blank line all fall across a chunk boundary at some split.
TEST(NtripResponseReader, AnswersWholeAndSplitAtEveryByte) {
    for (const AnswerCase& c : AnswerCases()) {
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            NtripResponseReader reader("MNT");
            NtripAnswer answer = reader.Feed(std::string_view(c.bytes).substr(0, split));
            std::string streamed;
            // Only a NeedMore answer gets the rest fed; once the reader has decided on Stream, the
            // unfed bytes are the caller's to pass on, so they are appended by hand.
            if (answer.kind == NtripAnswer::NeedMore) {
                answer = reader.Feed(std::string_view(c.bytes).substr(split));
            } else if (answer.kind == NtripAnswer::Stream) {
                // The rest of the bytes belong to the stream.
                streamed = c.bytes.substr(split);
            }
            ASSERT_EQ(answer.kind, c.kind) << c.name << " split " << split;
            if (c.kind == NtripAnswer::Stream) {
                // Data given with the answer plus the unfed rest must equal the payload exactly:
                // no header byte leaked and none lost.
                EXPECT_EQ(answer.data + streamed, c.data) << c.name;
            } else if (c.kind == NtripAnswer::Table) {
                // The table is complete once its end marker is there.
                EXPECT_EQ(answer.table, c.data.substr(0, answer.table.size())) << c.name;
                // The table may be reported before its last CR LF arrives, so up to two trailing
                // bytes may be missing, never more and never different ones.
                EXPECT_GE(answer.table.size(), c.data.size() - 2) << c.name;
            } else {
                EXPECT_EQ(answer.message, c.message) << c.name;
            }
        }
    }
}

TEST(NtripResponseReader, OneByteAtATime) {
    for (const AnswerCase& c : AnswerCases()) {
        NtripResponseReader reader("MNT");
        NtripAnswer answer;
        size_t i = 0;
        for (; i < c.bytes.size(); ++i) {
            answer = reader.Feed(std::string_view(c.bytes).substr(i, 1));
            // Stops at the first decisive answer, so i is the index of the byte that settled it.
            if (answer.kind != NtripAnswer::NeedMore) break;
        }
        ASSERT_EQ(answer.kind, c.kind) << c.name;
        if (c.kind == NtripAnswer::Stream) {
            // Bytes after index i were never fed; with the answer's data they must make up the
            // payload.
            EXPECT_EQ(answer.data + c.bytes.substr(i + 1), c.data) << c.name;
        }
    }
}

// refused is set for 401 but not for 404, so a rejected login is told apart from a missing mount
// point.
TEST(NtripResponseReader, RefusalsAndUnknownAnswers) {
    NtripResponseReader refused("MNT");
    EXPECT_EQ(refused.Feed("HTTP/1.0 401 Unauthorized\r\n\r\n").refused, true);
    NtripResponseReader missing("MNT");
    EXPECT_EQ(missing.Feed("HTTP/1.0 404 Not Found\r\n\r\n").refused, false);
    NtripResponseReader unknown("MNT");
    const NtripAnswer answer = unknown.Feed("RTSP/1.0 302 Moved\r\nLocation: x\r\n\r\n");
    EXPECT_EQ(answer.message, "Unknown server response");
    // An unknown first line is kept without its CR LF for the log.
    EXPECT_EQ(answer.serverResponse, "RTSP/1.0 302 Moved");
}

// The answer is judged by its status line's code alone: the same number in
// another field (a Content-Length, a server's name) decides nothing, so a
// refusal is never taken for a wrong login, nor an acceptance for a refusal.
TEST(NtripResponseReader, OnlyTheStatusLinesCodeJudgesTheAnswer) {
    const struct {
        const char* name;
        std::string bytes;
        NtripAnswer::Kind kind;
        std::string message;
        bool refused;
    } cases[] = {
        {"500 with a length of 401", "HTTP/1.0 500 Oops\r\nContent-Length: 401\r\n\r\n",
         NtripAnswer::Error, "Unknown server response", false},
        {"404 with a length of 401", "HTTP/1.1 404 Not Found\r\nContent-Length: 401\r\n\r\n",
         NtripAnswer::Error, "404 - Mount point not found: MNT", false},
        {"503 naming 403", "HTTP/1.0 503 Busy\r\nServer: Caster 403\r\n\r\n", NtripAnswer::Error,
         "Unknown server response", false},
        {"401 with 200 OK further on", "HTTP/1.0 401 Unauthorized\r\nX-Note: 200 OK\r\n\r\n",
         NtripAnswer::Error, "401 - Invalid username or password", true},
        {"403 with a source table word", "HTTP/1.0 403 Forbidden\r\nX: SOURCETABLE\r\n\r\n",
         NtripAnswer::Error, "403 - Access forbidden", true},
        {"code 4010", "HTTP/1.0 4010 Odd\r\n\r\n", NtripAnswer::Error, "Unknown server response",
         false},
        {"200 with a length of 401", "HTTP/1.1 200 OK\r\nContent-Length: 401\r\n\r\n",
         NtripAnswer::Stream, "", false},
    };
    // Each case is fed in one chunk; kind, message and refused must all follow from the status
    // line's code.
    for (const auto& c : cases) {
        NtripResponseReader reader("MNT");
        const NtripAnswer answer = reader.Feed(c.bytes);
        EXPECT_EQ(answer.kind, c.kind) << c.name;
        EXPECT_EQ(answer.message, c.message) << c.name;
        EXPECT_EQ(answer.refused, c.refused) << c.name;
    }
    EXPECT_EQ(NtripStatusCode("ICY 200 OK"), 200);
    EXPECT_EQ(NtripStatusCode("SOURCETABLE 200 OK"), 200);
    EXPECT_EQ(NtripStatusCode("HTTP/1.0 401"), 401);
    // The code must be digits only: "40x" gives 0, not 40, and the case above shows 4010 is not
    // read as 401.
    EXPECT_EQ(NtripStatusCode("HTTP/1.0 40x Odd"), 0);
    EXPECT_EQ(NtripStatusCode("Hello"), 0);
}

// The server's first line reaches the log with every byte outside printable
// ASCII as an escape: it can neither break the log's line nor steer a
// terminal.
TEST(NtripResponseReader, TheServersLineIsLoggedWithItsControlBytesEscaped) {
    // The line holds ESC, CR, a backslash, a zero byte and 0xFF.
    static const char kAnswer[] = "HTTP/1.0 500 \x1b[2J\rOops\\\0\xff\r\n\r\n";
    NtripResponseReader reader("MNT");
    // sizeof kAnswer - 1 keeps the embedded zero byte and drops only the array's terminator.
    const NtripAnswer answer = reader.Feed(std::string_view(kAnswer, sizeof kAnswer - 1));
    EXPECT_EQ(answer.message, "Unknown server response");
    // Each escape is \xHH in uppercase hex and a literal backslash is doubled, so an escape in the
    // log cannot be forged: ESC becomes "\x1B", the CR before "Oops" "\x0D".
    EXPECT_EQ(answer.serverResponse, "HTTP/1.0 500 \\x1B[2J\\x0DOops\\\\\\x00\\xFF");
    EXPECT_EQ(EscapeForLog("plain text: 1/2"), "plain text: 1/2");
}

TEST(NtripResponseReader, ConnectionEndingInTheHeader) {
    // A real caster answers a wrong password with its bare status line and hangs up.
    NtripResponseReader bare("MNT");
    // The header has no blank line yet, so the reader cannot decide.
    EXPECT_EQ(bare.Feed("HTTP/1.0 401 Unauthorized\r\n").kind, NtripAnswer::NeedMore);
    // Closed() settles the answer from what arrived before the connection ended; the status line
    // alone is enough for the 401.
    const NtripAnswer closed = bare.Closed();
    EXPECT_EQ(closed.kind, NtripAnswer::Error);
    EXPECT_EQ(closed.message, "401 - Invalid username or password");
    EXPECT_TRUE(closed.refused);

    NtripResponseReader nothing("MNT");
    // With nothing received there is nothing to judge, and Closed() still answers NeedMore.
    EXPECT_EQ(nothing.Closed().kind, NtripAnswer::NeedMore);

    NtripResponseReader odd("MNT");
    odd.Feed("Hello\r\n");
    EXPECT_EQ(odd.Closed().message, "Unknown server response");
    // Closed() is called twice here and both calls report the same first line.
    EXPECT_EQ(odd.Closed().serverResponse, "Hello");
}

TEST(NtripResponseReader, HeaderAndTableAreCapped) {
    NtripResponseReader endless("MNT");
    NtripAnswer answer;
    const std::string line = "X-Padding: " + std::string(100, 'a') + "\r\n";
    size_t fed = 0;
    // Lines of 113 bytes keep the header open after an accepted status line; the ten-times bound
    // ends the loop if the reader never gives up, so the test fails instead of hanging.
    while (answer.kind == NtripAnswer::NeedMore && fed < 10 * NtripResponseReader::kHeaderCap) {
        answer = endless.Feed(fed == 0 ? "HTTP/1.0 200 OK\r\n" + line : line);
        fed += line.size();
    }
    EXPECT_EQ(answer.kind, NtripAnswer::Error);
    EXPECT_EQ(answer.message, "Unknown server response");
    // The error must come within two lines of kHeaderCap.
    EXPECT_LE(fed, NtripResponseReader::kHeaderCap + 2 * line.size());

    NtripResponseReader table("MNT");
    answer = table.Feed("SOURCETABLE 200 OK\r\n\r\n");
    const std::string str(4096, 'S');
    fed = 0;
    // The table never gets its end marker; 4096-byte chunks are fed until the reader gives up or
    // twice the cap is reached.
    while (answer.kind == NtripAnswer::NeedMore && fed < 2 * NtripResponseReader::kTableCap) {
        answer = table.Feed(str);
        fed += str.size();
    }
    EXPECT_EQ(answer.kind, NtripAnswer::Error);
    // The error must come by the chunk that crosses kTableCap.
    EXPECT_LE(fed, NtripResponseReader::kTableCap + str.size());
}

// The end marker is split over three chunks, so finding it has to look across chunk boundaries.
TEST(NtripResponseReader, EndMarkerSplitAcrossChunks) {
    NtripResponseReader reader("");
    EXPECT_EQ(reader.Feed("SOURCETABLE 200 OK\r\n\r\nSTR;A;b\r\nENDSOURCE").kind,
              NtripAnswer::NeedMore);
    // InTable() is true once the header is done and the table is still incomplete.
    EXPECT_TRUE(reader.InTable());
    EXPECT_EQ(reader.Feed("TAB").kind, NtripAnswer::NeedMore);
    const NtripAnswer answer = reader.Feed("LE\r\n");
    EXPECT_EQ(answer.kind, NtripAnswer::Table);
    // The table starts after the blank line and keeps the marker and its CR LF.
    EXPECT_EQ(answer.table, "STR;A;b\r\nENDSOURCETABLE\r\n");
}

// The capture was stored with LF line ends; on the wire they are CR LF.
std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A CR LF already in the text would become CR CR LF.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

TEST(SourceTable, RealCasterAnswer) {
    const std::string answer = WithCrLf(phxtest::CaptureBytes("ntrip/sourcetable.log"));
    ASSERT_FALSE(answer.empty());
    NtripResponseReader reader("");
    const NtripAnswer result = reader.Feed(answer);
    ASSERT_EQ(result.kind, NtripAnswer::Table);
    const SourceTableMountPoints table = ParseSourceTableText(result.table);
    // Mount points keep the order of the table; needsGGA runs in parallel, one text field per
    // name.
    EXPECT_EQ(table.names, (std::vector<std::string>{"VRS_3_2G", "MAC_3_2G", "FKP_3_2G", "EPS"}));
    EXPECT_EQ(table.needsGGA, (std::vector<std::string>{"1", "1", "1", "1"}));
}

TEST(SourceTable, FieldsAndOddLines) {
    const std::string text =
        "CAS;caster;2101;X;Y;0;DEU;0;0\r\n"
        "STR;GGA1;id;RTCM 3;1004;2;GPS;NET;DEU;52;13;1;0;gen;none;B;N;0;\r\n"
        "STR;NOGGA;id;RTCM 3;1004;2;GPS;NET;DEU;52;13;0;0;gen;none;B;N;0;\n"
        "STR;SHORT;only;a;few\n"
        "STR;lonely\n"
        "STR;;id;RTCM 3;1004;2;GPS;NET;DEU;52;13; 1;0\n"
        "NET;whatever\n"
        "ENDSOURCETABLE\r\n";
    const SourceTableMountPoints table = ParseSourceTableText(text);
    // Only STR lines give mount points, with both CR LF and bare LF ends; "STR;lonely" gives none,
    // while "SHORT" and the empty name are kept.
    EXPECT_EQ(table.names, (std::vector<std::string>{"GGA1", "NOGGA", "SHORT", ""}));
    // needsGGA is "1" only where the field after the two coordinates is exactly "1"; a missing
    // field or " 1" gives "0".
    EXPECT_EQ(table.needsGGA, (std::vector<std::string>{"1", "0", "0", "0"}));
}
