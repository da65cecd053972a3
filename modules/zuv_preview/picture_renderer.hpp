#pragma once
// The renderer's side of a picture drawn in a process of its own. A broken
// or hostile SVG can abort the SVG renderer (a panic in its text layout,
// which no caller can catch), take gigabytes (entity expansion) or run for
// minutes (deep <use>, chained filters), and an image decoder can meet
// what its limits did not foresee, so the editor draws and decodes no
// picture of the user's files in its own process: it starts its own
// program in the renderer mode, writes the file's bytes to that child's
// input and reads back the picture or the refusal. The mode bounds its own
// address space; the editor bounds its time and turns the child's end by a
// signal into a refusal of the file.

#include <cstdint>
#include <string>
#include <string_view>

#include "zuv_base/error.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_preview {

// How much more address space the renderer mode may map than the program
// held as the mode began: a 2048-pixel picture with a few filter layers
// fits many times over, an expanding document does not.
inline constexpr std::uint64_t kRendererMemory = std::uint64_t{1} << 30;  // 1 GiB

// The renderer mode, the whole life of the process it runs in: bounds the
// address space (and writes no core file), reads a file's bytes from the
// standard input (at most the image input limit), draws them as
// `svg_thumbnail` does for `extension`, writes `encode_picture_answer` of
// the result to the standard output and ends the process with 0; with 2
// when its memory cannot be bounded or the answer cannot be written.
[[noreturn]] void run_picture_renderer(std::string_view extension);

// The model mode, likewise: the preview of the model file at `path` of the
// project folder `root` (`model_thumbnail`, which reads the files the model
// names), written as `encode_model_answer`.
[[noreturn]] void run_model_renderer(std::string_view root, std::string_view path);

// The answer on the renderer's output: 'I', the width and height (u32,
// little-endian) and the RGBA pixels; or 'E' and the refusal's text.
std::string encode_picture_answer(const zuv_base::Result<zuv_resource::Image>& answer);
// The picture or the refusal an answer holds; one of any other shape (cut
// short, a size its pixels do not fill) is refused too.
zuv_base::Result<zuv_resource::Image> decode_picture_answer(std::string_view answer);

// A model's answer: 'M', the source triangles (u64, little-endian) and each
// kept triangle's colour and corners (13 f32); or 'E' and the refusal.
std::string encode_model_answer(const zuv_base::Result<ModelPreview>& answer);
// The model or the refusal an answer holds; one of any other shape, or
// without a triangle, is refused too.
zuv_base::Result<ModelPreview> decode_model_answer(std::string_view answer);

}  // namespace zuv_preview
