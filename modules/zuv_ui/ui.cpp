#include "zuv_ui/ui.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <numbers>
#include <utility>
#include <vector>

#include "zuv_ui/combo_width.hpp"
#include "zuv_ui/detail/imgui_bridge.hpp"

namespace zuv_ui {

using detail::im;
using detail::scoped_u32;
using detail::straight;
using detail::straight_u32;
using detail::vec;

namespace {

// The ids the library hashes: a visible caption may repeat, so every widget
// takes "caption##id" where the caller gives an id, else the caption.
std::string hidden_label(std::string_view id) {
    return "##" + std::string(id);
}

// Pushes the font and colour a style names, pops them when it goes.
class StyleScope {
  public:
    StyleScope(Context& ctx, const TextStyle& style) : ctx_(ctx) {
        if (!style.family.empty() || style.size > 0) {
            const std::string family =
                style.family.empty()
                    ? (ctx.family_stack().empty() ? std::string() : ctx.family_stack().back())
                    : std::string(style.family);
            // Inside a zoom scope named sizes are zoomed too, drawn from
            // the bakes there are (no bake per zoom step).
            const float zoom = ctx.zoom();
            const float size = style.size > 0 ? style.size * zoom : ImGui::GetFontSize();
            const Fonts::Choice choice = zoom == 1.0f ? ctx.fonts().choose(family, size)
                                                      : ctx.fonts().choose_existing(family, size);
            if (choice.font != nullptr) {
                font_ = choice.font;
                // A font appears at most once per scope level; the outer
                // scale comes back before the outer font is made current
                // again.
                previous_scale_ = font_->Scale;
                font_->Scale = choice.scale;
                ImGui::PushFont(font_);
                ctx.family_stack().push_back(family);
            }
        }
        if (style.color) {
            ImGui::PushStyleColor(ImGuiCol_Text, straight(*style.color));
            colour_ = true;
        }
    }
    ~StyleScope() {
        if (colour_) ImGui::PopStyleColor();
        if (font_ != nullptr) {
            font_->Scale = previous_scale_;
            ImGui::PopFont();
            ctx_.family_stack().pop_back();
        }
    }
    StyleScope(const StyleScope&) = delete;
    StyleScope& operator=(const StyleScope&) = delete;

  private:
    Context& ctx_;
    ImFont* font_ = nullptr;
    float previous_scale_ = 1.0f;
    bool colour_ = false;
};

std::string number_format(const NumberField& f) {
    std::string out;
    auto escaped = [&out](std::string_view s) {
        for (char c : s) {
            out += c;
            if (c == '%') out += '%';
        }
    };
    escaped(f.prefix);
    out += f.decimals < 0 ? std::string("%g") : "%." + std::to_string(f.decimals) + "f";
    escaped(f.suffix);
    return out;
}

// A menu hangs below the button that opened it, its left edge on the
// button's, as a combo box's list does: above the button only where the
// screen has no room below, and never over it. The library measures a
// popup in its first, hidden frame, which stands where the room below
// would put it, so that its items keep their place when it shows.
void hang_below(ImGuiID popup_id, const Rect& anchor) {
    char name[20];
    ImFormatString(name, IM_ARRAYSIZE(name), "##Popup_%08x", popup_id);
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    const ImRect avoid(im(anchor.min), im(anchor.max));
    if (window == nullptr || !window->WasActive) {
        ImGui::SetNextWindowPos(avoid.GetBL());
        return;
    }
    window->AutoPosLastDirection = ImGuiDir_Down;
    const ImVec2 at = ImGui::FindBestWindowPosForPopupEx(
        avoid.GetBL(), ImGui::CalcWindowNextAutoFitSize(window), &window->AutoPosLastDirection,
        ImGui::GetPopupAllowedExtentRect(window), avoid, ImGuiPopupPositionPolicy_ComboBox);
    ImGui::SetNextWindowPos(at);
}

// The next field's width: the one asked (or, for none, the library's item
// width), narrowed to the room left of the region's right edge so that a
// field never runs past the panel holding it. A row already out of room
// keeps the width asked rather than shrinking to nothing. Returns the
// width given.
float fit_next_item_width(float asked) {
    const float room = ImGui::GetContentRegionAvail().x;
    const float wanted = asked > 0 ? asked : ImGui::CalcItemWidth();
    constexpr float kLeast = 24.0f;
    const float width = room >= kLeast ? std::min(wanted, room) : wanted;
    ImGui::SetNextItemWidth(width);
    return width;
}

// A slider's value text, drawn where its knob leaves it whole. The library
// centres the text on the frame over the knob, which hides the digits the
// knob passes under ("1.600" at 40 % of the rail loses its "1"). So the
// library draws its text transparent and this draws it again: centred where
// that clears the knob, else centred in the wider room beside it. The knob
// is placed as the library places it: a rail 2 points in from either end,
// its grab the style's least size, or one unit's share of the rail for a
// range of whole numbers.
class SliderValue {
  public:
    explicit SliderValue(const std::string& label) : id_(ImGui::GetID(label.c_str())) {
        // While the value is typed the library's text field shows it.
        hidden_ = !ImGui::TempInputIsActive(id_);
        if (hidden_) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    }
    SliderValue(const SliderValue&) = delete;
    SliderValue& operator=(const SliderValue&) = delete;
    ~SliderValue() {
        if (hidden_) ImGui::PopStyleColor();
    }

    // After the slider: `text` its value as shown, `t` the knob's place on
    // the rail (0 to 1), `units` the range's whole numbers (0: not whole).
    void draw(const char* text, float t, double units) {
        if (!hidden_) return;
        ImGui::PopStyleColor();
        hidden_ = false;
        if (ImGui::TempInputIsActive(id_)) return;  // typing began this frame
        const ImGuiStyle& style = ImGui::GetStyle();
        const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
        constexpr float kRailInset = 2.0f;
        const float rail = frame.GetWidth() - kRailInset * 2.0f;
        float grab = style.GrabMinSize;
        if (units > 0) grab = std::max(static_cast<float>(rail / units), style.GrabMinSize);
        grab = std::min(grab, rail);
        const float place = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
        const float knob_left = frame.Min.x + kRailInset + place * (rail - grab);
        const float knob_right = knob_left + grab;

        const ImVec2 size = ImGui::CalcTextSize(text);
        constexpr float kKnobGap = 2.0f;
        float left = frame.Min.x + (frame.GetWidth() - size.x) * 0.5f;
        if (left + size.x > knob_left - kKnobGap && left < knob_right + kKnobGap) {
            const float room_start = frame.Min.x + style.FramePadding.x;
            const float before = knob_left - kKnobGap - room_start;
            const float after = frame.Max.x - style.FramePadding.x - (knob_right + kKnobGap);
            left = before >= after ? room_start + (before - size.x) * 0.5f
                                   : knob_right + kKnobGap + (after - size.x) * 0.5f;
        }
        const ImVec2 at(left, frame.Min.y + (frame.GetHeight() - size.y) * 0.5f);
        const ImVec4 clip(frame.Min.x, frame.Min.y, frame.Max.x, frame.Max.y);
        ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), ImGui::GetFontSize(), at,
                                            ImGui::GetColorU32(ImGuiCol_Text), text, nullptr, 0.0f,
                                            &clip);
    }

  private:
    ImGuiID id_;
    bool hidden_ = false;  // the library's text is drawn transparent
};

// The decimals a number field shows: those asked, fewer while the value's
// text is wider than the field's inside. The library places a too-wide
// value at the frame's very edge and cuts it, so "-56.777" in a narrow
// field would lose its sign to the border; "-56.8" shows whole.
int fitted_decimals(const NumberField& field, double value, float width) {
    NumberField shown = field;
    // The library centres the value in the whole frame, without its
    // padding; a few points either side keep it off the border.
    constexpr float kMargin = 3.0f;
    const float room = width - 2.0f * kMargin;
    char text[64];
    while (shown.decimals > 0) {
        std::snprintf(text, sizeof text, number_format(shown).c_str(), value);
        if (ImGui::CalcTextSize(text).x <= room) break;
        --shown.decimals;
    }
    return shown.decimals;
}

