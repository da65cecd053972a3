// What a script tab costs the editor: the starter opened in the whole
// editor on a headless target, a script opened in its tab (as the
// Inspector's Edit and --script open it) and drawn for a few frames.
//
// Memory: the most the process's resident memory grew while the tab was
// opened and drawn, over the file's size ("rss_over_file"; its peak holds
// the script check's passing parse), and what the heap still holds with
// the tab open and drawn ("held_over_file"); then the same once a letter is
// typed into it, when the text field keeps working copies of its own. A script a person writes is
// edited whole (about twice the file: its text and its saved copy); a
// larger file is opened read-only at its start. The reference, in the same
// program, reads the file whole into one string, the least an editor that
// holds the file can pay; the ratios divide ours by it.
//
// Time: the main thread's CPU for one frame with the 4 MiB script shown,
// over the same frame with the starter's own spinner.x shown, the two
// editors' frames alternated.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "common/headless_editor.hpp"
#include "common/ratios.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kWidth = 1480;
constexpr std::uint32_t kHeight = 900;
// Just under the 4 MiB a tab edits whole, and a file far past it.
constexpr std::size_t kEditableBytes = (std::size_t{4} << 20) - 4096;
constexpr std::size_t kLargeBytes = std::size_t{300} << 20;

fs::path bench_folder() {
    return fs::temp_directory_path() / fmt::format("zuv_bench_script_tab_{}", ::getpid());
}

// The starter with two generated scripts: lines of the spinner's kind,
// numbered so that no two are alike.
void write_script(const fs::path& path, std::size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (std::size_t written = 0, n = 0; written < bytes; written += line.size(), ++n) {
        line = fmt::format("FLOAT Speed{}: {}.5 * DegreesPerSecond % 7.0\n", n, n % 1000);
        if (written + line.size() > bytes) line.resize(bytes - written);
        out << line;
    }
}

const fs::path& project() {
    static const fs::path folder = [] {
        const fs::path f = bench_folder();
        fs::remove_all(f);
        fs::create_directories(f);
        fs::copy(fs::path(ZUV_EXAMPLES_DIR) / "starter", f, fs::copy_options::recursive);
        write_script(f / "scripts" / "editable.x", kEditableBytes);
        write_script(f / "scripts" / "large.x", kLargeBytes);
        return f;
    }();
    return folder;
}

std::size_t status_bytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::stoull(line.substr(field.size())) << 10;
    }
    return 0;
}

// The peak of resident memory is set back to what is resident now, so a
// peak read later is the work's own.
std::size_t reset_peak() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return status_bytes("VmRSS:");
}

// The heap's bytes in use: what the process holds once the work's
// passing allocations are freed.
std::size_t heap_in_use() {
    return ::mallinfo2().uordblks;
}

std::unique_ptr<zuv_bench::HeadlessEditor> open_starter(benchmark::State& state) {
    std::string error;
    auto editor = zuv_bench::HeadlessEditor::create(kWidth, kHeight, error);
    if (editor) {
        if (auto opened = editor->state().open_project(project()); !opened) {
            error = opened.error().text();
            editor.reset();
        } else if (!editor->warm_up()) {
            error = "the first frames failed";
            editor.reset();
        }
    }
    if (!editor) state.SkipWithError(error.c_str());
    return editor;
}

// A click into the code field and one letter typed, as a person starting to
// edit: the field then holds its working copies of the text.
bool type_a_letter(zuv_bench::HeadlessEditor& editor) {
    const zuv_editor::EditorState& editor_state = editor.state();
    const std::string before = editor_state.script_tabs.at(*editor_state.active_tab).text;
    editor.move_pointer({kWidth * 0.5f, kHeight * 0.5f});
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = static_cast<int>(kWidth / 2);
    press.button.y = static_cast<int>(kHeight / 2);
    editor.send(press);
    editor.frame();
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    editor.send(release);
    editor.frame();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.text[0] = 'q';
    editor.send(text);
    for (int i = 0; i < 3; ++i) editor.frame();
    return editor_state.script_tabs.at(*editor_state.active_tab).text != before;
}

enum class Use { shown, typed_into };

