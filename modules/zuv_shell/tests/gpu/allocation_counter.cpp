/*
 * Replaces the global operator new and delete with malloc and free, adding to a shared counter
 * while counting is switched on. Replacement covers the whole program it is linked into, so
 * allocations of all threads are counted, libraries using these operators included.
 */
#include "allocation_counter.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

namespace zuv_shell::testing {
namespace {

// Constant-initialised, so operator new can read them even when called during the start-up of
// other globals.
std::atomic<bool> counting{false};
std::atomic<std::uint64_t> counted{0};

void* allocate(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) counted.fetch_add(1, std::memory_order_relaxed);
    // malloc may return null for zero bytes, while operator new must give a non-null pointer, so
    // zero asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

std::uint64_t allocations_counted() {
    return counted.load();
}

void count_allocations(bool on) {
    // Reset before counting starts; switching off leaves the total readable.
    if (on) counted.store(0);
    counting.store(on);
}

WithoutValidation::WithoutValidation() {
    if (const char* value = std::getenv("ZUV_VALIDATION")) {
        had_ = true;
        // The last byte of the zeroed array is never written, so the copy stays terminated.
        std::strncpy(saved_, value, sizeof saved_ - 1);
    }
    ::unsetenv("ZUV_VALIDATION");
}

WithoutValidation::~WithoutValidation() {
    // A variable that was not set before stays unset.
    if (had_) ::setenv("ZUV_VALIDATION", saved_, 1);
}

}  // namespace zuv_shell::testing

// The plain, array and nothrow forms with their deletes; the aligned forms
// keep the library's own pairs.
void* operator new(std::size_t size) {
    return zuv_shell::testing::allocate(size);
}
void* operator new[](std::size_t size) {
    return zuv_shell::testing::allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        // Goes through the same counter, turning the exception into the null this form promises.
        return zuv_shell::testing::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