int resize_callback(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// Where a code field's lines start and how wide its widest line is, kept
// with the field and measured again only when its text, font or size
// changes, so a script of some megabytes is not walked line by line in
// every frame.
struct CodeLines {
    std::size_t hash = 0;
    std::size_t bytes = 0;
    const ImFont* font = nullptr;
    float font_size = 0;
    std::vector<std::size_t> starts{0};  // the byte each line starts at
    float widest = 0;

    template <typename WidthOf>
    void refresh(std::string_view text, const ImFont* face, float size, const WidthOf& width_of) {
        const std::size_t h = std::hash<std::string_view>{}(text);
        if (h == hash && text.size() == bytes && face == font && size == font_size) return;
        hash = h;
        bytes = text.size();
        font = face;
        font_size = size;
        starts.assign(1, 0);
        widest = 0;
        for (std::size_t at = 0;;) {
            const std::size_t end = std::min(text.find('\n', at), text.size());
            widest = std::max(widest, width_of(text.substr(at, end - at)));
            if (end == text.size()) break;
            at = end + 1;
            starts.push_back(at);
        }
    }
    std::size_t line_of(std::size_t byte) const {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), byte) -
                                        starts.begin()) -
               1;
    }
};

// For the one call of a field, the keyboard as if only the field's own
// undo (Ctrl+Z) or redo (Ctrl+Y) key went down in this frame: the library
// steps the history its own way, and none of the keys the user holds adds
// a second step or types.
class StepKeys {
  public:
    explicit StepKeys(CodeStep step) : io_(ImGui::GetIO()), step_(step) {
        if (step_ == CodeStep::none) return;
        std::copy(std::begin(io_.KeysDownDuration), std::end(io_.KeysDownDuration),
                  std::begin(durations_));
        std::fill(std::begin(io_.KeysDownDuration), std::end(io_.KeysDownDuration), -1.0f);
        io_.KeysDownDuration[io_.KeyMap[step_ == CodeStep::undo ? ImGuiKey_Z : ImGuiKey_Y]] = 0.0f;
        mods_ = {io_.KeyCtrl, io_.KeyShift, io_.KeyAlt, io_.KeySuper};
        merged_ = io_.KeyMods;
        const bool mac = io_.ConfigMacOSXBehaviors;
        io_.KeyCtrl = !mac;
        io_.KeyShift = false;
        io_.KeyAlt = false;
        io_.KeySuper = mac;
        io_.KeyMods = mac ? ImGuiKeyModFlags_Super : ImGuiKeyModFlags_Ctrl;
        characters_.swap(io_.InputQueueCharacters);
    }
    StepKeys(const StepKeys&) = delete;
    StepKeys& operator=(const StepKeys&) = delete;
    ~StepKeys() {
        if (step_ == CodeStep::none) return;
        std::copy(std::begin(durations_), std::end(durations_), std::begin(io_.KeysDownDuration));
        io_.KeyCtrl = mods_[0];
        io_.KeyShift = mods_[1];
        io_.KeyAlt = mods_[2];
        io_.KeySuper = mods_[3];
        io_.KeyMods = merged_;
        characters_.swap(io_.InputQueueCharacters);
    }

  private:
    ImGuiIO& io_;
    CodeStep step_;
    float durations_[IM_ARRAYSIZE(ImGuiIO::KeysDownDuration)]{};
    std::array<bool, 4> mods_{};
    ImGuiKeyModFlags merged_ = 0;
    ImVector<ImWchar> characters_;
};

// For the one call of a code field that holds the keyboard, Escape lets
// go of the keyboard and keeps the text: the library would put back the
// text the field had when it took the keyboard, dropping all typed since.
class EscapeKeepsText {
  public:
    explicit EscapeKeepsText(ImGuiID id) : io_(ImGui::GetIO()), slot_(io_.KeyMap[ImGuiKey_Escape]) {
        if (ImGui::GetActiveID() != id || !ImGui::IsKeyPressed(slot_, false)) return;
        pressed_ = true;
        duration_ = io_.KeysDownDuration[slot_];
        io_.KeysDownDuration[slot_] = -1.0f;
    }
    EscapeKeepsText(const EscapeKeepsText&) = delete;
    EscapeKeepsText& operator=(const EscapeKeepsText&) = delete;
    ~EscapeKeepsText() {
        if (!pressed_) return;
        io_.KeysDownDuration[slot_] = duration_;
        ImGui::ClearActiveID();
    }

  private:
    ImGuiIO& io_;
    int slot_;
    bool pressed_ = false;
    float duration_ = 0.0f;
};

// Before the field `id` is drawn: while it holds the keyboard the library
// edits its own copy of the text and puts that back every frame, over
// whatever the program wrote into the text meanwhile (another view of the
// file saved it). The program's text is the file's: the copy becomes it,
// the caret kept where it fits and the field's history, of the old text,
// dropped.
void take_outside_text(ImGuiID id, const std::string& text) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiInputTextState& state = g.InputTextState;
    if (g.ActiveId != id || state.ID != id || !state.TextAIsValid || state.TextA.Size == 0) return;
    if (std::strcmp(state.TextA.Data, text.c_str()) == 0) return;
    const int length = static_cast<int>(text.size());
    state.TextW.resize(length + 1);
    state.CurLenW =
        ImTextStrFromUtf8(state.TextW.Data, state.TextW.Size, text.data(), text.data() + length);
    state.TextA.resize(length + 1);
    std::memcpy(state.TextA.Data, text.c_str(), text.size() + 1);
    state.CurLenA = length;
    state.CursorClamp();
    state.Stb.undostate.undo_point = 0;
    state.Stb.undostate.undo_char_point = 0;
    state.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    state.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
}

// The editor's second redo chord, Ctrl+Shift+Z, pressed while the field
// `id` holds the keyboard: the library reads it only on macOS.
bool redo_chord_pressed(ImGuiID id) {
    const ImGuiIO& io = ImGui::GetIO();
    return ImGui::GetActiveID() == id && io.KeyCtrl && io.KeyShift && !io.KeyAlt &&
           ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Z], false);
}

}  // namespace

Response Ui::respond(bool clicked, bool changed) {
    ImGuiIO& io = ImGui::GetIO();
    Response r;
    r.clicked = clicked;
    r.changed = changed;
    r.item = ImGui::GetItemID();
    r.rect = {vec(ImGui::GetItemRectMin()), vec(ImGui::GetItemRectMax())};
    r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
    const bool hovered_live = ImGui::IsItemHovered();
    r.focus_lost = ImGui::IsItemDeactivated();
    r.active = ImGui::IsItemActive();
    r.secondary_clicked = hovered_live && ImGui::IsMouseReleased(ImGuiMouseButton_Right) &&
                          r.rect.contains(vec(io.MouseClickedPos[ImGuiMouseButton_Right]));
    // Two presses make an item's double click only when both landed on it.
    detail::FirstPress& first = context_->memory<detail::FirstPress>(detail::first_press_key());
    if (first.taking && hovered_live) first.items.push_back(r.item);
    r.double_clicked = hovered_live && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
                       std::ranges::find(first.items, r.item) != first.items.end();
    std::uint32_t& dragging = context_->dragging_item();
    const bool active = ImGui::IsItemActive();
    if (active && r.item != 0 && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        r.dragged = true;
        r.drag_delta = vec(io.MouseDelta);
        if (dragging != r.item) {
            r.drag_started = true;
            dragging = r.item;
        }
    } else if (!active && r.item != 0 && dragging == r.item) {
        r.drag_stopped = true;
        dragging = 0;
    }
    return r;
}

std::string_view Ui::display_text(std::string_view text) {
    return context_->fonts().for_display(text, scratch_);
}

float Ui::current_font_size() const {
    return ImGui::GetFontSize();
}

Vec2 Ui::frame_padding() const {
    return vec(ImGui::GetStyle().FramePadding);
}

Vec2 Ui::item_spacing() const {
    return vec(ImGui::GetStyle().ItemSpacing);
}

Vec2 Ui::measure(std::string_view text, const TextStyle& style) {
    StyleScope scope(*context_, style);
    const std::string_view shown = display_text(text);
    return vec(ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()));
}

float Ui::ascent(const TextStyle& style) {
    StyleScope scope(*context_, style);
    const ImFont* font = ImGui::GetFont();
    return font->Ascent * ImGui::GetFontSize() / font->FontSize;
}

// ---- text ----

Response Ui::label(std::string_view text, const TextStyle& style) {
    if (style.italic || style.code || style.underline) {
        const TextRun run{text, style};
        return this->text(std::span(&run, 1), -1);
    }
    StyleScope scope(*context_, style);
    const std::string_view shown = display_text(text);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    return respond(false, false);
}

