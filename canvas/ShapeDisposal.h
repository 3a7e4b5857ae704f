// Shapes deleted in bulk are freed on a thread of their own: freeing a
// million texts and points takes a quarter of a second, which the GUI thread
// that cleared them must not wait for. A few shapes are freed at once. The
// thread starts at the first bulk disposal and lives as long as the process;
// shapes handed to it are no longer touched by their drawing.
#pragma once

#include <cstddef>
#include <vector>

class TPlovanShape;

// From this many shapes on, a disposal goes to the thread.
inline constexpr std::size_t kShapesFreedAside = 4096;

// Deletes every shape of `shapes` (null entries are skipped); `shapes` is
// left empty.
void DisposeShapes(std::vector<TPlovanShape*>& shapes);

// Returns once every shape handed over so far is deleted.
void WaitForShapeDisposal();
