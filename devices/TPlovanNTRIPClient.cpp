#include "devices/TPlovanNTRIPClient.h"

#include <QTimer>

#include "devices/NTRIPProtocol.h"
#include "devices/NTRIPWorkerThread.h"
#include "platform/HandlerGuard.h"
#include "platform/SerialPort.h"
#include "platform/VclText.h"

// Drives one NTRIP connection at a time on a worker thread. Connect checks the settings and
// creates a TNTRIPWorkerThread. The worker calls back through sync_, and those calls run on the
// GUI thread as DoStatus, the OnData call queued by QueueData, and ParseSourceTable. DoStatus may
// start the reconnect timer, and ReconnectTimerTick then counts an attempt and calls Connect
// again. StopWorker is the one path that ends a worker. The position, receiver and raw-data
// mutexes guard the state the worker reads or writes alongside the GUI thread.
TPlovanNTRIPClient::TPlovanNTRIPClient(QObject* owner) : QObject(owner) {
    FReconnectTimer = new QTimer(this);
    // DoStatus restarts the timer with the current FTimings value, so a later change to FTimings
    // takes effect at the next arming.
    FReconnectTimer->setInterval(FTimings.ReconnectIntervalMs);
    QObject::connect(FReconnectTimer, &QTimer::timeout, this,
                     [this] { platform::GuardHandler([this] { ReconnectTimerTick(); }); });
}

TPlovanNTRIPClient::~TPlovanNTRIPClient() {
    // Nothing may reach the owner while it is being torn down: detach the
    // events and drop the worker's pending calls before stopping it.
    OnStatus = nullptr;
    OnData = nullptr;
    OnSourceTable = nullptr;
    OnLog = nullptr;
    sync_.Cancel();
    // Disconnect also clears FAutoReconnect, so no new attempt can start while the worker is
    // stopped. Its "Disconnected" line goes nowhere because OnLog is already null.
    Disconnect();
}

void TPlovanNTRIPClient::Log(const std::string& message) {
    if (OnLog) OnLog(this, message);
}

void TPlovanNTRIPClient::StopWorker() {
    FReconnectTimer->stop();
    if (TNTRIPWorkerThread* worker = FThread.get()) {
        worker->CloseSocket();
        // A handler run meanwhile may itself have replaced the worker.
        sync_.WaitFor([this, worker] { return FThread.get() != worker || worker->Finished(); });
        // What it queued before it ended is raised before the client goes on.
        sync_.RunPending();
        // Resetting only the same worker matters when a handler run by RunPending called Connect:
        // that handler's new worker must survive.
        if (FThread.get() == worker) FThread.reset();
        // A status that came in meanwhile may have armed a reconnect.
        FReconnectTimer->stop();
    }
    // These run even when no worker existed, so Disconnect on an idle client still logs
    // "Disconnected".
    FConnected = false;
    FStatus = ncsDisconnected;
    Log("Disconnected");
}

void TPlovanNTRIPClient::Connect() {
    // Stopping first keeps at most one worker alive. FReconnectAttempts is not reset here.
    if (FConnected.load() || FThread) StopWorker();
    if (FHost.empty()) {
        Log("Error: Caster address is empty");
        return;
    }
    // Blanks or control characters would end the request line or add
    // headers of their own.
    if (!IsSafeRequestText(FHost)) {
        Log("Error: Invalid caster address: " + FHost);
        return;
    }
    if (!IsSafeRequestText(FMountPoint)) {
        Log("Error: Invalid mount point: " + FMountPoint);
        return;
    }
    // Every early return leaves the client without a worker and only logs the error; no status is
    // raised.
    if (FMode == 1) {
        Log("Error: NTRIP 2 is not supported");
        return;
    }
    // The corrected port is written back. For example, 0 or 70000 becomes 2101 and stays so.
    if (FPort < 1 || FPort > 65535) FPort = 2101;
    FBytesReceived = 0;
    FBytesSent = 0;
    FReconnectTimer->stop();
    Log("Connecting to " + FHost + ":" + platform::IntToStr(FPort));
    // The worker takes the settings now, so later edits to FHost or FMountPoint wait for the next
    // Connect.
    FThread = std::make_unique<TNTRIPWorkerThread>(this, FMode);
    FThread->Start();
}

void TPlovanNTRIPClient::Disconnect() {
    FAutoReconnect = false;
    StopWorker();
}

void TPlovanNTRIPClient::FetchSourceTable() {
    // An empty mount point makes the worker fetch the source table. FAutoReconnect stays false for
    // later Connect calls until the owner sets it again.
    FMountPoint.clear();
    FAutoReconnect = false;
    Connect();
}

void TPlovanNTRIPClient::SetSerialHandle(std::shared_ptr<platform::SerialPort> port) {
    {
        std::lock_guard lock(serialMutex_);
        FSerialHandle = std::move(port);
    }
    Log("Serial port handle set");
}

std::shared_ptr<platform::SerialPort> TPlovanNTRIPClient::SerialHandle() const {
    std::lock_guard lock(serialMutex_);
    return FSerialHandle;
}

