#pragma once
// Counts the program's operator new calls while a scope is open, to show that
// steady frames of the loop allocate nothing. The validation layer allocates
// through the same operator, so a counted test runs its session without it.

#include <atomic>
#include <cstdint>

namespace zuv_shell::testing {

std::uint64_t allocations_counted();
void count_allocations(bool on);

// Counting between construction and destruction.
struct CountedScope {
    CountedScope() { count_allocations(true); }
    ~CountedScope() { count_allocations(false); }
    std::uint64_t allocations() const { return allocations_counted(); }
};

// ZUV_VALIDATION cleared for the scope, as the contexts it opens read it.
class WithoutValidation {
  public:
    WithoutValidation();
    ~WithoutValidation();

  private:
    bool had_ = false;
    char saved_[16]{};
};

}  // namespace zuv_shell::testing