Response Ui::text(std::span<const TextRun> runs, float wrap_width) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float wrap = wrap_width == 0  ? std::max(1.0f, ImGui::GetContentRegionAvail().x)
                       : wrap_width < 0 ? FLT_MAX
                                        : wrap_width;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImGuiStyle& gs = ImGui::GetStyle();
    float x = 0, y = 0, line_height = 0, widest = 0;
    for (const TextRun& run : runs) {
        StyleScope scope(*context_, run.style);
        ImFont* font = ImGui::GetFont();
        const float size = ImGui::GetFontSize();
        const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
        line_height = std::max(line_height, size);
        const std::string_view shown = display_text(run.text);
        std::size_t at = 0;
        while (at < shown.size()) {
            if (shown[at] == '\n') {
                widest = std::max(widest, x);
                y += line_height + gs.ItemSpacing.y * 0.5f;
                x = 0;
                line_height = size;
                ++at;
                continue;
            }
            // One word and the spaces after it.
            std::size_t end = at;
            while (end < shown.size() && shown[end] != ' ' && shown[end] != '\n') ++end;
            const std::size_t word_end = end;
            while (end < shown.size() && shown[end] == ' ') ++end;
            const char* b = shown.data() + at;
            const float word_w =
                font->CalcTextSizeA(size, FLT_MAX, 0, b, shown.data() + word_end).x;
            const float w = font->CalcTextSizeA(size, FLT_MAX, 0, b, shown.data() + end).x;
            if (x > 0 && x + word_w > wrap) {
                widest = std::max(widest, x);
                y += line_height + gs.ItemSpacing.y * 0.5f;
                x = 0;
                line_height = size;
            }
            const ImVec2 pos(origin.x + x, origin.y + y);
            if (run.style.code) {
                const Color32 bg = run.style.code_background.value_or(Color32{0, 0, 0, 0});
                const ImU32 fill = run.style.code_background ? scoped_u32(bg)
                                                             : ImGui::GetColorU32(ImGuiCol_FrameBg);
                dl->AddRectFilled(ImVec2(pos.x - 2, pos.y),
                                  ImVec2(pos.x + word_w + 2, pos.y + size), fill, 3.0f);
            }
            const int first = dl->VtxBuffer.Size;
            dl->AddText(font, size, pos, colour, b, shown.data() + end);
            if (run.style.italic) {
                // Oblique: shear about the baseline by a fifth.
                for (int v = first; v < dl->VtxBuffer.Size; ++v) {
                    ImDrawVert& vert = dl->VtxBuffer[v];
                    vert.pos.x += (pos.y + size - vert.pos.y) * 0.2f;
                }
            }
            if (run.style.underline) {
                dl->AddLine(ImVec2(pos.x, pos.y + size), ImVec2(pos.x + word_w, pos.y + size),
                            colour, 1.0f);
            }
            x += w;
            at = end;
        }
    }
    widest = std::max(widest, x);
    ImGui::Dummy(ImVec2(widest, y + line_height));
    return respond(false, false);
}

Response Ui::label_in(Vec2 box, std::string_view text, const TextStyle& style) {
    StyleScope scope(*context_, style);
    const std::string_view shown = display_text(text);
    const ImVec2 size = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(im(box));
    const Response r = respond(false, false);
    const ImVec2 at(pos.x + std::max(0.0f, (box.x - size.x) * 0.5f),
                    pos.y + std::max(0.0f, (box.y - size.y) * 0.5f));
    ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), shown.data(),
                                        shown.data() + shown.size());
    return r;
}

void Ui::draw_text(Vec2 position, std::string_view text, const TextStyle& style) {
    StyleScope scope(*context_, style);
    const std::string_view shown = display_text(text);
    ImGui::GetWindowDrawList()->AddText(im(position), ImGui::GetColorU32(ImGuiCol_Text),
                                        shown.data(), shown.data() + shown.size());
}

Response Ui::hyperlink(std::string_view text, const TextStyle& style) {
    TextStyle s = style;
    StyleScope scope(*context_, TextStyle{.family = s.family, .size = s.size});
    const std::string_view shown = display_text(text);
    const ImVec2 size = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const std::string id = "##link" + std::string(text);
    const bool clicked =
        ImGui::InvisibleButton(id.c_str(), ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    const bool hovered = ImGui::IsItemHovered();
    const ImU32 colour = s.color ? scoped_u32(*s.color) : ImGui::GetColorU32(ImGuiCol_ButtonActive);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(pos, colour, shown.data(), shown.data() + shown.size());
    if (hovered) {
        dl->AddLine(ImVec2(pos.x, pos.y + size.y), ImVec2(pos.x + size.x, pos.y + size.y), colour);
        show_pointer(PointerShape::hand);
    }
    return respond(clicked, false);
}

// ---- buttons and choices ----

Response Ui::button(std::string_view caption, const TextStyle& style) {
    return button(caption, style, ButtonLook{});
}

namespace {
// A button without a font of its own takes the style's button text.
TextStyle button_text(const Style& style, const TextStyle& asked) {
    TextStyle s = asked;
    if (s.family.empty() && s.size == 0) {
        s.family = style.fonts.button.family;
        s.size = style.fonts.button.size;
    }
    return s;
}
}  // namespace

Vec2 Ui::button_size(std::string_view caption, const TextStyle& style, const ButtonLook& look) {
    StyleScope scope(*context_, button_text(context_->style(), style));
    const std::string shown(display_text(caption));
    const ImVec2 natural = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    const ImVec2 pad = look.padding ? im(*look.padding) : ImGui::GetStyle().FramePadding;
    return {std::max(look.min_size.x, natural.x + pad.x * 2),
            std::max(look.min_size.y, natural.y + pad.y * 2)};
}

Response Ui::button(std::string_view caption, const TextStyle& style, const ButtonLook& look) {
    StyleScope scope(*context_, button_text(context_->style(), style));
    int colours = 0;
    auto colour = [&](ImGuiCol slot, const std::optional<Color32>& c) {
        if (c) {
            ImGui::PushStyleColor(slot, straight(*c));
            ++colours;
        }
    };
    colour(ImGuiCol_Button, look.frame ? look.fill : std::optional<Color32>(Color32{}));
    colour(ImGuiCol_ButtonHovered, look.hovered_fill ? look.hovered_fill : look.fill);
    colour(ImGuiCol_ButtonActive, look.active_fill ? look.active_fill : look.hovered_fill);
    colour(ImGuiCol_Text, look.text);
    int vars = 0;
    if (look.rounding) {
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, *look.rounding);
        ++vars;
    }
    if (look.padding) {
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, im(*look.padding));
        ++vars;
    }
    const std::string shown(display_text(caption));
    ImVec2 size = im(look.min_size);
    if (size.x > 0 || size.y > 0) {
        const ImVec2 natural = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
        const ImVec2 pad = ImGui::GetStyle().FramePadding;
        size.x = std::max(size.x, natural.x + pad.x * 2);
        size.y = std::max(size.y, natural.y + pad.y * 2);
    }
    const bool clicked = ImGui::Button(shown.c_str(), size);
    ImGui::PopStyleVar(vars);
    ImGui::PopStyleColor(colours);
    return respond(clicked, false);
}

Response Ui::checkbox(std::string_view caption, bool& value, const TextStyle& style) {
    StyleScope scope(*context_, style);
    const std::string shown(display_text(caption));
    const bool changed = ImGui::Checkbox(shown.c_str(), &value);
    return respond(changed, changed);
}

Response Ui::selectable(std::string_view caption, bool selected, const TextStyle& style) {
    StyleScope scope(*context_, style);
    const std::string shown(display_text(caption));
    const ImVec2 size = ImGui::CalcTextSize(shown.c_str(), nullptr, true);
    const bool clicked = ImGui::Selectable(shown.c_str(), selected, 0, size);
    return respond(clicked, false);
}

Response Ui::interact(std::string_view id, Vec2 size) {
    const std::string label = hidden_label(id);
    const bool clicked = ImGui::InvisibleButton(
        label.c_str(), ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)),
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
    const bool primary = clicked && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    return respond(primary, false);
}

