// The NTRIP client and its worker against a scripted caster on 127.0.0.1,
// with a pseudo-terminal standing for the GNSS port. The Qt event loop runs
// the worker's calls on this (the GUI) thread.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/NTRIPSocket.h"
#include "devices/TPlovanNTRIPClient.h"
#include "platform/SerialPort.h"
#include "tests/support/FakeCaster.h"
#include "tests/support/HeldStream.h"
#include "tests/support/NTRIPRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/TempHome.h"

using phxtest::FakeCaster;
using phxtest::PatternBytes;
using phxtest::PumpEventsFor;
using phxtest::PumpEventsUntil;

namespace {

// A 1005 frame (station 2003) from the standard's examples.
const std::string kFrame(
    "\xd3\x00\x13\x3e\xd7\xd3\x02\x02\x98\x0e\xde\xef\x34\xb4\xbd\x62\xac\x09\x41"
    "\x98\x6f\x33\x36\x0b\x98",
    25);

// The exact request the Rig's mount point and credentials must produce, byte for byte, ending in
// the blank line.
const char* const kUserPassRequest =
    "GET /MNT HTTP/1.0\r\n"
    "User-Agent: NTRIP PlovanNTRIPClient/1.0\r\n"
    "Authorization: Basic dXNlcjpwYXNz\r\n"
    "\r\n";

// The client, its recorded events and a pty as the GNSS port.
struct Rig {
    phxtest::TempHome home;
    phxtest::Pty pty;
    std::shared_ptr<platform::SerialPort> port = platform::SerialPort::Create();
    std::unique_ptr<TPlovanNTRIPClient> client = std::make_unique<TPlovanNTRIPClient>();
    phxtest::NtripRecorder events;

    // The short reconnect interval keeps the retry tests quick, and the 5 s receive timeout fires
    // only in tests that lower it. A non-zero position lets GGA uploads go out from the start, and
    // the pty's slave end is opened as the GNSS port.
    explicit Rig(int casterPort) {
        events.Attach(*client);
        client->FHost = "127.0.0.1";
        client->FPort = casterPort;
        client->FUsername = "user";
        client->FPassword = "pass";
        client->FMountPoint = "MNT";
        client->FTimings.ReconnectIntervalMs = 20;
        client->FTimings.ReceiveTimeoutMs = 5000;
        client->SetPosition(41.0125, 29.0325, 12.34);
        EXPECT_TRUE(port->OpenDevice(pty.slavePath(), platform::SerialSettings{}));
        client->SetSerialHandle(port);
    }
    // The client is reset first because events, declared after it, would otherwise be destroyed
    // while the handlers that Attach installed on the client still record into it.
    ~Rig() { client.reset(); }

    // Scans every status recorded so far, so a status that has already come and gone still counts.
    bool WaitStatus(int code, int timeoutMs = 5000) {
        return PumpEventsUntil(
            [&] {
                for (const auto& s : events.statuses)
                    if (s.first == code) return true;
                return false;
            },
            timeoutMs);
    }
    // What the client wrote to the GNSS port, read while the event loop runs
    // (the worker waits for it between chunks).
    std::string PortBytes(size_t count, int timeoutMs = 5000) {
        // Gathers port bytes until count have arrived or the timeout passes. A short read comes
        // back as it is, so a caller comparing it with the expected bytes sees the shortfall.
        std::string got;
        PumpEventsUntil(
            [&] {
                got += pty.ReadAvailable();
                return got.size() >= count;
            },
            timeoutMs);
        return got;
    }
    bool WaitLog(const std::string& text, int timeoutMs = 5000) {
        return PumpEventsUntil([&] { return events.HasLog(text); }, timeoutMs);
    }
};

// A listener that never accepts, its queue filled, so that a further
// connect hangs in the handshake.
struct StuckListener {
    int listenFd = -1;
    std::vector<int> fillers;
    int port = 0;
    // The listener has a backlog of 0 and four non-blocking connects queued that are never
    // accepted, so the client's own connect stays pending in the handshake. The port is read back
    // with getsockname because the zeroed address bound port 0, which lets the system pick one.
    // The 50 ms sleep gives the fillers' connects time to settle.
    StuckListener() {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd, 0);
        socklen_t length = sizeof address;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~StuckListener() {
        // The queued fillers are closed before the listener they wait on.
        for (const int fd : fillers) ::close(fd);
        ::close(listenFd);
    }
};

}  // namespace

