#pragma once
// The Diagram runtime: the `DiagramRuntime` resource that keeps everything
// the runtime remembers between frames, and the per-frame system
// `run_diagrams` that runs every object's Diagram.
//
// One run of run_diagrams, top to bottom: take the runtime out of the world,
// synchronise the instances with the world, advance the waiting nodes
// (Delay, MoveOverTime, RunScript), fire their resumes, OnStart, custom
// events, trigger contacts, interaction and timers, put the runtime back.
// Execution follows wires depth-first under one budget of 10000 nodes per
// frame; values are pulled through value nodes on demand, never cached (a
// direct step reuses the object's position the step before it read or set,
// when nothing ran between them that could have moved the object).
//
// What may change while Diagrams run: the runtime is out of the world for
// the whole run, so nodes borrow any resource or component freely, each
// only for the moment it reads or writes. Nodes may change components of any
// object; spawning and despawning are not among their actions.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/math.hpp"
#include "zuv_base/type_name.hpp"
#include "zuv_core/app.hpp"
#include "zuv_diagram/diagnostic.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_diagram/kinds.hpp"
#include "zuv_diagram/run_form.hpp"

namespace zuv_diagram {

using zuv_ecs::Entity;
using zuv_ecs::World;

// Nodes allowed to run through execution wires in one frame.
inline constexpr std::uint32_t node_budget = 10000;
// Value nodes that may nest under one pull.
inline constexpr std::uint32_t max_value_depth = 64;
// How far interaction reaches, from the camera.
inline constexpr float interact_reach = 3.0f;

// The (entity, path) pairs of the entities in `entities`, in that order,
// that run a Diagram: active, feature "Diagram" not disabled, a Diagram
// component whose path is not blank.
std::vector<std::pair<Entity, std::string>> diagram_objects(const World& world,
                                                            std::span<const Entity> entities);

namespace exec {

// What every node of a frame works with.
struct FrameContext {
    World& world;
    // Copied at the start of the run: changes made during the frame show
    // from the next frame on.
    GameData data;
    // The pins of nodes asked for this frame. Loaded graphs never change and
    // the game data copy holds still for the frame, so a node's pins are the
    // same at every pull of it until the frame ends.
    std::unordered_map<const Node*, NodePins> pins = {};
    // The world position of an instance's object as a direct step last
    // read or set it. A direct Branch only reads the world, and a direct
    // Set Position leaves the object exactly where it put it, so the next
    // step's chain finds the position without looking it up again. Only
    // chains a direct step runs read or keep it (`in_step`); every action,
    // and every walk begun, forgets it.
    struct KnownPosition {
        Entity object;
        zuv_base::Vec3 position;
    };
    std::optional<KnownPosition> known_position = {};
    bool in_step = false;

    const NodePins& pins_of(const Graph& graph, const Node& node);
};

// A node that continues in a later frame.
struct LatentTask {
    struct Delay {
        double due = 0.0;
    };
    struct Move {
        bool physics = false;  // the object had a dynamic body when the move began
        zuv_base::Vec3 from{};
        zuv_base::Vec3 to{};
        Entity object;
        double start = 0.0;
        double duration = 0.0;  // not negative
    };
    struct Script {
        std::uint64_t call_id = 0;
    };

    Entity owner;
    std::uint32_t node = 0;
    std::variant<Delay, Move, Script> wait;
};

struct DiagramInstance {
    std::string path;
    Entity entity;
    // Empty when the file failed to load or has errors.
    std::shared_ptr<const Graph> graph;
    // The run form of `graph`; DiagramRuntime::form_of remakes it whenever
    // `graph` is replaced.
    std::shared_ptr<const RunForm> form;
    bool started = false;
    // Object-scope variables.
    std::unordered_map<std::string, Value> variables;
    // Values that execution nodes produced (event payloads, script results).
    std::unordered_map<PinRef, Value, PinRefHash> outputs;
    // OnTimer node id -> next due time, in the order the timers were first seen.
    std::vector<std::pair<std::uint32_t, double>> timers;
    // The due time of timer `node`, kept where the form lists it (`place`
    // among its OnTimer nodes) unless an id stands twice; `first` when new.
    double& timer_due(std::size_t place, std::uint32_t node, double first) {
        if (place < timers.size() && timers[place].first == node) return timers[place].second;
        for (auto& [id, due] : timers)
            if (id == node) return due;
        return timers.emplace_back(node, first).second;
    }

