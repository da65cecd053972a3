/*
 * Drives the shader, model and texture caches with fake GPU callbacks that count creations,
 * releases and waits, and checks the small helpers that decide when to poll files, which textures
 * a frame lists and when the font atlas is uploaded. An update takes the paths in use from the
 * world or from a list, loads what is new, drops what is no longer wanted and puts errors on the
 * world's Console. Time is passed in as an argument, so polling is tested without sleeping. The
 * fixtures' counters keep running through a test, so each expected count includes the earlier
 * steps.
 */
#include "zuv_render_frame/file_caches.hpp"

#include <gtest/gtest.h>

#include "temp_project.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/model.hpp"

namespace {

using namespace std::chrono_literals;
using zuv_core::Console;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::Model;
using zuv_render::CheckClock;
using zuv_render::testing::TempProject;
using zuv_resource::ProjectResources;

const CheckClock::time_point t0 = CheckClock::time_point{} + 1000s;

// Needs the Console that SetUp inserts. Lines are not cleared on reading, so the result holds
// every message since the start of the test; source and level are checked on the way.
std::vector<std::string> console_texts(const World& world) {
    std::vector<std::string> out;
    for (const auto& line : world.resource<Console>()->lines()) {
        EXPECT_EQ(line.source, "render");
        EXPECT_EQ(line.level, zuv_core::ConsoleLevel::Error);
        out.push_back(line.text);
    }
    return out;
}

TEST(FileCheckDue, MoreThanSevenTenthsOfASecond) {
    struct Case {
        CheckClock::duration elapsed;
        bool due;
    };
    // The limit is strict: exactly 700ms is not due, one nanosecond more is. A current time before
    // the last check is not due either.
    const Case cases[] = {{0ns, false},  {700ms, false}, {700ms + 1ns, true},
                          {999ms, true}, {1s, true},     {-1ns, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(zuv_render::file_check_due(t0, t0 + c.elapsed), c.due) << c.elapsed.count();
    }
    CheckClock::time_point last = t0;
    // A refused check must leave the stored time alone; if it moved, polling every 500ms would
    // push the next check back forever.
    EXPECT_FALSE(zuv_render::take_file_check(last, t0 + 500ms));
    EXPECT_EQ(last, t0);
    EXPECT_TRUE(zuv_render::take_file_check(last, t0 + 800ms));
    // An accepted check stores the current time, not the old time plus the interval.
    EXPECT_EQ(last, t0 + 800ms);
}

// ---- Material shaders ------------------------------------------------------

struct FakeShader {
    int id = 0;
};

struct ShaderWorld : ::testing::Test {
    // The folder is declared before the project because members are built in that order and the
    // project takes its path.
    TempProject folder;
    ProjectResources project{folder.path()};
    World world;
    int created = 0, released = 0, waits = 0;
    zuv_render::MaterialShaderOps<FakeShader> ops{
        [this](std::string_view,
               std::span<const std::uint8_t> bytes) -> zuv_base::Result<FakeShader> {
            // Contents starting with 'b' play the broken shader. The size is tested first so that
            // bytes[0] is never read from an empty file, and a failure leaves the created count
            // unchanged.
            if (bytes.size() >= 3 && bytes[0] == 'b') return zuv_base::fail("invalid SPIR-V");
            return FakeShader{++created};
        },
        [this](FakeShader&) { ++released; }, [this] { ++waits; }};
    // Starting at t0 makes the first file check due only after t0 + 700ms.
    zuv_render::MaterialShaderCache<FakeShader> cache{t0};

    void SetUp() override { world.insert_resource(Console{}); }
    Entity model_with_shader(std::string shader) {
        const Entity e = world.spawn();
        Model m;
        m.fragment_shader = std::move(shader);
        world.insert(e, m);
        return e;
    }
};

TEST_F(ShaderWorld, BrokenShaderReportsOnceAndItsFixLoadsAtTheNextCheck) {
    folder.write("shaders/a.spv", "bad", 0);
    model_with_shader("shaders/a.spv");
    cache.update(world, project, t0, ops);
    // A failure still leaves an entry, found but not loaded, and that entry is what later updates
    // compare against.
    ASSERT_TRUE(cache.find("shaders/a.spv"));
    EXPECT_FALSE(cache.find("shaders/a.spv")->loaded());
    EXPECT_EQ(console_texts(world),
              std::vector<std::string>{"material shader shaders/a.spv: invalid SPIR-V"});

    folder.write("shaders/a.spv", "good", 10);
    cache.update(world, project, t0 + 500ms, ops);  // no check due yet
    EXPECT_FALSE(cache.find("shaders/a.spv")->loaded());
    // 701ms is just past the limit; the update at 500ms did not restart the interval.
    cache.update(world, project, t0 + 701ms, ops);
    EXPECT_TRUE(cache.find("shaders/a.spv")->loaded());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(console_texts(world).size(), 1u);
    EXPECT_EQ(waits, 1);  // the failed entry went before the reload
    // The failed entry had no shader to release, although replacing it still cost a wait.
    EXPECT_EQ(released, 0);

    // 1299ms after the last check, so the file is looked at again.
    cache.update(world, project, t0 + 2s, ops);  // unchanged file: kept
    EXPECT_EQ(created, 1);
}

TEST_F(ShaderWorld, UnreferencedAndForeignProjectEntriesAreDropped) {
    folder.write("a.spv", "good");
    folder.write("b.spv", "good");
    model_with_shader("a.spv");
    const Entity b = model_with_shader("b.spv");
    const Entity grass = world.spawn();
    // Terrain grass also counts as a user of a shader path. It shares a.spv with the first model,
    // so three users give two entries and two creations.
    world.insert(grass, zuv_render::TerrainGrass{"a.spv", Entity{}, 1.0f, 1.0f});
    cache.update(world, project, t0, ops);
    EXPECT_EQ(cache.entries().size(), 2u);
    EXPECT_EQ(created, 2);

    world.remove<Model>(b);
    // The time is still t0, so dropping an unused entry does not depend on a file check being due.
    cache.update(world, project, t0, ops);
    EXPECT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(released, 1);

    TempProject other_folder;
    const ProjectResources other{other_folder.path()};
    // The same path under another root is a different file: the loaded a.spv is released after one
    // wait, then tried again in the new folder, where it leaves a failed entry.
    cache.update(world, other, t0, ops);  // a.spv is missing in the other project
    EXPECT_EQ(released, 2);
    EXPECT_EQ(waits, 2);
    ASSERT_TRUE(cache.find("a.spv"));
    EXPECT_FALSE(cache.find("a.spv")->loaded());
    ASSERT_TRUE(cache.project_snapshot());
    EXPECT_EQ(cache.project_snapshot()->root(), other_folder.path());

    cache.clear_for_no_project(ops);
    EXPECT_TRUE(cache.entries().empty());
    EXPECT_FALSE(cache.project_snapshot());
    // Clearing waits even though the one entry left is a failed one.
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(released, 2);  // the failed entry held no shader
}

// ---- Imported models --------------------------------------------------------

struct ModelWorld : ::testing::Test {
    TempProject folder;
    ProjectResources project{folder.path()};
    World world;
    int loads = 0, uploads = 0, released = 0, waits = 0;
    zuv_render::ImportedModelOps<int> ops{
        [this](const ProjectResources&,
               std::string_view text) -> zuv_base::Result<zuv_resource::LoadedModel> {
            ++loads;
            // The path decides the outcome here, so no model files have to be written.
            if (text.find("bad") != std::string_view::npos)
                return zuv_base::fail("imported model has no geometry");
            zuv_resource::LoadedModel m;
            // Vertex i sits at (i, 2i, 3i), so each position can be recognised later; i = 2 gives
            // (2, 4, 6).
            for (float i = 0; i < 3; ++i)
                m.vertices.push_back({{i, 2 * i, 3 * i}, {0, 1, 0}, {0, 0}});
            m.indices = {0, 1, 2};
            m.frames = {{{0, 0, 3}}};
            return m;
        },
        [this](const zuv_resource::LoadedModel& m) -> zuv_base::Result<int> {
            // The upload must still see the vertices, which the cached model no longer has
            // afterwards.
            EXPECT_EQ(m.vertices.size(), 3u);
            return ++uploads;
        },
        [this](int&) { ++released; }, [this] { ++waits; }};
    zuv_render::ImportedModelCache<int> cache;

    void SetUp() override { world.insert_resource(Console{}); }
    Entity model_of(std::string path) {
        const Entity e = world.spawn();
        Model m;
        m.mesh_asset = std::move(path);
        world.insert(e, m);
        return e;
    }
};

TEST_F(ModelWorld, LoadsEachLocationOnceAndNeverRetriesAFailure) {
    const Entity tree = model_of("models/tree.zmodel");
    const Entity slashed = model_of("/models/tree.zmodel");
    const Entity escape = model_of("../escape.zmodel");
    const Entity bad = model_of("models/bad.zmodel");
    cache.update(world, project, ops);
    // Four models give two entries: both spellings of the tree share one, the bad model keeps a
    // failed one, and the path leaving the project gets neither an entry, a load nor a message.
    EXPECT_EQ(cache.entries().size(), 2u);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(console_texts(world),
              std::vector<std::string>{"models/bad.zmodel: imported model has no geometry"});

    const auto* a = cache.find_loaded(project, "models/tree.zmodel");
    ASSERT_TRUE(a);
    EXPECT_EQ(cache.find_loaded(project, "/models/tree.zmodel"), a);
    EXPECT_EQ(cache.model_for_path(project, "models/tree.zmodel"), &a->model);
    // Positions are kept apart from the model, whose full vertices are emptied once uploaded while
    // its indices stay.
    EXPECT_EQ(a->positions, (std::vector<std::array<float, 3>>{{0, 0, 0}, {1, 2, 3}, {2, 4, 6}}));
    EXPECT_TRUE(a->model.vertices.empty());
    EXPECT_EQ(a->model.indices.size(), 3u);
    EXPECT_FALSE(cache.model_for_path(project, "models/bad.zmodel"));
    EXPECT_FALSE(cache.model_for_path(project, "../escape.zmodel"));

    // Model updates take no time and have no periodic check: the failed entry stays and blocks a
    // second load and a second message.
    cache.update(world, project, ops);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(console_texts(world).size(), 1u);

    world.despawn(bad);
    world.despawn(escape);
    cache.update(world, project, ops);
    EXPECT_EQ(cache.entries().size(), 1u);
    EXPECT_EQ(waits, 0);  // a failed entry holds nothing the GPU uses

    world.despawn(tree);
    cache.update(world, project, ops);
    EXPECT_EQ(cache.entries().size(), 1u);  // still named by the slashed form
    world.despawn(slashed);
    cache.update(world, project, ops);
    EXPECT_TRUE(cache.entries().empty());
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(released, 1);
}

TEST_F(ModelWorld, FailedUploadIsReportedLikeAFailedLoad) {
    // Only the upload is replaced; loading still succeeds, so the error comes from the second
    // stage yet gets the same path prefix.
    ops.upload = [](const zuv_resource::LoadedModel&) -> zuv_base::Result<int> {
        return zuv_base::fail("out of device memory");
    };
    model_of("models/tree.zmodel");
    cache.update(world, project, ops);
    EXPECT_EQ(console_texts(world),
              std::vector<std::string>{"models/tree.zmodel: out of device memory"});
    EXPECT_FALSE(cache.model_for_path(project, "models/tree.zmodel"));
}

// ---- Textures ----------------------------------------------------------------

std::string ppm(std::uint8_t red) {
    // A binary PPM of one pixel: the text header gives width, height and maximum value, then come
    // three raw bytes. The zeros are pushed one by one because a '\0' inside a literal would end
    // the string.
    std::string out = "P6\n1 1\n255\n";
    out.push_back(static_cast<char>(red));
    out.push_back('\0');
    out.push_back('\0');
    return out;
}

struct TextureWorld : ::testing::Test {
    TempProject folder;
    ProjectResources project{folder.path()};
    World world;
    std::vector<std::uint8_t> created;  // red value of each created texture
    int released = 0, waits = 0;
    zuv_render::TextureOps<int> ops{
        [this](std::string_view, const zuv_resource::Image& image) -> zuv_base::Result<int> {
            // The red byte shows which version of the file was uploaded, and the running count
            // serves as the handle, so a replacement can be told from the first texture.
            created.push_back(image.pixels.at(0));
            return static_cast<int>(created.size());
        },
        [this](int&) { ++released; }, [this] { ++waits; }};
    zuv_render::TextureCache<int> cache{t0};
    const std::vector<std::string> list{"tex/a.ppm"};

    void SetUp() override {
        world.insert_resource(Console{});
        // Sets the root before the first update. On an empty cache this costs no wait, so the
        // counts in the tests start from zero.
        cache.follow_project_root(project.root(), ops);
    }
    void update(CheckClock::duration at) { cache.update(world, project, list, t0 + at, ops); }
};

TEST_F(TextureWorld, MissingTextureReportsOnceThenLoadsWhenItAppears) {
    update(0ms);
    // Taken from the project's own reader while the file is still missing, so the test does not
    // depend on the wording.
    const std::string missing = project.read_image("tex/a.ppm").error().text();
    EXPECT_EQ(console_texts(world), std::vector<std::string>{missing});
    EXPECT_TRUE(cache.failed().contains("tex/a.ppm"));

    folder.write("tex/a.ppm", "not an image", 5);
    update(200ms);  // no check due: the failure stands
    update(800ms);  // due: fails again, silently
    // The second failure has another cause, an unreadable image instead of a missing file, but a
    // path that is already failed is not reported again.
    EXPECT_EQ(console_texts(world).size(), 1u);
    EXPECT_TRUE(created.empty());

    folder.write("tex/a.ppm", ppm(200), 10);
    // Only 100ms after the check at 800ms, so the good file is not noticed until 1600ms.
    update(900ms);
    EXPECT_FALSE(cache.find("tex/a.ppm"));
    update(1600ms);
    ASSERT_TRUE(cache.find("tex/a.ppm"));
    EXPECT_FALSE(cache.failed().contains("tex/a.ppm"));
    EXPECT_EQ(created, std::vector<std::uint8_t>{200});

    update(2400ms);  // unchanged
    EXPECT_EQ(created.size(), 1u);
    folder.write("tex/a.ppm", ppm(100), 20);
    update(3200ms);
    EXPECT_EQ(created, (std::vector<std::uint8_t>{200, 100}));
    // Handle 2 is the replacement; the old texture was released after a single wait.
    EXPECT_EQ(*cache.find("tex/a.ppm"), 2);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(released, 1);

    // A broken rewrite keeps the loaded texture in use.
    folder.write("tex/a.ppm", "broken", 30);
    update(4000ms);
    EXPECT_EQ(*cache.find("tex/a.ppm"), 2);
    // This failure is reported because the successful load in between had taken the path off the
    // failed set.
    EXPECT_EQ(console_texts(world).size(), 2u);
}

TEST_F(TextureWorld, GpuFailureIsLoggedNotShown) {
    folder.write("tex/a.ppm", ppm(1));
    ops.create = [](std::string_view, const zuv_resource::Image&) -> zuv_base::Result<int> {
        return zuv_base::fail("no memory");
    };
    std::vector<std::string> logged;
    // The sink is global and writes to a local vector, so it has to be reset before this test
    // ends. The filter keeps unrelated log lines out of the comparison.
    zuv_base::set_log_sink(
        [&](zuv_base::LogLevel level, std::string_view target, std::string_view text) {
            if (level == zuv_base::LogLevel::Error && target == "zuv_render::vulkan")
                logged.emplace_back(text);
        });
    update(0ms);
    zuv_base::reset_log_sink();
    EXPECT_EQ(logged, std::vector<std::string>{"texture tex/a.ppm: no memory"});
    EXPECT_TRUE(console_texts(world).empty());
    EXPECT_TRUE(cache.failed().contains("tex/a.ppm"));
}

TEST_F(TextureWorld, AnotherProjectRootFlushesEverything) {
    folder.write("tex/a.ppm", ppm(1));
    const std::vector<std::string> two{"tex/a.ppm", "tex/missing.ppm"};
    // One path loads and one fails, so the flush below has both kinds to clear.
    cache.update(world, project, two, t0, ops);
    ASSERT_EQ(cache.textures().size(), 1u);
    ASSERT_EQ(cache.failed().size(), 1u);
    cache.follow_project_root(project.root(), ops);  // same root: kept
    EXPECT_EQ(cache.textures().size(), 1u);

    TempProject other;
    cache.follow_project_root(other.path(), ops);
    EXPECT_TRUE(cache.textures().empty());
    EXPECT_TRUE(cache.failed().empty());
    // Only the loaded texture is released; the failed path held none.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(cache.root(), other.path());
}

// ---- Frame texture list and font atlas ----------------------------------------

TEST(FrameTextureList, InterfaceImagesFollowUnlisted) {
    zuv_xui::UiFrame ui;
    ui.primitives.resize(4);
    ui.primitives[0].texture = zuv_xui::UiTexture::image("ui/b.png");
    ui.primitives[1].texture = zuv_xui::UiTexture::image("a.png");
    ui.primitives[2].texture = zuv_xui::UiTexture::registered(7);  // not a project file
    ui.primitives[3].texture = zuv_xui::UiTexture::image("ui/b.png");
    // Listed paths keep their order and interface images are appended once each: a.png is already
    // there, and ui/b.png appears twice in the primitives but once in the result.
    EXPECT_EQ(zuv_render::frame_texture_list({"a.png", "c.png"}, &ui),
              (std::vector<std::string>{"a.png", "c.png", "ui/b.png"}));
    EXPECT_EQ(zuv_render::frame_texture_list({"a.png"}, nullptr),
              std::vector<std::string>{"a.png"});
}

TEST(FontAtlas, UploadedAgainOnlyWhenItsVersionChanges) {
    zuv_xui::UiFrame ui;
    EXPECT_FALSE(zuv_render::font_atlas_upload_needed(&ui, std::nullopt));  // no atlas
    auto atlas = std::make_shared<zuv_xui::UiAtlas>();
    atlas->version = 3;
    // The frame shares this atlas, so pixels added below are seen through ui as well.
    ui.atlas = atlas;
    EXPECT_FALSE(zuv_render::font_atlas_upload_needed(&ui, std::nullopt));  // no pixels yet
    atlas->pixels.assign(4, 255);
    // No uploaded version is known yet, so an atlas with pixels is needed whatever its version.
    EXPECT_TRUE(zuv_render::font_atlas_upload_needed(&ui, std::nullopt));
    EXPECT_FALSE(zuv_render::font_atlas_upload_needed(&ui, 3u));
    // Version 2 was uploaded and the atlas is at 3, so it must go up again.
    EXPECT_TRUE(zuv_render::font_atlas_upload_needed(&ui, 2u));
    EXPECT_FALSE(zuv_render::font_atlas_upload_needed(nullptr, std::nullopt));
}

}  // namespace