TEST(NTRIPClient, IcyAnswerWithDataInOneChunk) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n" + kFrame);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->Connect();
    // The worker took its own copy of the settings: changing them now
    // changes nothing in this connection.
    rig.client->FMountPoint = "OTHER";
    rig.client->FUsername = "someone";
    ASSERT_TRUE(rig.WaitStatus(ncsReceivingData));
    EXPECT_EQ(rig.PortBytes(kFrame.size()), kFrame);
    ASSERT_TRUE(PumpEventsUntil([&] { return caster.ggas().size() == 1; }, 5000));

    ASSERT_EQ(caster.requests().size(), 1u);
    // The request still names MNT and the first user, which proves the worker's copy.
    EXPECT_EQ(caster.requests()[0], kUserPassRequest);
    // Statuses 1, 2 and 3 stand for connecting, connected and receiving, as the messages checked
    // next show.
    EXPECT_EQ(rig.events.Codes(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(rig.events.HasStatus(2, "Connected to MNT"));
    EXPECT_TRUE(rig.events.HasStatus(3, "Receiving correction data"));
    EXPECT_TRUE(rig.events.HasLog("Connecting to 127.0.0.1:" + std::to_string(caster.port())));
    EXPECT_EQ(rig.events.data, kFrame);
    EXPECT_TRUE(rig.client->FConnected.load());
    EXPECT_EQ(rig.client->FBytesReceived.load(), static_cast<int64_t>(kFrame.size()));

    const std::string gga = caster.ggas()[0];
    EXPECT_EQ(gga.substr(0, 7), "$GPGGA,");
    // 41.0125° is 41° and 0.0125 × 60 = 0.75 minutes, written 4100.7500. 29.0325° gives 29° 1.95',
    // padded to 02901.9500. The height 12.34 is written to one decimal as 12.3.
    EXPECT_NE(gga.find(",4100.7500,N,02901.9500,E,1,10,1.0,12.3,M,0.0,M,,*"), std::string::npos);
    // The bytes-sent count is the recorded sentence plus 2, and this is the only upload so far.
    EXPECT_EQ(rig.client->FBytesSent.load(), static_cast<int64_t>(gga.size() + 2));

    const size_t statusesBefore = rig.events.statuses.size();
    rig.client->Disconnect();
    EXPECT_FALSE(rig.client->FConnected.load());
    EXPECT_EQ(rig.client->FStatus.load(), ncsDisconnected);
    EXPECT_EQ(rig.events.logs.back(), "Disconnected");
    // The pump gives any status queued by the worker time to arrive before the count is compared.
    PumpEventsFor(50);
    EXPECT_EQ(rig.events.statuses.size(), statusesBefore);  // Disconnect raises no status
}

TEST(NTRIPClient, StreamStartsAfterTheBlankLineOfAnHttpHeader) {
    const std::string payload = PatternBytes(3000);
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        // Everything after the header's blank line is payload. All 3000 pattern bytes must reach
        // the port and OnData unchanged, with no header line among them.
        c.Send("HTTP/1.1 200 OK\r\nServer: test\r\nContent-Type: gnss/data\r\n\r\n" + payload);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->Connect();
    EXPECT_EQ(rig.PortBytes(payload.size()), payload);
    ASSERT_TRUE(PumpEventsUntil([&] { return rig.events.data.size() == payload.size(); }, 5000));
    EXPECT_EQ(rig.events.data, payload);
}

TEST(NTRIPClient, HeaderSplitAtEveryByte) {
    const std::string answer = "ICY 200 OK\r\n" + kFrame;
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        // The answer arrives split up byte by byte, so the client has to build the status line
        // across reads before it knows where the stream begins.
        c.SendInPieces(answer, 1, 2);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->Connect();
    EXPECT_EQ(rig.PortBytes(kFrame.size()), kFrame);
    ASSERT_TRUE(PumpEventsUntil([&] { return rig.events.data.size() == kFrame.size(); }, 5000));
    EXPECT_EQ(rig.events.data, kFrame);
    // A second status of 2 shows that the split status line was still accepted.
    EXPECT_EQ(rig.events.Codes().at(1), 2);
}

TEST(NTRIPClient, ErrorAnswersAndWhetherTheyAreRetried) {
    struct Case {
        std::string answer;  // sent, then the caster hangs up
        std::string message;
        bool retried;
        std::string logged = "HTTP/1.0 500 Oops";  // the server's line, for an unknown answer
    };
    // A 401 or 403 in the status line ends the attempts, while 404 and unknown answers are
    // retried. With FMaxReconnectAttempts at 2, a retried case sees three connections: the first
    // and two retries.
    const Case cases[] = {
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", "401 - Invalid username or password", false},
        // A real caster's bare status line without the blank line.
        {"HTTP/1.0 401 Unauthorized\r\n", "401 - Invalid username or password", false},
        {"HTTP/1.0 403 Forbidden\r\n\r\n", "403 - Access forbidden", false},
        {"HTTP/1.0 404 Not Found\r\n\r\n", "404 - Mount point not found: MNT", true},
        {"HTTP/1.0 500 Oops\r\n\r\n", "Unknown server response", true},
        // A 401 or 403 elsewhere than in the status line is no refused login.
        {"HTTP/1.0 500 Oops\r\nContent-Length: 401\r\n\r\n", "Unknown server response", true},
        {"HTTP/1.0 404 Not Found\r\nServer: Caster 401\r\n\r\n", "404 - Mount point not found: MNT",
         true},
        {"HTTP/1.0 502 \x1b[31mBad\r\n\r\n", "Unknown server response", true,
         "HTTP/1.0 502 \\x1B[31mBad"},
    };
    for (const Case& c : cases) {
        // The caster answers once and then returns, which ends that connection.
        FakeCaster caster([&](FakeCaster::Connection& conn) {
            if (conn.ReadRequest()) conn.Send(c.answer);
        });
        Rig rig(caster.port());
        rig.client->FMaxReconnectAttempts = 2;
        rig.client->Connect();
        ASSERT_TRUE(rig.WaitLog("Disconnected")) << c.answer;
        ASSERT_GE(rig.events.statuses.size(), 3u) << c.answer;
        EXPECT_EQ(rig.events.statuses[0].first, 1);
        EXPECT_EQ(rig.events.statuses[1], std::make_pair(4, c.message)) << c.answer;
        EXPECT_EQ(rig.events.statuses[2], std::make_pair(0, std::string("Disconnected")))
            << c.answer;
        if (c.retried) {
            EXPECT_TRUE(rig.WaitLog("Reconnect attempt 2/2")) << c.answer;
            EXPECT_TRUE(PumpEventsUntil([&] { return caster.connections() == 3; }, 5000));
        } else {
            // 150 ms is several times the 20 ms reconnect interval, so a retry, if one had been
            // planned, would have connected by now.
            PumpEventsFor(150);
            EXPECT_EQ(caster.connections(), 1) << c.answer;
            EXPECT_FALSE(rig.events.HasLog("Reconnect attempt 1/2")) << c.answer;
        }
        // For an unknown answer the server's own status line is logged. In the 502 case its escape
        // byte appears in the log as the text \x1B.
        if (c.message == "Unknown server response") {
            EXPECT_TRUE(rig.events.HasLog("Server response: " + c.logged)) << c.answer;
        }
    }
}

TEST(NTRIPClient, HeaderThatNeverEndsIsCut) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("HTTP/1.0 200 OK\r\n");
        // Up to 400 padding lines of more than 100 bytes each, with no blank line. The client must
        // give up on the header instead of buffering it without end, and the loop stops early once
        // a send fails.
        for (int i = 0; i < 400 && c.Send("X-Padding: " + std::string(100, 'p') + "\r\n"); ++i) {
        }
        c.WaitClosed();
    });
    Rig rig(caster.port());
    // With auto-reconnect off there is only one connection, so the first Disconnected log belongs
    // to it.
    rig.client->FAutoReconnect = false;
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitLog("Disconnected"));
    EXPECT_TRUE(rig.events.HasStatus(4, "Unknown server response"));
    EXPECT_TRUE(rig.events.HasLog("Server response: HTTP/1.0 200 OK"));
    // None of the padding counts as received correction data.
    EXPECT_EQ(rig.client->FBytesReceived.load(), 0);
}

