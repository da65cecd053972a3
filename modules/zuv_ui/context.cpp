#include "zuv_ui/context.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <set>
#include <utility>

#include "zuv_base/fatal.hpp"
#include "zuv_ui/detail/imgui_bridge.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_ui {
namespace {

static_assert(sizeof(ImDrawVert) == sizeof(zuv_xui::UiVertex));
static_assert(offsetof(ImDrawVert, uv) == offsetof(zuv_xui::UiVertex, uv));
static_assert(offsetof(ImDrawVert, col) == offsetof(zuv_xui::UiVertex, color));
static_assert(sizeof(ImDrawIdx) == 2);

int slot_of(std::string_view name) {
    const auto slot = key_slot(name);
    if (!slot) zuv_base::fatal("`{}` is one of the facade's key names", name);
    return static_cast<int>(*slot);
}

// The buttons of PointerButton, and where each frame keeps which of them
// the window system counted as the second press of a double click.
constexpr std::size_t kButtons = 3;
Id second_press_key() {
    return child_id("zuv_ui", "second press");
}

// Whether a key's press is one the library, a field or the program acts
// on, rather than one that only types its character (which comes as text)
// or changes the modifiers: every key but letters, digits, punctuation and
// Space without Control, Alt or Super, and the modifiers themselves.
bool key_acts(std::string_view key, const Modifiers& mods) {
    if (key_is_modifier(key)) return false;
    if (mods.ctrl || mods.alt || mods.command || mods.super) return true;
    return !key_types_text(key);
}

// The most frames a handover of the keyboard may hold what is typed, so
// that a route whose field never comes holds nothing for long.
constexpr int kLongestHandover = 8;

int button_index(PointerButton b) {
    switch (b) {
        case PointerButton::primary:
            return 0;
        case PointerButton::secondary:
            return 1;
        case PointerButton::middle:
            return 2;
    }
    return 0;
}

// Whether a button pressed in this context is down.
bool button_down(const ImGuiIO& io) {
    return std::any_of(io.MouseDown, io.MouseDown + kButtons, [](bool down) { return down; });
}

// A press outside an open menu closes it before any widget is drawn, so
// that the press reaches what it lands on: the library would spend it on
// closing the menu, and the user's first click after it would do nothing.
// Only the menus opened by open_popup: a combo box's list closes as the
// library closes it. A press inside the menu or its submenus, on the
// button that opened it (the library closes it there without opening it
// again) or while a modal window is up is the library's.
void close_menus_under_press(const detail::MenuAnchor* anchor) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (anchor == nullptr || g.OpenPopupStack.Size == 0) return;
    if (g.OpenPopupStack[0].PopupId != anchor->popup) return;
    if (!ImGui::IsMouseClicked(ImGuiMouseButton_Left)) return;
    if (ImGui::GetTopMostPopupModal() != nullptr) return;
    ImGuiWindow* hovered = g.HoveredWindow;
    if (hovered && (hovered->RootWindow->Flags & ImGuiWindowFlags_Popup)) return;
    if (anchor->button.contains(detail::vec(g.IO.MousePos))) return;
    ImGui::ClosePopupsOverWindow(hovered, true);
}

}  // namespace

Context::Context() : Context(std::make_shared<Fonts>()) {
    owns_fonts_ = true;
}

Context::Context(std::shared_ptr<Fonts> fonts) : fonts_(std::move(fonts)), owns_fonts_(false) {
    if (!fonts_) zuv_base::fatal("a UI context shares fonts that exist");
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext(&fonts_->library_atlas());
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.SetClipboardTextFn = &Context::write_clipboard;
    io.GetClipboardTextFn = &Context::read_clipboard;
    io.ClipboardUserData = this;
    // Nothing is written beside the program: no layout file, no log.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigInputTextCursorBlink = false;
    const std::pair<ImGuiKey, std::string_view> keys[] = {
        {ImGuiKey_Tab, "Tab"},
        {ImGuiKey_LeftArrow, "Left"},
        {ImGuiKey_RightArrow, "Right"},
        {ImGuiKey_UpArrow, "Up"},
        {ImGuiKey_DownArrow, "Down"},
        {ImGuiKey_PageUp, "PageUp"},
        {ImGuiKey_PageDown, "PageDown"},
        {ImGuiKey_Home, "Home"},
        {ImGuiKey_End, "End"},
        {ImGuiKey_Insert, "Insert"},
        {ImGuiKey_Delete, "Delete"},
        {ImGuiKey_Backspace, "Backspace"},
        {ImGuiKey_Space, "Space"},
        {ImGuiKey_Enter, "Enter"},
        {ImGuiKey_Escape, "Escape"},
        {ImGuiKey_KeyPadEnter, "Enter"},
        {ImGuiKey_A, "A"},
        {ImGuiKey_C, "C"},
        {ImGuiKey_V, "V"},
        {ImGuiKey_X, "X"},
        {ImGuiKey_Y, "Y"},
        {ImGuiKey_Z, "Z"},
    };
    for (const auto& [key, name] : keys) io.KeyMap[key] = slot_of(name);
    ImGui::SetCurrentContext(previous);
}

