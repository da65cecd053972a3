#pragma once
// The engine's one JSON layer: every JSON file (scenes, prefabs, data tables,
// manifests, saves, Diagrams, replies, receipts, editor trees) is read and
// written through it, so all of them report problems in the same words and
// are laid out alike.
//
//   value.hpp        Value, Object: the general tree; find_non_finite()
//   reader.hpp       Reader: the pull interface, positions, error builders
//   text_reader.hpp  TextReader: over UTF-8 text
//   tree_reader.hpp  TreeReader: over a Value tree
//   codec.hpp        read<T>() / write<T>() and the built-in value readers
//   record.hpp       Record<R>, Tagged<A...>, read_untagged()
//   writer.hpp       Writer: the pretty printer; format_f32 / format_f64
//
// Defining a record (in the record's namespace, so that read<T>/write<T>
// find it by argument-dependent lookup):
//
//     enum class Falloff : std::uint8_t { Linear, Smooth };
//     constexpr std::array<std::string_view, 2> falloff_names{"Linear", "Smooth"};
//     constexpr std::span<const std::string_view> enum_value_names(Falloff) {
//         return falloff_names;
//     }
//
//     struct Lamp {
//         zuv_base::Vec3 offset;              // "a sequence of 3 f32 values"
//         float range = 12.0f;
//         Falloff falloff = Falloff::Smooth;  // "Smooth" or {"Smooth": null}
//         std::optional<std::uint32_t> group; // null = absent; written when set
//         std::vector<std::string> tags;      // written only when non-empty
//         std::string name;                   // required
//     };
//
//     const zuv_json::Record<Lamp>& lamp_record() {
//         static const auto record = zuv_json::Record<Lamp>("struct Lamp")
//             .field("offset", &Lamp::offset)
//             .field("range", &Lamp::range)
//             .field("falloff", &Lamp::falloff)
//             .field("group", &Lamp::group)
//             .field("tags", &Lamp::tags).omit_empty()
//             .field("name", &Lamp::name).required();
//         return record;
//     }
//     zuv_base::Result<void> read_json(zuv_json::Reader& in, Lamp& out) {
//         return lamp_record().read(in, out);
//     }
//     void write_json(zuv_json::Writer& out, const Lamp& lamp) {
//         lamp_record().write(out, lamp);
//     }
//
//     auto lamp = zuv_json::from_text<Lamp>(text);   // Result<Lamp>
//     std::string saved = zuv_json::to_text(*lamp);
//
// A tagged union over std::variant<Ball, Brick>, tag under "shape":
//
//     static const zuv_json::Tagged<Ball, Brick> shape_union(
//         "shape", "Shape",
//         zuv_json::Alternative{"Ball", zuv_json::Record<Ball>()
//                                           .field("radius", &Ball::radius).required()},
//         zuv_json::Alternative{"Brick", zuv_json::Record<Brick>()
//                                            .field("size", &Brick::size).required()});
//     shape_union.read(in, shape.value);  shape_union.write(out, shape.value);

#include "zuv_json/codec.hpp"
#include "zuv_json/reader.hpp"
#include "zuv_json/record.hpp"
#include "zuv_json/text_reader.hpp"
#include "zuv_json/tree_reader.hpp"
#include "zuv_json/value.hpp"
#include "zuv_json/writer.hpp"
