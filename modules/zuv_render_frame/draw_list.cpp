/*
 * Turns the scene world into flat draw lists, groups those into instanced batches, and thins the
 * batches by visibility. collect_draws_into walks the models, terrains, sprites, water, fog and
 * particles; opaque items keep their collection order, while blended ones pass through a list
 * sorted by view-space depth. collect_shadow_casters walks models through the same model_segments
 * step, so that shadows and drawn shapes come from the same geometry. batch_draw_items_into then
 * lays the instances of each batch out as one contiguous run, and the two culling functions rely
 * on that layout when they read the runs. The collectors only read the world, and their results go
 * into containers that the caller passes in or receives.
 */
#include "zuv_render_frame/draw_list.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/render_helpers.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_render {

namespace {

using zuv_gamesys::Model;
using zuv_gamesys::Sprite;
using zuv_gamesys::fog::FogEmitter;
using zuv_gamesys::fog::FogKind;
using zuv_gamesys::particles::ParticleEmitter;
using zuv_gamesys::terrain::Terrain;
using zuv_resource::ModelMaterial;

// The world matrix of an entity that may be drawn: active through its
// ancestors, its feature (when it has one) switched on, and a
// GlobalTransform present.
std::optional<Mat4> drawable_transform(const World& world, Entity e, const char* feature) {
    if (!zuv_scene::is_active(world, e)) return std::nullopt;
    // A null feature skips this test; water passes null because it has no switch of its own here.
    if (feature && zuv_gamesys::feature_disabled(world, e, feature)) return std::nullopt;
    auto global = world.get<zuv_scene::GlobalTransform>(e);
    if (!global) return std::nullopt;
    return global->matrix;
}

bool contains(const std::vector<Entity>& list, Entity e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

// Empty text counts as blank too, since all_of holds on an empty range. The cast to unsigned char
// matters because std::isspace has undefined behaviour for negative char values.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

Vec3 rgb(Vec4 c) {
    return {c.x, c.y, c.z};
}
// Only the colour channels are converted; alpha is a coverage factor, not an sRGB-encoded value,
// so it passes through unchanged.
Vec4 linear_color(Vec4 c) {
    const Vec3 l = srgb_to_linear(rgb(c));
    return {l.x, l.y, l.z, c.w};
}

// Without a Time resource the clock reads 0, so clips driven by it stay on the frame they show at
// time zero.
double elapsed_seconds(const World& world) {
    auto time = world.get_resource<zuv_core::Time>();
    return time ? time->elapsed : 0.0;
}

// Receiver layers of a model or terrain as the shaders read them (surface.w).
float receiver_layers(const World& world, Entity e) {
    // The mask keeps 16 layer bits, at most 65535, which a float holds exactly, so the mask
    // survives the conversion. Zero stands for an entity that receives no shadows.
    const auto caster = zuv_gamesys::effective_shadow_caster(world, e);
    return caster.receive ? static_cast<float>(caster.layers & 0xFFFFu) : 0.0f;
}

// View-space z of the item's origin: row 2 of the view applied to the
// model's translation column.
float view_depth(const Mat4& view, const Mat4& model) {
    // Matrices are indexed as (column, row), so model.at(3, 0) is the x of the translation. Scale
    // and rotation sit in the other columns, which is why resizing a sprite or a puff does not
    // change its sort depth.
    float z = view.at(0, 2) * model.at(3, 0);
    z = z + view.at(1, 2) * model.at(3, 1);
    z = z + view.at(2, 2) * model.at(3, 2);
    z = z + view.at(3, 2) * model.at(3, 3);
    return z;
}

// Maps a float to an integer whose order is IEEE-754 totalOrder.
std::int32_t total_order_key(float f) {
    // For a negative float the shift yields 0x7FFFFFFF, and the xor flips every bit but the sign,
    // so larger magnitudes give smaller integers. For example -1 (0xBF800000) becomes 0xC07FFFFF
    // and -2 (0xC0000000) becomes 0xBFFFFFFF, which is lower, as it should be. Positive floats
    // stay as they are.
    std::int32_t bits = std::bit_cast<std::int32_t>(f);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
}

// Pairs an item with its sort depth; collect_draws_into drops the depth once the order is settled.
struct SortedItem {
    float depth = 0.0f;
    DrawItem item;
};

// One segment of a model: what collect_draws and collect_shadow_casters both
// draw or cast for it.
struct Segment {
    MeshKey mesh;
    // No value means the whole mesh is used; otherwise the segment covers this many indices from
    // first_index on.
    std::optional<std::uint32_t> index_count;
    std::uint32_t first_index = 0;
    // Points into the loaded asset's material list and is null for built-in meshes, coloured
    // deformed meshes and slots without a material. Consumers must handle null.
    const ModelMaterial* material = nullptr;
    // Tells states of the same mesh apart: the generation of a deformed mesh, the geometry frame
    // of an imported one, and 0 for a built-in one.
    std::uint64_t version = 0;
    bool animated = false;
    bool coloured = false;  // deformed with vertex colours: drawn whole
};

// Returns null when the model names no asset or when either lookup source is absent, so callers
// need a single null test.
const LoadedModel* loaded_model(const Model& model, const DrawSources& sources) {
    if (model.mesh_asset.empty() || !sources.resources || !sources.models) return nullptr;
    return sources.models->model_for_path(*sources.resources, model.mesh_asset);
}

// Emits the segments of one model from the first source that applies: deformed geometry, then the
// built-in shape when no asset is named, then the imported asset. The sources are exclusive, so an
// entity with deformed geometry does not also emit its undeformed shape.
template <typename Emit>
void model_segments(Entity e, const Model& model, const Deformed* deformed,
                    const DrawSources& sources, double t, Emit&& emit) {
    // Looked up before the deformed branch because deformed parts still take their materials from
    // the asset; a null result there only leaves those segments without a material.
    const LoadedModel* loaded = loaded_model(model, sources);
    if (deformed) {
        auto found = deformed->meshes.find(e);
        if (found != deformed->meshes.end()) {
            const DeformedMesh& mesh = found->second;
            if (mesh.colors) {
                emit(
                    Segment{DeformedKey{e}, std::nullopt, 0, nullptr, mesh.generation, true, true});
                return;
            }
            for (const DeformedPart& part : mesh.parts) {
                emit(Segment{DeformedKey{e}, part.count, part.first,
                             segment_material(loaded, part.material), mesh.generation, true,
                             false});
            }
            // Returns even when the part list is empty, so a deformed mesh without parts draws
            // nothing instead of falling back to the original geometry.
            return;
        }
    }
    if (model.mesh_asset.empty()) {
        emit(Segment{BuiltinKey{model.mesh}, std::nullopt, 0, nullptr, 0, false, false});
        return;
    }
    // A named asset that is not available emits nothing; the built-in shape does not stand in for
    // it.
    if (!loaded) return;
    const std::size_t frame = geometry_frame(model, *loaded, t);
    // geometry_frame derives its result from the clip's numbers and does not compare it with the
    // frame list, so this test is what guards the indexing below.
    if (frame >= loaded->frames.size()) return;
    // A single frame cannot change, so enabling animation on such a model does not mark its
    // segments as animated.
    const bool animated = model.animation_enabled && loaded->frames.size() >= 2;
    for (const zuv_resource::MeshPart& part : loaded->frames[frame]) {
        emit(Segment{ImportedKey{model.mesh_asset}, part.count, part.first,
                     segment_material(loaded, part.slot), frame, animated, false});
    }
}

// Bundles what stays the same for every segment of one model. The references point at the caller's
// view, component and local matrix, so a context must not outlive the loop pass that builds it.
struct ModelContext {
    const CameraView& view;
    const Model& model;
    const Mat4& transform;
    float selected;
    bool ghosted;
    float layers;
};

// Builds one item from the model's settings and the segment's material, then routes it to the
// opaque list or, with a depth, to the sorted one.
void push_model_item(const ModelContext& m, const Segment& segment, std::vector<DrawItem>& opaque,
                     std::vector<SortedItem>& sorted) {
    const Vec3 c = srgb_to_linear(rgb(m.model.color));
    float a = m.model.color.w;
    // Ghosting lowers alpha before the blend decision, so a fully opaque model (1.0 becomes 0.32)
    // falls under the 0.999 limit and goes to the blended list, unless the view is a wireframe.
    if (m.ghosted) a = 0.32f * a;
    const ModelMaterial* mat = segment.material;

    DrawItem item;
    // A texture set on the model overrides the texture of every material. Only the material's path
    // is joined with the asset path; the model's own is used as it stands.
    if (!m.model.texture.empty()) {
        item.texture = m.model.texture;
    } else if (mat && mat->texture && !mat->texture->empty()) {
        item.texture = zuv_resource::join_model_path(m.model.mesh_asset, *mat->texture);
    }
    item.shader = m.model.fragment_shader;
    item.mesh = segment.mesh;
    item.index_count = segment.index_count;
    item.first_index = segment.first_index;
    item.model = m.transform;

    bool blended, two_sided, unlit;
    float cutoff;
    if (mat) {
        item.color = {c.x * mat->color[0], c.y * mat->color[1], c.z * mat->color[2],
                      a * mat->color[3]};
        blended = mat->blended || a < 0.999f;
        two_sided = mat->double_sided || m.view.wireframe;
        unlit = m.model.unlit || mat->unlit;
        cutoff = mat->cutoff;
        item.surface = {mat->roughness, mat->metallic, 1.0f, m.layers};
        item.emission = {mat->emission[0], mat->emission[1], mat->emission[2], 0.0f};
    } else {
        // Without a material the roughness, metallic and third surface components are all 0,
        // whereas the material branch sets the third to 1. The receiver layers sit in w in both
        // branches.
        item.color = {c.x, c.y, c.z, a};
        blended = a < 0.999f;
        two_sided = m.view.wireframe;
        unlit = m.model.unlit;
        cutoff = 0.0f;
        item.surface = {0.0f, 0.0f, 0.0f, m.layers};
    }
    // The first two components are zero or negative here: -1 for two-sided and the negated cutoff.
    // Sprites use the same two components for flips, with +1 as the set value, so the sign
    // separates the two uses.
    item.extra = {two_sided ? -1.0f : -0.0f, -cutoff, m.selected, unlit ? 1.0f : 0.0f};

    // In wireframe views everything goes to the opaque list, whatever its alpha, and so skips the
    // depth sort.
    if (blended && !m.view.wireframe) {
        item.material_kind = MaterialKind::Blended;
        // Clears the receiver layers, the same value receiver_layers gives for an entity that
        // takes no shadows.
        item.surface.w = 0.0f;
        // The depth is read before the item is moved into the list.
        const float depth = view_depth(m.view.view, item.model);
        sorted.push_back({depth, std::move(item)});
    } else {
        item.material_kind = MaterialKind::Opaque;
        opaque.push_back(std::move(item));
    }
}

void collect_models(const World& world, const CameraView& view, const DrawSources& sources,
                    double t, std::vector<DrawItem>& opaque, std::vector<SortedItem>& sorted) {
    auto models = world.storage<Model>();
    if (!models) return;
    // The handle is kept in a local for the whole loop because model_segments gets only the raw
    // pointer, which is null when no Deformed resource exists.
    auto deformed = world.get_resource<Deformed>();
    const auto entities = models->entities();
    const auto values = models->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity e = entities[i];
        const Model& model = values[i];
        if (!model.visible) continue;
        const std::optional<Mat4> g = drawable_transform(world, e, "Model");
        if (!g) continue;
        const ModelContext context{view,
                                   model,
                                   *g,
                                   contains(view.selected, e) ? 1.0f : 0.0f,
                                   contains(view.ghosted, e),
                                   receiver_layers(world, e)};
        // The lambda captures locals by reference, which works because model_segments calls it
        // before returning and does not store it.
        model_segments(e, model, deformed.get(), sources, t, [&](const Segment& segment) {
            // A mesh with vertex colours uses a white item colour and the terrain shading kind.
            // The model's own colour, texture and ghosting play no part, so it stays opaque even
            // when the entity is ghosted.
            if (segment.coloured) {
                DrawItem item;
                item.mesh = segment.mesh;
                item.model = *g;
                item.color = {1.0f, 1.0f, 1.0f, 1.0f};
                item.extra = {0.0f, 0.0f, context.selected, 0.0f};
                item.surface = {0.0f, 0.0f, 0.0f, context.layers};
                item.material_kind = MaterialKind::TerrainShaded;
                opaque.push_back(std::move(item));
                return;
            }
            push_model_item(context, segment, opaque, sorted);
        });
    }
}

// Terrains go to a list of their own that carries the entity instead of a mesh key, and they are
// not depth-sorted.
void collect_terrains(const World& world, const CameraView& view, std::vector<TerrainDraw>& out) {
    auto terrains = world.storage<Terrain>();
    if (!terrains) return;
    for (const Entity e : terrains->entities()) {
        const std::optional<Mat4> g = drawable_transform(world, e, "Terrain");
        if (!g) continue;
        TerrainDraw draw;
        draw.model = *g;
        draw.extra = {0.0f, 0.0f, contains(view.selected, e) ? 1.0f : 0.0f, 0.0f};
        draw.surface = {0.0f, 0.0f, 0.0f, receiver_layers(world, e)};
        draw.entity = e;
        out.push_back(draw);
    }
}

void collect_sprites(const World& world, const CameraView& view, std::vector<SortedItem>& sorted) {
    auto sprites = world.storage<Sprite>();
    if (!sprites) return;
    const auto entities = sprites->entities();
    const auto values = sprites->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Sprite& sprite = values[i];
        if (!sprite.visible) continue;
        const std::optional<Mat4> g = drawable_transform(world, entities[i], "Sprite");
        if (!g) continue;
        DrawItem item;
        item.texture = sprite.texture;
        item.mesh = BuiltinKey{BuiltinMesh::Quad};
        // The size is multiplied on the right, so it stretches the quad along its own axes before
        // the entity's transform applies.
        item.model = *g * scale_matrix(sprite.size.x, sprite.size.y, 1.0f);
        item.color = linear_color(sprite.color);
        // The flips occupy the components that hold the two-sided and cutoff values for model
        // items. The 1 in w is the same value that marks an unlit model.
        item.extra = {sprite.flip_x ? 1.0f : 0.0f, sprite.flip_y ? 1.0f : 0.0f,
                      contains(view.selected, entities[i]) ? 1.0f : 0.0f, 1.0f};
        item.material_kind = MaterialKind::Sprite;
        const float depth = view_depth(view.view, item.model);
        sorted.push_back({depth, std::move(item)});
    }
}

