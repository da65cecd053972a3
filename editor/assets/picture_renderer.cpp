#include "zuv_editor_assets/picture_renderer.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "zuv_editor_platform/process.hpp"
#include "zuv_preview/picture_renderer.hpp"
#include "zuv_preview/thumbnails.hpp"

namespace zuv_editor {

namespace {

using zuv_base::Result;
using zuv_resource::Image;

struct RendererSetting {
    std::mutex lock;
    PictureRenderer renderer;
};

RendererSetting& setting() {
    // Never destroyed: a preview's worker may still draw as the program
    // ends.
    static RendererSetting* const held = new RendererSetting;
    return *held;
}

std::string duration_text(std::chrono::milliseconds limit) {
    if (limit.count() % 1000 != 0) return fmt::format("{} ms", limit.count());
    const auto seconds = limit.count() / 1000;
    return fmt::format("{} second{}", seconds, seconds == 1 ? "" : "s");
}

std::string signal_name(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    if (!abbreviation) return fmt::format("signal {}", signal);
    return fmt::format("SIG{}", abbreviation);
}

static_assert(zuv_preview::kRendererMemory == std::uint64_t{1} << 30,
              "the refusals state the renderer's memory");

// The words of the refusals: an SVG is drawn, another image decoded, a
// model read.
struct Words {
    std::string_view renderer;  // "The SVG renderer"
    std::string_view doing;     // "Drawing this SVG"
    std::string_view verb;      // "draw"
};

// The child's answer for these arguments after the renderer's command, fed
// `input`; its end without one is a refusal in `words`.
Result<std::string> run_child(const PictureRenderer& renderer, std::vector<std::string> arguments,
                              std::string input, std::stop_token stop, const Words& words) {
    ProcessOptions options{.arguments = renderer.command,
                           .input = Stdio::pipe,
                           .output = Stdio::pipe,
                           .errors = Stdio::null};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    // Its messages go nowhere, so a panic's backtrace would only be work:
    // reading the debug information of the whole editor, within its memory.
    options.environment.emplace_back("RUST_BACKTRACE", std::nullopt);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized build keeps its heap in address space it reserved as it
    // started, which the renderer's bound on its address space never sees;
    // the sanitizer's own limit on resident memory bounds it there.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string before = sanitizer && *sanitizer ? std::string(sanitizer) + ":" : "";
    options.environment.emplace_back(
        "ASAN_OPTIONS",
        fmt::format("{}hard_rss_limit_mb={}", before, zuv_preview::kRendererMemory >> 20));
#endif
    auto run = run_process(options, renderer.limit, stop, std::move(input));
    if (!run)
        return std::unexpected(
            std::move(run.error()).with_context("starting the picture renderer"));
    if (run->timed_out) {
        if (stop.stop_requested()) return zuv_base::fail("{} was stopped", words.doing);
        return zuv_base::fail("{} took longer than {}, so it was stopped", words.doing,
                              duration_text(renderer.limit));
    }
    const std::string why =
        fmt::format("the file is broken or needs more than 1 GiB of memory to {}", words.verb);
    if (run->status.signal != 0)
        return zuv_base::fail("{} ended by {} on this file: {}", words.renderer,
                              signal_name(run->status.signal), why);
    if (run->status.code != 0)
        return zuv_base::fail("{} ended with exit code {} on this file: {}", words.renderer,
                              run->status.code, why);
    return std::move(run->output);
}

}  // namespace

void set_picture_renderer(PictureRenderer renderer) {
    RendererSetting& held = setting();
    const std::lock_guard hold(held.lock);
    held.renderer = std::move(renderer);
}

PictureRenderer picture_renderer() {
    RendererSetting& held = setting();
    const std::lock_guard hold(held.lock);
    return held.renderer;
}

Result<Image> picture_thumbnail(std::span<const std::uint8_t> bytes, std::string_view extension,
                                std::stop_token stop) {
    const PictureRenderer renderer = picture_renderer();
    if (!renderer.command.empty()) {
        const Words words = extension == "svg"
                                ? Words{"The SVG renderer", "Drawing this SVG", "draw"}
                                : Words{"The image decoder", "Decoding this image", "decode"};
        auto answer =
            run_child(renderer, {std::string(extension)},
                      std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      std::move(stop), words);
        if (!answer) return std::unexpected(std::move(answer.error()));
        return zuv_preview::decode_picture_answer(*answer);
    }
    // The raster decoder's work is bounded by its own limits; the SVG
    // renderer's is not.
    if (extension == "svg")
        return zuv_base::fail(
            "SVG files are drawn by the editor's own renderer, which this program does not have");
    return zuv_preview::svg_thumbnail(bytes, extension);
}

Result<Image> picture_thumbnail(const zuv_resource::ProjectResources& resources,
                                std::string_view path, std::stop_token stop) {
    auto bytes = zuv_preview::read_image_file(resources, path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return picture_thumbnail(*bytes, zuv_preview::file_extension_lower(path), std::move(stop));
}

Result<zuv_preview::ModelPreview> model_preview(const zuv_resource::ProjectResources& resources,
                                                std::string_view path, std::stop_token stop) {
    const PictureRenderer renderer = picture_renderer();
    if (renderer.command.empty()) return zuv_preview::model_thumbnail(resources, path);
    auto answer =
        run_child(renderer, {std::string(kModelMode), resources.root().string(), std::string(path)},
                  {}, std::move(stop), Words{"The model reader", "Reading this model", "read"});
    if (!answer) return std::unexpected(std::move(answer.error()));
    return zuv_preview::decode_model_answer(*answer);
}

}  // namespace zuv_editor
