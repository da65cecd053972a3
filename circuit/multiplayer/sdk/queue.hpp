#pragma once
// A bounded queue between one producer and one consumer thread. Either end
// can be released; the other end then sees it gone.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace zuv_realtime {

template <typename T>
class BoundedQueue {
  public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    // False when the queue is full or the receiver is gone; the value is
    // then dropped.
    bool try_push(T value) {
        std::lock_guard lock(mutex_);
        if (receiver_gone_ || items_.size() >= capacity_) return false;
        items_.push_back(std::move(value));
        changed_.notify_all();
        return true;
    }

    // Waits while the queue is full. Returns false, dropping the value,
    // when the receiver is gone.
    bool push_wait(T value) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return receiver_gone_ || items_.size() < capacity_; });
        if (receiver_gone_) return false;
        items_.push_back(std::move(value));
        changed_.notify_all();
        return true;
    }

    std::optional<T> try_pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T value = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return value;
    }

    void release_receiver() {
        std::lock_guard lock(mutex_);
        receiver_gone_ = true;
        items_.clear();
        changed_.notify_all();
    }
    void release_sender() {
        std::lock_guard lock(mutex_);
        sender_gone_ = true;
        changed_.notify_all();
    }
    bool sender_gone() const {
        std::lock_guard lock(mutex_);
        return sender_gone_;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    std::size_t capacity_;
    bool receiver_gone_ = false;
    bool sender_gone_ = false;
};

}  // namespace zuv_realtime
