// The Diagram runtime's state: instances, the graph cache and its lifecycle.

#include "zuv_diagram/runtime.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/log.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_collider/physics.hpp"
#include "zuv_core/console.hpp"
#include "zuv_diagram/objects.hpp"
#include "zuv_diagram/validate.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_gamesys/features.hpp"
#include "zuv_gamesys/physics.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/requests.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_resource/text.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_diagram {

namespace {

// Roots in root order, each followed by its subtree in pre-order (as
// zuv_scene::collect_subtree lists it), walked with one stack for all roots:
// it runs every frame over every object, so it fills `out` in its own room.
void hierarchy_order(const World& world, std::vector<Entity>& out, std::vector<Entity>& stack) {
    out.clear();
    const auto lists = world.storage<zuv_scene::Children>();
    for (Entity root : zuv_scene::roots(world)) {
        stack.assign(1, root);
        while (!stack.empty()) {
            const Entity e = stack.back();
            stack.pop_back();
            out.push_back(e);
            const zuv_scene::Children* children = lists ? lists->get(e) : nullptr;
            if (!children) continue;
            stack.insert(stack.end(), children->entities.rbegin(), children->entities.rend());
        }
    }
}

std::string load_failure(const World& world, const std::string& path, Graph& out) {
    auto resources = world.get_resource<zuv_resource::Resources>();
    if (!resources) return "no project";
    auto text = resources->resources.read_text(path);
    if (!text) return text.error().text();
    auto graph = Graph::read_json(*text);
    if (!graph) return graph.error().text();
    out = std::move(*graph);
    return {};
}

}  // namespace

namespace {

// Whether a path is blank, as trim() sees it. A path mostly begins with a
// printable ASCII character, which is never white space.
bool blank(std::string_view path) {
    if (!path.empty() && path.front() > ' ' && path.front() < '\x7F') return false;
    return zuv_base::trim(path).empty();
}

// Which objects run a Diagram: active, the feature "Diagram" not disabled,
// a Diagram component whose path is not blank. Asked of every object every
// frame, so the storages it reads are borrowed once for a whole pass.
class RunningDiagrams {
  public:
    explicit RunningDiagrams(const World& world)
        : active_(world),
          diagrams_(world.storage<zuv_gamesys::bridge::Diagram>()),
          disabled_(world.storage<zuv_gamesys::DisabledFeatures>()) {}

    // The object's Diagram component when it runs one, else null.
    const zuv_gamesys::bridge::Diagram* operator()(Entity e) const {
        if (!diagrams_) return nullptr;
        const zuv_gamesys::bridge::Diagram* diagram = diagrams_->get(e);
        if (!diagram || blank(diagram->graph)) return nullptr;
        if (disabled_) {
            const zuv_gamesys::DisabledFeatures* features = disabled_->get(e);
            if (features && features->contains("Diagram")) return nullptr;
        }
        return active_(e) ? diagram : nullptr;
    }

  private:
    const zuv_scene::ActiveCheck active_;
    zuv_ecs::ReadGuard<zuv_ecs::SparseSet<zuv_gamesys::bridge::Diagram>> diagrams_;
    zuv_ecs::ReadGuard<zuv_ecs::SparseSet<zuv_gamesys::DisabledFeatures>> disabled_;
};

}  // namespace

std::vector<std::pair<Entity, std::string>> diagram_objects(const World& world,
                                                            std::span<const Entity> entities) {
    std::vector<std::pair<Entity, std::string>> out;
    const RunningDiagrams running(world);
    for (Entity e : entities)
        if (const auto* diagram = running(e)) out.emplace_back(e, diagram->graph);
    return out;
}

bool has_dynamic_body(const World& world, Entity entity) {
    // Most worlds a Diagram moves objects in have no bodies at all.
    if (!world.storage_cell<zuv_gamesys::physics::RigidBody>()) return false;
    auto body = world.get<zuv_gamesys::physics::RigidBody>(entity);
    if (!body || body->kind != zuv_gamesys::physics::BodyKind::Dynamic) return false;
    return static_cast<bool>(world.get_resource<zuv_collider::Physics>());
}

