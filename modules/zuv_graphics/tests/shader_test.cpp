/*
 * Checks that a single GLSL text can hold several shaders, each behind an #ifdef guard that names
 * its stage and entry point. The guards are first found by scanning the text; compile_shader then
 * turns the guarded bodies into one SPIR-V module, which the tests read back for its version,
 * entry points and capabilities. Failures are compared by their message, which carries the
 * caller's label, the entry point and the line of the original text.
 */
#include "zuv_graphics/shader.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "zuv_graphics/spirv.hpp"

namespace zuv_graphics {
namespace {

TEST(EntryPoints, FoundFromTheirGuards) {
    // Only #ifdef, #if and #elif lines count, with spaces allowed after the hash. Comments,
    // #define lines, names with the prefix in the middle, empty names and unknown stages are
    // passed over. The #elif has no open #if and several guards are never closed, so directives
    // have to be read one by one, without tracking nesting.
    const char* text = R"(#version 460
// ZUV_VERTEX_in_a_comment is not a guard
#ifdef ZUV_VERTEX_vs_main
#endif
#  if defined(ZUV_FRAGMENT_fs_main) || defined(ZUV_FRAGMENT_fs_grid)
#endif
#ifdef ZUV_VERTEX_vs_main
#endif
#elif defined(ZUV_COMPUTE_cs_cull)
#ifdef ZUV_CLOSEST_HIT_water_hit
#ifdef NOT_ZUV_VERTEX_x
#ifdef ZUV_VERTEX_
#ifdef ZUV_TESSELLATION_x
#define ZUV_VERTEX_defined_here 1
)";
    // In order of first appearance; the second guard for vs_main adds nothing.
    std::vector<EntryPoint> expected = {{ShaderStage::Vertex, "vs_main"},
                                        {ShaderStage::Fragment, "fs_main"},
                                        {ShaderStage::Fragment, "fs_grid"},
                                        {ShaderStage::Compute, "cs_cull"},
                                        {ShaderStage::ClosestHit, "water_hit"}};
    EXPECT_EQ(find_entry_points(text), expected);
}

// Has three main functions and repeats uv and color, which is valid GLSL only when one guard is
// defined at a time. The Frame and Push blocks sit outside the guards and are shared by the
// bodies.
constexpr const char* kProgram = R"(#version 460
layout(set = 0, binding = 0) uniform Frame { mat4 view_proj; vec4 tint; } frame;
layout(push_constant) uniform Push { mat4 model; vec4 color; } push;

#ifdef ZUV_VERTEX_vs_main
layout(location = 0) in vec3 position;
layout(location = 2) out vec2 uv;
void main() {
    uv = position.xy;
    gl_Position = frame.view_proj * push.model * vec4(position, 1.0);
}
#endif

#ifdef ZUV_FRAGMENT_fs_main
layout(location = 2) in vec2 uv;
layout(location = 0) out vec4 color;
void main() { color = push.color * frame.tint + vec4(uv, 0.0, 0.0); }
#endif

#ifdef ZUV_FRAGMENT_fs_flat
layout(location = 0) out vec4 color;
void main() { color = push.color; }
#endif
)";

TEST(CompileShader, OneModuleServesEveryEntryPoint) {
    auto words = compile_shader(kProgram, "zuv builtin");
    ASSERT_TRUE(words) << words.error().text();
    SpirvModule m = read_spirv(*words);
    EXPECT_EQ(m.version, 0x00010300u);  // SPIR-V 1.3
    std::vector<std::pair<uint32_t, std::string>> entries;
    for (const auto& e : m.entry_points) entries.emplace_back(e.execution_model, e.name);
    // The numbers are SPIR-V execution models, 0 for vertex and 4 for fragment. The entries keep
    // the order of the guards in the text.
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, std::string>>{
                           {0, "vs_main"}, {4, "fs_main"}, {4, "fs_flat"}}));
}

TEST(CompileShader, ErrorsNameTheLabelAndShowTheLine) {
    std::string text = R"(#version 460
#ifdef ZUV_FRAGMENT_fs_main
layout(location = 0) out vec4 color;
void main() { color = vec4(missing_value); }
#endif
)";
    auto words = compile_shader(text, "zuv builtin");
    ASSERT_FALSE(words);
    EXPECT_EQ(
        words.error().text(),
        "shader zuv builtin: fs_main: ERROR: glsl:4: 'missing_value' : undeclared identifier\n"
        "    4 | void main() { color = vec4(missing_value); }");
}

