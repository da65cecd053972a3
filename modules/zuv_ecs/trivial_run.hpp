#pragma once
// TrivialRun<T>: a growing list of trivially copyable values that never
// copies what it holds once it is large. From 16 KiB on it stands in pages
// mapped for it alone, at first 1 MiB of them, and growing past those asks
// the system to move the pages instead of copying them, so a long run of
// inserts touches each value's memory once; smaller runs live on the heap
// and grow by realloc. The
// sparse sets keep their sparse lists and their owners in one, and the
// world its slots' generations and alive flags.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace zuv_ecs::detail {

// The room of a run: a heap block, or a mapping of its own.
struct RunRoom {
    void* data = nullptr;
    std::size_t bytes = 0;  // usable bytes
    bool mapped = false;
};

// The room grown to at least `bytes`, keeping the first `used` bytes; the
// old room is gone afterwards. Throws std::bad_alloc.
RunRoom grow_room(RunRoom room, std::size_t used, std::size_t bytes);
void free_room(RunRoom room) noexcept;

template <typename T>
class TrivialRun {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    TrivialRun() = default;
    TrivialRun(const TrivialRun&) = delete;
    TrivialRun& operator=(const TrivialRun&) = delete;
    TrivialRun(TrivialRun&& other) noexcept
        : room_(std::exchange(other.room_, {})),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    TrivialRun& operator=(TrivialRun&& other) noexcept {
        if (this != &other) {
            free_room(room_);
            room_ = std::exchange(other.room_, {});
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
        }
        return *this;
    }
    ~TrivialRun() { free_room(room_); }

    T* data() { return static_cast<T*>(room_.data); }
    const T* data() const { return static_cast<const T*>(room_.data); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& back() { return data()[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == capacity_) [[unlikely]]
            grow();
        std::memcpy(static_cast<void*>(data() + size_), &value, sizeof(T));
        ++size_;
    }
    void pop_back() { --size_; }
    // Drops every value and keeps the room.
    void clear() { size_ = 0; }
    void reserve(std::size_t count) {
        if (count > capacity_) grow_to(count);
    }
    // Longer or shorter; new places hold `fill`. Room at least doubles.
    void resize(std::size_t count, const T& fill) {
        if (count > capacity_) grow_to(std::max(count, 2 * capacity_));
        if (count > size_) std::uninitialized_fill(data() + size_, data() + count, fill);
        size_ = count;
    }

  private:
    [[gnu::noinline]] void grow() { grow_to(std::max<std::size_t>(16, 2 * capacity_)); }
    void grow_to(std::size_t count) {
        room_ = grow_room(room_, size_ * sizeof(T), count * sizeof(T));
        capacity_ = room_.bytes / sizeof(T);
    }

    RunRoom room_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace zuv_ecs::detail
