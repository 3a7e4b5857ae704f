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
    } catch (const WorkStopped&) {
        failure_ = "stopped";
    } catch (const std::bad_alloc&) {
        failure_ = "out of memory";
    } catch (const std::exception& e) {
        // Copying the text takes memory too; the short words below do not
        // (they fit in the string itself).
        try {
            failure_ = e.what();
        } catch (...) {
        }
        if (failure_.empty()) failure_ = "unknown error";
    } catch (...) {
        failure_ = "unknown error";
    }
    done_.store(true, std::memory_order_release);
    if (notify_) notify_();
}

}  // namespace platform