TEST(NTRIPClient, LargeSourceTable) {
    std::string table = "SOURCETABLE 200 OK\r\nServer: test\r\nContent-Type: text/plain\r\n\r\n";
    // 10000 STR lines. Every third line, starting with MP0, carries 1 in the field after the
    // coordinates, the one read into FMountPointNeedsGGA.
    for (int i = 0; i < 10000; ++i) {
        table += "STR;MP" + std::to_string(i) +
                 ";Place;RTCM 3.2;1004(1),1005(10);2;GPS+GLO;NET;DEU;52.00;13.00;" +
                 (i % 3 == 0 ? "1" : "0") + ";0;gen;none;B;N;9600;\r\n";
    }
    table += "ENDSOURCETABLE\r\n";
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send(table);
        c.WaitClosed(2000);
    });
    Rig rig(caster.port());
    rig.client->FetchSourceTable();
    ASSERT_TRUE(rig.WaitLog("Disconnected"));
    ASSERT_EQ(rig.events.tables.size(), 1u);
    ASSERT_EQ(rig.events.tables[0].size(), 10000u);
    EXPECT_EQ(rig.events.tables[0][9999], "MP9999");
    EXPECT_EQ(rig.client->FMountPoints.size(), 10000u);
    EXPECT_EQ(rig.client->FMountPointNeedsGGA[0], "1");
    EXPECT_EQ(rig.client->FMountPointNeedsGGA[1], "0");
    EXPECT_TRUE(rig.events.HasLog("Source table parsed: 10000 mount points"));
    // Only statuses 1 and 0 appear: fetching the table never reports connected or receiving.
    EXPECT_EQ(rig.events.Codes(), (std::vector<int>{1, 0}));
    // The table request asks for the root path, not for a mount point.
    EXPECT_EQ(caster.requests().at(0).substr(0, 16), "GET / HTTP/1.0\r\n");
    PumpEventsFor(100);
    // No GGA goes out for a source table, there is no retry, and the table bytes do not count as
    // correction data.
    EXPECT_TRUE(caster.ggas().empty());
    EXPECT_EQ(caster.connections(), 1);
    EXPECT_EQ(rig.client->FBytesReceived.load(), 0);
}

