/*
 * Carries one import from its build on a worker to a sliced hand-over on the GUI thread. The
 * constructor copies the drawing's tables into a seed model and starts the job, whose worker moves
 * that seed into the builder and stores the result in built_. Advance polls the job, then steps
 * the hand-over against a steady-clock deadline, and Percent maps both phases onto one scale.
 */
#include "navigation/ImportRun.h"

#include <algorithm>

namespace {

// Shapes handed over between two looks at the clock.
constexpr std::size_t kHandOverStep = 4096;
// The worker's share of the percentage.
constexpr int kBuildPercent = 90;

}  // namespace

ImportRun::ImportRun(std::string path, const TCanvasModel& drawing, Build build,
                     std::function<void()> notify)
    : path_(std::move(path)), build_(std::move(build)), seed_(std::make_unique<TCanvasModel>()) {
    seed_->CopyTablesFrom(drawing);
    job_ = std::make_unique<platform::WorkerJob>(
        [this](platform::WorkerJob& job) { built_ = build_(std::move(seed_), job); },
        std::move(notify));
}

int ImportRun::Percent() const {
    switch (state_) {
        case State::Building:
            // The worker's 0 to 100 scaled to 0 to 90, so 50 shows as 45.
            return job_->Percent() * kBuildPercent / 100;
        case State::HandingOver:
            // Shapes handed over fill 90 to 100, so 500 of 1000 gives 95; the max with 1 keeps an
            // empty total from dividing by zero.
            return kBuildPercent +
                   static_cast<int>((100 - kBuildPercent) *
                                    (static_cast<double>(handOver_->HandedOver()) /
                                     static_cast<double>(std::max<std::size_t>(handOver_->Total(), 1))));
        default:
            return 100;
    }
}

ImportRun::State ImportRun::Advance(TCanvasModel& drawing, std::chrono::milliseconds budget) {
    try {
        if (state_ == State::Building) {
            if (!job_->Done()) return state_;
            failure_ = job_->Failure();
            // A thrown failure, a builder that reported failure and a result with no model all end
            // the run without touching the drawing.
            if (!failure_.empty() || built_.failed || !built_.model) {
                state_ = State::Failed;
                return state_;
            }
            handOver_ = PrepareHandOver(drawing, built_);
            state_ = State::HandingOver;
        }
        if (state_ == State::HandingOver) {
            const auto until = std::chrono::steady_clock::now() + budget;
            // The clock is read only after each step, so one call can overrun the budget by up to
            // one step of shapes.
            while (!handOver_->Step(drawing, kHandOverStep))
                if (std::chrono::steady_clock::now() >= until) return state_;
            handOver_.reset();
            FinishHandOver(drawing, built_);
            state_ = State::Done;
        }
    } catch (...) {
        // An exception from PrepareHandOver, a step or FinishHandOver also ends the run as Failed.
        failure_ = platform::CurrentFailure();
        state_ = State::Failed;
    }
    return state_;
}
