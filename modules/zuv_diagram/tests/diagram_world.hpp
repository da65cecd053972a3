/*
 * Takes a test from a graph built in code to the effects of running it. GraphBuilder fills a
 * Graph, DiagramWorld copies it into the DiagramRuntime's cache under a path and gives an object a
 * Diagram naming that path, and frame() advances the clock before it calls run_diagrams. Nothing
 * runs between frames, so objects, components and add_physics() belong before the frame that needs
 * them. Effects are then read from the components, the queues, the Console and FakePhysics::calls,
 * which stay for the test to inspect.
 */
#pragma once
// A world for running Diagrams built in code: the resources the runtime
// reads, a small physics fake, helpers to build graphs, attach them to
// objects and step frames, and the runtime's Console lines.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuv_collider/physics.hpp"
#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_diagram/runtime.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_diagram::testing {

using Tag = NodeKind::Tag;
using zuv_base::Vec3;

// Records what Diagrams ask of the physics world; answers with what the
// test put in.
class FakePhysics final : public zuv_collider::PhysicsInterface {
  public:
    // The entity is empty for "gravity", which concerns the whole scene, and the vector stays zero
    // for "suspend" and "resume". The defaulted comparison lets tests match whole lists, order
    // included.
    struct Call {
        std::string what;  // "velocity", "impulse", "suspend", "resume", "gravity"
        std::optional<Entity> entity;
        Vec3 vector{};
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    // The answer to each plain raycast, whatever its origin and direction; empty means that the
    // ray hits nothing.
    std::optional<zuv_collider::RayHit> hit;
    // The velocity reported for every entity. set_linear_velocity records its call and leaves this
    // alone, so a test that wants the new value read back must set it here.
    std::optional<Vec3> velocity;
    // Mutable because raycast is const and still has to note whom it was told to skip. Each
    // raycast overwrites it.
    mutable std::optional<Entity> last_excluded;

    zuv_base::TypeId type_id() const override { return zuv_base::type_id<FakePhysics>(); }
    std::optional<Vec3> linear_velocity(Entity) const override { return velocity; }
    void set_linear_velocity(Entity e, Vec3 v) override { calls.push_back({"velocity", e, v}); }
    std::optional<Vec3> angular_velocity(Entity) const override { return std::nullopt; }
    void set_angular_velocity(Entity, Vec3) override {}
    void apply_impulse(Entity e, Vec3 v) override { calls.push_back({"impulse", e, v}); }
    void add_force(Entity, Vec3) override {}
    std::optional<zuv_collider::RayHit> raycast(Vec3, Vec3, std::optional<Entity> exclude,
                                                float) const override {
        last_excluded = exclude;
        return hit;
    }
    // Unlike the plain raycast, this never returns `hit` and leaves last_excluded untouched.
    std::optional<zuv_collider::RayHit> raycast_layers(Vec3, Vec3, std::optional<Entity>,
                                                       std::uint32_t, float) const override {
        return std::nullopt;
    }
    std::vector<Entity> overlap_sphere(Vec3, std::optional<Entity>, std::uint32_t,
                                       float) const override {
        return {};
    }
    std::optional<zuv_collider::RayHit> sphere_cast(Vec3, Vec3, std::optional<Entity>,
                                                    std::uint32_t, float, float) const override {
        return std::nullopt;
    }
    std::vector<Entity> touching(Entity) const override { return {}; }
    void set_gravity_suspended(Entity e, bool suspended) override {
        calls.push_back({suspended ? "suspend" : "resume", e, {}});
    }
    // Stays zero even after set_gravity, which is only recorded.
    Vec3 gravity() const override { return {}; }
    void set_gravity(Vec3 g) override { calls.push_back({"gravity", std::nullopt, g}); }
    const void* as_any() const override { return this; }
    void* as_any_mut() override { return this; }
};

// Builds a graph node by node; ids count from 1.
struct GraphBuilder {
    Graph graph;

