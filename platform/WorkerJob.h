// One piece of long work on a thread of its own beside the GUI thread: the
// work reports its percentage and learns through the same call whether it is
// to stop; whatever it throws, std::bad_alloc included, ends it as a failure
// with its reason instead of ending the program.
//
// The GUI thread makes the job, reads Percent, Done and Failure, and may Stop
// it; the destructor stops the work and waits for the thread, so a work that
// calls Progress often ends soon after. `notify` is called on the worker when
// the percentage moves and once when the work has ended (hand it a GuiWake's
// Wake, which must outlive the job).
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class WorkerJob {
  public:
    using Work = std::function<void(WorkerJob&)>;

    // Starts the thread (std::system_error when none can be made).
    WorkerJob(Work work, std::function<void()> notify);
    ~WorkerJob();
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // Worker side: the percentage done (0..100); false once the job is to
    // stop.
    bool Progress(int percent);
    bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

    // Any thread: asks the work to stop (it ends at its next Progress).
    void Stop() { stop_.store(true); }

    int Percent() const { return percent_.load(std::memory_order_relaxed); }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Once Done(): empty when the work returned, else why it ended: "out of
    // memory" for std::bad_alloc, an exception's own text, "stopped" for a
    // work that threw after Stop.
    const std::string& Failure() const { return failure_; }

  private:
    void Run();

    const Work work_;
    const std::function<void()> notify_;
    std::atomic<int> percent_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::string failure_;  // written by the worker before done_
    std::thread thread_;   // last: starts once the members above exist
};

// Thrown by a work that ends because it was asked to stop.
struct WorkStopped {};

// Inside a catch block: why the exception being handled ended a piece of
// work: "stopped" for WorkStopped, "out of memory" for std::bad_alloc, an
// exception's own text, else "unknown error".
std::string CurrentFailure() noexcept;

}  // namespace platform