void collect_water(const World& world, const CameraView& view, std::vector<SortedItem>& sorted) {
    auto waters = world.storage<Water>();
    if (!waters) return;
    const auto entities = waters->entities();
    const auto values = waters->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Water& water = values[i];
        const std::optional<Mat4> g = drawable_transform(world, entities[i], nullptr);
        if (!g) continue;
        // Width stretches the surface along x and the water's depth along z; the latter is a
        // horizontal extent, not how deep the water is.
        const Mat4 m = *g * scale_matrix(water.width, 1.0f, water.depth);
        // Drops surfaces that are flattened or broken, such as one with width 0, whose determinant
        // is 0. The comparison is negated so that a NaN determinant is rejected as well.
        if (!all_finite(m) || !(std::fabs(determinant4(m)) > 1e-10f)) continue;
        if (!(water.opacity > 0.0f)) continue;
        DrawItem item;
        item.mesh = WaterKey{};
        item.model = m;
        item.color = {0.0f, 0.0f, 0.0f, water.opacity};
        // Water reuses the surface vector for its waves and shore, so w holds the shore strength
        // here and not the receiver layers that model items keep there. The WaterKey mesh is what
        // identifies such an item.
        item.surface = {water.wave_height, water.wave_speed, water.shore_width,
                        water.shore_strength};
        const Vec3 shore = srgb_to_linear(water.shore_color);
        item.emission = {shore.x, shore.y, shore.z, 0.0f};
        item.material_kind = MaterialKind::Blended;
        const float depth = view_depth(view.view, item.model);
        sorted.push_back({depth, std::move(item)});
    }
}

