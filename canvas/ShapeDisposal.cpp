/*
 * Frees shape batches either inline or on one detached worker thread started on the first large
 * disposal. Queue moves the caller's vector into a deque and signals; the worker takes one batch
 * at a time, sets busy_, deletes it with the mutex released, then clears busy_ and notifies.
 * WaitIdle returns once the deque is empty and no batch is being deleted. DisposeShapes deletes
 * inline below kShapesFreedAside, or when the thread cannot start or the queue entry cannot be
 * allocated.
 */
#include "canvas/ShapeDisposal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "canvas/PlovanShape.h"

namespace {

void DeleteAll(const std::vector<TPlovanShape*>& shapes) {
    for (TPlovanShape* s : shapes) delete s;
}

class Disposal {
  public:
    // False when no thread could be made (the caller frees the shapes).
    bool Queue(std::vector<TPlovanShape*>& shapes) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            try {
                // Started under the mutex so only one worker exists; started_ is set only after
                // success, so a failed start is tried again next time.
                std::thread(&Disposal::Work, this).detach();
            } catch (const std::system_error&) {
                return false;
            }
            started_ = true;
        }
        batches_.push_back(std::move(shapes));
        // Leaves the moved-from vector in a defined empty state, matching the header's promise.
        shapes.clear();
        changed_.notify_all();
        return true;
    }

    void WaitIdle() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Checking busy_ matters because a popped batch is no longer in the deque while it is
        // still being deleted.
        changed_.wait(lock, [this] { return batches_.empty() && !busy_; });
    }

  private:
    void Work() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !batches_.empty(); });
            std::vector<TPlovanShape*> batch = std::move(batches_.front());
            batches_.pop_front();
            busy_ = true;
            // The lock is released while deleting, so Queue and WaitIdle are not blocked for the
            // whole batch.
            lock.unlock();
            DeleteAll(batch);
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<TPlovanShape*>> batches_;
    bool started_ = false;
    bool busy_ = false;
};

// Never destroyed: its thread may still be freeing shapes while the process
// ends.
Disposal& TheDisposal() {
    static Disposal* disposal = new Disposal;
    return *disposal;
}

}  // namespace

void DisposeShapes(std::vector<TPlovanShape*>& shapes) {
    if (shapes.size() >= kShapesFreedAside) {
        try {
            if (TheDisposal().Queue(shapes)) return;
        } catch (const std::bad_alloc&) {
            // No room for the queue's entry: freed here.
        }
    }
    DeleteAll(shapes);
    shapes.clear();
}

void WaitForShapeDisposal() { TheDisposal().WaitIdle(); }
