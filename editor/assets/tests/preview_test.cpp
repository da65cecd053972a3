/*
 * Tests the asset preview from loading a file to drawing and editing it, partly through direct
 * calls and partly through a UI harness that clicks, types and draws frames. Loader tests call the
 * loader synchronously and look at which alternative of the content variant comes back. Tests of a
 * whole preview start a worker, let settle() poll until the answer is in the record, and only then
 * read its state or text. UI tests put that record into the shared ui_state, set draw to the
 * function that shows it, and draw at least one frame before the first click. The remaining tests
 * check the hex dump, the model camera and projection, the line count and the script highlighter
 * as plain functions.
 */
#include "zuv_editor_assets/preview.hpp"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "panel_fixture.hpp"
#include "zuv_editor_assets/code.hpp"
#include "zuv_editor_assets/preview_view.hpp"
#include "zuv_editor_ui/views.hpp"

namespace zuv_editor {
namespace {

using namespace std::chrono_literals;
using preview::AssetPreviewContent;

// Gives each test a project folder and a short way to load from it. Tests that need the editor's
// own project state call open_project() themselves; the others use just the files on disk.
class PreviewTest : public testing::PanelTest {
  protected:
    // The base fixture is set up first, and the folder is then created explicitly, because loader
    // tests write into it without opening a project.
    void SetUp() override {
        PanelTest::SetUp();
        std::filesystem::create_directories(project_folder());
    }
    zuv_resource::ProjectResources resources() const {
        return zuv_resource::ProjectResources(project_folder());
    }
    // Runs the loader on the calling thread, so a test can check its result at once, with no
    // record and no settle().
    zuv_base::Result<AssetPreviewContent> load(std::string_view path) const {
        return preview::load_asset_preview(resources(), path);
    }
    void write_bytes(const std::string& relative, const std::string& bytes) const {
        write(relative, bytes);
    }
    // A file of `size` bytes written in one go without holding it whole.
    void write_sized(const std::string& relative, std::string_view head, std::size_t size) const {
        // Seeking to size - 1 and writing one byte makes the file exactly `size` bytes long; the
        // gap reads as zeros. `size` must be larger than `head`, or the last byte would land on
        // it, and a size of 0 would wrap around in the subtraction.
        std::ofstream out(project_folder() / relative, std::ios::binary);
        out << head;
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\0');
    }
};

// Waits for the worker's answer as the Preview view's polls would.
void settle(AssetPreview& preview) {
    // Gives up after 2000 waits of 5 ms, about 10 seconds, without failing by itself. A preview
    // still loading then shows up in the caller's check of state or content.
    for (int i = 0; i < 2000 && !poll_asset_preview(preview); ++i) std::this_thread::sleep_for(5ms);
}

// Builds the 44-byte header of a PCM WAV file with two channels of 16 bits at 44100 Hz. One frame
// is 4 bytes, so a second of sound takes 176400 bytes. The samples are left to the caller.
std::string wav_header(std::uint32_t data_bytes) {
    std::string h = "RIFF";
    // WAV numbers are little-endian, so the low byte goes first whatever the byte order of the
    // machine: 44100 is 0xAC44 and is written as 44 AC 00 00.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&](std::uint16_t v) {
        h += static_cast<char>(v & 0xFF);
        h += static_cast<char>(v >> 8);
    };
    // The RIFF size leaves out its own tag and size field, 8 bytes, hence 44 - 8 = 36 plus the
    // samples.
    u32(36 + data_bytes);
    h += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    h += "data";
    u32(data_bytes);
    return h;
}

// Builds an uncompressed 24-bit BMP in one flat colour. BMP rows must fill whole groups of 4 bytes
// and no padding is added here, so width has to be a multiple of 4: at 4096 a row is 12288 bytes,
// which fits.
std::string bmp(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t row = width * 3;
    const std::uint32_t size = 54 + row * height;
    // Every byte starts as 0x40, which is already the pixel data; the calls below overwrite the
    // first 54 bytes. Header fields whose value is 0 must therefore be written out too.
    std::string b(size, '\x40');
    const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, size, 4);
    put(6, 0, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(30, 0, 4);
    put(34, row * height, 4);
    put(38, 2835, 4);
    put(42, 2835, 4);
    put(46, 0, 4);
    put(50, 0, 4);
    return b;
}

TEST_F(PreviewTest, LimitsApplyBeforeDecoding) {
    // 40 MiB is above the font limit of 32 MiB. The content is no font at all, so getting the size
    // message rather than a parsing error shows that the size is checked first.
    write_sized("big.ttf", "", 40u << 20);
    auto font = load("big.ttf");
    ASSERT_FALSE(font);
    EXPECT_EQ(font.error().text(), "This font exceeds the 32 MiB preview limit");

    // The same 40 MiB as a sound is accepted, because only a bounded number of peaks is kept. The
    // 41942996 data bytes are 10485749 frames of 4 bytes, or about 237.8 seconds at 44100 Hz.
    const std::uint32_t data = (40u << 20) - 44;
    write_sized("long.wav", wav_header(data), 44 + data);
    auto sound = load("long.wav");
    ASSERT_TRUE(sound) << sound.error().text();
    const auto& wave = std::get<preview::SoundWave>(*sound);
    EXPECT_LE(wave.peaks.size(), preview::kWaveformPeaks);
    EXPECT_NEAR(wave.duration, data / 4.0 / 44100.0, 0.01);

    // The picture is scaled down by the same factor on both sides: 4096 x 1024 becomes 2048 x 512,
    // at 4 bytes a pixel.
    write_bytes("wide.bmp", bmp(4096, 1024));
    auto picture = load("wide.bmp");
    ASSERT_TRUE(picture) << picture.error().text();
    const auto& image = std::get<zuv_resource::Image>(*picture);
    EXPECT_EQ(image.width, 2048u);
    EXPECT_EQ(image.height, 512u);
    EXPECT_EQ(image.pixels.size(), 2048u * 512u * 4u);
}

TEST_F(PreviewTest, KindsFollowTheLowerCaseExtension) {
    // A video is recognised by its extension alone: this content is plain text and loading still
    // succeeds, with only the file's path in the answer. The file must exist, though, as the
    // missing one below fails.
    write_bytes("clip.WEBM", "not really a video");
    auto video = load("clip.WEBM");
    ASSERT_TRUE(video) << video.error().text();
    EXPECT_EQ(std::get<preview::VideoFile>(*video).file,
              std::filesystem::canonical(project_folder() / "clip.WEBM"));
    EXPECT_FALSE(load("missing.mp4"));

    write_bytes("notes.TXT", "plain words\n");
    auto text = load("notes.TXT");
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<preview::TextFile>(*text).syntax, AssetPreview::Syntax::plain);
    EXPECT_EQ(std::get<preview::TextFile>(*text).text, "plain words\n");
    // The explicit length of 11 keeps the NUL and what follows it; without it the string would end
    // at "plain". That single NUL turns a .TXT file into a binary one, and since all 11 bytes are
    // kept, `more` stays false.
    write_bytes("nul.TXT", std::string("plain\0words", 11));
    auto binary = load("nul.TXT");
    ASSERT_TRUE(binary);
    EXPECT_EQ(std::get<preview::BinaryFile>(*binary).bytes.size(), 11u);
    EXPECT_FALSE(std::get<preview::BinaryFile>(*binary).more);

