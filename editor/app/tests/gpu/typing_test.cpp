// Typing and clicking in the editor's window as the window system delivers
// them: events pushed into SDL's queue and read by the editor's own loop,
// several of them in one frame as on a slow frame or under a quick hand.
// Skipped without a display (the CTest entries "window_under_xvfb" give it
// one).

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_folder.hpp"
#include "window_manager_ping.hpp"
#include "zuv_editor_app/window.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_editor_core/interface_document.hpp"
#include "zuv_editor_core/object_kind.hpp"
#include "zuv_editor_ui/dialogs.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;

// One key as a hand presses it: the modifiers held around it and the text
// it types, if any.
struct Stroke {
    SDL_Keycode sym = SDLK_UNKNOWN;
    SDL_Scancode code = SDL_SCANCODE_UNKNOWN;
    Uint16 mods = KMOD_NONE;
    std::string text;
};

Stroke key(SDL_Keycode sym, SDL_Scancode code, Uint16 mods = KMOD_NONE) {
    return {sym, code, mods, {}};
}

// Characters typed on a US keyboard, one stroke each.
std::vector<Stroke> type(std::string_view text) {
    std::vector<Stroke> out;
    for (const char c : text) {
        Stroke s;
        s.text = std::string(1, c);
        if (c >= 'a' && c <= 'z') {
            s.sym = SDLK_a + (c - 'a');
            s.code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a'));
        } else if (c >= 'A' && c <= 'Z') {
            s.sym = SDLK_a + (c - 'A');
            s.code = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'A'));
            s.mods = KMOD_LSHIFT;
        } else if (c >= '0' && c <= '9') {
            s.sym = SDLK_0 + (c - '0');
            s.code =
                c == '0' ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (c - '1'));
        } else if (c == ' ') {
            s.sym = SDLK_SPACE;
            s.code = SDL_SCANCODE_SPACE;
        } else if (c == '#') {
            s.sym = SDLK_3;
            s.code = SDL_SCANCODE_3;
            s.mods = KMOD_LSHIFT;
        } else if (c == '!') {
            s.sym = SDLK_1;
            s.code = SDL_SCANCODE_1;
            s.mods = KMOD_LSHIFT;
        } else if (c == '.') {
            s.sym = SDLK_PERIOD;
            s.code = SDL_SCANCODE_PERIOD;
        } else {
            ADD_FAILURE() << "no stroke for '" << c << "'";
        }
        out.push_back(s);
    }
    return out;
}

const Stroke kReturn = key(SDLK_RETURN, SDL_SCANCODE_RETURN);
const Stroke kBackspace = key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
const Stroke kDelete = key(SDLK_DELETE, SDL_SCANCODE_DELETE);
const Stroke kTab = key(SDLK_TAB, SDL_SCANCODE_TAB);
const Stroke kShiftTab = key(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT);
const Stroke kRename = key(SDLK_F2, SDL_SCANCODE_F2);
const Stroke kLeft = key(SDLK_LEFT, SDL_SCANCODE_LEFT);
const Stroke kShiftLeft = key(SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LSHIFT);
const Stroke kDown = key(SDLK_DOWN, SDL_SCANCODE_DOWN);
const Stroke kHome = key(SDLK_HOME, SDL_SCANCODE_HOME);
const Stroke kEnd = key(SDLK_END, SDL_SCANCODE_END);
const Stroke kTextStart = key(SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL);
const Stroke kTextEnd = key(SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL);
const Stroke kSelectAll = key(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL);
const Stroke kUndo = key(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL);
const Stroke kRedo = key(SDLK_y, SDL_SCANCODE_Y, KMOD_LCTRL);
const Stroke kShiftRedo = key(SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT);
const Stroke kSave = key(SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL);
const Stroke kEscape = key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
const Stroke kPlay = key(SDLK_F5, SDL_SCANCODE_F5);
const Stroke kRight = key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);

std::vector<Stroke> strokes(std::initializer_list<std::vector<Stroke>> parts) {
    std::vector<Stroke> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// An event and the modifiers the window system holds once it came.
struct Queued {
    SDL_Event event{};
    Uint16 held = KMOD_NONE;
};

// The events of the strokes, as SDL reports them: the modifier keys go
// down first and up last, the key's text comes after its press.
std::vector<Queued> events_of(const std::vector<Stroke>& strokes, std::uint32_t window) {
    std::vector<Queued> out;
    Uint16 held = KMOD_NONE;
    const auto key_event = [&](Uint32 type, SDL_Keycode sym, SDL_Scancode code) {
        Queued q;
        q.event.type = type;
        q.event.key.windowID = window;
        q.event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        q.event.key.keysym.sym = sym;
        q.event.key.keysym.scancode = code;
        q.event.key.keysym.mod = held;
        q.held = held;
        out.push_back(q);
    };
    struct Modifier {
        Uint16 mod;
        SDL_Keycode sym;
        SDL_Scancode code;
    };
    const Modifier modifiers[] = {{KMOD_LCTRL, SDLK_LCTRL, SDL_SCANCODE_LCTRL},
                                  {KMOD_LSHIFT, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT}};
    for (const Stroke& s : strokes) {
        for (const Modifier& m : modifiers) {
            if (!(s.mods & m.mod)) continue;
            held |= m.mod;
            key_event(SDL_KEYDOWN, m.sym, m.code);
        }
        key_event(SDL_KEYDOWN, s.sym, s.code);
        if (!s.text.empty()) {
            Queued q;
            q.event.type = SDL_TEXTINPUT;
            q.event.text.windowID = window;
            std::snprintf(q.event.text.text, sizeof q.event.text.text, "%s", s.text.c_str());
            q.held = held;
            out.push_back(q);
        }
        key_event(SDL_KEYUP, s.sym, s.code);
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) {
            if (!(s.mods & m->mod)) continue;
            held &= static_cast<Uint16>(~m->mod);
            key_event(SDL_KEYUP, m->sym, m->code);
        }
    }
    return out;
}

// A panel run as the one it wraps, which first runs what the test left
// for the next pass that draws it: a hand's doing in the middle of what
// the editor does, a close's passes among them.
class PassHook final : public Panel {
  public:
    explicit PassHook(std::unique_ptr<Panel> inner) : inner_(std::move(inner)) {}
    std::string_view title() const override { return inner_->title(); }
    std::string_view id() const override { return inner_->id(); }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        if (next_pass) std::exchange(next_pass, {})();
        inner_->draw(state, ui_state, ui);
    }
    std::function<void()> next_pass;

  private:
    std::unique_ptr<Panel> inner_;
};

