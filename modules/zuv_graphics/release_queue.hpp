#pragma once
// Releases that must wait until the GPU has finished the work that may still
// use an object.
//
// Each release is queued with a ticket: the number of the submission that
// last used the object. `collect(t)` carries out, in queueing order, every
// release whose ticket is at or before `t` once that submission's fence has
// signalled; `release_all` carries out the rest (the device must be idle by
// then). A release may queue further releases.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zuv_graphics {

class ReleaseQueue {
  public:
    ReleaseQueue() = default;
    ReleaseQueue(const ReleaseQueue&) = delete;
    ReleaseQueue& operator=(const ReleaseQueue&) = delete;
    ~ReleaseQueue() { release_all(); }

    void release_after(std::uint64_t ticket, std::move_only_function<void()> release) {
        pending_.push_back({ticket, std::move(release)});
    }
    void collect(std::uint64_t finished_ticket) {
        std::vector<Pending> due;
        std::erase_if(pending_, [&](Pending& p) {
            if (p.ticket > finished_ticket) return false;
            due.push_back(std::move(p));
            return true;
        });
        for (Pending& p : due) p.release();
    }
    void release_all() {
        while (!pending_.empty()) {
            std::vector<Pending> due = std::move(pending_);
            pending_.clear();
            for (Pending& p : due) p.release();
        }
    }
    std::size_t size() const { return pending_.size(); }

  private:
    struct Pending {
        std::uint64_t ticket = 0;
        std::move_only_function<void()> release;
    };
    std::vector<Pending> pending_;
};

}  // namespace zuv_graphics