    // The execution trace the editor shows.
    NodeTimes node_times;
    WireTimes wire_times;
    PinValues last_values;
    std::uint32_t last_error_node = 0;
    std::optional<std::string> last_error;
};

// A node's failure, as an English message.
template <typename T>
using NodeResult = std::expected<T, std::string>;

struct CachedGraph {
    std::shared_ptr<const Graph> graph;
    bool ok = false;  // read, parsed and validated without an error
};

class DiagramRuntime {
  public:
    // In hierarchy order of their objects.
    std::vector<DiagramInstance> instances;
    // Tasks added during a frame stand after those kept from earlier frames.
    std::vector<LatentTask> tasks;
    std::unordered_map<std::string, Value> scene_variables;
    // Diagram path (as the component writes it) -> the loaded file.
    std::unordered_map<std::string, CachedGraph> graphs;
    std::unordered_map<std::string, std::vector<Diagnostic>> diagnostics;
    // Diagram path -> the run form of its loaded file, shared by its instances.
    std::unordered_map<std::string, std::shared_ptr<const RunForm>> run_forms;
    std::uint64_t next_call_id = 0;  // raised before each use: the first id is 1
    double now = 0.0;                // Time's elapsed seconds this frame
    std::uint32_t budget = 0;        // nodes still allowed this frame
    std::uint32_t nodes_run = 0;     // nodes performed so far this frame, every cause counted
    float delta = 0.0f;              // Time's scaled delta this frame
    // Whether value chains with a typed program run it; the general pull
    // gives the same values, trace and failures, only slower.
    bool typed_chains = true;

    // Replaces the world's runtime, if any, with a fresh one.
    static void reset(World& world);

    // Brings the instance list in line with the world (run at the start of
    // every frame).
    void synchronise(FrameContext& ctx);
    // The run form of the instance's current graph, made on first need.
    const std::shared_ptr<const RunForm>& form_of(std::size_t instance);
    // The same steps with the instance's run form in hand, as a walk holds
    // it: no form is looked up or shared per node.
    NodeResult<Value> pull(FrameContext& ctx, std::size_t instance, const RunForm& form,
                           std::uint32_t node, std::string_view pin, std::uint32_t depth);
    // The same by the input's place among its kind's inputs.
    NodeResult<Value> pull(FrameContext& ctx, std::size_t instance, const RunForm& form,
                           std::uint32_t node, InputPin pin, std::uint32_t depth);
    NodeResult<Entity> target_of(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                 std::uint32_t node, std::uint32_t depth);
    NodeResult<Entity> target_of(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                 const RunForm::NodeForm& node, std::uint32_t depth);
    // One input of a node's form, found by place or otherwise, as pull does.
    // Every pull passes here, so it stays in the caller; failures go out of line.
    NodeResult<Value> pull_input(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                 const RunForm::Input& in, std::string_view pin,
                                 std::uint32_t depth) {
#ifndef NDEBUG
        if (in.pin != pin) pulled_as(in, pin);
#endif
        if (!in.pullable) return no_input(pin);
        if (!in.wire) return pull_fixed(instance, in);
        if (!in.source) return wire_to_nowhere();
        // Past the depth limit the general pull reports the loop where it stands.
        if (runs_typed(in, depth)) return run_program(ctx, instance, *in.program);
        return pull_wired(ctx, instance, form, in, depth);
    }
    // Runs the typed program of an input's chain; `out` receives its result,
    // of the program's result type.
    NodeResult<void> run_typed(FrameContext& ctx, std::size_t instance, const ValueProgram& program,
                               ValueProgram::Register& out);
    NodeResult<Value> run_program(FrameContext& ctx, std::size_t instance,
                                  const ValueProgram& program);
    // Whether pull_input would run the input's program at `depth`.
    bool runs_typed(const RunForm::Input& in, std::uint32_t depth) const {
        return in.program && typed_chains && depth + in.program->levels <= max_value_depth;
    }
    // The outputs to continue from stay valid while the form lives.
    NodeResult<std::span<const std::string>> perform(FrameContext& ctx, std::size_t instance,
                                                     const RunForm& form, std::uint32_t node);
    // The same with the node's form in hand, as a walk holds it.
    NodeResult<std::span<const std::string>> perform(FrameContext& ctx, std::size_t instance,
                                                     const RunForm& form,
                                                     const RunForm::NodeForm& node);
    // Runs the execution chain leaving `start`, an execution output pin.
    void fire_pin(FrameContext& ctx, std::size_t instance, const PinRef& start);
    // The same from the wires leaving such a pin, found by the caller in
    // `form`, the instance's own (form_of).
    void fire_wires(FrameContext& ctx, std::size_t instance,
                    const std::shared_ptr<const RunForm>& form,
                    std::span<const RunForm::Wire> wires);
    // Performs a node; the execution outputs to continue from, in order.
    NodeResult<std::vector<std::string>> run_node(FrameContext& ctx, std::size_t instance,
                                                  std::uint32_t node);
    // Shows a node's failure on the Console and keeps it for the trace.
    void report_node_error(FrameContext& ctx, std::size_t instance, std::uint32_t node,
                           std::string message);