Response Ui::splitter(std::string_view id, Rect bar, bool vertical, float& before, float& after,
                      float min_before, float min_after) {
    const ImGuiID item = ImGui::GetID(hidden_label(id).c_str());
    const ImRect bb(im(bar.min), im(bar.max));
    ImGui::SplitterBehavior(bb, item, vertical ? ImGuiAxis_X : ImGuiAxis_Y, &before, &after,
                            min_before, min_after, 2.0f);
    Response r = respond(false, false);
    // The library's own hover test of the item is blind to the extended
    // grab zone; the bar's rectangle decides.
    ImGuiIO& io = ImGui::GetIO();
    r.double_clicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left) &&
                       ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                       bb.Contains(io.MousePos);
    return r;
}

Response Ui::image(TextureRef texture, Vec2 size, Vec2 uv0, Vec2 uv1) {
    ImGui::Image(detail::encode(texture), im(size), im(uv0), im(uv1));
    return respond(false, false);
}

// ---- values ----

Response Ui::number_f64(std::string_view id, double& value, const NumberField& field) {
    const std::string label = hidden_label(id);
    const std::string format = number_format(field);
    // A stored value outside the range is clamped here only when the field
    // asks; that write is reported as a change so the caller records it.
    bool clamped = false;
    if (field.clamp_stored && std::isfinite(value)) {
        const double c = std::clamp(value, field.min, field.max);
        clamped = c != value;
        value = c;
    }
    double v = value;
    const float width = fit_next_item_width(field.width);
    const double lo = field.min, hi = field.max;
    // While the value is typed it keeps every decimal asked: the text
    // field scrolls.
    NumberField shown = field;
    if (field.decimals > 0 && !ImGui::TempInputIsActive(ImGui::GetID(label.c_str())))
        shown.decimals = fitted_decimals(field, v, width);
    const bool fitted = shown.decimals != field.decimals;
    // A drag in a fitted field moves by the decimals asked, not by those
    // shown.
    bool changed =
        ImGui::DragScalar(label.c_str(), ImGuiDataType_Double, &v, static_cast<float>(field.speed),
                          &lo, &hi, fitted ? number_format(shown).c_str() : format.c_str(),
                          fitted ? ImGuiSliderFlags_NoRoundToFormat : ImGuiSliderFlags_None);
    if (changed && fitted) {
        const double scale = std::pow(10.0, field.decimals);
        v = std::round(v * scale) / scale;
    }
    if (changed) {
        // Typed text may read as infinity or not-a-number: never stored.
        if (!std::isfinite(v)) {
            changed = false;
        } else {
            value = std::clamp(v, lo, hi);
        }
    }
    return respond(false, changed || clamped);
}

Response Ui::slider(std::string_view id, float& value, float min, float max, float width) {
    const std::string label = hidden_label(id);
    float v = value;
    fit_next_item_width(width > 0 ? width : context_->style().slider_width);
    constexpr const char* kFormat = "%.3f";
    SliderValue shown(label);
    const bool changed = ImGui::SliderFloat(label.c_str(), &v, min, max, kFormat);
    char text[64];
    std::snprintf(text, sizeof text, kFormat, static_cast<double>(v));
    shown.draw(text, max != min ? (v - min) / (max - min) : 0.0f, 0);
    if (changed && std::isfinite(v)) value = std::clamp(v, min, max);
    return respond(false, changed && std::isfinite(v));
}

Response Ui::text_edit(std::string_view id, std::string& text, float width, std::string_view hint) {
    const std::string label = hidden_label(id);
    fit_next_item_width(width);
    text.reserve(text.size() + 1);
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_AutoSelectAll;
    const StepKeys redo(redo_chord_pressed(ImGui::GetID(label.c_str())) ? CodeStep::redo
                                                                        : CodeStep::none);
    take_outside_text(ImGui::GetID(label.c_str()), text);
    bool changed;
    if (hint.empty()) {
        changed = ImGui::InputText(label.c_str(), text.data(), text.capacity() + 1, flags,
                                   resize_callback, &text);
    } else {
        const std::string h(hint);
        changed = ImGui::InputTextWithHint(label.c_str(), h.c_str(), text.data(),
                                           text.capacity() + 1, flags, resize_callback, &text);
    }
    return respond(false, changed);
}

Response Ui::masked_edit(std::string_view id, std::string& text, float width) {
    const std::string label = hidden_label(id);
    if (width > 0) ImGui::SetNextItemWidth(width);
    text.reserve(text.size() + 1);
    // Password fields also refuse copy and cut, so the secret never
    // reaches the clipboard.
    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize |
                                      ImGuiInputTextFlags_AutoSelectAll |
                                      ImGuiInputTextFlags_Password;
    const StepKeys redo(redo_chord_pressed(ImGui::GetID(label.c_str())) ? CodeStep::redo
                                                                        : CodeStep::none);
    const bool changed = ImGui::InputText(label.c_str(), text.data(), text.capacity() + 1, flags,
                                          resize_callback, &text);
    return respond(false, changed);
}

Response Ui::multiline_edit(std::string_view id, std::string& text, Vec2 size) {
    const std::string label = hidden_label(id);
    text.reserve(text.size() + 1);
    const bool changed =
        ImGui::InputTextMultiline(label.c_str(), text.data(), text.capacity() + 1, im(size),
                                  ImGuiInputTextFlags_CallbackResize, resize_callback, &text);
    return respond(false, changed);
}

Response Ui::text_view(std::string_view id, std::string_view text, Vec2 size, bool code) {
    const std::string label = hidden_label(id);
    const FontStyle& face = context_->style().fonts.monospace;
    StyleScope scope(*context_,
                     code ? TextStyle{.family = face.family, .size = face.size} : TextStyle{});
    // The library reads a terminated buffer it may not write: a copy kept
    // with the field, refreshed only when the text changes.
    std::string& shown =
        context_->memory<std::string>(child_id(ImGui::GetID(label.c_str()), "text"));
    const std::string_view display = display_text(text);
    if (shown != display) shown.assign(display);
    ImGui::InputTextMultiline(label.c_str(), shown.data(), shown.size() + 1, im(size),
                              ImGuiInputTextFlags_ReadOnly);
    return respond(false, false);
}

