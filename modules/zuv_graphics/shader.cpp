/*
 * Turns one GLSL text with several guarded entry points into a single validated SPIR-V module. A
 * line scan collects stage and name pairs from the preprocessor guards, then the whole text is
 * compiled once per pair with only that pair's macro defined, and the resulting modules are
 * linked. The stage table drives both directions: it recognises macros during the scan and
 * rebuilds them for the preamble. The first failure ends the work with a message carrying the
 * label, and compiler logs are first rewritten to quote the offending source lines.
 */
#include "zuv_graphics/shader.hpp"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/linker.hpp>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>

#include "zuv_graphics/spirv.hpp"

namespace zuv_graphics {

namespace {

struct StageInfo {
    ShaderStage stage;
    std::string_view macro;  // the word between ZUV_ and the entry name
    std::string_view name;
    EShLanguage language;
};

// Rows must stand in the order of the ShaderStage enumerators, because info_of uses the
// enumerator's value as the index. A new stage needs its row at the matching position.
constexpr StageInfo kStages[] = {
    {ShaderStage::Vertex, "VERTEX", "vertex", EShLangVertex},
    {ShaderStage::Fragment, "FRAGMENT", "fragment", EShLangFragment},
    {ShaderStage::Compute, "COMPUTE", "compute", EShLangCompute},
    {ShaderStage::RayGen, "RAYGEN", "ray generation", EShLangRayGen},
    {ShaderStage::Miss, "MISS", "miss", EShLangMiss},
    {ShaderStage::ClosestHit, "CLOSEST_HIT", "closest hit", EShLangClosestHit},
    {ShaderStage::AnyHit, "ANY_HIT", "any hit", EShLangAnyHit},
    {ShaderStage::Intersection, "INTERSECTION", "intersection", EShLangIntersect},
};

const StageInfo& info_of(ShaderStage stage) {
    return kStages[static_cast<int>(stage)];
}

void init_glslang() {
    // call_once makes concurrent first compilations wait until glslang's process-wide setup has
    // finished; later calls cost almost nothing.
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// Splits on '\n' and drops one trailing '\r', so line i of the text sits at index i - 1 whatever
// the line ending. The views point into the text, which must outlive them.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // The <= lets a text ending in a newline yield a last empty line: "a\n" has size 2, so after
    // "a" start is 2 and "" is pushed. An empty text gives one empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool is_ident_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The line number of a compiler message "ERROR: glsl:N: ..." (or WARNING).
std::optional<size_t> located_line(std::string_view line) {
    for (std::string_view prefix : {"ERROR: glsl:", "WARNING: glsl:"}) {
        if (!line.starts_with(prefix)) continue;
        size_t i = prefix.size(), n = 0, digits = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            n = n * 10 + static_cast<size_t>(line[i] - '0');
            ++i;
            ++digits;
        }
        // At most nine digits are accepted, which keeps n below 1000000000 and rules out overflow.
        // "ERROR: glsl:12: ..." gives 12; a message without a number and colon gives nothing.
        if (digits > 0 && digits < 10 && i < line.size() && line[i] == ':') return n;
    }
    return std::nullopt;
}

// The compiler's log, each located message followed by that line of the
// text. The compiler stops at its first error inside a guarded body, so its
// closing remarks ("compilation terminated", the unclosed guard it then
// meets, the error count) say nothing of the text and are left out.
std::string render_log(std::string_view log, std::string_view text) {
    // Looked up over the whole log before the loop, since an unclosed-guard message is dropped
    // only when the compiler gave up early. Without that remark, a missing #endif is a real error
    // in the text and stays in the output.
    const bool terminated = log.find("'' : compilation terminated") != std::string_view::npos;
    std::vector<std::string_view> source = split_lines(text);
    std::string out;
    for (std::string_view line : split_lines(log)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.ends_with("'' : compilation terminated") || line.ends_with("No code generated."))
            continue;
        if (terminated && line.ends_with("'' : missing #endif")) continue;
        if (!out.empty()) out += '\n';
        out += line;
        if (auto n = located_line(line); n && *n >= 1 && *n <= source.size()) {
            out += fmt::format("\n{:>5} | {}", *n, source[*n - 1]);
        }
    }
    return out;
}

std::string spvtools_text(const char* message, const spv_position_t& pos) {
    // Index 0 adds nothing useful to the message, so the word position is appended only when it is
    // positive.
    if (pos.index > 0) return fmt::format("{} (word {})", message, pos.index);
    return message;
}

}  // namespace

