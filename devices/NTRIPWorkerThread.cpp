/*
 * Runs one NTRIP connection attempt on its own thread and reaches the client only through posted
 * calls and a few atomic fields. Execute wraps Run, which resolves, connects, sends the request
 * from BuildNtripRequest, then loops on receives. Before the header is done, chunks go to an
 * NtripResponseReader. After it, they pass through ForwardRtcm to the output port writer or the
 * GNSS port, and through HandOver into the client's data queue, with GGA uploads on the client's
 * interval. Status, log lines and the source table reach the GUI as lambdas posted on the client's
 * Sync queue. FStopping, set from the GUI thread by CloseSocket, ends the loop and silences
 * further status.
 */
#include "devices/NTRIPWorkerThread.h"

#include <chrono>
#include <string_view>

#include "devices/NTRIPProtocol.h"
#include "devices/OutputPortWriter.h"
#include "devices/TPlovanNTRIPClient.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/WorkerJob.h"
#include "platform/VclText.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::RemainingMs;

}  // namespace

// Reads these fields on the creating thread. While running, the worker reads the client only for
// FGGAInterval, FStatus, the position and the forward target.
TNTRIPWorkerThread::TNTRIPWorkerThread(TPlovanNTRIPClient* client, int mode)
    : FClient(client),
      FMode(mode),
      host_(client->FHost),
      username_(client->FUsername),
      password_(client->FPassword),
      mountPoint_(client->FMountPoint),
      port_(client->FPort),
      receiveTimeoutMs_(client->FTimings.ReceiveTimeoutMs),
      sendTimeoutMs_(client->FTimings.SendTimeoutMs),
      connectTimeoutMs_(client->FTimings.ConnectTimeoutMs),
      ggaSecondMs_(client->FTimings.GgaSecondMs),
      dataQueueLimit_(client->FDataQueueLimit) {}

TNTRIPWorkerThread::~TNTRIPWorkerThread() { Join(); }

void TNTRIPWorkerThread::Start() {
    // The lambda captures this, so the object must outlive the thread; the destructor's Join
    // ensures that.
    thread_ = std::thread([this] { Execute(); });
}

void TNTRIPWorkerThread::Join() {
    if (thread_.joinable()) thread_.join();
}

void TNTRIPWorkerThread::CloseSocket() {
    // FStopping is set before Stop so that a worker woken by the stop sees it and leaves without
    // posting Disconnected or an error.
    FStopping = true;
    FSocket.Stop();
}

void TNTRIPWorkerThread::PositionChanged() {
    // Nudges the receive only while an upload is held; the receive loop answers the nudge with
    // SendHeldGGA.
    if (ggaHeld_.load()) FSocket.Nudge();
}

void TNTRIPWorkerThread::Execute() {
    try {
        Run();
    } catch (...) {
        EndOnFailure(platform::CurrentFailure());
    }
    // finished_ is set before Notify, so a client woken by Notify sees Finished() true.
    finished_ = true;
    FClient->Sync().Notify();
}

void TNTRIPWorkerThread::EndOnFailure(const std::string& why) noexcept {
    // Closes the socket and clears FConnected even when stopping; only the log line and the status
    // are skipped then. The inner try keeps this noexcept, so a post that throws is dropped.
    FSocket.Close();
    FClient->FConnected = false;
    if (FStopping) return;
    // Said as a lost connection, so the retry rule applies as after any loss.
    try {
        SayLeftOut();
        PostStatus(ncsDisconnected, "Disconnected: " + why);
    } catch (...) {
    }
}

void TNTRIPWorkerThread::PostStatus(int32_t status, const std::string& message, TNTRIPRetry retry) {
    // FStatus is stored at once, so the receive loop can compare against it, while DoStatus runs
    // later on the GUI thread. The lambda holds copies, never references to this thread's locals.
    FClient->FStatus = status;
    TPlovanNTRIPClient* client = FClient;
    FClient->Sync().Post(
        [client, status, message, retry] { client->DoStatus(status, message, retry); });
}

void TNTRIPWorkerThread::PostLog(const std::string& message) {
    TPlovanNTRIPClient* client = FClient;
    FClient->Sync().Post([client, message] { client->Log(message); });
}

void TNTRIPWorkerThread::ForwardRtcm(const char* bytes, int32_t count) {
    // Counts and records the raw bytes before any port sees them. Receiver stays GnssPort when no
    // port exists, which only matters for the left-out tally.
    FClient->FBytesReceived += count;
    FClient->AppendRawData(bytes, static_cast<size_t>(count));
    const std::string_view chunk(bytes, static_cast<size_t>(count));
    Receiver receiver = Receiver::GnssPort;
    bool written = false;
    const TPlovanNTRIPClient::ForwardTarget target = FClient->Target();
    if (target.output) {
        receiver = Receiver::OutputPort;
        if (!chunk.empty()) {
            const auto result = target.output->Enqueue(chunk);
            // Only Queued counts as written. DroppedFirst logs once per run of drops, not once per
            // chunk.
            written = result == devices::OutputPortWriter::Result::Queued;
            // One line per run of losses: the port is slower than the stream.
            if (result == devices::OutputPortWriter::Result::DroppedFirst)
                PostLog("Output port too slow - data dropped");
        }
    } else if (target.gnss && !chunk.empty()) {
        target.gnss->Write(chunk);
        written = true;
    }
    HandOver(bytes, count, receiver, written);
}

