#pragma once
// A first-in first-out channel between threads, with any number of senders
// and receivers.
//
// - A send fails, dropping its value, once every receiver is gone; a
//   blocking receive ends once the queue is empty and every sender is gone.
//   So dropping one side is how the other learns to stop.
// - The two ends share the queue, so either may outlive the other (a worker
//   thread may keep its sender after the window that made the channel closed).
// - When the last receiver goes, the values still queued are dropped with it.
// - Unbounded by default. A bounded channel (make(capacity)) holds at most
//   `capacity` values: send() waits while it is full and try_send() reports
//   `full` instead, so a producer picks between back-pressure and dropping.
//
// Senders are copied to add a sender; receivers are moved (share one behind
// a lock to have several threads take from it).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "zuv_base/fatal.hpp"

namespace zuv_base {

enum class SendStatus {
    sent,
    full,    // a bounded channel at its capacity; the value is dropped
    closed,  // no receiver is left; the value is dropped
};

template <typename T>
class Channel {
    struct State {
        explicit State(std::size_t cap) : capacity(cap) {}
        std::mutex mutex;
        std::condition_variable ready;  // a value arrived or the last sender left
        std::condition_variable space;  // a value was taken or the last receiver left
        std::deque<T> queue;
        std::size_t capacity;
        std::size_t senders = 0;
        std::size_t receivers = 0;

        std::optional<T> pop_locked() {
            if (queue.empty()) return std::nullopt;
            T value = std::move(queue.front());
            queue.pop_front();
            space.notify_one();
            return value;
        }
    };

  public:
    class Sender {
      public:
        Sender(const Sender& other) : state_(other.state_) { add(); }
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        Sender& operator=(Sender other) noexcept {
            std::swap(state_, other.state_);
            return *this;
        }
        ~Sender() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) state_->ready.notify_all();
        }

        // Queues the value, waiting while a bounded channel is full. False,
        // with the value dropped, when no receiver is left.
        bool send(T value) const {
            std::unique_lock lock(state_->mutex);
            state_->space.wait(lock, [&] {
                return state_->receivers == 0 || state_->queue.size() < state_->capacity;
            });
            if (state_->receivers == 0) return false;
            state_->queue.push_back(std::move(value));
            state_->ready.notify_one();
            return true;
        }

        // Queues the value without waiting.
        SendStatus try_send(T value) const {
            std::lock_guard lock(state_->mutex);
            if (state_->receivers == 0) return SendStatus::closed;
            if (state_->queue.size() >= state_->capacity) return SendStatus::full;
            state_->queue.push_back(std::move(value));
            state_->ready.notify_one();
            return SendStatus::sent;
        }

      private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { add(); }
        void add() {
            std::lock_guard lock(state_->mutex);
            state_->senders += 1;
        }
        std::shared_ptr<State> state_;  // null once moved from
    };

    class Receiver {
      public:
        Receiver(const Receiver&) = delete;
        Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
        Receiver& operator=(Receiver other) noexcept {
            std::swap(state_, other.state_);
            return *this;
        }
        ~Receiver() {
            if (!state_) return;
            std::deque<T> dropped;  // destroyed outside the lock
            std::lock_guard lock(state_->mutex);
            if (--state_->receivers == 0) {
                dropped.swap(state_->queue);
                state_->space.notify_all();
            }
        }

        // Waits for a value; none once the channel is empty and has no sender.
        std::optional<T> recv() const {
            std::unique_lock lock(state_->mutex);
            state_->ready.wait(lock,
                               [&] { return !state_->queue.empty() || state_->senders == 0; });
            return state_->pop_locked();
        }

        // Waits for a value until `deadline`; none when it passes first or
        // once the channel is empty and has no sender (closed() tells which).
        template <typename Clock, typename Duration>
        std::optional<T> recv_until(std::chrono::time_point<Clock, Duration> deadline) const {
            std::unique_lock lock(state_->mutex);
            state_->ready.wait_until(
                lock, deadline, [&] { return !state_->queue.empty() || state_->senders == 0; });
            return state_->pop_locked();
        }

        // True once the channel is empty and every sender is gone.
        bool closed() const {
            std::lock_guard lock(state_->mutex);
            return state_->queue.empty() && state_->senders == 0;
        }

        // A waiting value, without blocking.
        std::optional<T> try_recv() const {
            std::lock_guard lock(state_->mutex);
            return state_->pop_locked();
        }

      private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {
            std::lock_guard lock(state_->mutex);
            state_->receivers += 1;
        }
        std::shared_ptr<State> state_;  // null once moved from
    };

    // An unbounded channel.
    static std::pair<Sender, Receiver> make() {
        return make_with(std::numeric_limits<std::size_t>::max());
    }

    // A channel holding at most `capacity` values, which must be at least 1.
    static std::pair<Sender, Receiver> make(std::size_t capacity) {
        if (capacity == 0) fatal("a bounded channel needs a capacity of at least 1");
        return make_with(capacity);
    }

  private:
    static std::pair<Sender, Receiver> make_with(std::size_t capacity) {
        auto state = std::make_shared<State>(capacity);
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace zuv_base
