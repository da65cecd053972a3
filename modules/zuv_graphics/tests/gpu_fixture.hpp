#pragma once
// A headless context on the machine's Vulkan device (lavapipe on the build
// machines), shared by the GPU tests of one suite. Every test fails when the
// validation layer reported an error during it and, unless the suite keeps
// GPU objects across tests, when it left GPU allocations behind. The GPU
// test programs of other modules use it too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "zuv_graphics/gfx.hpp"
#include "zuv_graphics/selection.hpp"

namespace zuv_graphics::testing {

class GpuTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        auto gfx = Gfx::create(std::nullopt, "zuv graphics tests");
        if (gfx) {
            gfx_ = std::move(*gfx);
        } else {
            creation_error_ = gfx.error().text();
        }
    }
    static void TearDownTestSuite() { gfx_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(gfx_) << creation_error_;
        errors_before_ = validation_error_count();
    }
    void TearDown() override {
        if (!gfx_) return;
        gfx_->vk.DeviceWaitIdle(gfx_->device);
        EXPECT_EQ(validation_error_count(), errors_before_)
            << "the validation layer reported errors";
        if (check_allocations_) {
            EXPECT_EQ(gfx_->allocator->live_allocation_count(), 0u)
                << "GPU allocations left behind";
        }
    }

    Gfx& gfx() { return *gfx_; }

    static inline std::unique_ptr<Gfx> gfx_;
    static inline std::string creation_error_;
    uint64_t errors_before_ = 0;
    bool check_allocations_ = true;
};

}  // namespace zuv_graphics::testing