void TNTRIPWorkerThread::HandOver(const char* bytes, int32_t count, Receiver receiver,
                                  bool written) {
    const auto size = static_cast<size_t>(count);
    // If the chunk would push the client's queue past its limit, it is kept out of the window and
    // tallied. With 65000 bytes queued, a 65536 limit and a 1000-byte chunk, 66000 exceeds the
    // limit and the chunk is counted.
    if (FClient->QueuedDataBytes() + size > dataQueueLimit_) {
        ++leftOutChunks_;
        leftOutBytes_ += count;
        if (written) leftOutWritten_ += count;
        if (receiver == Receiver::OutputPort)
            leftOutToOutput_ += count;
        else
            leftOutToGnss_ += count;
        return;
    }
    // The first chunk that fits logs the tally before it is queued, so the log line comes before
    // the data that follows the gap.
    SayLeftOut();
    FClient->QueueData(bytes, size);
}

void TNTRIPWorkerThread::SayLeftOut() {
    if (leftOutChunks_ == 0) return;
    // "all of them" when every left-out byte reached a port, "none of them" when none did, else
    // the byte count. The port names follow which per-port tallies are non-zero.
    const std::string share = leftOutWritten_ == leftOutBytes_ ? "all of them"
                              : leftOutWritten_ == 0
                                  ? "none of them"
                                  : platform::IntToStr(leftOutWritten_) + " bytes of them";
    const char* const port = leftOutToOutput_ == 0 ? "the GNSS port"
                             : leftOutToGnss_ == 0 ? "the output port"
                                                   : "the GNSS and output ports";
    PostLog("Program busy: " + platform::IntToStr(leftOutBytes_) + " bytes of correction data (" +
            platform::IntToStr(leftOutChunks_) + " chunks) not shown in the NTRIP window; " +
            share + " written to " + port);
    // Resets every tally so that each gap is reported once.
    leftOutChunks_ = leftOutBytes_ = leftOutWritten_ = leftOutToGnss_ = leftOutToOutput_ = 0;
}

std::string TNTRIPWorkerThread::BuildGGA(double latitude, double longitude, double altitude) const {
    // Uses the local clock and the platform's UTC offset, so the sentence carries the UTC time of
    // day.
    const platform::DateTime utc =
        LocalToUtcTimeOfDay(platform::Now(), platform::UtcOffsetMinutes());
    return FormatGGA(latitude, longitude, altitude, utc);
}

bool TNTRIPWorkerThread::SendGGA() {
    if (!FSocket.Valid()) return false;
    // A fix at exactly 0 N 0 E is no fix: hold the upload until a position
    // exists (the GUI nudges the receive when one arrives).
    ggaHeld_ = true;
    const TPlovanNTRIPClient::PositionFix fix = FClient->Position();
    if (!fix.Known()) return false;
    ggaHeld_ = false;
    const std::string sentence = BuildGGA(fix.latitude, fix.longitude, fix.altitude) + "\r\n";
    const long sent = FSocket.Send(sentence.data(), sentence.size(), sendTimeoutMs_);
    // A failed or short send still returns true; only bytes actually sent are counted.
    if (sent >= 1) FClient->FBytesSent += sent;
    return true;
}

// No send unless an upload is held.
bool TNTRIPWorkerThread::SendHeldGGA() { return ggaHeld_.load() && SendGGA(); }