Response Ui::code_edit(std::string_view id, std::string& text, Vec2 size,
                       const CodeColouring& colouring, bool keyboard_on_appearing, CodeStep step) {
    const std::string label = hidden_label(id);
    const FontStyle& face = context_->style().fonts.monospace;
    StyleScope scope(*context_, {.family = face.family, .size = face.size});
    // The string's own terminator gives the field its one byte past the
    // text; reserving more would double a large script's buffer.
    constexpr ImGuiInputTextFlags kFlags =
        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_AllowTabInput;
    const ImGuiID field_id = ImGui::GetID(label.c_str());
    if (keyboard_on_appearing) {
        // The frame the field was last drawn in; the library counts from 1.
        int& drawn = context_->memory<int>(child_id(field_id, "drawn"));
        const int frame = ImGui::GetFrameCount();
        if (drawn == 0 || drawn + 1 != frame) {
            ImGui::SetKeyboardFocusHere(0);
            context_->note_keyboard_asked();
        }
        drawn = frame;
    }
    // A field without the keyboard takes it in this call, as a click would,
    // and steps in its next: the library reads no key in the frame that
    // gives it the keyboard. It keeps the field's history if no other field
    // was edited meanwhile.
    take_outside_text(field_id, text);
    CodeStep& pending = context_->memory<CodeStep>(child_id(field_id, "history_step"));
    CodeStep step_now = CodeStep::none;
    if (ImGui::GetActiveID() == field_id) {
        step_now = step != CodeStep::none ? step : std::exchange(pending, CodeStep::none);
        if (step_now == CodeStep::none && redo_chord_pressed(field_id)) step_now = CodeStep::redo;
    } else {
        pending = step;
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // A history kept for another text (the program put the saved one
        // back) would step the wrong letters, whether a step asks for it or
        // the user clicks back in and presses the undo key: the field
        // starts anew.
        ImGuiInputTextState& kept = g.InputTextState;
        if (kept.ID == field_id &&
            !(kept.TextAIsValid &&
              std::string_view(kept.TextA.Data, static_cast<std::size_t>(kept.CurLenA)) == text))
            kept.ID = 0;
        if (step != CodeStep::none) g.NavActivateInputId = field_id;
    }
    if (!colouring) {
        const StepKeys step_keys(step_now);
        bool changed = false;
        {
            const EscapeKeepsText escape(field_id);
            changed = ImGui::InputTextMultiline(label.c_str(), text.data(), text.capacity() + 1,
                                                im(size), kFlags, resize_callback, &text);
        }
        return respond(false, changed);
    }

    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    const ImVec2 pad = ImGui::GetStyle().FramePadding;
    const auto width_of = [&](std::string_view s) {
        return font->CalcTextSizeA(font_size, FLT_MAX, 0, s.data(), s.data() + s.size()).x;
    };
    CodeLines& layout = context_->memory<CodeLines>(child_id(field_id, "lines"));
    layout.refresh(text, font, font_size, width_of);
    // The painted runs and caret sit where the field would draw its text
    // unscrolled, so the field must never scroll: it takes its text's
    // whole size, with room for the caret after the widest line.
    const ImVec2 field(std::max(size.x, layout.widest + 2 * pad.x + font_size),
                       std::max(size.y, static_cast<float>(layout.starts.size()) * font_size +
                                            2 * pad.y + font_size));

    struct Caret {
        std::string* text;
        int cursor = -1;  // bytes; -1 while the field is not being edited
    } caret{&text};
    const auto callback = [](ImGuiInputTextCallbackData* data) {
        auto* c = static_cast<Caret*>(data->UserData);
        if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
            c->text->resize(static_cast<std::size_t>(data->BufTextLen));
            data->Buf = c->text->data();
        } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
            c->cursor = data->CursorPos;
        }
        return 0;
    };
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0, 0, 0, 0));
    bool changed = false;
    {
        const StepKeys step_keys(step_now);
        const EscapeKeepsText escape(field_id);
        changed = ImGui::InputTextMultiline(label.c_str(), text.data(), text.capacity() + 1, field,
                                            kFlags | ImGuiInputTextFlags_CallbackAlways, callback,
                                            &caret);
    }
    ImGui::PopStyleColor();
    Response r = respond(false, changed);
    if (changed) layout.refresh(text, font, font_size, width_of);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 origin(r.rect.min.x + pad.x, r.rect.min.y + pad.y);
    const ImU32 plain = ImGui::GetColorU32(ImGuiCol_Text);
    const std::string_view all = text;
    // Only the lines in view are coloured and painted, so a long script
    // costs a frame what its visible part does.
    const std::size_t line_count = layout.starts.size();
    const auto line_at = [&](float y) {
        const float line = std::floor((y - origin.y) / font_size);
        return static_cast<std::size_t>(std::clamp(line, 0.0f, static_cast<float>(line_count - 1)));
    };
    const std::size_t first = line_at(dl->GetClipRectMin().y);
    const std::size_t last = line_at(dl->GetClipRectMax().y);
    const std::size_t from = layout.starts[first];
    const std::size_t to = last + 1 < line_count ? layout.starts[last + 1] : all.size();
    const std::string_view shown = all.substr(from, to - from);
    const std::vector<CodeColour> runs = colouring(shown);
    std::size_t run = 0;
    float x = 0, y = static_cast<float>(first) * font_size;
    // Pieces split at line breaks and run edges.
    for (std::size_t at = 0; at < shown.size();) {
        if (shown[at] == '\n') {
            x = 0;
            y += font_size;
            ++at;
            continue;
        }
        const std::size_t line_end = std::min(shown.find('\n', at), shown.size());
        while (run < runs.size() && runs[run].end <= at) ++run;
        std::size_t end = line_end;
        ImU32 colour = plain;
        if (run < runs.size()) {
            if (runs[run].begin <= at) {
                end = std::min(end, runs[run].end);
                colour = detail::scoped_u32(runs[run].colour);
            } else {
                end = std::min(end, runs[run].begin);
            }
        }
        const std::string_view piece = shown.substr(at, end - at);
        dl->AddText(font, font_size, ImVec2(origin.x + x, origin.y + y), colour, piece.data(),
                    piece.data() + piece.size());
        x += width_of(piece);
        at = end;
    }

    if (caret.cursor >= 0) {
        const std::size_t cursor = std::min(static_cast<std::size_t>(caret.cursor), all.size());
        const std::size_t line = layout.line_of(cursor);
        const std::size_t line_start = layout.starts[line];
        const ImVec2 top(origin.x + width_of(all.substr(line_start, cursor - line_start)),
                         origin.y + static_cast<float>(line) * font_size);
        // The same blink as the library's own caret.
        const ImGuiInputTextState* state = ImGui::GetInputTextState(field_id);
        const bool blink_on = !ImGui::GetIO().ConfigInputTextCursorBlink || !state ||
                              state->CursorAnim <= 0 || std::fmod(state->CursorAnim, 1.2f) <= 0.8f;
        if (blink_on)
            dl->AddLine(ImVec2(top.x, top.y + 0.5f), ImVec2(top.x, top.y + font_size - 1.5f),
                        plain);
        // Keep the caret in the enclosing scroll area's view, but only when
        // it moved: a wheel scroll away from a resting caret stays.
        int& last = context_->memory<int>(child_id(field_id, "caret"));
        if (last != caret.cursor) {
            last = caret.cursor;
            const ImVec2 window = ImGui::GetWindowPos();
            const ImVec2 view(ImGui::GetWindowWidth(), ImGui::GetWindowHeight());
            const float local_y = top.y - window.y + ImGui::GetScrollY();
            const float local_x = top.x - window.x + ImGui::GetScrollX();
            const float margin = font_size;
            if (local_y - margin < ImGui::GetScrollY())
                ImGui::SetScrollY(std::max(0.0f, local_y - margin));
            else if (local_y + font_size + margin > ImGui::GetScrollY() + view.y)
                ImGui::SetScrollY(local_y + font_size + margin - view.y);
            if (local_x - margin < ImGui::GetScrollX())
                ImGui::SetScrollX(std::max(0.0f, local_x - margin));
            else if (local_x + margin > ImGui::GetScrollX() + view.x)
                ImGui::SetScrollX(local_x + margin - view.x);
        }
    } else {
        context_->memory<int>(child_id(field_id, "caret")) = -1;
    }
    return r;
}

Response Ui::slider_int(std::string_view id, int& value, int min, int max,
                        std::string_view suffix) {
    const std::string label = hidden_label(id);
    std::string format = "%d";
    for (char c : suffix) {
        format += c;
        if (c == '%') format += '%';
    }
    int v = std::clamp(value, std::min(min, max), std::max(min, max));
    fit_next_item_width(context_->style().slider_width);
    SliderValue shown(label);
    const bool changed =
        ImGui::SliderInt(label.c_str(), &v, min, max, format.c_str(), ImGuiSliderFlags_AlwaysClamp);
    char text[96];
    std::snprintf(text, sizeof text, format.c_str(), v);
    const double range = static_cast<double>(max) - static_cast<double>(min);
    shown.draw(text, range != 0 ? static_cast<float>((v - static_cast<double>(min)) / range) : 0.0f,
               std::abs(range) + 1.0);
    const bool really = changed && v != value;
    if (really) value = v;
    return respond(false, really);
}

Response Ui::progress_bar(float fraction, Vec2 size, std::string_view overlay,
                          std::optional<Color32> fill) {
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    if (fill) ImGui::PushStyleColor(ImGuiCol_PlotHistogram, straight(*fill));
    const std::string text(display_text(overlay));
    // An empty overlay draws no text: the library would print the percentage.
    ImGui::ProgressBar(f, ImVec2(size.x > 0 ? size.x : -FLT_MIN, size.y), text.c_str());
    if (fill) ImGui::PopStyleColor();
    return respond(false, false);
}

Response Ui::color_button(std::string_view id, std::array<std::uint8_t, 4>& rgba) {
    const std::string label = hidden_label(id);
    float f[4];
    for (int i = 0; i < 4; ++i) f[i] = rgba[static_cast<std::size_t>(i)] / 255.0f;
    const bool changed =
        ImGui::ColorEdit4(label.c_str(), f,
                          ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_AlphaBar |
                              ImGuiColorEditFlags_AlphaPreviewHalf | ImGuiColorEditFlags_Uint8);
    bool really = false;
    if (changed) {
        for (int i = 0; i < 4; ++i) {
            const auto byte =
                static_cast<std::uint8_t>(std::clamp(std::lround(f[i] * 255.0f), 0L, 255L));
            really = really || byte != rgba[static_cast<std::size_t>(i)];
            rgba[static_cast<std::size_t>(i)] = byte;
        }
    }
    return respond(false, really);
}

