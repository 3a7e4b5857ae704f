// Counts every byte operator new hands out in one test program, on every
// thread, so that the heap's peak over a piece of work is measured exactly,
// whatever else the machine does. Include it in exactly one file of the
// program: it replaces operator new (tests/support/ReplacedNew.h).
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/support/ReplacedNew.h"

namespace phxtest {

inline std::atomic<std::size_t> g_heapLive{0}, g_heapPeak{0};

// The most the heap held during `work` beyond what it held before.
template <class Work>
std::size_t HeapPeakOf(Work&& work) {
    const std::size_t before = g_heapLive;
    g_heapPeak = before;
    work();
    return g_heapPeak - before;
}

}  // namespace phxtest

void* phxtest::TakeBlock(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t now = g_heapLive += malloc_usable_size(p);
    std::size_t peak = g_heapPeak;
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void phxtest::GiveBlock(void* p) noexcept {
    if (!p) return;
    g_heapLive -= malloc_usable_size(p);
    std::free(p);
}
