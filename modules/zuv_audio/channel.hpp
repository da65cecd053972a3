#pragma once
// The channel that carries streamed preview sound (chunks of interleaved
// stereo samples at the output rate) from the editor's video preview to the
// mixer. Receiving never waits: the audio thread must not block on the
// sender, so a receive that finds the channel busy counts as "nothing
// waiting" and is tried again on the next sample.
//
// It is not zuv_base::Channel: that channel's try_recv takes its lock, which
// the audio callback may not wait for, and cannot tell "nothing waiting"
// from "the sender is gone", which the mixer needs to end a stream.

#include <deque>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace zuv_audio {

using SampleChunk = std::vector<float>;

namespace detail {
struct ChannelState {
    std::mutex mutex;
    std::deque<SampleChunk> chunks;
    bool sender_gone = false;
};
}  // namespace detail

class ChunkSender {
  public:
    explicit ChunkSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}
    ChunkSender(ChunkSender&&) = default;
    ChunkSender& operator=(ChunkSender&& other) noexcept {
        if (this != &other) {
            disconnect();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ChunkSender(const ChunkSender&) = delete;
    ChunkSender& operator=(const ChunkSender&) = delete;
    ~ChunkSender() { disconnect(); }

    void send(SampleChunk chunk) {
        std::lock_guard lock(state_->mutex);
        state_->chunks.push_back(std::move(chunk));
    }

  private:
    void disconnect() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
    }
    std::shared_ptr<detail::ChannelState> state_;
};

// What a receive found.
struct NothingWaiting {};
struct SenderGone {};
using Received = std::variant<SampleChunk, NothingWaiting, SenderGone>;

class ChunkReceiver {
  public:
    explicit ChunkReceiver(std::shared_ptr<detail::ChannelState> state)
        : state_(std::move(state)) {}

    // Queued chunks are handed out before a gone sender is reported.
    Received try_receive() {
        std::unique_lock lock(state_->mutex, std::try_to_lock);
        if (!lock.owns_lock()) return NothingWaiting{};
        if (!state_->chunks.empty()) {
            SampleChunk chunk = std::move(state_->chunks.front());
            state_->chunks.pop_front();
            return chunk;
        }
        if (state_->sender_gone) return SenderGone{};
        return NothingWaiting{};
    }

  private:
    std::shared_ptr<detail::ChannelState> state_;
};

struct ChunkChannel {
    ChunkSender sender;
    ChunkReceiver receiver;
};

inline ChunkChannel make_chunk_channel() {
    auto state = std::make_shared<detail::ChannelState>();
    return {ChunkSender(state), ChunkReceiver(state)};
}

}  // namespace zuv_audio