Context::~Context() {
    ImGui::DestroyContext(imgui_);
}

const FontAtlasImage& Context::font_atlas() const {
    return fonts_->atlas();
}

void Context::apply_input(const FrameInput& input) {
    ImGuiIO& io = ImGui::GetIO();
    std::vector<InputEvent> events = std::move(held_over_);
    held_over_.clear();
    events.insert(events.end(), input.events.begin(), input.events.end());
    wheel_ = {};
    input_.events.clear();
    // The library sees one state of each button and key per frame, and a
    // text field applies a frame's characters before its keys and acts on
    // one key a frame; so the frame takes events only while they keep
    // their order there, and the rest wait for the next frame (asked for
    // at once): a second change of a button or a key, a move or a
    // leave after a press or a release, a character or a press after a
    // key the field acts on, a key or character after a press, and a
    // change of the held modifiers after what they apply to. While the
    // keyboard is on its way to a field, every key and character waits
    // until the field holds it. While it is elsewhere, no field can come,
    // and what the UI does not read passes.
    const bool elsewhere = static_cast<bool>(input.keyboard_elsewhere);
    if (elsewhere) handover_.reset();
    const bool handing_over = handover_.has_value();
    std::set<int> buttons_changed;
    std::set<int> keys_changed;
    bool typed = false;
    Modifiers held = applied_modifiers_;
    std::bitset<kButtons>& second_presses = memory<std::bitset<kButtons>>(second_press_key());
    second_presses.reset();
    bool deferring_all = false;
    const auto wait = [&](InputEvent& event) {
        deferring_all = true;
        held_over_.push_back(std::move(event));
    };
    for (InputEvent& event : events) {
        if (deferring_all) {
            held_over_.push_back(std::move(event));
            continue;
        }
        if (auto* e = std::get_if<PointerMoved>(&event)) {
            if (!buttons_changed.empty()) {
                // A move after a press of this frame belongs to the next
                // frame, or a quick tap would read as a drag.
                wait(event);
                continue;
            }
            pointer_ = e->position;
            leave_after_release_ = false;
        } else if (std::holds_alternative<PointerLeft>(event)) {
            // As a move: the frame's one position must stay the press's or
            // the release's, or the click lands nowhere.
            if (!buttons_changed.empty()) {
                wait(event);
                continue;
            }
            // A button pressed in this window holds the pointer for it until
            // the release, but the window system may say the pointer left
            // before the hold reports it outside: a drag would lose the
            // motion in between. The leave waits for the buttons to be up,
            // and the pointer reported meanwhile drops it.
            if (button_down(io)) {
                leave_after_release_ = true;
                continue;
            }
            pointer_.reset();
        } else if (auto* e = std::get_if<PointerPressed>(&event)) {
            const int b = button_index(e->button);
            // Typing of this frame goes to the field that has the keyboard
            // before the press moves it.
            if (typed || !buttons_changed.insert(b).second) {
                wait(event);
                continue;
            }
            io.MouseDown[b] = e->pressed;
            if (!e->pressed && leave_after_release_ && !button_down(io)) {
                leave_after_release_ = false;
                held_over_.emplace_back(PointerLeft{});
            }
            if (e->pressed && e->clicks >= 2) second_presses.set(static_cast<std::size_t>(b));
            if (e->pressed) {
                // A press may open or pick a field: what follows is its.
                begin_handover(imgui_->ActiveId);
                input_.events.push_back(std::move(event));
                deferring_all = true;
                continue;
            }
        } else if (auto* e = std::get_if<KeyEvent>(&event)) {
            if (handing_over) {
                wait(event);
                continue;
            }
            if (e->modifiers != held) {
                // A press or a release reads the modifiers held at it; a
                // character only Control, Alt and Super, which make the
                // library drop it.
                const bool typing_changed =
                    e->modifiers.ctrl != held.ctrl || e->modifiers.alt != held.alt ||
                    e->modifiers.command != held.command || e->modifiers.super != held.super;
                if (!buttons_changed.empty() || (typed && typing_changed)) {
                    wait(event);
                    continue;
                }
                held = e->modifiers;
            }
            const auto slot = key_slot(e->key);
            if (!slot) continue;
            const int k = static_cast<int>(*slot);
            if (elsewhere && !input.keyboard_elsewhere(*e)) {
                // Nothing in the UI counts these: a burst of them costs it
                // no frame, whatever their number.
                io.KeysDown[k] = e->pressed;
                input_.events.push_back(std::move(event));
                continue;
            }
            if (e->repeat) {
                // The library repeats a held key by its own clock.
                io.KeysDown[k] = e->pressed;
                input_.events.push_back(std::move(event));
                continue;
            }
            const bool acts = e->pressed && key_acts(e->key, e->modifiers);
            // A field that takes Tab as text puts it before the frame's
            // characters, so it waits for a frame of its own.
            const bool tab = e->pressed && e->key == "Tab";
            if (acts && (!buttons_changed.empty() || (tab && typed))) {
                wait(event);
                continue;
            }
            if (!keys_changed.insert(k).second) {
                // A key that only types: its character went on already, and
                // its own later change waits alone.
                if (acts || key_acts(e->key, e->modifiers)) {
                    wait(event);
                } else {
                    held_over_.push_back(std::move(event));
                }
                continue;
            }
            io.KeysDown[k] = e->pressed;
            input_.events.push_back(std::move(event));
            // A field acts on one key a frame, after the characters: all
            // that came after this key waits. Tab moves the keyboard to the
            // next field (unless the field holding it types the Tab). Any
            // other key hands the keyboard on only where its frame says a
            // field is coming (expect_field, a field's new ask): one that
            // opens nothing, as an arrow over the Scene View, holds what
            // follows for this frame only.
            if (acts) {
                deferring_all = true;
                if (tab && !ImGui::IsActiveIdUsingKey(ImGuiKey_Tab))
                    begin_handover(imgui_->ActiveId);
            }
            continue;
        } else if (auto* e = std::get_if<TextTyped>(&event)) {
            if (elsewhere) {
                input_.events.push_back(std::move(event));
                continue;
            }
            if (!buttons_changed.empty() || handing_over) {
                wait(event);
                continue;
            }
            io.AddInputCharactersUTF8(e->text.c_str());
            typed = true;
        } else if (auto* e = std::get_if<WheelScrolled>(&event)) {
            wheel_.x += e->delta.x;
            wheel_.y += e->delta.y;
        }
        input_.events.push_back(std::move(event));
    }
    // The modifiers of the frame's last event; the window system's state
    // at the end of the input, once no key event waits.
    const bool keys_wait = std::ranges::any_of(
        held_over_, [](const InputEvent& e) { return std::holds_alternative<KeyEvent>(e); });
    const Modifiers mods = keys_wait ? held : input.modifiers;
    applied_modifiers_ = mods;
    input_.modifiers = mods;
    // The library scrolls by lines; the program reports points.
    io.MouseWheel = wheel_.y / 20.0f;
    io.MouseWheelH = wheel_.x / 20.0f;
    io.MousePos = pointer_ ? detail::im(*pointer_) : ImVec2(-FLT_MAX, -FLT_MAX);
    io.KeyShift = mods.shift;
    io.KeyCtrl = mods.ctrl || mods.command;
    io.KeyAlt = mods.alt;
    io.KeySuper = mods.super;
    // No gamepad or keyboard navigation reaches the library.
    std::memset(io.NavInputs, 0, sizeof(io.NavInputs));
}