std::string_view stage_name(ShaderStage stage) {
    return info_of(stage).name;
}

// Works on text alone, without running the preprocessor, so a guard counts even when it is nested
// in a block that would be disabled. Only #if, #ifdef and #elif lines are examined; #ifndef and
// #define do not declare an entry point.
std::vector<EntryPoint> find_entry_points(std::string_view text) {
    std::vector<EntryPoint> entries;
    for (std::string_view line : split_lines(text)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string_view::npos || line[i] != '#') continue;
        // Blanks are allowed between '#' and the directive, as in "#  ifdef".
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string_view::npos) continue;
        std::string_view rest = line.substr(i);
        size_t word_end = 0;
        while (word_end < rest.size() && is_ident_char(rest[word_end])) ++word_end;
        std::string_view directive = rest.substr(0, word_end);
        if (directive != "if" && directive != "ifdef" && directive != "elif") continue;
        rest.remove_prefix(word_end);
        // One directive may name several macros, for example "#if defined(ZUV_VERTEX_a) ||
        // defined(ZUV_VERTEX_b)", and each gives an entry point.
        for (size_t at = rest.find("ZUV_"); at != std::string_view::npos;
             at = rest.find("ZUV_", at + 1)) {
            // "ZUV_" inside a longer identifier such as MY_ZUV_VERTEX_a is not a guard macro.
            if (at > 0 && is_ident_char(rest[at - 1])) continue;
            std::string_view tail = rest.substr(at + 4);
            for (const StageInfo& s : kStages) {
                // Requires the stage word, an underscore and at least one further character. For
                // "VERTEX_vs_main" the word takes six characters, position 6 holds '_' and the
                // name starts at 7, giving "vs_main".
                if (!tail.starts_with(s.macro) || tail.size() <= s.macro.size() + 1 ||
                    tail[s.macro.size()] != '_') {
                    continue;
                }
                std::string_view name = tail.substr(s.macro.size() + 1);
                size_t len = 0;
                while (len < name.size() && is_ident_char(name[len])) ++len;
                // The name becomes the SPIR-V entry point name and must be an identifier, so an
                // empty one or one with a leading digit is passed over.
                if (len == 0 || (name[0] >= '0' && name[0] <= '9')) continue;
                EntryPoint e{s.stage, std::string(name.substr(0, len))};
                // Stage and name are compared together, so the same name under two stages makes
                // two entries.
                if (std::find(entries.begin(), entries.end(), e) == entries.end())
                    entries.push_back(e);
                break;
            }
        }
    }
    return entries;
}

