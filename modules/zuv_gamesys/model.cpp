/*
 * Maps the Model and Sprite components to and from their scene-file form. Each has one static
 * field table, built on first use, that its read_json and write_json share, so both directions
 * agree on the keys.
 */
#include "zuv_gamesys/model.hpp"

#include "zuv_json/json.hpp"

namespace zuv_gamesys {

namespace {

// `animation_clock` is run-time state and has no place in the file.
const zuv_json::Record<Model>& model_record() {
    // omit_empty applies to the field named just before it, so its position in the chain matters:
    // it covers `mesh_asset`, `animation` and `fragment_shader`. `texture` has no such call
    // although it is a string too. When inserting a field, keep each omit_empty directly after its
    // own field.
    static const auto record = zuv_json::Record<Model>("the `model` component")
                                   .field("mesh", &Model::mesh)
                                   .field("mesh_asset", &Model::mesh_asset)
                                   .omit_empty()
                                   .field("animation", &Model::animation)
                                   .omit_empty()
                                   .field("animation_speed", &Model::animation_speed)
                                   .field("animation_loop", &Model::animation_loop)
                                   .field("animation_enabled", &Model::animation_enabled)
                                   .field("color", &Model::color)
                                   .field("texture", &Model::texture)
                                   .field("fragment_shader", &Model::fragment_shader)
                                   .omit_empty()
                                   .field("unlit", &Model::unlit)
                                   .field("visible", &Model::visible);
    return record;
}

// Lists all the members of Sprite, as it has no run-time state to leave out. No field here uses
// omit_empty, an empty `texture` included.
const zuv_json::Record<Sprite>& sprite_record() {
    static const auto record = zuv_json::Record<Sprite>("the `sprite` component")
                                   .field("size", &Sprite::size)
                                   .field("color", &Sprite::color)
                                   .field("texture", &Sprite::texture)
                                   .field("flip_x", &Sprite::flip_x)
                                   .field("flip_y", &Sprite::flip_y)
                                   .field("visible", &Sprite::visible);
    return record;
}

}  // namespace

zuv_base::Result<void> read_json(zuv_json::Reader& in, Model& out) {
    return model_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Model& value) {
    model_record().write(out, value);
}

zuv_base::Result<void> read_json(zuv_json::Reader& in, Sprite& out) {
    return sprite_record().read(in, out);
}
void write_json(zuv_json::Writer& out, const Sprite& value) {
    sprite_record().write(out, value);
}

}  // namespace zuv_gamesys
