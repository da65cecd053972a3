#pragma once
// A small reader of SPIR-V modules: the instruction stream, capabilities and
// the facts about entry points and global variables that the checks of
// material shaders need. It trusts the module's instruction framing only as
// far as the word counts stay inside the module.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zuv_graphics {

inline constexpr uint32_t kSpirvMagic = 0x07230203;
inline constexpr uint32_t kCapabilityRayQueryKHR = 4472;
inline constexpr uint32_t kCapabilityRayTracingKHR = 4479;

enum class SpirvExecutionModel : uint32_t { Vertex = 0, Fragment = 4, GLCompute = 5 };

enum class SpirvStorageClass : uint32_t {
    UniformConstant = 0,
    Input = 1,
    Uniform = 2,
    Output = 3,
    Workgroup = 4,
    Private = 6,
    Function = 7,
    PushConstant = 9,
    Image = 11,
    StorageBuffer = 12,
};

struct SpirvEntryPoint {
    uint32_t execution_model = 0;
    uint32_t function = 0;
    std::string name;
    std::vector<uint32_t> interface;  // variable ids
};

struct SpirvVariable {
    uint32_t id = 0;
    uint32_t storage_class = 0;
    uint32_t pointee_type = 0;  // 0 when the pointer type is unknown
    std::optional<uint32_t> location;
    std::optional<uint32_t> builtin;
    std::optional<uint32_t> binding;
    std::optional<uint32_t> descriptor_set;
};

// What a type id names, for the few shapes the checks compare.
struct SpirvType {
    uint32_t opcode = 0;     // OpTypeFloat, OpTypeVector, OpTypeStruct, ...
    uint32_t component = 0;  // vector: the component type id
    uint32_t count = 0;      // vector: the component count; float/int: the bit width
};

struct SpirvModule {
    uint32_t version = 0;  // the header's version word
    std::vector<uint32_t> capabilities;
    std::vector<SpirvEntryPoint> entry_points;
    std::map<uint32_t, SpirvVariable> globals;  // by id; every module-scope OpVariable
    std::map<uint32_t, SpirvType> types;

    // Whether `type` is a vector of `count` 32-bit floats.
    bool is_float_vector(uint32_t type, uint32_t count) const;
};

// Host-order words of a module (a byte-swapped module is swapped back);
// empty when the bytes are not whole words with the SPIR-V magic.
std::vector<uint32_t> spirv_words_from_bytes(std::span<const std::byte> bytes);

// Reads a module whose framing has been checked by a SPIR-V parser.
SpirvModule read_spirv(std::span<const uint32_t> words);

std::vector<uint32_t> spirv_capabilities(std::span<const uint32_t> words);

}  // namespace zuv_graphics