    // The node goes in with id 0 and add_node returns the id it has given it, which is what wire()
    // needs.
    std::uint32_t add(NodeKind kind, NodeTarget target = {}) {
        return graph.add_node({0, std::move(kind), {}, {}, std::move(target)});
    }
    std::uint32_t add_with(NodeKind kind, std::string pin, Value value) {
        const std::uint32_t id = add(std::move(kind));
        // add() has just appended the node, so it is the last one. An input already typed in under
        // the same pin is replaced.
        graph.nodes.back().inputs.insert_or_assign(std::move(pin), std::move(value));
        return id;
    }
    // The ends are not checked here, so a mistyped pin name goes into the graph as it is.
    void wire(std::uint32_t from, std::string out, std::uint32_t to, std::string in) {
        graph.links.push_back({{from, std::move(out)}, {to, std::move(in)}});
    }
    // An action that always fails with the message naming `name`: a trace
    // of the order in which nodes run.
    std::uint32_t probe(const std::string& name) {
        return add(NodeKind::with_space(Tag::SetPosition, Space::World),
                   NodeTarget::picked_path("probe/" + name));
    }
};

// Has to match the runtime's own wording and the path that GraphBuilder::probe picks. It holds no
// quote followed by a colon, so errors() cuts the line at the prefix and leaves this text whole.
inline std::string probe_line(const std::string& name) {
    return "the picked object \"probe/" + name + "\" isn't in the scene";
}

class DiagramWorld {
  public:
    World world;
    // Null until add_physics() is called. The world's Physics resource owns the fake, so this
    // pointer is good only as long as that resource stays.
    FakePhysics* physics = nullptr;

    DiagramWorld() {
        world.insert_resource(zuv_core::Console{});
        world.insert_resource(zuv_core::Time{});
        world.insert_resource(DiagramRuntime{});
        world.insert_resource(zuv_gamesys::EventQueue{});
        world.insert_resource(zuv_gamesys::ScriptCalls{});
        world.insert_resource(zuv_gamesys::SoundCommands{});
    }

    void add_physics() {
        auto fake = std::make_unique<FakePhysics>();
        // The raw pointer is taken first, because the unique_ptr is empty once it has been moved
        // into the resource.
        physics = fake.get();
        world.insert_resource(zuv_collider::Physics(std::move(fake)));
    }

    // An object at `at` (a root, or a child of `parent`).
    Entity object(const std::string& name, Vec3 at = {}, std::optional<Entity> parent = {}) {
        zuv_scene::Transform t;
        t.translation = at;
        const Entity e = zuv_scene::spawn_named(world, name, t);
        if (parent) zuv_scene::set_parent(world, e, *parent);
        // Brings the global transforms up to date, so nodes that work in world space find the
        // right parent matrix in the very first frame.
        zuv_scene::propagate_transforms(world);
        return e;
    }
    // Makes `e` run `graph`, cached under `path` as a loaded, valid file.
    void attach(Entity e, const Graph& graph, const std::string& path = "diagrams/test.zdiagram") {
        auto rt = world.resource_mut<DiagramRuntime>();
        // The first graph under a path stays: attaching another graph with the same path runs the
        // cached one. Give each different graph of a world its own path. The graph is copied, so
        // later changes to the builder don't reach the runtime.
        if (!rt->graphs.contains(path))
            rt->graphs.emplace(path, exec::CachedGraph{std::make_shared<const Graph>(graph), true});
        world.insert(e, zuv_gamesys::bridge::Diagram{path});
    }
    Entity running(const std::string& name, const Graph& graph,
                   const std::string& path = "diagrams/test.zdiagram") {
        const Entity e = object(name);
        attach(e, graph, path);
        return e;
    }

    void frame(double dt = 0.1) {
        {
            // The block ends before run_diagrams so that the write access to Time is released by
            // then.
            auto time = world.resource_mut<zuv_core::Time>();
            time->elapsed += dt;
            time->delta = static_cast<float>(dt);
        }
        run_diagrams(world);
    }

    // The messages of the runtime's Console lines, without their prefix.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& line : world.resource<zuv_core::Console>()->lines()) {
            if (line.source != "diagram") continue;
            // The prefix ends at the first quote, colon and space, three characters: 'Set Velocity
            // on "Ball": needs a velocity' becomes 'needs a velocity'. A line without them is kept
            // whole.
            const auto colon = line.text.find("\": ");
            out.push_back(colon == std::string::npos ? line.text : line.text.substr(colon + 3));
        }
        return out;
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& line : world.resource<zuv_core::Console>()->lines())
            if (line.source == "diagram") out.push_back(line.text);
        return out;
    }
    void clear_console() { world.resource_mut<zuv_core::Console>()->clear(); }
    // The guard gives read access for as long as it lives, so use it within one expression and
    // don't keep it across frame(), which changes the runtime.
    zuv_ecs::ReadGuard<DiagramRuntime> runtime() const { return world.resource<DiagramRuntime>(); }
    // Returns a copy of the queue as it stands, so a reference into it isn't tied to the world but
    // lasts no longer than the returned vector.
    std::vector<zuv_gamesys::GameEvent> events() const {
        return world.resource<zuv_gamesys::EventQueue>()->events;
    }
};

}  // namespace zuv_diagram::testing
