#pragma once
// Asset previews: what the preview worker turns a project file into (a
// picture, a model's triangles, a waveform, a video's file, a text or the
// first bytes of a binary file), read within fixed limits so a huge file
// never stalls or floods the editor; the preview record's start on that
// worker, its script editing and saving; and opening and closing a preview
// in the main view. The worker runs one load and ends; everything else is
// main thread only.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_base/error.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_ui/context.hpp"

namespace zuv_editor::preview {

inline constexpr std::uint64_t kFontLimit = 33'554'432;   // 32 MiB
inline constexpr std::uint64_t kSoundLimit = 67'108'864;  // 64 MiB
inline constexpr std::uint64_t kTextLimit = 262'144;      // 256 KiB
inline constexpr std::size_t kBinaryBytes = 256;
inline constexpr std::uint32_t kImageSide = 2048;
inline constexpr std::size_t kWaveformPeaks = 256;

struct VideoFile {
    std::filesystem::path file;  // canonical
};
struct SoundWave {
    std::vector<float> peaks;  // at most 256
    float duration = 0;        // seconds
};
struct TextFile {
    std::string text;
    bool truncated = false;
    AssetPreview::Syntax syntax = AssetPreview::Syntax::plain;
};
struct BinaryFile {
    std::vector<std::uint8_t> bytes;  // at most 256
    bool more = false;
};

using AssetPreviewContent = std::variant<VideoFile, zuv_resource::Image, zuv_preview::ModelPreview,
                                         SoundWave, TextFile, BinaryFile>;

// How long Blender may take to convert a model for the preview.
inline constexpr std::chrono::milliseconds kBlenderPreviewLimit{60'000};

// Removes the folders that model conversions of an editor that died (a
// kill, a crash) left in the system's temporary folder; a conversion going
// on in another editor keeps its own. Returns how many went. Called as the
// editor starts.
std::size_t remove_stale_conversion_folders();

// The preview worker's body: the file by its lower-case extension. A stop
// request ends a conversion by Blender.
zuv_base::Result<AssetPreviewContent> load_asset_preview(
    const zuv_resource::ProjectResources& resources, std::string_view path,
    std::stop_token stop = {});

// A picture larger than 2048 pixels a side, fitted into 2048 × 2048 with
// its aspect kept (linear resampling); smaller ones as they are.
zuv_resource::Image fit_preview_image(zuv_resource::Image image);

// The font's sample: three lines on a 960 × 288 card.
zuv_base::Result<zuv_resource::Image> font_sample(std::span<const std::uint8_t> font);

// Text bytes read within the cap: a character cut at the cap dropped; a
// text when valid UTF-8 without NUL, else the first 256 bytes.
std::variant<TextFile, BinaryFile> classify_text(std::string bytes, bool truncated,
                                                 std::string_view extension);

// The rows of a hex dump, 16 bytes each: "0010   0a 1b ...".
std::vector<std::string> hex_dump_rows(std::span<const std::uint8_t> bytes);

}  // namespace zuv_editor::preview

namespace zuv_editor {

class VideoPreview;

// What a preview record owns beyond its text: the worker's channel while
// loading, then the content the view draws, the textures it uploaded
// (released with the record) and the video's running decoder.
struct PreviewData final : AssetPreview::Contents {
    using Answer = zuv_base::Result<preview::AssetPreviewContent>;

    PreviewData();
    PreviewData(const PreviewData&) = delete;
    PreviewData& operator=(const PreviewData&) = delete;
    ~PreviewData() override;

    std::optional<zuv_base::Channel<Answer>::Receiver> loading;
    std::shared_ptr<std::atomic<bool>> worker_done;  // set as the worker ends
    std::stop_source stop;                           // requested as the record goes
    // Image: the picture until uploaded; Video: the canonical file.
    std::optional<zuv_resource::Image> waiting_image;
    std::filesystem::path video_file;
    zuv_preview::ModelPreview mesh;
    preview::SoundWave sound;
    preview::BinaryFile binary;
    // The uploaded picture (or latest video frame), registered under a
    // name of this record's own.
    zuv_ui::Context* ui = nullptr;
    std::string texture_name;
    std::optional<zuv_ui::TextureRef> texture;
    std::array<std::uint32_t, 2> texture_size{};
    // Video.
    std::unique_ptr<VideoPreview> video;
    std::string video_status;

    // Uploads (or replaces) the record's texture.
    void upload(zuv_ui::Context& context, zuv_resource::Image image);
};

// The record's data; a record without any is a broken invariant.
PreviewData& preview_data(AssetPreview& preview);

// Loads `path` on a worker named "zuv-asset-preview": the record is
// Loading until the Preview view polls the result (or Error when no thread
// could start).
AssetPreview start_asset_preview(const zuv_resource::ProjectResources& resources,
                                 std::string_view path);
// The same with any loader (tests hand in one that fails or never answers),
// handed the stop request that closing the preview makes.
AssetPreview start_asset_preview_with(
    std::string_view path, std::function<zuv_base::Result<preview::AssetPreviewContent>()> load);
AssetPreview start_asset_preview_with(
    std::string_view path,
    std::function<zuv_base::Result<preview::AssetPreviewContent>(std::stop_token)> load);

// While Loading, takes the worker's answer without waiting: true when the
// record changed (the content, an error, or "The preview could not be
// loaded." when the worker ended without one).
bool poll_asset_preview(AssetPreview& preview);

// Enters or leaves edit mode of a ".x" text preview. Entering keeps the
// text for Cancel and is refused while the text is cut at 256 KiB (saving
// would write the cut text over the file); leaving restores it.
void set_script_editing(AssetPreview& preview, bool editing);
// Whether edit mode can be entered now.
bool can_edit_script(const AssetPreview& preview);
// A script tab opened on the script the Preview edits becomes its one
// editor: the tab takes the Preview's unsaved text (while it holds none of
// its own) and the Preview leaves edit mode. Run before each frame and
// before the open work is saved, so no save writes one editor's text over
// the other's.
void hand_preview_edit_to_tab(UiState& ui_state, EditorState& state);
// Shows the file in the main view's Preview (a Diagram file in the
// Diagram view); ends any earlier preview first, its edited script saved
// (save_script and the other ways out live with the views). When that
// save fails the earlier preview stays, editing, and the error shows.
void preview_asset(UiState& ui_state, EditorState& state, std::string_view path);

}  // namespace zuv_editor
