#pragma once
// The byte budget of one interpreter: how many bytes of texts, lists and
// objects its scripts may hold at once. Records remember the budget that paid
// for them and give the bytes back when they are freed, wherever that happens.
// A charge past the limit throws `BudgetExceeded`; the interpreter turns it
// into the script's error at the statement that grew the data.
//
// Records are charged to the budget of the interpreter running on this
// thread (`ByteBudget::current()`); outside any interpreter nothing is
// charged. Budgets are reference-counted with plain counters: an interpreter
// and its values belong to one thread.

#include <cstddef>
#include <cstdint>
#include <new>

namespace zuv_x {

class ByteBudget {
  public:
    static constexpr std::uint64_t kDefaultLimit = std::uint64_t{1} << 30;  // 1 GiB

    // A new budget with one owner.
    static ByteBudget* create() { return new ByteBudget(); }
    void retain() noexcept { ++refs_; }
    void release() noexcept {
        if (--refs_ == 0) delete this;
    }

    std::uint64_t used() const noexcept { return used_; }
    std::uint64_t limit() const noexcept { return limit_; }
    void set_limit(std::uint64_t limit) noexcept { limit_ = limit; }

    // Adds `bytes` to the use, or throws BudgetExceeded leaving it unchanged.
    void charge(std::size_t bytes) {
        if (bytes > limit_ || used_ > limit_ - bytes) [[unlikely]]
            exceeded();
        used_ += bytes;
    }
    void refund(std::size_t bytes) noexcept { used_ = bytes > used_ ? 0 : used_ - bytes; }

    static ByteBudget* current() noexcept { return current_; }

  private:
    friend class BudgetScope;
    ByteBudget() = default;
    [[noreturn]] void exceeded() const;

    std::uint32_t refs_ = 1;
    std::uint64_t used_ = 0;
    std::uint64_t limit_ = kDefaultLimit;
    // Constant-initialised, so reading it needs no check for a first use.
    static constinit thread_local ByteBudget* current_;
};

// Thrown by a charge past the limit; an allocation failure like any other.
class BudgetExceeded : public std::bad_alloc {
  public:
    explicit BudgetExceeded(std::uint64_t limit) : limit_(limit) {}
    const char* what() const noexcept override { return "script byte budget exceeded"; }
    std::uint64_t limit() const noexcept { return limit_; }

  private:
    std::uint64_t limit_;
};

// Makes `budget` the one new records are charged to, for this scope.
class BudgetScope {
  public:
    explicit BudgetScope(ByteBudget* budget) noexcept : saved_(ByteBudget::current_) {
        ByteBudget::current_ = budget;
    }
    ~BudgetScope() { ByteBudget::current_ = saved_; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

  private:
    ByteBudget* saved_;
};

// A fixed charge of `Bytes` to the budget current when it is made, given
// back when it goes: one pointer, for records too small for a BudgetCharge.
template <std::size_t Bytes>
class FixedCharge {
  public:
    FixedCharge() : budget_(ByteBudget::current()) {
        if (!budget_) return;
        budget_->charge(Bytes);
        budget_->retain();
    }
    ~FixedCharge() {
        if (!budget_) return;
        budget_->refund(Bytes);
        budget_->release();
    }
    FixedCharge(const FixedCharge&) = delete;
    FixedCharge& operator=(const FixedCharge&) = delete;

  private:
    ByteBudget* budget_;
};

// A record's link to the budget that paid for it: the charge taken from
// the current budget, kept in `bytes` and refunded on `reset` or destruction.
class BudgetCharge {
  public:
    BudgetCharge() noexcept = default;
    ~BudgetCharge() { reset(); }
    BudgetCharge(const BudgetCharge&) = delete;
    BudgetCharge& operator=(const BudgetCharge&) = delete;

    // Brings the charge to `bytes`, charging or refunding the difference.
    // The first call takes the current budget; without one it does nothing.
    void set(std::size_t bytes) {
        if (!budget_) {
            ByteBudget* b = ByteBudget::current();
            if (!b) return;
            b->charge(bytes);
            b->retain();
            budget_ = b;
            bytes_ = bytes;
            return;
        }
        if (bytes > bytes_)
            budget_->charge(bytes - bytes_);
        else
            budget_->refund(bytes_ - bytes);
        bytes_ = bytes;
    }
    void reset() noexcept {
        if (!budget_) return;
        budget_->refund(bytes_);
        budget_->release();
        budget_ = nullptr;
        bytes_ = 0;
    }

  private:
    ByteBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace zuv_x
