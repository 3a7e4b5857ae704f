// The client against a real caster: RTKLIB's str2str on loopback ports, fed
// with real RTCM 3 frames through its TCP input, with a pseudo-terminal
// standing for the GNSS port. Skipped when str2str is not installed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devices/TPlovanNTRIPClient.h"
#include "platform/SerialPort.h"
#include "tests/support/FakeCaster.h"
#include "tests/support/NTRIPRecorder.h"
#include "tests/support/Pty.h"
#include "tests/support/Capture.h"
#include "tests/support/Str2StrCaster.h"
#include "tests/support/TempHome.h"

using phxtest::PumpEventsFor;
using phxtest::PumpEventsUntil;

namespace {

// One caster for the suite: it takes a second or so to start.
class NTRIPRealCaster : public ::testing::Test {
  protected:
    // The caster outlives every test of the suite and is deleted in TearDownTestSuite.
    static void SetUpTestSuite() { caster_ = new phxtest::Str2StrCaster; }
    static void TearDownTestSuite() {
        delete caster_;
        caster_ = nullptr;
    }

    void SetUp() override {
        // The recorder is attached before any setting so no event is missed.
        if (!caster_->installed())
            GTEST_SKIP() << "str2str (Debian package rtklib) is not installed";
        ASSERT_TRUE(caster_->ready()) << "str2str did not start listening";
        events_.Attach(*client_);
        client_->FHost = "127.0.0.1";
        client_->FPort = caster_->casterPort();
        client_->FUsername = "user";
        client_->FPassword = "pass";
        client_->FMountPoint = "MNT";
        // A 20 ms interval makes any reconnect attempt show up within the short waits below.
        client_->FTimings.ReconnectIntervalMs = 20;
        client_->SetPosition(52.5, 13.4, 40);
        // The pseudo-terminal's slave end stands for the GNSS port; the test reads what the client
        // writes from the other end.
        ASSERT_TRUE(port_->OpenDevice(pty_.slavePath(), platform::SerialSettings{}));
        client_->SetSerialHandle(port_);
    }

    // Destroying the client here ends it while the port, the pseudo-terminal and the recorder it
    // was attached to still exist.
    void TearDown() override { client_.reset(); }

    static phxtest::Str2StrCaster* caster_;

    phxtest::TempHome home_;
    phxtest::Pty pty_;
    std::shared_ptr<platform::SerialPort> port_ = platform::SerialPort::Create();
    std::unique_ptr<TPlovanNTRIPClient> client_ = std::make_unique<TPlovanNTRIPClient>();
    phxtest::NtripRecorder events_;
};

phxtest::Str2StrCaster* NTRIPRealCaster::caster_ = nullptr;

}  // namespace

TEST_F(NTRIPRealCaster, FramesReachThePortByteForByte) {
    const std::string frames = phxtest::CaptureBytes("rtcm3/rtcm3.bndm.log");
    ASSERT_GT(frames.size(), 10000u);
    client_->Connect();
    // The worker goes on as soon as it has queued the status.
    ASSERT_TRUE(PumpEventsUntil(
        [&] { return client_->FConnected.load() && events_.HasStatus(2, "Connected to MNT"); },
        5000));

    // Frames are fed only once the client is connected, so none reach the caster before the client
    // takes them.
    ASSERT_TRUE(caster_->Feed(frames));

    std::string received;
    PumpEventsUntil(
        [&] {
            // Reads accumulate, since each call returns only what has arrived since the last one.
            received += pty_.ReadAvailable();
            return received.size() >= frames.size() && events_.data.size() >= frames.size();
        },
        10000);
    EXPECT_TRUE(received == frames)
        << "received " << received.size() << " of " << frames.size() << " bytes";
    EXPECT_EQ(client_->FBytesReceived.load(), static_cast<int64_t>(frames.size()));
    EXPECT_EQ(events_.data, frames);
    EXPECT_TRUE(events_.HasStatus(3, "Receiving correction data"));
    // The position set in SetUp is sent as a GGA sentence when the stream starts.
    EXPECT_GT(client_->FBytesSent.load(), 0);  // the GGA at the start
}

TEST_F(NTRIPRealCaster, SourceTable) {
    client_->FetchSourceTable();
    ASSERT_TRUE(PumpEventsUntil([&] { return !events_.tables.empty(); }, 5000));
    EXPECT_EQ(events_.tables[0], std::vector<std::string>{"MNT"});
    EXPECT_EQ(client_->FMountPointNeedsGGA, std::vector<std::string>{"1"});
    EXPECT_TRUE(events_.HasLog("Source table parsed: 1 mount points"));
    ASSERT_TRUE(PumpEventsUntil([&] { return events_.HasLog("Disconnected"); }, 5000));
    // Status 1 then 0: connecting and disconnected, with no streaming status for a source table.
    EXPECT_EQ(events_.Codes(), (std::vector<int>{1, 0}));
}

TEST_F(NTRIPRealCaster, WrongPasswordIsReportedAndNotRetried) {
    // str2str answers with its bare status line and hangs up.
    client_->FPassword = "wrong";
    client_->Connect();
    ASSERT_TRUE(PumpEventsUntil([&] { return events_.HasLog("Disconnected"); }, 5000));
    // Waits past the 20 ms reconnect interval, so a retry would have been logged.
    PumpEventsFor(200);
    EXPECT_EQ(events_.statuses, (std::vector<std::pair<int, std::string>>{
                                    {1, "Connecting to 127.0.0.1:" + std::to_string(caster_->casterPort())},
                                    {4, "401 - Invalid username or password"},
                                    {0, "Disconnected"}}));
    EXPECT_FALSE(events_.HasLog("Reconnect attempt 1/10"));
}
