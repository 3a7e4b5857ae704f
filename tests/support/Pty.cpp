/*
 * Gives tests a pseudo-terminal to stand in for a serial device: the test drives the master end
 * while the code under test opens the slave by its path or by a symlink in the serial port link
 * directory. The master is non-blocking, so Write and Read loop over partial transfers and poll
 * for the time left. Links go when the master closes or the Pty is destroyed, but only those still
 * leading to this slave. Two helpers run Qt events on the calling thread.
 */
#include "tests/support/Pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "platform/SerialPort.h"
#include "platform/SerialPortConfig.h"

namespace phxtest {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 once the deadline has passed, so poll never gets a negative timeout, which would
// wait forever.
int MsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

Pty::Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
        // Every loop below checks for -1, so Read and Write then return nothing.
        master_ = slave_ = -1;
        return;
    }
    // Kept for the links LinkAs makes and for RemoveLinks to compare against.
    slavePath_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
    RemoveLinks();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
}

void Pty::RemoveLinks() {
    // Only a link that still leads here: another Pty may have taken the name.
    for (const std::string& link : links_) {
        std::error_code ec;
        if (std::filesystem::read_symlink(link, ec) == slavePath_) std::filesystem::remove(link, ec);
    }
    links_.clear();
}

std::string Pty::LinkAs(const std::string& name) {
    namespace fs = std::filesystem;
    const std::string dir = platform::SerialPort::PortLinkDir();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string link = dir + name;
    // A stale link of that name goes first, since create_symlink fails on an existing path.
    fs::remove(link, ec);
    fs::create_symlink(slavePath_, link, ec);
    EXPECT_FALSE(ec) << "cannot link " << link << ": " << ec.message();
    links_.push_back(link);
    return link;
}

size_t Pty::Write(std::string_view bytes, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (master_ >= 0 && sent < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EINTR retries at once; any other error but EAGAIN ends with what was sent; EAGAIN or a
        // zero return waits in poll for room.
        if (n < 0 && errno != EAGAIN) break;
        const int left = MsLeft(deadline);
        if (left == 0) break;
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return sent;
}

std::string Pty::Read(size_t count, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    char buffer[4096];
    // The count is a floor, not a cap: with count 10 and 100 bytes queued, one 4096-byte read
    // returns all 100.
    while (master_ >= 0 && got.size() < count) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero is end of file; n is tested first so errno is only read after a failure.
        if (n == 0 || errno != EAGAIN) break;
        const int left = MsLeft(deadline);
        if (left == 0) break;
        pollfd p{master_, POLLIN, 0};
        ::poll(&p, 1, left);
    }
    return got;
}

// With no wait, this takes whatever is queued and stops at the first EAGAIN.
std::string Pty::ReadAvailable() { return Read(static_cast<size_t>(-1), 0); }

void Pty::CloseMaster() {
    RemoveLinks();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

termios Pty::SlaveAttributes() const {
    termios tio{};
    EXPECT_EQ(::tcgetattr(slave_, &tio), 0);
    return tio;
}

int Pty::SlaveSpeed() const { return platform::CurrentSerialSpeed(slave_); }

bool PumpEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Asked once more so a condition met during the last pump still counts.
        if (timer.elapsed() >= timeoutMs) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PumpEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

}  // namespace phxtest