void TPlovanNTRIPClient::SetOutputWriter(std::shared_ptr<devices::OutputPortWriter> writer) {
    std::lock_guard lock(serialMutex_);
    // A writer turns forwarding to the GNSS port off, and null turns it on. Both change under one
    // lock, which Target also takes.
    FForwardToSerial = writer == nullptr;
    outputWriter_ = std::move(writer);
}

std::shared_ptr<devices::OutputPortWriter> TPlovanNTRIPClient::OutputWriter() const {
    std::lock_guard lock(serialMutex_);
    return outputWriter_;
}

TPlovanNTRIPClient::ForwardTarget TPlovanNTRIPClient::Target() const {
    std::lock_guard lock(serialMutex_);
    // The output writer wins. The GNSS port is used only while forwarding is on; otherwise both
    // targets are null.
    if (outputWriter_) return {outputWriter_, nullptr};
    if (FForwardToSerial.load()) return {nullptr, FSerialHandle};
    return {};
}

void TPlovanNTRIPClient::SetPosition(double latitude, double longitude, double altitude) {
    if (FUseManualPosition) return;
    {
        std::lock_guard lock(positionMutex_);
        FLatitude = latitude;
        FLongitude = longitude;
        FAltitude = altitude;
    }
    if (FThread) FThread->PositionChanged();
}

void TPlovanNTRIPClient::SetManualPosition(double latitude, double longitude) {
    {
        std::lock_guard lock(positionMutex_);
        FLatitude = latitude;
        FLongitude = longitude;
    }
    if (FThread) FThread->PositionChanged();
}

double TPlovanNTRIPClient::Latitude() const {
    std::lock_guard lock(positionMutex_);
    return FLatitude;
}

double TPlovanNTRIPClient::Longitude() const {
    std::lock_guard lock(positionMutex_);
    return FLongitude;
}

double TPlovanNTRIPClient::Altitude() const {
    std::lock_guard lock(positionMutex_);
    return FAltitude;
}

TPlovanNTRIPClient::PositionFix TPlovanNTRIPClient::Position() const {
    std::lock_guard lock(positionMutex_);
    return {FLatitude, FLongitude, FAltitude};
}

std::string TPlovanNTRIPClient::RawData() const {
    std::lock_guard lock(rawMutex_);
    return FRawData;
}

void TPlovanNTRIPClient::AppendRawData(const char* bytes, size_t count) {
    std::lock_guard lock(rawMutex_);
    FRawData.append(bytes, count);
    // Only the last kRawDataSize bytes remain. For example, 8000 + 500 = 8500 bytes erases the
    // first 308, leaving 8192.
    if (FRawData.size() > kRawDataSize) FRawData.erase(0, FRawData.size() - kRawDataSize);
}

void TPlovanNTRIPClient::QueueData(const char* bytes, size_t count) {
    // The count rises before the post, so QueuedDataBytes covers the chunk at once. The copied
    // chunk lets the worker reuse its own buffer.
    queuedData_ += count;
    const bool queued = sync_.Post([this, chunk = std::string(bytes, count)] {
        queuedData_ -= chunk.size();
        if (OnData) OnData(this, chunk.data(), static_cast<int32_t>(chunk.size()));
    });
    // A refused post, for example after Cancel, gives the count back.
    if (!queued) queuedData_ -= count;
}

bool TPlovanNTRIPClient::AttemptInProgress() const {
    if (FReconnectTimer->isActive()) return true;
    // A source table request (no mount point) is no connection attempt.
    return FThread && !FThread->Finished() && !FConnected.load() && !FMountPoint.empty();
}

void TPlovanNTRIPClient::DoStatus(int32_t status, const std::string& message, TNTRIPRetry retry) {
    // The retry is armed first, so the owner's handler sees it coming (and
    // a Disconnect there stops it).
    const bool arm = retry == TNTRIPRetry::Arm ||
                     (retry == TNTRIPRetry::OnDisconnect && status == ncsDisconnected);
    if (arm && FAutoReconnect && FReconnectAttempts.load() < FMaxReconnectAttempts) {
        FReconnectTimer->start(FTimings.ReconnectIntervalMs);
    }
    if (OnStatus) OnStatus(this, status, message);
    Log(message);
}

void TPlovanNTRIPClient::ParseSourceTable(const std::string& text) {
    SourceTableMountPoints parsed = ParseSourceTableText(text);
    // Both lists are replaced together so that their indices stay paired.
    FMountPoints = std::move(parsed.names);
    FMountPointNeedsGGA = std::move(parsed.needsGGA);
    Log("Source table parsed: " + platform::IntToStr(static_cast<long long>(FMountPoints.size())) +
        " mount points");
    if (OnSourceTable) OnSourceTable(this, FMountPoints);
}

void TPlovanNTRIPClient::ReconnectTimerTick() {
    // Stopping makes each arming a single retry. For example, with a maximum of 10, attempt 9
    // becomes "Reconnect attempt 10/10", and the next tick does nothing.
    FReconnectTimer->stop();
    if (FReconnectAttempts.load() < FMaxReconnectAttempts && FAutoReconnect) {
        const int attempt = ++FReconnectAttempts;
        Log("Reconnect attempt " + platform::IntToStr(attempt) + "/" +
            platform::IntToStr(FMaxReconnectAttempts));
        Connect();
    }
}
