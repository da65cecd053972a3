/*
 * Drives update_voxel_player one frame at a time over a small voxel world and checks what it does
 * to the player, the voxels and the HUD entities. Tests write keys, buttons and scroll into the
 * shared Input resource, then call frame(), which runs the update and ends that frame's input.
 * Results are read back from PlayerState, from VoxelWorld and from components in the World. No
 * worker threads run, so the chunks around the start come from the prime call in SetUp, and frame
 * counts times dt give exact simulated times.
 */
#include "zuv_voxel/player.hpp"

#include <gtest/gtest.h>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_input/input.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_voxel {
namespace {

constexpr std::uint8_t kBasalt = static_cast<std::uint8_t>(BlockKind::Basalt);
// The deck's voxels fill layer y = 4, so their tops are at 5.0. The player stands in the middle of
// its column, with the feet in cell (0, 5, 3).
constexpr Vec3 kStart{0.5f, 5.0f, 3.5f};  // on the outpost's deck

// A player standing on the deck of a small haven, pointer captured.
struct PlayerTest : ::testing::Test {
    World world;
    Entity view;
    std::unique_ptr<VoxelWorld> voxels;
    std::unique_ptr<PlayerState> player;

    void SetUp() override {
        // The resources go in before anything uses them: chunk meshes are kept in Deformed, and
        // input() dereferences its lookup without a check.
        world.insert_resource(zuv_render::Deformed{});
        world.insert_resource(zuv_input::Input{});
        world.insert_resource(zuv_core::Time{});
        view = zuv_scene::spawn_named(world, "Camera", {});
        WorkerOptions none;
        none.workers = 0;
        voxels = std::make_unique<VoxelWorld>(
            std::make_shared<const WorldGenerator>(1337, 16.0f, 0, 240.0f), 2, view, none);
        voxels->prime(world, kStart, 0);
        player = std::make_unique<PlayerState>(PlayerSettings{}, view, kStart, 0.0f, 0.0f);
        // With the pointer free, the first left click would only capture it and mine nothing, as
        // the escape test shows.
        input().cursor_locked = true;
    }
    void TearDown() override { player->despawn_entities(world); }

    zuv_input::Input& input() { return *world.resource_mut<zuv_input::Input>(); }

    // One frame, then the input frame closes as the runtime's would.
    void frame(float dt = 1.0f / 60.0f) {
        update_voxel_player(*player, dt, -100.0f, *voxels, world);
        // Clearing pressed and released makes each key edge count for one frame, while a key that
        // went down stays held until key_up. Without the resets of mouse_delta and scroll, one
        // movement would act again on the next frame.
        auto in = world.resource_mut<zuv_input::Input>();
        in->pressed.clear();
        in->released.clear();
        in->mouse_delta = {};
        in->scroll = 0.0f;
    }
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) frame(dt);
    }
    std::size_t count_named(std::string_view name) {
        std::size_t n = 0;
        for (Entity e : world.query<zuv_scene::Name>())
            n += world.get<zuv_scene::Name>(e)->value == name;
        return n;
    }
    zuv_scene::Transform transform(Entity e) { return *world.get_cloned<zuv_scene::Transform>(e); }
};

TEST_F(PlayerTest, WalksAtItsSpeedOnTheDeck) {
    frames(10);
    EXPECT_TRUE(player->on_ground);
    EXPECT_NEAR(player->position.y, 5.0f, 0.01f);
    input().key_down("w");
    // Forward is -z at the starting yaw, hence the negated velocity. The 40 frames last 0.67 s,
    // enough to reach full walking speed; shift then multiplies it by 7.92 / 4.8 = 1.65.
    frames(40);
    EXPECT_NEAR(-player->velocity.z, 4.8f, 0.01f);
    EXPECT_NEAR(player->velocity.x, 0.0f, 1e-5f);
    input().key_down("shift");
    frames(30);
    EXPECT_NEAR(-player->velocity.z, 7.92f, 0.01f);
    // The view sits at the eye.
    EXPECT_NEAR(transform(view).translation.y, player->position.y + 1.62f, 1e-5f);
}