    write_bytes("readme.md", "# Title\n");
    write_bytes("door.X", "CREATE Door[ ]\n");
    EXPECT_EQ(std::get<preview::TextFile>(*load("readme.md")).syntax,
              AssetPreview::Syntax::markdown);
    EXPECT_EQ(std::get<preview::TextFile>(*load("door.X")).syntax, AssetPreview::Syntax::script);
}

TEST_F(PreviewTest, ALongTextIsCutBeforeASplitCharacter) {
    // The first byte of the two-byte character is the last one within the limit and the second
    // falls just outside. Cutting at exactly kTextLimit would leave half a character, so the text
    // ends one byte earlier.
    std::string text(preview::kTextLimit - 1, 'a');
    text += "\xC3\xA9";  // é across the cap
    text += std::string(300 * 1024 - text.size(), 'b');
    write_bytes("long.txt", text);
    auto loaded = load("long.txt");
    ASSERT_TRUE(loaded);
    const auto& cut = std::get<preview::TextFile>(*loaded);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.text.size(), preview::kTextLimit - 1);

    // Bad bytes before the cut still make it binary, marked as longer.
    std::string bad = text;
    // 0xFF cannot occur in UTF-8, so this byte is a real error, unlike a character split by the
    // cut. The loader has to tell the two apart, or each long text with an unlucky cut would be
    // shown as binary.
    bad[10] = '\xFF';
    write_bytes("bad.txt", bad);
    auto binary = load("bad.txt");
    ASSERT_TRUE(binary);
    EXPECT_EQ(std::get<preview::BinaryFile>(*binary).bytes.size(), 256u);
    EXPECT_TRUE(std::get<preview::BinaryFile>(*binary).more);
}

