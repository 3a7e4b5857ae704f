/*
 * Estimates the heap bytes a shape takes and the budget one import may spend on shapes. The size
 * functions add the object's block, its vertex or character block and its index entries;
 * ShapeBytes picks the one that fits a stored shape. ImportShapeBudget reads the process's soft
 * address-space and data limits and its current size from /proc, and ImportShapeBudgetUnder cuts
 * the fixed budget to half of the headroom. The text functions write a budget into the refusal
 * messages.
 */
#include "canvas/ImportBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "canvas/PlovanShape.h"

namespace {

// The allocator's header and rounding of one block.
constexpr std::size_t kBlockOverhead = 16;
// A shape's pointer in the drawing list and in the id table, and its share
// of the culling index.
constexpr std::size_t kIndexBytes = 2 * sizeof(void*) + 1;
// A QString's heap block without its characters.
constexpr std::size_t kStringHeader = 24;

// Example: a 40-byte object counts as 56.
std::size_t Block(std::size_t bytes) { return bytes + kBlockOverhead; }

}  // namespace

std::size_t PointShapeBytes() { return sizeof(TPlovanPoint) + kIndexBytes; }

std::size_t TextShapeBytes(std::size_t characters) {
    // The characters plus a terminator at two bytes each: 10 characters give a string block of 24
    // + 22 + 16 = 62 bytes.
    return Block(sizeof(TPlovanText)) + Block(kStringHeader + 2 * (characters + 1)) + kIndexBytes;
}

std::size_t PolylineShapeBytes(std::size_t vertices) {
    // No vertices means no vertex block is counted.
    return Block(sizeof(TPlovanPolyline)) + (vertices > 0 ? Block(vertices * sizeof(TPointD)) : 0) +
           kIndexBytes;
}

std::size_t ShapeBytes(const TPlovanShape& shape) {
    switch (shape.FShapeType) {
        case ShapeType::Point:
            return PointShapeBytes();
        case ShapeType::Text:
            if (const auto* t = dynamic_cast<const TPlovanText*>(&shape))
                return TextShapeBytes(static_cast<std::size_t>(t->Text.capacity()));
            break;
        default:
            if (const auto* p = dynamic_cast<const TPlovanPolyline*>(&shape))
                return PolylineShapeBytes(p->Points.capacity());
            break;
    }
    // Lines, circles, rectangles, ellipses, arcs: the largest of them.
    return Block(std::max({sizeof(TPlovanLine), sizeof(TPlovanCircle), sizeof(TPlovanRectangle),
                           sizeof(TPlovanEllipse), sizeof(TPlovanArc)})) +
           kIndexBytes;
}

std::string BudgetText(std::size_t bytes) {
    static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Divides only while the value stays exact: 1 << 30 gives "1 GiB", 1536 stays "1536 bytes",
    // and TiB is the largest unit.
    while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

std::string ImportBudgetRefusal(const std::string& fileName, std::size_t budgetBytes) {
    return "Import refused: the shapes of " + fileName + " would take more than " +
           BudgetText(budgetBytes) + ", the memory one import may use.";
}

std::string ImportBudgetError(std::size_t budgetBytes) {
    return "Too large to import: its shapes would need more than the import memory budget of " +
           BudgetText(budgetBytes);
}

std::size_t ImportShapeBudgetUnder(std::size_t limitBytes, std::size_t usedBytes) {
    if (limitBytes == 0) return kImportShapeBudgetBytes;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Example: a 1 GiB limit with 200 MiB used leaves 824 MiB of headroom; half is 412 MiB,
    // already whole MiB, so the budget is 412 MiB. A process at or past its limit gets 0.
    const std::size_t headroom = limitBytes > usedBytes ? limitBytes - usedBytes : 0;
    return std::min(kImportShapeBudgetBytes, headroom / 2 / kMiB * kMiB);
}

namespace {

// The soft limit of `resource` in bytes, 0 for none.
std::size_t SoftLimit(int resource) {
    rlimit limit{};
    // A failed call counts as no limit, as does an unlimited one.
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
    return static_cast<std::size_t>(limit.rlim_cur);
}

// The process's address space now (the first field of /proc/self/statm,
// in pages).
std::size_t AddressSpaceBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    // If the file can't be read, pages stays 0 and the process counts as using nothing.
    statm >> pages;
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

std::size_t ImportShapeBudget() {
    std::size_t budget = kImportShapeBudgetBytes;
    // The tighter of the two limits wins; the current size is read anew for each.
    for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        const std::size_t limit = SoftLimit(resource);
        if (limit != 0) budget = std::min(budget, ImportShapeBudgetUnder(limit, AddressSpaceBytes()));
    }
    return budget;
}