void Ui::focus_last_item() {
    ImGui::SetKeyboardFocusHere(-1);
    context_->note_keyboard_asked();
}

// ---- layout ----

void Ui::same_line(float spacing) {
    ImGui::SameLine(0, spacing);
}
void Ui::skip(float points) {
    ImGui::Dummy(ImVec2(points, 0));
    ImGui::SameLine(0, 0);
}
void Ui::space(float points) {
    ImGui::Dummy(ImVec2(points, points));
}
void Ui::separator() {
    ImGui::Separator();
}
void Ui::indent(float points) {
    ImGui::Indent(points);
}
bool Ui::text_input_focused() const {
    return ImGui::GetIO().WantTextInput;
}

bool Ui::clicked_with(PointerButton button) const {
    const ImGuiMouseButton b = button == PointerButton::primary     ? ImGuiMouseButton_Left
                               : button == PointerButton::secondary ? ImGuiMouseButton_Right
                                                                    : ImGuiMouseButton_Middle;
    const ImRect item(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    return ImGui::IsItemHovered() && ImGui::IsMouseReleased(b) &&
           item.Contains(ImGui::GetIO().MouseClickedPos[b]);
}

Vec2 Ui::available() const {
    return vec(ImGui::GetContentRegionAvail());
}
Vec2 Ui::cursor() const {
    return vec(ImGui::GetCursorScreenPos());
}
void Ui::set_cursor(Vec2 p) {
    ImGui::SetCursorScreenPos(im(p));
}

Rect Ui::last_rect() const {
    return {vec(ImGui::GetItemRectMin()), vec(ImGui::GetItemRectMax())};
}

bool Ui::last_item_visible() const {
    return ImGui::IsItemVisible();
}

Response Ui::horizontal(const std::function<void(Ui&)>& body) {
    ImGui::BeginGroup();
    body(*this);
    ImGui::EndGroup();
    return respond(false, false);
}

Response Ui::group(const std::function<void(Ui&)>& body) {
    ImGui::BeginGroup();
    body(*this);
    ImGui::EndGroup();
    return respond(false, false);
}

Response Ui::group_frame(const std::function<void(Ui&)>& body) {
    constexpr float kMargin = 6.0f;
    const Style& style = context_->style();
    ImGui::BeginGroup();
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + kMargin, start.y + kMargin));
    ImGui::BeginGroup();
    body(*this);
    ImGui::EndGroup();
    const ImVec2 inner = ImGui::GetItemRectMax();
    // The margin on the right and below belongs to the frame's group too.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(inner.x + kMargin - start.x, inner.y + kMargin - start.y));
    ImGui::EndGroup();
    const Rect frame{vec(ImGui::GetItemRectMin()), vec(ImGui::GetItemRectMax())};
    // Drawn after the body: without a fill nothing of it is covered.
    stroke_rect(frame, style.noninteractive.outline, style.widget_rounding,
                std::max(style.widget_stroke, 1.0f));
    return respond(false, false);
}

void Ui::dashed_line(Vec2 a, Vec2 b, Color32 color, float dash, float gap, float width) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0 || dash <= 0) return;
    const float ux = dx / length, uy = dy / length;
    const ImU32 c = scoped_u32(color);
    for (float t = 0; t < length; t += dash + gap) {
        const float e = std::min(length, t + dash);
        dl->AddLine(ImVec2(a.x + ux * t, a.y + uy * t), ImVec2(a.x + ux * e, a.y + uy * e), c,
                    width);
    }
}

void Ui::fill_rect(Rect r, Color32 color, float rounding) {
    ImGui::GetWindowDrawList()->AddRectFilled(im(r.min), im(r.max), scoped_u32(color), rounding);
}

void Ui::stroke_rect(Rect r, Color32 color, float rounding, float width) {
    ImGui::GetWindowDrawList()->AddRect(im(r.min), im(r.max), scoped_u32(color), rounding, 0,
                                        width);
}

void Ui::line(Vec2 a, Vec2 b, Color32 color, float width) {
    ImGui::GetWindowDrawList()->AddLine(im(a), im(b), scoped_u32(color), width);
}

Response Ui::spinner(float size, std::optional<Color32> color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(size, size));
    const float radius = size * 0.5f - 1.5f;
    const ImVec2 centre(pos.x + size * 0.5f, pos.y + size * 0.5f);
    const auto t = static_cast<float>(context_->time());
    const float start = t * 4.0f;
    const float pi = std::numbers::pi_v<float>;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PathArcTo(centre, radius, start, start + pi * 1.5f, 24);
    dl->PathStroke(color ? scoped_u32(*color) : ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
    // It turns: the next frame is wanted as soon as possible.
    context_->request_repaint_after(0);
    return respond(false, false);
}

void Ui::mesh(std::span<const zuv_xui::UiVertex> vertices, std::span<const std::uint32_t> indices,
              TextureRef texture) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushTextureID(detail::encode(texture));
    // Each chunk names fewer than 65,536 vertices, so its 16-bit indices
    // reach all of them; the list starts a new vertex offset when needed.
    constexpr std::size_t kChunk = 65532;
    std::vector<std::int32_t> local(vertices.size(), -1);
    std::vector<std::uint32_t> used;  // chunk-local index -> source vertex
    std::vector<std::uint16_t> chunk_indices;
    // On the font atlas a mesh is solid colour: every vertex samples the
    // atlas's white texel.
    const bool solid = texture == TextureRef::font_atlas();
    const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
    auto flush = [&] {
        if (chunk_indices.empty()) return;
        dl->PrimReserve(static_cast<int>(chunk_indices.size()), static_cast<int>(used.size()));
        const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
        for (std::uint32_t source : used) {
            const zuv_xui::UiVertex& v = vertices[source];
            const Color32 c{v.color[0], v.color[1], v.color[2], v.color[3]};
            dl->_VtxWritePtr->pos = ImVec2(v.position[0], v.position[1]);
            dl->_VtxWritePtr->uv = solid ? white : ImVec2(v.uv[0], v.uv[1]);
            dl->_VtxWritePtr->col = straight_u32(c);
            ++dl->_VtxWritePtr;
            local[source] = -1;
        }
        for (std::uint16_t i : chunk_indices)
            *dl->_IdxWritePtr++ = static_cast<ImDrawIdx>(base + i);
        dl->_VtxCurrentIdx += static_cast<unsigned>(used.size());
        used.clear();
        chunk_indices.clear();
    };
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t tri[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) {
            continue;  // a triangle naming a vertex the mesh lacks
        }
        if (used.size() + 3 > kChunk) flush();
        for (std::uint32_t v : tri) {
            if (local[v] < 0) {
                local[v] = static_cast<std::int32_t>(used.size());
                used.push_back(v);
            }
            chunk_indices.push_back(static_cast<std::uint16_t>(local[v]));
        }
    }
    flush();
    dl->PopTextureID();
}

// ---- windows and areas ----

void Ui::window(std::string_view title, const WindowOptions& o,
                const std::function<void(Ui&)>& body) {
    if (o.position) ImGui::SetNextWindowPos(im(*o.position));
    if (o.size && !o.auto_size) ImGui::SetNextWindowSize(im(*o.size));
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (o.auto_size) flags |= ImGuiWindowFlags_AlwaysAutoResize;
    if (!o.title_bar) flags |= ImGuiWindowFlags_NoTitleBar;
    if (!o.background) flags |= ImGuiWindowFlags_NoBackground;
    if (!o.scroll_bars) flags |= ImGuiWindowFlags_NoScrollbar;
    if (!o.resizable) flags |= ImGuiWindowFlags_NoResize;
    if (!o.movable) flags |= ImGuiWindowFlags_NoMove;
    if (o.stay_behind) flags |= ImGuiWindowFlags_NoBringToFrontOnFocus;
    if (!o.focus_on_appearing) flags |= ImGuiWindowFlags_NoFocusOnAppearing;
    const std::string t(title);
    // The margin is the window's alone: its child windows and popups keep
    // the style's.
    int vars = 0;
    int colors = 0;
    if (o.padding) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(*o.padding, *o.padding));
        ++vars;
    }
    if (o.rounding) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, *o.rounding);
        ++vars;
    }
    if (o.stroke) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, *o.stroke);
        ++vars;
    }
    if (o.fill) {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, detail::straight(*o.fill));
        ++colors;
    }
    if (o.stroke_color) {
        ImGui::PushStyleColor(ImGuiCol_Border, detail::straight(*o.stroke_color));
        ++colors;
    }
    const bool shown = ImGui::Begin(t.c_str(), nullptr, flags);
    // Not focused, but still drawn above the windows that were there.
    if (!o.focus_on_appearing && ImGui::IsWindowAppearing())
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::PopStyleColor(colors);
    ImGui::PopStyleVar(vars);
    if (shown) body(*this);
    ImGui::End();
}