TEST_F(PreviewTest, FabsGatherTheirModelsInWorldSpace) {
    // An entity without a model adds no geometry, so this Fab is reported as an error instead of
    // an empty model.
    write_bytes("only_scripts.zfab", R"({"version": 1, "entities": [{"name": "Logic", "id": 1}]})");
    auto none = load("only_scripts.zfab");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "The Fab has no 3D model geometry to preview");

    // The child comes first: its parent is unknown then, so it is a root.
    write_bytes("pair.zfab", R"({"version": 1, "entities": [
        {"name": "Child", "id": 2, "parent": 1, "model": {"mesh": "Cube"}},
        {"name": "Parent", "id": 1, "transform": {"position": [10, 0, 0]},
         "model": {"mesh": "Cube", "visible": false}}]})");
    auto pair = load("pair.zfab");
    ASSERT_TRUE(pair) << pair.error().text();
    const auto& mesh = std::get<zuv_preview::ModelPreview>(*pair);
    ASSERT_FALSE(mesh.triangles.empty());
    EXPECT_EQ(mesh.source_triangles, mesh.triangles.size());
    // The parent stands at x = 10 and is invisible. A child moved by it, or the parent's own cube,
    // would have corners near 10, so staying below 2 shows that neither happened.
    for (const auto& t : mesh.triangles) EXPECT_LT(std::abs(t.corner_a[0]), 2.0f);
}

// Each model of a Fab is thinned alone; a Fab of many of them keeps no
// more triangles than one model would.
TEST_F(PreviewTest, AFabOfManyModelsKeepsAsFewTrianglesAsOne) {
    std::string entities;
    for (int i = 1; i <= 200; ++i) {
        if (i > 1) entities += ",";
        entities +=
            R"({"name": "Ball", "id": )" + std::to_string(i) + R"(, "model": {"mesh": "Sphere"}})";
    }
    write_bytes("balls.zfab", R"({"version": 1, "entities": [)" + entities + "]}");
    auto balls = load("balls.zfab");
    ASSERT_TRUE(balls) << balls.error().text();
    const auto& mesh = std::get<zuv_preview::ModelPreview>(*balls);
    // Checks the test's own premise: with fewer source triangles than the limit there would be
    // nothing to thin, and the upper bound below would prove nothing.
    ASSERT_GT(mesh.source_triangles, zuv_preview::kPreviewTriangles) << "the row needs many";
    EXPECT_LE(mesh.triangles.size(), zuv_preview::kPreviewTriangles);
    // The lower bound keeps the thinning from going too far: a result of a few triangles would
    // pass the upper bound and still be useless as a picture.
    EXPECT_GE(mesh.triangles.size(), zuv_preview::kPreviewTriangles / 2);
}

