// For runs where the test holds up the GUI thread while corrections flow: a
// caster whose stream the test lets go in two steps, and a thread that
// collects what reaches a pseudo-terminal meanwhile (the test's own thread
// reads nothing while it stands for a blocked GUI thread).
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/FakeCaster.h"
#include "tests/support/Pty.h"

namespace phxtest {

// `n` bytes that run through every byte value and show a shift or a gap.
inline std::string PatternBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

// A caster that answers "ICY 200 OK" at once, then sends `payload` in
// 1000-byte pieces 5 ms apart once ReleasePayload() was called, then `tail`
// once ReleaseTail() was called, and keeps the connection until the client
// closes it. Each release waits at most 20 s; the destructor releases both.
class HeldStream {
  public:
    HeldStream(std::string payload, std::string tail)
        : payload_(std::move(payload)),
          tail_(std::move(tail)),
          caster_([this](FakeCaster::Connection& connection) {
              if (!connection.ReadRequest()) return;
              connection.Send("ICY 200 OK\r\n");
              Wait(payloadGo_);
              connection.SendInPieces(payload_, 1000, 5);
              Wait(tailGo_);
              connection.Send(tail_);
              connection.WaitClosed();
          }) {}
    ~HeldStream() { ReleaseTail(); }
    HeldStream(const HeldStream&) = delete;
    HeldStream& operator=(const HeldStream&) = delete;

    int port() const { return caster_.port(); }
    const std::string& payload() const { return payload_; }
    const std::string& tail() const { return tail_; }

    void ReleasePayload() { payloadGo_ = true; }
    void ReleaseTail() { payloadGo_ = tailGo_ = true; }

  private:
    static void Wait(const std::atomic<bool>& go) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!go && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<bool> payloadGo_{false}, tailGo_{false};
    const std::string payload_, tail_;
    FakeCaster caster_;  // last: its script uses the members above
};

// Reads the master of `pty` on a thread of its own from construction to
// destruction, so the port's writer never waits for room.
class PtyCollector {
  public:
    explicit PtyCollector(Pty& pty)
        : thread_([this, &pty] {
              while (reading_) {
                  const std::string got = pty.Read(65536, 20);
                  std::lock_guard lock(mutex_);
                  bytes_ += got;
              }
          }) {}
    ~PtyCollector() {
        reading_ = false;
        thread_.join();
    }
    PtyCollector(const PtyCollector&) = delete;
    PtyCollector& operator=(const PtyCollector&) = delete;

    std::string bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return bytes_.size();
    }
    // Waits on this thread, running no events, until `count` bytes came or
    // `timeoutMs` passed; true when they came.
    bool WaitForSize(size_t count, int timeoutMs) const {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return size() >= count;
    }

  private:
    mutable std::mutex mutex_;
    std::string bytes_;
    std::atomic<bool> reading_{true};
    std::thread thread_;  // last: it uses the members above
};

}  // namespace phxtest