Response Ui::scroll_area(std::string_view id, float max_height, bool show_bars,
                         const std::function<void(Ui&)>& body) {
    const std::string label = hidden_label(id);
    float& content = context_->memory<float>(child_id(ImGui::GetID(label.c_str()), "content"));
    const float height = content > 0 ? std::min(max_height, content) : max_height;
    ImGuiWindowFlags flags = show_bars ? 0 : ImGuiWindowFlags_NoScrollbar;
    ImGui::BeginChild(label.c_str(), ImVec2(0, height), false, flags);
    const float top = ImGui::GetCursorPosY();
    body(*this);
    content = ImGui::GetCursorPosY() - top;
    ImGui::EndChild();
    return respond(false, false);
}

Response Ui::sticky_scroll_area(std::string_view id, Vec2 size,
                                const std::function<void(Ui&)>& body) {
    const std::string label = hidden_label(id);
    ImGui::BeginChild(label.c_str(), im(size), false);
    // The scroll position already holds this frame's wheel; the extent is
    // last frame's. At the end then, the end is kept in view.
    const bool at_end = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 0.5f;
    body(*this);
    if (at_end) ImGui::SetScrollHereY(1.0f);
    ImGui::EndChild();
    return respond(false, false);
}

void Ui::clipped_rows(std::size_t count, const std::function<void(Ui&, std::size_t)>& row,
                      std::optional<std::size_t> revealed) {
    const int rows = static_cast<int>(std::min<std::size_t>(count, INT_MAX));
    ImGuiListClipper clipper;
    clipper.Begin(rows);
    if (revealed && *revealed < static_cast<std::size_t>(rows)) {
        const int at = static_cast<int>(*revealed);
        clipper.ForceDisplayRangeByIndices(at, at + 1);
    }
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const float top = ImGui::GetCursorScreenPos().y;
            row(*this, static_cast<std::size_t>(i));
            if (static_cast<std::size_t>(i) != revealed) continue;
            const ImDrawList* dl = ImGui::GetWindowDrawList();
            const float bottom = ImGui::GetItemRectMax().y;
            if (top < dl->GetClipRectMin().y || bottom > dl->GetClipRectMax().y)
                ImGui::SetScrollHereY(0.5f);
        }
    }
}

Response Ui::child(std::string_view id, Vec2 size, bool border,
                   const std::function<void(Ui&)>& body) {
    const std::string label = hidden_label(id);
    ImGui::BeginChild(label.c_str(), im(size), border);
    body(*this);
    ImGui::EndChild();
    return respond(false, false);
}

bool Ui::collapsing(std::string_view id, std::string_view title, bool default_open,
                    const std::function<void(Ui&)>& body) {
    const std::string label = std::string(display_text(title)) + hidden_label(id);
    ImGui::SetNextItemOpen(default_open, ImGuiCond_Once);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    if (open) {
        ImGui::Indent();
        body(*this);
        ImGui::Unindent();
    }
    return open;
}

// ---- popups ----

void Ui::hover_text(const Response& response, std::string_view text) {
    if (!response.hovered) return;
    ImGui::BeginTooltip();
    tooltip_text(text);
    ImGui::EndTooltip();
}

void Ui::tooltip_text(std::string_view text) {
    constexpr float kWrapSizes = 30.0f;
    constexpr int kLines = 16;
    const std::string out = wrapped_lines(text, ImGui::GetFontSize() * kWrapSizes, kLines);
    ImGui::TextUnformatted(out.data(), out.data() + out.size());
}

std::string Ui::wrapped_lines(std::string_view text, float wrap, int lines_at_most) {
    // More than the lines hold of the narrowest glyphs (a quarter of the
    // font's size) in the longest characters (four bytes): the rest of a
    // longer text is never mapped or measured.
    const float glyphs_a_line = std::max(wrap / std::max(ImGui::GetFontSize() * 0.25f, 1.0f), 1.0f);
    const std::size_t looked_at_most = static_cast<std::size_t>(glyphs_a_line) *
                                       static_cast<std::size_t>(std::max(lines_at_most, 1)) * 4;
    std::size_t looked_at = std::min(text.size(), looked_at_most);
    while (looked_at < text.size() && (static_cast<unsigned char>(text[looked_at]) & 0xC0) == 0x80)
        --looked_at;
    const std::string shown(display_text(text.substr(0, looked_at)));
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const char* s = shown.data();
    const char* const end = s + shown.size();
    std::string out;
    std::size_t last_line = 0;
    for (int lines = 0; s < end && lines < lines_at_most; ++lines) {
        const char* line_end = static_cast<const char*>(std::memchr(s, '\n', end - s));
        if (!line_end) line_end = end;
        const char* at = font->CalcWordWrapPositionA(size / font->FontSize, s, line_end, wrap);
        // Too narrow for one glyph: it stands alone on its line.
        if (at == s && s < line_end) {
            at = s + 1;
            while (at < line_end && (static_cast<unsigned char>(*at) & 0xC0) == 0x80) ++at;
        }
        if (lines > 0) out += '\n';
        last_line = out.size();
        out.append(s, at);
        s = at;
        // As the library wraps: the blanks at a break, then one line break.
        while (s < line_end && (*s == ' ' || *s == '\t')) ++s;
        if (s < end && *s == '\n') ++s;
    }
    if (s < end || looked_at < text.size()) {
        // The text goes on: its last line shown ends in "…" inside the width.
        constexpr std::string_view kEllipsis = "\u2026";
        std::string line = out.substr(last_line);
        while (!line.empty()) {
            const std::string tried = line + std::string(kEllipsis);
            if (ImGui::CalcTextSize(tried.c_str()).x <= wrap) break;
            while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
                line.pop_back();
            if (!line.empty()) line.pop_back();
        }
        out.resize(last_line);
        out += line;
        out += kEllipsis;
    }
    return out;
}

void Ui::hover_ui(const Response& response, const std::function<void(Ui&)>& body) {
    if (!response.hovered) return;
    ImGui::BeginTooltip();
    body(*this);
    ImGui::EndTooltip();
}

bool Ui::modal(std::string_view title, bool& open, const ModalLook& look,
               const std::function<void(Ui&)>& body) {
    // The look is the frame's alone: the body's own popups keep the style's.
    int vars = 0;
    int colors = 0;
    if (look.padding) {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(*look.padding, *look.padding));
        ++vars;
    }
    if (look.rounding) {
        ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, *look.rounding);
        ++vars;
    }
    if (look.stroke) {
        ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, *look.stroke);
        ++vars;
    }
    if (look.stroke_color) {
        ImGui::PushStyleColor(ImGuiCol_Border, detail::straight(*look.stroke_color));
        ++colors;
    }
    if (look.fill) {
        ImGui::PushStyleColor(ImGuiCol_PopupBg, detail::straight(*look.fill));
        ++colors;
    }
    bool popped = false;
    const auto pop = [&] {
        if (popped) return;
        popped = true;
        ImGui::PopStyleColor(colors);
        ImGui::PopStyleVar(vars);
    };
    const bool shown = modal(title, open, [&](Ui& ui) {
        pop();
        body(ui);
    });
    pop();
    return shown;
}