// Our tab: opened, drawn for three frames (typed into, for `typed_into`),
// then closed again.
void tab_memory(benchmark::State& state, std::string_view script, std::size_t file_bytes,
                Use use = Use::shown) {
    auto editor = open_starter(state);
    if (!editor) return;
    zuv_editor::EditorState& editor_state = editor->state();
    // Any script's first tab bakes the code face into the font atlas and
    // grows the GPU's blocks for it: a cost of the first tab, whatever its
    // size, paid here on the starter's own script.
    editor_state.open_script_tab("scripts/spinner.x");
    for (int i = 0; i < 3; ++i) editor->frame();
    editor_state.script_tabs.clear();
    editor_state.active_tab.reset();
    editor->frame();
    double worst = 0.0, most_held = 0.0;
    for (auto _ : state) {
        const std::size_t before = reset_peak();
        const std::size_t heap_before = heap_in_use();
        editor_state.open_script_tab(script);
        if (!editor_state.active_tab) {
            state.SkipWithError(editor_state.status ? editor_state.status->text.c_str()
                                                    : "the tab did not open");
            return;
        }
        for (int i = 0; i < 3; ++i) editor->frame();
        if (use == Use::typed_into && !type_a_letter(*editor)) {
            state.SkipWithError("the typed letter did not reach the code field");
            return;
        }
        const std::size_t peak = status_bytes("VmHWM:");
        worst = std::max(worst, static_cast<double>(peak - std::min(peak, before)) /
                                    static_cast<double>(file_bytes));
        const std::size_t held = heap_in_use();
        most_held = std::max(most_held, static_cast<double>(held - std::min(held, heap_before)) /
                                            static_cast<double>(file_bytes));
        editor_state.script_tabs.clear();
        editor_state.active_tab.reset();
        editor->frame();
    }
    state.counters["rss_over_file"] = worst;
    state.counters["held_over_file"] = most_held;
}

// The reference: the file read whole into one string.
void whole_file_memory(benchmark::State& state, std::string_view script, std::size_t file_bytes) {
    const fs::path path = project() / fs::path(std::string(script));
    double worst = 0.0;
    for (auto _ : state) {
        const std::size_t before = reset_peak();
        std::string text(fs::file_size(path), '\0');
        std::ifstream(path, std::ios::binary)
            .read(text.data(), static_cast<std::streamsize>(text.size()));
        benchmark::DoNotOptimize(text.data());
        const std::size_t peak = status_bytes("VmHWM:");
        worst = std::max(worst, static_cast<double>(peak - std::min(peak, before)) /
                                    static_cast<double>(file_bytes));
    }
    state.counters["rss_over_file"] = worst;
}

void BM_ScriptTabEditable(benchmark::State& state) {
    tab_memory(state, "scripts/editable.x", kEditableBytes);
}
void BM_ScriptTabTyping(benchmark::State& state) {
    tab_memory(state, "scripts/editable.x", kEditableBytes, Use::typed_into);
}
void BM_WholeFileEditable(benchmark::State& state) {
    whole_file_memory(state, "scripts/editable.x", kEditableBytes);
}
void BM_ScriptTabLarge(benchmark::State& state) {
    tab_memory(state, "scripts/large.x", kLargeBytes);
}
void BM_WholeFileLarge(benchmark::State& state) {
    whole_file_memory(state, "scripts/large.x", kLargeBytes);
}
BENCHMARK(BM_ScriptTabEditable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptTabTyping)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeFileEditable)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptTabLarge)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WholeFileLarge)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame with the 4 MiB script shown against one with spinner.x shown.
void BM_EditableScriptFrame(benchmark::State& state) {
    auto big = open_starter(state);
    auto small = big ? open_starter(state) : nullptr;
    if (!big || !small) return;
    big->state().open_script_tab("scripts/editable.x");
    small->state().open_script_tab("scripts/spinner.x");
    bool failed = false;
    zuv_bench::alternate(
        state, [&] { failed = !big->frame() || failed; },
        [&] { failed = !small->frame() || failed; });
    if (failed) state.SkipWithError("a frame failed");
}
BENCHMARK(BM_EditableScriptFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.5);

}  // namespace

int main(int argc, char** argv) {
    const int result = zuv_bench::run_with_ratios(
        argc, argv,
        {{"peak memory of a 4 MiB script's tab / the file read whole", "BM_ScriptTabEditable",
          "BM_WholeFileEditable", "rss_over_file"},
         {"memory a 4 MiB script's tab holds / the file read whole", "BM_ScriptTabEditable",
          "BM_WholeFileEditable", "held_over_file", "rss_over_file"},
         {"peak memory of a 4 MiB script's tab typed into / the file read whole",
          "BM_ScriptTabTyping", "BM_WholeFileEditable", "rss_over_file"},
         {"memory a 4 MiB script's tab typed into holds / the file read whole",
          "BM_ScriptTabTyping", "BM_WholeFileEditable", "held_over_file", "rss_over_file"},
         {"memory of a 300 MiB file's tab / the file read whole", "BM_ScriptTabLarge",
          "BM_WholeFileLarge", "rss_over_file"},
         zuv_bench::alternated("frame showing a 4 MiB script / showing spinner.x",
                               "BM_EditableScriptFrame")});
    fs::remove_all(bench_folder());
    return result;
}
