/*
 * Runs a piece of work on its own thread and turns whatever it throws into a failure text. The
 * thread starts in the constructor. Progress and the end of Run call notify. The destructor asks
 * for a stop and then joins, so it returns only after Run has ended.
 */
#include "platform/WorkerJob.h"

#include <exception>
#include <new>

namespace platform {

WorkerJob::WorkerJob(Work work, std::function<void()> notify)
    : work_(std::move(work)), notify_(std::move(notify)), thread_([this] { Run(); }) {}

WorkerJob::~WorkerJob() {
    Stop();
    thread_.join();
}

bool WorkerJob::Progress(int percent) {
    if (percent_.exchange(percent, std::memory_order_relaxed) != percent && notify_) notify_();
    return !Stopping();
}

void WorkerJob::Run() {
    try {
        work_(*this);
    } catch (...) {
        failure_ = CurrentFailure();
    }
    // The release store pairs with the acquire load in Done, so a reader that sees true also sees
    // failure_ as the worker left it.
    done_.store(true, std::memory_order_release);
    if (notify_) notify_();
}

std::string CurrentFailure() noexcept {
    // The short words fit in the string itself: naming them takes no memory.
    try {
        throw;
    } catch (const WorkStopped&) {
        return "stopped";
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        try {
            std::string what = e.what();
            if (!what.empty()) return what;
        } catch (...) {
        }
    } catch (...) {
    }
    return "unknown error";
}

}  // namespace platform
