#pragma once
// Move-only owners of device objects, and the queue of releases that wait
// for the frames still using an object.
//
// A Handle releases its object through the context that made it when it
// goes, so the code that holds pipelines, layouts, modules or samplers
// never destroys them itself. Handles are made after their context and must
// be gone before it.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "zuv_graphics/gfx.hpp"

namespace zuv_graphics {

template <typename T>
struct HandleTraits;

template <>
struct HandleTraits<VkPipeline> {
    static void destroy(const Gfx& gfx, VkPipeline p) {
        gfx.vk.DestroyPipeline(gfx.device, p, nullptr);
    }
};
template <>
struct HandleTraits<VkPipelineLayout> {
    static void destroy(const Gfx& gfx, VkPipelineLayout p) {
        gfx.vk.DestroyPipelineLayout(gfx.device, p, nullptr);
    }
};
template <>
struct HandleTraits<VkShaderModule> {
    static void destroy(const Gfx& gfx, VkShaderModule m) {
        gfx.vk.DestroyShaderModule(gfx.device, m, nullptr);
    }
};
template <>
struct HandleTraits<VkSampler> {
    static void destroy(const Gfx& gfx, VkSampler s) {
        gfx.vk.DestroySampler(gfx.device, s, nullptr);
    }
};
template <>
struct HandleTraits<VkDescriptorSetLayout> {
    static void destroy(const Gfx& gfx, VkDescriptorSetLayout l) {
        gfx.vk.DestroyDescriptorSetLayout(gfx.device, l, nullptr);
    }
};

template <>
struct HandleTraits<VkQueryPool> {
    static void destroy(const Gfx& gfx, VkQueryPool p) {
        gfx.vk.DestroyQueryPool(gfx.device, p, nullptr);
    }
};

template <>
struct HandleTraits<VkDescriptorPool> {
    // Frees every set still allocated from the pool.
    static void destroy(const Gfx& gfx, VkDescriptorPool p) {
        gfx.vk.DestroyDescriptorPool(gfx.device, p, nullptr);
    }
};

template <typename T>
class Handle {
  public:
    Handle() = default;
    Handle(const Gfx& gfx, T raw) : gfx_(&gfx), raw_(raw) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept
        : gfx_(other.gfx_), raw_(std::exchange(other.raw_, VK_NULL_HANDLE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            gfx_ = other.gfx_;
            raw_ = std::exchange(other.raw_, VK_NULL_HANDLE);
        }
        return *this;
    }
    ~Handle() { reset(); }

    T get() const { return raw_; }
    // Reads as the raw object wherever a command takes one.
    operator T() const { return raw_; }  // NOLINT(google-explicit-constructor)
    explicit operator bool() const { return raw_ != VK_NULL_HANDLE; }
    void reset() {
        if (raw_ != VK_NULL_HANDLE) HandleTraits<T>::destroy(*gfx_, raw_);
        raw_ = VK_NULL_HANDLE;
    }
    // Gives the object up without releasing it.
    [[nodiscard]] T release() { return std::exchange(raw_, VK_NULL_HANDLE); }

  private:
    const Gfx* gfx_ = nullptr;
    T raw_ = VK_NULL_HANDLE;
};

using Pipeline = Handle<VkPipeline>;
using PipelineLayout = Handle<VkPipelineLayout>;
using ShaderModule = Handle<VkShaderModule>;
using Sampler = Handle<VkSampler>;
using DescriptorSetLayout = Handle<VkDescriptorSetLayout>;
using DescriptorPool = Handle<VkDescriptorPool>;
using QueryPool = Handle<VkQueryPool>;

// Releases a raw object at once, for records that keep raw objects; null
// does nothing.
template <typename T>
void release_now(const Gfx& gfx, T raw) {
    if (raw != VK_NULL_HANDLE) HandleTraits<T>::destroy(gfx, raw);
}

// Releases that must wait until the frames using an object have finished.
// Each is queued with the last frame that used the object and carried out
// once a later frame reports that frame finished; the queue's end carries
// out the rest (the device must be idle by then).
class ReleaseQueue {
  public:
    ReleaseQueue() = default;
    ReleaseQueue(const ReleaseQueue&) = delete;
    ReleaseQueue& operator=(const ReleaseQueue&) = delete;
    ~ReleaseQueue() { release_all(); }

    void release_after(std::uint64_t last_frame, std::function<void()> release) {
        pending_.push_back({last_frame, std::move(release)});
    }
    // Carries out, in queueing order, every release whose frame is at or
    // before `finished_frame`.
    void collect(std::uint64_t finished_frame) {
        std::vector<Pending> due;
        std::erase_if(pending_, [&](Pending& p) {
            if (p.frame > finished_frame) return false;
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
        std::uint64_t frame = 0;
        std::function<void()> release;
    };
    std::vector<Pending> pending_;
};

}  // namespace zuv_graphics
