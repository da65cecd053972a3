// The built-in program: its specialisation and that every form compiles
// with every entry point the pipelines name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuv_graphics/shader.hpp"
#include "zuv_render/detail/builtin_shader.hpp"

namespace zuv_render {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks the text of the built-in shader program without drawing anything. The source is
// specialised by sample count and ray query support, and the result is searched for the
// declarations it must or must not hold, parsed for entry points and compiled. The text
// replacement helper is tested on its own at the end.
TEST(BuiltinProgram, SpecialisationFollowsTheDevice) {
    const std::string_view source = builtin_program_text();
    EXPECT_TRUE(source.starts_with(
        "// Zuv built-in shaders. Colors arrive in linear space; targets are sRGB.\n"));

    const std::string single = specialise_builtin_program(source, 1, false);
    EXPECT_THAT(single, HasSubstr("uniform texture2D shore_depth;"));
    EXPECT_THAT(single, Not(HasSubstr("RAY_QUERY")));
    EXPECT_THAT(single, Not(HasSubstr("scene_tlas")));
    EXPECT_THAT(single, HasSubstr(volume_mask_decl_snippet()));
    // The marker must be gone once the declaration checked above stands in the text.
    EXPECT_THAT(single, Not(HasSubstr("VOLUME_MASK")));

    const std::string multi = specialise_builtin_program(source, 4, false);
    // The sample count picks the texture type; the space after texture2D in the single-sample
    // check keeps it from matching this one.
    EXPECT_THAT(multi, HasSubstr("uniform texture2DMS shore_depth;"));

    const std::string traced = specialise_builtin_program(source, 4, true);
    EXPECT_THAT(traced, HasSubstr(ray_query_enable_snippet()));
    EXPECT_THAT(traced, HasSubstr(ray_query_tlas_snippet()));
    EXPECT_THAT(traced, HasSubstr("rayQueryProceedEXT"));
}

TEST(BuiltinProgram, EveryFormCompilesWithAllTwentyEntryPoints) {
    using zuv_graphics::EntryPoint;
    using zuv_graphics::ShaderStage;
    const std::string single = specialise_builtin_program(builtin_program_text(), 1, false);
    const std::vector<EntryPoint> entries = zuv_graphics::find_entry_points(single);
    std::vector<std::string> names;
    for (const EntryPoint& e : entries) names.push_back(e.name);
    // The match is exact in both directions but ignores order, so adding, renaming or removing an
    // entry point means changing this list too.
    EXPECT_THAT(names, ::testing::UnorderedElementsAre(
                           "vs_mesh", "vs_instanced", "vs_shadow", "vs_shadow_instanced",
                           "vs_water", "vs_water_instanced", "vs_terrain_grass", "vs_full",
                           "vs_terrain", "fs_mesh", "fs_mesh_solid", "fs_mesh_matte", "fs_sprite",
                           "fs_grid", "fs_backdrop", "fs_water", "fs_terrain", "fs_shadow_mesh",
                           "fs_volume_prepass", "fs_volume_prepass_terrain"));
    for (const auto& [samples, ray] : {std::pair{1u, false}, {4u, false}, {4u, true}}) {
        auto words = zuv_graphics::compile_shader(
            specialise_builtin_program(builtin_program_text(), samples, ray), kBuiltinLabel);
        // The error is read only on failure, because a successful result holds none.
        EXPECT_TRUE(words) << samples << " " << ray << ": " << (words ? "" : words.error().text());
    }
}

TEST(BuiltinProgram, ReplaceAllReplacesEveryOccurrence) {
    // The replacement contains the pattern itself, so the search must go on behind the inserted
    // text or it would never end.
    EXPECT_EQ(replace_all("a-b-c", "-", "+-"), "a+-b+-c");
    // An empty pattern would match at every position; the text comes back unchanged.
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
    // Matches are taken from the left without overlap: the first two letters become b and the
    // third stays.
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
}

}  // namespace
}  // namespace zuv_render
