#include "zuv_editor_assets/picture_renderer.hpp"

#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "fake_programs.hpp"
#include "panel_fixture.hpp"
#include "zuv_editor_assets/asset_view.hpp"
#include "zuv_editor_assets/import_files.hpp"
#include "zuv_editor_assets/preview.hpp"

namespace zuv_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Text at a size the renderer's text layout cannot hold: it panics, which
// aborts the process it runs in.
constexpr std::string_view kAbortingSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">)"
    R"(<text x="4" y="40" font-size="3e38">Zuv</text></svg>)";

// One internal entity of a few hundred shapes, named a few thousand times:
// a document of about 20 KB that unfolds into a million elements.
std::string expanding_svg() {
    std::string shapes;
    for (int n = 0; n < 500; ++n) shapes += "<rect width='1' height='1'/>";
    std::string references;
    for (int n = 0; n < 2000; ++n) references += "&e;";
    return fmt::format(R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY e "{}">]>)"
                       R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">{}</svg>)",
                       shapes, references);
}

// Four by two, its left half red.
constexpr std::string_view kHalfRedSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2">)"
    R"(<rect width="2" height="2" fill="#ff0000"/></svg>)";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every drawing here ends far inside this bound unless the renderer
// stalls; the memory bound, not the time, stops the expanding document.
constexpr std::chrono::milliseconds kGenerousLimit{120'000};

class PictureRendererTest : public testing::PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        set_picture_renderer({.command = {ZUV_PICTURE_RENDERER}, .limit = kGenerousLimit});
    }
    void TearDown() override {
        set_picture_renderer({});
        PanelTest::TearDown();
    }
};

// One blue pixel.
std::string png_file() {
    const std::uint8_t pixel[4] = {0, 0, 255, 255};
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                       static_cast<std::size_t>(size));
        },
        &png, 1, 1, 4, pixel, 4);
    return png;
}

// The renderer's end by a signal or by its memory is a refusal of that
// file, and the next file draws: the editor, here this test program, goes
// on. A refusal the renderer or the decoder itself gives, and a picture,
// come back as drawing in the editor gave them.
TEST_F(PictureRendererTest, FilesThatBreakTheRendererAreRefusedAndTheNextOneDraws) {
    struct Case {
        std::string_view name;
        std::string bytes;
        std::string_view extension;
        std::string_view refusal;  // the start of the refusal; empty: a picture
        std::array<std::uint8_t, 4> first_pixel{};
    };
    const Case cases[] = {
        {"huge text", std::string(kAbortingSvg), "svg",
         "The SVG renderer ended by SIGABRT on this file"},
        {"after the abort", std::string(kHalfRedSvg), "svg", "", {255, 0, 0, 255}},
        {"entity expansion", expanding_svg(), "svg", "The SVG renderer ended "},
        {"after the expansion", std::string(kHalfRedSvg), "svg", "", {255, 0, 0, 255}},
        {"not an SVG", "<svg", "svg", "reading SVG: "},
        {"a PNG", png_file(), "png", "", {0, 0, 255, 255}},
        {"not a PNG", "nothing", "png", "unknown image type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = picture_thumbnail(bytes_of(c.bytes), c.extension);
        if (!c.refusal.empty()) {
            ASSERT_FALSE(image);
            EXPECT_TRUE(image.error().text().starts_with(c.refusal)) << image.error().text();
            continue;
        }
        ASSERT_TRUE(image) << image.error().text();
        ASSERT_EQ(image->pixels.size(), std::uint64_t{image->width} * image->height * 4);
        ASSERT_GE(image->pixels.size(), 4u);
        EXPECT_EQ(
            (std::array{image->pixels[0], image->pixels[1], image->pixels[2], image->pixels[3]}),
            c.first_pixel);
        if (c.extension != "svg") continue;
        EXPECT_EQ(image->width, 4u);
        EXPECT_EQ(image->height, 2u);
        EXPECT_EQ(image->pixels[3 * 4 + 3], 0) << "the right half stays transparent";
    }
}

// A model's preview is read by the renderer too, with the files it names:
// the same triangles as reading it here, and a document that unfolds past
// the importer's bound refused by it.
TEST_F(PictureRendererTest, ModelsAreReadByTheRendererAsTheyWouldBeHere) {
    std::filesystem::create_directories(project_folder() / "models");
    write("models/quad.obj",
          "mtllib quad.mtl\nv 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\n"
          "usemtl red\nf 1 2 3 4\n");
    write("models/quad.mtl", "newmtl red\nKd 1 0 0\n");
    const zuv_resource::ProjectResources resources(project_folder());
    auto here = zuv_preview::model_thumbnail(resources, "models/quad.obj");
    ASSERT_TRUE(here) << here.error().text();
    auto there = model_preview(resources, "models/quad.obj");
    ASSERT_TRUE(there) << there.error().text();
    EXPECT_EQ(there->source_triangles, here->source_triangles);
    ASSERT_EQ(there->triangles.size(), here->triangles.size());
    for (std::size_t n = 0; n < here->triangles.size(); ++n) {
        EXPECT_EQ(there->triangles[n].colour, here->triangles[n].colour);
        EXPECT_EQ(there->triangles[n].corner_a, here->triangles[n].corner_a);
        EXPECT_EQ(there->triangles[n].corner_b, here->triangles[n].corner_b);
        EXPECT_EQ(there->triangles[n].corner_c, here->triangles[n].corner_c);
    }

    // One buffer of 65535 points named by three hundred scene nodes.
    std::string points;
    for (int v = 0; v < 65535; ++v) {
        const float xyz[3] = {static_cast<float>(v % 256), static_cast<float>(v / 256), 0};
        points.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    }
    write("models/many.bin", points);
    std::string nodes = "0";
    for (int n = 1; n < 300; ++n) nodes += ",0";
    write(
        "models/many.gltf",
        fmt::format(
            R"({{"asset":{{"version":"2.0"}},"buffers":[{{"byteLength":{0},"uri":"many.bin"}}],)"
            R"("bufferViews":[{{"buffer":0,"byteLength":{0}}}],)"
            R"("accessors":[{{"bufferView":0,"componentType":5126,"count":65535,"type":"VEC3"}}],)"
            R"("meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}}}}]}}],)"
            R"("nodes":[{{"mesh":0}}],"scenes":[{{"nodes":[{1}]}}],"scene":0}})",
            points.size(), nodes));
    auto many = model_preview(resources, "models/many.gltf");
    ASSERT_FALSE(many);
    EXPECT_EQ(many.error().text(),
              "models/many.gltf: the model's meshes and textures take more than 256 MiB, past "
              "the importer's limit");
}

