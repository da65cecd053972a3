/*
 * Decides which editor actions the keyboard fires, and stores the key bindings and pointer
 * gestures as TOML. A static table indexed by the action's enum value gives its file word, label
 * and built-in keys; binding_pair lays the user's overrides over it, and matching, display and the
 * conflict check all go through that. Pressed and held keys are turned into a Binding by from_key
 * and compared whole, flags included. A second table, of member pointers, drives both the reading
 * and the writing of gestures, so the two agree on the keys. Loading falls back to the defaults on
 * a fault, while saving hands the error to the caller.
 */
#include "zuv_editor_core/controls.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_toml/read.hpp"
#include "zuv_toml/writer.hpp"

namespace zuv_editor {

namespace {

// The views point at string literals, so they stay valid for the whole run. The action field
// serves the search by word; row_of goes by position instead.
struct ShortcutRow {
    Shortcut action;
    std::string_view word;
    std::string_view label;
    ShortcutBindings defaults;
};

Binding key(std::string_view name) {
    return Binding{.key = std::string(name)};
}
// Sets command and not ctrl, because from_key folds the Control key into command; a built-in
// binding with ctrl set would never equal a pressed key.
Binding command_key(std::string_view name, bool shift = false) {
    return Binding{.key = std::string(name), .shift = shift, .command = true};
}

// One row per action in declaration order: its file word, its label and its
// built-in keys.
const std::vector<ShortcutRow>& shortcut_rows() {
    static const std::vector<ShortcutRow> rows = {
        {Shortcut::save, "save", "Save scene or script", {command_key("S"), {}}},
        {Shortcut::undo, "undo", "Undo", {command_key("Z"), {}}},
        {Shortcut::redo, "redo", "Redo", {command_key("Z", true), command_key("Y")}},
        {Shortcut::play, "play", "Play / stop", {key("F5"), {}}},
        {Shortcut::help, "help", "Show shortcuts", {key("F1"), {}}},
        {Shortcut::release, "release", "Release game input / exit Canvas", {key("Escape"), {}}},
        {Shortcut::frame, "frame", "Frame selection", {key("F"), {}}},
        {Shortcut::wireframe, "wireframe", "Toggle wireframe", {key("1"), {}}},
        {Shortcut::lighting, "lighting", "Toggle lighting", {key("2"), {}}},
        {Shortcut::grid, "grid", "Toggle grid", {key("3"), {}}},
        {Shortcut::colliders, "colliders", "Toggle collider outlines", {key("4"), {}}},
        {Shortcut::canvas, "canvas", "Toggle Canvas", {key("5"), {}}},
        {Shortcut::volumes, "volumes", "Toggle post-processing preview", {key("6"), {}}},
        {Shortcut::diagram, "diagram", "Toggle Diagram", {key("7"), {}}},
        {Shortcut::mabo, "mabo", "Toggle Mabo (AI puppy)", {key("8"), {}}},
        {Shortcut::rig, "rig", "Toggle Rig mode", {key("9"), {}}},
        {Shortcut::rotate, "rotate", "Toggle auto-rotate", {key("R"), {}}},
        {Shortcut::dimension, "dimension", "Switch 2D / 3D", {key("T"), {}}},
        {Shortcut::console, "console", "Toggle Console", {key("Backtick"), {}}},
        {Shortcut::delete_, "delete", "Delete selection", {key("Delete"), key("Backspace")}},
        {Shortcut::duplicate, "duplicate", "Duplicate selection", {command_key("D"), {}}},
        {Shortcut::rename, "rename", "Rename selected object", {key("F2"), {}}},
        {Shortcut::left, "left", "Camera left", {key("A"), {}}},
        {Shortcut::right, "right", "Camera right", {key("D"), {}}},
        {Shortcut::down, "down", "Camera down", {key("Q"), {}}},
        {Shortcut::up, "up", "Camera up", {key("E"), {}}},
        {Shortcut::forward, "forward", "Camera forward / zoom in", {key("W"), {}}},
        {Shortcut::back, "back", "Camera back / zoom out", {key("S"), {}}},
    };
    return rows;
}

// Looks up by position: Shortcut::redo has the value 2 and takes the third row. A row out of enum
// order would give an action another one's word, label and keys. The action must be a declared
// enumerator, as the index is not checked.
const ShortcutRow& row_of(Shortcut action) {
    return shortcut_rows()[static_cast<std::size_t>(action)];
}

// The size has to equal the number of enumerators and of table rows. A larger one would make loops
// over shortcuts() index past the table; a smaller one would leave the last actions out of the
// conflict check.
const std::array<Shortcut, 28> all_actions = [] {
    std::array<Shortcut, 28> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Shortcut>(i);
    return out;
}();

// Both name arrays are indexed by enum value, so their order must follow GestureButton and
// GestureModifier: command has the value 2 and is shown as "Ctrl".
constexpr std::array<std::string_view, 3> button_names{"Left", "Middle", "Right"};
constexpr std::array<std::string_view, 4> modifier_names{"Off", "Shift", "Ctrl", "Alt"};

}  // namespace

std::span<const std::string_view> gesture_button_names() {
    return button_names;
}
std::span<const std::string_view> gesture_modifier_names() {
    return modifier_names;
}
std::string_view gesture_button_name(GestureButton button) {
    const auto index = static_cast<std::size_t>(button);
    // A value outside the enum gives the first name, "Left", instead of reading past the array;
    // gesture_modifier_name does the same with "Off".
    return index < button_names.size() ? button_names[index] : button_names.front();
}
std::string_view gesture_modifier_name(GestureModifier modifier) {
    const auto index = static_cast<std::size_t>(modifier);
    return index < modifier_names.size() ? modifier_names[index] : modifier_names.front();
}

std::span<const Shortcut> shortcuts() {
    return all_actions;
}

std::string_view shortcut_word(Shortcut action) {
    return row_of(action).word;
}

std::string_view shortcut_label(Shortcut action) {
    return row_of(action).label;
}

// The words are the file's own and not the enumerators' spelling: "delete" gives
// Shortcut::delete_.
std::optional<Shortcut> shortcut_from_word(std::string_view word) {
    for (const ShortcutRow& row : shortcut_rows()) {
        if (row.word == word) return row.action;
    }
    return std::nullopt;
}

ShortcutBindings default_bindings(Shortcut action) {
    return row_of(action).defaults;
}

// ---- Bindings and key events -------------------------------------------------

Binding Binding::from_key(std::string_view key, KeyModifiers modifiers) {
    // Control and the command modifier end up as the same flag, so a press of Z that reports
    // either or both becomes the binding command+Z, which equals undo's built-in one.
    return Binding{.key = std::string(key),
                   .shift = modifiers.shift,
                   .alt = modifiers.alt,
                   .command = modifiers.command || modifiers.ctrl,
                   .ctrl = false};
}

std::string Binding::text() const {
    std::string out;
    // Puts a "+" before each part but the first. With no modifier set, the text is the bare key,
    // such as "F5".
    auto part = [&](std::string_view text) {
        if (!out.empty()) out += '+';
        out += text;
    };
    if (command) part("Ctrl");
    if (ctrl) part("Ctrl");
    if (alt) part("Alt");
    if (shift) part("Shift");
    // The key is always its own part, so an empty key still follows a "+".
    if (!out.empty()) out += '+';
    out += key;
    return out;
}

bool Binding::matches_key_press(const KeyEvent& event, Shortcut action,
                                const std::optional<Binding>& primary,
                                const std::optional<Binding>& alternate) {
    if (!event.pressed) return false;
    // Only undo and redo step on while their keys are held.
    if (event.repeat && action != Shortcut::undo && action != Shortcut::redo) return false;
    // The comparison is exact, so an extra modifier prevents a match: Ctrl+Shift+Z fires redo's
    // built-in binding but not undo's Ctrl+Z, and Shift+F does not frame the selection.
    const Binding pressed = from_key(event.key, event.modifiers);
    return (primary && *primary == pressed) || (alternate && *alternate == pressed);
}

bool Binding::is_held(const KeyboardState& keyboard, KeyModifiers second, const Binding& binding) {
    // The held keys are reported by their canonical names, so a binding
    // whose key is another spelling, or no key at all, is never held.
    if (std::find(keyboard.held.begin(), keyboard.held.end(), binding.key) == keyboard.held.end()) {
        return false;
    }
    // The first comparison serves bindings that include the gesture's modifier themselves, the
    // second those that don't. With A and Shift held and Shift taken out of the second set, the
    // first gives Shift+A, which differs from a plain A binding, and the second gives A, which
    // matches.
    return from_key(binding.key, keyboard.modifiers) == binding ||
           from_key(binding.key, second) == binding;
}

bool ShortcutBindings::contains(const Binding& candidate) const {
    return (primary && *primary == candidate) || (alternate && *alternate == candidate);
}

// ---- The controls record -------------------------------------------------------

ShortcutBindings Controls::binding_pair(Shortcut action) const {
    // The pair is returned by value, so assign_binding can edit its copy without touching the map.
    if (auto found = bindings.find(action); found != bindings.end()) return found->second;
    return default_bindings(action);
}

// Wraps each event for the general template. Matching presses are removed from the list, so a
// later query for another action in the same frame no longer sees them.
bool Controls::shortcut_pressed(std::vector<KeyEvent>& events, Shortcut action) const {
    return shortcut_pressed(events, action,
                            [](const KeyEvent& event) { return std::optional<KeyEvent>(event); });
}

float Controls::shortcut_held(const KeyboardState& keyboard, Shortcut action) const {
    // The camera keys keep counting while the fast-camera modifier is down.
    KeyModifiers second = keyboard.modifiers;
    // Takes just the fast-camera modifier away; the others must still match, so Ctrl+A doesn't
    // count as A while that modifier is Shift. With none, the second set equals the current one
    // and adds nothing.
    switch (gestures.fast_camera) {
        case GestureModifier::none:
            break;
        case GestureModifier::shift:
            second.shift = false;
            break;
        case GestureModifier::command:
            // Both flags have to go, since from_key sets command when either is left.
            second.ctrl = false;
            second.command = false;
            break;
        case GestureModifier::alt:
            second.alt = false;
            break;
    }
    const ShortcutBindings pair = binding_pair(action);
    for (const std::optional<Binding>& binding : {pair.primary, pair.alternate}) {
        // Returns at the first held binding, so holding both the primary and the alternate key
        // still gives 1.0 and not 2.0.
        if (binding && Binding::is_held(keyboard, second, *binding)) return 1.0f;
    }
    return 0.0f;
}

std::string Controls::shortcut_text(Shortcut action) const {
    const ShortcutBindings pair = binding_pair(action);
    std::string out;
    for (const std::optional<Binding>& binding : {pair.primary, pair.alternate}) {
        // An empty slot adds no separator, so an alternate binding alone is shown without a
        // leading " / ". The built-in redo pair reads "Ctrl+Shift+Z / Ctrl+Y".
        if (!binding) continue;
        if (!out.empty()) out += " / ";
        out += binding->text();
    }
    return out.empty() ? std::string("Unbound") : out;
}

zuv_base::Result<void> Controls::assign_binding(Shortcut action, BindingSlot slot,
                                                std::optional<Binding> combination) {
    if (combination) {
        // Compares against effective pairs, so the built-in keys of an action without an override
        // block too: Ctrl+S is refused for undo while save still answers to it. The action itself
        // is skipped, which lets its two slots hold the same combination. A refusal returns before
        // anything is stored, and clearing a slot needs no check.
        for (Shortcut other : shortcuts()) {
            if (other == action || !binding_pair(other).contains(*combination)) continue;
            return zuv_base::fail("{} is already assigned to {}. Clear that binding first.",
                                  combination->text(), shortcut_label(other));
        }
    }
    // The other slot keeps its effective value, a built-in one included, so
    // the stored pair shows exactly what the action answered to before.
    ShortcutBindings pair = binding_pair(action);
    (slot == BindingSlot::primary ? pair.primary : pair.alternate) = std::move(combination);
    // Giving redo the alternate F9 stores Ctrl+Shift+Z along with F9. The pair is stored even when
    // it equals the built-in one, and is then written to the file as an override.
    bindings.insert_or_assign(action, std::move(pair));
    return {};
}

// ---- The file ---------------------------------------------------------------------

namespace {

const std::vector<std::pair<std::string, GestureButton>> button_words = {
    {"left", GestureButton::left},
    {"middle", GestureButton::middle},
    {"right", GestureButton::right},
};
// These words belong to the file and differ from the names shown in the editor: "none" is shown as
// "Off" and "command" as "Ctrl". Changing one would make existing files that use it fail to load.
const std::vector<std::pair<std::string, GestureModifier>> modifier_words = {
    {"none", GestureModifier::none},
    {"shift", GestureModifier::shift},
    {"command", GestureModifier::command},
    {"alt", GestureModifier::alt},
};

// The result points into the table's strings, so the table must outlive it. A value without a row
// gives an empty view.
template <typename E>
std::string_view word_of(const std::vector<std::pair<std::string, E>>& words, E value) {
    for (const auto& [word, e] : words) {
        if (e == value) return word;
    }
    return {};
}

// The gesture table's keys with their members, in the file's order.
struct GestureField {
    // Each row sets just one of the three member pointers. The code that uses a row tests button,
    // then modifier, and otherwise takes flag, so a row with none set would go through a null
    // pointer.
    std::string_view key;
    GestureButton Gestures::*button = nullptr;
    GestureModifier Gestures::*modifier = nullptr;
    bool Gestures::*flag = nullptr;
};
// A gesture added to Gestures also needs a row here, or it is neither read nor written. The row
// order is the order in which the file lists them.
const std::vector<GestureField>& gesture_fields() {
    static const std::vector<GestureField> fields = {
        {"select", &Gestures::select},
        {"pan", &Gestures::pan},
        {"alternate_pan", &Gestures::alternate_pan},
        {"orbit", &Gestures::orbit},
        {"alternate_orbit", nullptr, &Gestures::alternate_orbit},
        {"fast_camera", nullptr, &Gestures::fast_camera},
        {"canvas_draw", &Gestures::canvas_draw},
        {"canvas_restart", nullptr, &Gestures::canvas_restart},
        {"sculpt", &Gestures::sculpt},
        {"reverse_sculpt", nullptr, &Gestures::reverse_sculpt},
        {"gizmo", &Gestures::gizmo},
        {"snap_gizmo", nullptr, &Gestures::snap_gizmo},
        {"diagram_multiselect", nullptr, &Gestures::diagram_multiselect},
        {"diagram_picker", &Gestures::diagram_picker},
        {"diagram_pan_left", nullptr, nullptr, &Gestures::diagram_pan_left},
        {"diagram_pan_middle", nullptr, nullptr, &Gestures::diagram_pan_middle},
        {"diagram_pan_right", nullptr, nullptr, &Gestures::diagram_pan_right},
        {"close_script_tab", &Gestures::close_script_tab},
        {"scroll_zoom", nullptr, nullptr, &Gestures::scroll_zoom},
        {"invert_scroll", nullptr, nullptr, &Gestures::invert_scroll},
    };
    return fields;
}

// Every action's word, for the message naming an unknown one.
std::vector<std::string> action_words() {
    std::vector<std::string> words;
    for (const ShortcutRow& row : shortcut_rows()) words.emplace_back(row.word);
    return words;
}

// Declared early because the Controls record names it, while its body reads ShortcutBindings
// through the records defined in between.
zuv_toml::TomlResult<Bindings> read_bindings(const zuv_toml::Value& value);

}  // namespace

// The readers of the file's records. Every record skips keys it does not
// know; every other fault ends the reading of the whole file.
const zuv_toml::Enum<GestureButton>& toml_enum(zuv_toml::Tag<GestureButton>) {
    static const zuv_toml::Enum<GestureButton> e("GestureButton", button_words);
    return e;
}
// The unnamed Tag parameter carries no data; its type alone picks the overload, here and in the
// record functions below.
const zuv_toml::Enum<GestureModifier>& toml_enum(zuv_toml::Tag<GestureModifier>) {
    static const zuv_toml::Enum<GestureModifier> e("GestureModifier", modifier_words);
    return e;
}
// The key is the one required entry; a flag left out stays false, so a table with just key = "F5"
// reads as plain F5.
const zuv_toml::Record<Binding>& toml_record(zuv_toml::Tag<Binding>) {
    static const auto record = zuv_toml::Record<Binding>("Binding", zuv_toml::Unknown::Skip)
                                   .required("key", &Binding::key)
                                   .field("shift", &Binding::shift)
                                   .field("alt", &Binding::alt)
                                   .field("command", &Binding::command)
                                   .field("ctrl", &Binding::ctrl);
    return record;
}
// A slot missing from the file stays empty, so an action's table without entries reads as an
// unbound action. controls_to_toml relies on this.
const zuv_toml::Record<ShortcutBindings>& toml_record(zuv_toml::Tag<ShortcutBindings>) {
    static const auto record =
        zuv_toml::Record<ShortcutBindings>("ShortcutBindings", zuv_toml::Unknown::Skip)
            .field("primary", &ShortcutBindings::primary)
            .field("alternate", &ShortcutBindings::alternate);
    return record;
}
const zuv_toml::Record<Gestures>& toml_record(zuv_toml::Tag<Gestures>) {
    // Filled in a loop, hence the lambda: the static record is built once, from the same rows the
    // writer goes through.
    static const auto record = [] {
        zuv_toml::Record<Gestures> r("Gestures", zuv_toml::Unknown::Skip);
        for (const GestureField& f : gesture_fields()) {
            if (f.button) {
                r.field(std::string(f.key), f.button);
            } else if (f.modifier) {
                r.field(std::string(f.key), f.modifier);
            } else {
                r.field(std::string(f.key), f.flag);
            }
        }
        return r;
    }();
    return record;
}
const zuv_toml::Record<Controls>& toml_record(zuv_toml::Tag<Controls>) {
    // The bindings need their own reader because their keys are action words that become enum
    // values, not fixed field names.
    static const auto record = zuv_toml::Record<Controls>("Controls", zuv_toml::Unknown::Skip)
                                   .field_with("bindings", &Controls::bindings, read_bindings)
                                   .field("gestures", &Controls::gestures);
    return record;
}

namespace {

zuv_toml::TomlResult<Bindings> read_bindings(const zuv_toml::Value& value) {
    const zuv_toml::Table* table = value.table_if();
    if (!table) return zuv_toml::Fault(zuv_toml::invalid_type(value, "a map"));
    Bindings out;
    for (const zuv_toml::Entry& entry : table->entries()) {
        // Unlike an unknown key inside a record, an unknown action word is a fault. It is reported
        // at the key's place in the text, together with the words that would be accepted.
        const std::optional<Shortcut> action = shortcut_from_word(entry.key.text);
        if (!action) {
            return zuv_toml::fault(
                zuv_toml::message::unknown_variant(entry.key.text, action_words()), entry.key.span);
        }
        auto pair = zuv_toml::read<ShortcutBindings>(entry.value);
        if (!pair) {
            // Adds the action's word to the error, so the message tells which binding was at
            // fault.
            pair.error().in_key(entry.key.text);
            return zuv_toml::Fault(std::move(pair.error()));
        }
        out.insert_or_assign(*action, std::move(*pair));
    }
    return out;
}

}  // namespace

zuv_base::Result<Controls> controls_from_toml(std::string_view text) {
    return zuv_toml::read_document<Controls>(text);
}

zuv_base::Result<std::string> controls_to_toml(const Controls& controls) {
    std::string out;
    // Separates tables with a blank line, but puts none before the first, when the text is still
    // empty.
    auto section = [&](std::string_view header) {
        if (!out.empty()) out += '\n';
        out += fmt::format("[{}]\n", header);
    };
    for (const auto& [action, pair] : controls.bindings) {
        const std::string table = fmt::format("bindings.{}", shortcut_word(action));
        // An action with both slots empty gets a bare header such as [bindings.save]. Without it
        // the override would vanish from the file, and the next load would bring back the built-in
        // keys. With a slot filled, the header of that slot's table already implies the parent
        // table.
        if (!pair.primary && !pair.alternate) section(table);  // the action is unbound
        const std::pair<std::string_view, const std::optional<Binding>*> slots[] = {
            {"primary", &pair.primary}, {"alternate", &pair.alternate}};
        for (const auto& [slot, binding] : slots) {
            if (!*binding) continue;
            const Binding& b = **binding;
            // TOML text must be valid UTF-8, and load refuses a file that isn't, so one such key
            // fails the whole text instead of producing a file that can't be read back.
            if (!zuv_base::is_valid_utf8(b.key))
                return zuv_base::fail("{}", zuv_toml::write_failure);
            section(fmt::format("{}.{}", table, slot));
            out += fmt::format("key = {}\nshift = {}\nalt = {}\ncommand = {}\nctrl = {}\n",
                               zuv_toml::format_string(b.key), b.shift, b.alt, b.command, b.ctrl);
        }
    }
    // Written even when all gestures have their defaults, so the text is never empty.
    section("gestures");
    const Gestures& g = controls.gestures;
    for (const GestureField& f : gesture_fields()) {
        if (f.button) {
            // The word goes between quotes without escaping, which holds as long as the word
            // tables contain plain letters.
            out += fmt::format("{} = \"{}\"\n", f.key, word_of(button_words, g.*f.button));
        } else if (f.modifier) {
            out += fmt::format("{} = \"{}\"\n", f.key, word_of(modifier_words, g.*f.modifier));
        } else {
            // fmt prints a bool as true or false, which is also how TOML spells it.
            out += fmt::format("{} = {}\n", f.key, g.*f.flag);
        }
    }
    return out;
}

Controls Controls::load(const std::optional<std::filesystem::path>& settings_folder) {
    // A missing, damaged or refused file never stops the editor: it starts
    // with the defaults, saying why unless the file is simply absent, and
    // the next save replaces the file.
    if (!settings_folder) return {};
    const std::filesystem::path file = *settings_folder / controls_file_name;
    std::error_code code;
    // Looks at the entry itself without following a link, so a link whose target is gone is not
    // taken for an absent file and goes on to the read. The error_code overload keeps a failed
    // query from throwing.
    if (std::filesystem::symlink_status(file, code).type() == std::filesystem::file_type::not_found)
        return {};
    // The shared way out for a file that is present but can't be used: logs the reason and returns
    // untouched defaults, so no half-read settings reach the editor.
    auto defaults = [&](const zuv_base::Error& why) {
        zuv_base::log_warn("zuv_editor", "{}; using the defaults", why.text());
        return Controls{};
    };
    auto bytes = zuv_resource::read_file(file, controls_file_limit);
    if (!bytes) return defaults(std::move(bytes.error()).with_context("reading {}", file.string()));
    // Borrows the bytes without copying, so they have to stay alive until parsing is done.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!zuv_base::is_valid_utf8(text))
        return defaults(zuv_base::Error::msg("{} is not UTF-8 text", file.string()));
    auto controls = controls_from_toml(text);
    if (!controls)
        return defaults(std::move(controls.error()).with_context("in {}", file.string()));
    return std::move(*controls);
}

zuv_base::Result<void> Controls::save(
    const std::optional<std::filesystem::path>& settings_folder) const {
    if (!settings_folder) return zuv_base::fail("No editor settings folder is available");
    std::error_code code;
    std::filesystem::create_directories(*settings_folder, code);
    // A folder that already exists sets no error here, so this stops just on a real failure.
    if (code) {
        return std::unexpected(zuv_resource::system_error(code).with_context(
            "creating {}", settings_folder->string()));
    }
    // The whole text is built before the file is touched, so a binding that can't be written
    // leaves the old file as it was.
    auto text = controls_to_toml(*this);
    if (!text) return std::unexpected(std::move(text.error()));
    const std::filesystem::path file = *settings_folder / controls_file_name;
    auto written = zuv_resource::write_file_replacing(
        file, std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
    if (!written) {
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", file.string()));
    }
    return {};
}

}  // namespace zuv_editor