// Camera-facing quad of the given size at a position, with the axes of the
// camera's rotation.
Mat4 facing_quad(const Mat4& camera_rotation, float size, Vec3 position) {
    const Vec3 x = column3(camera_rotation, 0) * size;
    const Vec3 y = column3(camera_rotation, 1) * size;
    const Vec3 z = column3(camera_rotation, 2) * size;
    return from_columns({x.x, x.y, x.z, 0.0f}, {y.x, y.y, y.z, 0.0f}, {z.x, z.y, z.z, 0.0f},
                        {position.x, position.y, position.z, 1.0f});
}

template <typename Samples>
std::map<Entity, const Samples*> by_entity(std::span<const Samples> list) {
    std::map<Entity, const Samples*> out;
    // emplace keeps the first entry when an entity occurs twice. The map stores pointers into the
    // caller's span and must not outlive it.
    for (const Samples& samples : list) out.emplace(samples.entity, &samples);
    return out;
}

void collect_fog(const World& world, const CameraView& view, const DrawSources& sources,
                 const Mat4& facing, std::vector<SortedItem>& sorted) {
    if (sources.fog.empty()) return;
    auto emitters = world.storage<FogEmitter>();
    if (!emitters) return;
    const auto states = by_entity(sources.fog);
    const auto entities = emitters->entities();
    const auto values = emitters->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        auto state = states.find(entities[i]);
        // An emitter without sampled state has no puffs to draw and is passed over.
        if (state == states.end()) continue;
        // The transform serves only as the visibility test. The puffs are placed at their stored
        // positions, without the emitter's matrix being applied again.
        if (!drawable_transform(world, entities[i], "Fog")) continue;
        const FogEmitter& emitter = values[i];
        // A NaN density passes through clamp, but it makes the opacity NaN as well, and the
        // negated test further down then drops each puff.
        const float density = std::clamp(emitter.density, 0.0f, 4.0f);
        const float emitter_alpha = density * emitter.color.w;
        const float kind_factor = emitter.kind == FogKind::Smog    ? 0.8f
                                  : emitter.kind == FogKind::Ghost ? 0.65f
                                                                   : 1.0f;
        const Vec3 color = srgb_to_linear(rgb(emitter.color));
        const Vec3 emitted = emitter.kind == FogKind::Radiance ? color * density * 1.5f : Vec3{};
        const float soft_dot = is_blank(emitter.texture) ? 1.0f : 0.0f;
        // A sample count of 0 is treated as 1 and larger requests stop at 16, so 40 becomes 16.
        const float samples =
            emitter.shadow_samples == 0
                ? 1.0f
                : static_cast<float>(std::min<std::uint32_t>(emitter.shadow_samples, 16));
        const float softness = std::clamp(emitter.shadow_softness, 0.0f, 3.0f);
        for (const FogPuffSample& puff : state->second->puffs) {
            // The lower bound on the lifetime prevents a division by zero. The result runs from 0
            // at birth to 1 at the end of the puff's life.
            const float life = std::clamp(puff.age / std::max(puff.lifetime, 0.0001f), 0.0f, 1.0f);
            // Opacity ramps up over the first eighth of the life and down over the last quarter.
            // At life 0.05 the first factor is 0.4 and the second 1; at life 0.9 the first is 1
            // and the second 0.4.
            const float opacity = std::min(8.0f * life, 1.0f) *
                                  std::min(4.0f * (1.0f - life), 1.0f) * puff.opacity *
                                  emitter_alpha * kind_factor;
            // Skips puffs too faint to matter, which saves their blending cost; written as a
            // negation, it also skips a NaN opacity.
            if (!(opacity > 0.002f)) continue;
            DrawItem item;
            item.texture = emitter.texture;
            item.mesh = BuiltinKey{BuiltinMesh::Quad};
            item.model = facing_quad(facing, puff.size, puff.position);
            item.color = {color.x, color.y, color.z, opacity};
            item.extra = {0.0f, 0.0f, 0.0f, 1.0f};
            // For puffs the surface vector carries the soft-dot flag and the shadow sampling
            // settings. Particles store 0 in y, where puffs store 1.
            item.surface = {soft_dot, 1.0f, samples, softness};
            item.emission = {emitted.x, emitted.y, emitted.z, 1.0f};
            item.material_kind = MaterialKind::Sprite;
            const float depth = view_depth(view.view, item.model);
            sorted.push_back({depth, std::move(item)});
        }
    }
}