TEST(NTRIPClient, SilentCasterEndsAfterTheReceiveTimeOut) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->FAutoReconnect = false;
    // The 300 ms receive timeout ends the silent connection. An interval of 1 × 10 ms would allow
    // an upload every 10 ms, yet only one goes out, so uploads follow incoming data.
    rig.client->FTimings.ReceiveTimeoutMs = 300;
    rig.client->FTimings.GgaSecondMs = 10;
    rig.client->FGGAInterval = 1;
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitLog("Disconnected"));
    // Two status 0 entries follow connected, and one of them carries Connection closed.
    EXPECT_EQ(rig.events.Codes(), (std::vector<int>{1, 2, 0, 0}));
    EXPECT_TRUE(rig.events.HasStatus(0, "Connection closed"));
    EXPECT_EQ(caster.ggas().size(), 1u);  // only the one at the start: no data, no uploads
}

TEST(NTRIPClient, ReconnectChainAfterImmediateCloses) {
    // Connection 4 succeeds briefly, which starts the count again.
    std::atomic<int> seen{0};
    // ++seen runs before ReadRequest, so only the fourth connection reads the request and answers.
    // The others close at once when the handler returns.
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (++seen == 4 && c.ReadRequest()) c.Send("ICY 200 OK\r\n" + kFrame);
    });
    Rig rig(caster.port());
    rig.client->FTimings.ReconnectIntervalMs = 10;
    rig.client->Connect();
    // The count works out like this. Connection 1 is the first connect, and retries 1 to 3 make
    // connections 2 to 4. The fourth connection succeeds and resets the count, then retries 1 to
    // 10 make connections 5 to 14. The 200 ms wait then shows there is no 15th.
    ASSERT_TRUE(PumpEventsUntil([&] { return caster.connections() >= 14; }, 20000));
    PumpEventsFor(200);
    EXPECT_EQ(caster.connections(), 14);
    std::vector<std::string> attempts;
    for (const auto& line : rig.events.logs)
        if (line.rfind("Reconnect attempt ", 0) == 0) attempts.push_back(line);
    std::vector<std::string> expected = {"Reconnect attempt 1/10", "Reconnect attempt 2/10",
                                         "Reconnect attempt 3/10"};
    for (int i = 1; i <= 10; ++i)
        expected.push_back("Reconnect attempt " + std::to_string(i) + "/10");
    EXPECT_EQ(attempts, expected);
}

TEST(NTRIPClient, FailedConnectsAreRetriedToo) {
    // Nothing listens on this loopback port, so every connect is refused.
    Rig rig(phxtest::FreeLoopbackPort());
    rig.client->FTimings.ReconnectIntervalMs = 10;
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitLog("Reconnect attempt 10/10", 10000));
    PumpEventsFor(200);
    EXPECT_FALSE(rig.events.HasLog("Reconnect attempt 11/10"));
    // Eleven failures, the first connect plus ten retries, and the last status is the error rather
    // than a disconnect.
    EXPECT_EQ(rig.events.CountLog("Failed to connect to 127.0.0.1"), 11);
    EXPECT_EQ(rig.events.statuses.back(),
              std::make_pair(4, std::string("Failed to connect to 127.0.0.1")));
}

TEST(NTRIPClient, HostNamesAreResolved) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (c.ReadRequest()) c.Send("ICY 200 OK\r\n" + kFrame);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    // A name instead of a dotted address has to be resolved before it reaches the same caster.
    rig.client->FHost = "localhost";
    rig.client->Connect();
    EXPECT_TRUE(rig.WaitStatus(ncsReceivingData));
}