bool Ui::modal(std::string_view title, bool& open, const std::function<void(Ui&)>& body) {
    const std::string t(title);
    if (open && !ImGui::IsPopupOpen(t.c_str())) ImGui::OpenPopup(t.c_str());
    if (!ImGui::BeginPopupModal(
            t.c_str(), nullptr,
            ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings)) {
        open = false;
        return false;
    }
    body(*this);
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    const Rect area = Rect::from_min_size(vec(pos), vec(size));
    const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                         !area.contains(vec(ImGui::GetIO().MousePos));
    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    if (!open || outside || escape) {
        open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    return true;
}

void Ui::open_popup(std::string_view id) {
    open_popup_under(id, last_rect());
}

void Ui::open_popup_at(std::string_view id, Vec2 point) {
    open_popup_under(id, Rect{point, point});
}

void Ui::open_popup_under(std::string_view id, const Rect& anchor) {
    const std::string label = hidden_label(id);
    context_->memory<detail::MenuAnchor>(detail::menu_anchor_key()) = {ImGui::GetID(label.c_str()),
                                                                       anchor};
    context_->memory<Rect>(child_id(ImGui::GetID(label.c_str()), "anchor")) = anchor;
    ImGui::OpenPopup(label.c_str());
}

bool Ui::popup(std::string_view id, const std::function<void(Ui&)>& body) {
    const std::string label = hidden_label(id);
    const ImGuiID popup_id = ImGui::GetID(label.c_str());
    if (!ImGui::IsPopupOpen(label.c_str())) return false;
    if (const Rect* anchor = context_->find_memory<Rect>(child_id(popup_id, "anchor"))) {
        hang_below(popup_id, *anchor);
    }
    if (!ImGui::BeginPopup(label.c_str())) return false;
    body(*this);
    // Keyboard navigation is off, so the library's own Escape never comes.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    return true;
}

void Ui::close_popup() {
    ImGui::CloseCurrentPopup();
}

bool Ui::menu(std::string_view caption, const std::function<void(Ui&)>& body) {
    const std::string shown(display_text(caption));
    if (!ImGui::BeginMenu(shown.c_str())) return false;
    body(*this);
    ImGui::EndMenu();
    return true;
}

bool Ui::menu_item(std::string_view caption, std::string_view shortcut, bool enabled) {
    const std::string shown(display_text(caption));
    const std::string keys(shortcut);
    return ImGui::MenuItem(shown.c_str(), keys.empty() ? nullptr : keys.c_str(), false, enabled);
}

bool Ui::combo(std::string_view id, std::string_view preview,
               const std::function<void(Ui&)>& body) {
    return combo(id, preview, 0.0f, body);
}

bool Ui::combo(std::string_view id, std::string_view preview, float width,
               const std::function<void(Ui&)>& body) {
    const std::string label = hidden_label(id);
    fit_next_item_width(width);
    const std::string shown(display_text(preview));
    if (!ImGui::BeginCombo(label.c_str(), shown.c_str())) return false;
    body(*this);
    ImGui::EndCombo();
    return true;
}

float combo_width(Ui& ui, std::span<const std::string_view> entries) {
    float longest = 0.0f;
    for (const std::string_view entry : entries) longest = std::max(longest, ui.measure(entry).x);
    return std::ceil(longest + ImGui::GetStyle().FramePadding.x * 2.0f + ImGui::GetFrameHeight());
}

float combo_text_room(Ui&, float width) {
    // The library clips the text from the frame's padding to the arrow's
    // square.
    return std::max(0.0f, width - ImGui::GetStyle().FramePadding.x - ImGui::GetFrameHeight());
}

// ---- scopes ----

void Ui::disabled(bool when, const std::function<void(Ui&)>& body) {
    ImGui::BeginDisabled(when);
    body(*this);
    ImGui::EndDisabled();
}

void Ui::with_id(std::string_view id, const std::function<void(Ui&)>& body) {
    ImGui::PushID(id.data(), id.data() + id.size());
    body(*this);
    ImGui::PopID();
}

void Ui::with_id(std::uint64_t id, const std::function<void(Ui&)>& body) {
    ImGui::PushID(static_cast<int>(id ^ (id >> 32)));
    body(*this);
    ImGui::PopID();
}

void Ui::with_style(const TextStyle& style, const std::function<void(Ui&)>& body) {
    StyleScope scope(*context_, style);
    body(*this);
}

void Ui::with_spacing(Vec2 spacing, const std::function<void(Ui&)>& body) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, im(spacing));
    body(*this);
    ImGui::PopStyleVar();
}

void Ui::show_pointer(PointerShape shape) {
    static constexpr ImGuiMouseCursor kCursors[] = {
        ImGuiMouseCursor_Arrow,      ImGuiMouseCursor_TextInput,  ImGuiMouseCursor_Hand,
        ImGuiMouseCursor_ResizeAll,  ImGuiMouseCursor_ResizeEW,   ImGuiMouseCursor_ResizeNS,
        ImGuiMouseCursor_ResizeNWSE, ImGuiMouseCursor_ResizeNESW, ImGuiMouseCursor_NotAllowed,
        ImGuiMouseCursor_None,
    };
    ImGui::SetMouseCursor(kCursors[static_cast<std::size_t>(shape)]);
}

void Ui::with_max_width(float width, const std::function<void(Ui&)>& body) {
    // The library reads the available width from these two edges (the work
    // rectangle inside tables and columns); both come back after the body.
    struct Narrowed {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        float content = window->ContentRegionRect.Max.x;
        float work = window->WorkRect.Max.x;
        ~Narrowed() {
            window->ContentRegionRect.Max.x = content;
            window->WorkRect.Max.x = work;
        }
    } narrowed;
    const float end = ImGui::GetCursorScreenPos().x + std::max(0.0f, width);
    narrowed.window->ContentRegionRect.Max.x = std::min(narrowed.content, end);
    narrowed.window->WorkRect.Max.x = std::min(narrowed.work, end);
    body(*this);
}

void Ui::with_window_zoom(float scale, const std::function<void(Ui&)>& body) {
    // The shapes first: every length of the style that lays out or rounds
    // what the body draws.
    const ImGuiStyle& gs = ImGui::GetStyle();
    auto times = [scale](ImVec2 v) { return ImVec2(v.x * scale, v.y * scale); };
    const std::pair<ImGuiStyleVar, ImVec2> pairs[] = {
        {ImGuiStyleVar_WindowPadding, times(gs.WindowPadding)},
        {ImGuiStyleVar_FramePadding, times(gs.FramePadding)},
        {ImGuiStyleVar_ItemSpacing, times(gs.ItemSpacing)},
        {ImGuiStyleVar_ItemInnerSpacing, times(gs.ItemInnerSpacing)},
        {ImGuiStyleVar_CellPadding, times(gs.CellPadding)},
    };
    const std::pair<ImGuiStyleVar, float> singles[] = {
        {ImGuiStyleVar_IndentSpacing, gs.IndentSpacing * scale},
        {ImGuiStyleVar_FrameRounding, gs.FrameRounding * scale},
        {ImGuiStyleVar_ChildRounding, gs.ChildRounding * scale},
        {ImGuiStyleVar_PopupRounding, gs.PopupRounding * scale},
        {ImGuiStyleVar_GrabRounding, gs.GrabRounding * scale},
        {ImGuiStyleVar_TabRounding, gs.TabRounding * scale},
    };
    for (const auto& [var, v] : pairs) ImGui::PushStyleVar(var, v);
    for (const auto& [var, v] : singles) ImGui::PushStyleVar(var, v);
    struct Restore {
        Context& context;
        float zoom;
        int count;
        ~Restore() {
            context.zoom() = zoom;
            ImGui::PopStyleVar(count);
        }
    } restore{*context_, context_->zoom(), static_cast<int>(std::size(pairs) + std::size(singles))};
    context_->zoom() *= scale;
    // No bake per zoom step: the nearest larger bake drawn scaled, as the
    // library's window font scale would.
    const std::string family =
        context_->family_stack().empty() ? std::string() : context_->family_stack().back();
    const Fonts::Choice choice =
        context_->fonts().choose_existing(family, ImGui::GetFontSize() * scale);
    if (choice.font == nullptr) {
        body(*this);
        return;
    }
    const float previous = choice.font->Scale;
    choice.font->Scale = choice.scale;
    ImGui::PushFont(choice.font);
    context_->family_stack().push_back(family);
    body(*this);
    context_->family_stack().pop_back();
    choice.font->Scale = previous;
    ImGui::PopFont();
}

// ---- bookkeeping ----

void Ui::mark(std::string_view id) {
    context_->mark(id, last_rect());
}

bool Ui::key_pressed(std::string_view key, bool repeat) const {
    const auto slot = key_slot(key);
    return slot && ImGui::IsKeyPressed(static_cast<int>(*slot), repeat);
}

bool Ui::key_down(std::string_view key) const {
    const auto slot = key_slot(key);
    return slot && ImGui::IsKeyDown(static_cast<int>(*slot));
}

Modifiers Ui::modifiers() const {
    return context_->input().modifiers;
}

}  // namespace zuv_ui