TEST(HexDump, RowsOfSixteenBytes) {
    // 20 bytes make one full row and one of 4. The offset at the start of a row is hexadecimal, so
    // the second row, at byte 16, reads 0010.
    std::vector<std::uint8_t> bytes(20);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    const auto rows = preview::hex_dump_rows(bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "0000   00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    EXPECT_EQ(rows[1], "0010   10 11 12 13");

    // A 300-byte binary file keeps its first 256 bytes: 16 full rows.
    auto kept = preview::classify_text(std::string(300, '\0'), false, "bin");
    const auto& binary = std::get<preview::BinaryFile>(kept);
    EXPECT_TRUE(binary.more);
    const auto long_rows = preview::hex_dump_rows(binary.bytes);
    // 256 bytes at 16 a row are 16 rows; the last one starts at byte 240, which is 00f0.
    ASSERT_EQ(long_rows.size(), 16u);
    EXPECT_TRUE(long_rows.back().starts_with("00f0   00"));
}

TEST_F(PreviewTest, AWorkerThatEndsWithoutAnAnswerIsAnError) {
    // An exception thrown in the worker must end as an error state, neither escaping nor leaving
    // the preview loading. Its own message is not shown; a general sentence takes its place.
    AssetPreview gone = start_asset_preview_with(
        "a.txt",
        []() -> zuv_base::Result<AssetPreviewContent> { throw std::logic_error("broken reader"); });
    settle(gone);
    EXPECT_EQ(gone.state, AssetPreview::State::error);
    EXPECT_EQ(gone.text, "The preview could not be loaded.");

    // An error that is returned, unlike a thrown one, is shown in full, with its context in front
    // of the message.
    AssetPreview failed =
        start_asset_preview_with("a.png", []() -> zuv_base::Result<AssetPreviewContent> {
            return std::unexpected(zuv_base::Error("bad header").with_context("reading a.png"));
        });
    settle(failed);
    EXPECT_EQ(failed.state, AssetPreview::State::error);
    EXPECT_EQ(failed.text, "reading a.png: bad header");
}

TEST_F(PreviewTest, ScriptEditingKeepsCancelsAndSaves) {
    open_project();
    write_bytes("scripts/door.X", "CREATE Door[ ]\n");
    preview_asset(ui_state, state, "scripts/door.X");
    ASSERT_TRUE(ui_state.preview);
    // This refers to the record inside ui_state, so it is valid only until another asset is opened
    // or the preview is reset.
    AssetPreview& p = *ui_state.preview;
    // Still loading: nothing to keep.
    if (p.state == AssetPreview::State::loading) {
        set_script_editing(p, true);
        EXPECT_FALSE(p.editing);
    }
    settle(p);
    ASSERT_EQ(p.state, AssetPreview::State::text);
    set_script_editing(p, true);
    ASSERT_TRUE(p.editing);
    // Leaving edit mode without saving is a cancel: the typed line is dropped and the text from
    // before editing returns.
    p.text += "CREATE Typed[ ]\n";
    set_script_editing(p, false);
    EXPECT_EQ(p.text, "CREATE Door[ ]\n");

    set_script_editing(p, true);
    p.text = "CREATE Saved[ ]\n";
    // A save also renews the text that a later cancel goes back to. Otherwise leaving edit mode
    // here would show the old script while the file already holds the new one.
    save_script(p, state);
    set_script_editing(p, false);
    EXPECT_EQ(p.text, "CREATE Saved[ ]\n");
    EXPECT_EQ(read("scripts/door.X"), "CREATE Saved[ ]\n");
    EXPECT_EQ(status(), "Saved scripts/door.X");
}

TEST_F(PreviewTest, AFailedSaveKeepsEditModeAndTheTypedText) {
    struct Case {
        std::string_view name;
        // Makes the next write of scripts/door.x fail; false: not possible here.
        std::function<bool(const std::filesystem::path& file)> break_write;
    };
    const Case cases[] = {
        {"file replaced by a folder",
         [](const std::filesystem::path& file) {
             // A folder with something in it can neither be opened for writing nor removed by a
             // plain remove, so the save cannot put a file in its place.
             std::filesystem::remove(file);
             std::filesystem::create_directories(file / "inside");
             return true;
         }},
        {"read-only folder",
         [](const std::filesystem::path& file) {
             // Permissions do not stop the superuser.
             if (::geteuid() == 0) return false;
             // A read-only folder stops entries from being created, renamed or removed in it, but
             // not writes into an existing file. This case therefore relies on the save making a
             // new entry beside the script.
             std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
             return true;
         }},
    };
    open_project();
    ModelProjector projector;
    // The lambda holds the local projector by reference, so frames may be drawn only while this
    // test's body runs.
    draw = [&](zuv_ui::Ui& ui) {
        script_tab(ui, state, ui_state);
        preview_body(ui, ui_state, state, projector);
    };
    const std::filesystem::path file = project_folder() / "scripts/door.x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what an earlier case did before the script is written again: permissions come
        // first, since nothing can be removed from a read-only folder, then remove_all, since the
        // path may now be a folder with contents.
        std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add);
        std::filesystem::remove_all(file);
        write_bytes("scripts/door.x", "CREATE Door[ ]\n");
        preview_asset(ui_state, state, "scripts/door.x");
        settle(*ui_state.preview);
        harness.frames(2);
        harness.click("preview_script_edit");
        ASSERT_TRUE(ui_state.preview->editing);
        harness.click("preview_script_text");
        // Ctrl+End puts the caret behind the last character wherever the click placed it, so the
        // typed text forms one piece that the find below can match.
        harness.set_modifiers({.ctrl = true});
        harness.tap_key("End");
        harness.set_modifiers({});
        harness.type("CREATE Typed[ ]");
        harness.frame();
        const std::string typed = ui_state.preview->text;
        ASSERT_NE(typed.find("CREATE Typed[ ]"), std::string::npos) << typed;
        if (!c.break_write(file)) {
            std::cout << "skipped \"" << c.name << "\": the write cannot be made to fail\n";
            set_script_editing(*ui_state.preview, false);
            continue;
        }

        harness.click("preview_script_save");
        EXPECT_TRUE(ui_state.preview->editing) << "still editing";
        EXPECT_EQ(ui_state.preview->text, typed) << "the typed text stays";
        EXPECT_NE(status().find("door.x"), std::string::npos) << "the error shows: " << status();
        EXPECT_NE(status(), "Saved scripts/door.x");
    }
    // Makes the folder writable again after the last case, so that what is in it can be deleted.
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
}