namespace exec {

const NodePins& FrameContext::pins_of(const Graph& graph, const Node& node) {
    auto it = pins.find(&node);
    if (it == pins.end()) it = pins.emplace(&node, graph.node_pins(node.kind, data)).first;
    return it->second;
}

void DiagramRuntime::no_instance(std::size_t instance) {
    zuv_base::fatal("no Diagram instance {}", instance);
}

const std::shared_ptr<const RunForm>& DiagramRuntime::form_of(std::size_t instance) {
    DiagramInstance& inst = at(instance);
    if (!inst.form || inst.form->graph() != inst.graph)
        inst.form = std::make_shared<const RunForm>(inst.graph);
    return inst.form;
}

void DiagramRuntime::reset(World& world) {
    if (auto runtime = world.get_resource_mut<DiagramRuntime>()) *runtime = DiagramRuntime{};
}

std::optional<std::size_t> DiagramRuntime::instance_of(Entity entity) const {
    for (std::size_t i = 0; i < instances.size(); ++i)
        if (instances[i].entity == entity) return i;
    return std::nullopt;
}

bool DiagramRuntime::unchanged(const World& world, std::span<const Entity> order) {
    // A fresh mark per frame, so the marks need no clearing.
    if (++mark_ == 0) {
        std::fill(marks_.begin(), marks_.end(), std::pair<std::uint32_t, std::uint32_t>{0, 0});
        mark_ = 1;
    }
    // The objects diagram_objects would list, compared in place with the
    // instances as they come: nothing is copied on the usual frame.
    std::size_t i = 0;
    const RunningDiagrams running(world);
    for (Entity entity : order) {
        const auto* diagram = running(entity);
        if (!diagram) continue;
        if (i >= instances.size()) return false;
        if (instances[i].entity != entity || instances[i].path != diagram->graph) return false;
        if (entity.index >= marks_.size()) marks_.resize(entity.index + 1, {0, 0});
        auto& mark = marks_[entity.index];
        if (mark.first == mark_) return false;  // an object listed twice
        mark = {mark_, static_cast<std::uint32_t>(i)};
        ++i;
    }
    if (i != instances.size()) return false;
    // Tasks of objects no longer running would go.
    for (const LatentTask& task : tasks) {
        if (task.owner.index >= marks_.size()) return false;
        const auto& mark = marks_[task.owner.index];
        if (mark.first != mark_ || instances[mark.second].entity != task.owner) return false;
    }
    return true;
}

void DiagramRuntime::synchronise(FrameContext& ctx) {
    World& world = ctx.world;
    hierarchy_order(world, order_, order_stack_);
    const std::vector<Entity>& order = order_;
    // Most frames, the same objects run the same files in the same order:
    // the steps below would then keep, add and move nothing.
    if (unchanged(world, order)) return;
    const auto wanted = diagram_objects(world, order);

    std::unordered_map<Entity, const std::string*, zuv_gamesys::EntityHash> wanted_paths;
    for (const auto& [entity, path] : wanted) wanted_paths.emplace(entity, &path);
    std::erase_if(instances, [&](const DiagramInstance& inst) {
        const auto it = wanted_paths.find(inst.entity);
        return it == wanted_paths.end() || *it->second != inst.path;
    });
    std::erase_if(tasks,
                  [&](const LatentTask& task) { return !wanted_paths.contains(task.owner); });
    std::unordered_set<Entity, zuv_gamesys::EntityHash> running;
    for (const auto& inst : instances) running.insert(inst.entity);

    for (const auto& [entity, path] : wanted) {
        if (running.contains(entity)) continue;
        auto cached = graphs.find(path);
        if (cached == graphs.end()) {
            Graph graph;
            const std::string failure = load_failure(world, path, graph);
            CachedGraph entry;
            if (failure.empty()) {
                auto found = validate(graph, ctx.data);
                // Warnings do not stop the Diagram; they are said once per
                // reading of the file.
                for (const Diagnostic& d : found) {
                    if (!d.is_error()) zuv_base::log_warn("zuv_diagram", "{}: {}", path, d.text());
                }
                entry.ok = std::none_of(found.begin(), found.end(),
                                        [](const Diagnostic& d) { return d.is_error(); });
                entry.graph = std::make_shared<const Graph>(std::move(graph));
                diagnostics.insert_or_assign(path, std::move(found));
            } else {
                entry.graph = std::make_shared<const Graph>();
                diagnostics.insert_or_assign(
                    path, std::vector<Diagnostic>{Diagnostic::file_error(failure)});
            }
            cached = graphs.emplace(path, std::move(entry)).first;
        }

        DiagramInstance inst;
        inst.path = path;
        inst.entity = entity;
        if (!cached->second.ok) {
            std::string message;
            for (const auto& d : diagnostics[path]) {
                if (d.is_error()) {
                    message = d.text();
                    break;
                }
            }
            if (auto console = world.get_resource_mut<zuv_core::Console>()) {
                console->push(zuv_core::ConsoleLevel::Error, "diagram",
                              fmt::format("{} has errors and won't run: {}", path, message));
            }
            inst.graph = std::make_shared<const Graph>();
        } else {
            inst.graph = cached->second.graph;
            // One form per file, remade only when the cached file was replaced.
            auto& form = run_forms[path];
            if (!form || form->graph() != inst.graph)
                form = std::make_shared<const RunForm>(inst.graph);
            inst.form = form;
            for (const auto& v : inst.graph->variables) {
                if (v.scope == VariableScope::Scene && !scene_variables.contains(v.name))
                    scene_variables.emplace(v.name, v.default_value);
            }
            inst.graph->seed_object_variables(inst.variables);
        }
        instances.push_back(std::move(inst));
    }

    if (instances.size() >= 2) {
        std::unordered_map<Entity, std::size_t, zuv_gamesys::EntityHash> place;
        for (std::size_t i = 0; i < order.size(); ++i) place.emplace(order[i], i);
        const auto rank = [&](Entity e) {
            const auto it = place.find(e);
            return it == place.end() ? order.size() : it->second;
        };
        const auto before = [&](const DiagramInstance& a, const DiagramInstance& b) {
            return rank(a.entity) < rank(b.entity);
        };
        // Usually nothing moved since the last frame; instances are costly
        // to move, so sort only when the order changed.
        if (!std::is_sorted(instances.begin(), instances.end(), before))
            std::stable_sort(instances.begin(), instances.end(), before);
    }
}

void DiagramRuntime::cancel_moves(std::vector<LatentTask>& tasks, Entity object) {
    std::erase_if(tasks, [&](const LatentTask& t) {
        const auto* move = std::get_if<LatentTask::Move>(&t.wait);
        return move && move->object == object;
    });
}

std::optional<std::pair<Entity, float>> DiagramRuntime::nearest_interactable(
    const World& world, zuv_base::Vec3 point) const {
    std::optional<std::pair<Entity, float>> best;
    for (const auto& inst : instances) {
        // The object's Diagram is that of its first instance in the list.
        const DiagramInstance& first = *std::find_if(
            instances.begin(), instances.end(),
            [&](const DiagramInstance& other) { return other.entity == inst.entity; });
        if (!first.graph) continue;
        const bool interactable =
            std::any_of(first.graph->nodes.begin(), first.graph->nodes.end(),
                        [](const Node& n) { return n.kind.tag == NodeKind::Tag::OnInteract; });
        if (!interactable) continue;
        const float d = zuv_base::length(world_position(world, inst.entity) - point);
        if (!(d <= interact_reach)) continue;
        if (!best || d < best->second) best = std::pair{inst.entity, d};
    }
    return best;
}

void DiagramRuntime::record_pin_value(std::size_t instance, PinRef pin, Value value) {
    at(instance).last_values.set(form_of(instance), pin, std::move(value));
}

void DiagramRuntime::record_pin_value(std::size_t instance,
                                      const std::shared_ptr<const RunForm>& form,
                                      std::uint32_t slot, Value value) {
    at(instance).last_values.set(form, slot, std::move(value));
}

namespace {
bool scene_scoped(const Graph& graph, std::string_view name) {
    const Variable* v = graph.find_variable(name);
    return v && v->scope == VariableScope::Scene;
}
}  // namespace

std::optional<Value> DiagramRuntime::get_variable(std::size_t instance,
                                                  std::string_view name) const {
    const DiagramInstance& inst = at(instance);
    const auto& map = scene_scoped(*inst.graph, name) ? scene_variables : inst.variables;
    const auto it = map.find(std::string(name));
    if (it == map.end()) return std::nullopt;
    return it->second;
}

void DiagramRuntime::set_variable(std::size_t instance, std::string_view name, Value value) {
    DiagramInstance& inst = at(instance);
    auto& map = scene_scoped(*inst.graph, name) ? scene_variables : inst.variables;
    map.insert_or_assign(std::string(name), std::move(value));
}

void DiagramRuntime::report_node_error(FrameContext& ctx, std::size_t instance, std::uint32_t node,
                                       std::string message) {
    // Through the run form's index: a frame past the budget reports every
    // later walk, and a scan of the document per report made that quadratic.
    const Node* n = at(instance).graph ? form_of(instance)->find_node(node) : nullptr;
    DiagramInstance& inst = at(instance);
    const std::string title = n ? n->kind.title(ctx.data) : "?";
    const std::string text = fmt::format("{} \u203a {} on \"{}\": {}", inst.path, title,
                                         object_name(ctx.world, inst.entity), message);
    if (auto console = ctx.world.get_resource_mut<zuv_core::Console>())
        console->push(zuv_core::ConsoleLevel::Error, "diagram", text);
    inst.last_error_node = node;
    inst.last_error = std::move(message);
}

}  // namespace exec

void install(zuv_core::App& app) {
    app.world.insert_resource(DiagramRuntime{});
    app.stage_systems(zuv_core::Stage::Update)
        .push_back({"run_diagrams", [](zuv_core::App& a) { run_diagrams(a); }, true});
}

}  // namespace zuv_diagram
