/*
 * Turns raw key and button names into one spelling and keeps three sets under it: names held now,
 * and names pressed or released during this frame. The feeding calls change the sets, and the
 * queries expand an action to its keys before looking into them. install puts an Input into the
 * world and schedules input_end_frame, which empties the per-frame part so the next batch of
 * events starts fresh.
 */
#include "zuv_input/input.hpp"

#include <algorithm>
#include <utility>

#include "zuv_base/utf8.hpp"
#include "zuv_core/app.hpp"

namespace zuv_input {

namespace {

struct Alias {
    std::string_view text;
    std::string_view name;
};

// Compared after prefix removal and lower-casing, so each text must be lower case. The first match
// is returned without another look-up, so each name must already be the final spelling.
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
    // Has to come before the trim, which would turn the single space into an empty name. Two
    // spaces do trim to "".
    if (text == " ") return "space";
    text = zuv_base::trim(text);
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
    // A name already held is an auto-repeat or the other half of a left/right pair, so it must not
    // count as a new press.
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
    // Bindings are followed one level only: if "a" is bound to "jump", the key name "jump" is
    // looked up, not the keys of the action "jump".
    auto it = bindings.find(n);
    if (it != bindings.end()) return it->second;
    return {std::move(n)};
}

bool Input::any_in(const std::unordered_set<std::string>& set, std::string_view name) const {
    // Spares the normalising and the copy of the key list when nothing can match.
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
    // The false is the pausable flag: events that arrive during a pause must be forgotten at the
    // end of their frame too.
    app.stage_systems(zuv_core::Stage::Last).push_back({"input_end_frame", input_end_frame, false});
}

}  // namespace zuv_input
