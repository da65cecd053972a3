#pragma once
// The Preview: the main view's body while an asset is previewed (the
// Preview tab). It polls the loading worker, then draws a caption and the
// asset: a spinner, a picture over a checkerboard, a model turned by
// dragging and drawn by a small software projector, a waveform, a video
// with Play and Stop, a text or script (editable in place), a hex dump, or
// an error line. Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "zuv_editor_assets/preview.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_preview/thumbnails.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The camera values a preview starts with and "Reset view" restores.
inline constexpr zuv_ui::Vec2 kPreviewOrbit{-0.6f, 0.3f};
inline constexpr float kPreviewZoom = 1.0f;

// Turns the model view by a drag of (dx, dy) points: 0.012 rad a point,
// the pitch kept within ±1.56 rad.
void orbit_model(zuv_ui::Vec2& orbit, zuv_ui::Vec2 drag);
// Zooms by a scroll of `scroll` points, within 0.3 to 5.
void zoom_model(float& zoom, float scroll);

// The model view's projector: every triangle turned by yaw then pitch,
// back faces dropped, shaded by one light, sorted far to near and written
// as one mesh. Its buffers are kept from frame to frame.
class ModelProjector {
  public:
    // `area` in screen points; the mesh is empty when nothing faces the
    // viewer.
    void project(std::span<const zuv_preview::PreviewTriangle> triangles, zuv_ui::Vec2 orbit,
                 float zoom, zuv_ui::Rect area);
    std::span<const zuv_xui::UiVertex> vertices() const { return vertices_; }
    std::span<const std::uint32_t> indices() const { return indices_; }

  private:
    struct Kept {
        std::array<zuv_ui::Vec2, 3> points;
        float depth;
        std::array<std::uint8_t, 4> colour;
    };
    std::vector<Kept> kept_;
    std::vector<Kept> scratch_;
    std::vector<zuv_xui::UiVertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

// The lines of the script editor's number column: "{:>4}" each.
std::size_t script_line_count(std::string_view text);

// Draws a picture fitted into the rest of the panel (at most twice its
// size) over a checkerboard.
void paint_image_preview(zuv_ui::Ui& ui, zuv_ui::TextureRef texture, zuv_ui::Vec2 size);

// The main view's body outside the scene: the Preview (and its empty
// state), polling a loading preview.
void preview_body(zuv_ui::Ui& ui, UiState& ui_state, EditorState& state, ModelProjector& projector);

// The tab strip's "Edit" toggle while a script is previewed (turning it
// off saves what was typed; a failed save keeps edit mode); disabled with
// its reason while the script is cut at 256 KiB. A script open in a script
// tab is not edited here: "Edit" shows its tab.
void script_tab(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The main view's body while a script tab is shown (EditorState's
// active_tab): the script in the preview's code editor with its check
// message under it, Save writing the tab and Cancel putting back its saved
// text; a script cut to its start shows read-only under the preview's
// notice.
void script_tab_body(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state);

// The shown script tab as the main window's "script_tab" panel.
class ScriptTabPanel final : public Panel {
  public:
    std::string_view title() const override { return "Script"; }
    std::string_view id() const override { return "script_tab"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        script_tab_body(ui, state, ui_state);
    }
};

// The Preview as the main window's "preview" panel.
class PreviewPanel final : public Panel {
  public:
    std::string_view title() const override { return "Preview"; }
    std::string_view id() const override { return "preview"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        preview_body(ui, ui_state, state, projector_);
    }

  private:
    ModelProjector projector_;
};

}  // namespace zuv_editor