void collect_particles(const World& world, const CameraView& view, const DrawSources& sources,
                       const Mat4& facing, std::vector<SortedItem>& sorted) {
    if (sources.particles.empty()) return;
    auto emitters = world.storage<ParticleEmitter>();
    if (!emitters) return;
    const auto states = by_entity(sources.particles);
    const auto entities = emitters->entities();
    const auto values = emitters->values();
    for (std::size_t i = 0; i < entities.size(); ++i) {
        auto state = states.find(entities[i]);
        if (state == states.end() || state->second->particles.empty()) continue;
        if (!drawable_transform(world, entities[i], "Particles")) continue;
        const ParticleEmitter& emitter = values[i];
        const Vec4 color = linear_color(emitter.color);
        // A negative size is raised to 0, which collapses the quad instead of mirroring it.
        const float size = std::max(emitter.size, 0.0f);
        const float soft_dot = is_blank(emitter.texture) ? 1.0f : 0.0f;
        for (const ParticleSample& particle : state->second->particles) {
            // Particles fade linearly over their whole life: with age 1 and lifetime 4 the factor
            // is 0.75. An age past the lifetime clamps to 0 and the particle is then skipped.
            const float fade =
                std::clamp(1.0f - particle.age / std::max(particle.lifetime, 0.0001f), 0.0f, 1.0f);
            const float alpha = color.w * fade;
            if (!(alpha > 0.004f)) continue;
            DrawItem item;
            item.texture = emitter.texture;
            item.mesh = BuiltinKey{BuiltinMesh::Quad};
            item.model = facing_quad(facing, size, particle.position);
            item.color = {color.x, color.y, color.z, alpha};
            item.extra = {0.0f, 0.0f, 0.0f, 1.0f};
            item.surface = {soft_dot, 0.0f, 0.0f, 0.0f};
            item.material_kind = MaterialKind::Sprite;
            const float depth = view_depth(view.view, item.model);
            sorted.push_back({depth, std::move(item)});
        }
    }
}

// The state that instances of one draw must share. batch_key, same_batch, new_batch and the hash
// all have to cover a field added here; if same_batch missed it, neighbouring items that differ in
// it would merge into one draw.
struct BatchKey {
    MeshKey mesh;
    std::optional<std::uint32_t> index_count;
    MaterialKind material_kind;
    std::string texture;
    std::string shader;
    std::uint32_t first_index;
    bool operator==(const BatchKey&) const = default;
};

BatchKey batch_key(const DrawItem& item) {
    return {item.mesh,    item.index_count, item.material_kind,
            item.texture, item.shader,      item.first_index};
}

struct BatchKeyHash {
    static void mix(std::size_t& seed, std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    }
    std::size_t operator()(const BatchKey& key) const {
        std::size_t seed = key.mesh.index();
        // Hashes the payload of the mesh key that is active. The variant index already seeds the
        // hash, so a kind without a branch here, such as WaterKey, adds nothing more.
        std::visit(
            [&](const auto& payload) {
                using P = std::decay_t<decltype(payload)>;
                if constexpr (std::is_same_v<P, BuiltinKey>) {
                    mix(seed, static_cast<std::size_t>(payload.kind));
                } else if constexpr (std::is_same_v<P, ImportedKey>) {
                    mix(seed, std::hash<std::string>{}(payload.path));
                } else if constexpr (std::is_same_v<P, DeformedKey>) {
                    // Puts the entity's index in the upper 32 bits and its generation in the
                    // lower, so a reused index with a new generation gives a different value. This
                    // needs a 64-bit size_t.
                    mix(seed,
                        (std::size_t{payload.entity.index} << 32) | payload.entity.generation);
                }
            },
            key.mesh);
        // The added 1 keeps a count of 0 apart from an absent count, which mixes in 0.
        mix(seed, key.index_count ? std::size_t{*key.index_count} + 1 : 0);
        mix(seed, static_cast<std::size_t>(key.material_kind));
        mix(seed, std::hash<std::string>{}(key.texture));
        mix(seed, std::hash<std::string>{}(key.shader));
        mix(seed, key.first_index);
        return seed;
    }
};

