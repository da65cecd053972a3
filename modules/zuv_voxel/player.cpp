/*
 * Turns one frame of input into a moved body, edited voxels and a fresh view. update_voxel_player
 * copies the input into a Controls snapshot, applies look, slot and velocity changes, then walks
 * the body through move_axis, which tests each step with body_blocked. The ray is cast from the
 * moved eye, and its single hit feeds mining, placing and the highlight box. PlayerState carries
 * what lasts between frames, so order matters: on_ground is read for steering and jumping before
 * this frame's moves set it again.
 */
#include "zuv_voxel/player.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "zuv_core/time.hpp"
#include "zuv_gamesys/model.hpp"
#include "zuv_gamesys/shadow.hpp"
#include "zuv_input/input.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_voxel/quat.hpp"

namespace zuv_voxel {

namespace {

using zuv_base::Vec4;
using zuv_gamesys::Model;

constexpr float kEye = 1.62f;
// Scales the HUD lengths computed below: neighbouring slots stand 0.034 * 0.24 = 0.00816 apart.
constexpr float kHudUnit = 0.24f;

// What one frame of input asks of the player.
struct Controls {
    float strafe = 0, forward = 0, turn = 0, look = 0;
    zuv_base::Vec2 mouse;
    float scroll = 0;
    std::optional<int> digit;
    bool jump_pressed = false, jump_held = false, down_held = false, sprint = false;
    bool fly_toggle = false, respawn = false, escape = false;
    bool left_pressed = false, mine = false, place_pressed = false, place_held = false;
    bool pick = false, captured = false;
};

// Keys and stick are added, so an axis can exceed 1 when both are used. The walk wish is cut back
// to length 1 later; turn and look are not.
Controls read_controls(const zuv_input::Input& in) {
    Controls c;
    c.strafe = in.axis("a", "d") + in.analog("leftx");
    c.forward = in.axis("s", "w") + in.analog("lefty");
    c.turn = in.axis("left", "right") + in.analog("rightx");
    c.look = in.axis("down", "up") + in.analog("righty");
    c.mouse = in.mouse_delta;
    c.scroll = in.scroll;
    // When several digits go down in one frame, the lowest wins.
    for (int n = 1; n <= 9; ++n) {
        if (in.was_pressed(std::to_string(n))) {
            c.digit = n;
            break;
        }
    }
    c.jump_pressed = in.was_pressed("space") || in.was_pressed("pada");
    c.jump_held = in.is_down("space") || in.is_down("pada");
    c.down_held = in.is_down("ctrl") || in.is_down("c");
    c.sprint = in.is_down("shift");
    c.fly_toggle = in.was_pressed("f");
    c.respawn = in.was_pressed("r");
    c.escape = in.was_pressed("escape");
    c.left_pressed = in.was_pressed("mouseleft");
    // The trigger mines but does not count as left_pressed, so it cannot capture the pointer.
    c.mine = in.is_down("mouseleft") || in.analog("righttrigger") > 0.5f;
    c.place_pressed = in.was_pressed("mouseright");
    c.place_held = in.is_down("mouseright");
    c.pick = in.was_pressed("mousemiddle");
    c.captured = in.cursor_locked;
    return c;
}

// The pointer capture request: the window locks and hides the cursor.
void set_captured(World& world, bool captured) {
    auto in = world.resource_mut<zuv_input::Input>();
    in->cursor_locked = captured;
    in->cursor_hidden = captured;
}

// Without a VoxelOrigin resource, voxel space and scene space coincide.
Vec3 origin_of(const World& world) {
    if (auto o = world.get_resource<VoxelOrigin>()) return o->translation;
    return {};
}

// Returns a reference, so callers change the vector in place. Any axis other than 0 or 1 means z.
float& component(Vec3& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

std::int32_t floor_i(float v) {
    return floor_to_i32(v);
}

Vec3 center_of(IVec3 b) {
    return {static_cast<float>(b.x) + 0.5f, static_cast<float>(b.y) + 0.5f,
            static_cast<float>(b.z) + 0.5f};
}

Vec4 block_color(std::uint8_t kind) {
    const Vec3 c = block_info(kind).color;
    return {c.x, c.y, c.z, 1.0f};
}

Model cube_model(Vec4 color, bool unlit) {
    Model m;
    m.mesh = zuv_gamesys::BuiltinMesh::Cube;
    m.color = color;
    m.unlit = unlit;
    return m;
}

// The cells the body covers at `p`, and whether any blocks. The walk counts
// in 64 bits: near the ends of the 32-bit range a coordinate saturates, and
// a 32-bit counter stepping past INT32_MAX would never end.
bool body_blocked(const VoxelWorld& world, Vec3 p) {
    // The upper edges are pulled in by 0.0001 so that touching a face is not overlap: at x = 0.7
    // the right edge is 0.9999, still cell 0. In height, feet at 5.0 cover cells 5 and 6, feet at
    // 5.5 cover 5 to 7.
    const std::int64_t x0 = floor_i(p.x - 0.3f), x1 = floor_i(p.x + 0.3f - 0.0001f);
    const std::int64_t y0 = floor_i(p.y), y1 = floor_i(p.y + 1.8f - 0.0001f);
    const std::int64_t z0 = floor_i(p.z - 0.3f), z1 = floor_i(p.z + 0.3f - 0.0001f);
    for (std::int64_t y = y0; y <= y1; ++y) {
        for (std::int64_t z = z0; z <= z1; ++z) {
            for (std::int64_t x = x0; x <= x1; ++x) {
                const VoxelLookup look =
                    world.voxel({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                 static_cast<std::int32_t>(z)});
                // An unknown cell counts as solid, so the body cannot walk or fall into a part of
                // the world that is not loaded.
                if (!look.known || look.id != 0) return true;
            }
        }
    }
    return false;
}

// ---- The heads-up display ----------------------------------------------

Entity spawn_hud_entity(World& world, std::string_view name, Vec4 color, bool unlit,
                        std::optional<Entity> parent) {
    // The entity starts with a default transform; lay_out_hud gives it its place and size later in
    // the same frame.
    const Entity e = zuv_scene::spawn_named(world, name, zuv_scene::Transform{});
    world.insert(e, cube_model(color, unlit));
    world.insert(e, zuv_gamesys::shadow::ShadowCaster{false, false, 1});
    if (parent) zuv_scene::set_parent(world, e, *parent);
    return e;
}

void build_hud(PlayerState& p, World& world) {
    HudHandles& hud = p.hud;
    for (Entity& bar : hud.crosshair)
        bar = spawn_hud_entity(world, "HUD crosshair", {1, 1, 1, 0.85f}, true, p.view);
    for (Entity& slot : hud.slots)
        slot = spawn_hud_entity(world, "HUD slot", {0.06f, 0.06f, 0.09f, 0.55f}, true, p.view);
    // These colours are set once, because kHotbar is constant and a slot never changes its kind.
    for (std::size_t i = 0; i < hud.slot_blocks.size(); ++i)
        hud.slot_blocks[i] = spawn_hud_entity(
            world, "HUD block", block_color(static_cast<std::uint8_t>(kHotbar[i])), true, p.view);
    hud.fuel_bar = spawn_hud_entity(world, "HUD fuel", {1, 0.62f, 0.25f, 0.9f}, true, p.view);
    hud.held_block = spawn_hud_entity(world, "Held block", {0.76f, 0.66f, 1, 1}, false, p.view);
    hud.highlight =
        spawn_hud_entity(world, "Block highlight", {0.76f, 0.66f, 1, 0.16f}, true, std::nullopt);
    hud.built = true;
}

void place(World& world, Entity e, Vec3 translation, Vec3 scale, zuv_base::Quat rotation = {}) {
    // An entity without a Transform is skipped. A call that passes no rotation overwrites the old
    // one with the default.
    if (auto t = world.get_mut<zuv_scene::Transform>(e)) {
        t->translation = translation;
        t->rotation = rotation;
        t->scale = scale;
    }
}

void lay_out_hud(const PlayerState& p, World& world, const std::optional<RayHit>& hit) {
    const HudHandles& hud = p.hud;
    place(world, hud.crosshair[0], {0, 0, -0.12f}, {0.00336f, 0.000432f, 0.00012f});
    place(world, hud.crosshair[1], {0, 0, -0.12f}, {0.000432f, 0.00336f, 0.00012f});

    for (std::size_t i = 0; i < 9; ++i) {
        // Centres the row on slot 4: slot 0 lands at x = -0.03264, slot 4 at 0 and slot 8 at
        // 0.03264.
        const float x = (static_cast<float>(i) - 4.0f) * 0.034f * kHudUnit;
        const bool selected = i == p.selected_slot;
        const float y = selected ? -0.04416f : -0.0456f;
        const float size = selected ? 0.00768f : 0.00672f;
        // The slot plate lies 0.0004 farther from the eye than its block, so the block shows in
        // front of it.
        place(world, hud.slots[i], {x, y, -0.1204f}, {size, size, 0.0002f});
        if (auto m = world.get_mut<Model>(hud.slots[i]))
            m->color = selected ? Vec4{0.76f, 0.66f, 1, 0.9f} : Vec4{0.06f, 0.06f, 0.09f, 0.55f};
        place(world, hud.slot_blocks[i], {x, y, -0.12f}, {0.62f * size, 0.62f * size, 0.0002f});
    }

    // The centre shifts with the width to keep the left end at -0.036. With 1.3 of 2.6 fuel, w is
    // 0.036 and the centre -0.018, so the bar runs from -0.036 to 0. A full tank gets a zero
    // scale, which hides the bar; an empty one keeps a sliver of 0.0001.
    const float f = p.fuel / 2.6f;
    const float w = f * 0.3f * kHudUnit;
    const Vec3 fuel_scale = f < 0.999f ? Vec3{std::max(w, 0.0001f), 0.00096f, 0.0002f} : Vec3{};
    place(world, hud.fuel_bar, {w * 0.5f - 0.036f, -0.0396f, -0.12f}, fuel_scale);

    // The resting height, equal to (0 - 0.21) * 0.24, used as it stands when there is no Time
    // resource. Walking on the ground adds a bob of at most 0.01 * 0.24 = 0.0024.
    float y = -0.0504f;
    if (auto time = world.get_resource<zuv_core::Time>()) {
        const float speed = std::sqrt(p.velocity.x * p.velocity.x + p.velocity.z * p.velocity.z);
        const float elapsed = static_cast<float>(time->elapsed);
        const float b =
            (speed > 0.5f && p.on_ground) ? std::fabs(std::sin(elapsed * 9.0f)) * 0.01f : 0.0f;
        y = (b - 0.21f) * kHudUnit;
    }
    // The fixed tilt is applied first and the swing second, so the swing turns the block about the
    // view's own X axis.
    const zuv_base::Quat held_rotation =
        multiply(axis_angle({1, 0, 0}, -0.9f * p.swing), yaw_pitch(0.75f, 0.35f));
    place(world, hud.held_block, {0.0648f, y, -0.12f}, {0.0204f, 0.0204f, 0.0204f}, held_rotation);
    if (auto m = world.get_mut<Model>(hud.held_block)) {
        const auto kind = static_cast<std::uint8_t>(kHotbar[p.selected_slot]);
        m->color = block_color(kind);
        m->unlit = is_glowing(kind);
    }

    if (hit) {
        const float progress = p.mining.active ? p.mining.progress : 0.0f;
        // At no progress the box is 1.02 wide and stands 0.01 outside the block on each side,
        // which keeps the two surfaces from coinciding.
        const float s = 1.02f - 0.1f * progress;
        place(world, hud.highlight, origin_of(world) + center_of(hit->voxel), {s, s, s});
        if (auto m = world.get_mut<Model>(hud.highlight)) {
            m->visible = true;
            m->color = {0.76f + 0.24f * progress, 0.66f + 0.2f * progress, 1.0f,
                        0.14f + 0.4f * progress};
        }
    } else if (auto m = world.get_mut<Model>(hud.highlight)) {
        m->visible = false;
    }
}

// ---- Debris ---------------------------------------------------------------

void spawn_debris(PlayerState& p, World& world, std::uint8_t kind, IVec3 b) {
    // Unsigned arithmetic lets negative coordinates wrap. The seed depends on the position alone,
    // so a given cell throws the same burst each time.
    const std::uint32_t D = 2263U * static_cast<std::uint32_t>(b.x) +
                            589U * static_cast<std::uint32_t>(b.y) +
                            217U * static_cast<std::uint32_t>(b.z);
    const Vec3 base = origin_of(world) + center_of(b);
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Each piece draws the hashes n + 1 to n + 5. The stride of 7 keeps those ranges apart
        // within one burst.
        const std::uint32_t n = D + 7U * i;
        auto u = [n](std::uint32_t j) { return unit(hash32(n + j)); };
        const Vec3 o{u(1) - 0.5f, u(2) - 0.5f, u(3) - 0.5f};
        const float s = 0.12f + 0.1f * u(4);
        zuv_scene::Transform t;
        t.translation = base + o * 0.6f;
        t.scale = {s, s, s};
        const Entity e = zuv_scene::spawn_named(world, "Debris", t);
        world.insert(e, cube_model(block_color(kind), is_glowing(kind)));
        world.insert(e, zuv_gamesys::shadow::ShadowCaster{false, true, 1});
        // The start offset also sets the throw, so pieces fly away from the centre. The upward 2.5
        // offsets a downward throw: o.y = -0.5 gives a vertical speed of 0.
        p.debris.push_back({e, {5.0f * o.x, 2.5f + 5.0f * o.y, 5.0f * o.z}, 0.7f + 0.4f * u(5)});
    }
}

}  // namespace

PlayerState::PlayerState(PlayerSettings settings_, Entity view_, Vec3 start, float yaw_,
                         float pitch_)
    : settings(settings_), view(view_), position(start), yaw(yaw_), pitch(pitch_), spawn(start) {}

// Tries the whole step, and if that is blocked moves up to the obstructing cell's face. Only the
// end position is tested, so `dist` must stay below one cell or a block could be jumped over; the
// caller keeps it to about 0.4. A zero step leaves velocity and on_ground alone.
void PlayerState::move_axis(const VoxelWorld& world, int axis, float dist) {
    if (dist == 0.0f) return;
    Vec3 moved = position;
    component(moved, axis) += dist;
    if (!body_blocked(world, moved)) {
        position = moved;
        return;
    }
    Vec3 clamped = position;
    float& c = component(clamped, axis);
    const float before = c;
    const float half = axis == 1 ? 0.0f : 0.3f;
    // Stops 0.001 short of the face. Feet at 5.0 rising 0.4 put the head at 7.2, so the feet end
    // at 7 - 1.8 - 0.001 = 5.199. The max keeps a body already inside that gap from being pushed
    // backwards.
    if (dist > 0.0f) {
        if (axis == 1)
            c = std::max(std::floor(before + 1.8f + dist) - 1.8f - 0.001f, before);
        else
            c = std::max(std::floor(before + 0.3f + dist) - 0.3f - 0.001f, before);
    } else {
        // The mirror case: feet at 5.2 falling 0.4 reach 4.8, in cell 4, and come to rest at
        // 5.001.
        c = std::min(std::floor(before - half + dist) + 1.0f + half + 0.001f, before);
    }
    // The clamped place can be blocked too, for example when the body already overlaps a block;
    // the position then stays as it was.
    if (!body_blocked(world, clamped)) position = clamped;
    component(velocity, axis) = 0.0f;
    // The one place that sets on_ground: a downward step that met something.
    if (axis == 1 && dist < 0.0f) on_ground = true;
}

// The highlight and the debris have no parent, so they must be despawned by name rather than with
// the view. Clearing `built` and the list makes a second call do nothing, while a later update
// builds the HUD again.
void PlayerState::despawn_entities(World& world) {
    if (hud.built) {
        for (Entity e : hud.crosshair) zuv_scene::despawn_recursive(world, e);
        for (Entity e : hud.slots) zuv_scene::despawn_recursive(world, e);
        for (Entity e : hud.slot_blocks) zuv_scene::despawn_recursive(world, e);
        zuv_scene::despawn_recursive(world, hud.fuel_bar);
        zuv_scene::despawn_recursive(world, hud.held_block);
        zuv_scene::despawn_recursive(world, hud.highlight);
        hud.built = false;
    }
    for (const Debris& d : debris) zuv_scene::despawn_recursive(world, d.entity);
    debris.clear();
}

void update_debris(std::vector<Debris>& debris, float dt, World& world, float fall) {
    std::vector<Debris> kept;
    kept.reserve(debris.size());
    for (Debris& d : debris) {
        d.life -= dt;
        if (d.life <= 0.0f) {
            zuv_scene::despawn_recursive(world, d.entity);
            continue;
        }
        d.velocity.y -= fall * dt;
        if (auto t = world.get_mut<zuv_scene::Transform>(d.entity)) {
            t->translation = t->translation + d.velocity * dt;
            // Needs dt below about 0.83 to stay positive. The player's cap of 0.05 gives at least
            // 0.94 a frame.
            const float shrink = 1.0f - 1.2f * dt;
            t->scale = t->scale * shrink;
            t->rotation = multiply(axis_angle({0, 1, 0}, 6.0f * dt), t->rotation);
        }
        kept.push_back(d);
    }
    debris = std::move(kept);
}

void update_voxel_player(PlayerState& p, float frame_delta, float fall_limit, VoxelWorld& voxels,
                         World& world) {
    // The held block stands for the whole HUD: once it is dead, the full set is spawned anew.
    if (!p.hud.built || !world.is_alive(p.hud.held_block)) build_hud(p, world);

    Controls in;
    {
        // The scope ends the read access to Input before set_captured asks for write access.
        auto input = world.resource<zuv_input::Input>();
        in = read_controls(*input);
    }
    // Long frames slow the player down instead of producing large jumps: half a second counts as
    // 0.05.
    const float dt = std::min(frame_delta, 0.05f);
    const PlayerSettings& s = p.settings;

    // The click that captures the pointer may turn the view but leaves `interact` false, so it
    // does not also mine a block. The frame that releases it does neither.
    bool look = false;
    bool interact = false;
    if (in.captured && in.escape) {
        set_captured(world, false);
    } else if (!in.captured && in.left_pressed) {
        set_captured(world, true);
        look = true;
    } else if (in.captured) {
        look = true;
        interact = true;
    }
    if (look) {
        // Mouse motion is already an amount per frame and takes no dt; the keys and stick below
        // give a rate, 2.4 radians a second at full deflection.
        p.yaw -= in.mouse.x * s.sensitivity;
        p.pitch -= in.mouse.y * s.sensitivity;
    }
    p.yaw -= in.turn * 2.4f * dt;
    // Runs every frame, so it also bounds the mouse pitch added above. 1.55 is just short of
    // straight up, about 1.571.
    p.pitch = std::clamp(p.pitch + in.look * 2.4f * dt, -1.55f, 1.55f);

    if (in.fly_toggle) {
        p.flying = !p.flying;
        p.velocity = {};
    }
    if (in.digit) p.selected_slot = static_cast<std::size_t>(*in.digit - 1);
    if (in.scroll != 0.0f) {
        const int sign = in.scroll > 0.0f ? 1 : -1;
        // Adding 9 keeps the remainder from going negative: slot 0 scrolled up gives (0 - 1 + 9) %
        // 9 = 8, slot 8 scrolled down gives 18 % 9 = 0.
        p.selected_slot =
            static_cast<std::size_t>((static_cast<int>(p.selected_slot) - sign + 9) % 9);
    }
    if (in.respawn || p.position.y < fall_limit) {
        p.position = p.spawn;
        p.velocity = {};
    }

    // Turned by yaw alone, so looking up or down does not change the walking speed.
    Vec3 wish = rotate(axis_angle({0, 1, 0}, p.yaw), Vec3{in.strafe, 0.0f, -in.forward});
    // Shortens but never lengthens: a diagonal (1, 1) becomes about (0.71, 0.71), while a
    // half-pushed stick keeps its half speed.
    if (zuv_base::dot(wish, wish) > 1.0f) wish = wish / zuv_base::length(wish);
    float speed = s.walk_speed;
    if (in.sprint) speed *= 1.65f;
    if (p.flying) speed *= 2.2f;
    // on_ground still holds last frame's result here. At 60 frames a second the velocity closes
    // about 23% of the gap on the ground or flying, and 5% in the air.
    const float blend = std::min(dt * ((p.on_ground || p.flying) ? 14.0f : 3.0f), 1.0f);
    p.velocity.x += (wish.x * speed - p.velocity.x) * blend;
    p.velocity.z += (wish.z * speed - p.velocity.z) * blend;

    p.since_jump += dt;
    if (p.flying) {
        const float climb = (in.jump_held ? 1.0f : 0.0f) - (in.down_held ? 1.0f : 0.0f);
        p.velocity.y += (climb * speed - p.velocity.y) * blend;
    } else {
        p.velocity.y -= s.gravity * dt;
        // A jump needs a fresh press on the ground. Holding the key starts the jetpack after 0.22
        // seconds, so a short tap burns no fuel.
        if (in.jump_pressed && p.on_ground) {
            p.velocity.y = s.jump_speed;
            p.since_jump = 0.0f;
        } else if (p.since_jump > 0.22f && in.jump_held && !p.on_ground && s.jetpack &&
                   p.fuel > 0.0f) {
            // Gravity was already taken off above, so adding it back leaves a net gain of 16 a
            // second, up to 6.5.
            p.velocity.y = std::min(p.velocity.y + dt * (s.gravity + 16.0f), 6.5f);
            p.fuel = std::max(p.fuel - dt, 0.0f);
        }
        p.velocity.y = std::max(p.velocity.y, -40.0f);
    }
    if (p.on_ground || p.flying) p.fuel = std::min(p.fuel + 1.1f * dt, 2.6f);

    // Cleared so that standing must be proved again each frame. With gravity 13 at 60 frames a
    // second a resting body tries to sink 0.0036, more than the 0.001 gap, and so meets the floor
    // again.
    p.on_ground = false;
    const Vec3 d = p.velocity * dt;
    const float largest = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
    // At the fall limit of 40 and the longest dt the body moves 2 cells, split into 5 steps of
    // 0.4. At least one step is kept, because the count is a divisor below.
    const int steps = std::max(static_cast<int>(std::ceil(largest / 0.4f)), 1);
    const float n = static_cast<float>(steps);
    const Vec3 step{d.x / n, d.y / n, d.z / n};
    for (int i = 0; i < steps; ++i) {
        p.move_axis(voxels, 1, step.y);
        p.move_axis(voxels, 0, step.x);
        p.move_axis(voxels, 2, step.z);
    }

    const zuv_base::Quat q = yaw_pitch(p.yaw, p.pitch);
    const Vec3 forward = rotate(q, {0.0f, 0.0f, -1.0f});
    const Vec3 eye = p.position + Vec3{0.0f, kEye, 0.0f};
    const std::optional<RayHit> hit = voxels.raycast(eye, forward, s.reach);

    p.place_cooldown -= dt;
    p.swing = std::max(p.swing - 4.0f * dt, 0.0f);

    if (interact && in.mine && hit) {
        const IVec3 b = hit->voxel;
        const VoxelLookup look_up = voxels.voxel(b);
        // An unknown cell reads as kind 0 and larger ids are held at 16 before the kind is looked
        // up.
        const std::uint8_t kind = std::min<std::uint8_t>(look_up.known ? look_up.id : 0, 16);
        // Hardness is the mining time in seconds, with a floor of 0.05 that also prevents a
        // division by zero. Progress builds up on one block only; aiming at another starts from
        // this frame's share.
        const float mined = dt / std::max(block_info(kind).hardness, 0.05f);
        const float progress =
            (p.mining.active && p.mining.block == b) ? p.mining.progress + mined : mined;
        p.swing = std::max(p.swing, 0.6f);
        if (progress >= 1.0f) {
            // Debris appears only if the voxel was really changed. Progress is dropped either way.
            if (voxels.set_voxel(b, 0)) spawn_debris(p, world, kind, b);
            p.mining = {};
        } else {
            p.mining = {true, b, progress};
        }
    } else {
        p.mining = {};
    }

    if (interact && hit) {
        const IVec3 b = hit->voxel;
        // Runs before placing, so a block placed in the same frame is of the picked kind. A kind
        // missing from the hotbar leaves the selection alone.
        if (in.pick) {
            const VoxelLookup at = voxels.voxel(b);
            for (std::size_t i = 0; i < kHotbar.size(); ++i) {
                if (at.known && at.id == static_cast<std::uint8_t>(kHotbar[i])) {
                    p.selected_slot = i;
                    break;
                }
            }
        }
        // A press ignores the cooldown, while holding repeats every 0.22 seconds. A refused
        // placement restarts the wait as well.
        if (in.place_pressed || (in.place_held && p.place_cooldown <= 0.0f)) {
            const IVec3 nrm = hit->normal;
            const IVec3 t = b + nrm;
            const Vec3 pos = p.position;
            // Keeps a block from being set into the body, where body_blocked would then stop every
            // move. With feet at (0.5, 5.001, 0.5), cells (0, 5, 0) and (0, 6, 0) are refused and
            // (0, 7, 0) is allowed.
            const bool outside = t.x < floor_i(pos.x - 0.3f) || t.x > floor_i(pos.x + 0.3f) ||
                                 t.y < floor_i(pos.y) || t.y > floor_i(pos.y + 1.8f) ||
                                 t.z < floor_i(pos.z - 0.3f) || t.z > floor_i(pos.z + 0.3f);
            const VoxelLookup there = voxels.voxel(t);
            // A zero normal names no face to build on: the target would be the hit block itself.
            if (!(nrm == IVec3{0, 0, 0}) && outside && there.known && there.id == 0) {
                // The hotbar holds block kinds only, and `there` is loaded.
                if (voxels.set_voxel(t, static_cast<std::uint8_t>(kHotbar[p.selected_slot])))
                    p.swing = 1.0f;
            }
            p.place_cooldown = 0.22f;
        }
    }

    if (auto t = world.get_mut<zuv_scene::Transform>(p.view)) {
        t->rotation = q;
        t->translation = eye + origin_of(world);
    }
    if (p.hud.built) lay_out_hud(p, world, hit);
    update_debris(p.debris, dt, world, s.gravity * 0.6f);
}

}  // namespace zuv_voxel
