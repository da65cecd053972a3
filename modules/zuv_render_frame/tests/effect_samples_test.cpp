/*
 * Builds worlds by hand, gathers effect samples from them and checks the result. The first test
 * follows the samples on through attach and collect_draws, from component state to sprite draw
 * items, while the second stops at the gathered samples. No simulation step runs: ages, sizes and
 * brightness are written straight into the states, so each expected value can be worked out from
 * the helpers and emitter fields.
 */
#include "zuv_render_frame/effect_samples.hpp"

#include <gtest/gtest.h>

#include "zuv_fog/fog.hpp"
#include "zuv_gamesys/fog.hpp"
#include "zuv_gamesys/particles.hpp"
#include "zuv_particles/particles.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_scene/transform.hpp"

namespace {

using zuv_base::Mat4;
using zuv_base::Vec4;
using zuv_ecs::Entity;
using zuv_ecs::World;
using zuv_render::DrawItem;
using zuv_render::MaterialKind;

// Writes only the translation entries; the rest stay as a default Mat4 leaves them.
Mat4 at(float x, float y, float z) {
    Mat4 m;
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

// Lifetime is fixed at 4, so an age of 1 means a life fraction of 0.25.
zuv_fog::FogPuff puff(float z, float age, float size, float brightness) {
    zuv_fog::FogPuff p;
    p.position = {0, 0, z};
    p.age = age;
    p.lifetime = 4.0f;
    p.size = size;
    p.brightness = brightness;
    return p;
}

// Lifetime is fixed at 2, so an age of 0.5 is again a quarter of the life.
zuv_particles::Particle particle(float z, float age) {
    zuv_particles::Particle p;
    p.position = {0, 0, z};
    p.age = age;
    p.lifetime = 2.0f;
    return p;
}

// The states the fog and particle modules keep beside their emitters reach
// the draw lists: puffs by diameter and brightness, particles by age.
TEST(EffectSamples, StatesBecomeSpriteItems) {
    World world;
    const Entity fog = world.spawn();
    world.insert(fog, zuv_scene::GlobalTransform{Mat4{}});
    zuv_gamesys::fog::FogEmitter emitter;
    emitter.density = 1.0f;
    emitter.color = {1, 1, 1, 1};
    world.insert(fog, emitter);
    zuv_fog::FogState fog_state = zuv_fog::FogState::fresh(fog);
    // Both puffs share position and size, so only brightness 0.55 against 1 tells which of them
    // was drawn.
    fog_state.puffs = {puff(-8, 1.0f, 3.0f, 0.55f), puff(-8, 0.0f, 3.0f, 1.0f)};
    world.insert(fog, fog_state);

    const Entity sparks = world.spawn();
    world.insert(sparks, zuv_scene::GlobalTransform{Mat4{}});
    zuv_gamesys::particles::ParticleEmitter spark_emitter;
    spark_emitter.size = 0.5f;
    spark_emitter.color = {1, 1, 1, 1};
    spark_emitter.texture = "spark.png";
    world.insert(sparks, spark_emitter);
    zuv_particles::ParticleState spark_state = zuv_particles::ParticleState::fresh(sparks);
    spark_state.particles = {particle(-4, 0.5f)};
    world.insert(sparks, spark_state);

    // An emitter whose state holds nothing yet draws nothing and is left out.
    const Entity idle = world.spawn();
    world.insert(idle, zuv_scene::GlobalTransform{Mat4{}});
    world.insert(idle, spark_emitter);
    world.insert(idle, zuv_particles::ParticleState::fresh(idle));

    const zuv_render::EffectSamples samples = zuv_render::gather_effect_samples(world);
    // Samples are counted per emitter, not per sprite: the two puffs still give one fog sample.
    ASSERT_EQ(samples.fog.size(), 1u);
    ASSERT_EQ(samples.particles.size(), 1u);
    EXPECT_EQ(samples.particles[0].entity, sparks);

    zuv_render::DrawSources sources;
    // Must come before collect_draws, which sees the samples only through sources.
    samples.attach(sources);
    const zuv_render::CameraView view;  // identity: depth is the item's z
    const auto lists = zuv_render::collect_draws(world, view, sources);
    ASSERT_EQ(lists.blended.size(), 2u);  // the newborn puff is invisible

    const DrawItem& drawn_puff = lists.blended[0];  // farthest first
    EXPECT_EQ(drawn_puff.model, at(0, 0, -8) * zuv_render::scale_matrix(3.0f, 3.0f, 3.0f));
    // life 0.25: min(2, 1) * min(3, 1) * brightness 0.55 * density 1 * alpha 1.
    EXPECT_FLOAT_EQ(drawn_puff.color.w, 0.55f);
    EXPECT_EQ(drawn_puff.material_kind, MaterialKind::Sprite);

    const DrawItem& spark = lists.blended[1];
    EXPECT_EQ(spark.texture, "spark.png");
    EXPECT_EQ(spark.surface, (Vec4{0, 0, 0, 0}));
    // Age 0.5 of lifetime 2 leaves 0.75 of the life, which is the alpha expected for an emitter
    // alpha of 1.
    EXPECT_FLOAT_EQ(spark.color.w, 0.75f);
    // The scale is the emitter's size 0.5, whereas a puff brings its own size.
    EXPECT_EQ(spark.model, at(0, 0, -4) * zuv_render::scale_matrix(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(spark.material_kind, MaterialKind::Sprite);
}

TEST(EffectSamples, WorldWithoutStatesGivesNothing) {
    World world;
    const Entity e = world.spawn();
    // An emitter alone is not enough: with no state beside it there is nothing to sample.
    world.insert(e, zuv_gamesys::particles::ParticleEmitter{});
    const zuv_render::EffectSamples samples = zuv_render::gather_effect_samples(world);
    EXPECT_TRUE(samples.fog.empty());
    EXPECT_TRUE(samples.particles.empty());
}

}  // namespace