Ui Context::begin_frame(const FrameInput& input) {
    if (in_frame_) zuv_base::fatal("a UI frame ends before the next begins");
    ImGui::SetCurrentContext(imgui_);
    // A sharing context bakes only an atlas never built (see the header).
    if (owns_fonts_ || fonts_->atlas().version == 0) fonts_->rebuild_if_needed();
    input_ = input;
    ImGuiIO& io = ImGui::GetIO();
    io.FontDefault = fonts_->default_font();
    io.DisplaySize = detail::im(input.screen_size);
    io.DisplayFramebufferScale = ImVec2(input.pixels_per_point, input.pixels_per_point);
    io.DeltaTime = input.delta > 0 ? input.delta : 1.0f / 60.0f;
    // Whether a text field was active through the last frame, and so takes
    // this frame's typing.
    field_had_keyboard_ = imgui_->WantTextInputNextFrame == 1;
    active_at_start_ = imgui_->ActiveId;
    apply_input(input);
    marks_next_.clear();
    repaint_next_.reset();
    // Where the last press of each button was, before the library moves it
    // to a press of this frame.
    std::array<ImVec2, kButtons> last_press{};
    for (std::size_t b = 0; b < kButtons; ++b) last_press[b] = io.MouseClickedPos[b];
    ImGui::NewFrame();
    // The library times a double click by frames, so on slow frames the
    // second of two quick presses reads as a single click; the window
    // system's count, timed by the presses themselves, settles it. Its
    // count joins presses a window system's width apart, so the second
    // press must also land within the library's own distance of the first.
    if (const auto* second = find_memory<std::bitset<kButtons>>(second_press_key())) {
        const float reach = io.MouseDoubleClickMaxDist;
        for (std::size_t b = 0; b < kButtons; ++b) {
            const ImVec2 d(io.MousePos.x - last_press[b].x, io.MousePos.y - last_press[b].y);
            if ((*second)[b] && io.MouseClickedCount[b] == 1 &&
                d.x * d.x + d.y * d.y < reach * reach) {
                io.MouseClickedCount[b] = io.MouseClickedLastCount[b] = 2;
                io.MouseDoubleClicked[b] = true;
            }
        }
    }
    // A first press starts the list of the items it landed on, which a
    // second press must land on again to make their double click.
    detail::FirstPress& first = memory<detail::FirstPress>(detail::first_press_key());
    first.taking = io.MouseClicked[ImGuiMouseButton_Left] && io.MouseClickedCount[0] == 1;
    if (first.taking) first.items.clear();
    close_menus_under_press(find_memory<detail::MenuAnchor>(detail::menu_anchor_key()));
    forget_finished_tab();
    // After the library's new frame, which took the field as last frame's
    // active item: left now, the field reads as deactivated this frame.
    if (std::exchange(ending_edit_, false) && field_had_keyboard_) {
        ImGui::ClearActiveID();
        handover_.reset();
    }
    in_frame_ = true;
    ++frames_begun_;
    return Ui(*this);
}