    // Resolves one value input of a node (wire, typed-in value, default).
    NodeResult<Value> evaluate_input(FrameContext& ctx, std::size_t instance, std::uint32_t node,
                                     std::string_view pin, std::uint32_t depth);
    // The object a node acts on.
    NodeResult<Entity> resolve_target(FrameContext& ctx, std::size_t instance, std::uint32_t node,
                                      std::uint32_t depth);
    void record_pin_value(std::size_t instance, PinRef pin, Value value);
    // The same by the slot of `form`, the instance's current run form.
    void record_pin_value(std::size_t instance, const std::shared_ptr<const RunForm>& form,
                          std::uint32_t slot, Value value);
    std::optional<Value> get_variable(std::size_t instance, std::string_view name) const;
    void set_variable(std::size_t instance, std::string_view name, Value value);

    // Drops every MoveOverTime task that moves `object`.
    static void cancel_moves(std::vector<LatentTask>& tasks, Entity object);
    // The nearest object within 3.0 of `point` whose Diagram has an
    // OnInteract node, with its distance; the first of equals wins.
    std::optional<std::pair<Entity, float>> nearest_interactable(const World& world,
                                                                 zuv_base::Vec3 point) const;

    // The instance running on `entity`, if any.
    std::optional<std::size_t> instance_of(Entity entity) const;

    // Fatal for an instance that does not exist.
    DiagramInstance& at(std::size_t instance) {
        if (instance >= instances.size()) no_instance(instance);
        return instances[instance];
    }
    const DiagramInstance& at(std::size_t instance) const {
        if (instance >= instances.size()) no_instance(instance);
        return instances[instance];
    }

  private:
    NodeResult<Value> pull_fixed(std::size_t instance, const RunForm::Input& in);
    NodeResult<Value> pull_wired(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                 const RunForm::Input& in, std::uint32_t depth);
    NodeResult<Value> pull_source(FrameContext& ctx, std::size_t instance, const RunForm& form,
                                  const RunForm::Input& in, std::uint32_t depth);
    NodeResult<Value> produced(std::size_t instance, const RunForm::Input& in);
    [[noreturn]] static void pulled_as(const RunForm::Input& in, std::string_view pin);
    static NodeResult<Value> no_input(std::string_view pin);
    static NodeResult<Value> wire_to_nowhere();
    [[noreturn]] static void no_instance(std::size_t instance);
    // True when the objects of `order` that run a Diagram (diagram_objects),
    // with their paths, are what the instances already run, in order, each
    // object once, and every task belongs to one of them.
    bool unchanged(const World& world, std::span<const Entity> order);
    void walk(FrameContext& ctx, std::size_t instance, const std::shared_ptr<const RunForm>& form,
              std::vector<std::span<const RunForm::Wire>>& stack);