TEST(CompileShader, EveryErrorOfAnEntryPointIsReported) {
    std::string text = R"(#version 460
#ifdef ZUV_VERTEX_vs_main
void main() {
    float a = 1.0
    gl_Position = vec4(a);
}
#endif
#ifdef ZUV_FRAGMENT_fs_main
layout(location = 0) out vec4 color;
void main() { color = vec3(1.0); }
#endif
)";
    // The vertex body compiles first and stops the compilation.
    auto vertex = compile_shader(text, "zuv ui");
    ASSERT_FALSE(vertex);
    EXPECT_EQ(vertex.error().text(),
              "shader zuv ui: vs_main: ERROR: glsl:5: '' :  syntax error, unexpected IDENTIFIER, "
              "expecting COMMA or SEMICOLON\n"
              "    5 |     gl_Position = vec4(a);");
    text.replace(text.find("1.0\n"), 4, "1.0;\n");
    auto fragment = compile_shader(text, "zuv ui");
    ASSERT_FALSE(fragment);
    EXPECT_EQ(fragment.error().text(),
              "shader zuv ui: fs_main: ERROR: glsl:10: 'assign' :  cannot convert from ' const "
              "3-component "
              "vector of float' to 'layout( location=0) out highp 4-component vector of float'\n"
              "   10 | void main() { color = vec3(1.0); }");
}

TEST(CompileShader, TextsWithoutEntryPointsOrWithUnguardedRayStagesAreRefused) {
    auto none = compile_shader("#version 460\nvoid main() {}\n", "zuv ui");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(),
              "shader zuv ui: the text declares no entry point (guard each body with #ifdef "
              "ZUV_<STAGE>_<name>)");
    // The guard is recognised, but a ray generation body is refused unless the text itself asks
    // for GL_EXT_ray_tracing.
    auto ray =
        compile_shader("#version 460\n#ifdef ZUV_RAYGEN_rgen\nvoid main() {}\n#endif\n", "ray");
    ASSERT_FALSE(ray);
    EXPECT_EQ(ray.error().text(),
              "shader ray: rgen: ray generation shaders need the GL_EXT_ray_tracing extension "
              "directive");
}

// Has no #version line, so each test case can put its own header in front. It begins with a line
// break, which counts as a line in error messages.
constexpr const char* kRayQueryBody = R"(
layout(set = 0, binding = 0) uniform accelerationStructureEXT scene;
layout(set = 0, binding = 1) buffer Hits { uint hit; } hits;
#ifdef ZUV_COMPUTE_cs_trace
layout(local_size_x = 1) in;
void main() {
    rayQueryEXT q;
    rayQueryInitializeEXT(q, scene, gl_RayFlagsOpaqueEXT, 0xff, vec3(0), 0.0, vec3(0, 0, 1), 100.0);
    while (rayQueryProceedEXT(q)) {}
    hits.hit = rayQueryGetIntersectionTypeEXT(q, true) == gl_RayQueryCommittedIntersectionNoneEXT ? 0u : 1u;
}
#endif
)";

TEST(CompileShader, RayQueriesNeedTheirExtensionDirective) {
    std::string with =
        std::string("#version 460\n#extension GL_EXT_ray_query : require\n") + kRayQueryBody;
    auto words = compile_shader(with, "water rays");
    ASSERT_TRUE(words) << words.error().text();
    auto caps = spirv_capabilities(*words);
    // Looks into the compiled module, so it shows that the ray query code really reached the
    // SPIR-V.
    EXPECT_NE(std::find(caps.begin(), caps.end(), kCapabilityRayQueryKHR), caps.end());

    std::string without = std::string("#version 460\n") + kRayQueryBody;
    auto refused = compile_shader(without, "water rays");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().text().starts_with("shader water rays: cs_trace: ERROR: glsl:3:"))
        << refused.error().text();
}

}  // namespace
}  // namespace zuv_graphics
