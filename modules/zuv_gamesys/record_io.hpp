#pragma once
// How every scene record of this module is read from and written to JSON.
//
// Every record type R (camera, script, model, light, shadow, post, bridge,
// physics, terrain, particles, fog, audio, rig) declares, in its own
// namespace and in its own header, right after the type:
//
//     zuv_base::Result<void> read_json(zuv_json::Reader& in, R& out);
//     void write_json(zuv_json::Writer& out, const R& value);
//
// which is zuv_json's own convention (zuv_json/codec.hpp): zuv_json::read /
// zuv_json::write, zuv_json::Record fields and the entity record find them
// by argument-dependent lookup.
//   - read_json is called with the reader at the record's value; `out`
//     starts as the default record. The entity record turns a null under a
//     component key into "no component" before calling it, so a null that
//     reaches read_json is refused with the type error ("struct R"). On
//     failure it returns the reader's error, which carries the position.
//   - write_json writes the value (normally an object) at the writer's
//     current place: the entity writer has already written the key.
//   - Enumerations provide `constexpr std::span<const std::string_view>
//     enum_value_names(E)` (value names in code order) in E's namespace;
//     zuv_json reads them from a name or a one-key object holding null and
//     writes the name.
// Implementations build a zuv_json::Record<R> once (a function-local static)
// and forward to its read / write.
//
// This header only forward-declares zuv_json's classes, so that record
// headers stay light; the .cpp files include "zuv_json/json.hpp".

#include "zuv_base/error.hpp"

namespace zuv_json {
class Reader;
class Writer;
}  // namespace zuv_json
