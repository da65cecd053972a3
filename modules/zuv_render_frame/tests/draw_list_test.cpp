/*
 * Checks the path from world entities to what is drawn: items collected into opaque, blended and
 * terrain lists, items grouped into instanced batches, and shadow casters gathered and then cut
 * down to those that matter to the camera. Tests on the DrawWorld fixture fill a world, adjust its
 * view or sources and call draw(), while the batching and caster-culling tests build their input
 * by hand. Exact field values are compared, so the tests also pin down how flags and settings are
 * packed into each item's vectors. The lists that are refilled in place are held against freshly
 * built ones.
 */
#include "zuv_render_frame/draw_list.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec3;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_gamesys::BuiltinMesh;
using zuv_gamesys::Model;
using zuv_gamesys::Sprite;
using zuv_render::BuiltinKey;
using zuv_render::CameraView;
using zuv_render::DrawItem;
using zuv_render::DrawSources;
using zuv_render::MaterialKind;
using zuv_resource::LoadedModel;
using zuv_resource::ProjectResources;
using zuv_scene::GlobalTransform;

// A pure translation. The offset sits at (3, 0) to (3, 2), which is also where later tests read an
// instance's x back to tell items apart.
Mat4 at(float x, float y, float z) {
    Mat4 m;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

// Loaded models by their mesh_asset text, as the renderer's cache would
// return them.
class FakeModels : public zuv_render::ModelLookup {
  public:
    // The transparent comparison lets find take the string_view as it is. The returned pointer
    // leads into the map and stays good while its entry exists, also when other models are added.
    std::map<std::string, LoadedModel, std::less<>> models;
    const LoadedModel* model_for_path(const ProjectResources&,
                                      std::string_view path) const override {
        auto found = models.find(path);
        return found == models.end() ? nullptr : &found->second;
    }
};

// A manifest model with one material per frame part and a four-frame clip.
LoadedModel tree_model() {
    // Frame f owns six indices from f * 6: three for material 0 (bark), then three for material 1
    // (leaves). An item's first_index thus tells which frame and which material was drawn; 30, for
    // instance, is the bark of frame 5.
    LoadedModel m;
    zuv_resource::ModelAsset asset;
    zuv_resource::ModelMaterial bark;
    bark.color = {0.5f, 1.0f, 1.0f, 1.0f};
    bark.texture = "bark.png";
    bark.roughness = 0.25f;
    bark.metallic = 0.5f;
    bark.emission = {0.1f, 0.2f, 0.3f};
    zuv_resource::ModelMaterial leaves;
    leaves.color = {1, 1, 1, 1};
    leaves.cutoff = 0.5f;
    leaves.double_sided = true;
    asset.materials = {bark, leaves};
    // Name, frames per second, first frame and frame count: "idle" covers frames 0 and 1, "sway"
    // frames 2 to 5. The second clip starts above 0 so that a forgotten start offset shows up.
    asset.clips = {{"idle", 10.0, 0, 2}, {"sway", 2.0, 2, 4}};
    m.asset = asset;
    for (std::uint32_t f = 0; f < 6; ++f) m.frames.push_back({{0, f * 6, 3}, {1, f * 6 + 3, 3}});
    return m;
}

// The sources point at the fixture's own project and models, so a model put into the map in a test
// is found by the next draw(). Fog and particles start out empty and are set by the one test that
// needs them.
struct DrawWorld : ::testing::Test {
    World world;
    FakeModels models;
    ProjectResources project{std::filesystem::path("/nonexistent-project")};
    DrawSources sources{&project, &models, {}, {}};
    CameraView view;  // identity view: depth is the item's z

    // Gives the entity a GlobalTransform, without which a model is not drawn, as SkippedEntities
    // shows.
    Entity spawn_at(Mat4 m) {
        const Entity e = world.spawn();
        world.insert(e, GlobalTransform{m});
        return e;
    }
    Entity model_at(float z, Model model = {}) {
        const Entity e = spawn_at(at(0, 0, z));
        world.insert(e, model);
        return e;
    }
    zuv_render::DrawLists draw() { return zuv_render::collect_draws(world, view, sources); }
};

Model coloured(float alpha) {
    Model m;
    m.color = {1, 1, 1, alpha};
    return m;
}

// The cases at 0.9995 and 0.998 fence in the alpha below which a model counts as blended. Ghosting
// forces blending with a reduced alpha even on an opaque model, while wireframe keeps a half
// transparent one in the opaque list with its alpha of 0.5 untouched.
TEST_F(DrawWorld, AlphaDecidesOpaqueOrBlended) {
    struct Case {
        const char* what;
        float alpha;
        bool ghosted;
        bool wireframe;
        bool blended;
        float drawn_alpha;
    };
    const Case cases[] = {
        {"opaque", 1.0f, false, false, false, 1.0f},
        {"just below one", 0.9995f, false, false, false, 0.9995f},
        {"translucent", 0.998f, false, false, true, 0.998f},
        {"ghosted", 1.0f, true, false, true, 0.32f},
        {"wireframe keeps it opaque", 0.5f, false, true, false, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World fresh;
        // Every draw collects the whole world, so the entity of the previous case has to go or the
        // count of one item below fails.
        world = std::move(fresh);
        const Entity e = model_at(-2.0f, coloured(c.alpha));
        // Set in both directions, since the view outlives the case and would otherwise still name
        // an entity of the replaced world.
        view.ghosted = c.ghosted ? std::vector<Entity>{e} : std::vector<Entity>{};
        view.wireframe = c.wireframe;
        const auto lists = draw();
        ASSERT_EQ(lists.opaque.size() + lists.blended.size(), 1u);
        const DrawItem& item = c.blended ? lists.blended.at(0) : lists.opaque.at(0);
        EXPECT_EQ(item.material_kind, c.blended ? MaterialKind::Blended : MaterialKind::Opaque);
        EXPECT_FLOAT_EQ(item.color.w, c.drawn_alpha);
        // -0.0f equals 0.0f in this comparison, so the sign of the zero is not tested.
        EXPECT_EQ(item.extra.x, c.wireframe ? -1.0f : -0.0f);
        EXPECT_EQ(item.surface.w, c.blended ? 0.0f : 1.0f);  // receiver layers only when opaque
        EXPECT_EQ(item.mesh, zuv_render::MeshKey{BuiltinKey{BuiltinMesh::Cube}});
    }
}

TEST_F(DrawWorld, BuiltinModelItemFields) {
    Model m;
    m.color = {0.5f, 0.0f, 1.0f, 1.0f};
    m.texture = "wood.png";
    m.fragment_shader = "shaders/toon.spv";
    m.unlit = true;
    const Entity e = model_at(-1.0f, m);
    // Receives shadows on layers 0x30005, of which the item keeps 0x0005 = 5; the bits from
    // 0x10000 upwards are lost on the way.
    world.insert(e, zuv_gamesys::shadow::ShadowCaster{true, true, 0x30005});
    view.selected = {e};
    const auto lists = draw();
    ASSERT_EQ(lists.opaque.size(), 1u);
    const DrawItem& item = lists.opaque[0];
    EXPECT_EQ(item.texture, "wood.png");
    EXPECT_EQ(item.shader, "shaders/toon.spv");
    EXPECT_FALSE(item.index_count);
    // The tint is converted to linear. The red value of 0.5 is the telling one, as 0 and 1 come
    // out the same either way.
    EXPECT_FLOAT_EQ(item.color.x, zuv_render::srgb_to_linear(0.5f));
    // The last two values are the selection and unlit flags, both set above. The first two are off
    // because there is neither wireframe nor an alpha cut-off.
    EXPECT_EQ(item.extra, (Vec4{-0.0f, -0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(item.surface, (Vec4{0, 0, 0, 5.0f}));  // low 16 bits of the layers
    EXPECT_EQ(item.model, at(0, 0, -1.0f));
}

// Each entity has one reason of its own to be left out, and one check covers them all, so a
// failure shows only that some reason no longer holds. The child is active itself and drops out
// through its parent.
TEST_F(DrawWorld, SkippedEntities) {
    const Entity parent = world.spawn();
    world.insert(parent, zuv_scene::Inactive{});
    const Entity child = model_at(-1.0f);
    world.insert(child, zuv_scene::Parent{parent});
    const Entity switched_off = model_at(-1.0f);
    world.insert(switched_off, zuv_gamesys::DisabledFeatures{{"model"}});
    const Entity hidden = model_at(-1.0f);
    Model invisible;
    invisible.visible = false;
    // Takes the place of the visible default Model from model_at. If both stayed, the entity would
    // still be drawn.
    world.insert(hidden, invisible);
    world.insert(world.spawn(), Model{});  // no GlobalTransform
    const Entity no_asset = model_at(-1.0f);
    Model imported;
    imported.mesh_asset = "models/missing.zmodel";  // not loaded
    // The path is not in the fake lookup, which returns null. The entity is then left out; no
    // builtin shape stands in for it.
    world.insert(no_asset, imported);
    const auto lists = draw();
    EXPECT_TRUE(lists.opaque.empty());
    EXPECT_TRUE(lists.blended.empty());
}

TEST_F(DrawWorld, ImportedModelPiecesUseTheirMaterials) {
    models.models["models/tree.zmodel"] = tree_model();
    Model m;
    m.mesh_asset = "models/tree.zmodel";
    // Holds the model at frame 0, so that the index ranges below start at 0 whatever the clock
    // says.
    m.animation_enabled = false;
    m.color = {1, 1, 1, 1};
    model_at(-3.0f, m);
    const auto lists = draw();
    ASSERT_EQ(lists.opaque.size(), 2u);
    const DrawItem& bark = lists.opaque[0];
    // The manifest says "bark.png"; the item's path is made relative to the folder of the model
    // file.
    EXPECT_EQ(bark.texture, "models/bark.png");
    EXPECT_EQ(bark.mesh, zuv_render::MeshKey{zuv_render::ImportedKey{"models/tree.zmodel"}});
    EXPECT_EQ(bark.index_count, 3u);
    EXPECT_EQ(bark.first_index, 0u);
    // The manifest's 0.5 arrives unchanged, whereas a model's own tint goes through
    // srgb_to_linear, as BuiltinModelItemFields checks.
    EXPECT_EQ(bark.color, (Vec4{0.5f, 1, 1, 1}));
    // Roughness and metallic of the material come first; the last value holds the receiver layers,
    // 1 for a model without a ShadowCaster.
    EXPECT_EQ(bark.surface, (Vec4{0.25f, 0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(bark.emission, (Vec4{0.1f, 0.2f, 0.3f, 0}));
    const DrawItem& leaves = lists.opaque[1];
    EXPECT_EQ(leaves.texture, "");
    EXPECT_EQ(leaves.first_index, 3u);
    // Being double sided gives the -1 in x, and the cut-off of 0.5 is stored negated in y. A
    // cut-off alone does not move the leaves to the blended list.
    EXPECT_EQ(leaves.extra, (Vec4{-1.0f, -0.5f, 0.0f, 0.0f}));
}

// Pins down how time becomes a frame: seconds times speed times the clip's rate, rounded down,
// then wrapped or held at the clip's end, plus the clip's first frame. Without animation, a known
// clip or a manifest the result is frame 0.
TEST(GeometryFrame, ClipAndClock) {
    const LoadedModel tree = tree_model();
    struct Case {
        const char* what;
        std::string animation;
        bool enabled;
        bool loop;
        float speed;
        std::optional<double> pinned;
        double t;
        std::size_t frame;
    };
    // Worked through: the unnamed clip falls back to "idle", where 0.15 s * 10 = 1.5 gives frame
    // 1. "sway" at half speed gives 2 s * 0.5 * 2 = 2, so frame 2 + 2 = 4. Without looping, 100 s
    // would be step 200 and is held at the fourth frame, 5. Negative or NaN speeds and negative
    // pinned times stay on the clip's first frame, 2.
    const Case cases[] = {
        {"animation off", "sway", false, true, 1, {}, 10.0, 0},
        {"first clip when unnamed", "", true, true, 1, {}, 0.15, 1},
        {"unknown clip", "run", true, true, 1, {}, 5.0, 0},
        {"looping wraps", "sway", true, true, 1, {}, 2.6, 2 + 1},  // floor(5.2) = 5, 5 mod 4 = 1
        {"stops on the last frame", "sway", true, false, 1, {}, 100.0, 5},
        {"speed scales the clock", "sway", true, true, 0.5f, {}, 2.0, 2 + 2},
        {"negative speed stands still", "sway", true, true, -3, {}, 2.0, 2},
        {"NaN speed stands still", "sway", true, true, NAN, {}, 2.0, 2},
        {"pinned time wins", "sway", true, false, 1, 1.0, 100.0, 2 + 2},
        {"negative pinned time", "sway", true, false, 1, -4.0, 0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        m.animation = c.animation;
        m.animation_enabled = c.enabled;
        m.animation_loop = c.loop;
        m.animation_speed = c.speed;
        m.animation_clock = c.pinned;
        EXPECT_EQ(zuv_render::geometry_frame(m, tree, c.t), c.frame);
    }
    // A model without a manifest has no clips, so the name "sway" finds nothing and frame 0 is
    // used although six frames are present.
    LoadedModel obj = tree;
    obj.asset.reset();
    Model m;
    m.animation = "sway";
    EXPECT_EQ(zuv_render::geometry_frame(m, obj, 100.0), 0u);
}

TEST_F(DrawWorld, AnimatedModelDrawsItsClipFrame) {
    models.models["models/tree.zmodel"] = tree_model();
    // The clock comes from the world's Time resource. At 100 s the clip has long ended, so the
    // item must point at its last frame.
    world.insert_resource(zuv_core::Time{100.0});
    Model m;
    m.mesh_asset = "models/tree.zmodel";
    m.animation = "sway";
    m.animation_loop = false;
    model_at(-3.0f, m);
    const auto lists = draw();
    ASSERT_EQ(lists.opaque.size(), 2u);
    EXPECT_EQ(lists.opaque[0].first_index, 5u * 6u);  // last frame of "sway"
}

TEST_F(DrawWorld, DeformedMeshes) {
    models.models["models/tree.zmodel"] = tree_model();
    Model m;
    m.mesh_asset = "models/tree.zmodel";
    const Entity parts = model_at(-1.0f, m);
    const Entity painted = model_at(-1.0f, m);
    zuv_render::Deformed deformed;
    // Nine vertices in two parts: six indices from 0 with material 0, and three from 6 with
    // material 7, although the tree has only materials 0 and 1.
    deformed.meshes[parts] = {
        std::vector<zuv_render::MeshVertex>(9), {{0, 0, 6}, {7, 6, 3}}, std::nullopt, 11};
    // No parts, but one Vec3 per vertex. Such a mesh is drawn whole, as a single item with its own
    // material kind.
    deformed.meshes[painted] = {
        std::vector<zuv_render::MeshVertex>(3), {}, std::vector<Vec3>(3), 12};
    world.insert_resource(std::move(deformed));
    view.selected = {painted};
    const auto lists = draw();
    ASSERT_EQ(lists.opaque.size(), 3u);
    // Keyed by entity and not by path, since two entities with the same mesh_asset can be deformed
    // differently.
    EXPECT_EQ(lists.opaque[0].mesh, zuv_render::MeshKey{zuv_render::DeformedKey{parts}});
    EXPECT_EQ(lists.opaque[0].index_count, 6u);
    EXPECT_EQ(lists.opaque[0].texture, "models/bark.png");
    EXPECT_EQ(lists.opaque[1].first_index, 6u);
    EXPECT_EQ(lists.opaque[1].texture, "");  // material 7 is out of range
    // The third item is the second entity's: one item without an index range, because the mesh has
    // no parts. The 1 in extra.z comes from selecting it above.
    const DrawItem& whole = lists.opaque[2];
    EXPECT_EQ(whole.material_kind, MaterialKind::TerrainShaded);
    EXPECT_FALSE(whole.index_count);
    EXPECT_EQ(whole.color, (Vec4{1, 1, 1, 1}));
    EXPECT_EQ(whole.extra, (Vec4{0, 0, 1, 0}));
    EXPECT_EQ(whole.surface, (Vec4{0, 0, 0, 1}));
}

TEST_F(DrawWorld, BlendedListIsSortedFarthestFirstThenOverlays) {
    // Spawned first but nearest, so it has to move behind the others in the sorted list; an
    // unsorted list would fail here.
    const Entity near_model = model_at(-2.0f, coloured(0.5f));
    const Entity far_sprite = spawn_at(at(0, 0, -9.0f));
    world.insert(far_sprite, Sprite{});
    // Two items at the same depth, a model and a sprite. They must keep the order in which they
    // were collected, which calls for a stable sort.
    const Entity tie_a = model_at(-5.0f, coloured(0.5f));
    const Entity tie_b = spawn_at(at(1, 0, -5.0f));
    Sprite flipped;
    flipped.size = {2, 3};
    flipped.flip_y = true;
    world.insert(tie_b, flipped);
    // At z = -100 this is the farthest thing in the scene, yet it is expected last: overlays are
    // added after the sorting and do not take part in it.
    view.overlays.push_back({at(0, 0, -100.0f), {1, 1, 1, 0.5f}, BuiltinMesh::Torus});
    const auto lists = draw();
    ASSERT_EQ(lists.blended.size(), 5u);
    EXPECT_EQ(lists.blended[0].material_kind, MaterialKind::Sprite);  // far sprite
    EXPECT_EQ(lists.blended[1].model, at(0, 0, -5.0f));               // tie: the model came first
    EXPECT_EQ(lists.blended[2].model, at(1, 0, -5.0f) * zuv_render::scale_matrix(2, 3, 1));
    // The 1 in y is flip_y. The size of 2 by 3 is found only in the scaled matrix above.
    EXPECT_EQ(lists.blended[2].extra, (Vec4{0, 1, 0, 1}));
    EXPECT_EQ(lists.blended[3].model, at(0, 0, -2.0f));
    const DrawItem& overlay = lists.blended[4];
    EXPECT_EQ(overlay.mesh, zuv_render::MeshKey{BuiltinKey{BuiltinMesh::Torus}});
    EXPECT_EQ(overlay.extra, (Vec4{-1, 0, 0, 1}));
    EXPECT_EQ(overlay.material_kind, MaterialKind::Blended);
    (void)near_model;
    (void)tie_a;
}

TEST_F(DrawWorld, WaterPlanes) {
    zuv_render::Water water;
    water.width = 4;
    water.depth = 2;
    water.opacity = 0.6f;
    water.wave_height = 0.1f;
    water.wave_speed = 2;
    water.shore_width = 0.5f;
    water.shore_strength = 0.8f;
    water.shore_color = {1, 1, 1};
    world.insert(spawn_at(at(0, 0, -3)), water);
    zuv_render::Water clear = water;
    // Two planes that would show nothing, one with opacity 0 and one with depth 0. Neither may
    // reach the list, which leaves the first plane alone.
    clear.opacity = 0;
    world.insert(spawn_at(at(0, 0, -3)), clear);
    zuv_render::Water flat = water;
    flat.depth = 0;
    world.insert(spawn_at(at(0, 0, -3)), flat);
    const auto lists = draw();
    ASSERT_EQ(lists.blended.size(), 1u);
    const DrawItem& item = lists.blended[0];
    EXPECT_EQ(item.mesh, zuv_render::MeshKey{zuv_render::WaterKey{}});
    // The shared water mesh is stretched by width in x and depth in z, with its height left at 1.
    EXPECT_EQ(item.model, at(0, 0, -3) * zuv_render::scale_matrix(4, 1, 2));
    EXPECT_EQ(item.color, (Vec4{0, 0, 0, 0.6f}));
    // Wave height, wave speed, shore width and shore strength, in that order. The shore colour
    // travels in the emission field.
    EXPECT_EQ(item.surface, (Vec4{0.1f, 2, 0.5f, 0.8f}));
    EXPECT_EQ(item.emission, (Vec4{1, 1, 1, 0}));
    EXPECT_EQ(item.material_kind, MaterialKind::Blended);
}

TEST_F(DrawWorld, FogPuffsAndParticles) {
    zuv_gamesys::fog::FogEmitter fog;
    fog.kind = zuv_gamesys::fog::FogKind::Radiance;
    fog.density = 2.0f;
    fog.color = {1, 1, 1, 0.5f};
    // Both values lie above what the item may carry: the checks below expect 40 samples to come
    // out as 16 and a softness of 5 as 3.
    fog.shadow_samples = 40;
    fog.shadow_softness = 5;
    const Entity fog_entity = spawn_at(Mat4{});
    world.insert(fog_entity, fog);
    zuv_gamesys::particles::ParticleEmitter sparks;
    sparks.size = 0.5f;
    sparks.color = {1, 1, 1, 1};
    const Entity spark_entity = spawn_at(Mat4{});
    world.insert(spark_entity, sparks);
    // Each list pairs something visible with something whose age makes it invisible. The first
    // puff is at age 1 of 4 and the second at age 0; the first particle is at age 0.5 of 2 and the
    // second has reached the end of its 2.
    const std::vector<zuv_render::EmitterPuffs> puffs = {
        {fog_entity, {{{0, 0, -4}, 1.0f, 4.0f, 3.0f, 0.5f}, {{0, 0, -4}, 0.0f, 4.0f, 3.0f, 1.0f}}}};
    const std::vector<zuv_render::EmitterParticles> particles = {
        {spark_entity, {{{0, 0, -6}, 0.5f, 2.0f}, {{0, 0, -6}, 2.0f, 2.0f}}}};
    sources.fog = puffs;
    sources.particles = particles;
    const auto lists = draw();
    ASSERT_EQ(lists.blended.size(), 2u);  // the newborn puff and the dead particle are invisible
    // The particle at z = -6 lies behind the puff at z = -4, so it comes first although it belongs
    // to another emitter type.
    const DrawItem& spark = lists.blended[0];
    EXPECT_EQ(spark.texture, "");
    EXPECT_EQ(spark.surface, (Vec4{1, 0, 0, 0}));  // soft dot without a texture
    // The alpha falls in a straight line with age: 1 - 0.5 / 2 = 0.75.
    EXPECT_EQ(spark.color, (Vec4{1, 1, 1, 0.75f}));
    EXPECT_EQ(spark.model, at(0, 0, -6) * zuv_render::scale_matrix(0.5f, 0.5f, 0.5f));
    const DrawItem& puff = lists.blended[1];
    // life 0.25: min(2, 1) * min(3, 1) * 0.5 (own) * density 2 * alpha 0.5.
    EXPECT_FLOAT_EQ(puff.color.w, 0.5f);
    EXPECT_EQ(puff.surface, (Vec4{1, 1, 16, 3}));
    EXPECT_EQ(puff.emission, (Vec4{3, 3, 3, 1}));
    EXPECT_EQ(puff.material_kind, MaterialKind::Sprite);
}

TEST_F(DrawWorld, TerrainDraws) {
    const Entity t = spawn_at(at(1, 2, 3));
    world.insert(t, zuv_gamesys::terrain::Terrain{});
    // Casts but does not receive, with layers 7. The item's receiver layers must then be 0 and not
    // 7.
    world.insert(t, zuv_gamesys::shadow::ShadowCaster{true, false, 7});
    const Entity off = spawn_at(Mat4{});
    world.insert(off, zuv_gamesys::terrain::Terrain{});
    world.insert(off, zuv_gamesys::DisabledFeatures{{"Terrain"}});
    view.selected = {t};
    const auto lists = draw();
    ASSERT_EQ(lists.terrain.size(), 1u);
    EXPECT_EQ(lists.terrain[0].entity, t);
    EXPECT_EQ(lists.terrain[0].model, at(1, 2, 3));
    EXPECT_EQ(lists.terrain[0].extra, (Vec4{0, 0, 1, 0}));
    EXPECT_EQ(lists.terrain[0].surface, (Vec4{0, 0, 0, 0}));  // does not receive
    // The entity has to follow exactly 128 bytes of draw data. A field added, removed or resized
    // ahead of it stops the build here.
    static_assert(offsetof(zuv_render::TerrainDraw, entity) == 128);
}

// ---- Batching ---------------------------------------------------------------

DrawItem item_of(BuiltinMesh kind, float x) {
    DrawItem item;
    item.mesh = BuiltinKey{kind};
    item.model = at(x, 0, 0);
    return item;
}

// With instancing on, equal items are gathered from anywhere in the list. Batches appear in the
// order of their first item, and the instances are regrouped to match: cubes at x = 0, 2, 3, then
// the sphere at 1.
TEST(BatchDrawItems, InstancedGroupsAcrossTheList) {
    const std::vector<DrawItem> items = {
        item_of(BuiltinMesh::Cube, 0), item_of(BuiltinMesh::Sphere, 1),
        item_of(BuiltinMesh::Cube, 2), item_of(BuiltinMesh::Cube, 3)};
    const auto out = zuv_render::batch_draw_items(items, true);
    ASSERT_EQ(out.batches.size(), 2u);
    EXPECT_EQ(out.batches[0].mesh, zuv_render::MeshKey{BuiltinKey{BuiltinMesh::Cube}});
    EXPECT_EQ(out.batches[0].first_instance, 0u);
    EXPECT_EQ(out.batches[0].instance_count, 3u);
    EXPECT_EQ(out.batches[1].first_instance, 3u);
    EXPECT_EQ(out.batches[1].instance_count, 1u);
    ASSERT_EQ(out.instances.size(), 4u);
    const float xs[] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.instances[i].model.at(3, 0), xs[i]);
}

// With instancing off, the drawing order must survive. The lone cube, the sphere and the last two
// cubes give three batches; joining the first cube with the others would draw it out of turn.
TEST(BatchDrawItems, NotInstancedMergesOnlyNeighbours) {
    const std::vector<DrawItem> items = {
        item_of(BuiltinMesh::Cube, 0), item_of(BuiltinMesh::Sphere, 1),
        item_of(BuiltinMesh::Cube, 2), item_of(BuiltinMesh::Cube, 3)};
    const auto out = zuv_render::batch_draw_items(items, false);
    ASSERT_EQ(out.batches.size(), 3u);
    EXPECT_EQ(out.batches[2].first_instance, 2u);
    EXPECT_EQ(out.batches[2].instance_count, 2u);
}

TEST(BatchDrawItems, EveryKeyFieldSeparates) {
    const DrawItem base = item_of(BuiltinMesh::Cube, 0);
    // Item 0 is the plain one, and each of the other six differs from it in a single field. A
    // field left out of the comparison would merge its item with the plain one and give fewer than
    // seven batches. A new key field needs a further variant here.
    std::vector<DrawItem> items(7, base);
    items[1].texture = "a.png";
    items[2].shader = "s.spv";
    items[3].index_count = 3;
    items[4].first_index = 3;
    items[5].material_kind = MaterialKind::Blended;
    items[6].mesh = zuv_render::DeformedKey{Entity{1, 1}};
    // The second copy must find its partners seven places earlier, so each batch ends up with two
    // instances.
    std::vector<DrawItem> doubled = items;
    doubled.insert(doubled.end(), items.begin(), items.end());
    const auto out = zuv_render::batch_draw_items(doubled, true);
    ASSERT_EQ(out.batches.size(), 7u);
    for (const auto& batch : out.batches) EXPECT_EQ(batch.instance_count, 2u);
    EXPECT_EQ(out.batches[1].texture, "a.png");
    EXPECT_EQ(out.batches[3].index_count, 3u);
}

// Lists kept from frame to frame and refilled come out as fresh ones: the
// last frame's items, batches and instances leave nothing behind.
TEST(BatchDrawItems, RefilledBatchesMatchFreshOnes) {
    std::vector<DrawItem> last_frame;
    for (int i = 0; i < 9; ++i) last_frame.push_back(item_of(BuiltinMesh::Torus, float(i)));
    // The odd texture breaks the run, so the old frame leaves 2 batches with instancing and 3
    // without, and 9 instances in either case. That is more instances than the next frame has, so
    // remains would show.
    last_frame[4].texture = "a.png";
    const std::vector<DrawItem> items = {
        item_of(BuiltinMesh::Cube, 0), item_of(BuiltinMesh::Sphere, 1),
        item_of(BuiltinMesh::Cube, 2), item_of(BuiltinMesh::Cube, 3)};
    for (const bool instanced : {true, false}) {
        zuv_render::BatchedDraws kept;
        zuv_render::batch_draw_items_into(last_frame, instanced, kept);
        zuv_render::batch_draw_items_into(items, instanced, kept);
        const auto fresh = zuv_render::batch_draw_items(items, instanced);
        EXPECT_EQ(kept.batches, fresh.batches) << instanced;
        EXPECT_EQ(kept.instances, fresh.instances) << instanced;
        // An empty frame must clear the lists too, and not return early with the old content in
        // place.
        zuv_render::batch_draw_items_into({}, instanced, kept);
        EXPECT_TRUE(kept.batches.empty() && kept.instances.empty());
    }
}

TEST_F(DrawWorld, RefilledListsMatchFreshOnes) {
    zuv_render::DrawLists kept;
    // The first frame puts something into all three lists. The second has nothing for opaque and
    // terrain, so a list cleared only when there is something to add would keep its old entries.
    const Entity gone_opaque = model_at(-1.0f);
    const Entity gone_blended = model_at(-2.0f, coloured(0.5f));
    const Entity gone_terrain = spawn_at(at(0, 0, -3.0f));
    world.insert(gone_terrain, zuv_gamesys::terrain::Terrain{});
    view.overlays.push_back({at(0, 0, -100.0f), {1, 1, 1, 0.5f}, BuiltinMesh::Torus});
    zuv_render::collect_draws_into(world, view, sources, kept);
    // Demands that none of the three lists is empty; otherwise the comparison after the refill
    // would prove nothing for that list.
    ASSERT_FALSE(kept.opaque.empty() || kept.blended.empty() || kept.terrain.empty());

    world.despawn(gone_opaque);
    world.despawn(gone_blended);
    world.despawn(gone_terrain);
    view.overlays.clear();
    model_at(-4.0f, coloured(0.25f));
    const Entity sprite = spawn_at(at(0, 0, -6.0f));
    world.insert(sprite, Sprite{});
    zuv_render::collect_draws_into(world, view, sources, kept);
    const auto fresh = draw();
    EXPECT_EQ(kept.opaque, fresh.opaque);
    EXPECT_EQ(kept.blended, fresh.blended);
    EXPECT_EQ(kept.terrain, fresh.terrain);
    EXPECT_EQ(kept.blended.size(), 2u);
    EXPECT_TRUE(kept.opaque.empty() && kept.terrain.empty());
}

// ---- Shadow casters ----------------------------------------------------------

TEST_F(DrawWorld, ShadowCasters) {
    models.models["models/tree.zmodel"] = tree_model();
    const Entity cube = model_at(0);
    world.insert(cube, zuv_gamesys::shadow::ShadowCaster{true, true, 0x10003});
    const Entity truncated = model_at(0);
    // The low 16 bits of 0x10000 are 0, so no layer is left to cast into and the entity is dropped
    // without being counted as skipped.
    world.insert(truncated, zuv_gamesys::shadow::ShadowCaster{true, true, 0x10000});
    const Entity glass = model_at(0, coloured(0.5f));
    Model tree;
    tree.mesh_asset = "models/tree.zmodel";
    const Entity tree_entity = model_at(0, tree);
    // A scale of 0 in y squashes the cube to a sheet, and it is expected neither among the casters
    // nor in the skip counts.
    const Entity flat = spawn_at(zuv_render::scale_matrix(1, 0, 1));
    world.insert(flat, Model{});
    const Entity ground = spawn_at(Mat4{});
    world.insert(ground, zuv_gamesys::terrain::Terrain{});

    const auto out = zuv_render::collect_shadow_casters(world, sources);
    ASSERT_EQ(out.casters.size(), 2u);
    EXPECT_EQ(out.casters[0].entity, cube);
    // 0x10003 is cut to its low 16 bits, 3.
    EXPECT_EQ(out.casters[0].layers, 3u);
    EXPECT_EQ(out.casters[0].geometry_version, 0u);
    EXPECT_EQ(out.casters[1].entity, tree_entity);  // the bark; the leaves have a cut-off
    EXPECT_EQ(out.casters[1].animated, 1u);
    EXPECT_EQ(out.casters[1].index_count, 3u);
    // The glass cube alone. A half transparent caster is counted here and not drawn into the
    // shadows.
    EXPECT_EQ(out.skipped_transparent, 1u);
    EXPECT_EQ(out.skipped_cutout, 1u);
    ASSERT_EQ(out.terrain.size(), 1u);
    EXPECT_EQ(out.terrain[0].entity, ground);
    // The ground has no ShadowCaster of its own and casts on layer 1.
    EXPECT_EQ(out.terrain[0].layers, 1u);
    (void)truncated;
    (void)glass;
}

// ---- Path lists ---------------------------------------------------------------

TEST_F(DrawWorld, TexturePathsAreSortedAndUnique) {
    models.models["models/tree.zmodel"] = tree_model();
    // Blank text counts as no texture, and "a.png" appears twice here and once more in the fog
    // below, yet is listed once.
    const char* textures[] = {"  ", "b.png", "a.png", "a.png"};
    for (const char* t : textures) {
        Model m;
        m.texture = t;
        // Invisible and without a transform, these models would not be drawn. Their textures are
        // still listed.
        m.visible = false;  // every model counts
        world.insert(world.spawn(), m);
    }
    Model tree;
    tree.mesh_asset = "models/tree.zmodel";
    // Adds the path from the manifest, in the same "models/bark.png" form that the draw items use
    // to look it up. The leaves have no texture and add nothing.
    world.insert(world.spawn(), tree);
    Sprite sprite;
    sprite.texture = "c.png";
    world.insert(world.spawn(), sprite);
    zuv_gamesys::fog::FogEmitter fog;
    fog.texture = "a.png";
    world.insert(world.spawn(), fog);
    EXPECT_EQ(zuv_render::collect_texture_paths(world, sources),
              (std::vector<std::string>{"a.png", "b.png", "c.png", "models/bark.png"}));
}

TEST(CollectModelPaths, SortedUniqueNonEmpty) {
    World world;
    for (const char* path : {"m/b.zmodel", "", "m/a.obj", "m/b.zmodel"}) {
        Model m;
        m.mesh_asset = path;
        world.insert(world.spawn(), m);
    }
    EXPECT_EQ(zuv_render::collect_model_paths(world),
              (std::vector<std::string>{"m/a.obj", "m/b.zmodel"}));
    EXPECT_TRUE(zuv_render::collect_model_paths(World{}).empty());
}

// ---- Shadow casters against what the camera sees ----------------------------

// A camera 10 above the origin looking straight down, 60 degrees across
// either way: it sees |x|, |z| < 5.77 on the ground (y = 0).
Mat4 overhead_camera() {
    // 0.5236 rad is 30 degrees, half the opening angle. At a distance of 10 this reaches 10 *
    // tan(30) = 5.77 to each side.
    const float f = 1.0f / std::tan(0.5236f);
    // Depth comes out as (d - 0.1) / d at distance d: 0 at the near plane of 0.1, 0.99 at 10, and
    // towards 1 without a far plane.
    const Mat4 proj =
        zuv_base::from_columns({f, 0, 0, 0}, {0, f, 0, 0}, {0, 0, -1, -1}, {0, 0, -0.1f, 0});
    // The camera looks along -y, so y cannot serve as the up direction; -z takes its place.
    return proj * zuv_base::look_at({0, 10, 0}, {0, 0, 0}, {0, 0, -1});
}

// One batch with one instance per entry, even where neighbours share a mesh, so a test knows which
// instance belongs to which entry.
zuv_render::BatchedDraws batches_of(const std::vector<std::pair<zuv_render::MeshKey, Vec3>>& at_) {
    zuv_render::BatchedDraws out;
    for (const auto& [mesh, where] : at_) {
        zuv_render::DrawBatch batch;
        batch.mesh = mesh;
        batch.first_instance = static_cast<std::uint32_t>(out.instances.size());
        batch.instance_count = 1;
        zuv_render::DrawInstance instance;
        instance.model = at(where.x, where.y, where.z);
        out.instances.push_back(instance);
        out.batches.push_back(batch);
    }
    return out;
}

TEST(KeepCastersReaching, KeepsWhatShadowsTheViewAndDropsWhatCannot) {
    // The receiver: a ground slab 20 across, of which the camera sees the
    // middle. Each case is one unit cube and whether it must stay.
    zuv_render::BatchedDraws ground = batches_of({{BuiltinKey{BuiltinMesh::Cube}, {0, -0.5f, 0}}});
    // Scaled about its centre at y = -0.5, the slab covers -10 to 10 in x and z with its top at y
    // = 0.
    ground.instances[0].model.at(0, 0) = 20.0f;
    ground.instances[0].model.at(2, 2) = 20.0f;
    const Vec3 down{0, -1, 0};
    const Vec3 slanted = zuv_base::normalize(Vec3{1, -1, 0});
    struct Case {
        const char* what;
        Vec3 light;
        Vec3 cube;
        bool kept;
    };
    // The numbers sit close to the edges. The cube at x = 6.2 begins at 5.7, just inside the 5.77
    // the camera sees; the one at 9.5 covers 9 to 10, on the slab but out of view. Under the
    // slanted light a cube moves one unit in +x for each unit it falls, so from (-8, 4) it lands
    // at x = -4 in view, and from (8, 4) at x = 12, off the slab.
    const Case cases[] = {
        {"in sight", down, {0, 3, 0}, true},
        {"above the camera, shadow in sight", down, {0, 25, 0}, true},
        {"beside the view, shadow on its edge", down, {6.2f, 1, 0}, true},
        {"beside the view, shadow beside it", down, {9.5f, 1, 0}, false},
        {"beyond the receivers", down, {30, 1, 0}, false},
        {"beside the view, thrown into it", slanted, {-8, 4, 0}, true},
        {"beside the view, thrown away from it", slanted, {8, 4, 0}, false},
        {"beside the receivers, thrown away from them", slanted, {12, 1, 0}, false},
    };
    for (const Case& c : cases) {
        zuv_render::BatchedDraws casters = batches_of({{BuiltinKey{BuiltinMesh::Cube}, c.cube}});
        zuv_render::keep_casters_reaching(ground, overhead_camera(), c.light, 0.2f, casters);
        EXPECT_EQ(casters.instances.size(), c.kept ? 1u : 0u) << c.what;
        // A batch that has lost its last instance must go as well, not stay behind with a count of
        // 0.
        EXPECT_EQ(casters.batches.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(KeepCastersReaching, KeepsOrderAndWhatItCannotBound) {
    const Vec3 down{0, -1, 0};
    const zuv_render::MeshKey cube = BuiltinKey{BuiltinMesh::Cube};
    const zuv_render::MeshKey imported = zuv_render::ImportedKey{"m/tree.obj"};
    const zuv_render::BatchedDraws ground = batches_of({{cube, {0, 0, 0}}, {cube, {3, 0, 0}}});
    const std::vector<std::pair<zuv_render::MeshKey, Vec3>> casters_at = {
        {cube, {40, 1, 0}}, {imported, {40, 1, 0}}, {cube, {0, 2, 0}}, {cube, {3, 2, 0}}};

    // Cubes two runs of a batch apart: the dropped one's batch goes, the
    // others keep their order; an imported mesh's bounds are not known.
    zuv_render::BatchedDraws casters = batches_of(casters_at);
    // Joins the cubes at x = 0 and x = 3 into one batch of two and drops the batch that held the
    // second. The instance list itself is unchanged.
    casters.batches[2].instance_count = 2;
    casters.batches.pop_back();
    zuv_render::keep_casters_reaching(ground, overhead_camera(), down, 0.2f, casters);
    ASSERT_EQ(casters.batches.size(), 2u);
    EXPECT_EQ(casters.batches[0].mesh, imported);
    // The first instance was removed, so the later ranges move down by one: the imported mesh from
    // 1 to 0 and the pair of cubes from 2 to 1. Old offsets would draw the wrong instances.
    EXPECT_EQ(casters.batches[0].first_instance, 0u);
    EXPECT_EQ(casters.batches[1].first_instance, 1u);
    EXPECT_EQ(casters.batches[1].instance_count, 2u);
    ASSERT_EQ(casters.instances.size(), 3u);
    EXPECT_EQ(casters.instances[1].model.at(3, 0), 0.0f);
    EXPECT_EQ(casters.instances[2].model.at(3, 0), 3.0f);

    // A receiver of unknown bounds keeps every caster.
    casters = batches_of(casters_at);
    // Nothing can be ruled out when the area that receives shadows is unknown, so even the cube at
    // x = 40 stays.
    zuv_render::keep_casters_reaching(batches_of({{imported, {0, 0, 0}}}), overhead_camera(), down,
                                      0.2f, casters);
    EXPECT_EQ(casters.instances.size(), 4u);

    // With nothing to receive them only the imported caster stays.
    casters = batches_of(casters_at);
    // No receivers is a different case from unknown ones: casters with known bounds are all
    // dropped, while one that cannot be measured is still kept.
    zuv_render::keep_casters_reaching({}, overhead_camera(), down, 0.2f, casters);
    ASSERT_EQ(casters.batches.size(), 1u);
    EXPECT_EQ(casters.batches[0].mesh, imported);
}

}  // namespace
