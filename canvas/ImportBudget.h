// The memory one import may take for its shapes: what its reader builds on
// the way and what the drawing keeps of them. A reader estimates that from
// what it has counted and refuses a file that would pass the budget before
// it builds the shapes, so no file, however it is made, can take the
// program's memory; the size caps of the files alone cannot, since a short
// text can stand for many shapes ("1,1 1,1 ..." in a KML file).
#pragma once

#include <cstddef>
#include <string>

inline constexpr std::size_t kImportShapeBudgetBytes = std::size_t{1} << 30;

// The reason a file is refused, naming the budget in force.
inline std::string ImportBudgetError(std::size_t budget = kImportShapeBudgetBytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20, kGiB = std::size_t{1} << 30;
    const std::string amount = budget % kGiB == 0   ? std::to_string(budget / kGiB) + " GiB"
                               : budget % kMiB == 0 ? std::to_string(budget / kMiB) + " MiB"
                                                    : std::to_string(budget) + " bytes";
    return "Too large to import: its shapes would need more than the import memory budget of " +
           amount;
}