TEST_F(PlayerTest, MiningBasaltTakesItsHardness) {
    // A block at eye height straight ahead.
    ASSERT_TRUE(voxels->set_voxel({0, 6, 1}, kBasalt));
    frames(5, 0.01f);
    input().key_down("mouseleft");
    // At 0.01 s a frame, 65 frames are 0.65 s and the 7 further down make 0.72 s, so the breaking
    // time is pinned between the two.
    frames(65, 0.01f);
    EXPECT_EQ(voxels->voxel({0, 6, 1}).id, kBasalt) << "0.65 s is not enough";
    EXPECT_TRUE(player->mining.active);
    EXPECT_EQ(player->mining.block, (IVec3{0, 6, 1}));
    // The highlight shrinks and brightens with the progress.
    const float p = player->mining.progress;
    EXPECT_NEAR(transform(player->hud.highlight).scale.x, 1.02f - 0.1f * p, 1e-5f);
    frames(7, 0.01f);
    EXPECT_EQ(voxels->voxel({0, 6, 1}).id, 0) << "0.72 s breaks it";
    EXPECT_EQ(count_named("Debris"), 8U);
    // Releasing the button first stops the player from mining whatever the view meets next, which
    // could add debris while the eight pieces run out their 1.11 s.
    input().key_up("mouseleft");
    frames(111, 0.01f);
    EXPECT_EQ(count_named("Debris"), 0U);
}

TEST_F(PlayerTest, EscapeReleasesThePointerAndStopsMining) {
    ASSERT_TRUE(voxels->set_voxel({0, 6, 1}, kBasalt));
    input().key_down("mouseleft");
    frames(5, 0.01f);
    EXPECT_TRUE(player->mining.active);
    // The left button is still down here, so mining has to end because of escape and not because
    // the button was let go.
    input().key_down("escape");
    frame(0.01f);
    EXPECT_FALSE(player->mining.active);
    EXPECT_FALSE(world.resource<zuv_input::Input>()->cursor_locked);
    // The next left click captures again and does not mine yet.
    input().key_up("mouseleft");
    frame(0.01f);
    input().key_down("mouseleft");
    frame(0.01f);
    EXPECT_TRUE(world.resource<zuv_input::Input>()->cursor_locked);
    EXPECT_FALSE(player->mining.active);
}

TEST_F(PlayerTest, PlacingNeverFillsTheBodysCells) {
    frames(10);
    // Looking straight down at the deck: the target is the feet cell.
    player->pitch = -1.55f;
    input().key_down("mouseright");
    frame();
    EXPECT_EQ(voxels->voxel({0, 5, 3}).id, 0);
    EXPECT_NEAR(player->place_cooldown, 0.22f, 1e-6f);
    // Looking ahead at a wall: the block goes in front of it.
    input().key_up("mouseright");
    player->pitch = 0.0f;
    ASSERT_TRUE(voxels->set_voxel({0, 6, 0}, kBasalt));
    frame();
    // Only about 0.03 s of the 0.22 s cooldown have passed, so letting go and pressing again does
    // not have to wait it out. The wall's near face is at z = 1, which puts the new block in (0,
    // 6, 1).
    input().key_down("mouseright");
    frame();
    EXPECT_EQ(voxels->voxel({0, 6, 1}).id, static_cast<std::uint8_t>(kHotbar[0]));
}

