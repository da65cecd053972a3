#pragma once
// The pictures of image files as the Preview, the import check and a
// placed SVG sprite take them, and the Preview's models: drawn (an SVG),
// decoded or read by a child process, the editor's own program in its
// renderer mode (`zuv_preview::run_picture_renderer`,
// `run_model_renderer`), started through the process layer, bounded in
// memory by the mode and in time here, so that a file that aborts the SVG
// renderer or a decoder, expands past any memory or runs for minutes is
// refused with a sentence while the editor goes on.

#include <chrono>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {

// The editor's first argument that starts the renderer mode; the
// extension follows it.
inline constexpr std::string_view kRenderPictureMode = "--render-picture";

// The renderer mode's first argument that asks for a model's preview; the
// project folder and the model's path follow it.
inline constexpr std::string_view kModelMode = "model";

// How long a picture may take to draw before its renderer is stopped.
inline constexpr std::chrono::milliseconds kPictureRenderLimit{10'000};

// The program that draws pictures: its arguments before the extension.
struct PictureRenderer {
    std::vector<std::string> command{};
    std::chrono::milliseconds limit = kPictureRenderLimit;
};

// Sets the renderer for the whole program, as it starts (the editor: its
// own program and `kRenderPictureMode`). A program without one refuses SVG
// files and decodes other images on the caller's thread.
void set_picture_renderer(PictureRenderer renderer);
PictureRenderer picture_renderer();

// The bytes' picture as `zuv_preview::svg_thumbnail` gives it, drawn by the
// renderer. A stop request ends the drawing.
zuv_base::Result<zuv_resource::Image> picture_thumbnail(std::span<const std::uint8_t> bytes,
                                                        std::string_view extension,
                                                        std::stop_token stop = {});
// A project's image file, refused past 64 MiB, as `picture_thumbnail`
// draws it by its extension.
zuv_base::Result<zuv_resource::Image> picture_thumbnail(
    const zuv_resource::ProjectResources& resources, std::string_view path,
    std::stop_token stop = {});

// A project's model file as `zuv_preview::model_thumbnail` previews it (the
// files it names read by the renderer too); a program without a renderer
// reads it on the caller's thread.
zuv_base::Result<zuv_preview::ModelPreview> model_preview(
    const zuv_resource::ProjectResources& resources, std::string_view path,
    std::stop_token stop = {});

}  // namespace zuv_editor
