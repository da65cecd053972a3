#include "zuv_gamesys/bridge.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys::bridge {

namespace {
const zuv_json::Record<Diagram>& diagram_record() {
    static const auto record =
        zuv_json::Record<Diagram>("the `diagram` component").field("graph", &Diagram::graph);
    return record;
}
}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, Diagram& out) {
    return diagram_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Diagram& value) {
    diagram_record().write(out, value);
}

}  // namespace zuv_gamesys::bridge
