// The global operator new and delete of one test program, replaced by two
// functions the program defines: phxtest::TakeBlock (which throws
// std::bad_alloc when it gives nothing) and phxtest::GiveBlock (given null
// too). Include it in exactly one file of the program.
#pragma once

#include <cstddef>
#include <new>

namespace phxtest {
void* TakeBlock(std::size_t size);
void GiveBlock(void* p) noexcept;
}  // namespace phxtest

void* operator new(std::size_t size) { return phxtest::TakeBlock(size); }
void* operator new[](std::size_t size) { return phxtest::TakeBlock(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return phxtest::TakeBlock(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { phxtest::GiveBlock(p); }
void operator delete[](void* p) noexcept { phxtest::GiveBlock(p); }
void operator delete(void* p, std::size_t) noexcept { phxtest::GiveBlock(p); }
void operator delete[](void* p, std::size_t) noexcept { phxtest::GiveBlock(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { phxtest::GiveBlock(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { phxtest::GiveBlock(p); }
