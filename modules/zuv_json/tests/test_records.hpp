/*
 * Defines the record types the tests read and write, each paired with a table or reader function
 * that ties it to JSON. The table functions build a zuv_json table once and hand out a reference
 * to it. Xform, Ent, Doc and Volume also have read_json and write_json overloads, which forward to
 * their table and sit in the types' own namespace so that argument-dependent lookup can find them.
 * A Doc holds Ents and an Ent holds an Xform, so the three tables describe one nested document.
 * Saved has no table; its function tries a list of readers instead. Defaulted equality lets a test
 * compare whole values after a round trip.
 */
#pragma once
// Small records shaped like the engine's documents (a versioned document of
// entity records with transforms, unknown keys kept), used by the tests.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_json/json.hpp"

namespace testrec {

using zuv_base::Quat;
using zuv_base::Vec3;

struct Xform {
    Vec3 translation{0, 0, 0};
    Quat rotation{0, 0, 0, 1};
    Vec3 scale{1, 1, 1};
    bool operator==(const Xform&) const = default;
};

inline const zuv_json::Record<Xform>& xform_record() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The label is a separate string from the C++ type name, and renaming Xform does not
    // change it.
    static const auto record = zuv_json::Record<Xform>("struct Transform")
                                   .field("translation", &Xform::translation)
                                   .field("rotation", &Xform::rotation)
                                   .field("scale", &Xform::scale);
    return record;
}
inline zuv_base::Result<void> read_json(zuv_json::Reader& in, Xform& out) {
    return xform_record().read(in, out);
}
inline void write_json(zuv_json::Writer& out, const Xform& x) {
    xform_record().write(out, x);
}

struct Ent {
    std::uint32_t id = 0;
    std::string name;
    // Optional keeps an absent parent apart from a parent whose id is 0; likewise enabled can be
    // absent, true or false, and absent does not equal false.
    std::optional<std::uint32_t> parent;
    std::optional<bool> enabled;
    Xform transform;
    std::vector<std::string> tags;
    // Holds the members that match no declared field. It takes part in equality, so two entities
    // that differ only here compare unequal.
    zuv_json::Object extra;
    bool operator==(const Ent&) const = default;
};

inline const zuv_json::Record<Ent>& ent_record() {
    static const auto record =
        zuv_json::Record<Ent>("struct EntityData")
            .field("id", &Ent::id)
            .field("name", &Ent::name)
            .field("parent", &Ent::parent)
            .field("enabled", &Ent::enabled)
            .field("transform", &Ent::transform)
            .field("tags", &Ent::tags)
            .omit_empty()
            .object_only()
            .on_unknown(
                [](Ent& e, std::string_view key, zuv_json::Reader& in) -> zuv_base::Result<void> {
                    // The key is a view that does not own its text, so it is copied before the
                    // reader moves on to the value.
                    std::string k(key);
                    auto v = in.read_value();
                    // Returning here, before the insert, leaves extra without an entry for a value
                    // that failed to parse.
                    if (!v) return zuv_json::Fail(std::move(v.error()));
                    e.extra.insert(std::move(k), std::move(*v));
                    return {};
                },
                [](zuv_json::Writer& out, const Ent& e) {
                    // Counterpart of the reading callback: without it, kept keys would be lost on
                    // writing. Each pair goes out as a plain member beside the declared fields,
                    // not under a nested "extra"; an unknown "foo": 3 is written back as "foo": 3.
                    for (const auto& [k, v] : e.extra) {
                        out.key(k);
                        out.value(v);
                    }
                });
    return record;
}
inline zuv_base::Result<void> read_json(zuv_json::Reader& in, Ent& out) {
    return ent_record().read(in, out);
}
inline void write_json(zuv_json::Writer& out, const Ent& e) {
    ent_record().write(out, e);
}

struct Doc {
    std::uint32_t version = 0;
    std::vector<Ent> entities;
    bool operator==(const Doc&) const = default;
};

inline const zuv_json::Record<Doc>& doc_record() {
    // required() takes no argument and applies to the field named just before it, so a new field
    // must not be put between the two.
    static const auto record = zuv_json::Record<Doc>("struct SceneFile")
                                   .field("version", &Doc::version)
                                   .required()
                                   .field("entities", &Doc::entities)
                                   .required();
    return record;
}
inline zuv_base::Result<void> read_json(zuv_json::Reader& in, Doc& out) {
    return doc_record().read(in, out);
}
inline void write_json(zuv_json::Writer& out, const Doc& d) {
    doc_record().write(out, d);
}

// An enumeration with capitalised value names, and one of two.
enum class Area : std::uint8_t { Box, Sphere, Global };
// A name's position is its enumerator's value: Box 0, Sphere 1, Global 2. Change both lists
// together; a name too many fails to compile, but a missing one leaves an empty view at the end.
inline constexpr std::array<std::string_view, 3> area_names{"Box", "Sphere", "Global"};
// The argument's value is ignored; its type alone selects the overload. The span points at a
// namespace-scope array, so it does not dangle.
constexpr std::span<const std::string_view> enum_value_names(Area) {
    return area_names;
}

enum class Affect : std::uint8_t { Camera, Objects };
inline constexpr std::array<std::string_view, 2> affect_names{"Camera", "Objects"};
constexpr std::span<const std::string_view> enum_value_names(Affect) {
    return affect_names;
}