// A Tab pressed where no field is active (after a checkbox, a slider or a
// button) looks for the first field of its window, and the library keeps
// that field after moving the keyboard there. Every later request for a
// field (a rename's, a new window's: SetKeyboardFocusHere) then resolves to
// that old field instead of its own, for the rest of the session, and what
// is typed for the one goes to the other. Once the library's new frame has
// applied the request, and no Tab of this frame is being looked up, the
// field it found goes with it.
void Context::forget_finished_tab() {
    ImGuiContext& g = *imgui_;
    const bool tab_under_way = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing);
    if (!tab_under_way) g.NavTabbingResultFirst.Clear();
}

std::vector<std::string> Context::dropped_files() const {
    std::vector<std::string> out;
    for (const InputEvent& e : input_.events) {
        if (auto* f = std::get_if<FileDropped>(&e)) out.push_back(f->path);
    }
    return out;
}

void Context::request_repaint_after(double seconds) {
    seconds = std::max(0.0, seconds);
    if (!repaint_next_ || seconds < *repaint_next_) repaint_next_ = seconds;
}

namespace {

void check_picture(std::string_view name, std::uint32_t width, std::uint32_t height,
                   const std::vector<std::uint8_t>& rgba) {
    if (name.empty()) zuv_base::fatal("a UI texture has a name");
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) {
        zuv_base::fatal("UI texture \"{}\" of {}x{} given {} bytes", name, width, height,
                        rgba.size());
    }
}

}  // namespace

TextureRef Context::register_texture(std::string_view name, std::uint32_t width,
                                     std::uint32_t height, std::vector<std::uint8_t> rgba) {
    if (const std::optional<TextureRef> known = find_texture(name)) return *known;
    check_picture(name, width, height, rgba);
    UserTexture entry{std::string(name), width, height, std::move(rgba)};
    const auto free = std::find_if(user_textures_.begin(), user_textures_.end(),
                                   [](const UserTexture& t) { return t.name.empty(); });
    if (free != user_textures_.end()) {
        *free = std::move(entry);
        return TextureRef::user_texture(static_cast<std::uint32_t>(free - user_textures_.begin()));
    }
    user_textures_.push_back(std::move(entry));
    return TextureRef::user_texture(static_cast<std::uint32_t>(user_textures_.size() - 1));
}

