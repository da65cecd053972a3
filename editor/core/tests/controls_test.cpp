/*
 * Checks the editor's key bindings and mouse gestures: how bindings compare and print, how key
 * events and held keys match them, how they are reassigned, and how they are read from and written
 * to controls.toml. A Controls value holds only overrides in `bindings`; an action without an
 * entry uses its built-in pair, while an entry with two empty slots unbinds it. Most tests rest on
 * that difference. The file tests compare whole Controls values, so an override that merely
 * behaves the same would still count as different.
 */
#include "zuv_editor_core/controls.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using zuv_editor::Binding;
using zuv_editor::BindingSlot;
using zuv_editor::Controls;
using zuv_editor::GestureButton;
using zuv_editor::GestureModifier;
using zuv_editor::KeyboardState;
using zuv_editor::KeyEvent;
using zuv_editor::KeyModifiers;
using zuv_editor::Shortcut;
using zuv_editor::ShortcutBindings;

constexpr KeyModifiers none{};
// Events can carry Ctrl as `ctrl` or as `command`. Matching accepts both for a binding whose
// `command` flag is set, so the tests need each form.
constexpr KeyModifiers ctrl{.ctrl = true};
constexpr KeyModifiers command{.command = true};
constexpr KeyModifiers ctrl_shift{.shift = true, .ctrl = true};
constexpr KeyModifiers shift{.shift = true};

KeyEvent press(std::string key, KeyModifiers modifiers = {}) {
    return KeyEvent{.key = std::move(key), .modifiers = modifiers};
}
// A repeat is still a press, with `repeat` set on top; only some actions accept it.
KeyEvent repeat(std::string key, KeyModifiers modifiers = {}) {
    return KeyEvent{.key = std::move(key), .repeat = true, .modifiers = modifiers};
}
KeyEvent release(std::string key, KeyModifiers modifiers = {}) {
    return KeyEvent{.key = std::move(key), .pressed = false, .modifiers = modifiers};
}