TEST(NTRIPClient, GgaUploadsFollowTheIntervalWhileDataArrive) {
    std::atomic<FakeCaster::Clock::rep> streamEnd{0};
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        // The caster sends a frame about every 10 ms for one second, then stamps the end of the
        // stream and falls silent.
        const auto end = FakeCaster::Clock::now() + std::chrono::milliseconds(1000);
        while (FakeCaster::Clock::now() < end && c.Send(kFrame)) c.WaitClosed(10);
        streamEnd = FakeCaster::Clock::now().time_since_epoch().count();
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->FGGAInterval = 2;
    rig.client->FTimings.GgaSecondMs = 100;  // one upload every 200 ms
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitStatus(ncsReceivingData));
    ASSERT_TRUE(PumpEventsUntil([&] { return streamEnd.load() != 0; }, 5000));
    PumpEventsFor(600);  // the caster is silent now
    const auto times = caster.ggaTimes();
    ASSERT_GE(times.size(), 4u);  // one at the start, then about one per 200 ms of data
    EXPECT_LE(times.size(), 7u);
    for (size_t i = 1; i < times.size(); ++i) {
        // 190 ms rather than 200 leaves room for timer slack between uploads.
        EXPECT_GE(times[i] - times[i - 1], std::chrono::milliseconds(190)) << i;
    }
    // None while the caster is silent (the last frame may still bring one).
    const FakeCaster::Clock::time_point silent{FakeCaster::Clock::duration(streamEnd.load())};
    EXPECT_LT(times.back(), silent + std::chrono::milliseconds(50));
}

TEST(NTRIPClient, NoGgaBeforeAPositionExists) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.WaitClosed();
    });
    Rig rig(caster.port());
    // A position of 0, 0, 0 counts as no fix, so nothing may be sent while it holds.
    rig.client->SetPosition(0, 0, 0);
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitStatus(ncsConnected));
    PumpEventsFor(200);
    EXPECT_TRUE(caster.ggas().empty());
    EXPECT_EQ(rig.client->FBytesSent.load(), 0);
    // The first position goes out at once, though the caster sends nothing.
    rig.client->SetPosition(-33.5, -70.25, 0);
    ASSERT_TRUE(PumpEventsUntil([&] { return caster.ggas().size() == 1; }, 2000));
    // -33.5° is 33° 30' south, written 3330.0000,S. -70.25° is 70° 15' west, padded to
    // 07015.0000,W.
    EXPECT_NE(caster.ggas()[0].find(",3330.0000,S,07015.0000,W,"), std::string::npos);
}

TEST(NTRIPClient, AHeldGgaStartsTheIntervalAnew) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        const auto end = FakeCaster::Clock::now() + std::chrono::milliseconds(1200);
        while (FakeCaster::Clock::now() < end && c.Send(kFrame)) c.WaitClosed(10);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->SetPosition(0, 0, 0);
    rig.client->FGGAInterval = 2;
    rig.client->FTimings.GgaSecondMs = 100;  // one upload every 200 ms
    rig.client->Connect();
    ASSERT_TRUE(rig.WaitStatus(ncsReceivingData));
    PumpEventsFor(350);  // longer than the interval, with no position
    EXPECT_TRUE(caster.ggas().empty());
    rig.client->SetPosition(41.0125, 29.0325, 12.34);
    ASSERT_TRUE(PumpEventsUntil([&] { return caster.ggaTimes().size() >= 2; }, 3000));
    const auto times = caster.ggaTimes();
    // The held upload counts as the last one: the next waits a full interval.
    EXPECT_GE(times[1] - times[0], std::chrono::milliseconds(190));
}