TextureRef Context::replace_texture(std::string_view name, std::uint32_t width,
                                    std::uint32_t height, std::vector<std::uint8_t> rgba) {
    const std::optional<TextureRef> known = find_texture(name);
    if (!known) return register_texture(name, width, height, std::move(rgba));
    check_picture(name, width, height, rgba);
    UserTexture& entry = user_textures_[known->user - 1];
    entry.width = width;
    entry.height = height;
    entry.pixels = std::move(rgba);
    return *known;
}

void Context::release_texture(std::string_view name) {
    const std::optional<TextureRef> known = find_texture(name);
    if (!known) return;
    UserTexture& entry = user_textures_[known->user - 1];
    entry.released = true;
    entry.pixels = {};
}

std::optional<TextureRef> Context::find_texture(std::string_view name) const {
    for (std::size_t i = 0; i < user_textures_.size(); ++i) {
        const UserTexture& t = user_textures_[i];
        if (!t.released && !t.name.empty() && t.name == name) {
            return TextureRef::user_texture(static_cast<std::uint32_t>(i));
        }
    }
    return std::nullopt;
}

void Context::set_clipboard(Clipboard clipboard) {
    clipboard_ = std::move(clipboard);
}

void Context::copy_text(std::string_view text) {
    if (clipboard_.write) {
        clipboard_.write(text);
    } else {
        own_clipboard_.assign(text);
    }
}

std::string Context::clipboard_text() const {
    return clipboard_.read ? clipboard_.read() : own_clipboard_;
}

void Context::write_clipboard(void* context, const char* text) {
    static_cast<Context*>(context)->copy_text(text != nullptr ? text : "");
}

const char* Context::read_clipboard(void* context) {
    auto* self = static_cast<Context*>(context);
    // The library reads the text before it asks again.
    self->clipboard_read_ = self->clipboard_text();
    return self->clipboard_read_.c_str();
}

void Context::mark(std::string_view id, Rect rect) {
    marks_next_[std::string(id)] = rect;
}

std::optional<Rect> Context::find_mark(std::string_view id) const {
    auto it = marks_.find(id);
    if (it == marks_.end()) return std::nullopt;
    return it->second;
}

const DrawData& Context::end_frame() {
    if (!in_frame_) zuv_base::fatal("a UI frame is ended only after it began");
    ImGui::SetCurrentContext(imgui_);
    ImGui::Render();
    copy_draw_data();
    // The library keeps the caret of the field being edited as its input
    // method position; a field asks for typing again every frame it edits.
    const ImGuiContext& g = *imgui_;
    if (g.WantTextInputNextFrame == 1 && g.PlatformImePos.x < FLT_MAX) {
        text_input_ =
            Rect::from_min_size({g.PlatformImePos.x, g.PlatformImePos.y}, {1.0f, g.FontSize});
    } else {
        text_input_.reset();
    }
    switch (ImGui::GetMouseCursor()) {
        case ImGuiMouseCursor_None:
            pointer_shape_ = PointerShape::hidden;
            break;
        case ImGuiMouseCursor_TextInput:
            pointer_shape_ = PointerShape::text;
            break;
        case ImGuiMouseCursor_ResizeAll:
            pointer_shape_ = PointerShape::move;
            break;
        case ImGuiMouseCursor_ResizeNS:
            pointer_shape_ = PointerShape::resize_vertical;
            break;
        case ImGuiMouseCursor_ResizeEW:
            pointer_shape_ = PointerShape::resize_horizontal;
            break;
        case ImGuiMouseCursor_ResizeNESW:
            pointer_shape_ = PointerShape::resize_antidiagonal;
            break;
        case ImGuiMouseCursor_ResizeNWSE:
            pointer_shape_ = PointerShape::resize_diagonal;
            break;
        case ImGuiMouseCursor_Hand:
            pointer_shape_ = PointerShape::hand;
            break;
        case ImGuiMouseCursor_NotAllowed:
            pointer_shape_ = PointerShape::not_allowed;
            break;
        default:
            pointer_shape_ = PointerShape::arrow;
            break;
    }
    marks_.swap(marks_next_);
    // A field that asks for the keyboard (one that appears with it, a
    // rename field opened by a click) gets it in the next frame and reads
    // typing only in the one after; what was typed meanwhile, with no
    // field to take it, would be dropped. It is handed on again, and the
    // next frame's typing waits with it. Only a new ask holds typing, so a
    // field asking every frame cannot hold it for ever.
    const bool asked_anew = keyboard_asked_ && !asked_last_frame_;
    if (asked_anew && !field_had_keyboard_) {
        std::vector<InputEvent> typed;
        for (const InputEvent& event : input_.events)
            if (std::holds_alternative<TextTyped>(event)) typed.push_back(event);
        held_over_.insert(held_over_.begin(), typed.begin(), typed.end());
    }
    settle_handover(asked_anew);
    asked_last_frame_ = std::exchange(keyboard_asked_, false);
    // Input kept for the next frame is handed on without waiting for more.
    if (!held_over_.empty()) repaint_next_ = 0.0;
    repaint_after_ = repaint_next_;
    in_frame_ = false;
    return draw_data_;
}