class EditorWindowTyping : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
        ASSERT_NO_FATAL_FAILURE(open_starter());
    }
    void TearDown() override {
        editor_.reset();
        app_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // The editor on a new copy of the starter, the last one's dropped.
    void open_starter() {
        TearDown();
        dir_ = testing::test_folder_with_starter("typing");
        app_.emplace(LaunchOptions{}, dir_ / "starter", dir_ / "config");
        auto editor = EditorWindow::open(*app_);
        ASSERT_TRUE(editor) << editor.error().text();
        editor_ = std::move(*editor);
        ASSERT_NO_FATAL_FAILURE(step(3));
        ASSERT_TRUE(app_->state.project);
    }

    enum class Close { button, terminate, hang_up };
    static constexpr Close kCloses[] = {Close::button, Close::terminate, Close::hang_up};
    static const char* name_of(Close way) {
        return way == Close::button      ? "the window's close"
               : way == Close::terminate ? "SIGTERM"
                                         : "SIGHUP";
    }
    // A close as the window system or a signal brings it.
    void send_close(Close way) {
        if (way == Close::button) {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            event.window.windowID = window();
            EXPECT_EQ(SDL_PushEvent(&event), 1);
        } else {
            EXPECT_EQ(::kill(::getpid(), way == Close::terminate ? SIGTERM : SIGHUP), 0);
        }
    }
    // The close, in one frame with everything pushed before it. The editor
    // must end in it: the UI passes it ran are returned.
    std::uint64_t close_by(Close way) {
        const std::uint64_t before = app_->ui_ctx.frame_count();
        send_close(way);
        auto stepped = editor_->step();
        EXPECT_TRUE(stepped) << stepped.error().text();
        EXPECT_TRUE(stepped && !*stepped) << "the editor closed";
        EXPECT_TRUE(editor_->shut_down());
        return app_->ui_ctx.frame_count() - before;
    }
    // Down the Inspector until the widget stands in its upper half.
    void scroll_inspector_to(std::string_view mark) {
        const auto below = [&] {
            const std::optional<zuv_ui::Rect> widget = app_->ui_ctx.find_mark(mark);
            return !widget || widget->center().y > app_->ui_ctx.input().screen_size.y * 0.5f;
        };
        const std::optional<zuv_ui::Rect> name = app_->ui_ctx.find_mark("inspector_name");
        ASSERT_TRUE(name) << "the Inspector shows an object";
        for (int i = 0; i < 20 && below(); ++i) {
            ASSERT_NO_FATAL_FAILURE(push_wheel(name->center(), -3));
            ASSERT_NO_FATAL_FAILURE(step(2));
        }
        ASSERT_TRUE(app_->ui_ctx.find_mark(mark)) << "no widget marked " << mark;
    }
    // Runs `act` once, in the next UI pass that draws the Inspector.
    void during_next_pass(std::function<void()> act) {
        for (std::unique_ptr<Panel>& panel : app_->panels) {
            if (panel->id() != "inspector") continue;
            if (!dynamic_cast<PassHook*>(panel.get()))
                panel = std::make_unique<PassHook>(std::move(panel));
            static_cast<PassHook&>(*panel).next_pass = std::move(act);
            return;
        }
        ADD_FAILURE() << "no Inspector panel";
    }
    // The starter's main scene as the editor reads it from its file.
    std::unique_ptr<EditorState> reread() {
        auto fresh = std::make_unique<EditorState>();
        auto opened = fresh->open_project(dir_ / "starter");
        EXPECT_TRUE(opened) << opened.error().text();
        return fresh;
    }

    std::uint32_t window() { return editor_->window().id(); }

    // Frames of the editor's loop, each started at once by an event of no
    // window rather than after the idle editor's wait.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            ASSERT_EQ(SDL_PushEvent(&wake), 1);
            auto stepped = editor_->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
            ASSERT_TRUE(*stepped);
        }
    }
    void push(const Queued& q) {
        SDL_SetModState(static_cast<SDL_Keymod>(q.held));
        SDL_Event event = q.event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // Slowly: a frame after each event. Quickly: every event before one
    // frame, then frames while the UI asks for the next at once (as it does
    // while it keeps input for it), at most one an event.
    void deliver(const std::vector<Stroke>& strokes, bool quickly) {
        const std::vector<Queued> events = events_of(strokes, window());
        for (const Queued& q : events) {
            ASSERT_NO_FATAL_FAILURE(push(q));
            if (!quickly) {
                ASSERT_NO_FATAL_FAILURE(step(1));
            }
        }
        if (quickly) {
            ASSERT_NO_FATAL_FAILURE(step(1));
            for (std::size_t i = 0; i < events.size() && app_->ui_ctx.repaint_after() == 0.0; ++i)
                ASSERT_NO_FATAL_FAILURE(step(1));
        }
        ASSERT_NO_FATAL_FAILURE(step(2));
    }
    void click(std::string_view mark, int clicks = 1) {
        const std::optional<zuv_ui::Rect> rect = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(rect) << "no widget marked " << mark;
        click_at(rect->center(), clicks);
    }
    // `released_frame` false leaves the release for the next events' frame,
    // as a hand that types at once after clicking.
    void click_at(zuv_ui::Vec2 at, int clicks = 1, bool released_frame = true,
                  Uint8 button = SDL_BUTTON_LEFT) {
        ASSERT_NO_FATAL_FAILURE(push_motion(at));
        ASSERT_NO_FATAL_FAILURE(step(1));
        for (const bool down : {true, false}) {
            ASSERT_NO_FATAL_FAILURE(push_button(at, down, clicks, button));
            if (down || released_frame) {
                ASSERT_NO_FATAL_FAILURE(step(1));
            }
        }
    }
    // The pointer's events as the window system sends them to the main
    // window.
    void push_motion(zuv_ui::Vec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window();
        e.motion.x = static_cast<int>(at.x);
        e.motion.y = static_cast<int>(at.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // The wheel turned with the pointer at `over`: up for positive lines.
    void push_wheel(zuv_ui::Vec2 over, int lines) {
        ASSERT_NO_FATAL_FAILURE(push_motion(over));
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = window();
        wheel.wheel.y = lines;
        wheel.wheel.preciseY = static_cast<float>(lines);
        ASSERT_EQ(SDL_PushEvent(&wheel), 1);
    }
    void push_button(zuv_ui::Vec2 at, bool down, int clicks, Uint8 button) {
        SDL_Event b{};
        b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        b.button.windowID = window();
        b.button.button = button;
        b.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        b.button.clicks = static_cast<Uint8>(clicks);
        b.button.x = static_cast<int>(at.x);
        b.button.y = static_cast<int>(at.y);
        ASSERT_EQ(SDL_PushEvent(&b), 1);
    }
    // The window the window system gives typing to now: the main window,
    // or a dialog's once it has taken the keyboard.
    std::uint32_t keyboard_window() {
        SDL_Window* focused = SDL_GetKeyboardFocus();
        return focused ? SDL_GetWindowID(focused) : window();
    }
    // The strokes' events queued at once, or slowly: a frame after each.
    void push_strokes(const std::vector<Stroke>& strokes, bool slowly) {
        for (const Stroke& stroke : strokes) {
            for (const Queued& q : events_of({stroke}, keyboard_window())) {
                ASSERT_NO_FATAL_FAILURE(push(q));
                if (slowly) {
                    ASSERT_NO_FATAL_FAILURE(step(1));
                }
            }
        }
    }
    // The pointer moved onto a widget.
    void push_move(std::string_view mark) {
        const std::optional<zuv_ui::Rect> rect = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(rect) << "no widget marked " << mark;
        ASSERT_NO_FATAL_FAILURE(push_motion(rect->center()));
    }
    // A click's events queued at once, or slowly: a frame after each.
    void push_click(std::string_view mark, int clicks, bool slowly,
                    Uint8 button = SDL_BUTTON_LEFT) {
        ASSERT_NO_FATAL_FAILURE(push_move(mark));
        const zuv_ui::Vec2 at = app_->ui_ctx.find_mark(mark)->center();
        for (const bool down : {true, false}) {
            if (slowly) {
                ASSERT_NO_FATAL_FAILURE(step(1));
            }
            ASSERT_NO_FATAL_FAILURE(push_button(at, down, clicks, button));
        }
        if (slowly) {
            ASSERT_NO_FATAL_FAILURE(step(1));
        }
    }
    // Frames until nothing that came waits, then a few more; the bound
    // only ends a fault's endless wait.
    void settle() {
        ASSERT_NO_FATAL_FAILURE(step(1));
        for (int i = 0; i < 256 && editor_->frames().events_waiting() > 0; ++i)
            ASSERT_NO_FATAL_FAILURE(step(1));
        ASSERT_NO_FATAL_FAILURE(step(4));
    }
    // The Pyramid's Diagram shown, written anew as a Play Sound node whose
    // sound is typed ("Hero") and a Delay whose seconds are typed (2).
    void show_typed_diagram() {
        std::ofstream(dir_ / "starter" / kDiagram, std::ios::binary) << R"({"version": 1,
            "nodes": [{"id": 1, "kind": {"type": "PlaySound"}, "pos": [40.0, 40.0],
                       "inputs": {"clip": {"Text": "Hero"}}, "target": "SelfObject"},
                      {"id": 2, "kind": {"type": "Delay"}, "pos": [40.0, 240.0],
                       "inputs": {"seconds": {"Float": 2.0}}, "target": "SelfObject"}],
            "links": []})";
        app_->state.refresh_assets(true);
        const std::optional<Entity> pyramid =
            zuv_scene::find_by_name(app_->state.app.world, "Pyramid");
        ASSERT_TRUE(pyramid);
        app_->state.selection = *pyramid;
        app_->state.diagram_view = true;
        ASSERT_NO_FATAL_FAILURE(step(3));
        ASSERT_EQ(diagram().path, kDiagram);
    }
    DiagramView& diagram() { return app_->ui.diagram_view_state; }
    // The Play Sound node's typed sound, put back as an edit of the Diagram.
    void set_sound(std::string_view text) {
        diagram().commit_edit(app_->state, [&](zuv_diagram::Graph& graph) {
            graph.nodes.at(0).inputs.insert_or_assign("clip",
                                                      zuv_gamedata::Value::text(std::string(text)));
        });
    }
    std::string sound() {
        return std::get<std::string>(diagram().graph.nodes.at(0).inputs.at("clip").data());
    }
    static constexpr std::string_view kDiagram = "diagrams/lift.zdiagram";

    std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
    std::optional<EditorApp> app_;
    std::unique_ptr<EditorWindow> editor_;
};