TEST(NTRIPClient, RawDataKeepsTheLast8192Bytes) {
    // 9000 bytes is 808 more than the 8192-byte window, so RawData must drop the first 808 and
    // keep bytes 808 to 8999.
    const std::string payload = PatternBytes(9000);
    FakeCaster caster([&](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.SendInPieces(payload, 1000, 1);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    rig.client->Connect();
    EXPECT_EQ(rig.PortBytes(payload.size()), payload);
    ASSERT_TRUE(PumpEventsUntil([&] { return rig.events.data.size() == payload.size(); }, 5000));
    EXPECT_EQ(rig.client->FBytesReceived.load(), 9000);
    EXPECT_EQ(rig.client->RawData(), payload.substr(9000 - 8192));
}

// A GUI thread held up (here this thread, running no event loop) never
// holds up the corrections: the receiver gets every byte during the block,
// and OnData gets them after it, in order. With a queue smaller than what
// arrives during the block, the chunks past it still reach the receiver;
// OnData goes without them, and the log says how many bytes it missed
// before the next chunk is raised.
TEST(NTRIPClient, TheReceiverGetsEveryByteWhileTheGuiThreadIsBlocked) {
    // 4 << 20 = 4194304 bytes easily holds the 60000-byte payload, while 5000 bytes cannot.
    const struct {
        const char* what;
        size_t limit;
    } cases[] = {
        {"a queue that holds the block", size_t{4} << 20},
        {"a queue smaller than the block", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The payload and the tail are sent only when released below: the payload during the
        // block, and the tail once the queue is empty.
        phxtest::HeldStream stream(PatternBytes(60000), "tail of the stream");
        const std::string& payload = stream.payload();
        const std::string& tail = stream.tail();
        Rig rig(stream.port());
        rig.client->FDataQueueLimit = c.limit;
        size_t dataAtNote = 0;
        std::string note;
        // The recorder's log handler is kept and called from the wrapper. The wrapper notes any
        // Program busy message and how many bytes OnData had delivered at that moment.
        auto onLog = rig.client->OnLog;
        rig.client->OnLog = [&](TPlovanNTRIPClient* sender, const std::string& message) {
            if (message.rfind("Program busy", 0) == 0) {
                note = message;
                dataAtNote = rig.events.data.size();
            }
            onLog(sender, message);
        };
        rig.client->Connect();
        // The connection is set up while the event loop still runs, before the block begins.
        ASSERT_TRUE(rig.WaitStatus(ncsConnected));

        // The collector reads the port while this thread waits in WaitForSize and runs no event
        // loop.
        phxtest::PtyCollector received(rig.pty);
        stream.ReleasePayload();
        // The block: no event loop runs until the payload has come through.
        EXPECT_TRUE(received.WaitForSize(payload.size(), 10000));
        EXPECT_EQ(received.size(), payload.size());
        // With no event loop running, nothing has reached OnData yet.
        EXPECT_TRUE(rig.events.data.empty());

        // The window catches up before the tail comes, so the tail finds room.
        ASSERT_TRUE(PumpEventsUntil([&] { return rig.client->QueuedDataBytes() == 0; }, 30000));
        stream.ReleaseTail();
        const bool whole = PumpEventsUntil(
            [&] {
                const std::string& data = rig.events.data;
                return received.size() == payload.size() + tail.size() &&
                       data.size() >= tail.size() &&
                       data.compare(data.size() - tail.size(), tail.size(), tail) == 0;
            },
            5000);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(received.bytes() == payload + tail);
        const std::string shown = rig.events.data.substr(0, rig.events.data.size() - tail.size());
        // A queue larger than the payload loses nothing and logs no busy note.
        if (c.limit > payload.size()) {
            EXPECT_EQ(shown, payload);
            EXPECT_EQ(note, "");
            continue;
        }
        // A beginning of the payload, within the queue's bound.
        EXPECT_LE(shown.size(), c.limit);
        EXPECT_EQ(shown, payload.substr(0, shown.size()));
        // For example, if OnData had shown 5000 bytes, the note must begin "Program busy: 55000
        // bytes of correction data (".
        const std::string missed = std::to_string(payload.size() - shown.size());
        EXPECT_EQ(note.rfind("Program busy: " + missed + " bytes of correction data (", 0), 0u)
            << note;
        EXPECT_NE(note.find(" chunks) not shown in the NTRIP window; all of them written to the "
                            "GNSS port"),
                  std::string::npos)
            << note;
        // The note was logged before the tail was raised, at the moment OnData had seen exactly
        // the shown part.
        EXPECT_EQ(dataAtNote, shown.size());
    }
}

TEST(NTRIPClient, ForwardingOffWritesNothingToThePort) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n" + kFrame + kFrame);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    // With forwarding off, OnData still gets both frames, but the port gets nothing, as both the
    // pty and the port's own count show.
    rig.client->FForwardToSerial = false;
    rig.client->Connect();
    ASSERT_TRUE(PumpEventsUntil([&] { return rig.events.data.size() == 2 * kFrame.size(); }, 5000));
    // The short pump gives any late write time to show up.
    PumpEventsFor(50);
    EXPECT_EQ(rig.pty.ReadAvailable(), "");
    EXPECT_EQ(rig.port->WrittenBytes(), 0u);
}

TEST(NTRIPClient, DisconnectIsPromptInEveryPhase) {
    enum Phase { Connecting, Header, Stream, Table };
    // Each phase blocks the client in a different place: a connect that never completes, a header
    // that never comes, an endless stream, and a source table with no closing line. The 30 s
    // receive timeout keeps the timeout from ending any of them, so only Disconnect can.
    for (const Phase phase : {Connecting, Header, Stream, Table}) {
        StuckListener stuck;
        FakeCaster caster([&](FakeCaster::Connection& c) {
            if (!c.ReadRequest()) return;
            if (phase == Stream) {
                c.Send("ICY 200 OK\r\n");
                c.StreamUntilClosed(kFrame, 20);
            } else if (phase == Table) {
                c.Send("SOURCETABLE 200 OK\r\n\r\nSTR;A;b;c\r\n");
            }
            c.WaitClosed(60000);
        });
        Rig rig(phase == Connecting ? stuck.port : caster.port());
        rig.client->FTimings.ReceiveTimeoutMs = 30000;
        if (phase == Table) rig.client->FMountPoint.clear();
        rig.client->Connect();
        switch (phase) {
            case Connecting:
                ASSERT_TRUE(rig.WaitStatus(ncsConnecting));
                PumpEventsFor(150);
                ASSERT_EQ(rig.events.statuses.size(), 1u) << "the connect did not hang";
                break;
            case Header:
            case Table:
                ASSERT_TRUE(PumpEventsUntil([&] { return caster.requests().size() == 1; }, 5000));
                // 100 ms lets the client settle into its wait for the rest of the answer.
                PumpEventsFor(100);
                break;
            case Stream:
                ASSERT_TRUE(rig.WaitStatus(ncsReceivingData));
                break;
        }
        QElapsedTimer timer;
        timer.start();
        rig.client->Disconnect();
        // Each phase must end in under 100 ms, far below the 30 s the blocked wait could take.
        EXPECT_LT(timer.elapsed(), 100) << "phase " << phase;
        EXPECT_EQ(rig.client->FStatus.load(), ncsDisconnected);
        EXPECT_EQ(rig.events.logs.back(), "Disconnected");
    }
}

TEST(NTRIPClient, RefusedSettings) {
    struct Case {
        std::string host;
        std::string mountPoint;
        int mode;
        std::string log;
    };
    // Each bad setting is refused before any connect, with exactly one error log and no status. A
    // mount point carrying a line break and an extra header line is refused instead of being put
    // into the request, and mode 1 is refused outright.
    const Case cases[] = {
        {"", "MNT", 0, "Error: Caster address is empty"},
        {"bad host", "MNT", 0, "Error: Invalid caster address: bad host"},
        {"127.0.0.1", "MNT HTTP/1.0\r\nX-Evil: 1", 0,
         "Error: Invalid mount point: MNT HTTP/1.0\r\nX-Evil: 1"},
        {"127.0.0.1", "MNT", 1, "Error: NTRIP 2 is not supported"},
    };
    for (const Case& c : cases) {
        Rig rig(2101);
        // Clearing the log first leaves only what Connect writes to be checked.
        rig.events.logs.clear();
        rig.client->FHost = c.host;
        rig.client->FMountPoint = c.mountPoint;
        rig.client->FMode = c.mode;
        rig.client->Connect();
        PumpEventsFor(20);
        EXPECT_EQ(rig.events.logs, std::vector<std::string>{c.log});
        EXPECT_TRUE(rig.events.statuses.empty());
    }
}

TEST(NTRIPClient, PortOutOfRangeUsesTheDefault) {
    // Each of these three ports falls back to the default 2101.
    for (const int port : {0, -1, 65536}) {
        Rig rig(port);
        rig.client->FAutoReconnect = false;
        rig.client->FHost = "127.0.0.1";
        rig.client->Connect();
        EXPECT_TRUE(rig.events.HasLog("Connecting to 127.0.0.1:2101")) << port;
        // Disconnect ends each attempt before its Rig is torn down.
        rig.client->Disconnect();
    }
}

TEST(NTRIPClient, PlainStreamModeSendsNoRequest) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        c.Send(kFrame);
        c.WaitClosed();
    });
    Rig rig(caster.port());
    // Mode 2 reads the socket as a bare stream: the caster sends the frame unasked, and the client
    // sends no request.
    rig.client->FMode = 2;
    rig.client->Connect();
    EXPECT_EQ(rig.PortBytes(kFrame.size()), kFrame);
    ASSERT_TRUE(rig.WaitStatus(ncsReceivingData));
    EXPECT_TRUE(caster.requests().empty());
}