void Context::begin_handover(std::uint32_t from) {
    if (handover_) {
        handover_->frames = 0;
    } else {
        handover_ = Handover{.from = from};
    }
}

void Context::expect_field(bool only_for_it) {
    begin_handover(imgui_->ActiveId);
    if (only_for_it) handover_->only_for_field = true;
}

// At a frame's end: the handover ends once a field other than the one
// active as it began holds the keyboard (it reads typing from the next
// frame on), or once the route has had its frame and the next with no
// field asking and no move of the library's focus under way. Keys held
// for a field announced as theirs alone go with a handover no field took.
void Context::settle_handover(bool asked_anew) {
    if (asked_anew) begin_handover(active_at_start_);
    if (!handover_) return;
    ++handover_->frames;
    const ImGuiContext& g = *imgui_;
    const bool field_holds =
        g.WantTextInputNextFrame == 1 && g.ActiveId != handover_->from && !asked_anew;
    const bool focus_moving = g.NavMoveSubmitted || g.NavNextActivateId != 0;
    const bool may_open = asked_anew || focus_moving || handover_->frames < 2;
    if (field_holds || !may_open || handover_->frames >= kLongestHandover) {
        if (handover_->only_for_field && !field_holds) take_waiting_keys();
        handover_.reset();
    }
}

std::vector<InputEvent> Context::take_waiting_keys() {
    std::vector<InputEvent> keys;
    std::vector<InputEvent> rest;
    for (InputEvent& event : held_over_) {
        const KeyEvent* key = std::get_if<KeyEvent>(&event);
        const bool typing = (key && (key->pressed || !holds_key(key->key))) ||
                            std::holds_alternative<TextTyped>(event);
        (typing ? keys : rest).push_back(std::move(event));
    }
    held_over_ = std::move(rest);
    handover_.reset();
    return keys;
}

bool Context::holds_key(std::string_view key) const {
    const auto slot = key_slot(key);
    return slot && imgui_->IO.KeysDown[*slot];
}

void Context::copy_draw_data() {
    const ImDrawData* dd = ImGui::GetDrawData();
    draw_data_.lists.resize(dd ? static_cast<std::size_t>(dd->CmdListsCount) : 0);
    draw_data_.size = input_.screen_size;
    draw_data_.pixels_per_point = input_.pixels_per_point;
    for (std::size_t i = 0; i < draw_data_.lists.size(); ++i) {
        const ImDrawList& src = *dd->CmdLists[i];
        DrawList& out = draw_data_.lists[i];
        out.vertices.resize(static_cast<std::size_t>(src.VtxBuffer.Size));
        if (!out.vertices.empty()) {
            std::memcpy(static_cast<void*>(out.vertices.data()), src.VtxBuffer.Data,
                        out.vertices.size() * sizeof(ImDrawVert));
        }
        out.indices.assign(src.IdxBuffer.Data, src.IdxBuffer.Data + src.IdxBuffer.Size);
        out.commands.clear();
        for (const ImDrawCmd& cmd : src.CmdBuffer) {
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) continue;
            out.commands.push_back({
                .index_count = cmd.ElemCount,
                .first_index = cmd.IdxOffset,
                .vertex_offset = cmd.VtxOffset,
                .clip = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w},
                .texture = detail::decode(cmd.TextureId),
            });
        }
    }
}

}  // namespace zuv_ui