zuv_base::Result<std::vector<uint32_t>> compile_shader(std::string_view text,
                                                       std::string_view label) {
    init_glslang();
    std::vector<EntryPoint> entries = find_entry_points(text);
    if (entries.empty()) {
        return zuv_base::fail(
            "shader {}: the text declares no entry point (guard each body with #ifdef "
            "ZUV_<STAGE>_<name>)",
            label);
    }
    // Both flags describe the whole text, so all its modules get the same SPIR-V version, even a
    // vertex stage that shares a text with ray-tracing stages.
    const bool ray_query_allowed = text.find("GL_EXT_ray_query") != std::string_view::npos;
    const bool ray_tracing_allowed = text.find("GL_EXT_ray_tracing") != std::string_view::npos;
    // Ray-tracing SPIR-V needs version 1.4; everything else is emitted as 1.3.
    const bool spirv_14 = ray_query_allowed || ray_tracing_allowed;
    const spv_target_env env = spirv_14 ? SPV_ENV_VULKAN_1_1_SPIRV_1_4 : SPV_ENV_VULKAN_1_1;

    const std::string source(text);
    std::vector<std::vector<uint32_t>> modules;
    for (const EntryPoint& entry : entries) {
        const StageInfo& stage = info_of(entry.stage);
        // Relies on the enum listing every ray-tracing stage from RayGen onwards.
        bool is_ray_stage = entry.stage >= ShaderStage::RayGen;
        if (is_ray_stage && !ray_tracing_allowed) {
            return zuv_base::fail(
                "shader {}: {}: {} shaders need the GL_EXT_ray_tracing extension directive", label,
                entry.name, stage.name);
        }
        // Declared before the TProgram, which keeps a pointer to it; reverse destruction order
        // then ends the program first.
        glslang::TShader shader(stage.language);
        const char* strings[] = {source.c_str()};
        const int lengths[] = {static_cast<int>(source.size())};
        const char* names[] = {"glsl"};
        shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
        // For a vertex entry vs_main this is "#define ZUV_VERTEX_vs_main 1". glslang keeps the
        // pointer given to setPreamble, so the string has to live until parse returns.
        std::string preamble = fmt::format("#define ZUV_{}_{} 1\n", stage.macro, entry.name);
        shader.setPreamble(preamble.c_str());
        // Emits `main` under the entry's own name, so that the functions can still be told apart
        // in the linked module.
        shader.setEntryPoint(entry.name.c_str());
        shader.setSourceEntryPoint("main");
        shader.setEnvInput(glslang::EShSourceGlsl, stage.language, glslang::EShClientVulkan, 100);
        shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
        shader.setEnvTarget(glslang::EShTargetSpv,
                            spirv_14 ? glslang::EShTargetSpv_1_4 : glslang::EShTargetSpv_1_3);
        const auto messages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules);
        // 460 is the version assumed when the text has no #version line of its own.
        if (!shader.parse(GetDefaultResources(), 460, false, messages)) {
            return zuv_base::fail("shader {}: {}: {}", label, entry.name,
                                  render_log(shader.getInfoLog(), text));
        }
        glslang::TProgram program;
        program.addShader(&shader);
        if (!program.link(messages)) {
            return zuv_base::fail("shader {}: {}: {}", label, entry.name,
                                  render_log(program.getInfoLog(), text));
        }
        std::vector<uint32_t> words;
        spv::SpvBuildLogger logger;
        glslang::SpvOptions options;
        options.generateDebugInfo = false;
        options.disableOptimizer = true;
        // Validation is left to the end, where it covers the linked module in one pass.
        options.validate = false;
        glslang::GlslangToSpv(*program.getIntermediate(stage.language), words, &logger, &options);
        std::string log = logger.getAllMessages();
        // Words can be present even though the logger reported an error, so both are checked.
        if (words.empty() || log.find("error") != std::string::npos) {
            return zuv_base::fail("shader {}: SPIR-V generation failed: {}", label,
                                  log.empty() ? "no code generated" : log);
        }
        // The directives gate the ray capabilities.
        for (uint32_t cap : spirv_capabilities(words)) {
            if (cap == kCapabilityRayQueryKHR && !ray_query_allowed) {
                return zuv_base::fail(
                    "shader {}: {}: ray queries need the GL_EXT_ray_query extension directive",
                    label, entry.name);
            }
            if (cap == kCapabilityRayTracingKHR && !ray_tracing_allowed) {
                return zuv_base::fail(
                    "shader {}: {}: ray tracing needs the GL_EXT_ray_tracing extension directive",
                    label, entry.name);
            }
        }
        modules.push_back(std::move(words));
    }

    std::string problem;
    // Severity values grow towards less serious messages, so <= SPV_MSG_ERROR takes fatal,
    // internal and plain errors and ignores warnings. Only the first is kept. Linker and validator
    // share this consumer and the problem string.
    auto consumer = [&](spv_message_level_t level, const char*, const spv_position_t& pos,
                        const char* message) {
        if (level <= SPV_MSG_ERROR && problem.empty()) problem = spvtools_text(message, pos);
    };
    std::vector<uint32_t> linked;
    // A single module has nothing to be linked with and goes straight to validation.
    if (modules.size() == 1) {
        linked = std::move(modules.front());
    } else {
        spvtools::Context context(env);
        context.SetMessageConsumer(consumer);
        if (spvtools::Link(context, modules, &linked, spvtools::LinkerOptions()) != SPV_SUCCESS) {
            return zuv_base::fail("shader {}: SPIR-V generation failed: {}", label,
                                  problem.empty() ? "linking the entry points failed" : problem);
        }
    }
    spvtools::SpirvTools tools(env);
    tools.SetMessageConsumer(consumer);
    if (!tools.Validate(linked)) {
        return zuv_base::fail("shader {}: SPIR-V generation failed: {}", label,
                              problem.empty() ? "the module does not validate" : problem);
    }
    return linked;
}

}  // namespace zuv_graphics
