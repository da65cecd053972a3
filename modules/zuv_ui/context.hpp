#pragma once
// A UI context: one window's immediate-mode UI state, its fonts, the input
// of the frame being built and the memory panels keep between frames. A
// frame is begin_frame → draw with a Ui → end_frame, which returns the draw
// data for the painter. Main thread only.
//
// Memory: values of any type keyed by widget ids, kept for the context's
// life (open sections, scroll timers); marks: the screen rectangles
// `mark` stored during the last finished frame, found by their text ids.
//
// Fonts: a context made with another's fonts draws with them and their one
// atlas (the windows of one program). Only the context that made the fonts
// bakes what was asked for, at the start of its frame, so the atlas never
// changes between another window's frame and its painting; until then a
// sharing context draws new sizes from the nearest bake, scaled.

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zuv_ui/draw_data.hpp"
#include "zuv_ui/fonts.hpp"
#include "zuv_ui/input.hpp"
#include "zuv_ui/style.hpp"
#include "zuv_ui/types.hpp"

struct ImGuiContext;

namespace zuv_ui {

class Ui;

// The pointer's look the frame asks for: the library's own (a text beam
// over text fields, arrows over splitters) or one a widget chose.
enum class PointerShape : std::uint8_t {
    arrow,
    text,
    hand,
    move,
    resize_horizontal,
    resize_vertical,
    resize_diagonal,      // top left to bottom right
    resize_antidiagonal,  // bottom left to top right
    not_allowed,
    hidden,
};

class Context {
  public:
    Context();
    // A context drawing with `fonts` (another context's shared_fonts()).
    explicit Context(std::shared_ptr<Fonts> fonts);
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    // Starts a frame: bakes fonts asked for since the last frame, hands the
    // input to the library and returns the root Ui, covering the screen.
    Ui begin_frame(const FrameInput& input);
    // Ends the frame; the draw data stays valid until the next begin_frame.
    const DrawData& end_frame();
    // The last finished frame's draw data.
    const DrawData& draw_data() const { return draw_data_; }
    // How many frames the context has begun.
    std::uint64_t frame_count() const { return frames_begun_; }

    Fonts& fonts() { return *fonts_; }
    std::shared_ptr<Fonts> shared_fonts() const { return fonts_; }

    // The look: written over the library's defaults of its scheme; its
    // body text becomes the default font and its text styles are baked
    // before the next frame.
    void set_style(const Style& style);
    const Style& style() const { return style_; }
    const FontAtlasImage& font_atlas() const;

    // A picture drawn by reference (Ui::image): registered once under a
    // name, `rgba` as UserTexture describes it. A name registered before
    // keeps its first picture. Fatal when the pixels do not match the size
    // or the name is empty.
    TextureRef register_texture(std::string_view name, std::uint32_t width, std::uint32_t height,
                                std::vector<std::uint8_t> rgba);
    // A new picture under a name, its reference kept (a new name is
    // registered): the painter replaces the device texture before its next
    // frame and the old one goes after the frames that sample it.
    TextureRef replace_texture(std::string_view name, std::uint32_t width, std::uint32_t height,
                               std::vector<std::uint8_t> rgba);
    // Lets a picture go: its reference must not be drawn again. The
    // painter releases the device texture after the frames in flight; the
    // slot then serves a later registration. An unknown name is ignored.
    void release_texture(std::string_view name);
    std::optional<TextureRef> find_texture(std::string_view name) const;
    // By reference index (registration order, free slots reused); a
    // painter uploads the entries that hold pixels and empties them, and
    // frees the released ones.
    std::vector<UserTexture>& user_textures() { return user_textures_; }

    // The clipboard of text fields (Ctrl+C, Ctrl+X, Ctrl+V) and copy_text.
    // The context keeps its own text until the program joins it to the
    // system's clipboard with set_clipboard.
    struct Clipboard {
        std::function<std::string()> read;
        std::function<void(std::string_view)> write;
    };
    void set_clipboard(Clipboard clipboard);
    void copy_text(std::string_view text);
    std::string clipboard_text() const;

    // The frame's input (events in order), and its time: the events the
    // library was handed this frame, those kept from the last frame first;
    // later ones wait (see FrameInput), and the modifiers are those held
    // at the last of them.
    const FrameInput& input() const { return input_; }
    double time() const { return input_.time; }
    // The pointer, when it is over the window.
    std::optional<Vec2> pointer() const { return pointer_; }
    // The wheel movement of this frame, points.
    Vec2 wheel() const { return wheel_; }
    std::vector<std::string> dropped_files() const;

    // Where typed text goes while a text field has the keyboard: the
    // caret's line, points from the top left (one point wide, a line
    // high); none otherwise. Of the last finished frame; the program puts
    // the input method's window there.
    std::optional<Rect> text_input_area() const { return text_input_; }
    // The pointer's look the last finished frame asked for; the program
    // shows it while the pointer is over this context's window.
    PointerShape pointer_shape() const { return pointer_shape_; }

    // Asks for the next frame within `seconds` (0: at once); the smallest
    // request of a frame wins. Read with repaint_after after end_frame.
    void request_repaint_after(double seconds);
    std::optional<double> repaint_after() const { return repaint_after_; }

