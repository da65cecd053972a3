#pragma once
// An unbounded first-in first-out channel between threads, with any number
// of senders and receivers. A send fails once every receiver is gone; a
// blocking receive ends once the queue is empty and every sender is gone,
// so dropping one side is how the other learns to stop.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zuv_voxel {

template <typename T>
class Channel {
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<T> queue;
        std::size_t senders = 0;
        std::size_t receivers = 0;
    };

  public:
    class Sender {
      public:
        Sender(const Sender& other) : state_(other.state_) { add(); }
        Sender& operator=(const Sender&) = delete;
        Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
        ~Sender() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            if (--state_->senders == 0) state_->ready.notify_all();
        }
        // False, with the value dropped, when no receiver is left.
        bool send(T value) const {
            std::lock_guard lock(state_->mutex);
            if (state_->receivers == 0) return false;
            state_->queue.push_back(std::move(value));
            state_->ready.notify_one();
            return true;
        }

      private:
        friend class Channel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) { add(); }
        void add() {
            std::lock_guard lock(state_->mutex);
            state_->senders += 1;
        }
        std::shared_ptr<State> state_;
    };

    class Receiver {
      public:
        Receiver(const Receiver&) = delete;
        Receiver& operator=(const Receiver&) = delete;
        Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
        ~Receiver() {
            if (!state_) return;
            std::lock_guard lock(state_->mutex);
            state_->receivers -= 1;
        }
        // Waits for a value; none once the channel is empty and has no sender.
        std::optional<T> recv() const {
            std::unique_lock lock(state_->mutex);
            state_->ready.wait(lock,
                               [&] { return !state_->queue.empty() || state_->senders == 0; });
            if (state_->queue.empty()) return std::nullopt;
            T value = std::move(state_->queue.front());
            state_->queue.pop_front();
            return value;
        }
        // A waiting value, without blocking.
        std::optional<T> try_recv() const {
            std::lock_guard lock(state_->mutex);
            if (state_->queue.empty()) return std::nullopt;
            T value = std::move(state_->queue.front());
            state_->queue.pop_front();
            return value;
        }

      private:
        friend class Channel;
        explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {
            std::lock_guard lock(state_->mutex);
            state_->receivers += 1;
        }
        std::shared_ptr<State> state_;
    };

    static std::pair<Sender, Receiver> make() {
        auto state = std::make_shared<State>();
        return {Sender(state), Receiver(state)};
    }
};

}  // namespace zuv_voxel
