/*
 * Drives presentation with two frame slots that take turns, each with its own command buffer,
 * fence and acquire semaphore. A frame goes through acquire_next_image, which returns an open
 * command buffer, then the caller's recording, then submit_and_present, which closes and submits
 * it and moves to the other slot. Size changes and lost images only set needs_recreate; the next
 * acquire idles the device and rebuilds. In each slot, armed says a submission will signal the
 * fence, and stale says an acquired image has not been submitted yet. The choose_ functions are
 * pure and turn surface reports into settings.
 */
#include "zuv_graphics/swapchain.hpp"

#include <algorithm>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"

namespace zuv_graphics {

namespace {
constexpr std::string_view kLog = "zuv_graphics::swapchain";

Result<std::vector<VkSurfaceFormatKHR>> surface_formats(const Gfx& gfx, VkSurfaceKHR surface) {
    const SurfaceCommands& sc = *gfx.surface_commands;
    uint32_t count = 0;
    ZUV_VK_TRY(
        sc.GetPhysicalDeviceSurfaceFormatsKHR(gfx.physical_device, surface, &count, nullptr));
    std::vector<VkSurfaceFormatKHR> formats(count);
    ZUV_VK_TRY(sc.GetPhysicalDeviceSurfaceFormatsKHR(gfx.physical_device, surface, &count,
                                                     formats.data()));
    // The second call writes back how many entries it filled, which may be fewer than the first
    // call announced.
    formats.resize(count);
    return formats;
}
}  // namespace

// Prefers an 8-bit sRGB format so that shader output is encoded on write; between the two accepted
// layouts the surface's own order decides. The list must not be empty, because the fallback is
// front(); create checks this beforehand.
VkSurfaceFormatKHR choose_surface_format(std::span<const VkSurfaceFormatKHR> formats) {
    for (const auto& f : formats) {
        if ((f.format == VK_FORMAT_B8G8R8A8_SRGB || f.format == VK_FORMAT_R8G8B8A8_SRGB) &&
            f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR) {
            return f;
        }
    }
    return formats.front();
}

// FIFO is the one mode Vulkan requires of every surface, so it serves vsync and is the fallback.
// Without vsync, mailbox is tried first because it does not tear, then immediate.
VkPresentModeKHR choose_present_mode(bool vsync, std::span<const VkPresentModeKHR> modes) {
    if (vsync || modes.empty()) return VK_PRESENT_MODE_FIFO_KHR;
    auto has = [&](VkPresentModeKHR m) {
        return std::find(modes.begin(), modes.end(), m) != modes.end();
    };
    if (has(VK_PRESENT_MODE_MAILBOX_KHR)) return VK_PRESENT_MODE_MAILBOX_KHR;
    if (has(VK_PRESENT_MODE_IMMEDIATE_KHR)) return VK_PRESENT_MODE_IMMEDIATE_KHR;
    return VK_PRESENT_MODE_FIFO_KHR;
}

VkCompositeAlphaFlagBitsKHR choose_composite_alpha(bool transparent,
                                                   VkCompositeAlphaFlagsKHR supported) {
    const VkCompositeAlphaFlagBitsKHR see_through[] = {
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR,
        VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR};
    const VkCompositeAlphaFlagBitsKHR opaque[] = {
        VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
        VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR};
    // The first supported mode in the list wins. With only OPAQUE and INHERIT supported, a
    // transparent window gets INHERIT and an ordinary one OPAQUE. Both arrays need the same
    // length, since the conditional expression yields an array only when their types match.
    for (auto mode : transparent ? see_through : opaque) {
        if (supported & mode) return mode;
    }
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

uint32_t choose_image_count(const VkSurfaceCapabilitiesKHR& caps) {
    // One image above the minimum lowers the chance of waiting for the presentation engine. A
    // maximum of 0 means no limit: minimum 2 gives 3 with maximum 0 or 3, and 2 with maximum 2.
    uint32_t wanted = caps.minImageCount + 1;
    if (caps.maxImageCount != 0 && wanted >= caps.maxImageCount) return caps.maxImageCount;
    return wanted;
}

VkExtent2D choose_extent(const VkSurfaceCapabilitiesKHR& caps, uint32_t requested_width,
                         uint32_t requested_height) {
    // A width of UINT32_MAX means that the surface takes its size from the swapchain; any other
    // value is the size to use, including 0x0 for a minimised window.
    if (caps.currentExtent.width != UINT32_MAX) return caps.currentExtent;
    // std::clamp has undefined behaviour when the lower bound is above the upper one, so such a
    // report ends the program here.
    if (caps.minImageExtent.width > caps.maxImageExtent.width ||
        caps.minImageExtent.height > caps.maxImageExtent.height) {
        zuv_base::fatal("surface reports a minimum extent {}x{} above its maximum {}x{}",
                        caps.minImageExtent.width, caps.minImageExtent.height,
                        caps.maxImageExtent.width, caps.maxImageExtent.height);
    }
    return {std::clamp(requested_width, caps.minImageExtent.width, caps.maxImageExtent.width),
            std::clamp(requested_height, caps.minImageExtent.height, caps.maxImageExtent.height)};
}

// Builds the pool and both frame slots, then leaves the swapchain itself to recreate. The surface
// stays the caller's: destroy does not touch it.
Result<Swapchain> Swapchain::create(const Gfx& gfx, VkSurfaceKHR surface, uint32_t width,
                                    uint32_t height, bool vsync, bool transparent) {
    if (!gfx.surface_commands) return zuv_base::fail("Gfx has no surface support");
    auto formats = surface_formats(gfx, surface);
    if (!formats) return std::unexpected(std::move(formats.error()));
    if (formats->empty()) return zuv_base::fail("surface reports no formats");
    VkSurfaceFormatKHR chosen = choose_surface_format(*formats);

    Swapchain sc;
    sc.surface = surface;
    // Whatever was made so far goes again when a later step fails.
    auto failed = [&](Error e) -> Result<Swapchain> {
        gfx.vk.DeviceWaitIdle(gfx.device);
        sc.destroy(gfx);
        return std::unexpected(std::move(e));
    };
    auto pci = vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    pci.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pci.queueFamilyIndex = gfx.queue_family;
    if (VkResult r = gfx.vk.CreateCommandPool(gfx.device, &pci, nullptr, &sc.command_pool); r < 0) {
        // An output handle is not reliable after a failed call, so it is set to null and destroy
        // passes over it. The fence and semaphore below follow the same rule.
        sc.command_pool = VK_NULL_HANDLE;
        return failed(vk_error(r));
    }
    auto ai =
        vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    ai.commandPool = sc.command_pool;
    ai.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    // One buffer for each of the two frame slots.
    ai.commandBufferCount = 2;
    VkCommandBuffer buffers[2]{};
    if (VkResult r = gfx.vk.AllocateCommandBuffers(gfx.device, &ai, buffers); r < 0)
        return failed(vk_error(r));
    for (int i = 0; i < 2; ++i) {
        FrameSync& f = sc.frames[i];
        f.command_buffer = buffers[i];
        auto fci = vk_struct<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        // Starts signalled, so a wait before any submission would return at once.
        fci.flags = VK_FENCE_CREATE_SIGNALED_BIT;
        if (VkResult r = gfx.vk.CreateFence(gfx.device, &fci, nullptr, &f.in_flight); r < 0) {
            f.in_flight = VK_NULL_HANDLE;
            return failed(vk_error(r));
        }
        auto sci = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        if (VkResult r = gfx.vk.CreateSemaphore(gfx.device, &sci, nullptr, &f.image_available);
            r < 0) {
            f.image_available = VK_NULL_HANDLE;
            return failed(vk_error(r));
        }
    }
    sc.extent = {width, height};
    sc.requested_width = width;
    sc.requested_height = height;
    sc.frame_index = 0;
    sc.format = chosen.format;
    sc.vsync = vsync;
    sc.transparent = transparent;
    // recreate clears this only when it finishes. With a zero-sized surface it stays set, so
    // create succeeds without a swapchain and a later acquire builds one.
    sc.needs_recreate = true;
    if (auto r = sc.recreate(gfx, chosen.colorSpace); !r) return failed(std::move(r.error()));
    return sc;
}

// The device must be idle when an old swapchain exists, because its views and semaphores are
// destroyed here directly. acquire_next_image waits first, and create has nothing in use yet.
Result<void> Swapchain::recreate(const Gfx& gfx, VkColorSpaceKHR color_space) {
    if (!gfx.surface_commands)
        zuv_base::fatal("swapchain re-creation on a context without surfaces");
    if (!gfx.swapchain_commands) return zuv_base::fail("Gfx has no swapchain support");
    const SurfaceCommands& surf = *gfx.surface_commands;
    const SwapchainCommands& swc = *gfx.swapchain_commands;

    VkSurfaceCapabilitiesKHR caps{};
    ZUV_VK_TRY(surf.GetPhysicalDeviceSurfaceCapabilitiesKHR(gfx.physical_device, surface, &caps));
    VkExtent2D new_extent = choose_extent(caps, requested_width, requested_height);
    // Vulkan does not allow a swapchain with a zero extent. This is reported as success with
    // needs_recreate still set, which is how callers recognise it.
    if (new_extent.width == 0 || new_extent.height == 0) {
        needs_recreate = true;
        return {};
    }
    uint32_t count = 0;
    ZUV_VK_TRY(surf.GetPhysicalDeviceSurfacePresentModesKHR(gfx.physical_device, surface, &count,
                                                            nullptr));
    std::vector<VkPresentModeKHR> modes(count);
    ZUV_VK_TRY(surf.GetPhysicalDeviceSurfacePresentModesKHR(gfx.physical_device, surface, &count,
                                                            modes.data()));
    modes.resize(count);
    VkPresentModeKHR mode = choose_present_mode(vsync, modes);

    auto ci = vk_struct<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    ci.surface = surface;
    ci.minImageCount = choose_image_count(caps);
    ci.imageFormat = format;
    ci.imageColorSpace = color_space;
    ci.imageExtent = new_extent;
    ci.imageArrayLayers = 1;
    // Reading frames back (screenshots) needs transfer-source images; a
    // surface without them still presents.
    const bool readable = (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) != 0;
    ci.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (readable ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
    ci.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    ci.preTransform = caps.currentTransform;
    ci.compositeAlpha = choose_composite_alpha(transparent, caps.supportedCompositeAlpha);
    ci.presentMode = mode;
    ci.clipped = VK_TRUE;
    // Null on the first run; afterwards it lets the driver hand resources over from the swapchain
    // being replaced.
    ci.oldSwapchain = handle;
    VkSwapchainKHR created = VK_NULL_HANDLE;
    ZUV_VK_TRY(swc.CreateSwapchainKHR(gfx.device, &ci, nullptr, &created));

    // The old objects go only after the new swapchain exists, so a failed creation leaves handle,
    // views and semaphores in the members, where destroy finds them.
    release_retired(gfx);
    if (handle) swc.DestroySwapchainKHR(gfx.device, handle, nullptr);
    handle = created;
    extent = new_extent;
    // Tells whether the images can serve as a copy source, for code that reads frames back.
    transfer_source = readable;

    count = 0;
    ZUV_VK_TRY(swc.GetSwapchainImagesKHR(gfx.device, handle, &count, nullptr));
    std::vector<VkImage> new_images(count);
    ZUV_VK_TRY(swc.GetSwapchainImagesKHR(gfx.device, handle, &count, new_images.data()));
    new_images.resize(count);
    images = new_images;
    // images, views and render_finished run in parallel and are all indexed by the acquired image
    // index.
    for (VkImage image : images) {
        auto vci = vk_struct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
        vci.image = image;
        vci.viewType = VK_IMAGE_VIEW_TYPE_2D;
        vci.format = format;
        vci.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        VkImageView view = VK_NULL_HANDLE;
        ZUV_VK_TRY(gfx.vk.CreateImageView(gfx.device, &vci, nullptr, &view));
        // Stored before the semaphore is made, so that a failure there still leaves the view where
        // release_retired will destroy it.
        views.push_back(view);
        auto sci = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        VkSemaphore semaphore = VK_NULL_HANDLE;
        ZUV_VK_TRY(gfx.vk.CreateSemaphore(gfx.device, &sci, nullptr, &semaphore));
        // There is one per image rather than per slot because the slot's fence says nothing about
        // when presentation has finished waiting. Getting the same image from a later acquire does
        // show that its semaphore can be used again.
        render_finished.push_back(semaphore);
    }
    // Cleared last: both callers enter with it set, so an error on the way leaves it set and the
    // next acquire starts over.
    needs_recreate = false;
    zuv_base::log(zuv_base::LogLevel::Debug, kLog, "swapchain {}x{} {} {}", extent.width,
                  extent.height, format_name(format), present_mode_name(mode));
    return {};
}

// Gives an open command buffer whose target image is already in colour attachment layout. An empty
// optional is not an error: the surface has no area or went out of date, and the caller skips this
// frame.
Result<std::optional<SwapchainFrame>> Swapchain::acquire_next_image(const Gfx& gfx) {
    if (frame_index >= frames.size()) zuv_base::fatal("frame index {} out of range", frame_index);
    // A frame whose last acquire was never submitted still holds its image;
    // re-creating after an idle wait gives it back.
    if (frames[frame_index].stale) needs_recreate = true;
    if (needs_recreate) {
        gfx.vk.DeviceWaitIdle(gfx.device);
        auto formats = surface_formats(gfx, surface);
        if (!formats) return std::unexpected(std::move(formats.error()));
        // Only the format is stored, so its colour space is looked up again, with sRGB as the
        // default if the surface no longer lists that format.
        VkColorSpaceKHR color_space = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
        for (const auto& f : *formats) {
            if (f.format == format) {
                color_space = f.colorSpace;
                break;
            }
        }
        if (auto r = recreate(gfx, color_space); !r) return std::unexpected(std::move(r.error()));
        // Still set after a successful call means the surface has zero size.
        if (needs_recreate) return std::nullopt;
    }
    FrameSync& frame = frames[frame_index];
    if (frame.stale) {
        // The last acquire on this frame signalled the semaphore and nothing
        // waited on it; now that the device is idle a fresh one replaces it.
        auto sci = vk_struct<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
        VkSemaphore fresh = VK_NULL_HANDLE;
        // The new semaphore is made before the old one is destroyed, so a failure leaves the slot
        // with a valid handle and still marked stale.
        ZUV_VK_TRY(gfx.vk.CreateSemaphore(gfx.device, &sci, nullptr, &fresh));
        gfx.vk.DestroySemaphore(gfx.device, frame.image_available, nullptr);
        frame.image_available = fresh;
        frame.stale = false;
    }
    // Waiting is right only when a submission will signal the fence. Afterwards the GPU is done
    // with this slot's command buffer, and its ticket can be reported as finished.
    if (frame.armed) {
        ZUV_VK_TRY(gfx.vk.WaitForFences(gfx.device, 1, &frame.in_flight, VK_TRUE, UINT64_MAX));
        if (frame.ticket != 0) gfx.frame_finished(frame.ticket);
    }

    uint32_t image_index = 0;
    VkResult r = gfx.swapchain_commands->AcquireNextImageKHR(
        gfx.device, handle, UINT64_MAX, frame.image_available, VK_NULL_HANDLE, &image_index);
    // No image was acquired and the semaphore was not signalled, so the slot does not become
    // stale. Its fence has not been reset either, so another wait returns at once.
    if (r == VK_ERROR_OUT_OF_DATE_KHR) {
        needs_recreate = true;
        return std::nullopt;
    }
    if (r == VK_SUBOPTIMAL_KHR) {
        // The image is still usable, so this frame goes on and the rebuild waits for the next
        // acquire.
        needs_recreate = true;
    } else if (r != VK_SUCCESS) {
        return vk_fail(r);
    }
    // From here the semaphore is signalled; it counts as stale until a
    // submission waits on it.
    frame.stale = true;

    // Reset only now that an image is held; resetting before the acquire would leave an
    // unsignalled fence behind whenever the acquire gave no image.
    ZUV_VK_TRY(gfx.vk.ResetFences(gfx.device, 1, &frame.in_flight));
    // From here until the next submission nothing will signal the fence, and a wait without a
    // timeout would hang.
    frame.armed = false;
    // Resetting a single buffer is allowed because the pool was created with the
    // RESET_COMMAND_BUFFER flag.
    ZUV_VK_TRY(gfx.vk.ResetCommandBuffer(frame.command_buffer, 0));
    auto bi = vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    bi.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    ZUV_VK_TRY(gfx.vk.BeginCommandBuffer(frame.command_buffer, &bi));
    // Begun after the last step that can return an error, so each frame begun here reaches the
    // caller, and submit_and_present ends it.
    frame.ticket = gfx.begin_frame();
    // UNDEFINED as the old layout drops the previous contents, so the caller must clear or redraw
    // the whole image. The source stage equals the wait stage of the submission, which keeps the
    // transition behind the acquire semaphore.
    gfx.transition_image(frame.command_buffer, images[image_index], VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, 0,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    SwapchainFrame out;
    out.command_buffer = frame.command_buffer;
    out.frame_index = static_cast<uint32_t>(frame_index);
    out.image = images[image_index];
    out.view = views[image_index];
    out.extent = extent;
    out.image_index = image_index;
    out.format = format;
    return out;
}

// Takes the frame from the latest acquire with its command buffer still recording, and adds the
// change to present layout as the last command.
Result<void> Swapchain::submit_and_present(const Gfx& gfx, const SwapchainFrame& f) {
    FrameSync& frame = frames.at(f.frame_index);
    gfx.transition_image(f.command_buffer, f.image, VK_IMAGE_ASPECT_COLOR_BIT,
                         VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                         VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                         VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                         0);
    // A frame that fails before its submission went through leaves its fence
    // unsignalled and its image acquired: the next acquire must neither wait
    // on that fence nor reuse the semaphore, and re-creates the swapchain to
    // get the image back.
    auto not_submitted = [&](VkResult r) -> Result<void> {
        gfx.end_frame();
        needs_recreate = true;
        return vk_fail(r);
    };
    if (VkResult r = gfx.vk.EndCommandBuffer(f.command_buffer); r < 0) return not_submitted(r);

    // Earlier stages may run before the image is available; only colour output waits for it.
    VkPipelineStageFlags wait_stage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSemaphore signal = render_finished.at(f.image_index);
    auto si = vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    si.waitSemaphoreCount = 1;
    si.pWaitSemaphores = &frame.image_available;
    si.pWaitDstStageMask = &wait_stage;
    si.commandBufferCount = 1;
    si.pCommandBuffers = &f.command_buffer;
    si.signalSemaphoreCount = 1;
    si.pSignalSemaphores = &signal;
    if (VkResult r = gfx.vk.QueueSubmit(gfx.queue, 1, &si, frame.in_flight); r < 0)
        return not_submitted(r);
    // Ended once on either path: here after a successful submission, or in not_submitted.
    gfx.end_frame();
    // The fence now has a submission behind it and the acquire semaphore a waiter, so the slot can
    // go through a normal wait next time.
    frame.armed = true;
    frame.stale = false;

    auto pi = vk_struct<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    pi.waitSemaphoreCount = 1;
    pi.pWaitSemaphores = &signal;
    pi.swapchainCount = 1;
    pi.pSwapchains = &handle;
    pi.pImageIndices = &f.image_index;
    VkResult r = gfx.swapchain_commands->QueuePresentKHR(gfx.queue, &pi);
    if (r == VK_SUBOPTIMAL_KHR || r == VK_ERROR_OUT_OF_DATE_KHR) {
        // The submission itself went through, so the frame counts as done and only the swapchain
        // needs rebuilding.
        needs_recreate = true;
    } else if (r < 0) {
        return vk_fail(r);
    }
    // Reached only when the frame was submitted and presenting gave no other error. After a failed
    // submission the index stays, so the next acquire meets the same stale slot and recovers it.
    frame_index = frame_index == 0 ? 1 : 0;
    return {};
}

// Images belong to the swapchain and are only forgotten, while views and semaphores are destroyed.
// The GPU must no longer be using any of them.
void Swapchain::release_retired(const Gfx& gfx) {
    for (VkImageView view : views) gfx.vk.DestroyImageView(gfx.device, view, nullptr);
    for (VkSemaphore s : render_finished) gfx.vk.DestroySemaphore(gfx.device, s, nullptr);
    views.clear();
    render_finished.clear();
    images.clear();
}

// The device must be idle. Views go before the swapchain that owns their images, and the command
// buffers are freed together with their pool. Handles are nulled and slots reset, so a second call
// finds nothing to destroy, and create can use this to undo a partly built object.
void Swapchain::destroy(const Gfx& gfx) {
    release_retired(gfx);
    for (FrameSync& f : frames) {
        if (f.in_flight) gfx.vk.DestroyFence(gfx.device, f.in_flight, nullptr);
        if (f.image_available) gfx.vk.DestroySemaphore(gfx.device, f.image_available, nullptr);
        f = FrameSync{};
    }
    if (command_pool) gfx.vk.DestroyCommandPool(gfx.device, command_pool, nullptr);
    command_pool = VK_NULL_HANDLE;
    if (handle && gfx.swapchain_commands)
        gfx.swapchain_commands->DestroySwapchainKHR(gfx.device, handle, nullptr);
    handle = VK_NULL_HANDLE;
}

}  // namespace zuv_graphics
