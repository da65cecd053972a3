/*
 * Feeds small GLSL bodies, compiled in memory to SPIR-V, through prepare_material_spirv and checks
 * either the words that come back or the text of the refusal. The helpers form one path: a body is
 * wrapped in a stage guard, compiled to words, then flattened to bytes as if read from a file.
 * Tests of damaged files turn those bytes back into words, patch chosen ones and flatten them
 * again. Refusals are told apart by prefix, "invalid SPIR-V: " where the words cannot be read as a
 * module and "invalid material shader: " where a readable module breaks a rule.
 */
#include "zuv_graphics/material.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "zuv_graphics/shader.hpp"
#include "zuv_graphics/spirv.hpp"

namespace zuv_graphics {
namespace {

// Keeps the host's byte order, four bytes to a word, so a header of 5 words becomes 20 bytes.
// Swapped input has to be swapped by the caller beforehand.
std::vector<std::byte> as_file(const std::vector<uint32_t>& words) {
    std::vector<std::byte> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

// A material file compiled from a fragment (or other) body.
std::vector<std::byte> material(const std::string& body,
                                const char* guard = "ZUV_FRAGMENT_fs_main") {
    // The guard decides which stage and entry name the body is compiled for; if the compiler does
    // not define that macro, the body drops out of the text. #version stays on the first line
    // because GLSL wants it ahead of other directives.
    std::string text = "#version 460\n#ifdef " + std::string(guard) + "\n" + body + "\n#endif\n";
    // A failed compile is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller then gets an empty vector and carries on.
    auto words = compile_shader(text, "material fixture");
    EXPECT_TRUE(words) << words.error().text();
    return words ? as_file(*words) : std::vector<std::byte>{};
}

// The first body has no input and the second reads the UV at location 2, so the UV input is
// optional.
TEST(MaterialShader, AcceptedShapesComeBackReEmitted) {
    const char* accepted[] = {
        "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0, 0.5, 0.0, 1.0); }",
        "layout(location = 2) in vec2 uv;\nlayout(location = 0) out vec4 color;\n"
        "void main() { color = vec4(uv, 0.0, 1.0); }",
    };
    for (const char* body : accepted) {
        auto file = material(body);
        auto words = prepare_material_spirv(file);
        ASSERT_TRUE(words) << body << "\n" << words.error().text();
        // Parsing the result again shows that what comes back is itself a readable module, with
        // its single entry point still named fs_main.
        SpirvModule m = read_spirv(*words);
        ASSERT_EQ(m.entry_points.size(), 1u);
        EXPECT_EQ(m.entry_points[0].name, "fs_main");
    }
}

TEST(MaterialShader, ByteSwappedFilesAreReadAndWrittenInHostOrder) {
    auto file =
        material("layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }");
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    // Swaps the header along with the instructions, so the magic 0x07230203 is stored as
    // 0x03022307. That swapped value is what tells a reader the byte order.
    for (uint32_t& w : words) w = std::byteswap(w);
    auto out = prepare_material_spirv(as_file(words));
    ASSERT_TRUE(out) << out.error().text();
    EXPECT_EQ((*out)[0], kSpirvMagic);
}

TEST(MaterialShader, RefusedShapesSayWhy) {
    // One refused shape: what labels a failure, guard picks the stage and entry name, and message
    // is compared whole, so a reworded refusal must be changed here too.
    struct Case {
        const char* what;
        std::string body;
        const char* guard;
        std::string message;
    } cases[] = {
        {"vertex fs_main only", "void main() { gl_Position = vec4(0.0); }", "ZUV_VERTEX_fs_main",
         "material shader needs a fragment entry point named fs_main"},
        {"fragment entry with another name",
         "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }",
         "ZUV_FRAGMENT_main", "material shader needs a fragment entry point named fs_main"},
        {"input at another location",
         "layout(location = 1) in vec2 uv;\nlayout(location = 0) out vec4 color;\n"
         "void main() { color = vec4(uv, 0.0, 1.0); }",
         "ZUV_FRAGMENT_fs_main",
         "material shader inputs must be mesh UV at location 2 (vec2<f32>)"},
        {"input of another type",
         "layout(location = 2) in vec3 uv;\nlayout(location = 0) out vec4 color;\n"
         "void main() { color = vec4(uv, 1.0); }",
         "ZUV_FRAGMENT_fs_main",
         "material shader inputs must be mesh UV at location 2 (vec2<f32>)"},
        {"built-in input",
         "layout(location = 0) out vec4 color;\nvoid main() { color = gl_FragCoord; }",
         "ZUV_FRAGMENT_fs_main",
         "material shader inputs must be mesh UV at location 2 (vec2<f32>)"},
        {"sampled texture",
         "layout(set = 0, binding = 0) uniform sampler2D albedo;\nlayout(location = 2) in vec2 "
         "uv;\n"
         "layout(location = 0) out vec4 color;\nvoid main() { color = texture(albedo, uv); }",
         "ZUV_FRAGMENT_fs_main", "material resources are not supported"},
        {"uniform block",
         "layout(set = 1, binding = 3) uniform Tint { vec4 tint; };\n"
         "layout(location = 0) out vec4 color;\nvoid main() { color = tint; }",
         "ZUV_FRAGMENT_fs_main", "material resources are not supported"},
        {"no output", "void main() {}", "ZUV_FRAGMENT_fs_main",
         "material shader needs a color output"},
        {"vec3 output", "layout(location = 0) out vec3 color;\nvoid main() { color = vec3(1.0); }",
         "ZUV_FRAGMENT_fs_main", "material shader needs a vec4<f32> color at location 0"},
        {"output at location 1",
         "layout(location = 1) out vec4 color;\nvoid main() { color = vec4(1.0); }",
         "ZUV_FRAGMENT_fs_main", "material shader needs a vec4<f32> color at location 0"},
        {"integer output",
         "layout(location = 0) out ivec4 color;\nvoid main() { color = ivec4(1); }",
         "ZUV_FRAGMENT_fs_main", "material shader needs a vec4<f32> color at location 0"},
        {"two outputs",
         "layout(location = 0) out vec4 color;\nlayout(location = 1) out vec4 glow;\n"
         "void main() { color = vec4(1.0); glow = vec4(0.0); }",
         "ZUV_FRAGMENT_fs_main", "material shader needs a vec4<f32> color at location 0"},
        {"depth output",
         "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); gl_FragDepth = "
         "0.5; }",
         "ZUV_FRAGMENT_fs_main", "material shader needs a vec4<f32> color at location 0"},
        {"optional capability",
         "layout(location = 0) out vec4 color;\n"
         "void main() { double d = 0.5; color = vec4(float(d)); }",
         "ZUV_FRAGMENT_fs_main", "invalid material shader: Float64 is not allowed"},
    };
    for (const Case& c : cases) {
        auto file = material(c.body, c.guard);
        auto words = prepare_material_spirv(file);
        // Stops the test if the shape was accepted, as there would be no error to read on the next
        // line.
        ASSERT_FALSE(words) << c.what;
        EXPECT_EQ(words.error().text(), c.message) << c.what;
    }
}

TEST(MaterialShader, FilesThatAreNotModules) {
    // 5,242,880 zero bytes have no magic number either, so getting the size message shows that the
    // size is checked before the content.
    std::vector<std::byte> huge(5u << 20, std::byte{0});
    EXPECT_EQ(prepare_material_spirv(huge).error().text(),
              "material shader exceeds the size limit");
    // One word past the limit, to pin the boundary from above.
    std::vector<std::byte> just_over(kMaterialShaderSizeLimit + 4, std::byte{0});
    EXPECT_EQ(prepare_material_spirv(just_over).error().text(),
              "material shader exceeds the size limit");

    // 21 bytes are five words and one byte over. The content is no magic number either, so the
    // length check comes first.
    std::vector<std::byte> odd(21, std::byte{3});
    EXPECT_EQ(prepare_material_spirv(odd).error().text(),
              "invalid SPIR-V: the file is not a whole number of 32-bit words");
    // 64 bytes make 16 whole words, which passes the length check and reaches the magic number.
    // Each word is 0x61616161, the same in both byte orders.
    std::vector<std::byte> text(64, std::byte{'a'});
    EXPECT_EQ(prepare_material_spirv(text).error().text(),
              "invalid SPIR-V: the file does not start with the SPIR-V magic number");

    // A good module whose last instruction claims more words than remain.
    auto file =
        material("layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }");
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    // Instructions begin after the five header words. Each one's first word holds its word count
    // in the high 16 bits and its opcode in the low 16, so stepping by the count leaves last at
    // the start of the final instruction.
    size_t last = 5;
    for (size_t i = 5; i < words.size(); i += words[i] >> 16) last = i;
    // Raises the count to 9 and keeps the opcode. The final instruction, OpFunctionEnd, is one
    // word long, so it now claims eight words past the end.
    words[last] = (9u << 16) | (words[last] & 0xffff);
    auto cut = prepare_material_spirv(as_file(words));
    ASSERT_FALSE(cut);
    EXPECT_TRUE(cut.error().text().starts_with("invalid SPIR-V: ")) << cut.error().text();
}

TEST(MaterialShader, ModulesThatFailValidation) {
    auto file =
        material("layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }");
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    // Turn OpExecutionMode OriginUpperLeft into no-ops: a fragment entry
    // point must have an origin.
    bool changed = false;
    for (size_t i = 5; i < words.size();) {
        uint32_t count = words[i] >> 16, opcode = words[i] & 0xffff;
        if (opcode == 16) {
            // OpNop is one word long, so a three-word OpExecutionMode becomes three no-ops. The
            // module keeps its length and still parses, which lets it get as far as validation.
            for (uint32_t k = 0; k < count; ++k) words[i + k] = (1u << 16) | 0u;  // OpNop
            changed = true;
        }
        i += count;
    }
    // Without a match the untouched, valid module would be passed on and the refusal below would
    // be missing for the wrong reason.
    ASSERT_TRUE(changed);
    auto invalid = prepare_material_spirv(as_file(words));
    ASSERT_FALSE(invalid);
    EXPECT_TRUE(invalid.error().text().starts_with("invalid material shader: "))
        << invalid.error().text();
    // The validator's sentence alone, without its listing of the instruction.
    EXPECT_EQ(invalid.error().text().find('\n'), std::string::npos) << invalid.error().text();
}

TEST(MaterialShader, ARefusalEndsWithoutABlank) {
    auto file =
        material("layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }");
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    // OriginUpperLeft becomes SpacingEqual, a tessellation mode.
    bool changed = false;
    for (size_t i = 5; i < words.size(); i += words[i] >> 16) {
        // The words of OpExecutionMode are opcode, entry point id and mode, so the mode sits at i
        // + 2. The instruction's length does not change, and the new mode needs a capability the
        // module does not declare.
        if ((words[i] & 0xffff) == 16 && words[i + 2] == 7) {
            words[i + 2] = 2;
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    auto refused = prepare_material_spirv(as_file(words));
    ASSERT_FALSE(refused);
    // Compares the whole text, so a blank left at the end would fail. Operand 2 is the mode,
    // counted after the entry point id.
    EXPECT_EQ(refused.error().text(),
              "invalid material shader: Operand 2 of ExecutionMode requires one of these "
              "capabilities: Tessellation");
}

TEST(MaterialShader, ARefusalQuotingTheModulesBytesIsUtf8) {
    auto file =
        material("layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }");
    std::vector<uint32_t> words(file.size() / 4);
    std::memcpy(words.data(), file.data(), file.size());
    // "GLSL.std.450" of OpExtInstImport becomes "GL\xd3L.std.450", which the
    // parser refuses by quoting it.
    bool changed = false;
    for (size_t i = 5; i < words.size(); i += words[i] >> 16) {
        if ((words[i] & 0xffff) == 11) {
            // The name starts at i + 2, after the result id, packed four characters to a word with
            // the first in the low byte. "GLSL" is 0x4c534c47; clearing bits 16 to 23 and setting
            // 0xd3 gives 0x4cd34c47, which changes the S alone.
            words[i + 2] = (words[i + 2] & 0xff00ffffu) | 0x00d30000u;
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    auto refused = prepare_material_spirv(as_file(words));
    ASSERT_FALSE(refused);
    // 0xd3 opens a two-byte UTF-8 sequence, but the L after it cannot continue one. The bad byte
    // alone becomes U+FFFD and the L is kept.
    EXPECT_EQ(refused.error().text(),
              "invalid SPIR-V: Invalid extended instruction import 'GL\uFFFDL.std.450'");
}

}  // namespace
}  // namespace zuv_graphics