    // The value of type T under `id`, made with T's default on first use.
    template <typename T>
    T& memory(Id id) {
        std::any& slot = memory_[id];
        if (!slot.has_value() || slot.type() != typeid(T)) slot = T{};
        return *std::any_cast<T>(&slot);
    }
    template <typename T>
    const T* find_memory(Id id) const {
        auto it = memory_.find(id);
        return it == memory_.end() ? nullptr : std::any_cast<T>(&it->second);
    }
    void forget(Id id) { memory_.erase(id); }

    // Stores a widget's rectangle for this frame under its text id.
    void mark(std::string_view id, Rect rect);
    // A rectangle marked during the last finished frame.
    std::optional<Rect> find_mark(std::string_view id) const;
    const std::map<std::string, Rect, std::less<>>& marks() const { return marks_; }

    // The library's context, for the facade's own code only.
    ImGuiContext* library() const { return imgui_; }
    // Drag bookkeeping of the facade's responses.
    std::uint32_t& dragging_item() { return dragging_item_; }
    // A field asks for the keyboard this frame (the library gives it in a
    // later one): what is typed in between is kept for it.
    void note_keyboard_asked() { keyboard_asked_ = true; }

    // How many events came but wait for a later frame.
    std::size_t events_waiting() const { return held_over_.size(); }
    // Takes the keys and characters that wait (for the window of a dialog
    // that opened meanwhile, which they were typed for); pointer events
    // stay, and so does the release of a key this context holds down,
    // which would otherwise stay down here for good.
    std::vector<InputEvent> take_waiting_keys();
    // Whether the key is down as this context last applied its events.
    bool holds_key(std::string_view key) const;
    // What the user just did opens a field in a later frame (a new window
    // whose field takes the keyboard as it appears, a rename whose field
    // is drawn in the next pass): the keyboard's handover to it begins, or
    // holds on, as for a field's own ask. `only_for_it`: what is typed
    // meanwhile is that field's alone, so if the handover ends with no
    // field holding the keyboard the waiting keys and characters are
    // dropped, not handed to what reads them next (a BackSpace typed for a
    // new name must never delete the object).
    void expect_field(bool only_for_it = false);
    // The field that holds the keyboard ends its edit in the next frame, as
    // Return ends a one-line field's: it lets go of the keyboard with its
    // text as typed and sees itself left (Response::focus_lost), so what it
    // shows is applied (a close that must not drop it). Nothing when no
    // field holds the keyboard.
    void end_field_edit() { ending_edit_ = true; }
    // The font family of the innermost style scope ("" outside any).
    std::vector<std::string>& family_stack() { return family_stack_; }
    // The scale of the innermost zoom scope (1 outside any): text sizes
    // that styles name are drawn at it.
    float& zoom() { return zoom_; }

  private:
    void apply_input(const FrameInput& input);
    void begin_handover(std::uint32_t from);
    void settle_handover(bool asked_anew);
    void forget_finished_tab();
    void copy_draw_data();
    static void write_clipboard(void* context, const char* text);
    static const char* read_clipboard(void* context);

    // Before the library's context, which draws with its atlas.
    std::shared_ptr<Fonts> fonts_;
    bool owns_fonts_ = true;
    ImGuiContext* imgui_ = nullptr;
    FrameInput input_;
    std::vector<InputEvent> held_over_;  // events kept for the next frame
    Modifiers applied_modifiers_;        // held at the last event handed on
    bool field_had_keyboard_ = false;    // a text field held it as the frame began
    bool keyboard_asked_ = false;        // a field asked for it this frame
    bool asked_last_frame_ = false;      // ... and in the frame before
    // The keyboard on its way to a field. A press, a Tab, a field's new
    // ask or a route that says a field is coming (expect_field: a rename
    // key, a shortcut opening a dialog) may hand it to a field that takes
    // it only a frame or two later; until a field holds it, or until the
    // route has plainly opened none, every later key and character waits,
    // so none reaches another field or a shortcut in between. None while
    // the keyboard is elsewhere (FrameInput::keyboard_elsewhere). Counted
    // in frames, never in time.
    struct Handover {
        std::uint32_t from = 0;       // the item that was active as it began
        int frames = 0;               // frames ended since it began or was asked on
        bool only_for_field = false;  // its keys are dropped if no field comes
    };
    std::optional<Handover> handover_;
    bool ending_edit_ = false;           // end_field_edit asked for the next frame
    std::uint32_t active_at_start_ = 0;  // the library's active item as the frame began
    std::optional<Vec2> pointer_;
    bool leave_after_release_ = false;  // the pointer left while a button was down
    Vec2 wheel_{};
    std::optional<double> repaint_after_;
    std::optional<double> repaint_next_;
    std::optional<Rect> text_input_;
    PointerShape pointer_shape_ = PointerShape::arrow;
    std::unordered_map<Id, std::any> memory_;
    std::map<std::string, Rect, std::less<>> marks_;       // last finished frame
    std::map<std::string, Rect, std::less<>> marks_next_;  // this frame
    std::uint32_t dragging_item_ = 0;
    std::vector<std::string> family_stack_;
    float zoom_ = 1.0f;
    Style style_;
    std::vector<UserTexture> user_textures_;
    Clipboard clipboard_;
    std::string own_clipboard_;   // while no clipboard is joined
    std::string clipboard_read_;  // the text handed to the library last
    DrawData draw_data_;
    bool in_frame_ = false;
    std::uint64_t frames_begun_ = 0;
};

}  // namespace zuv_ui
