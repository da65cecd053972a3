/*
 * Takes the bytes of a user's shader file through a chain of gates, from cheap to costly: size,
 * binary parse, interface rules, declared capabilities, full validation, and last a rewrite by the
 * optimizer. The first gate that fails ends the work with a message meant for the shader's author.
 * The interface rules read the tables read_spirv builds, while the parser, validator and optimizer
 * work on the same word array. Each of these three library steps gets its own Diagnostics, so a
 * message from one cannot show up in the refusal of another.
 */
#include "zuv_graphics/material.hpp"

#include <spirv-tools/libspirv.hpp>
#include <spirv-tools/optimizer.hpp>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_graphics/spirv.hpp"

namespace zuv_graphics {

namespace {

// The environment user modules are read and validated in: the device runs
// Vulkan 1.3, which takes SPIR-V up to 1.6.
constexpr spv_target_env kEnv = SPV_ENV_VULKAN_1_3;

// Capabilities a material may declare; anything else is an optional
// capability the pipeline does not grant.
constexpr uint32_t kCapabilityMatrix = 0, kCapabilityShader = 1;

// Used only to word a refusal, so a missing name does no harm: a value without a case is printed
// as its number, for instance "capability 61".
std::string capability_name(uint32_t cap) {
    switch (cap) {
        case 2:
            return "Geometry";
        case 3:
            return "Tessellation";
        case 4:
            return "Addresses";
        case 5:
            return "Linkage";
        case 6:
            return "Kernel";
        case 9:
            return "Float16";
        case 10:
            return "Float64";
        case 11:
            return "Int64";
        case 22:
            return "Int16";
        case 39:
            return "Int8";
        case 4472:
            return "RayQueryKHR";
        case 4479:
            return "RayTracingKHR";
        default:
            return fmt::format("capability {}", cap);
    }
}

// A SPIR-V tools message is a sentence, often followed by lines that print
// the instruction it is about, and sometimes by a blank; a refusal keeps
// the sentence alone. It may quote the module's own strings, which need not
// be UTF-8.
std::string first_line(std::string_view message) {
    // Without a newline, find gives npos and substr keeps the whole message.
    return zuv_base::utf8_lossy(zuv_base::trim(message.substr(0, message.find('\n'))));
}

// Collects what a SPIR-V tools object reports and keeps the first error. The consumer holds a
// pointer to this object, so it must stay alive and in place while the tool can still report.
struct Diagnostics {
    std::string first;
    spvtools::MessageConsumer consumer() {
        return [this](spv_message_level_t level, const char*, const spv_position_t&,
                      const char* message) {
            // Lower levels are more severe, so this takes fatal, internal and plain errors and
            // leaves out warnings and notes. Later errors are dropped.
            if (level <= SPV_MSG_ERROR && first.empty()) first = first_line(message);
        };
    }
};

}  // namespace

zuv_base::Result<std::vector<uint32_t>> prepare_material_spirv(std::span<const std::byte> bytes) {
    // Size.
    if (bytes.size() > kMaterialShaderSizeLimit) {
        return zuv_base::fail("material shader exceeds the size limit");
    }

    // Parse.
    std::vector<uint32_t> words = spirv_words_from_bytes(bytes);
    // An empty result stands for two different problems, and the byte count tells them apart: 4098
    // bytes leave a remainder of 2 and get the first message, 4096 bytes get the second.
    if (words.empty()) {
        if (bytes.size() % 4 != 0) {
            return zuv_base::fail("invalid SPIR-V: the file is not a whole number of 32-bit words");
        }
        return zuv_base::fail(
            "invalid SPIR-V: the file does not start with the SPIR-V magic number");
    }
    {
        spvtools::Context context(kEnv);
        Diagnostics diagnostics;
        context.SetMessageConsumer(diagnostics.consumer());
        spv_diagnostic diagnostic = nullptr;
        // No callbacks are passed, because only the verdict on the binary's structure is wanted.
        // This runs before read_spirv, which therefore sees only words the parser has accepted.
        spv_result_t parsed = spvBinaryParse(context.CContext(), nullptr, words.data(),
                                             words.size(), nullptr, nullptr, &diagnostic);
        if (parsed != SPV_SUCCESS) {
            // The text is copied into a string before the diagnostic that owns it is destroyed. If
            // the parser left no diagnostic, the message caught by the consumer is used.
            std::string why =
                diagnostic && diagnostic->error ? first_line(diagnostic->error) : diagnostics.first;
            spvDiagnosticDestroy(diagnostic);
            return zuv_base::fail("invalid SPIR-V: {}", why.empty() ? "unreadable module" : why);
        }
        spvDiagnosticDestroy(diagnostic);
    }
    SpirvModule module = read_spirv(words);

    // The entry point.
    auto entry =
        std::find_if(module.entry_points.begin(), module.entry_points.end(), [](const auto& e) {
            // Both name and stage must match; a vertex entry point called fs_main does not count.
            return e.name == "fs_main" &&
                   e.execution_model == static_cast<uint32_t>(SpirvExecutionModel::Fragment);
        });
    if (entry == module.entry_points.end()) {
        return zuv_base::fail("material shader needs a fragment entry point named fs_main");
    }
    // These point into module.globals, so the map must not change while they are in use.
    std::vector<const SpirvVariable*> inputs, outputs;
    // From SPIR-V 1.4 on, an interface also lists globals that are neither inputs nor outputs, so
    // the variables are sorted by storage class.
    for (uint32_t id : entry->interface) {
        auto v = module.globals.find(id);
        if (v == module.globals.end()) continue;
        if (v->second.storage_class == static_cast<uint32_t>(SpirvStorageClass::Input))
            inputs.push_back(&v->second);
        if (v->second.storage_class == static_cast<uint32_t>(SpirvStorageClass::Output))
            outputs.push_back(&v->second);
    }

    // Inputs: only the mesh UV.
    for (const SpirvVariable* v : inputs) {
        // A shader without inputs passes, while a builtin input such as FragCoord is refused.
        if (v->builtin || v->location != 2u || !module.is_float_vector(v->pointee_type, 2)) {
            return zuv_base::fail(
                "material shader inputs must be mesh UV at location 2 (vec2<f32>)");
        }
    }

    // No resources.
    for (const auto& [id, v] : module.globals) {
        // Looks at the globals of the whole module, so a texture that fs_main never touches is
        // refused as well.
        auto sc = static_cast<SpirvStorageClass>(v.storage_class);
        bool resource_class = sc == SpirvStorageClass::UniformConstant ||
                              sc == SpirvStorageClass::Uniform ||
                              sc == SpirvStorageClass::StorageBuffer;
        if (v.binding || v.descriptor_set || resource_class) {
            return zuv_base::fail("material resources are not supported");
        }
    }

    // One colour output.
    if (outputs.empty()) return zuv_base::fail("material shader needs a color output");
    // A builtin output counts too: a colour together with FragDepth makes two outputs and is
    // refused.
    if (outputs.size() != 1 || outputs[0]->builtin || outputs[0]->location != 0u ||
        !module.is_float_vector(outputs[0]->pointee_type, 4)) {
        return zuv_base::fail("material shader needs a vec4<f32> color at location 0");
    }

    // Validation, with no optional capabilities.
    for (uint32_t cap : module.capabilities) {
        // Needed besides the validator, which accepts optional capabilities that Vulkan knows
        // whether or not the device has them enabled. Capability 10, for example, ends here as
        // "Float64 is not allowed".
        if (cap != kCapabilityShader && cap != kCapabilityMatrix) {
            return zuv_base::fail("invalid material shader: {} is not allowed",
                                  capability_name(cap));
        }
    }
    {
        spvtools::SpirvTools tools(kEnv);
        Diagnostics diagnostics;
        tools.SetMessageConsumer(diagnostics.consumer());
        if (!tools.Validate(words)) {
            return zuv_base::fail("invalid material shader: {}", diagnostics.first.empty()
                                                                     ? "validation failed"
                                                                     : diagnostics.first);
        }
    }

    // Re-emission: the module is rebuilt from its parsed form and written
    // out anew.
    spvtools::Optimizer optimizer(kEnv);
    Diagnostics diagnostics;
    optimizer.SetMessageConsumer(diagnostics.consumer());
    optimizer.RegisterPass(spvtools::CreateStripNonSemanticInfoPass());
    std::vector<uint32_t> out;
    // An empty result counts as a failure even when the run reports success, so the caller never
    // receives zero words.
    if (!optimizer.Run(words.data(), words.size(), &out) || out.empty()) {
        return zuv_base::fail("material SPIR-V generation failed: {}",
                              diagnostics.first.empty() ? "no code generated" : diagnostics.first);
    }
    return out;
}

}  // namespace zuv_graphics