void TNTRIPWorkerThread::Run() {
    PostStatus(ncsConnecting, "Connecting to " + host_ + ":" + platform::IntToStr(port_));

    in_addr address{};
    TNTRIPSocket::Result result = FSocket.Resolve(host_, &address);
    // Stopped means CloseSocket ran during the lookup, so nothing is posted.
    if (result == TNTRIPSocket::Result::Stopped) return;
    if (result != TNTRIPSocket::Result::Ok) {
        PostStatus(ncsError, "Failed to resolve host: " + host_, TNTRIPRetry::Arm);
        return;
    }
    // A socket that cannot be created is reported without Arm.
    if (!FSocket.Create()) {
        PostStatus(ncsError, "Failed to create socket");
        return;
    }
    result = FSocket.Connect(address, port_, connectTimeoutMs_);
    if (result != TNTRIPSocket::Result::Ok) {
        FSocket.Close();
        // After a stop, the failed connect is silent.
        if (!FStopping) PostStatus(ncsError, "Failed to connect to " + host_, TNTRIPRetry::Arm);
        return;
    }

    const std::string request = BuildNtripRequest(FMode, host_, mountPoint_, username_, password_);
    // Modes 2 and above send nothing and read the stream at once, which is why headerDone starts
    // true for them.
    if (!request.empty()) FSocket.Send(request.data(), request.size(), sendTimeoutMs_);

    char buffer[4096];
    NtripResponseReader reader(mountPoint_);
    bool headerDone = FMode >= 2;
    auto lastGga = Clock::now();
    // Stays OnDisconnect unless the caster refuses the credentials.
    TNTRIPRetry endRetry = TNTRIPRetry::OnDisconnect;

    auto reportError = [&](const NtripAnswer& answer) {
        if (!answer.serverResponse.empty()) PostLog("Server response: " + answer.serverResponse);
        PostStatus(ncsError, answer.message);
        if (answer.refused) endRetry = TNTRIPRetry::Never;
    };
    auto deliverTable = [&](const std::string& table) {
        TPlovanNTRIPClient* client = FClient;
        FClient->Sync().Post([client, table] { client->ParseSourceTable(table); });
    };

    while (!FStopping) {
        size_t received = 0;
        // Each pass gets a fresh deadline. A nudge sends the held GGA and waits on against the
        // same deadline, and so does an Ok with no bytes. Only data, a timeout, a close or a stop
        // leaves the inner loop.
        const auto deadline = Clock::now() + std::chrono::milliseconds(receiveTimeoutMs_);
        for (;;) {
            result = FSocket.Receive(buffer, sizeof buffer - 1, RemainingMs(deadline), &received);
            if (result == TNTRIPSocket::Result::Nudged) {
                if (SendHeldGGA()) lastGga = Clock::now();
                continue;
            }
            if (result == TNTRIPSocket::Result::Ok && received == 0) continue;
            break;
        }
        // Any other result ends the attempt: silently on a stop, as the reader judges a header cut
        // short (a bare 401 line, say), else as "Connection closed".
        if (result != TNTRIPSocket::Result::Ok) {
            if (FStopping) break;
            if (!headerDone) {
                const NtripAnswer answer = reader.Closed();
                if (answer.kind == NtripAnswer::Error) {
                    reportError(answer);
                    break;
                }
            }
            PostStatus(ncsDisconnected, "Connection closed");
            break;
        }

        const std::string_view chunk(buffer, received);
        if (headerDone && !reader.InTable()) {
            ForwardRtcm(buffer, static_cast<int32_t>(received));
            // ReceivingData is posted only when FStatus shows something else, not on every chunk.
            if (FClient->FStatus.load() != ncsReceivingData) {
                PostStatus(ncsReceivingData, "Receiving correction data");
            }
            if (SendHeldGGA()) lastGga = Clock::now();
            // The interval counts in units of ggaSecondMs_ and is widened to 64 bits before
            // multiplying. Interval 10 with ggaSecondMs_ 1000 means 10000 ms since the last
            // upload. An interval of 0 or less turns the periodic upload off.
            const int interval = FClient->FGGAInterval.load();
            if (interval > 0 && Clock::now() - lastGga >=
                                    std::chrono::milliseconds(int64_t{interval} * ggaSecondMs_)) {
                SendGGA();
                lastGga = Clock::now();
            }
            continue;
        }

        const NtripAnswer answer = reader.Feed(chunk);
        if (answer.kind == NtripAnswer::NeedMore) {
            // Inside the table, headerDone becomes true, but the InTable check above keeps sending
            // later chunks to the reader rather than to the receiver.
            headerDone = reader.InTable();
            continue;
        }
        if (answer.kind == NtripAnswer::Error) {
            reportError(answer);
            break;
        }
        // The source table ends the attempt; it is parsed later on the GUI thread.
        if (answer.kind == NtripAnswer::Table) {
            deliverTable(answer.table);
            break;
        }
        // The first stream answer marks the connection up, resets the reconnect count and sends
        // the first GGA at once. Bytes that came with the header are forwarded like any chunk.
        PostStatus(ncsConnected, "Connected to " + mountPoint_);
        FClient->FConnected = true;
        FClient->FReconnectAttempts = 0;
        SendGGA();
        lastGga = Clock::now();
        if (!answer.data.empty()) {
            ForwardRtcm(answer.data.data(), static_cast<int32_t>(answer.data.size()));
            PostStatus(ncsReceivingData, "Receiving correction data");
        }
        headerDone = true;
    }

    // Every break from the loop ends here: the socket is closed, the left-out tally is logged, and
    // Disconnected is posted with endRetry unless stopping.
    FSocket.Close();
    FClient->FConnected = false;
    SayLeftOut();
    if (!FStopping) PostStatus(ncsDisconnected, "Disconnected", endRetry);
}