// One script is one document whichever spelling opened it: a tab opened
// by a spelling (the command line's, a scene's reference) is what the
// Preview's "Edit" shows, and a Preview opened by one hands its edit to
// the tab opened by the asset list's name.
TEST_F(PreviewTest, EverySpellingOfAScriptMeetsItsOneEditor) {
    const std::string_view spellings[] = {"./scripts/door.x", "scripts//door.x", "/scripts/door.x",
                                          "  scripts/door.x \t", "scripts/./door.x"};
    open_project();
    ModelProjector projector;
    // The script tab and the Preview are drawn in the same frame, as each click must act on a
    // state in which both exist.
    draw = [&](zuv_ui::Ui& ui) {
        script_tab(ui, state, ui_state);
        preview_body(ui, ui_state, state, projector);
    };
    // Ten passes: in the first five the tab is opened by the odd spelling and the Preview by the
    // plain one, in the other five the roles are swapped.
    for (const bool tab_first : {true, false}) {
        for (const std::string_view spelled : spellings) {
            SCOPED_TRACE(
                fmt::format("{} by \"{}\"", tab_first ? "the tab" : "the Preview", spelled));
            state.script_tabs.clear();
            state.active_tab.reset();
            write_bytes("scripts/door.x", "CREATE Door[ ]\n");
            if (tab_first) {
                state.open_script_tab(spelled);
                ASSERT_EQ(state.script_tabs.size(), 1u);
                state.script_tabs[0].text += "# typed in the tab\n";
                // With no active tab, finding tab 0 active after the click can only come from the
                // Preview's Edit button.
                state.active_tab.reset();
            }
            preview_asset(ui_state, state, tab_first ? "scripts/door.x" : spelled);
            ASSERT_TRUE(ui_state.preview);
            settle(*ui_state.preview);
            harness.frames(2);
            harness.click("preview_script_edit");
            if (tab_first) {
                EXPECT_FALSE(ui_state.preview->editing) << "the tab edits it";
                EXPECT_EQ(state.active_tab, 0u);
                EXPECT_EQ(state.script_tabs[0].text, "CREATE Door[ ]\n# typed in the tab\n");
                continue;
            }
            ASSERT_TRUE(ui_state.preview->editing);
            ui_state.preview->text += "# typed in the Preview\n";
            // The new tab reads the file, which lacks the line typed in the Preview. The call
            // after it moves that unsaved text into the tab and ends the Preview's edit, so there
            // are never two versions being edited.
            state.open_script_tab("scripts/door.x");
            hand_preview_edit_to_tab(ui_state, state);
            ASSERT_EQ(state.script_tabs.size(), 1u);
            EXPECT_EQ(state.script_tabs[0].text, "CREATE Door[ ]\n# typed in the Preview\n");
            EXPECT_FALSE(ui_state.preview->editing) << "one editor of the file";
        }
    }
}

TEST_F(PreviewTest, SavingACutTextNeverWritesIt) {
    open_project();
    write_bytes("scripts/huge.x", "CREATE Huge[ ]\n# the rest of the file\n");
    // The record is filled in by hand to reach a state that set_script_editing() refuses, which
    // shows that save_script() checks for a cut text on its own. Writing this text would lose the
    // file's second line.
    AssetPreview p;
    p.path = "scripts/huge.x";
    p.state = AssetPreview::State::text;
    p.text = "CREATE Huge[ ]\n";  // the first part only
    p.truncated = true;
    p.editing = true;  // however it came to be editing
    EXPECT_FALSE(save_script(p, state));
    EXPECT_EQ(read("scripts/huge.x"), "CREATE Huge[ ]\n# the rest of the file\n");
}

TEST_F(PreviewTest, ACutScriptNeverEntersEditMode) {
    AssetPreview p;
    p.path = "scripts/huge.x";
    p.state = AssetPreview::State::text;
    p.text = "cut";
    p.truncated = true;
    set_script_editing(p, true);
    EXPECT_FALSE(p.editing);
    EXPECT_FALSE(can_edit_script(p));
}

