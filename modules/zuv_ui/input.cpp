/*
 * Holds the fixed list of key names and answers questions about a key by its place in that list. A
 * name is looked up by a linear search that yields its slot, and the text and modifier tests are
 * mostly range checks on slots, so the order of the list carries meaning.
 */
#include "zuv_ui/input.hpp"

#include <array>

namespace zuv_ui {
namespace {

// Keep "Colon" to "Z" and "ShiftLeft" to "SuperRight" unbroken: the checks below take them as
// ranges. A name put in the middle moves the slot of each name after it.
constexpr std::array<std::string_view, 117> kKeyNames = {
    "Down",
    "Left",
    "Right",
    "Up",
    "Escape",
    "Tab",
    "Backspace",
    "Enter",
    "Space",
    "Insert",
    "Delete",
    "Home",
    "End",
    "PageUp",
    "PageDown",
    "Copy",
    "Cut",
    "Paste",
    "Colon",
    "Comma",
    "Backslash",
    "Slash",
    "Pipe",
    "Questionmark",
    "Exclamationmark",
    "OpenBracket",
    "CloseBracket",
    "OpenCurlyBracket",
    "CloseCurlyBracket",
    "Backtick",
    "Minus",
    "Period",
    "Plus",
    "Equals",
    "Semicolon",
    "Quote",
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",
    "8",
    "9",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "F25",
    "F26",
    "F27",
    "F28",
    "F29",
    "F30",
    "F31",
    "F32",
    "F33",
    "F34",
    "F35",
    "BrowserBack",
    "ShiftLeft",
    "ShiftRight",
    "ControlLeft",
    "ControlRight",
    "AltLeft",
    "AltRight",
    "SuperLeft",
    "SuperRight",
    "IntlBackslash",
};

}  // namespace

std::span<const std::string_view> key_names() {
    return kKeyNames;
}

std::optional<std::size_t> key_slot(std::string_view name) {
    for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name) return i;
    }
    return std::nullopt;
}

namespace {

// Whether the key stands in the list from `first` to `last`, both included.
bool key_between(std::string_view name, std::string_view first, std::string_view last) {
    // An unknown name gives false before the bounds are read. `first` and `last` must be in the
    // list, as their slots are dereferenced unchecked.
    const auto slot = key_slot(name);
    return slot && *slot >= *key_slot(first) && *slot <= *key_slot(last);
}

}  // namespace

// "Space" (slot 8) and "IntlBackslash" (slot 116) lie outside the range of slots 18 to 71, so they
// are tested by name.
bool key_types_text(std::string_view name) {
    return name == "Space" || name == "IntlBackslash" || key_between(name, "Colon", "Z");
}

bool key_is_modifier(std::string_view name) {
    return key_between(name, "ShiftLeft", "SuperRight");
}

}  // namespace zuv_ui