// shortcut_pressed removes matching events from the list it is given, so each check gets its own
// one-event list.
bool fires(const Controls& controls, Shortcut action, KeyEvent event) {
    std::vector<KeyEvent> events{std::move(event)};
    return controls.shortcut_pressed(events, action);
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp writes the unique suffix over the X's in place, so it needs a writable string
        // that outlives the call.
        std::string pattern = (fs::temp_directory_path() / "zuv_controls_XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    // Makes no parent folders, so `relative` has to lie in a folder that exists. Binary mode keeps
    // the bytes as given, which the test with non-UTF-8 text needs.
    void write(const fs::path& relative, std::string_view text) const {
        std::ofstream(path_ / relative, std::ios::binary) << text;
    }
    std::string read(const fs::path& relative) const {
        // A file that can't be opened reads as an empty string, so a missing file shows up as a
        // text mismatch.
        std::ifstream in(path_ / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

  private:
    fs::path path_;
};

TEST(ShortcutBindings, ContainsComparesKeyAndEveryFlag) {
    const Binding command_z{.key = "Z", .command = true};
    // The primary slot is empty, so the check passes only if the alternate is looked at by itself.
    const ShortcutBindings only_alternate{std::nullopt, command_z};
    EXPECT_TRUE(only_alternate.contains(command_z));
    EXPECT_TRUE((ShortcutBindings{command_z, std::nullopt}.contains(command_z)));
    EXPECT_FALSE((ShortcutBindings{}.contains(command_z)));

    // Each candidate differs from the binding in one thing only.
    const Binding near_misses[] = {
        {.key = "Z", .command = true, .ctrl = true},   // one more flag
        {.key = "z", .command = true},                 // the key's case
        {.key = "Z", .shift = true, .command = true},  // shift added
        {.key = "Z", .alt = true, .command = true},    // alt added
        {.key = "Z"},                                  // the flag missing
    };
    // This comparison is stricter than event matching: `ctrl` and `command` are separate flags
    // here, and "z" is not "Z".
    for (const Binding& candidate : near_misses) {
        EXPECT_FALSE(only_alternate.contains(candidate)) << candidate.key;
    }
}

TEST(Binding, TextNamesModifiersInFixedOrderThenTheKey) {
    const struct {
        Binding binding;
        std::string_view text;
    } rows[] = {
        {{.key = "S", .ctrl = true}, "Ctrl+S"},
        {{.key = "S", .shift = true, .command = true}, "Ctrl+Shift+S"},
        {{.key = "S"}, "S"},
        {{.key = "", .alt = true}, "Alt+"},                            // the key stays its own part
        {{.key = "X", .command = true, .ctrl = true}, "Ctrl+Ctrl+X"},  // each flag counts
        {{.key = "F5", .shift = true, .alt = true, .command = true}, "Ctrl+Alt+Shift+F5"},
    };
    // `command` and `ctrl` both print as "Ctrl", so a binding with both shows it twice. Alt comes
    // next, then Shift, and an empty key leaves the trailing plus sign.
    for (const auto& row : rows) EXPECT_EQ(row.binding.text(), row.text);
}

TEST(Controls, ShortcutTextJoinsPresentBindingsOrSaysUnbound) {
    Controls controls;
    // No override is set yet, so these texts come from the built-in pairs, primary first.
    EXPECT_EQ(controls.shortcut_text(Shortcut::redo), "Ctrl+Shift+Z / Ctrl+Y");
    EXPECT_EQ(controls.shortcut_text(Shortcut::delete_), "Delete / Backspace");
    EXPECT_EQ(controls.shortcut_text(Shortcut::console), "Backtick");

    // An entry with two empty slots means unbound. Erasing the entry instead would bring the
    // built-in key back.
    controls.bindings[Shortcut::save] = ShortcutBindings{};
    // With one slot filled, the text has no separator and doesn't show which slot it was.
    controls.bindings[Shortcut::undo] = ShortcutBindings{std::nullopt, Binding{.key = "U"}};
    EXPECT_EQ(controls.shortcut_text(Shortcut::save), "Unbound");
    EXPECT_EQ(controls.shortcut_text(Shortcut::undo), "U");
}

TEST(Controls, KeyPressMatchingRules) {
    Controls unbound_play;
    // The entry is present but empty, so F5 must not fall through to the built-in binding.
    unbound_play.bindings[Shortcut::play] = ShortcutBindings{};
    Controls ctrl_flag_save;
    // Only the `ctrl` flag is set here, not `command`. A Ctrl+S event doesn't satisfy it, although
    // the binding prints as "Ctrl+S".
    ctrl_flag_save.bindings[Shortcut::save] = {Binding{.key = "S", .ctrl = true}, std::nullopt};
    Controls alternate_only;
    // An override replaces the whole pair. The empty primary doesn't fall back to F1, so only H
    // opens help.
    alternate_only.bindings[Shortcut::help] = {std::nullopt, Binding{.key = "H"}};
    const Controls defaults;

    // The rows hold references to the Controls above, which therefore have to be named locals that
    // outlive the table.
    const struct {
        const char* rule;
        const Controls& controls;
        Shortcut action;
        KeyEvent event;
        bool fires;
    } rows[] = {
        {"redo's primary", defaults, Shortcut::redo, press("Z", ctrl_shift), true},
        {"redo's alternate", defaults, Shortcut::redo, press("Y", ctrl), true},
        {"the command modifier counts as Ctrl", defaults, Shortcut::redo, press("Y", command),
         true},
        {"a missing modifier", defaults, Shortcut::redo, press("Y"), false},
        {"an extra modifier", defaults, Shortcut::play, press("F5", shift), false},
        {"undo repeats", defaults, Shortcut::undo, repeat("Z", ctrl), true},
        {"redo repeats", defaults, Shortcut::redo, repeat("Y", ctrl), true},
        {"play does not repeat", defaults, Shortcut::play, repeat("F5"), false},
        {"save does not repeat", defaults, Shortcut::save, repeat("S", ctrl), false},
        {"a release never fires", defaults, Shortcut::play, release("F5"), false},
        {"an unbound override beats the default", unbound_play, Shortcut::play, press("F5"), false},
        {"a ctrl-flag binding never fires", ctrl_flag_save, Shortcut::save, press("S", ctrl),
         false},
        {"the alternate alone decides", alternate_only, Shortcut::help, press("H"), true},
        {"the default is replaced", alternate_only, Shortcut::help, press("F1"), false},
        {"key names are exact", defaults, Shortcut::frame, press("f"), false},
    };
    // An event fires when it is a press, its key name is exact and its modifiers are neither more
    // nor fewer than the binding's. A repeat passes for undo and redo but not for play or save. So
    // Ctrl+Y held down redoes again, while Shift+F5 does not play.
    for (const auto& row : rows)
        EXPECT_EQ(fires(row.controls, row.action, row.event), row.fires) << row.rule;
}

TEST(Controls, EveryMatchingPressIsRemovedAndTheRestKeepOrder) {
    const Controls controls;
    // The two F5 presses, at positions 0 and 3, go in a single call. The F5 release stays, since
    // only presses match, which leaves A, the release and B.
    std::vector<KeyEvent> events{press("F5"), press("A"), release("F5"), press("F5"), press("B")};
    EXPECT_TRUE(controls.shortcut_pressed(events, Shortcut::play));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].key, "A");
    EXPECT_FALSE(events[1].pressed);
    EXPECT_EQ(events[2].key, "B");
    // The first call used up the presses, so a second handler asking in the same frame sees none.
    EXPECT_FALSE(controls.shortcut_pressed(events, Shortcut::play));

    // Over a list that mixes other events, those stay where they were.
    using Event = std::variant<KeyEvent, std::string>;
    std::vector<Event> mixed{std::string("text"), press("Z", ctrl), std::string("pointer")};
    // Tells shortcut_pressed which entries are key events. An entry that gives nullopt can't
    // match, so it is left in the list.
    const auto as_key = [](const Event& e) -> std::optional<KeyEvent> {
        if (const KeyEvent* key = std::get_if<KeyEvent>(&e)) return *key;
        return std::nullopt;
    };
    EXPECT_TRUE(controls.shortcut_pressed(mixed, Shortcut::undo, as_key));
    EXPECT_EQ(mixed, (std::vector<Event>{std::string("text"), std::string("pointer")}));
}

TEST(Controls, HeldKeysCountThroughTheFastCameraModifier) {
    const std::string_view w_down[] = {"W"};
    Controls shift_fast;
    Controls no_fast;
    // Shift is the default for this gesture. With none chosen, Shift counts as an extra modifier
    // and stops W from matching.
    no_fast.gestures.fast_camera = GestureModifier::none;
    Controls ctrl_fast;
    // Choosing `command` also covers an event's `ctrl` flag, as it does for bindings.
    ctrl_fast.gestures.fast_camera = GestureModifier::command;
    Controls odd_name;
    // Key names are exact for held keys too, so "w" never matches the held "W".
    odd_name.bindings[Shortcut::forward] = {Binding{.key = "w"}, std::nullopt};

    const struct {
        const char* rule;
        const Controls& controls;
        KeyboardState keyboard;
        float held;
    } rows[] = {
        {"plain W", shift_fast, {w_down, none}, 1.0f},
        {"Shift+W with fast camera on Shift", shift_fast, {w_down, shift}, 1.0f},
        {"Shift+W with fast camera off", no_fast, {w_down, shift}, 0.0f},
        {"Ctrl+W with fast camera on Ctrl", ctrl_fast, {w_down, ctrl}, 1.0f},
        {"Ctrl+W with fast camera on Shift", shift_fast, {w_down, ctrl}, 0.0f},
        {"W not down", shift_fast, {{}, none}, 0.0f},
        {"a name that is not the held key's", odd_name, {w_down, none}, 0.0f},
    };
    // A held key normally needs its exact modifiers, but the one chosen for the fast camera is let
    // through so that movement goes on while speeding up. Shift+W gives 1 by default and 0 once
    // the fast camera is off; Ctrl+W gives the reverse of the default unless Ctrl is the chosen
    // modifier.
    for (const auto& row : rows) {
        EXPECT_EQ(row.controls.shortcut_held(row.keyboard, Shortcut::forward), row.held)
            << row.rule;
    }
}

TEST(Controls, AssignBindingRefusesConflictsAndStoresThePair) {
    Controls controls;
    const Binding ctrl_y{.key = "Y", .command = true};
    // Ctrl+Y is only redo's built-in alternate and there is no override for it, so the conflict
    // search has to cover built-in pairs as well as stored ones.
    auto refused = controls.assign_binding(Shortcut::save, BindingSlot::primary, ctrl_y);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Ctrl+Y is already assigned to Redo. Clear that binding first.");
    // A refusal changes nothing; not even save's unchanged pair is stored as an override.
    EXPECT_TRUE(controls.bindings.empty());

    // The same combination in the action's own other slot is no conflict.
    const Binding ctrl_s{.key = "S", .command = true};
    ASSERT_TRUE(controls.assign_binding(Shortcut::save, BindingSlot::alternate, ctrl_s));
    // Setting one slot stores the full pair, so the built-in primary is copied in beside the new
    // alternate.
    EXPECT_EQ(controls.binding_pair(Shortcut::save), (ShortcutBindings{ctrl_s, ctrl_s}));

    // Clearing a slot keeps the other one's built-in key as an override.
    ASSERT_TRUE(controls.assign_binding(Shortcut::delete_, BindingSlot::alternate, std::nullopt));
    // The stored pair has to name Delete explicitly. Once an override exists the built-in pair is
    // no longer consulted, so an empty primary would lose that key too.
    EXPECT_EQ(controls.bindings.at(Shortcut::delete_),
              (ShortcutBindings{Binding{.key = "Delete"}, std::nullopt}));
    EXPECT_TRUE(fires(controls, Shortcut::delete_, press("Delete")));
    // The cleared slot stays cleared and doesn't fall back to the built-in Backspace.
    EXPECT_FALSE(fires(controls, Shortcut::delete_, press("Backspace")));

    // Backspace is free now, so another action may take it.
    EXPECT_TRUE(
        controls.assign_binding(Shortcut::back, BindingSlot::primary, Binding{.key = "Backspace"}));
}

// ---- The file ----------------------------------------------------------------

Controls orbit_middle() {
    Controls c;
    c.gestures.orbit = GestureButton::middle;
    return c;
}
// What a bare [bindings.save] table means: the action is unbound, not left at its default.
Controls save_unbound() {
    Controls c;
    c.bindings[Shortcut::save] = ShortcutBindings{};
    return c;
}
// What a slot with only a key means: the missing flags are false, and the slot left out is empty
// rather than built-in.
Controls save_plain_s() {
    Controls c;
    c.bindings[Shortcut::save] = {Binding{.key = "S"}, std::nullopt};
    return c;
}

TEST(ControlsFile, ReadingTakesWhatIsWrittenAndDefaultsTheRest) {
    const struct {
        const char* text;
        Controls expected;
    } rows[] = {
        {"", Controls{}},
        {"[gestures]\norbit = \"middle\"\n", orbit_middle()},
        {"[bindings.save]\n", save_unbound()},
        {"[bindings.save.primary]\nkey = \"S\"\n", save_plain_s()},
        // Unknown keys are skipped at every level.
        {"colour = 1\n[bindings.save.primary]\nkey = \"S\"\nmeta = true\n"
         "[bindings.save.spare]\nkey = \"Q\"\n[gestures]\norbit = \"middle\"\nspin = 3\n",
         [] {
             // The expected value holds just the known parts of the text, so the unknown keys and
             // the third slot have to vanish without an error and without spoiling their
             // neighbours.
             Controls c = save_plain_s();
             c.gestures.orbit = GestureButton::middle;
             return c;
         }()},
    };
    for (const auto& row : rows) {
        auto read = zuv_editor::controls_from_toml(row.text);
        ASSERT_TRUE(read) << row.text << read.error().text();
        EXPECT_EQ(*read, row.expected) << row.text;
    }
}

TEST(ControlsFile, AnyFaultDiscardsTheWholeFile) {
    const char* faults[] = {
        "[bindings.Save]\n[gestures]\norbit = \"middle\"\n",  // action words are exact
        "[bindings.jump]\n",
        "[gestures]\norbit = \"Middle\"\nselect = \"right\"\n",
        "[gestures]\nfast_camera = \"ctrl\"\n",
        "[bindings.save.primary]\nshift = true\n",  // no key
        "[bindings.save.primary]\nkey = \"S\"\nshift = 1\n",
        "bindings = 3\n",
        "[gestures]\nscroll_zoom = \"yes\"\n",
        "[gestures\n",
        "[gestures]\norbit = \"left\"\norbit = \"right\"\n",
    };
    // One folder serves the whole loop, as each write replaces the previous text.
    TempFolder folder;
    for (const char* text : faults) {
        EXPECT_FALSE(zuv_editor::controls_from_toml(text)) << text;
        folder.write("controls.toml", text);
        // Several of the texts also hold a valid setting, such as orbit = "middle" after the bad
        // action name. Getting plain defaults shows that load doesn't keep the good half.
        EXPECT_EQ(Controls::load(folder.path()), Controls{}) << text;
    }

    auto error = zuv_editor::controls_from_toml("[bindings.Save]\n");
    ASSERT_FALSE(error);
    // The message repeats the word as typed and lists the accepted ones, so a user can correct the
    // file by hand.
    EXPECT_NE(error.error().text().find("unknown variant `Save`, expected one of `save`, `undo`"),
              std::string::npos)
        << error.error().text();
    EXPECT_NE(error.error().text().find("`forward`, `back`"), std::string::npos);

    // Text that is no UTF-8 at all, as a UTF-16 file is.
    folder.write("controls.toml", std::string("\xff\xfe[\0g\0", 6));
    // The text above is given its length of 6 because it holds zero bytes; without it the string
    // would end at the first one.
    EXPECT_EQ(Controls::load(folder.path()), Controls{});
    // Having no settings folder, or no file in it, is an ordinary start with defaults. load
    // returns a plain Controls value, so it has no error to hand back.
    EXPECT_EQ(Controls::load(std::nullopt), Controls{});
    EXPECT_EQ(Controls::load(folder.path() / "missing"), Controls{});
}

TEST(ControlsFile, SaveWritesOverridesThenEveryGestureAndReadsBackEqual) {
    TempFolder folder;
    Controls controls;
    controls.bindings[Shortcut::save] = {Binding{.key = "S", .shift = true, .command = true},
                                         std::nullopt};
    // The "Zuv" folder doesn't exist yet, so save has to create it.
    ASSERT_TRUE(controls.save(folder.path() / "Zuv"));
    // The exact text fixes the format. Only the overridden action appears and its empty alternate
    // is left out, but a written slot lists all four flags and the gestures are written even at
    // their defaults.
    EXPECT_EQ(folder.read("Zuv/controls.toml"),
              "[bindings.save.primary]\n"
              "key = \"S\"\nshift = true\nalt = false\ncommand = true\nctrl = false\n"
              "\n[gestures]\n"
              "select = \"left\"\npan = \"left\"\nalternate_pan = \"middle\"\norbit = \"right\"\n"
              "alternate_orbit = \"shift\"\nfast_camera = \"shift\"\ncanvas_draw = \"left\"\n"
              "canvas_restart = \"shift\"\nsculpt = \"left\"\nreverse_sculpt = \"command\"\n"
              "gizmo = \"left\"\nsnap_gizmo = \"command\"\ndiagram_multiselect = \"shift\"\n"
              "diagram_picker = \"right\"\ndiagram_pan_left = true\ndiagram_pan_middle = true\n"
              "diagram_pan_right = true\nclose_script_tab = \"middle\"\nscroll_zoom = true\n"
              "invert_scroll = false\n");

    // Every shape of entry survives the round trip, in any insertion order.
    Controls varied;
    // The quote in the key has to be escaped in the TOML string, and the pair has an alternate
    // with no primary, which must not move into the first slot when read back.
    varied.bindings[Shortcut::back] = {std::nullopt, Binding{.key = "Quote\"d", .alt = true}};
    // This must be written as an empty table. Left out of the file, undo would come back with its
    // built-in key.
    varied.bindings[Shortcut::undo] = ShortcutBindings{};
    varied.bindings[Shortcut::redo] = {Binding{.key = "R", .ctrl = true}, Binding{.key = "F35"}};
    varied.gestures.fast_camera = GestureModifier::alt;
    varied.gestures.invert_scroll = true;
    ASSERT_TRUE(varied.save(folder.path()));
    EXPECT_EQ(Controls::load(folder.path()), varied);
    // Undo comes before redo, so the entries are not sorted by name.
    EXPECT_LT(folder.read("controls.toml").find("[bindings.undo]"),
              folder.read("controls.toml").find("[bindings.redo.primary]"));

    // A key that is no UTF-8 text cannot be written; the old file stays.
    Controls broken;
    // The byte 0xFF can't occur in UTF-8, so this key has no valid form in a TOML file.
    broken.bindings[Shortcut::save] = {Binding{.key = "\xff"}, std::nullopt};
    auto failed = broken.save(folder.path());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "an error occurred when writing a value");
    // The failed save went to the folder that already holds `varied`. Reading that back unchanged
    // shows that the old file was not emptied before the error was found.
    EXPECT_EQ(Controls::load(folder.path()), varied);

    // Unlike load, which falls back to defaults without a folder, save reports an error, since the
    // user's changes would otherwise be lost unnoticed.
    auto no_folder = controls.save(std::nullopt);
    ASSERT_FALSE(no_folder);
    EXPECT_EQ(no_folder.error().text(), "No editor settings folder is available");
}

}  // namespace
