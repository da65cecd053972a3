#pragma once
// Borrow counting for component storages and resources.
//
// The world is single-threaded; the counters exist to turn re-entrant misuse
// (changing a storage while a reference into it is held, or reading it while
// a changing reference is out) into an immediate Fatal instead of silent
// corruption. A counter is 0 when free, n > 0 with n shared borrows and -1
// with one exclusive borrow.
//
// Guards are RAII: destroying (or move-assigning over) a guard releases its
// borrow, so a system that throws releases everything while unwinding.
// A guard may be empty, which is how the optional lookups say "none":
//
//     if (auto t = world.get<Transform>(e)) use(t->translation);

#include <cstdint>
#include <limits>
#include <utility>

#include "zuv_base/fatal.hpp"

namespace zuv_ecs {

namespace detail {
// The stops live out of line and are marked cold, so the checks that guard
// every insert and lookup stay a compare and a not-taken branch, and the
// formatting and throwing code stays out of the callers' hot loops.
[[noreturn, gnu::cold, gnu::noinline]] inline void stop_mutably_borrowed() {
    zuv_base::fatal("already mutably borrowed");
}
[[noreturn, gnu::cold, gnu::noinline]] inline void stop_borrowed() {
    zuv_base::fatal("already borrowed");
}
}  // namespace detail

class BorrowCounter {
  public:
    // Fatal "already mutably borrowed" while exclusively borrowed.
    void acquire_shared() {
        if (count_ < 0 || count_ == std::numeric_limits<std::int64_t>::max()) [[unlikely]]
            detail::stop_mutably_borrowed();
        ++count_;
    }
    // Fatal "already borrowed" while any borrow is outstanding.
    void acquire_exclusive() {
        if (count_ != 0) [[unlikely]]
            detail::stop_borrowed();
        count_ = -1;
        ++writes_;
    }
    void release_shared() { --count_; }
    void release_exclusive() { count_ = 0; }

    // The shared-borrow test without keeping the borrow.
    void check_shared() const {
        if (count_ < 0) [[unlikely]]
            detail::stop_mutably_borrowed();
    }
    // The exclusive-borrow test without keeping the borrow.
    void check_exclusive() const {
        if (count_ != 0) [[unlikely]]
            detail::stop_borrowed();
    }

    // A change the owner makes at once (an insert, a removal): the
    // exclusive-borrow test, and it counts as a write.
    void note_write() {
        check_exclusive();
        ++writes_;
    }
    // Exclusive borrows and changes so far. While it stays the same the
    // value cannot have changed, so a reader can skip looking again.
    std::uint64_t writes() const { return writes_; }

    std::int64_t value() const { return count_; }

  private:
    std::int64_t count_ = 0;
    std::uint64_t writes_ = 0;
};

// A shared borrow of one value (a component, a whole storage or a resource).
template <typename T>
class ReadGuard {
  public:
    ReadGuard() = default;
    // Takes over a shared borrow that the caller has already acquired.
    ReadGuard(const T* value, BorrowCounter* counter) : value_(value), counter_(counter) {}
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    ReadGuard(ReadGuard&& other) noexcept
        : value_(std::exchange(other.value_, nullptr)),
          counter_(std::exchange(other.counter_, nullptr)) {}
    ReadGuard& operator=(ReadGuard&& other) noexcept {
        if (this != &other) {
            release();
            value_ = std::exchange(other.value_, nullptr);
            counter_ = std::exchange(other.counter_, nullptr);
        }
        return *this;
    }
    ~ReadGuard() { release(); }

    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }
    const T* get() const { return value_; }

  private:
    void release() {
        if (counter_) counter_->release_shared();
        counter_ = nullptr;
        value_ = nullptr;
    }

    const T* value_ = nullptr;
    BorrowCounter* counter_ = nullptr;
};

// An exclusive borrow of one value.
template <typename T>
class WriteGuard {
  public:
    WriteGuard() = default;
    // Takes over an exclusive borrow that the caller has already acquired.
    WriteGuard(T* value, BorrowCounter* counter) : value_(value), counter_(counter) {}
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    WriteGuard(WriteGuard&& other) noexcept
        : value_(std::exchange(other.value_, nullptr)),
          counter_(std::exchange(other.counter_, nullptr)) {}
    WriteGuard& operator=(WriteGuard&& other) noexcept {
        if (this != &other) {
            release();
            value_ = std::exchange(other.value_, nullptr);
            counter_ = std::exchange(other.counter_, nullptr);
        }
        return *this;
    }
    ~WriteGuard() { release(); }

    explicit operator bool() const { return value_ != nullptr; }
    bool has_value() const { return value_ != nullptr; }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    T* get() const { return value_; }

  private:
    void release() {
        if (counter_) counter_->release_exclusive();
        counter_ = nullptr;
        value_ = nullptr;
    }

    T* value_ = nullptr;
    BorrowCounter* counter_ = nullptr;
};

}  // namespace zuv_ecs
