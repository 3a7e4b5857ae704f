// The watch over one DXF import as it runs: the shapes the reader makes are
// charged to the import budget (ImportBudget.h), and every so often the
// caller's hook is told the percentage done and says whether the reading
// goes on. The reading's passes (the file read, its pairs counted and split,
// its structure checked, its entities drawn) take shares of the percentage
// in turn; work inside one step of a pass (the cells of a MINSERT, the
// points of one curve) is watched as well, without moving the percentage.
//
// A stop ends the reading by throwing platform::WorkStopped; shapes that
// would pass the budget end it by throwing DxfOverBudget. Whoever runs the
// reading catches them and says why it ended (platform::CurrentFailure).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>

#include "canvas/ImportBudget.h"

// Its text is ImportBudgetError of the budget passed.
struct DxfOverBudget : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DxfImportWatch {
  public:
    // Told the percentage done (0..100); false stops the reading.
    using Hook = std::function<bool(int percent)>;

    // Units of work between two questions to the hook.
    static constexpr std::size_t kStride = std::size_t{1} << 16;

    // SIZE_MAX for no budget; an empty hook never stops the reading.
    explicit DxfImportWatch(std::size_t budgetBytes = SIZE_MAX, Hook onProgress = {});

    // The pass that runs next: its `steps` take the percentage from `from`
    // to `to`. The hook is asked at once.
    void Pass(int from, int to, std::size_t steps);
    // The pass has done `done` of its steps: the hook is asked at every
    // hundredth of the pass, or every kStride steps when that is sooner.
    void At(std::size_t done) {
        if (done >= next_) Ask(done);
    }
    // Work that does not move the percentage (a pair looked at: 1, a shape
    // made: more): the hook is asked once per kStride units.
    void Work(std::size_t units = 1) {
        work_ += units;
        if (work_ >= kStride) Ask(done_);
    }
    // Asks the hook now.
    void Ask() { Ask(done_); }

    // Charges a shape of `bytes` to the budget; past it, the reading ends.
    void Charge(std::size_t bytes);
    // Ends the reading unless a shape of `bytes` fits in what the budget
    // has left (charged only once it is made).
    void Afford(std::size_t bytes) const;

  private:
    void Ask(std::size_t done);
    [[noreturn]] void OverBudget() const;

    ImportBudget budget_;
    Hook onProgress_;
    int from_ = 0, to_ = 0;
    std::size_t steps_ = 1, stride_ = 1, done_ = 0, next_ = 0, work_ = 0;
};