// Whether the item draws in the batch: the fields of its batch key match.
bool same_batch(const DrawBatch& batch, const DrawItem& item) {
    return batch.mesh == item.mesh && batch.index_count == item.index_count &&
           batch.material_kind == item.material_kind && batch.texture == item.texture &&
           batch.shader == item.shader && batch.first_index == item.first_index;
}

// Copies the key fields only. The instance count and the place of the run are filled in by
// batch_draw_items_into.
DrawBatch new_batch(const DrawItem& item) {
    DrawBatch batch;
    batch.texture = item.texture;
    batch.shader = item.shader;
    batch.mesh = item.mesh;
    batch.index_count = item.index_count;
    batch.first_index = item.first_index;
    batch.material_kind = item.material_kind;
    return batch;
}

void add_texture(std::vector<std::string>& out, const std::string& path) {
    if (!path.empty()) out.push_back(path);
}

// std::unique removes only adjacent duplicates, so the list has to be sorted first.
void sort_unique(std::vector<std::string>& list) {
    std::stable_sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The box the vertices of a built-in mesh fill, in the mesh's own space.
struct MeshBox {
    Vec3 min{};
    Vec3 max{};
};

// The table is built from the real shape vertices on the first call and reused from then on; the
// returned reference stays valid for the rest of the program.
const MeshBox& builtin_box(BuiltinMesh kind) {
    static const std::array<MeshBox, 7> boxes = [] {
        std::array<MeshBox, 7> out{};
        for (std::uint8_t k = 0; k < out.size(); ++k) {
            const ShapeMesh mesh = build_shape_mesh(k);
            // Starting from an inverted infinite box lets the first vertex set both ends without a
            // special case.
            MeshBox box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
            for (const MeshVertex& v : mesh.vertices) {
                box.min = {std::min(box.min.x, v.position[0]), std::min(box.min.y, v.position[1]),
                           std::min(box.min.z, v.position[2])};
                box.max = {std::max(box.max.x, v.position[0]), std::max(box.max.y, v.position[1]),
                           std::max(box.max.z, v.position[2])};
            }
            out[k] = box;
        }
        return out;
    }();
    // Kinds past the table are built as the last one.
    return boxes[std::min<std::size_t>(static_cast<std::size_t>(kind), boxes.size() - 1)];
}

// The side planes (x = w, x = -w, y = w or y = -w; bits 0 to 3) beyond
// which every corner of the box lies, taken to clip space by `m`. The
// margin, relative to the coordinates' size, covers the GPU computing the
// same position with different rounding; a NaN anywhere keeps the box.
unsigned sides_beyond(const Mat4& m, const MeshBox& box) {
    // All four bits start set and each corner clears the planes it is not beyond, so a surviving
    // bit means that all eight corners lie past that plane. The loop stops early once no bit is
    // left.
    unsigned sides = 0xF;
    for (int corner = 0; corner < 8 && sides; ++corner) {
        // The bits of the corner number pick the ends: corner 5 (binary 101) takes max x, min y
        // and max z.
        const Vec3 p{(corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                     (corner & 4) ? box.max.z : box.min.z};
        const float x = m.at(0, 0) * p.x + m.at(1, 0) * p.y + m.at(2, 0) * p.z + m.at(3, 0);
        const float y = m.at(0, 1) * p.x + m.at(1, 1) * p.y + m.at(2, 1) * p.z + m.at(3, 1);
        const float w = m.at(0, 3) * p.x + m.at(1, 3) * p.y + m.at(2, 3) * p.z + m.at(3, 3);
        // With x = 1.0001, y = 0 and w = 1 the overshoot is 0.0001 but the margin about 0.0002, so
        // the bit is cleared and the box stays. With x = 3 the overshoot of 2 is far above the
        // margin and the bit remains.
        const float margin = 1e-4f * (std::fabs(x) + std::fabs(y) + std::fabs(w)) + 1e-6f;
        if (!(x - w > margin)) sides &= ~1u;
        if (!(-x - w > margin)) sides &= ~2u;
        if (!(y - w > margin)) sides &= ~4u;
        if (!(-y - w > margin)) sides &= ~8u;
    }
    return sides;
}

// Whether the box lies wholly beyond one side plane of the clip volume.
bool beyond_a_side(const Mat4& m, const MeshBox& box) {
    // The test is conservative: a box outside the view whose corners are not all past the same
    // plane is still kept. Near and far are not tested.
    return sides_beyond(m, box) != 0;
}

// The world box of a mesh box placed by `model`, grown by `margin`.
MeshBox world_box(const Mat4& model, const MeshBox& box, float margin) {
    const Vec3 centre = (box.min + box.max) * 0.5f;
    const Vec3 half = (box.max - box.min) * 0.5f;
    const Vec3 c = zuv_base::transform_point(model, centre);
    Vec3 extent{margin, margin, margin};
    // Summing the absolute matrix entries gives the half size of the axis-aligned box around the
    // transformed one. A cube with half size 0.5, turned 45 degrees about y, gets 0.707 * 0.5 +
    // 0.707 * 0.5, about 0.707, along x.
    for (int row = 0; row < 3; ++row) {
        const float e = std::fabs(model.at(0, row)) * half.x +
                        std::fabs(model.at(1, row)) * half.y + std::fabs(model.at(2, row)) * half.z;
        (row == 0 ? extent.x : row == 1 ? extent.y : extent.z) += e;
    }
    return {c - extent, c + extent};
}

// How far along `d` the box keeps overlapping `bounds` from where it is;
// none when it never does there. A NaN gives an endless sweep.
std::optional<float> sweep_length(const MeshBox& box, Vec3 d, const MeshBox& bounds) {
    // Starting at 0 limits the sweep to positions ahead of the box, so bounds that lie behind it
    // along `d` give no overlap.
    float enter = 0.0f;
    float leave = INFINITY;
    const float dir[3] = {d.x, d.y, d.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    const float bound_lo[3] = {bounds.min.x, bounds.min.y, bounds.min.z};
    const float bound_hi[3] = {bounds.max.x, bounds.max.y, bounds.max.z};
    for (int a = 0; a < 3; ++a) {
        // Without movement on this axis the gap cannot close, so the boxes must already overlap
        // there. Handling it here also avoids dividing by zero.
        if (dir[a] == 0.0f) {
            if (hi[a] < bound_lo[a] || lo[a] > bound_hi[a]) return std::nullopt;
            continue;
        }
        // Example on x: box 0 to 1, bounds 4 to 6, direction 1. It enters at (4 - 1) / 1 = 3 and
        // leaves at (6 - 0) / 1 = 6, so the sweep is 6 long. With direction -1 the times are -6
        // and -3, leave drops below enter, and there is no overlap.
        float t0 = (bound_lo[a] - hi[a]) / dir[a];
        float t1 = (bound_hi[a] - lo[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        // Returning infinity matters to the caller: it treats an endless sweep as a reason to keep
        // the caster, so bad numbers cost some work but lose no shadow.
        if (std::isnan(t0) || std::isnan(t1)) return INFINITY;
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    if (enter > leave) return std::nullopt;
    return leave;
}

// Multisampled edge pixels are shaded at their centre, which can lie a
// little past the triangle that covers some of their samples.
constexpr float kEdgeShadingSlack = 1.0f;

}  // namespace

// Removes casters whose box, swept along light_direction, misses the box around all receivers or
// stays off-screen on one side of the camera. It compacts `casters` in place and changes nothing
// else.
void keep_casters_reaching(const BatchedDraws& receivers, const Mat4& camera_view_proj,
                           Vec3 light_direction, float margin, BatchedDraws& casters) {
    MeshBox bounds{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (const DrawBatch& batch : receivers.batches) {
        const auto* builtin = std::get_if<BuiltinKey>(&batch.mesh);
        // The vertices of other mesh kinds are not known here, so no bounds can be formed.
        // Returning before any change leaves all casters in place.
        if (!builtin) return;
        const MeshBox& box = builtin_box(builtin->kind);
        const auto run =
            std::span(receivers.instances).subspan(batch.first_instance, batch.instance_count);
        for (const DrawInstance& instance : run) {
            const MeshBox placed = world_box(instance.model, box, 0.0f);
            bounds.min = {std::min(bounds.min.x, placed.min.x),
                          std::min(bounds.min.y, placed.min.y),
                          std::min(bounds.min.z, placed.min.z)};
            bounds.max = {std::max(bounds.max.x, placed.max.x),
                          std::max(bounds.max.y, placed.max.y),
                          std::max(bounds.max.z, placed.max.z)};
        }
    }
    const float grow = margin + kEdgeShadingSlack;
    bounds.min = bounds.min - Vec3{grow, grow, grow};
    bounds.max = bounds.max + Vec3{grow, grow, grow};

    std::size_t kept_instances = 0;
    std::size_t kept_batches = 0;
    for (std::size_t b = 0; b < casters.batches.size(); ++b) {
        // Copied because the compaction below writes into the same vector. The kept counters do
        // not run ahead of the reading position as long as the runs follow one another in batch
        // order, which is how batch_draw_items_into lays them out.
        DrawBatch batch = casters.batches[b];
        const auto* builtin = std::get_if<BuiltinKey>(&batch.mesh);
        const auto first = static_cast<std::uint32_t>(kept_instances);
        for (std::uint32_t i = 0; i < batch.instance_count; ++i) {
            const DrawInstance& instance = casters.instances[batch.first_instance + i];
            bool keep = true;
            // Casters with other kinds of mesh have no box to test and stay.
            if (builtin) {
                // The swept box is the hull of where it starts and ends, so
                // it lies beyond a side plane when both ends lie beyond it.
                const MeshBox placed =
                    world_box(instance.model, builtin_box(builtin->kind), margin);
                const std::optional<float> length = sweep_length(placed, light_direction, bounds);
                if (!length) {
                    keep = false;
                } else if (std::isfinite(*length)) {
                    // Start and end must share a plane to be dropped. If the caster starts past x
                    // = w (bit value 1) and ends past x = -w (bit value 2), the masks combine to 0
                    // and it stays, because its shadow may cross the view in between.
                    const Vec3 end = light_direction * *length;
                    const MeshBox ended{placed.min + end, placed.max + end};
                    keep = (sides_beyond(camera_view_proj, placed) &
                            sides_beyond(camera_view_proj, ended)) == 0;
                }
            }
            if (keep) casters.instances[kept_instances++] = instance;
        }
        // The range is rewritten even when nothing was removed from this batch, since removals in
        // earlier batches move its run forward.
        batch.first_instance = first;
        batch.instance_count = static_cast<std::uint32_t>(kept_instances) - first;
        // A batch that lost all its instances is dropped, so no draw with zero instances is left.
        if (batch.instance_count > 0) casters.batches[kept_batches++] = std::move(batch);
    }
    casters.instances.resize(kept_instances);
    casters.batches.resize(kept_batches);
}

// Copies into `out` the instances that may be on screen. `out` must be a different object from
// `all`, because it is cleared before `all` is read.
void keep_visible_instances(const BatchedDraws& all, const Mat4& view_proj, BatchedDraws& out) {
    out.batches.clear();
    out.instances.clear();
    for (const DrawBatch& batch : all.batches) {
        const auto run =
            std::span(all.instances).subspan(batch.first_instance, batch.instance_count);
        DrawBatch kept = batch;
        kept.first_instance = static_cast<std::uint32_t>(out.instances.size());
        const auto* builtin = std::get_if<BuiltinKey>(&batch.mesh);
        if (!builtin) {
            // Without a known box the whole run is kept.
            out.instances.insert(out.instances.end(), run.begin(), run.end());
        } else {
            const MeshBox& box = builtin_box(builtin->kind);
            for (const DrawInstance& instance : run) {
                // The combined matrix takes the mesh's own box straight to clip space, so the test
                // fits the rotated box more closely than a world-aligned one would.
                if (!beyond_a_side(view_proj * instance.model, box))
                    out.instances.push_back(instance);
            }
        }
        kept.instance_count =
            static_cast<std::uint32_t>(out.instances.size()) - kept.first_instance;
        if (kept.instance_count > 0) out.batches.push_back(std::move(kept));
    }
}

// Returns null for a missing asset or a slot beyond the list, and the callers then use their
// defaults without a material. The pointer belongs to the asset and is valid only while its
// material list is.
const ModelMaterial* segment_material(const LoadedModel* loaded, std::uint64_t slot) {
    if (!loaded || !loaded->asset) return nullptr;
    const auto& materials = loaded->asset->materials;
    if (slot >= materials.size()) return nullptr;
    return &materials[static_cast<std::size_t>(slot)];
}

std::size_t geometry_frame(const Model& model, const LoadedModel& loaded, double t) {
    if (!model.animation_enabled || !loaded.asset) return 0;
    const auto& clips = loaded.asset->clips;
    const zuv_resource::ModelClip* clip = nullptr;
    // An empty name plays the first clip, whereas a name that matches no clip leads to frame 0
    // below.
    if (model.animation.empty()) {
        if (!clips.empty()) clip = &clips.front();
    } else {
        for (const auto& c : clips) {
            if (c.name == model.animation) {
                clip = &c;
                break;
            }
        }
    }
    // An empty clip must be caught here, because the count is used as a divisor and reduced by 1
    // further down.
    if (!clip || clip->count == 0) return 0;
    double clock;
    if (model.animation_clock) {
        // An explicit clock replaces the elapsed time entirely, and the animation speed is not
        // applied to it.
        clock = *model.animation_clock;
    } else {
        // A negative or NaN speed becomes 0, which holds the clip at its first frame instead of
        // playing it backwards.
        const double speed =
            std::isnan(model.animation_speed) ? 0.0 : std::max<double>(model.animation_speed, 0.0);
        clock = t * speed;
    }
    const double ticks = std::floor(clock * clip->fps);
    std::uint64_t n = 0;
    // Converting a double beyond the integer's range is undefined, so huge values saturate first.
    // A NaN or negative tick count fails both comparisons and leaves n at 0.
    if (ticks >= 18446744073709551615.0) {
        n = UINT64_MAX;
    } else if (ticks > 0.0) {
        n = static_cast<std::uint64_t>(ticks);
    }
    const std::uint64_t count = clip->count;
    n = model.animation_loop ? n % count : std::min<std::uint64_t>(n, count - 1);
    return clip->first + static_cast<std::size_t>(n);
}

DrawLists collect_draws(const World& world, const CameraView& view, const DrawSources& sources) {
    DrawLists lists;
    collect_draws_into(world, view, sources, lists);
    return lists;
}

// Fills lists that can be reused from frame to frame: clearing a vector keeps its capacity, so
// later calls allocate less.
void collect_draws_into(const World& world, const CameraView& view, const DrawSources& sources,
                        DrawLists& lists) {
    lists.opaque.clear();
    lists.terrain.clear();
    lists.blended.clear();
    std::vector<SortedItem> sorted;
    const double t = elapsed_seconds(world);

    collect_models(world, view, sources, t, lists.opaque, sorted);
    collect_terrains(world, view, lists.terrain);
    collect_sprites(world, view, sorted);
    collect_water(world, view, sorted);
    // The inverse of the view holds the camera's axes in the world, which facing_quad needs. It is
    // computed once and shared by all fog and particle quads.
    const Mat4 facing = rigid_part(zuv_base::inverse(view.view));
    collect_fog(world, view, sources, facing, sorted);
    collect_particles(world, view, sources, facing, sorted);

    // Sorts by ascending view-space z, which is far to near where the view looks down -z.
    // Comparing integer keys keeps the order consistent even with NaN depths, which a plain float
    // comparison would not. Being stable, the sort leaves items of equal depth in collection
    // order: models, sprites, water, fog, particles.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SortedItem& a, const SortedItem& b) {
        return total_order_key(a.depth) < total_order_key(b.depth);
    });
    lists.blended.reserve(sorted.size() + view.overlays.size());
    for (SortedItem& s : sorted) lists.blended.push_back(std::move(s.item));
    // Overlays are appended after the sort, so they follow all blended scene items in the order
    // given, whatever their depth.
    for (const OverlayShape& shape : view.overlays) {
        DrawItem item;
        item.mesh = BuiltinKey{shape.kind};
        item.model = shape.model;
        item.color = linear_color(shape.color);
        // Uses the encoding of model items: -1 for two-sided and 1 in w for unlit.
        item.extra = {-1.0f, 0.0f, 0.0f, 1.0f};
        item.material_kind = MaterialKind::Blended;
        lists.blended.push_back(std::move(item));
    }
}

BatchedDraws batch_draw_items(std::span<const DrawItem> items, bool instanced) {
    BatchedDraws out;
    batch_draw_items_into(items, instanced, out);
    return out;
}

// Groups items into batches and reorders their instances to match. For items A, B, A, `instanced`
// gives batch A with two instances and B with one; without it, only neighbours merge and the
// result is A, B, A. The second form preserves the item order, which a depth-sorted list depends
// on.
void batch_draw_items_into(std::span<const DrawItem> items, bool instanced, BatchedDraws& out) {
    out.batches.clear();
    out.instances.clear();
    // Each item's batch, then each batch's run placed after the runs before it.
    std::vector<std::uint32_t> batch_of(items.size());
    std::unordered_map<BatchKey, std::uint32_t, BatchKeyHash> lookup;
    std::optional<std::uint32_t> last;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        // Neighbours mostly share a batch: comparing with the last one's
        // fields spares building and hashing a key for them.
        if (last && same_batch(out.batches[*last], item)) {
            batch_of[i] = *last;
            out.batches[*last].instance_count += 1;
            continue;
        }
        // This is the index a new batch would get. When the key is already known, try_emplace
        // leaves the map alone and the stored index is used instead.
        auto index = static_cast<std::uint32_t>(out.batches.size());
        if (instanced) {
            auto [it, inserted] = lookup.try_emplace(batch_key(item), index);
            if (inserted) out.batches.push_back(new_batch(item));
            index = it->second;
        } else {
            out.batches.push_back(new_batch(item));
        }
        batch_of[i] = index;
        out.batches[index].instance_count += 1;
        last = index;
    }
    // A running sum places the runs back to back, so each batch starts where the one before it
    // ends.
    std::uint32_t total = 0;
    for (DrawBatch& batch : out.batches) {
        batch.first_instance = total;
        total += batch.instance_count;
    }
    out.instances.resize(total);
    // One write cursor per batch, starting at its run. For A, B, A in instanced mode the cursors
    // start at 0 and 2, so the items land at 0, 2 and 1, and items within a batch keep their
    // relative order.
    std::vector<std::uint32_t> next(out.batches.size());
    for (std::size_t b = 0; b < out.batches.size(); ++b) next[b] = out.batches[b].first_instance;
    for (std::size_t i = 0; i < items.size(); ++i)
        out.instances[next[batch_of[i]]++] = items[i].instance();
}

// Collects casters for the whole world without regard to a camera, so one list can serve several
// views.
CasterList collect_shadow_casters(const World& world, const DrawSources& sources) {
    CasterList out;
    const double t = elapsed_seconds(world);
    if (auto models = world.storage<Model>()) {
        auto deformed = world.get_resource<Deformed>();
        const auto entities = models->entities();
        const auto values = models->values();
        for (std::size_t i = 0; i < entities.size(); ++i) {
            const Entity e = entities[i];
            const Model& model = values[i];
            if (!model.visible) continue;
            const std::optional<Mat4> g = drawable_transform(world, e, "Model");
            if (!g) continue;
            const auto caster = zuv_gamesys::effective_shadow_caster(world, e);
            const std::uint32_t layers = caster.layers & 0xFFFFu;
            if (!caster.cast || layers == 0) continue;
            // A collapsed or non-finite matrix gives no usable shadow volume. As with water, the
            // negated comparison also turns away a NaN determinant.
            if (!all_finite(*g) || !(std::fabs(determinant4(*g)) > 1e-12f)) continue;
            model_segments(e, model, deformed.get(), sources, t, [&](const Segment& segment) {
                const ModelMaterial* mat = segment.material;
                // Here the material's alpha counts as well: a model alpha of 1 with a material
                // alpha of 0.5 gives 0.5, and the segment is skipped.
                const float alpha = model.color.w * (mat ? mat->color[3] : 1.0f);
                if (alpha < 0.999f || (mat && mat->blended)) {
                    // Counted per segment, so one model can add several. A segment that is both
                    // transparent and cut out counts only as transparent, because that test comes
                    // first.
                    ++out.skipped_transparent;
                    return;
                }
                if (mat && mat->cutoff > 0.0f) {
                    ++out.skipped_cutout;
                    return;
                }
                ShadowCasterItem item;
                item.model = *g;
                item.entity = e;
                item.geometry_version = segment.version;
                item.index_count = segment.index_count;
                item.mesh = segment.mesh;
                item.first_index = segment.first_index;
                item.layers = layers;
                item.double_sided = mat && mat->double_sided ? 1 : 0;
                item.animated = segment.animated ? 1 : 0;
                item.coloured = segment.coloured ? 1 : 0;
                out.casters.push_back(std::move(item));
            });
        }
    }
    if (auto terrains = world.storage<Terrain>()) {
        for (const Entity e : terrains->entities()) {
            const std::optional<Mat4> g = drawable_transform(world, e, "Terrain");
            if (!g) continue;
            const auto caster = zuv_gamesys::effective_shadow_caster(world, e);
            const std::uint32_t layers = caster.layers & 0xFFFFu;
            // Terrain is checked for finite values but not for a collapsed matrix.
            if (!caster.cast || layers == 0 || !all_finite(*g)) continue;
            out.terrain.push_back({*g, e, layers});
        }
    }
    return out;
}

// Gathers the texture paths that drawing may ask for. Neither visibility nor activity is tested,
// so hidden entities contribute theirs too.
std::vector<std::string> collect_texture_paths(const World& world, const DrawSources& sources) {
    std::vector<std::string> out;
    if (auto models = world.storage<Model>()) {
        for (const Model& model : models->values()) {
            add_texture(out, model.texture);
            // Material textures are known only once the asset is available, so the result can grow
            // between calls while models load.
            const LoadedModel* loaded = loaded_model(model, sources);
            if (!loaded || !loaded->asset) continue;
            for (const ModelMaterial& material : loaded->asset->materials) {
                if (material.texture && !material.texture->empty()) {
                    // Joined the same way as in push_model_item, so the string listed here equals
                    // the one the draw item carries.
                    out.push_back(
                        zuv_resource::join_model_path(model.mesh_asset, *material.texture));
                }
            }
        }
    }
    if (auto sprites = world.storage<Sprite>()) {
        for (const Sprite& sprite : sprites->values()) add_texture(out, sprite.texture);
    }
    if (auto emitters = world.storage<ParticleEmitter>()) {
        for (const ParticleEmitter& emitter : emitters->values()) add_texture(out, emitter.texture);
    }
    if (auto emitters = world.storage<FogEmitter>()) {
        for (const FogEmitter& emitter : emitters->values()) add_texture(out, emitter.texture);
    }
    // add_texture drops only empty paths; this also removes those made of whitespace, which fog
    // and particles treat as having no texture.
    std::erase_if(out, [](const std::string& path) { return is_blank(path); });
    sort_unique(out);
    return out;
}

// Like the texture list, this covers every Model component, hidden or not, and is sorted without
// duplicates so that equal scenes give equal lists.
std::vector<std::string> collect_model_paths(const World& world) {
    auto models = world.storage<Model>();
    if (!models) return {};
    std::vector<std::string> out = zuv_resource::collect_texts(models->values());
    sort_unique(out);
    return out;
}

}  // namespace zuv_render
