#include "zuv_input/input.hpp"

#include <algorithm>
#include <utility>

#include "zuv_core/app.hpp"

namespace zuv_input {

namespace {

// Unicode White_Space code points.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The code point encoded by `bytes` (one whole UTF-8 sequence), or a value
// that is never white space when the sequence is malformed.
char32_t decode(std::string_view bytes) {
    constexpr char32_t kNotSpace = 0xFFFFFFFF;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1) return b0 < 0x80 ? b0 : kNotSpace;
    int length = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4;
        c = b0 & 0x07;
    } else {
        return kNotSpace;
    }
    if (static_cast<int>(bytes.size()) != length) return kNotSpace;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (!is_continuation(b)) return kNotSpace;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// Length of the UTF-8 sequence starting the text (at least 1).
std::size_t first_length(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && n < 4 && is_continuation(static_cast<unsigned char>(text[n]))) ++n;
    return n;
}

// Length of the UTF-8 sequence ending the text (at least 1).
std::size_t last_length(std::string_view text) {
    std::size_t n = 1;
    while (n < text.size() && n < 4 &&
           is_continuation(static_cast<unsigned char>(text[text.size() - n])))
        ++n;
    return n;
}

std::string_view trim_white_space(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = first_length(text);
        if (!is_white_space(decode(text.substr(0, n)))) break;
        text.remove_prefix(n);
    }
    while (!text.empty()) {
        const std::size_t n = last_length(text);
        if (!is_white_space(decode(text.substr(text.size() - n)))) break;
        text.remove_suffix(n);
    }
    return text;
}

struct Alias {
    std::string_view text;
    std::string_view name;
};

constexpr std::array<Alias, 13> kAliases{{
    {"cmd", "super"},
    {"meta", "super"},
    {"superleft", "super"},
    {"superright", "super"},
    {"esc", "escape"},
    {"return", "enter"},
    {"control", "ctrl"},
    {"controlleft", "ctrl"},
    {"controlright", "ctrl"},
    {"altleft", "alt"},
    {"altright", "alt"},
    {"shiftleft", "shift"},
    {"shiftright", "shift"},
}};

}  // namespace

std::string Input::normalize_name(std::string_view text) {
    if (text == " ") return "space";
    text = trim_white_space(text);
    if (text.size() == 4 && text.starts_with("Key")) text.remove_prefix(3);
    if (text.size() == 6 && text.starts_with("Digit")) text.remove_prefix(5);
    if (text.size() >= 5 && text.starts_with("Arrow")) text.remove_prefix(5);
    std::string name(text);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const Alias& alias : kAliases) {
        if (name == alias.text) return std::string(alias.name);
    }
    return name;
}

void Input::key_down(std::string_view name) {
    std::string n = normalize_name(name);
    if (held.contains(n)) return;
    held.insert(n);
    pressed.insert(std::move(n));
}

void Input::key_up(std::string_view name) {
    std::string n = normalize_name(name);
    auto it = held.find(n);
    if (it == held.end()) return;
    held.erase(it);
    released.insert(std::move(n));
}

void Input::release_all_held() {
    for (const std::string& name : held) released.insert(name);
    held.clear();
}

std::vector<std::string> Input::keys_for(std::string_view name) const {
    std::string n = normalize_name(name);
    auto it = bindings.find(n);
    if (it != bindings.end()) return it->second;
    return {std::move(n)};
}

bool Input::any_in(const std::unordered_set<std::string>& set, std::string_view name) const {
    if (set.empty()) return false;
    const std::vector<std::string> keys = keys_for(name);
    return std::any_of(keys.begin(), keys.end(),
                       [&set](const std::string& key) { return set.contains(key); });
}

bool Input::is_down(std::string_view name) const {
    return any_in(held, name);
}
bool Input::was_pressed(std::string_view name) const {
    return any_in(pressed, name);
}
bool Input::was_released(std::string_view name) const {
    return any_in(released, name);
}

float Input::axis(std::string_view negative, std::string_view positive) const {
    const float plus = is_down(positive) ? 1.0f : 0.0f;
    const float minus = is_down(negative) ? 1.0f : 0.0f;
    return plus - minus;
}

float Input::analog(std::string_view name) const {
    auto it = analog_values.find(normalize_name(name));
    return it == analog_values.end() ? 0.0f : it->second;
}

std::optional<std::string> Input::first_key_in_set() const {
    if (pressed.empty()) return std::nullopt;
    return *pressed.begin();
}

std::vector<std::string> Input::collect_names() const {
    return std::vector<std::string>(pressed.begin(), pressed.end());
}

void Input::bind_action(std::string_view action, const std::vector<std::string>& keys) {
    std::vector<std::string> names;
    names.reserve(keys.size());
    for (const std::string& key : keys) names.push_back(normalize_name(key));
    bindings.insert_or_assign(normalize_name(action), std::move(names));
}

std::vector<std::string> Input::binding_keys(std::string_view action) const {
    auto it = bindings.find(normalize_name(action));
    if (it == bindings.end()) return {};
    return it->second;
}

void Input::unbind_action(std::string_view action) {
    bindings.erase(normalize_name(action));
}

void input_end_frame(zuv_core::App& app) {
    zuv_ecs::WriteGuard<Input> input = app.world.resource_mut<Input>();
    input->pressed.clear();
    input->released.clear();
    input->mouse_delta = {0.0f, 0.0f};
    input->scroll = 0.0f;
}

void install(zuv_core::App& app) {
    app.world.insert_resource(Input{});
    app.stage_systems(zuv_core::Stage::Last).push_back({"input_end_frame", input_end_frame, false});
}

}  // namespace zuv_input
