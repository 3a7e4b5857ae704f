/*
 * Works the watch's percentage and budget: Pass sets a pass's range and stride and asks the hook,
 * each Ask restarts the next threshold and the work count, and a failed charge or fit throws
 * DxfOverBudget.
 */
#include "canvas/DxfImportWatch.h"

#include <algorithm>
#include <utility>

#include "platform/WorkerJob.h"

DxfImportWatch::DxfImportWatch(std::size_t budgetBytes, Hook onProgress)
    : budget_(budgetBytes), onProgress_(std::move(onProgress)) {}

void DxfImportWatch::Pass(int from, int to, std::size_t steps) {
    from_ = from;
    to_ = to;
    steps_ = std::max<std::size_t>(steps, 1);
    // For example, 1,000,000 steps give a stride of 10,000; 100 steps give 1; 10^9 steps would
    // give 10^7, clamped to kStride (65,536).
    stride_ = std::clamp<std::size_t>(steps_ / 100, 1, kStride);
    Ask(0);
}

void DxfImportWatch::Ask(std::size_t done) {
    done_ = std::min(done, steps_);
    next_ = done_ + stride_;
    work_ = 0;
    if (!onProgress_) return;
    const int percent =
        from_ + static_cast<int>(static_cast<double>(to_ - from_) * static_cast<double>(done_) /
                                 static_cast<double>(steps_));
    if (!onProgress_(percent)) throw platform::WorkStopped{};
}

void DxfImportWatch::Charge(std::size_t bytes) {
    if (!budget_.Charge(bytes)) OverBudget();
}

void DxfImportWatch::Afford(std::size_t bytes) const {
    if (!budget_.Fits(bytes)) OverBudget();
}

void DxfImportWatch::OverBudget() const { throw DxfOverBudget(ImportBudgetError(budget_.Limit())); }