// However many keys share a frame, every text field applies them in the
// order they were typed: each row gives, typed at once, what it gives typed
// a frame a key. In the code field (of a script tab, "one\ntwo", its caret
// taken to the end of the text), in the Inspector's name field ("Hero", its
// caret taken to the end of the line) and in a Diagram node's field on the
// canvas (a typed sound, "Hero", each change an edit written to the
// Diagram's file).
TEST_F(EditorWindowTyping, KeysSharingAFrameLandInTheOrderTyped) {
    struct Row {
        std::string_view name;
        std::vector<Stroke> strokes;
        std::string_view code;  // the script's text after
        // The name and the sound after; none: not for a one-line field.
        std::optional<std::string_view> one;
    };
    const Row rows[] = {
        {"a new line between letters", strokes({type("KL"), {kReturn}, type("MN")}),
         "one\ntwoKL\nMN", "HeroKL"},
        {"a letter erased", strokes({type("OP"), {kBackspace}, type("Q")}), "one\ntwoOQ", "HeroOQ"},
        {"a line after a new line", strokes({{kReturn}, type("# note")}), "one\ntwo\n# note",
         std::nullopt},
        {"the caret moved back", strokes({type("ab"), {kLeft, kLeft}, type("c")}), "one\ntwocab",
         "Herocab"},
        {"a tab", strokes({{kTab}, type("x")}), "one\ntwo\tx", std::nullopt},
        // Escape lets go of the code field and keeps what was typed.
        {"left with Escape", strokes({type("ab"), {kEscape}, type("c")}), "one\ntwoab",
         std::nullopt},
        {"a line down", strokes({{kTextStart, kDown}, type("y")}), "one\nytwo", std::nullopt},
        {"the line's start and end", strokes({type("ab"), {kHome}, type("c"), {kEnd}, type("d")}),
         "one\nctwoabd", "cHeroabd"},
        {"the text's start and end", strokes({{kTextStart}, type("#"), {kTextEnd}, type("!")}),
         "#one\ntwo!", "#Hero!"},
        {"deleted at the start", strokes({{kTextStart, kDelete}, type("O")}), "One\ntwo", "Oero"},
        {"a selection typed over", strokes({type("abc"), {kShiftLeft, kShiftLeft}, type("X")}),
         "one\ntwoaX", "HeroaX"},
        {"all selected and typed over", strokes({{kSelectAll}, type("new")}), "new", "new"},
        {"an undo between letters", strokes({type("xy"), {kUndo}, type("z")}), "one\ntwoxz",
         "Heroxz"},
        {"undone and redone", strokes({type("xy"), {kUndo, kRedo}, type("z")}), "one\ntwoxyz",
         "Heroxyz"},
        {"undone and redone with Shift", strokes({type("xy"), {kUndo, kShiftRedo}, type("z")}),
         "one\ntwoxyz", "Heroxyz"},
        // The letters of the fields' own chords, typed without Control.
        {"the chord letters", strokes({type("zax cvy ZAXCVY zz")}), "one\ntwozax cvy ZAXCVY zz",
         "Herozax cvy ZAXCVY zz"},
    };
    EditorState& state = app_->state;
    ASSERT_NO_FATAL_FAILURE(show_typed_diagram());
    const Entity pyramid = *state.selection;
    int made = 0;
    for (const Row& row : rows) {
        for (const bool quickly : {false, true}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(quickly ? "in one frame" : "a frame a key");
            // A script of its own, whose tab's field takes the keyboard as
            // it appears.
            const std::string script = "scripts/typed" + std::to_string(made++) + ".x";
            std::ofstream(dir_ / "starter" / script, std::ios::binary) << "one\ntwo";
            state.refresh_assets(true);
            state.open_script_tab(script);
            ASSERT_NO_FATAL_FAILURE(step(2));
            ASSERT_TRUE(state.active_tab);
            const std::size_t tab = *state.active_tab;
            ASSERT_EQ(state.script_tabs.at(tab).path, script);
            ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kTextEnd}, row.strokes}), quickly));
            EXPECT_EQ(state.script_tabs.at(tab).text, row.code) << "the code field";
            ASSERT_TRUE(state.close_script_tab(tab));
            ASSERT_NO_FATAL_FAILURE(step(2));

            // The one-line fields take each row at once; their texts are
            // what they give typed a frame a key.
            if (!row.one || !quickly) continue;
            state.selection = pyramid;
            set_sound("Hero");
            ASSERT_NO_FATAL_FAILURE(step(2));
            ASSERT_NO_FATAL_FAILURE(click("value 1 clip"));
            ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kEnd}, row.strokes}), quickly));
            EXPECT_EQ(sound(), *row.one) << "the Diagram's field";
            ASSERT_NO_FATAL_FAILURE(deliver({kReturn}, false));

            const Entity object = state.spawn_object(ObjectKind::Empty);
            state.app.world.get_mut<zuv_scene::Name>(object)->value = "Hero";
            state.selection = object;
            ASSERT_NO_FATAL_FAILURE(step(2));
            ASSERT_NO_FATAL_FAILURE(click("inspector_name"));
            ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kEnd}, row.strokes}), quickly));
            EXPECT_EQ(state.app.world.get<zuv_scene::Name>(object)->value, *row.one)
                << "the name field";
            // Enter ends the edit and keeps the name.
            ASSERT_NO_FATAL_FAILURE(deliver({kReturn}, false));
        }
    }
}

// A Tab lands among the letters where it was typed, as every other key
// does, in a script tab's code field and in the Preview's edit: each row
// saves, typed at once, what it saves typed a frame a key.
TEST_F(EditorWindowTyping, ATabLandsWhereItWasTyped) {
    struct Row {
        std::string_view name;
        std::vector<Stroke> strokes;
        std::string_view saved;
    };
    const Row rows[] = {
        {"after letters", strokes({type("abc"), {kTab}, type("def")}), "one\ntwoabc\tdef"},
        {"last", strokes({type("XYzyx"), {kTab}}), "one\ntwoXYzyx\t"},
        {"after a new line", strokes({{kReturn, kTab}, type("x")}), "one\ntwo\n\tx"},
        {"between chord letters", strokes({type("za"), {kTab}, type("xc"), {kTab}, type("vy")}),
         "one\ntwoza\txc\tvy"},
    };
    EditorState& state = app_->state;
    int made = 0;
    for (const Row& row : rows) {
        for (const bool preview : {false, true}) {
            for (const bool quickly : {false, true}) {
                SCOPED_TRACE(row.name);
                SCOPED_TRACE(preview ? "the Preview's edit" : "a script's tab");
                SCOPED_TRACE(quickly ? "in one frame" : "a frame a key");
                const std::string script = "scripts/tabbed" + std::to_string(made++) + ".x";
                const fs::path file = dir_ / "starter" / script;
                std::ofstream(file, std::ios::binary) << "one\ntwo";
                state.refresh_assets(true);
                if (preview) {
                    app_->links.preview_asset(state, app_->ui, script);
                    for (int i = 0; i < 200 && app_->ui.preview &&
                                    app_->ui.preview->state == AssetPreview::State::loading;
                         ++i)
                        ASSERT_NO_FATAL_FAILURE(step(1));
                    ASSERT_NO_FATAL_FAILURE(step(2));
                    ASSERT_NO_FATAL_FAILURE(click("preview_script_edit"));
                    ASSERT_TRUE(app_->ui.preview && app_->ui.preview->editing);
                } else {
                    state.open_script_tab(script);
                }
                ASSERT_NO_FATAL_FAILURE(step(2));
                ASSERT_NO_FATAL_FAILURE(
                    deliver(strokes({{kTextEnd}, row.strokes, {kSave}}), quickly));
                EXPECT_EQ(read(file), row.saved);
                if (preview) {
                    app_->ui.preview->editing = false;
                } else {
                    ASSERT_TRUE(state.active_tab);
                    ASSERT_TRUE(state.close_script_tab(*state.active_tab));
                }
                ASSERT_NO_FATAL_FAILURE(step(2));
            }
        }
    }
}

// A script's code field is what Ctrl+S writes, whole as it stands: the
// field keeps the keyboard and its caret, and what is typed next lands in
// it. Its next Ctrl+S saves the script again; never the scene.
TEST_F(EditorWindowTyping, ACodeFieldKeepsTheKeyboardAcrossASave) {
    EditorState& state = app_->state;
    ASSERT_TRUE(state.scene_path);
    const fs::path scene = dir_ / "starter" / *state.scene_path;
    const std::string scene_text = read(scene);
    int round = 0;
    for (const bool quickly : {false, true}) {
        SCOPED_TRACE(quickly ? "in one frame" : "a frame a key");
        const std::string script = "scripts/saved" + std::to_string(round++) + ".x";
        const fs::path file = dir_ / "starter" / script;
        std::ofstream(file, std::ios::binary) << "# one\n# two";
        state.refresh_assets(true);
        state.open_script_tab(script);
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_TRUE(state.active_tab);
        ASSERT_NO_FATAL_FAILURE(
            deliver(strokes({{kTextEnd}, type("AB"), {kSave}, type("CD"), {kSave}}), quickly));
        EXPECT_EQ(read(file), "# one\n# twoABCD");
        EXPECT_EQ(state.script_tabs.at(*state.active_tab).text, "# one\n# twoABCD");
        EXPECT_TRUE(app_->ui_ctx.text_input_area()) << "the field has the keyboard";
        ASSERT_TRUE(state.status);
        EXPECT_EQ(state.status->text, "Saved " + script);
        EXPECT_TRUE(read(scene) == scene_text) << "the scene was saved";
        ASSERT_TRUE(state.close_script_tab(*state.active_tab));
        ASSERT_NO_FATAL_FAILURE(step(2));
    }
}

