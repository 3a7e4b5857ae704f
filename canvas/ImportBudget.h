// The memory the shapes of one import may take: a file whose shapes would
// need more is refused before they are built, with a message that names the
// budget. The sizes are those of the shapes as the drawing keeps them (the
// object with the allocator's overhead, its vertices or text, its caller's
// values, its places in the drawing list and the id table), near enough to
// keep one import's drawing within the budget.
#pragma once

#include <cstddef>
#include <string>

class TPlovanShape;

inline constexpr std::size_t kImportShapeBudgetBytes = std::size_t{1} << 30;

// The budget in force now: kImportShapeBudgetBytes, or less when the
// process may not grow that far: half of what its address-space and data
// limits (RLIMIT_AS, RLIMIT_DATA) still leave it, in whole MiB, so that an
// import under such a limit is refused with a message rather than failing
// for memory part way.
std::size_t ImportShapeBudget();
// The same from a limit and the size the process has now (both in bytes;
// `limitBytes` 0 for no limit).
std::size_t ImportShapeBudgetUnder(std::size_t limitBytes, std::size_t usedBytes);

// What a stored shape takes.
std::size_t ShapeBytes(const TPlovanShape& shape);
// What shapes not yet built will take: a point, a text of `characters`
// UTF-16 units, a polyline of `vertices`.
std::size_t PointShapeBytes();
std::size_t TextShapeBytes(std::size_t characters);
std::size_t PolylineShapeBytes(std::size_t vertices);

// A budget in words: "1 GiB", "64 KiB", "1536 bytes".
std::string BudgetText(std::size_t bytes);

// "Import refused: the shapes of <name> would take more than 1 GiB, the
// memory one import may use." with the budget in words.
std::string ImportBudgetRefusal(const std::string& fileName,
                                std::size_t budgetBytes = kImportShapeBudgetBytes);

// The reason a reader gives when it stops a file whose shapes would pass
// the budget: "Too large to import: its shapes would need more than the
// import memory budget of 1 GiB".
std::string ImportBudgetError(std::size_t budgetBytes = kImportShapeBudgetBytes);

// A running count of the shapes one import builds, for readers that learn
// what they make only as they make it.
class ImportBudget {
  public:
    explicit ImportBudget(std::size_t limitBytes = kImportShapeBudgetBytes) : limit_(limitBytes) {}
    // False once the shapes counted so far pass the budget.
    bool Charge(std::size_t bytes) {
        used_ += bytes;
        return used_ <= limit_;
    }
    // Whether `bytes` more would stay within the budget.
    bool Fits(std::size_t bytes) const { return used_ <= limit_ && bytes <= limit_ - used_; }
    std::size_t Limit() const { return limit_; }

  private:
    std::size_t limit_;
    std::size_t used_ = 0;
};
