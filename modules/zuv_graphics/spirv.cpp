/*
 * Walks the instruction stream of a SPIR-V module and gathers what later checks ask about. Both
 * readers rest on one walker that decodes instruction frames and lets its callback end the walk
 * early. The full reader collects types, pointers, variables and decorations in a single pass,
 * then joins decorations to variables by id. The capability reader stops as soon as the capability
 * section is over.
 */
#include "zuv_graphics/spirv.hpp"

#include <bit>
#include <cstring>

namespace zuv_graphics {

namespace {

constexpr uint32_t OpCapability = 17, OpEntryPoint = 15, OpTypeInt = 21, OpTypeFloat = 22,
                   OpTypeVector = 23, OpTypeStruct = 30, OpTypePointer = 32, OpVariable = 59,
                   OpDecorate = 71, OpFunction = 54;
constexpr uint32_t DecorationBuiltIn = 11, DecorationLocation = 30, DecorationBinding = 33,
                   DecorationDescriptorSet = 34;

// Calls f(opcode, operands) for each instruction; stops at a broken frame.
template <typename F>
void for_each_instruction(std::span<const uint32_t> words, F&& f) {
    // The header takes five words, so the first instruction is at index 5.
    size_t i = 5;
    while (i < words.size()) {
        // The high half is the word count including this word, the low half the opcode: 0x00020011
        // is a count of 2 and opcode 17, an OpCapability with one operand.
        uint32_t count = words[i] >> 16, opcode = words[i] & 0xffff;
        // A count of 0 would never advance the loop, and one past the end would make subspan read
        // outside the module.
        if (count == 0 || i + count > words.size()) return;
        if (!f(opcode, words.subspan(i + 1, count - 1))) return;
        i += count;
    }
}

// Characters are packed four to a word, lowest byte first, up to a NUL. "main" fills one word and
// its NUL needs another, so consumed becomes 2; "vs" fits in one. Without a NUL all operands are
// taken.
std::string literal_string(std::span<const uint32_t> operands, size_t& consumed) {
    std::string s;
    for (size_t w = 0; w < operands.size(); ++w) {
        for (int b = 0; b < 4; ++b) {
            char c = static_cast<char>((operands[w] >> (8 * b)) & 0xff);
            if (c == 0) {
                consumed = w + 1;
                return s;
            }
            s += c;
        }
    }
    consumed = operands.size();
    return s;
}

}  // namespace

bool SpirvModule::is_float_vector(uint32_t type, uint32_t count) const {
    // An unknown type or component id counts as no match.
    auto v = types.find(type);
    if (v == types.end() || v->second.opcode != OpTypeVector || v->second.count != count)
        return false;
    auto c = types.find(v->second.component);
    return c != types.end() && c->second.opcode == OpTypeFloat && c->second.count == 32;
}

std::vector<uint32_t> spirv_words_from_bytes(std::span<const std::byte> bytes) {
    // 20 bytes are the five header words; anything shorter cannot be a module.
    if (bytes.size() % 4 != 0 || bytes.size() < 20) return {};
    std::vector<uint32_t> words(bytes.size() / 4);
    // Copying avoids reading words through a byte pointer that may not be aligned for them.
    std::memcpy(words.data(), bytes.data(), bytes.size());
    if (words[0] == kSpirvMagic) return words;
    if (words[0] == std::byteswap(kSpirvMagic)) {
        for (uint32_t& w : words) w = std::byteswap(w);
        return words;
    }
    return {};
}

SpirvModule read_spirv(std::span<const uint32_t> words) {
    SpirvModule m;
    if (words.size() < 5) return m;
    m.version = words[1];
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> pointers;  // id -> (storage, pointee)
    // Decorations come before the variables they refer to in a module, so they are kept by target
    // id and applied after the walk.
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> decorations;
    bool in_function = false;
    for_each_instruction(words, [&](uint32_t op, std::span<const uint32_t> o) {
        switch (op) {
            case OpCapability:
                if (!o.empty()) m.capabilities.push_back(o[0]);
                break;
            case OpEntryPoint:
                if (o.size() >= 3) {
                    SpirvEntryPoint e;
                    e.execution_model = o[0];
                    e.function = o[1];
                    size_t used = 0;
                    e.name = literal_string(o.subspan(2), used);
                    // Interface ids start after the name: with "main" used is 2, so they begin at
                    // operand 4.
                    for (size_t k = 2 + used; k < o.size(); ++k) e.interface.push_back(o[k]);
                    m.entry_points.push_back(std::move(e));
                }
                break;
            case OpDecorate:
                // A decoration without a literal operand is stored with the value 0.
                if (o.size() >= 2) decorations[o[0]].emplace_back(o[1], o.size() >= 3 ? o[2] : 0);
                break;
            case OpTypeFloat:
            case OpTypeInt:
                if (o.size() >= 2) m.types[o[0]] = SpirvType{op, 0, o[1]};
                break;
            case OpTypeVector:
                if (o.size() >= 3) m.types[o[0]] = SpirvType{op, o[1], o[2]};
                break;
            case OpTypeStruct:
                if (!o.empty())
                    m.types[o[0]] = SpirvType{op, 0, static_cast<uint32_t>(o.size() - 1)};
                break;
            case OpTypePointer:
                if (o.size() >= 3) pointers[o[0]] = {o[1], o[2]};
                break;
            case OpFunction:
                // Never reset, because module-scope variables precede the first function; every
                // later OpVariable is local and is skipped.
                in_function = true;
                break;
            case OpVariable:
                if (!in_function && o.size() >= 3) {
                    SpirvVariable v;
                    v.id = o[1];
                    v.storage_class = o[2];
                    if (auto p = pointers.find(o[0]); p != pointers.end())
                        v.pointee_type = p->second.second;
                    m.globals[v.id] = v;
                }
                break;
            default:
                break;
        }
        return true;
    });
    for (auto& [id, v] : m.globals) {
        auto d = decorations.find(id);
        if (d == decorations.end()) continue;
        for (auto [kind, value] : d->second) {
            // When a decoration kind is repeated on one id, the last value stands.
            if (kind == DecorationLocation) v.location = value;
            if (kind == DecorationBuiltIn) v.builtin = value;
            if (kind == DecorationBinding) v.binding = value;
            if (kind == DecorationDescriptorSet) v.descriptor_set = value;
        }
    }
    return m;
}

// Returns capabilities in module order, duplicates included, without decoding the rest of the
// module.
std::vector<uint32_t> spirv_capabilities(std::span<const uint32_t> words) {
    std::vector<uint32_t> caps;
    for_each_instruction(words, [&](uint32_t op, std::span<const uint32_t> o) {
        if (op == OpCapability && !o.empty()) caps.push_back(o[0]);
        // Capabilities come first; stop at the first other instruction after them.
        return op == OpCapability || caps.empty();
    });
    return caps;
}

}  // namespace zuv_graphics