// The Preview, the import of a file and placing an SVG sprite all draw
// through the renderer: the aborting file is refused by each, with a
// sentence, and leaves no sprite behind.
TEST_F(PictureRendererTest, ThePreviewTheImportAndPlacingRefuseTheAbortingFile) {
    open_project();
    write("sprites/big_text.svg", std::string(kAbortingSvg));
    state.refresh_assets(true);
    const std::string_view refusal = "The SVG renderer ended by SIGABRT on this file";

    AssetPreview preview = start_asset_preview(zuv_resource::ProjectResources(project_folder()),
                                               "sprites/big_text.svg");
    for (int i = 0; i < 24'000 && !poll_asset_preview(preview); ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(preview.state, AssetPreview::State::error);
    EXPECT_TRUE(preview.text.starts_with(refusal)) << preview.text;

    zuv_editor_test::TempFolder outside;
    ModelImports imports;
    auto imported =
        import_file(state, imports, outside.write("dropped.svg", std::string(kAbortingSvg)));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().text(),
              fmt::format("dropped.svg isn't an image Zuv can read: {}: the file is broken or "
                          "needs more than 1 GiB of memory to draw",
                          refusal));
    EXPECT_FALSE(fs::exists(project_folder() / "sprites/dropped.svg"));

    // A double click on the previewed sprite's tile places it.
    AreaLinks links;
    draw = [&](zuv_ui::Ui& ui) { assets_view(ui, state, ui_state, AssetBrowser{links, imports}); };
    ui_state.preview_path = "sprites/big_text.svg";
    ui_state.show_preview = true;
    harness.frames(2);
    const zuv_ui::Vec2 tile = harness.rect_of("asset sprites/big_text.svg").center();
    harness.click_at(tile);
    harness.press(zuv_ui::PointerButton::primary, 2);
    harness.frame();
    harness.release();
    harness.frame();
    EXPECT_TRUE(status().starts_with(refusal)) << status();
    EXPECT_FALSE(fs::exists(project_folder() / "sprites/big_text.png"));
}

// A renderer that never answers is stopped at the limit, with its group,
// and a stop request ends it at once.
TEST_F(PictureRendererTest, ADrawingPastItsTimeIsStopped) {
    zuv_editor_test::TempFolder marks;
    const fs::path pid_file = marks / "pid";
    set_picture_renderer(
        {.command = {"/bin/sh", "-c",
                     fmt::format("echo $$ > {}; exec sleep 600", pid_file.string()), "renderer"},
         .limit = 300ms});
    auto late = picture_thumbnail(bytes_of(kHalfRedSvg), "svg");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().text(), "Drawing this SVG took longer than 300 ms, so it was stopped");
    std::ifstream in(pid_file);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(zuv_editor_test::gone(pid));
    // Any image: the renderer decodes them all.
    auto late_png = picture_thumbnail(bytes_of(png_file()), "png");
    ASSERT_FALSE(late_png);
    EXPECT_EQ(late_png.error().text(),
              "Decoding this image took longer than 300 ms, so it was stopped");
    auto late_model =
        model_preview(zuv_resource::ProjectResources(project_folder()), "models/any.obj");
    ASSERT_FALSE(late_model);
    EXPECT_EQ(late_model.error().text(),
              "Reading this model took longer than 300 ms, so it was stopped");

    set_picture_renderer({.command = {"/bin/sh", "-c", "exec sleep 600"}, .limit = kGenerousLimit});
    std::stop_source stop;
    std::jthread closer([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    auto stopped = picture_thumbnail(bytes_of(kHalfRedSvg), "svg", stop.get_token());
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().text(), "Drawing this SVG was stopped");
}

// A program without a renderer still decodes every other image, whose
// decoder bounds its own work, and refuses SVG files with a sentence.
TEST(PictureThumbnail, WithoutARendererOnlySvgFilesAreRefused) {
    set_picture_renderer({});
    auto svg = picture_thumbnail(bytes_of(kHalfRedSvg), "svg");
    ASSERT_FALSE(svg);
    EXPECT_EQ(svg.error().text(),
              "SVG files are drawn by the editor's own renderer, which this program does not have");
    auto decoded = picture_thumbnail(bytes_of(png_file()), "png");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, 1u);
}

}  // namespace
}  // namespace zuv_editor
