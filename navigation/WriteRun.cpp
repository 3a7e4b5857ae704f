/*
 * Drives one file write as a state machine. Advance copies the drawing in steps of kCopyStep
 * shapes until the budget runs out, then hands the finished copy to a WorkerJob that calls write_.
 * Later calls check the job and move to Done or Failed. Any exception thrown here also ends in
 * Failed.
 */
#include "navigation/WriteRun.h"

#include <algorithm>

#include "canvas/CanvasModel.h"

namespace {

// Shapes copied between two looks at the clock.
constexpr std::size_t kCopyStep = 4096;
constexpr int kCopyPercent = 20;

}  // namespace

WriteRun::WriteRun(std::string path, TCanvasModel& drawing, Write write,
                   std::function<void()> notify)
    : path_(std::move(path)),
      write_(std::move(write)),
      notify_(std::move(notify)),
      snapshot_(std::make_unique<TDrawingSnapshot>(drawing)) {}

int WriteRun::Percent() const {
    switch (state_) {
        case State::Copying:
            // For example, 2048 of 8192 shapes copied gives 5; max(..., 1) keeps an empty drawing
            // from dividing by zero.
            return static_cast<int>(kCopyPercent * static_cast<double>(snapshot_->Copied()) /
                                    static_cast<double>(std::max<std::size_t>(snapshot_->Total(), 1)));
        case State::Writing:
            // A job at 50% gives 20 + 40 = 60.
            return kCopyPercent + job_->Percent() * (100 - kCopyPercent) / 100;
        default:
            return 100;
    }
}

void WriteRun::Fail(std::string why) {
    failure_ = std::move(why);
    state_ = State::Failed;
    snapshot_.reset();
}

WriteRun::State WriteRun::Advance(std::chrono::milliseconds budget) {
    try {
        if (state_ == State::Copying) {
            const auto until = std::chrono::steady_clock::now() + budget;
            while (!snapshot_->Step(kCopyStep))
                if (std::chrono::steady_clock::now() >= until) return state_;
            copy_ = snapshot_->Take();
            snapshot_.reset();
            state_ = State::Writing;
            job_ = std::make_unique<platform::WorkerJob>(
                [this](platform::WorkerJob& job) { written_ = write_(*copy_, job); }, notify_);
        }
        if (state_ == State::Writing && job_->Done()) {
            if (!job_->Failure().empty())
                Fail(job_->Failure());
            else if (!written_)
                Fail(std::string());
            else
                state_ = State::Done;
            // The copy goes with the worker's thread, off this one.
            job_.reset();
            copy_.reset();
        }
    } catch (...) {
        Fail(platform::CurrentFailure());
    }
    return state_;
}