TEST(NTRIPClient, DisconnectFromInsideAStatusHandler) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.StreamUntilClosed(kFrame, 10);
    });
    Rig rig(caster.port());
    int statusCalls = 0;
    // This assignment replaces the recorder's status handler, so this count sees every status. The
    // Disconnect made on status 3 must not raise a fourth, and the Disconnected log still reaches
    // the recorder.
    rig.client->OnStatus = [&](TPlovanNTRIPClient* sender, int32_t status, const std::string&) {
        ++statusCalls;
        if (status == ncsReceivingData) sender->Disconnect();
    };
    rig.client->Connect();
    ASSERT_TRUE(PumpEventsUntil([&] { return rig.events.HasLog("Disconnected"); }, 5000));
    PumpEventsFor(100);
    EXPECT_EQ(statusCalls, 3);
    EXPECT_FALSE(rig.client->FConnected.load());
}

TEST(NTRIPClient, DestructionCancelsPendingCalls) {
    FakeCaster caster([](FakeCaster::Connection& c) {
        if (!c.ReadRequest()) return;
        c.Send("ICY 200 OK\r\n");
        c.StreamUntilClosed(kFrame, 5);
    });
    Rig rig(caster.port());
    bool destroying = false;
    int lateCalls = 0;
    // Each handler counts only calls made once destroying is set, that is, during or after the
    // reset.
    rig.client->OnData = [&](TPlovanNTRIPClient*, const char*, int32_t) {
        lateCalls += destroying;
    };
    rig.client->OnStatus = [&](TPlovanNTRIPClient*, int32_t, const std::string&) {
        lateCalls += destroying;
    };
    rig.client->OnLog = [&](TPlovanNTRIPClient*, const std::string&) { lateCalls += destroying; };
    rig.client->Connect();
    ASSERT_TRUE(
        PumpEventsUntil([&] { return rig.client->FStatus.load() == ncsReceivingData; }, 5000));
    // No event loop runs now: the worker blocks in its next call.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    destroying = true;
    QElapsedTimer timer;
    timer.start();
    rig.client.reset();
    // The reset must not wait long on the blocked worker.
    EXPECT_LT(timer.elapsed(), 1000);
    PumpEventsFor(50);
    // Calls the worker queued before the reset must be dropped, not delivered by the later pump.
    EXPECT_EQ(lateCalls, 0);
}