    // The stack of fire_pin's walk, kept for the next walk so that firing a
    // pin allocates nothing once the runtime has warmed up: the wires of
    // outputs still to follow.
    // Runs a node whose form has a direct step: the wires to continue from,
    // null when it failed (reported), or &no_wires when the action must run
    // it instead (nothing done yet).
    [[gnu::always_inline]] inline const std::span<const RunForm::Wire>* step(
        FrameContext& ctx, std::size_t instance, DiagramInstance& inst,
        const RunForm::NodeForm& node);
    static constexpr std::span<const RunForm::Wire> no_wires{};

    std::vector<std::span<const RunForm::Wire>> walk_stack_;
    // Per entity index: the frame mark it was last seen under and its place
    // in that frame's list; scratch of `unchanged`.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> marks_;
    std::uint32_t mark_ = 0;
    // The objects in hierarchy order, and the walk that lists them: scratch
    // of `synchronise`, kept so a frame allocates neither.
    std::vector<Entity> order_, order_stack_;
};
ZUV_TYPE_NAME(DiagramRuntime, "zuv_diagram::exec::DiagramRuntime")

// One node at work, as its kind's evaluation or action (kinds.hpp) sees it.
struct NodeCall {
    DiagramRuntime& rt;
    FrameContext& ctx;
    std::size_t instance = 0;
    const RunForm& form;
    const Node& node;
    std::uint32_t depth = 0;  // value nodes nested above this one; 0 for actions
    World& world;
    const NodeKind& kind;
    std::uint32_t id = 0;
    const RunForm::NodeForm& node_form;

    NodeResult<Value> input(std::string_view pin) {
        return rt.pull(ctx, instance, form, id, pin, depth);
    }
    NodeResult<Value> input(InputPin pin) {
        const RunForm::Input* slotted = node_form.input_at(pin.index);
        // A form that could not keep the kind's places answers by text.
        if (!slotted) return rt.pull(ctx, instance, form, id, pin.id, depth);
        return rt.pull_input(ctx, instance, form, *slotted, pin.id, depth);
    }
    // An input read as the general pull and as_vec3 / is_true read it (a
    // value of another type as zero or false), without making a Value when
    // its chain has a typed program.
    NodeResult<zuv_base::Vec3> input_vector(InputPin pin);
    NodeResult<bool> input_truth(InputPin pin);
    NodeResult<Entity> target() {
        // The object itself, the usual target, answers here; failures and
        // other targets through target_of.
        if (node_form.targets_self) {
            const Entity self = rt.at(instance).entity;
            if (world.is_alive(self)) return self;
        }
        return rt.target_of(ctx, instance, form, node_form, depth);
    }
    DiagramInstance& self() { return rt.at(instance); }
};

}  // namespace exec

using exec::DiagramRuntime;

// True when the object has a Dynamic RigidBody and the world has Physics.
bool has_dynamic_body(const World& world, Entity entity);

// The system: one frame of every object's Diagram.
void run_diagrams(zuv_core::App& app);
void run_diagrams(World& world);

// Inserts a fresh DiagramRuntime and registers run_diagrams (stage Update,
// pausable).
void install(zuv_core::App& app);

struct DiagramModule {
    static constexpr std::string_view name = "diagram";
    static constexpr std::array<std::string_view, 2> prerequisites{"gamesys", "gamedata"};
    static void install(zuv_core::App& app) { zuv_diagram::install(app); }
};

}  // namespace zuv_diagram