TEST_F(PlayerTest, SlotsAndTheHeldBlock) {
    frame();
    // Slots count from 0, so key "6" selects slot 5. Scrolling by -1 moves one slot on and wraps
    // from 8 to 0. A key is applied before the scroll: "3" selects slot 2, then -1 moves to 3.
    const struct {
        std::size_t from;
        std::optional<const char*> key;
        float scroll;
        std::size_t to;
    } cases[] = {
        {8, std::nullopt, -1.0f, 0}, {0, std::nullopt, 1.0f, 8}, {0, "3", -1.0f, 3},
        {4, "6", 0.0f, 5},           {5, "2", 0.0f, 1},
    };
    // The last case leaves slot 1 selected, and the held-block check after the loop relies on
    // that.
    for (const auto& c : cases) {
        player->selected_slot = c.from;
        if (c.key) input().key_down(*c.key);
        input().scroll = c.scroll;
        frame();
        if (c.key) input().key_up(*c.key);
        EXPECT_EQ(player->selected_slot, c.to) << c.from << " " << c.scroll;
    }
    // Slot 1 holds Basalt: lit. Slot 5 holds a Lamp: unlit, lamp-coloured.
    EXPECT_FALSE(world.get<zuv_gamesys::Model>(player->hud.held_block)->unlit);
    player->selected_slot = 5;
    frame();
    const auto held = *world.get_cloned<zuv_gamesys::Model>(player->hud.held_block);
    EXPECT_TRUE(held.unlit);
    EXPECT_EQ(held.color, (zuv_base::Vec4{1.0f, 0.8f, 0.52f, 1.0f}));
}

TEST_F(PlayerTest, HudLayout) {
    frames(3);
    // The slots are 0.00816 apart and centred on slot 4, so slot 0 sits at -4 x 0.00816 =
    // -0.03264.
    EXPECT_NEAR(transform(player->hud.slots[0]).translation.x, -0.03264f, 1e-6f);
    EXPECT_NEAR(transform(player->hud.slots[4]).translation.x, 0.0f, 1e-7f);
    EXPECT_NEAR(transform(player->hud.slots[8]).translation.x, 0.03264f, 1e-6f);
    EXPECT_EQ(world.get<zuv_scene::Parent>(player->hud.slots[0])->entity, view);
    // The highlight has no parent because it marks a block in the world, while the slots move with
    // the view.
    EXPECT_FALSE(world.get<zuv_scene::Parent>(player->hud.highlight));
    EXPECT_EQ(transform(player->hud.fuel_bar).scale, (Vec3{0, 0, 0})) << "a full tank hides it";
    EXPECT_NEAR(transform(player->hud.held_block).translation.y, -0.0504f, 1e-6f);

    // After 1.3 s of jetpack, high above the world, half the tank is left:
    // a gauge 0.036 wide, centred at x = -0.018.
    player->position = {0.5f, 300.0f, 3.5f};
    // Off the ground, space fires the jetpack at once; on the ground it would start with a jump.
    // The gauge keeps its left end at -0.036 as it shrinks.
    player->on_ground = false;
    input().key_down("space");
    frames(130, 0.01f);
    EXPECT_NEAR(player->fuel, 1.3f, 1e-4f);
    const auto gauge = transform(player->hud.fuel_bar);
    EXPECT_NEAR(gauge.scale.x, 0.036f, 1e-5f);
    EXPECT_NEAR(gauge.translation.x, -0.018f, 1e-5f);
}

TEST_F(PlayerTest, JetpackAndTerminalSpeed) {
    frames(10);
    input().key_down("space");
    frame();
    EXPECT_EQ(player->velocity.y, 7.2f) << "the jump";
    frames(60);
    EXPECT_LT(player->fuel, 2.6f) << "the jetpack burns while space is held";
    // A fall through a long empty shaft is limited to 40 units a second.
    player->position = {0.5f, 300.0f, 3.5f};
    player->velocity = {0, -40.0f, 0};
    input().key_up("space");
    // The step is capped, so the player falls 40 x 0.05 = 2 units, from 300 to 298. Space was
    // released first, since a burning jetpack would slow the fall.
    frame(0.5f);  // counts as 0.05 s
    EXPECT_EQ(player->velocity.y, -40.0f);
    EXPECT_NEAR(player->position.y, 298.0f, 1e-4f);
}

}  // namespace
}  // namespace zuv_voxel