TEST(NTRIPSocket, SendToAClosedPeerGivesAnErrorNotSigpipe) {
    // The default disposition: a SIGPIPE would end this test program.
    struct sigaction previous {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &standard, &previous);
    FakeCaster caster([](FakeCaster::Connection& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The caster resets the connection after 50 ms, and the 200 ms sleep below lets that reset
        // arrive before the first send.
        c.Reset();
    });
    TNTRIPSocket socket;
    in_addr loopback{};
    ASSERT_EQ(socket.Resolve("127.0.0.1", &loopback), TNTRIPSocket::Result::Ok);
    ASSERT_TRUE(socket.Create());
    ASSERT_EQ(socket.Connect(loopback, caster.port(), 2000), TNTRIPSocket::Result::Ok);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string gga = "$GPGGA,000000,0000.0000,N,00000.0000,E,1,10,1.0,0.0,M,0.0,M,,*00\r\n";
    long last = 0;
    // Up to five sends, stopping at the first -1. A send that raised SIGPIPE would end the process
    // instead of returning.
    for (int i = 0; i < 5 && last >= 0; ++i) {
        last = socket.Send(gga.data(), gga.size(), 500);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(last, -1);
    // The earlier disposition is put back for the rest of the test program.
    sigaction(SIGPIPE, &previous, nullptr);
}

TEST(NTRIPSocket, StopCutsWaitsShortButOnlyTheOwnerCloses) {
    FakeCaster caster([](FakeCaster::Connection& c) { c.WaitClosed(5000); });
    TNTRIPSocket socket;
    in_addr loopback{};
    ASSERT_EQ(socket.Resolve("127.0.0.1", &loopback), TNTRIPSocket::Result::Ok);
    ASSERT_TRUE(socket.Create());
    ASSERT_EQ(socket.Connect(loopback, caster.port(), 2000), TNTRIPSocket::Result::Ok);
    // Stop comes from another thread while this one waits in Receive with a 30 s limit.
    std::thread gui([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        socket.Stop();
    });
    char buffer[64];
    size_t received = 0;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 30000, &received),
              TNTRIPSocket::Result::Stopped);
    EXPECT_LT(timer.elapsed(), 1000);
    gui.join();
    EXPECT_TRUE(socket.Valid());  // shut down, not closed: the descriptor is still ours
    EXPECT_EQ(socket.Send("x", 1, 1000), -1);
    socket.Close();
    EXPECT_FALSE(socket.Valid());

    // Stopped before it connects: the connect does not even wait.
    TNTRIPSocket early;
    // The stopped state is set before the descriptor exists and still holds after Create, and
    // Resolve is refused as well.
    early.Stop();
    ASSERT_TRUE(early.Create());
    EXPECT_EQ(early.Connect(loopback, caster.port(), 30000), TNTRIPSocket::Result::Stopped);
    EXPECT_EQ(early.Resolve("localhost", &loopback), TNTRIPSocket::Result::Stopped);
}