// Save and Play take what a field still editing shows, typed with no
// Return yet: the field ends its edit as when it is left, and the shortcut
// acts on what it applied. Ctrl+S writes it into the file, the unsaved mark
// clearing only once the file holds it; F5 plays a world holding it, and
// after Stop the edit world still does, so the next Ctrl+S saves it. The
// tags, a rename after F2, Position Y after a Tab from X, an interface
// label's text and a Diagram's number.
TEST_F(EditorWindowTyping, SaveAndPlayTakeWhatAFieldStillEditingShows) {
    const auto object = [&](std::string_view name) {
        return zuv_scene::find_by_name(app_->state.app.world, name);
    };
    const auto tags_of = [](zuv_ecs::World& world, std::string_view name) {
        const std::optional<Entity> found = zuv_scene::find_by_name(world, name);
        if (!found) return std::vector<std::string>{};
        const auto tags = world.get<zuv_gamesys::Tags>(*found);
        return tags ? tags->tags : std::vector<std::string>{};
    };
    const auto position_of = [](zuv_ecs::World& world) {
        const std::optional<Entity> cube = zuv_scene::find_by_name(world, "Player Cube");
        return cube ? world.get<zuv_scene::Transform>(*cube)->translation : zuv_base::Vec3{};
    };
    const auto scene_dirty = [&] { return app_->state.is_scene_dirty(); };
    const zuv_base::Vec3 typed_position(4.5f, 24.25f, 0.5f);
    const std::string menu = "interfaces/menu.xui";
    const auto label_text = [&]() -> std::string {
        if (!app_->ui.interface_editor || !app_->ui.interface_editor->document)
            return std::string();
        const InterfaceElement* label =
            find_element_by_path(*app_->ui.interface_editor->document, "root.0");
        return label ? std::string(label->attribute("text").value_or("")) : std::string();
    };
    struct Row {
        std::string_view name;
        std::function<void()> type_into_field;  // leaves the field holding the keyboard
        std::function<bool()> applied;          // the document edited holds the value
        std::function<bool()> saved;            // its file does
        std::function<bool()> unsaved;          // the document's mark
        bool applied_as_typed = false;          // the field's value is
                                                // the document's as it is typed
    };
    const Row rows[] = {
        {"the tags",
         [&] {
             ASSERT_NO_FATAL_FAILURE(click("object_row Player Cube"));
             ASSERT_NO_FATAL_FAILURE(step(2));
             ASSERT_NO_FATAL_FAILURE(click("inspector_tags"));
             ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kSelectAll}, type("Enemy")}), false));
         },
         [&] {
             return tags_of(app_->state.app.world, "Player Cube") ==
                    std::vector<std::string>{"Enemy"};
         },
         [&] {
             return tags_of(reread()->app.world, "Player Cube") ==
                    std::vector<std::string>{"Enemy"};
         },
         scene_dirty},
        {"a rename after F2",
         [&] {
             ASSERT_NO_FATAL_FAILURE(click("object_row Torus"));
             ASSERT_NO_FATAL_FAILURE(step(2));
             ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kRename}, type("Hero")}), false));
         },
         [&] { return object("Hero").has_value() && !object("Torus"); },
         [&] {
             const std::unique_ptr<EditorState> saved = reread();
             return zuv_scene::find_by_name(saved->app.world, "Hero").has_value();
         },
         scene_dirty},
        {"Position Y after a Tab from X",
         [&] {
             ASSERT_NO_FATAL_FAILURE(click("object_row Player Cube"));
             ASSERT_NO_FATAL_FAILURE(step(2));
             ASSERT_NO_FATAL_FAILURE(click("vec3 Position X"));
             std::this_thread::sleep_for(std::chrono::milliseconds(400));
             ASSERT_NO_FATAL_FAILURE(click("vec3 Position X", 2));
             ASSERT_NO_FATAL_FAILURE(
                 deliver(strokes({{kSelectAll}, type("4.5"), {kTab}, type("24.25")}), false));
         },
         [&] { return position_of(app_->state.app.world) == typed_position; },
         [&] { return position_of(reread()->app.world) == typed_position; }, scene_dirty, true},
        {"an interface label's text",
         [&] {
             const fs::path file = dir_ / "starter" / menu;
             fs::create_directories(file.parent_path());
             std::ofstream(file, std::ios::binary) << "<interface width=\"1280\" "
                                                      "height=\"720\">\n  <label text=\"Hero\" "
                                                      "/>\n</interface>\n";
             app_->state.refresh_assets(true);
             app_->links.open_interface(app_->state, app_->ui, menu);
             ASSERT_TRUE(app_->ui.interface_editor);
             app_->ui.interface_editor->selection = "root.0";
             ASSERT_NO_FATAL_FAILURE(step(2));
             ASSERT_NO_FATAL_FAILURE(click("interface_field Text"));
             ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kEnd}, type("EF")}), false));
         },
         [&] { return label_text() == "HeroEF"; },
         [&] { return read(dir_ / "starter" / menu).find("text=\"HeroEF\"") != std::string::npos; },
         [&] { return app_->ui.interface_editor && app_->ui.interface_editor->unsaved(); }, true},
        {"a Diagram's number",
         [&] {
             ASSERT_NO_FATAL_FAILURE(show_typed_diagram());
             ASSERT_NO_FATAL_FAILURE(click("value 2 seconds"));
             std::this_thread::sleep_for(std::chrono::milliseconds(400));
             ASSERT_NO_FATAL_FAILURE(click("value 2 seconds", 2));
             ASSERT_NO_FATAL_FAILURE(deliver(type("15"), false));
         },
         [&] {
             return std::get<double>(diagram().graph.nodes.at(1).inputs.at("seconds").data()) ==
                    15.0;
         },
         // Each edit of a Diagram is written as it is made: it has no mark.
         [&] {
             auto graph = zuv_diagram::Graph::read_json(read(dir_ / "starter" / kDiagram));
             return graph &&
                    std::get<double>(graph->nodes.at(1).inputs.at("seconds").data()) == 15.0;
         },
         [] { return false; }, true},
    };
    for (const Row& row : rows) {
        for (const bool play : {false, true}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(play ? "F5, then Stop and Ctrl+S" : "Ctrl+S");
            ASSERT_NO_FATAL_FAILURE(open_starter());
            ASSERT_NO_FATAL_FAILURE(row.type_into_field());
            ASSERT_NO_FATAL_FAILURE(step(4));
            ASSERT_TRUE(app_->ui_ctx.text_input_area()) << "the field still has the keyboard";
            ASSERT_EQ(row.applied(), row.applied_as_typed)
                << "a text field applies its text only once it is left";
            if (play) {
                ASSERT_NO_FATAL_FAILURE(push_strokes({kPlay}, false));
                ASSERT_NO_FATAL_FAILURE(settle());
                ASSERT_TRUE(app_->state.playing);
                EXPECT_TRUE(row.applied()) << "the game plays what the field showed";
                ASSERT_NO_FATAL_FAILURE(push_strokes({kPlay}, false));
                ASSERT_NO_FATAL_FAILURE(settle());
                ASSERT_FALSE(app_->state.playing);
                EXPECT_TRUE(row.applied()) << "the edit world holds it after Stop";
            }
            ASSERT_NO_FATAL_FAILURE(push_strokes({kSave}, false));
            for (int i = 0; i < 8; ++i) {
                ASSERT_NO_FATAL_FAILURE(step(1));
                // A value that is the document's as it is typed is marked
                // only as its edit ends.
                if (row.applied() && !row.unsaved() && !row.applied_as_typed) {
                    ASSERT_TRUE(row.saved()) << "marked saved before the file held it";
                }
            }
            ASSERT_NO_FATAL_FAILURE(settle());
            EXPECT_TRUE(row.applied());
            EXPECT_TRUE(row.saved()) << "the file holds what the field showed";
            EXPECT_FALSE(row.unsaved());
        }
    }
}

