#pragma once
// Move-only owners of device objects.
//
// A Handle releases its object through the context that made it when it
// goes, so the code that holds pipelines, layouts, modules or samplers
// never destroys them itself. Handles are made after their context and must
// be gone before it.

#include <cstdint>
#include <utility>

#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/release_queue.hpp"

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

}  // namespace zuv_graphics