TEST_F(PreviewTest, OpeningAndClosingKeepsTheDiagramViewsState) {
    open_project();
    state.diagram_view = false;
    preview_asset(ui_state, state, "logic.ZDIAGRAM");
    // 0 records that the diagram view was closed before the preview opened it. A diagram goes to
    // that view and leaves no preview record.
    EXPECT_EQ(ui_state.diagram_open_before_preview, 0);
    EXPECT_TRUE(state.diagram_view);
    EXPECT_FALSE(ui_state.preview);
    preview_asset(ui_state, state, "other.zdiagram");
    // The view is open by now, but only because of the first diagram. Recording its state again
    // would store it as open, and it would then stay open after the last diagram.
    EXPECT_EQ(ui_state.diagram_open_before_preview, 0);
    preview_asset(ui_state, state, "notes.txt");
    // Going to another kind of asset puts the view back as recorded and replaces the 0 with 2, so
    // the same record is not applied twice.
    EXPECT_FALSE(state.diagram_view);
    EXPECT_EQ(ui_state.diagram_open_before_preview, 2);
    ASSERT_TRUE(ui_state.preview);
    EXPECT_TRUE(ui_state.show_preview);
    EXPECT_EQ(ui_state.preview_orbit.x, -0.6f);

    // Closing brings the main view back even if it was closed, and drops the record but keeps the
    // path of the last asset.
    ui_state.main_view_open = false;
    close_preview(ui_state, state);
    EXPECT_FALSE(ui_state.preview);
    EXPECT_TRUE(ui_state.main_view_open);
    EXPECT_EQ(ui_state.preview_path, "notes.txt");
}

TEST_F(PreviewTest, WithoutAProjectThePreviewIsEmpty) {
    // No project is open, so there is nothing to load, yet the panel still appears and the game
    // still gives up the keyboard.
    ui_state.game_keyboard_focus = true;
    preview_asset(ui_state, state, "a.png");
    EXPECT_TRUE(ui_state.show_preview);
    EXPECT_FALSE(ui_state.preview);
    EXPECT_FALSE(ui_state.game_keyboard_focus);
}

TEST(ModelView, DragTurnsAndPitchStaysWithinBounds) {
    zuv_ui::Vec2 orbit = kPreviewOrbit;
    orbit_model(orbit, {100, 0});
    // A drag of 100 points turns the model by 1.2, or 0.012 a point, from the starting -0.6 to
    // 0.6.
    EXPECT_NEAR(orbit.x, -0.6f + 1.2f, 1e-5f);
    orbit_model(orbit, {0, 10000});
    // The pitch stops at 1.56, just short of a quarter turn (about 1.571), so the view never tips
    // over the pole.
    EXPECT_EQ(orbit.y, 1.56f);
    orbit_model(orbit, {0, -100000});
    EXPECT_EQ(orbit.y, -1.56f);
    float zoom = 1;
    zoom_model(zoom, 1e6f);
    EXPECT_EQ(zoom, 5.0f);
    zoom_model(zoom, -1e6f);
    EXPECT_EQ(zoom, 0.3f);
}