struct Volume {
    Area shape = Area::Box;
    Affect affect = Affect::Camera;
    float weight = 1.0f;
    std::uint8_t layer = 0;
    bool operator==(const Volume&) const = default;
};

inline const zuv_json::Record<Volume>& volume_record() {
    // No field is marked required here, unlike in Doc, so the member initialisers of Volume matter
    // as starting values.
    static const auto record = zuv_json::Record<Volume>("struct PostVolume")
                                   .field("shape", &Volume::shape)
                                   .field("affect", &Volume::affect)
                                   .field("weight", &Volume::weight)
                                   .field("layer", &Volume::layer);
    return record;
}
inline zuv_base::Result<void> read_json(zuv_json::Reader& in, Volume& out) {
    return volume_record().read(in, out);
}
inline void write_json(zuv_json::Writer& out, const Volume& v) {
    volume_record().write(out, v);
}

// A tagged union under "kind".
struct Box {
    // This type does not clash with Area::Box, because Area is a scoped enumeration.
    Vec3 size{1, 1, 1};
    bool operator==(const Box&) const = default;
};
struct Ball {
    float radius = 0.5f;
    bool operator==(const Ball&) const = default;
};
struct Pill {
    float height = 2.0f;
    float radius = 0.5f;
    bool operator==(const Pill&) const = default;
};
using Shape = std::variant<Box, Ball, Pill>;

inline const zuv_json::Tagged<Box, Ball, Pill>& shape_union() {
    // The type list follows the order of the Shape variant, and each alternative pairs a tag with
    // the table for its members. For example, "kind": "Ball" with "radius": 2 gives a Ball of
    // radius 2. All members are required, so the struct defaults, such as 0.5 for a radius, do not
    // stand in for a missing one.
    static const zuv_json::Tagged<Box, Ball, Pill> tagged(
        "kind", "Shape",
        zuv_json::Alternative{"Box", zuv_json::Record<Box>().field("size", &Box::size).required()},
        zuv_json::Alternative{"Ball",
                              zuv_json::Record<Ball>().field("radius", &Ball::radius).required()},
        zuv_json::Alternative{"Pill", zuv_json::Record<Pill>()
                                          .field("height", &Pill::height)
                                          .required()
                                          .field("radius", &Pill::radius)
                                          .required()});
    return tagged;
}

// A record whose fields are all required, and one mixing defaults and a
// required field after them.
struct Key {
    float time = 0;
    // These three have no initialisers of their own, so unlike Xform nothing here presets a unit
    // scale.
    Vec3 translation;
    Quat rotation;
    Vec3 scale;
    bool operator==(const Key&) const = default;
};
inline const zuv_json::Record<Key>& key_record() {
    static const auto record = zuv_json::Record<Key>("struct RigKey")
                                   .field("time", &Key::time)
                                   .required()
                                   .field("translation", &Key::translation)
                                   .required()
                                   .field("rotation", &Key::rotation)
                                   .required()
                                   .field("scale", &Key::scale)
                                   .required();
    return record;
}

struct PoseEntry {
    std::string volume;
    std::array<float, 10> transform{};
    bool operator==(const PoseEntry&) const = default;
};
inline const zuv_json::Record<PoseEntry>& pose_entry_record() {
    // With tuple() the order of the field calls gives the position: volume first, then the array
    // of ten numbers. The label states the size, so it must change if a field is added.
    static const auto record = zuv_json::Record<PoseEntry>("a tuple of size 2")
                                   .field("volume", &PoseEntry::volume)
                                   .field("transform", &PoseEntry::transform)
                                   .tuple();
    return record;
}

// An untagged union tried in the order Bool, Int, Float, Vector, Text.
using Saved = std::variant<bool, std::int64_t, double, std::array<double, 3>, std::string>;

// Each step reads into a local and assigns to the variant only on success, so a failed attempt
// leaves the value untouched for the next. The local's type picks the alternative. Order matters:
// 3 is taken by the integer step and stays an int64, whereas a double step placed first would turn
// it into 3.0.
inline zuv_base::Result<void> read_saved(zuv_json::Reader& in, Saved& out) {
    return zuv_json::read_untagged<Saved>(
        in, out, "FieldValue",
        {
            [](zuv_json::Reader& r, Saved& v) -> zuv_base::Result<void> {
                bool b = false;
                if (auto res = zuv_json::read(r, b); !res) return res;
                v = b;
                return {};
            },
            [](zuv_json::Reader& r, Saved& v) -> zuv_base::Result<void> {
                std::int64_t i = 0;
                if (auto res = zuv_json::read(r, i); !res) return res;
                v = i;
                return {};
            },
            [](zuv_json::Reader& r, Saved& v) -> zuv_base::Result<void> {
                double d = 0;
                if (auto res = zuv_json::read(r, d); !res) return res;
                v = d;
                return {};
            },
            [](zuv_json::Reader& r, Saved& v) -> zuv_base::Result<void> {
                // Three numbers in a list land here, since none of the earlier steps reads a list.
                std::array<double, 3> a{};
                if (auto res = zuv_json::read(r, a); !res) return res;
                v = a;
                return {};
            },
            [](zuv_json::Reader& r, Saved& v) -> zuv_base::Result<void> {
                std::string s;
                if (auto res = zuv_json::read(r, s); !res) return res;
                // Moved because the local is not needed again, which saves copying the text.
                v = std::move(s);
                return {};
            },
        });
}

}  // namespace testrec