// Where Save and Play come by another way, fields keep their text as they
// always did: the header's Save and Play buttons take what the tags field
// shows (their press leaves it), and F5 in the main window while the rename
// dialog of an asset holds a typed name leaves that dialog's field alone:
// the asset keeps its name until the dialog's own Rename.
TEST_F(EditorWindowTyping, SaveAndPlayByOtherWaysKeepWhatFieldsShow) {
    const auto tags = [](zuv_ecs::World& world) {
        const std::optional<Entity> cube = zuv_scene::find_by_name(world, "Player Cube");
        if (!cube) return std::vector<std::string>{};
        const auto found = world.get<zuv_gamesys::Tags>(*cube);
        return found ? found->tags : std::vector<std::string>{};
    };
    const std::vector<std::string> enemy{"Enemy"};
    for (const std::string_view button : {"header_save", "header_play"}) {
        SCOPED_TRACE(button);
        ASSERT_NO_FATAL_FAILURE(open_starter());
        ASSERT_NO_FATAL_FAILURE(click("object_row Player Cube"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_NO_FATAL_FAILURE(click("inspector_tags"));
        ASSERT_NO_FATAL_FAILURE(deliver(strokes({{kSelectAll}, type("Enemy")}), false));
        ASSERT_NO_FATAL_FAILURE(step(4));
        ASSERT_TRUE(app_->ui_ctx.text_input_area()) << "the field still has the keyboard";
        ASSERT_NO_FATAL_FAILURE(click(button));
        ASSERT_NO_FATAL_FAILURE(settle());
        if (button == "header_play") {
            ASSERT_TRUE(app_->state.playing);
            EXPECT_EQ(tags(app_->state.app.world), enemy) << "the game plays the tags";
            ASSERT_NO_FATAL_FAILURE(click("header_play"));
            ASSERT_NO_FATAL_FAILURE(settle());
            ASSERT_FALSE(app_->state.playing);
            ASSERT_NO_FATAL_FAILURE(click("header_save"));
            ASSERT_NO_FATAL_FAILURE(settle());
        }
        EXPECT_EQ(tags(app_->state.app.world), enemy);
        EXPECT_EQ(tags(reread()->app.world), enemy) << "the file holds the tags";
        EXPECT_FALSE(app_->state.is_scene_dirty());
    }

    ASSERT_NO_FATAL_FAILURE(open_starter());
    EditorState& state = app_->state;
    const fs::path scripts = dir_ / "starter" / "scripts";
    std::ofstream(scripts / "hero.x", std::ios::binary) << "# hero";
    state.refresh_assets(true);
    ASSERT_NO_FATAL_FAILURE(click("assets_tab"));
    ASSERT_NO_FATAL_FAILURE(step(2));
    ASSERT_NO_FATAL_FAILURE(
        click_at(app_->ui_ctx.find_mark("asset scripts/hero.x").value_or(zuv_ui::Rect{}).center(),
                 1, true, SDL_BUTTON_RIGHT));
    ASSERT_NO_FATAL_FAILURE(step(2));
    ASSERT_NO_FATAL_FAILURE(click("asset_menu_rename"));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_NO_FATAL_FAILURE(push_strokes(type("hero4"), false));
    ASSERT_NO_FATAL_FAILURE(settle());
    // The main window takes the keyboard back with a click, then F5.
    ASSERT_NO_FATAL_FAILURE(click("scene_view"));
    ASSERT_NO_FATAL_FAILURE(deliver({kPlay}, false));
    EXPECT_TRUE(state.playing);
    const std::vector<DialogKind> open = open_dialogs(app_->ui);
    EXPECT_NE(std::ranges::find(open, DialogKind::rename_asset), open.end())
        << "the rename dialog stays open";
    EXPECT_TRUE(fs::exists(scripts / "hero.x"));
    EXPECT_FALSE(fs::exists(scripts / "hero4.x")) << "F5 renamed the asset";
    ASSERT_NO_FATAL_FAILURE(deliver({kPlay}, false));
    EXPECT_FALSE(state.playing);
    close_dialog(DialogKind::rename_asset, app_->ui);
    ASSERT_NO_FATAL_FAILURE(step(3));
}

// What is typed right after the click that opens a field lands in it,
// however quickly it follows: in the frames after the release and in the
// frame of the release itself. A Diagram's number field turned into typing
// by a double click (its number typed over), the node search a click on
// the empty canvas opens, and an object's rename field a double click on
// its row opens (its name typed over).
TEST_F(EditorWindowTyping, TypingRightAfterTheClickThatOpensAFieldLandsInIt) {
    EditorState& state = app_->state;
    ASSERT_NO_FATAL_FAILURE(show_typed_diagram());
    DiagramView& view = diagram();
    const auto seconds = [&] {
        return std::get<double>(view.graph.nodes.at(1).inputs.at("seconds").data());
    };
    // The next field's first press is no second one of the last field's.
    const auto double_click = [&](std::string_view mark, bool with_release) {
        const std::optional<zuv_ui::Rect> r = app_->ui_ctx.find_mark(mark);
        ASSERT_TRUE(r) << "no widget marked " << mark;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_NO_FATAL_FAILURE(click_at(r->center(), 1));
        ASSERT_NO_FATAL_FAILURE(click_at(r->center(), 2, !with_release));
    };
    for (const bool with_release : {false, true}) {
        SCOPED_TRACE(with_release ? "typed in the frame of the release" : "typed after it");
        view.commit_edit(state, [](zuv_diagram::Graph& graph) {
            graph.nodes.at(1).inputs.insert_or_assign("seconds",
                                                      zuv_gamedata::Value::floating(2.0));
        });
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_NO_FATAL_FAILURE(double_click("value 2 seconds", with_release));
        ASSERT_NO_FATAL_FAILURE(
            deliver(strokes({type("12"), {kBackspace}, type("5"), {kReturn}}), true));
        EXPECT_EQ(seconds(), 15.0) << "the Diagram's number";

        // A spot of the canvas of its own each time: the node picked
        // lands where the search was opened.
        const std::size_t nodes = view.graph.nodes.size();
        const std::optional<zuv_ui::Rect> canvas = app_->ui_ctx.find_mark("diagram_canvas");
        ASSERT_TRUE(canvas);
        const zuv_ui::Vec2 spot{canvas->max.x - 60.0f, canvas->max.y - (with_release ? 60 : 200)};
        ASSERT_NO_FATAL_FAILURE(click_at(spot, 1, !with_release, SDL_BUTTON_RIGHT));
        ASSERT_NO_FATAL_FAILURE(deliver(strokes({type("delay"), {kReturn}}), true));
        ASSERT_EQ(view.graph.nodes.size(), nodes + 1) << "a node picked in the search";
        EXPECT_EQ(view.graph.nodes.back().kind.tag, zuv_diagram::NodeKind::Tag::Delay);
        EXPECT_FALSE(view.picker) << "the search closed";
    }
    state.diagram_view = false;
    ASSERT_NO_FATAL_FAILURE(click("objects_tab"));
    ASSERT_NO_FATAL_FAILURE(step(2));
    for (const bool with_release : {false, true}) {
        SCOPED_TRACE(with_release ? "typed in the frame of the release" : "typed after it");
        const std::string name = with_release ? "Sphere" : "Pyramid";
        const std::optional<Entity> object = zuv_scene::find_by_name(state.app.world, name);
        ASSERT_TRUE(object);
        ASSERT_NO_FATAL_FAILURE(double_click("object_row " + name, with_release));
        ASSERT_NO_FATAL_FAILURE(
            deliver(strokes({type("Bal"), {kBackspace}, type("ll"), {kReturn}}), true));
        const auto renamed = state.app.world.get<zuv_scene::Name>(*object);
        ASSERT_TRUE(renamed) << name << " is gone";
        EXPECT_EQ(renamed->value, "Ball") << name;
    }
}

// A script tab picked in the strip gives its field the keyboard, and what
// is typed right after the click lands there, however quickly it follows:
// in the frames after the release, and in the frame of the release itself.
TEST_F(EditorWindowTyping, TypingRightAfterPickingATabLandsInItsField) {
    EditorState& state = app_->state;
    for (const std::string_view name : {"first", "second"}) {
        std::ofstream(dir_ / "starter" / "scripts" / (std::string(name) + ".x"), std::ios::binary)
            << "# " << name;
        state.refresh_assets(true);
        state.open_script_tab("scripts/" + std::string(name) + ".x");
    }
    ASSERT_NO_FATAL_FAILURE(step(2));
    const std::string typed = "xyz";
    std::string expected[2] = {"# first", "# second"};  // each tab's text so far
    int round = 0;
    for (const bool with_release : {false, true}) {
        SCOPED_TRACE(with_release ? "typed in the frame of the release" : "typed after it");
        // Away from the tabs first, so that picking one gives its field the
        // keyboard anew.
        ASSERT_NO_FATAL_FAILURE(click("scene_view"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        const std::size_t pick = static_cast<std::size_t>(round++ % 2);
        const std::optional<zuv_ui::Rect> tab =
            app_->ui_ctx.find_mark("script_tab " + state.script_tabs.at(pick).path);
        ASSERT_TRUE(tab);
        ASSERT_NO_FATAL_FAILURE(click_at(tab->center(), 1, !with_release));
        ASSERT_NO_FATAL_FAILURE(deliver(type(typed), true));
        ASSERT_TRUE(state.active_tab);
        EXPECT_EQ(*state.active_tab, pick);
        // Where the caret stands is the field's own; every letter lands, in
        // order, beside what the tab held.
        const std::string& text = state.script_tabs.at(pick).text;
        EXPECT_EQ(text.size(), expected[pick].size() + typed.size()) << text;
        EXPECT_NE(text.find(typed), std::string::npos) << text;
        expected[pick] = text;
    }
}

// However the keyboard is handed to a field (a click, a double click, Tab
// and Shift+Tab from the field before, F2, a dialog opened by a menu item,
// by a key or by a button), what is typed after it lands in that field,
// whether it comes in the route's own frame, in the frame after it or a
// frame a key; none of it reaches a shortcut in between (R turns the
// Scene View, BackSpace deletes the selection). F2 with nothing to rename
// opens no field: the key after it is a shortcut.
TEST_F(EditorWindowTyping, EveryRouteToAFieldHandsItWhatIsTypedNext) {
    EditorState& state = app_->state;
    zuv_ecs::World& world = state.app.world;
    const std::optional<Entity> cube = zuv_scene::find_by_name(world, "Player Cube");
    const std::optional<Entity> torus = zuv_scene::find_by_name(world, "Torus");
    ASSERT_TRUE(cube && torus);
    const fs::path project = dir_ / "starter";
    const auto position = [&] { return world.get<zuv_scene::Transform>(*cube)->translation; };
    const auto show_assets = [&] {
        ASSERT_NO_FATAL_FAILURE(click("assets_tab"));
        ASSERT_NO_FATAL_FAILURE(step(2));
    };
    // A script of its own for a row, shown in Assets.
    const auto script = [&](std::string_view name) {
        std::ofstream(project / "scripts" / name, std::ios::binary) << "# " << name;
        state.refresh_assets(true);
        ASSERT_NO_FATAL_FAILURE(show_assets());
    };
    // hero.x was renamed hero4.x; both are gone after, for the next row.
    const auto hero_became_hero4 = [&] {
        EXPECT_TRUE(fs::exists(project / "scripts" / "hero4.x"));
        EXPECT_FALSE(fs::exists(project / "scripts" / "hero.x"));
        fs::remove(project / "scripts" / "hero4.x");
        fs::remove(project / "scripts" / "hero.x");
    };
    const auto select = [&](std::string_view row) {
        ASSERT_NO_FATAL_FAILURE(click("objects_tab"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_NO_FATAL_FAILURE(click(row));
        ASSERT_NO_FATAL_FAILURE(step(2));
    };
    // The first press of a double click, apart from any earlier press.
    const auto first_press = [&](std::string_view mark) {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_NO_FATAL_FAILURE(click(mark));
    };
    struct Row {
        std::string_view name;
        std::function<void()> before;  // with its own frames
        std::function<void(bool slowly)> route;
        std::vector<Stroke> keys;
        std::function<void()> check;
    };
    const bool turntable = state.camera.turntable;
    const Row rows[] = {
        {"a click on the name field",
         [&] { ASSERT_NO_FATAL_FAILURE(select("object_row Player Cube")); },
         [&](bool slowly) { push_click("inspector_name", 1, slowly); },
         strokes({{kSelectAll}, type("Knight"), {kReturn}}),
         [&] {
             EXPECT_EQ(world.get<zuv_scene::Name>(*cube)->value, "Knight");
             world.get_mut<zuv_scene::Name>(*cube)->value = "Player Cube";
         }},
        {"a double click on Position X, then Tab and Tab",
         [&] {
             ASSERT_NO_FATAL_FAILURE(select("object_row Player Cube"));
             world.get_mut<zuv_scene::Transform>(*cube)->translation = {0.0f, 0.5f, 0.5f};
             ASSERT_NO_FATAL_FAILURE(first_press("vec3 Position X"));
         },
         [&](bool slowly) { push_click("vec3 Position X", 2, slowly); },
         strokes(
             {{kSelectAll}, type("1.2"), {kTab}, type("22.25"), {kTab}, type("32.75"), {kReturn}}),
         [&] { EXPECT_EQ(position(), zuv_base::Vec3(1.2f, 22.25f, 32.75f)); }},
        {"a double click on Position Z, then Shift+Tab",
         [&] {
             ASSERT_NO_FATAL_FAILURE(select("object_row Player Cube"));
             world.get_mut<zuv_scene::Transform>(*cube)->translation = {0.0f, 0.5f, 0.5f};
             ASSERT_NO_FATAL_FAILURE(first_press("vec3 Position Z"));
         },
         [&](bool slowly) { push_click("vec3 Position Z", 2, slowly); },
         strokes({{kSelectAll}, type("7.5"), {kShiftTab}, type("8.25"), {kReturn}}),
         [&] { EXPECT_EQ(position(), zuv_base::Vec3(0.0f, 8.25f, 7.5f)); }},
        {"F2 on the selected object", [&] { ASSERT_NO_FATAL_FAILURE(select("object_row Torus")); },
         [&](bool slowly) { push_strokes({kRename}, slowly); },
         strokes({type("Rxng"), {kBackspace, kBackspace, kBackspace}, type("ing"), {kReturn}}),
         [&] {
             ASSERT_TRUE(world.is_alive(*torus)) << "BackSpace deleted the object";
             EXPECT_EQ(world.get<zuv_scene::Name>(*torus)->value, "Ring");
             EXPECT_EQ(state.camera.turntable, turntable) << "R reached the Scene View";
             world.get_mut<zuv_scene::Name>(*torus)->value = "Torus";
         }},
        {"F2 with nothing selected",
         [&] {
             ASSERT_NO_FATAL_FAILURE(click("scene_view"));
             state.selection.reset();
             state.show_wireframe = false;
             ASSERT_NO_FATAL_FAILURE(step(2));
         },
         [&](bool slowly) { push_strokes({kRename}, slowly); }, type("1"),
         [&] {
             EXPECT_TRUE(state.show_wireframe) << "the key after it is no shortcut";
             state.show_wireframe = false;
         }},
        {"Rename... in an asset's menu",
         [&] {
             ASSERT_NO_FATAL_FAILURE(script("hero.x"));
             ASSERT_NO_FATAL_FAILURE(click_at(
                 app_->ui_ctx.find_mark("asset scripts/hero.x").value_or(zuv_ui::Rect{}).center(),
                 1, true, SDL_BUTTON_RIGHT));
             ASSERT_NO_FATAL_FAILURE(step(2));
         },
         [&](bool slowly) { push_click("asset_menu_rename", 1, slowly); },
         strokes({type("hero4"), {kReturn}}), hero_became_hero4},
        {"F2 on an asset under the pointer",
         [&] {
             ASSERT_NO_FATAL_FAILURE(script("hero.x"));
             // The pointer rests on the file before the key, as a hand's
             // does.
             ASSERT_NO_FATAL_FAILURE(push_move("asset scripts/hero.x"));
             ASSERT_NO_FATAL_FAILURE(step(2));
         },
         [&](bool slowly) { push_strokes({kRename}, slowly); }, strokes({type("hero4"), {kReturn}}),
         hero_became_hero4},
        // The object is the rename shortcut's, the file under the pointer
        // its tile's own F2: the file is renamed, the object keeps its name.
        {"F2 on an asset under the pointer, an object selected",
         [&] {
             ASSERT_NO_FATAL_FAILURE(script("hero.x"));
             ASSERT_NO_FATAL_FAILURE(click("scene_view"));
             state.selection = *torus;
             ASSERT_NO_FATAL_FAILURE(push_move("asset scripts/hero.x"));
             ASSERT_NO_FATAL_FAILURE(step(2));
         },
         [&](bool slowly) { push_strokes({kRename}, slowly); }, strokes({type("hero4"), {kReturn}}),
         [&] {
             hero_became_hero4();
             EXPECT_EQ(world.get<zuv_scene::Name>(*torus)->value, "Torus");
             world.get_mut<zuv_scene::Name>(*torus)->value = "Torus";
         }},
        {"the New script button", [&] { ASSERT_NO_FATAL_FAILURE(show_assets()); },
         [&](bool slowly) { push_click("group_new_script", 1, slowly); },
         strokes({type("walker"), {kReturn}}),
         [&] {
             EXPECT_TRUE(fs::exists(project / "scripts" / "walker.x"));
             fs::remove(project / "scripts" / "walker.x");
         }},
    };
    enum class Pace { with_the_route, a_frame_after, slowly };
    for (const Row& row : rows) {
        for (const Pace pace : {Pace::with_the_route, Pace::a_frame_after, Pace::slowly}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(pace == Pace::with_the_route  ? "typed in the route's frame"
                         : pace == Pace::a_frame_after ? "typed in the frame after it"
                                                       : "typed a frame a key");
            ASSERT_NO_FATAL_FAILURE(row.before());
            const bool slowly = pace == Pace::slowly;
            ASSERT_NO_FATAL_FAILURE(row.route(slowly));
            if (pace == Pace::a_frame_after) {
                ASSERT_NO_FATAL_FAILURE(step(1));
            } else if (slowly) {
                ASSERT_NO_FATAL_FAILURE(step(4));
            }
            ASSERT_NO_FATAL_FAILURE(push_strokes(row.keys, slowly));
            ASSERT_NO_FATAL_FAILURE(settle());
            row.check();
            // A dialog a failed row left open goes before the next row.
            close_dialog(DialogKind::rename_asset, app_->ui);
            close_dialog(DialogKind::new_asset, app_->ui);
            state.refresh_assets(true);
            ASSERT_NO_FATAL_FAILURE(step(3));
        }
    }
}

// Keys that only the running game takes pass the editor's UI by at once,
// however many share a frame: nothing of a burst of arrow taps waits, and
// F5 or a click on Stop right after it stops the game within two frames.
// Outside play, a key that acts but opens nothing (an arrow or Home over
// the Scene View) holds what follows for its own frame only: a click after
// ten of them acts in the frames right after theirs.
TEST_F(EditorWindowTyping, KeysOnlyTheGameTakesNeverHoldTheEditorBack) {
    EditorState& state = app_->state;
    for (const bool by_click : {false, true}) {
        SCOPED_TRACE(by_click ? "a click on Stop" : "F5");
        ASSERT_NO_FATAL_FAILURE(click("scene_view"));
        ASSERT_NO_FATAL_FAILURE(deliver({kPlay}, false));
        ASSERT_TRUE(state.playing && app_->ui.game_keyboard_focus);
        // A hundred taps, five a frame.
        for (int frame = 0; frame < 20; ++frame) {
            ASSERT_NO_FATAL_FAILURE(push_strokes({kLeft, kRight, kLeft, kRight, kLeft}, false));
            ASSERT_NO_FATAL_FAILURE(step(1));
            ASSERT_EQ(editor_->frames().events_waiting(), 0u) << "after frame " << frame;
        }
        if (by_click) {
            ASSERT_NO_FATAL_FAILURE(push_click("header_play", 1, false));
        } else {
            ASSERT_NO_FATAL_FAILURE(push_strokes({kPlay}, false));
        }
        int frames = 0;
        for (; frames < 40 && state.playing; ++frames) ASSERT_NO_FATAL_FAILURE(step(1));
        EXPECT_FALSE(state.playing);
        EXPECT_LE(frames, 2) << "frames from the stop's arrival";
        ASSERT_NO_FATAL_FAILURE(settle());
    }

    ASSERT_NO_FATAL_FAILURE(click("scene_view"));
    const std::optional<Entity> sphere = zuv_scene::find_by_name(state.app.world, "Sphere");
    ASSERT_TRUE(sphere);
    state.selection.reset();
    ASSERT_NO_FATAL_FAILURE(step(2));
    ASSERT_NO_FATAL_FAILURE(push_strokes(
        {kLeft, kRight, kDown, kHome, kEnd, kLeft, kRight, kDown, kHome, kEnd}, false));
    ASSERT_NO_FATAL_FAILURE(push_click("object_row Sphere", 1, false));
    int frames = 0;
    for (; frames < 60 && state.selection != sphere; ++frames) ASSERT_NO_FATAL_FAILURE(step(1));
    EXPECT_EQ(state.selection, sphere);
    EXPECT_LE(frames, 12) << "a frame a key, then the press and the release";
}

// A close applies what waits for the editor's fields and shortcuts, in a
// few passes however long the queue: the keys the running game took wait
// for nothing (the edit made before Play is what is saved), and the keys
// of a rename still on their way to its field are applied, the field's
// text then saved as its name.
TEST_F(EditorWindowTyping, ACloseAppliesWhatWaitsAndEndsAtOnce) {
    for (const Close way : kCloses) {
        SCOPED_TRACE(name_of(way));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        EditorState& state = app_->state;
        {
            const std::optional<Entity> sphere = zuv_scene::find_by_name(state.app.world, "Sphere");
            ASSERT_TRUE(sphere);
            state.delete_entity(*sphere);
        }
        ASSERT_NO_FATAL_FAILURE(click("scene_view"));
        ASSERT_NO_FATAL_FAILURE(deliver({kPlay}, false));
        ASSERT_TRUE(state.playing);
        std::vector<Stroke> taps;
        for (int i = 0; i < 200; ++i) taps.insert(taps.end(), {kLeft, kRight});
        ASSERT_NO_FATAL_FAILURE(push_strokes(taps, false));
        EXPECT_LE(close_by(way), 8u) << "UI passes of the close";
        const std::unique_ptr<EditorState> saved = reread();
        ASSERT_TRUE(saved);
        EXPECT_FALSE(zuv_scene::find_by_name(saved->app.world, "Sphere")) << "the delete is saved";
        EXPECT_TRUE(zuv_scene::find_by_name(saved->app.world, "Torus"));
    }
    for (const Close way : kCloses) {
        SCOPED_TRACE(name_of(way));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        ASSERT_NO_FATAL_FAILURE(click("object_row Torus"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        std::vector<Stroke> keys =
            strokes({{kRename}, type("Ring"), type("xxxxxxxxxxxxxxxxxxxxxxxxx")});
        keys.insert(keys.end(), 25, kBackspace);
        keys.insert(keys.end(), 25, kLeft);
        keys = strokes({keys, type("The ")});
        ASSERT_NO_FATAL_FAILURE(push_strokes(keys, false));
        // A field takes a key a pass, and a key pressed again waits a pass
        // for its release.
        EXPECT_LE(close_by(way), 2u * 51u + 8u) << "UI passes of the close";
        const std::unique_ptr<EditorState> saved = reread();
        ASSERT_TRUE(saved);
        EXPECT_TRUE(zuv_scene::find_by_name(saved->app.world, "The Ring"));
        EXPECT_FALSE(zuv_scene::find_by_name(saved->app.world, "Torus"));
    }
}

// A close's passes read the window system as they apply what waits: a
// window manager's ping that comes during them is answered, so it never
// marks the editor not responding. A close or a signal that comes while a
// close is refused goes with the refusal: it never becomes the second close
// that quits without saving; the user's own next close still does.
TEST_F(EditorWindowTyping, AClosesPassesHearTheWindowSystemAndNoSecondCloseSlipsIn) {
    // A rename's keys still on their way to its field: the close applies
    // them in passes of its own.
    const auto keys_waiting = [&] {
        ASSERT_NO_FATAL_FAILURE(click("object_row Torus"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_NO_FATAL_FAILURE(push_strokes(strokes({{kRename}, type("Ring")}), false));
    };
    {
        SCOPED_TRACE("a window manager's ping");
        ASSERT_NO_FATAL_FAILURE(open_starter());
        const std::unique_ptr<testing::WindowManagerPing> ping =
            testing::WindowManagerPing::open(editor_->window().sdl());
        if (!ping) GTEST_SKIP() << "not an X11 window";
        ASSERT_NO_FATAL_FAILURE(keys_waiting());
        during_next_pass([&] { ping->send(); });
        EXPECT_GE(close_by(Close::button), 2u) << "UI passes of the close";
        EXPECT_TRUE(ping->answered()) << "the ping that came during the close";
    }
    for (const Close second : kCloses) {
        SCOPED_TRACE(name_of(second));
        ASSERT_NO_FATAL_FAILURE(open_starter());
        EditorState& state = app_->state;
        state.delete_entity(*zuv_scene::find_by_name(state.app.world, "Sphere"));
        // No room where the scene's file was: its save fails, and the close
        // is refused.
        ASSERT_TRUE(state.scene_path);
        const fs::path scene = dir_ / "starter" / *state.scene_path;
        const std::string scene_text = read(scene);
        fs::remove(scene);
        fs::create_directories(scene / "inside");
        ASSERT_NO_FATAL_FAILURE(keys_waiting());
        during_next_pass([&] { send_close(second); });
        send_close(Close::button);
        auto stepped = editor_->step();
        ASSERT_TRUE(stepped) << stepped.error().text();
        ASSERT_FALSE(editor_->shut_down()) << "the close is refused";
        for (int i = 0; i < 4 && !editor_->shut_down(); ++i) {
            stepped = editor_->step();
            ASSERT_TRUE(stepped) << stepped.error().text();
        }
        EXPECT_FALSE(editor_->shut_down()) << "what came during the refused close quit";
        if (editor_->shut_down()) continue;
        fs::remove_all(scene);
        std::ofstream(scene, std::ios::binary) << scene_text;
        close_by(Close::button);
        EXPECT_FALSE(zuv_scene::find_by_name(reread()->app.world, "Sphere")) << "the delete saved";
    }
}

// A field still holding the keyboard shows what was typed; a close ends
// its edit as Return would, so the file gets what the field shows: a
// number field reached by Tab (and the one left by it), the name, the
// tags and a script's value, closed by the window, SIGTERM or SIGHUP.
TEST_F(EditorWindowTyping, ACloseSavesWhatTheFieldBeingEditedShows) {
    struct Row {
        std::string_view name;
        std::string_view object;
        std::string_view field;  // double-clicked, as a number field is typed into
        bool double_click;
        std::vector<Stroke> keys;
        std::function<void(zuv_ecs::World& saved, Entity object)> check;
    };
    const Row rows[] = {
        {"Position X, Tab, Position Y", "Player Cube", "vec3 Position X", true,
         strokes({{kSelectAll}, type("4.5"), {kTab}, type("24.25")}),
         [](zuv_ecs::World& world, Entity object) {
             EXPECT_EQ(world.get<zuv_scene::Transform>(object)->translation,
                       zuv_base::Vec3(4.5f, 24.25f, 0.5f));
         }},
        {"the name", "Sphere", "inspector_name", false, strokes({{kSelectAll}, type("Moon")}),
         [](zuv_ecs::World& world, Entity object) {
             EXPECT_EQ(world.get<zuv_scene::Name>(object)->value, "Moon");
         }},
        {"the tags", "Sphere", "inspector_tags", false, strokes({{kSelectAll}, type("Prop")}),
         [](zuv_ecs::World& world, Entity object) {
             const auto tags = world.get<zuv_gamesys::Tags>(object);
             ASSERT_TRUE(tags);
             EXPECT_EQ(tags->tags, std::vector<std::string>{"Prop"});
         }},
        {"a script's value", "Player Cube", "script_field OtherScene", false,
         strokes({{kSelectAll}, type("level.zscene")}),
         [](zuv_ecs::World& world, Entity object) {
             const auto script = world.get<zuv_gamesys::Script>(object);
             ASSERT_TRUE(script);
             ASSERT_TRUE(script->values.contains("OtherScene"));
             EXPECT_EQ(script->values.at("OtherScene").value,
                       (zuv_gamesys::FieldValue{std::string("level.zscene")}).value);
         }},
    };
    for (const Row& row : rows) {
        for (const Close way : kCloses) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(name_of(way));
            ASSERT_NO_FATAL_FAILURE(open_starter());
            const std::string object_row = "object_row " + std::string(row.object);
            ASSERT_NO_FATAL_FAILURE(click(object_row));
            ASSERT_NO_FATAL_FAILURE(step(2));
            ASSERT_NO_FATAL_FAILURE(scroll_inspector_to(row.field));
            if (row.double_click) {
                ASSERT_NO_FATAL_FAILURE(click(row.field));
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                ASSERT_NO_FATAL_FAILURE(click(row.field, 2));
            } else {
                ASSERT_NO_FATAL_FAILURE(click(row.field));
            }
            ASSERT_NO_FATAL_FAILURE(deliver(row.keys, false));
            ASSERT_NO_FATAL_FAILURE(step(4));
            ASSERT_TRUE(app_->ui_ctx.text_input_area()) << "the field still has the keyboard";
            close_by(way);
            std::unique_ptr<EditorState> saved = reread();
            ASSERT_TRUE(saved);
            zuv_ecs::World& world = saved->app.world;
            const std::optional<Entity> object = row.name == "the name"
                                                     ? zuv_scene::find_by_name(world, "Moon")
                                                     : zuv_scene::find_by_name(world, row.object);
            ASSERT_TRUE(object) << "the object is in the saved scene";
            row.check(world, *object);
        }
    }
}

// F2 renames the selected object in its Objects row wherever that row is:
// behind the Assets tab, in a closed Objects view or left panel, scrolled
// out of a long list, hidden by the search text or under a collapsed
// parent. F2 brings the Objects list to the front (the left panel and the
// Objects view open, its tab picked) and changes no other view, nor the
// search text; what is typed after it renames, in F2's frame, the next or
// a frame a key, and reaches no shortcut (R turns the Scene View,
// BackSpace deletes the selection).
TEST_F(EditorWindowTyping, F2RenamesTheSelectedObjectWhereverItsRowIs) {
    EditorState& state = app_->state;
    UiState& ui = app_->ui;
    zuv_ecs::World& world = state.app.world;
    const std::optional<Entity> torus = zuv_scene::find_by_name(world, "Torus");
    ASSERT_TRUE(torus);
    // A list far longer than the view, and an object under the Torus.
    for (int i = 0; i < 100; ++i) zuv_scene::spawn_named(world, "Crate " + std::to_string(i), {});
    const Entity last = zuv_scene::spawn_named(world, "Last Crate", {});
    const Entity wick = zuv_scene::spawn_named(world, "Wick", {});
    zuv_scene::set_parent(world, wick, *torus);
    ASSERT_NO_FATAL_FAILURE(step(3));
    const auto views = [&] {
        return std::tuple{ui.left_dock_open, ui.objects_open,    ui.assets_open,
                          ui.left_dock_tab,  ui.inspector_open,  ui.main_view_open,
                          ui.show_preview,   state.console_view, state.diagram_view,
                          state.mabo_panel};
    };
    // The wheel over the list takes it back to its top.
    const auto list_to_top = [&] {
        ASSERT_GT(ui.objects_area.width(), 0.0f) << "the Objects list is drawn";
        ASSERT_NO_FATAL_FAILURE(push_wheel(ui.objects_area.center(), 1000));
        ASSERT_NO_FATAL_FAILURE(step(3));
    };
    struct Row {
        std::string_view name;
        Entity object;
        std::function<void()> before;
    };
    const Row rows[] = {
        {"the Assets tab in front", *torus, [&] { ui.left_dock_tab = 1; }},
        {"the Objects view closed", *torus, [&] { ui.objects_open = false; }},
        {"the left panel closed", *torus, [&] { ui.left_dock_open = false; }},
        {"its row scrolled out of the list", last, [] {}},
        {"the search hiding its row", *torus, [&] { ui.project_search_text = "pyramid"; }},
        {"under a collapsed parent", wick, [&] { ui.collapsed_objects.insert(*torus); }},
    };
    enum class Pace { with_f2, a_frame_after, slowly };
    for (const Row& row : rows) {
        for (const Pace pace : {Pace::with_f2, Pace::a_frame_after, Pace::slowly}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(pace == Pace::with_f2         ? "typed in F2's frame"
                         : pace == Pace::a_frame_after ? "typed in the frame after it"
                                                       : "typed a frame a key");
            const std::string name = world.get<zuv_scene::Name>(row.object)->value;
            ASSERT_NO_FATAL_FAILURE(list_to_top());
            // The keyboard's place is the Scene View, the object picked.
            ASSERT_NO_FATAL_FAILURE(click("scene_view"));
            state.selection = row.object;
            row.before();
            ASSERT_NO_FATAL_FAILURE(step(3));
            ASSERT_FALSE(app_->ui_ctx.find_mark("object_row " + name)) << "the row is drawn";
            auto expected = views();
            std::get<0>(expected) = std::get<1>(expected) = true;
            std::get<3>(expected) = 0;
            const std::string search = ui.project_search_text;
            const std::uint64_t objects = world.entity_count();
            const bool turntable = state.camera.turntable;

            const bool slowly = pace == Pace::slowly;
            ASSERT_NO_FATAL_FAILURE(push_strokes({kRename}, slowly));
            if (pace == Pace::a_frame_after) {
                ASSERT_NO_FATAL_FAILURE(step(1));
            } else if (slowly) {
                ASSERT_NO_FATAL_FAILURE(step(4));
            }
            ASSERT_NO_FATAL_FAILURE(push_strokes(
                strokes(
                    {type("Rxng"), {kBackspace, kBackspace, kBackspace}, type("ing"), {kReturn}}),
                slowly));
            ASSERT_NO_FATAL_FAILURE(settle());

            ASSERT_TRUE(world.is_alive(row.object)) << "BackSpace deleted the object";
            EXPECT_EQ(world.entity_count(), objects) << "nothing deleted";
            EXPECT_EQ(world.get<zuv_scene::Name>(row.object)->value, "Ring");
            EXPECT_EQ(state.camera.turntable, turntable) << "R reached the Scene View";
            EXPECT_EQ(views(), expected) << "only the Objects list brought to the front";
            EXPECT_EQ(ui.project_search_text, search);
            if (!search.empty()) {
                EXPECT_FALSE(app_->ui_ctx.find_mark("object_row Ring"))
                    << "the search hides the row again once renamed";
            }

            world.get_mut<zuv_scene::Name>(row.object)->value = name;
            ui.project_search_text.clear();
            ui.collapsed_objects.clear();
            ASSERT_NO_FATAL_FAILURE(step(2));
        }
    }
}

// A Tab from a control that takes no text (a checkbox, a slider, a number
// field, a button) moves the keyboard on and leaves nothing behind that a
// later field can lose to: F2 on another object then renames exactly that
// object, typed in F2's frame or after it, and no other name changes; and
// so does a second F2 later in the session.
TEST_F(EditorWindowTyping, F2AfterATabFromAnyControlRenamesExactlyThatObject) {
    struct Row {
        std::string_view name;
        std::string_view object;   // selected, its Inspector showing the control
        std::string_view control;  // clicked, then Tab
    };
    const Row rows[] = {
        {"a checkbox", "Player Cube", "shadow_caster_cast"},
        {"a slider", "Ground", "terrain_rough"},
        {"a number field", "Player Cube", "vec3 Position X"},
        {"a button", "Camera", "choice camera_type Perspective"},
    };
    const std::vector<std::string> starter = {"Camera", "Sky",   "Sun",     "Ground", "Player Cube",
                                              "Sphere", "Torus", "Pyramid", "Look"};
    std::vector<std::string> names;  // the objects' names in this session
    // F2 on the object's row, a name typed over its own, Return; every other
    // object keeps its name. The Inspector's name field edits the same
    // object, so the rename field alone must be what holds the keyboard.
    const auto rename = [&](std::string_view from, std::string_view to, bool with_f2) {
        SCOPED_TRACE(fmt::format("{} renamed {}", from, to));
        const auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ASSERT_NO_FATAL_FAILURE(step(1));
                const std::optional<zuv_ui::Rect> caret = app_->ui_ctx.text_input_area();
                const std::optional<zuv_ui::Rect> name = app_->ui_ctx.find_mark("inspector_name");
                ASSERT_FALSE(caret && name && name->contains(caret->center()))
                    << "the Inspector's name field has the keyboard";
            }
        };
        ASSERT_NO_FATAL_FAILURE(click("object_row " + std::string(from)));
        ASSERT_NO_FATAL_FAILURE(step(2));
        ASSERT_NO_FATAL_FAILURE(push_strokes({kRename}, false));
        if (!with_f2) {
            ASSERT_NO_FATAL_FAILURE(frames(4));
        }
        ASSERT_NO_FATAL_FAILURE(
            push_strokes(strokes({{kSelectAll}, type(std::string(to)), {kReturn}}), false));
        ASSERT_NO_FATAL_FAILURE(frames(24));
        ASSERT_NO_FATAL_FAILURE(settle());
        zuv_ecs::World& world = app_->state.app.world;
        EXPECT_TRUE(zuv_scene::find_by_name(world, to)) << "renamed exactly";
        std::ranges::replace(names, std::string(from), std::string(to));
        for (const std::string& name : names)
            EXPECT_TRUE(zuv_scene::find_by_name(world, name)) << name;
    };
    for (const Row& row : rows) {
        for (const int tabs : {1, 3}) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(fmt::format("Tab {} times", tabs));
            ASSERT_NO_FATAL_FAILURE(open_starter());
            names = starter;
            ASSERT_NO_FATAL_FAILURE(click("object_row " + std::string(row.object)));
            ASSERT_NO_FATAL_FAILURE(step(2));
            ASSERT_NO_FATAL_FAILURE(scroll_inspector_to(row.control));
            ASSERT_NO_FATAL_FAILURE(click(row.control));
            ASSERT_NO_FATAL_FAILURE(step(2));
            for (int i = 0; i < tabs; ++i) ASSERT_NO_FATAL_FAILURE(deliver({kTab}, false));
            // Typed in F2's frame, then a second F2 later typed after it.
            ASSERT_NO_FATAL_FAILURE(rename("Camera", "NEWNAME", true));
            ASSERT_NO_FATAL_FAILURE(rename("Torus", "Ring", false));
        }
    }
}

// A double click is two presses on one spot: two quick presses on two rows
// of the Objects list only select and on two Fabs in Assets place nothing,
// however the frames come; two on one row open its rename field and two on
// one Fab place it, also when the frames are slower than the library's own
// double-click time and only the window system's count joins the presses.
TEST_F(EditorWindowTyping, TwoQuickPressesOnTwoRowsNeverRenameOrPlace) {
    EditorState& state = app_->state;
    zuv_ecs::World& world = state.app.world;
    std::vector<std::string> fabs;
    for (const std::string_view name : {"Player Cube", "Sphere"}) {
        const std::optional<Entity> object = zuv_scene::find_by_name(world, name);
        ASSERT_TRUE(object) << name;
        auto saved = state.save_as_prefab(*object);
        ASSERT_TRUE(saved) << saved.error().text();
        fabs.push_back(*saved);
    }
    ASSERT_NO_FATAL_FAILURE(step(2));
    struct Row {
        bool fabs;  // else the Objects list
        bool same_row;
        bool slow_frames;
    };
    for (const Row r : {
             Row{false, false, false},
             Row{false, false, true},
             Row{false, true, false},
             Row{false, true, true},
             Row{true, false, false},
             Row{true, false, true},
             Row{true, true, false},
             Row{true, true, true},
         }) {
        SCOPED_TRACE(r.fabs ? "Fabs" : "Objects");
        SCOPED_TRACE(r.same_row ? "one row" : "two rows");
        SCOPED_TRACE(r.slow_frames ? "slow frames" : "quick frames");
        ASSERT_NO_FATAL_FAILURE(click(r.fabs ? "assets_tab" : "objects_tab"));
        ASSERT_NO_FATAL_FAILURE(step(2));
        const std::optional<zuv_ui::Rect> first =
            app_->ui_ctx.find_mark(r.fabs ? "asset " + fabs[0] : "object_row Player Cube");
        const std::optional<zuv_ui::Rect> next =
            app_->ui_ctx.find_mark(r.fabs ? "asset " + fabs[1] : "object_row Sphere");
        ASSERT_TRUE(first && next);
        const std::uint64_t objects = world.entity_count();
        // The next row's first press is no second one of the last row's.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_NO_FATAL_FAILURE(click_at(first->center(), 1));
        // The library's own double-click time is 0.3 s: a frame slower
        // than that leaves the window system's count alone to join them.
        if (r.slow_frames) std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_NO_FATAL_FAILURE(click_at((r.same_row ? first : next)->center(), 2));
        ASSERT_NO_FATAL_FAILURE(step(2));
        if (r.fabs) {
            EXPECT_EQ(world.entity_count() > objects, r.same_row) << "a Fab placed";
        } else {
            EXPECT_EQ(app_->ui_ctx.find_mark("object_rename").has_value(), r.same_row);
            ASSERT_NO_FATAL_FAILURE(deliver({kEscape}, false));
            ASSERT_FALSE(app_->ui_ctx.find_mark("object_rename"));
        }
    }
}

}  // namespace
}  // namespace zuv_editor