TEST(ModelView, ProjectsFacingTrianglesFarToNear) {
    const zuv_preview::PreviewTriangle near_tri{
        {1, 0, 0, 1}, {0, 0, 0.5f}, {1, 0, 0.5f}, {0, 1, 0.5f}};
    const zuv_preview::PreviewTriangle far_tri{
        {0, 1, 0, 1}, {0, 0, -0.5f}, {1, 0, -0.5f}, {0, 1, -0.5f}};
    // The corners run the other way round than in the two triangles above, so this one faces away
    // from the viewer and is left out.
    const zuv_preview::PreviewTriangle back{{0, 0, 1, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    ModelProjector projector;
    // The nearest triangle is given first, so the order of the output must come from sorting.
    // Drawing far to near lets closer triangles cover those behind them.
    const std::vector tris{near_tri, back, far_tri};
    projector.project(tris, {0, 0}, 1, zuv_ui::Rect{{0, 0}, {100, 100}});
    // Three triangles go in and two remain, with 3 vertices each: 0 to 2 belong to the far one and
    // 3 to 5 to the near one.
    ASSERT_EQ(projector.vertices().size(), 6u);
    EXPECT_EQ(projector.vertices()[0].color[1], projector.vertices()[0].color[1]);
    EXPECT_GT(projector.vertices()[0].color[1], 0);  // the far, green one first
    EXPECT_GT(projector.vertices()[3].color[0], 0);
    // Corner (1, 0) lands 30 points right of the centre.
    EXPECT_FLOAT_EQ(projector.vertices()[1].position[0], 80.0f);

    // The same projector is used again, so this also checks that a call with nothing to show
    // clears the previous result.
    projector.project(std::vector{back}, {0, 0}, 1, zuv_ui::Rect{{0, 0}, {100, 100}});
    EXPECT_TRUE(projector.indices().empty());
}

TEST_F(PreviewTest, ResetViewRestoresTheStartingCamera) {
    AssetPreview p = start_asset_preview_with("m.obj", [] {
        zuv_preview::ModelPreview mesh;
        mesh.triangles.push_back({{1, 1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        mesh.source_triangles = 1;
        return zuv_base::Result<AssetPreviewContent>(std::move(mesh));
    });
    settle(p);
    ui_state.preview = std::move(p);
    ui_state.preview_path = "m.obj";
    // Both values differ from the starting camera, so the checks below can pass only if the click
    // reset them.
    ui_state.preview_orbit = {2, 1};
    ui_state.preview_zoom = 3;
    ModelProjector projector;
    draw = [&](zuv_ui::Ui& ui) { preview_body(ui, ui_state, state, projector); };
    // The button can be clicked only once a frame has drawn it.
    harness.frame();
    harness.click("preview_reset_view");
    harness.frame();
    EXPECT_EQ(ui_state.preview_orbit.x, kPreviewOrbit.x);
    EXPECT_EQ(ui_state.preview_orbit.y, kPreviewOrbit.y);
    EXPECT_EQ(ui_state.preview_zoom, kPreviewZoom);
}

TEST_F(PreviewTest, TheScriptEditorCopiesAndPastesThroughTheClipboard) {
    AssetPreview p;
    p.path = "scripts/door.x";
    p.state = AssetPreview::State::text;
    p.syntax = AssetPreview::Syntax::script;
    p.text = "CREATE Door[ ]";
    p.contents = std::make_unique<PreviewData>();
    set_script_editing(p, true);
    ui_state.preview = std::move(p);
    ui_state.preview_path = "scripts/door.x";
    // Stands for the system clipboard. The two functions given to the harness refer to it, so a
    // copy can be read from it and a paste fed through it.
    std::string system;
    harness.context().set_clipboard(
        {.read = [&] { return system; }, .write = [&](std::string_view t) { system = t; }});
    ModelProjector projector;
    draw = [&](zuv_ui::Ui& ui) { preview_body(ui, ui_state, state, projector); };
    harness.frame();
    harness.click("preview_script_text");
    harness.set_modifiers({.ctrl = true});
    harness.tap_key("A");
    harness.tap_key("C");
    harness.set_modifiers({});
    harness.frame();
    EXPECT_EQ(system, "CREATE Door[ ]");

    // Changing the clipboard from outside makes sure that the paste asks for the current content
    // instead of reusing what was copied last.
    system = "CREATE Gate[ ]";
    harness.set_modifiers({.ctrl = true});
    harness.tap_key("A");
    harness.tap_key("V");
    harness.set_modifiers({});
    harness.frame();
    EXPECT_EQ(ui_state.preview->text, "CREATE Gate[ ]");

    // Cancel puts the text back as it was when editing began.
    harness.click("preview_script_cancel");
    harness.frame();
    EXPECT_FALSE(ui_state.preview->editing);
    EXPECT_EQ(ui_state.preview->text, "CREATE Door[ ]");
}

TEST_F(PreviewTest, EveryKindDrawsItsDisplay) {
    struct Case {
        std::string path;
        AssetPreviewContent content;
        std::string_view mark;  // drawn by that display; empty: none
    };
    zuv_preview::ModelPreview model;
    model.triangles.push_back({{1, 0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // One triangle out of two in the source stands for a model that has been thinned.
    model.source_triangles = 2;
    std::vector<Case> cases;
    cases.push_back(
        {"a.png", zuv_resource::Image{2, 2, zuv_resource::Bytes(16, 200)}, "preview_picture"});
    cases.push_back({"m.obj", model, "preview_model"});
    cases.push_back({"s.wav", preview::SoundWave{{0.5f, 1.0f}, 3.0f}, "preview_sound_play"});
    cases.push_back({"v.mp4", preview::VideoFile{"/nowhere/v.mp4"}, "preview_video_play"});
    cases.push_back(
        {"t.txt", preview::TextFile{"one\ntwo", false, AssetPreview::Syntax::plain}, ""});
    cases.push_back({"r.md",
                     preview::TextFile{"# Title\n```x\nCREATE A[ ]\n```\n", false,
                                       AssetPreview::Syntax::markdown},
                     ""});
    cases.push_back({"d.x",
                     preview::TextFile{"CREATE \"a\nb\" # c\n", true, AssetPreview::Syntax::script},
                     ""});
    cases.push_back({"b.bin", preview::BinaryFile{std::vector<std::uint8_t>(20, 7), false}, ""});
    ModelProjector projector;
    draw = [&](zuv_ui::Ui& ui) { preview_body(ui, ui_state, state, projector); };
    for (Case& c : cases) {
        // The content is moved out of the case and then captured by value, so the worker has its
        // own copy and does not depend on this loop's variables.
        AssetPreviewContent content = std::move(c.content);
        ui_state.preview = start_asset_preview_with(
            c.path, [content]() { return zuv_base::Result<AssetPreviewContent>(content); });
        ui_state.preview_path = c.path;
        settle(*ui_state.preview);
        // Kinds without a mark are drawn all the same: for them the test is that drawing the
        // display completes.
        harness.frames(2);
        if (!c.mark.empty()) {
            EXPECT_TRUE(harness.has_mark(c.mark)) << c.path;
        }
    }
    // The last case is the binary file. After it, a frame without a record checks that the body
    // can be drawn with nothing to show.
    EXPECT_EQ(ui_state.preview->state, AssetPreview::State::binary);
    ui_state.preview.reset();
    harness.frame();
}

TEST(ScriptLines, CountsForTheNumberColumn) {
    // A line break at the end starts no further numbered line, so "a\nb\n" has 2 lines, and an
    // empty text still has 1.
    EXPECT_EQ(script_line_count(""), 1u);
    EXPECT_EQ(script_line_count("a\n"), 1u);
    EXPECT_EQ(script_line_count("a\nb"), 2u);
    EXPECT_EQ(script_line_count("a\nb\n"), 2u);
}

TEST(HighlightScript, TokensAndTheirClasses) {
    using code_editor::TokenClass;
    using K = TokenClass;
    struct Case {
        std::string source;
        std::vector<std::pair<std::string, TokenClass>> runs;
    };
    // The rows fix the less obvious rules: an unclosed string ends with its line, break included;
    // a # inside quotes starts no comment; letters and dots directly after a digit stay in the
    // number, as in 3.x; and keywords depend on case, so FLOAT is a type while float is an
    // identifier.
    const Case cases[] = {
        {"", {}},
        {"\"ab\ncd", {{"\"ab\n", K::string}, {"cd", K::identifier}}},
        {R"("a\"b" # c)", {{R"("a\"b")", K::string}, {" ", K::other}, {"# c", K::comment}}},
        {"'#x' 1.5e3 0xFF 10_000",
         {{"'#x'", K::string},
          {" ", K::other},
          {"1.5e3", K::number},
          {" ", K::other},
          {"0xFF", K::number},
          {" ", K::other},
          {"10_000", K::number}}},
        {"Transform transform",
         {{"Transform", K::host_module}, {" ", K::other}, {"transform", K::identifier}}},
        {"3.x x3", {{"3.x", K::number}, {" ", K::other}, {"x3", K::identifier}}},
        {"FLOAT RIDE float",
         {{"FLOAT", K::type_keyword},
          {" ", K::other},
          {"RIDE", K::keyword},
          {" ", K::other},
          {"float", K::identifier}}},
        {"a[b]+\xC3\xA9t\xC3\xA9",
         {{"a", K::identifier},
          {"[", K::bracket},
          {"b", K::identifier},
          {"]", K::bracket},
          {"+", K::other},
          {"\xC3\xA9t\xC3\xA9", K::identifier}}},
        // Numeric characters outside ASCII only go on with a word.
        {"\u00e92 a\u00b2 \u00b2",
         {{"\u00e92", K::identifier},
          {" ", K::other},
          {"a\u00b2", K::identifier},
          {" ", K::other},
          {"\u00b2", K::other}}},
        {"\u00bcx x\u00bc\u0663 \u216b",
         {{"\u00bc", K::other},
          {"x", K::identifier},
          {" ", K::other},
          {"x\u00bc\u0663", K::identifier},
          {" ", K::other},
          {"\u216b", K::identifier}}},  // a letter number is alphabetic too
    };
    for (const Case& c : cases) {
        const auto runs = code_editor::highlight_script(c.source, false);
        ASSERT_EQ(runs.size(), c.runs.size()) << c.source;
        // Follows the end of the previous run. Each run must begin there and the last must end at
        // the end of the source, so the runs cover the text without gaps or overlaps. Positions
        // count bytes, so é takes up 2.
        std::size_t at = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].begin, at) << c.source;
            EXPECT_EQ(c.source.substr(runs[i].begin, runs[i].end - runs[i].begin), c.runs[i].first)
                << c.source;
            EXPECT_EQ(runs[i].kind, c.runs[i].second) << c.source << " run " << i;
            at = runs[i].end;
        }
        EXPECT_EQ(at, c.source.size());
    }
    // The flag changes the colour and not the token: the same comment gets a different shade for
    // each value.
    EXPECT_EQ(code_editor::highlight_script("#", true)[0].colour, zuv_ui::rgb(152, 144, 171));
    EXPECT_EQ(code_editor::highlight_script("#", false)[0].colour, zuv_ui::rgb(110, 102, 130));
}

}  // namespace
}  // namespace zuv_editor
