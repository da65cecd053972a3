#pragma once
// The component that runs a Diagram document (a visual script) for its entity.

#include <string>

#include "zuv_base/type_name.hpp"
#include "zuv_gamesys/record_io.hpp"

namespace zuv_gamesys::bridge {

struct Diagram {
    // Project-relative path of the Diagram document; empty means none.
    std::string graph;
    bool operator==(const Diagram&) const = default;
};
ZUV_TYPE_NAME(Diagram, "zuv_gamesys::bridge::Diagram")

// Scene-file forms (see record_io.hpp).
zuv_base::Result<void> read_json(zuv_json::Reader& in, Diagram& out);
void write_json(zuv_json::Writer& out, const Diagram& value);

}  // namespace zuv_gamesys::bridge
