/*
 * Keeps grass on the entities whose extra data holds a "grass" object. In each pass shader_grass
 * collects the wanted requests, prune removes grass whose request has changed or gone, and what is
 * still lacking is built under a new child entity marked with GrassController. That child gets a
 * field script, a TerrainGrass component or clumps scattered over a model's triangles, depending
 * on the surface. GrassState remembers the request and controller of each surface, and the next
 * pass compares against it. Pruning has to come before building, because a surface still in the
 * state is skipped.
 */
#include "zuv_engine/grass.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>

#include "zuv_core/app.hpp"
#include "zuv_core/console.hpp"
#include "zuv_gamesys/queries.hpp"
#include "zuv_gamesys/scene_file.hpp"
#include "zuv_gamesys/script.hpp"
#include "zuv_gamesys/spawn.hpp"
#include "zuv_gamesys/terrain.hpp"
#include "zuv_render_frame/matrix_ops.hpp"
#include "zuv_render_frame/picking.hpp"
#include "zuv_render_frame/scene_inputs.hpp"
#include "zuv_render_frame/shape_mesh.hpp"
#include "zuv_resource/model_asset.hpp"
#include "zuv_resource/resources.hpp"
#include "zuv_scene/hierarchy.hpp"
#include "zuv_scene/transform.hpp"

namespace zuv_engine::grass {

namespace {

using zuv_base::Quat;
using zuv_base::Result;
using zuv_gamesys::Model;
using zuv_gamesys::terrain::Terrain;
using zuv_resource::ProjectResources;
using zuv_scene::GlobalTransform;
using zuv_scene::Transform;

using Triangle = std::array<Vec3, 3>;

// Stands in for both rows and columns when the setting is missing or unusable.
constexpr std::uint64_t kDefaultRows = 8;

double clamp(double value, double lo, double hi) {
    return std::min(std::max(value, lo), hi);
}

// A missing key or a value that is not a number takes the fallback, while a number out of range is
// moved to the nearest bound: a spacing of 0.05 becomes 0.1.
double read_real(const zuv_json::Object& settings, std::string_view key, double fallback, double lo,
                 double hi) {
    double value = fallback;
    if (const zuv_json::Value* found = settings.find(key)) {
        if (std::optional<double> number = found->number()) value = *number;
    }
    return clamp(value, lo, hi);
}

// Only whole numbers count: a fraction, or a value beyond the signed 64-bit
// range, takes the default.
std::uint64_t read_count(const zuv_json::Object& settings, std::string_view key) {
    const zuv_json::Value* found = settings.find(key);
    if (!found) return kDefaultRows;
    // Negative counts go to the lower bound, not to the default: -3 gives 1, while 40 gives 16 and
    // 2.5 gives 8.
    if (found->if_i64()) return 1;  // negative
    if (const std::uint64_t* u = found->if_u64()) {
        if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return kDefaultRows;
        return std::clamp<std::uint64_t>(*u, 1, 16);
    }
    return kDefaultRows;
}

// An entity without a GlobalTransform is treated as standing unscaled at the origin.
Mat4 world_matrix_of(const World& world, Entity entity) {
    if (auto global = world.get<GlobalTransform>(entity)) return global->matrix;
    return Mat4::identity();
}

// ---- Small f32 vector and quaternion steps ----

Vec3 mul3(const Mat4& m, Vec3 v) {
    // Only the upper-left 3x3 takes part, so the translation is dropped: right for edges and
    // directions, wrong for points. Mat4::at takes the column first.
    float out[3];
    for (int row = 0; row < 3; ++row) {
        float s = m.at(0, row) * v.x;
        s = s + m.at(1, row) * v.y;
        s = s + m.at(2, row) * v.z;
        out[row] = s;
    }
    return {out[0], out[1], out[2]};
}

// The transpose of the upper-left 3x3 applied to v.
Vec3 mul3_transposed(const Mat4& m, Vec3 v) {
    return {zuv_base::dot(zuv_render::column3(m, 0), v),
            zuv_base::dot(zuv_render::column3(m, 1), v),
            zuv_base::dot(zuv_render::column3(m, 2), v)};
}

// Refuses the infinite reciprocal of a zero length, NaN, and the zero or subnormal reciprocal of a
// huge length, which would no longer give a unit vector.
bool usable_reciprocal(float r) {
    return std::isfinite(r) && std::isnormal(r);
}

Vec3 normalize_or_zero(Vec3 v) {
    const float r = 1.0f / zuv_base::length(v);
    if (!usable_reciprocal(r)) return {};
    return v * r;
}

// Has no guard against a zero quaternion; align_up, its caller, passes a w above zero.
Quat normalize(Quat q) {
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

// The product applies b first and then a when used with rotate, so the order of the arguments
// matters.
Quat hamilton(Quat a, Quat b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// Expects a unit quaternion; any other would change the length of v as well as its direction.
Vec3 rotate(Quat q, Vec3 v) {
    const Vec3 u{q.x, q.y, q.z};
    const Vec3 t = zuv_base::cross(u, v) * 2.0f;
    return v + t * q.w + zuv_base::cross(u, t);
}

// The shortest rotation taking +Y to the unit vector u.
Quat align_up(Vec3 u) {
    // Close to -Y the sum 1 + u.y below approaches zero and the normalization would break down, so
    // a fixed half turn about Z is returned there. Close to +Y no turn is needed.
    if (u.y > 0.99999976f) return {0.0f, 0.0f, 0.0f, 1.0f};
    if (u.y < -0.99999976f) return {0.0f, 0.0f, -1.0f, -4.371139e-8f};
    // For u = (1, 0, 0) this is (0, 0, -1, 1) before normalization, a quarter turn that takes +Y
    // to +X. A zero u gives the identity, so a failed normal leaves the clump upright in the
    // surface's own space.
    return normalize(Quat{u.z, 0.0f, -u.x, 1.0f + u.y});
}

// ---- Model geometry ----

void triangles_from_indices(std::span<const zuv_resource::ModelVertex> vertices,
                            std::span<const std::uint32_t> indices, std::vector<Triangle>& out) {
    auto at = [&](std::uint32_t i) {
        const auto& p = vertices[i].position;
        return Vec3{p[0], p[1], p[2]};
    };
    // A trailing incomplete triangle is ignored: seven indices give two triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
        // One index past the vertices drops its whole triangle, since at() reads without a check.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        out.push_back({at(a), at(b), at(c)});
    }
}

// floor(value) as an unsigned count: 0 for negative values and NaN, the
// largest count for values beyond it.
std::uint64_t saturating_floor(double value) {
    // Written as a negation so that NaN, for which each comparison is false, also ends here.
    if (!(value > 0.0)) return 0;
    const double f = std::floor(value);
    // Casting a double that does not fit the integer type is undefined, so the limit is tested
    // before the cast.
    if (f >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(f);
}

// The frame an imported model shows at its animation clock.
std::uint64_t select_frame(const zuv_resource::ModelAsset& asset, const Model& model) {
    if (!model.animation_enabled) return 0;
    const zuv_resource::ModelClip* clip = nullptr;
    // An empty name means the first clip. A name that matches no clip leaves clip null, and frame
    // 0 is shown.
    if (model.animation.empty()) {
        if (!asset.clips.empty()) clip = &asset.clips.front();
    } else {
        for (const auto& c : asset.clips) {
            if (c.name == model.animation) {
                clip = &c;
                break;
            }
        }
    }
    if (!clip || clip->count == 0) return 0;
    const double t = model.animation_clock.value_or(0.0);
    std::uint64_t index = saturating_floor(t * clip->fps);
    const std::uint64_t count = clip->count;
    // With 10 frames at 24 per second and the clock at 0.5, the index is 12: a looping clip shows
    // its frame 2, the other kind stays on its last, 9. The clip's first frame is added
    // afterwards.
    index = model.animation_loop ? index % count : std::min<std::uint64_t>(index, count - 1);
    return static_cast<std::uint64_t>(clip->first) + index;
}

// Takes the triangles from a built-in shape when no asset is named, from the current frame of a
// model asset, or else from the path read as OBJ text. The corners stay in model space;
// surface_triangles applies the world matrix for the areas.
Result<std::vector<Triangle>> model_triangles(const ProjectResources& resources,
                                              const Model& model) {
    std::vector<Triangle> out;
    if (model.mesh_asset.empty()) {
        const zuv_render::ShapeMesh mesh = zuv_render::build_shape_mesh(model.mesh);
        triangles_from_indices(mesh.vertices, mesh.indices, out);
        return out;
    }
    const std::string& path = model.mesh_asset;
    if (zuv_render::is_model_asset_path(path)) {
        auto asset = zuv_resource::ModelAsset::read(resources, path);
        if (!asset) return std::unexpected(std::move(asset.error()));
        const std::uint64_t frame = select_frame(*asset, model);
        // A clip may point past the stored frames, and an asset may have none, so the index is
        // checked before use.
        if (frame >= asset->frames.size()) return zuv_base::fail("missing model frame");
        for (const auto& entry : asset->frames[frame]) {
            if (!entry) continue;
            auto vertices = zuv_resource::ModelAsset::load_geometry(resources, path, *entry);
            if (!vertices) return std::unexpected(std::move(vertices.error()));
            // These vertices carry no index list: each run of three is one triangle.
            for (std::size_t i = 0; i + 2 < vertices->size(); i += 3) {
                Triangle t;
                for (std::size_t k = 0; k < 3; ++k) {
                    const auto& p = (*vertices)[i + k].position;
                    t[k] = {p[0], p[1], p[2]};
                }
                out.push_back(t);
            }
        }
        return out;
    }
    auto text = resources.read_text(path);
    if (!text) return std::unexpected(std::move(text.error()));
    auto mesh = zuv_resource::parse_obj_geometry(*text);
    if (!mesh) return std::unexpected(std::move(mesh.error()));
    triangles_from_indices(mesh->vertices, mesh->indices, out);
    return out;
}

// ---- The clump prefab ----

// N copies of the prefab, copy after copy, ids shifted by a stride so they
// stay unique, each root placed by its placement.
Result<zuv_gamesys::SceneFile> clump_document(const zuv_gamesys::SceneFile& prefab,
                                              std::size_t root,
                                              std::span<const Transform> placements, float length) {
    std::uint32_t largest = 0;
    for (const auto& record : prefab.entities) largest = std::max(largest, record.id);
    if (largest == std::numeric_limits<std::uint32_t>::max())
        return zuv_base::fail("grass clump id overflow");
    // With prefab ids 1 to 3 the stride is 4, so the copies get 1 to 3, 5 to 7, 9 to 11 and so on
    // without meeting.
    const std::uint64_t stride = std::uint64_t{largest} + 1;

    zuv_gamesys::SceneFile doc;
    doc.version = 1;
    doc.entities.reserve(prefab.entities.size() * placements.size());
    for (std::size_t c = 0; c < placements.size(); ++c) {
        const std::uint64_t base = stride * c;
        if (base > std::numeric_limits<std::uint32_t>::max())
            return zuv_base::fail("grass clump ids overflow");
        for (std::size_t r = 0; r < prefab.entities.size(); ++r) {
            zuv_gamesys::EntityData record = prefab.entities[r];
            // Summed in 64 bits so that an id too large for 32 bits is noticed instead of wrapping
            // onto another copy's id.
            const std::uint64_t id = std::uint64_t{record.id} + base;
            if (id > std::numeric_limits<std::uint32_t>::max())
                return zuv_base::fail("grass clump id overflow");
            record.id = static_cast<std::uint32_t>(id);
            if (record.parent) {
                // Shifted by the same base as the ids, which keeps each parent link inside its own
                // copy.
                const std::uint64_t parent = std::uint64_t{*record.parent} + base;
                if (parent > std::numeric_limits<std::uint32_t>::max())
                    return zuv_base::fail("grass parent id overflow");
                record.parent = static_cast<std::uint32_t>(parent);
            }
            // The placement replaces the root's own transform, and the other records keep theirs
            // relative to it. Length stretches Y alone, the axis that place_clumps turns along the
            // surface normal.
            if (r == root) {
                record.transform = placements[c];
                record.transform.scale.y = record.transform.scale.y * length;
            }
            doc.entities.push_back(std::move(record));
        }
    }
    return doc;
}

// ---- Requests ----

bool sources_match(const GrassSource& a, const GrassSource& b) {
    // A surface that changed kind, such as from model to terrain, never matches its old request.
    if (a.index() != b.index()) return false;
    if (const auto* ta = std::get_if<TerrainSource>(&a)) {
        const auto& tb = std::get<TerrainSource>(b);
        return ta->content_hash == tb.content_hash && metrics_close(ta->metric, tb.metric);
    }
    if (const auto* ma = std::get_if<ModelSource>(&a)) {
        const auto& mb = std::get<ModelSource>(b);
        return ma->mesh == mb.mesh && ma->mesh_asset == mb.mesh_asset &&
               metrics_close(ma->metric, mb.metric);
    }
    return true;
}

// The request of one surface entity, or none when it asks for no grass.
std::optional<GrassRequest> request_of(const World& world, Entity entity) {
    // Each early return means no request, and prune then removes grass that the entity already
    // has.
    if (!zuv_scene::is_active(world, entity)) return std::nullopt;
    if (zuv_gamesys::feature_disabled(world, entity, "grass")) return std::nullopt;
    GrassRequest request;
    {
        auto extra = world.get<zuv_gamesys::ExtraData>(entity);
        if (!extra) return std::nullopt;
        const zuv_json::Value* value = extra->values.find("grass");
        const zuv_json::Object* settings = value ? value->if_object() : nullptr;
        // Only an object asks for grass; a plain `true` under the key does not.
        if (!settings) return std::nullopt;
        // The settings pointer leads into the component's data, so the values are copied into the
        // request before the block lets go of it.
        request.settings = read_grass_settings(*settings);
    }
    const Metric metric = surface_metric(world_matrix_of(world, entity));
    // Terrain is tested before Model, so an entity with both is covered as terrain. One with
    // neither gets the field script.
    if (auto terrain = world.get<Terrain>(entity)) {
        // A malformed grid cannot carry grass; the renderer would divide by
        // its spacing or read past its heights.
        if (!zuv_render::terrain_mesh_buildable(*terrain)) return std::nullopt;
        request.source = TerrainSource{terrain->content_hash(), metric};
    } else if (auto model = world.get<Model>(entity)) {
        request.source = ModelSource{model->mesh_asset, model->mesh, metric};
    } else {
        request.source = FieldScriptSource{};
    }
    return request;
}

std::map<Entity, GrassRequest> build_requests(const World& world) {
    std::map<Entity, GrassRequest> requests;
    // Keyed by entity, so the walk's order does not show.
    for (const auto& [entity, extra] : world.view<const zuv_gamesys::ExtraData>()) {
        if (auto request = request_of(world, entity)) requests.emplace(entity, std::move(*request));
    }
    return requests;
}

// Also false for a living entity that has lost its GrassController, so despawn_grass leaves such
// an entity alone.
bool controller_alive(const World& world, Entity controller) {
    return world.is_alive(controller) && world.has<GrassController>(controller);
}

void despawn_grass(World& world, const GrassSurface& surface) {
    if (controller_alive(world, surface.controller))
        zuv_scene::despawn_recursive(world, surface.controller);
}

// Keeps a surface's grass only while it is still wanted, its request is unchanged and its
// controller exists. An entry dropped for a changed request or a lost controller is built anew
// later in the same pass. An empty request map clears all of the grass.
void prune(World& world, GrassState& state, const std::map<Entity, GrassRequest>& requests) {
    for (auto it = state.surfaces.begin(); it != state.surfaces.end();) {
        const auto request = requests.find(it->first);
        const bool keep = request != requests.end() &&
                          requests_equal(request->second, it->second.request) &&
                          controller_alive(world, it->second.controller);
        if (keep) {
            ++it;
            continue;
        }
        despawn_grass(world, it->second);
        // erase hands back the next position; advancing the erased iterator would be invalid.
        it = state.surfaces.erase(it);
    }
}

bool project_has_file(const ProjectResources& resources, std::string_view preferred,
                      std::string_view fallback) {
    return resources.is_file(preferred) || resources.is_file(fallback);
}

// Readiness is all or nothing: the clump prefab, the grass shader, one of the field scripts and
// one of the wind scripts must all be there, even if the scene has only terrain grass.
Readiness check_readiness(const World& world) {
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return Readiness::NotReady;
    const bool ready = shader_circuit_ready(*resources) && resources->is_file(kGrassClumpPath) &&
                       resources->is_file(kGrassShaderPath) &&
                       project_has_file(*resources, kGrassFieldZxPath, kGrassFieldXPath) &&
                       project_has_file(*resources, kGrassWindZxPath, kGrassWindXPath);
    return ready ? Readiness::Ready : Readiness::NotReady;
}

zuv_gamesys::Script field_script(const World& world, const GrassSettings& settings) {
    zuv_gamesys::Script script;
    // The fallback path is taken without looking for the file, as check_readiness has already
    // required one of the two.
    script.path = std::string(kGrassFieldXPath);
    if (auto resources = zuv_resource::project_resources(world);
        resources && resources->is_file(kGrassFieldZxPath))
        script.path = std::string(kGrassFieldZxPath);
    // read_count keeps rows and columns between 1 and 16, so the signed cast loses nothing.
    script.values["Rows"] = zuv_gamesys::FieldValue{static_cast<std::int64_t>(settings.rows)};
    script.values["Columns"] = zuv_gamesys::FieldValue{static_cast<std::int64_t>(settings.columns)};
    script.values["Spacing"] = zuv_gamesys::FieldValue{settings.spacing};
    script.values["Length"] = zuv_gamesys::FieldValue{settings.length};
    return script;
}

// Without a Console in the world the message is dropped.
void warn(World& world, const zuv_base::Error& error) {
    if (auto console = world.get_resource_mut<zuv_core::Console>()) {
        console->push(zuv_core::ConsoleLevel::Warning, "grass",
                      "Cannot cover surface with grass: " + error.text());
    }
}

// Fills the already parented controller entity according to the kind of source. Only the model
// case can fail; it then warns and leaves the controller in place, so the surface still has a
// valid entry in the state.
void make_grass(World& world, Entity surface, const GrassRequest& request, Entity grass) {
    if (std::holds_alternative<FieldScriptSource>(request.source)) {
        world.insert(grass, field_script(world, request.settings));
    } else if (std::holds_alternative<TerrainSource>(request.source)) {
        world.insert(grass, zuv_render::TerrainGrass{std::string(kGrassShaderPath), surface,
                                                     static_cast<float>(request.settings.spacing),
                                                     static_cast<float>(request.settings.length)});
    } else if (auto covered = cover_model(world, surface, grass, request.settings); !covered) {
        warn(world, covered.error());
    }
}

}  // namespace

// The lower bound on spacing matters beyond looks: clump_count divides by its square.
GrassSettings read_grass_settings(const zuv_json::Object& settings) {
    GrassSettings out;
    out.spacing = read_real(settings, "spacing", 0.8, 0.1, 10.0);
    out.length = read_real(settings, "length", 1.0, 0.1, 5.0);
    out.rows = read_count(settings, "rows");
    out.columns = read_count(settings, "columns");
    return out;
}

// The dot products of the matrix axes do not change when a surface moves or turns, so its grass
// simply follows as a child. Scaling or shearing does change them and causes a rebuild: doubling
// the X scale takes the first value from 1 to 4.
Metric surface_metric(const Mat4& m) {
    const Vec3 x = zuv_render::column3(m, 0);
    const Vec3 y = zuv_render::column3(m, 1);
    const Vec3 z = zuv_render::column3(m, 2);
    using zuv_base::dot;
    return {dot(x, x), dot(y, y), dot(z, z), dot(x, y), dot(x, z), dot(y, z)};
}

bool metrics_close(const Metric& a, const Metric& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        // A broken matrix must still match itself, or its surface would be
        // rebuilt (and a model surface warned about) in every frame.
        if (std::isnan(a[i]) && std::isnan(b[i])) continue;
        // The tolerance grows with the values but not below 1e-4, which absorbs rounding from
        // rotation. At a scale of 100 the squares are 10000 and may differ by 1.
        const float tolerance = 1e-4f * std::max({std::fabs(a[i]), std::fabs(b[i]), 1.0f});
        // Negated so that NaN on one side only counts as a difference.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) return false;
    }
    return true;
}

bool requests_equal(const GrassRequest& a, const GrassRequest& b) {
    return a.settings == b.settings && sources_match(a.source, b.source);
}

// Each kept triangle stores the running total of world area up to and including itself: areas 2
// and 3 are stored as 2 and 5. place_clumps relies on that rising order. Corners and normals
// remain in model space.
std::vector<SurfaceTriangle> surface_triangles(std::span<const Triangle> triangles, const Mat4& m) {
    std::vector<SurfaceTriangle> out;
    double running = 0.0;
    for (const Triangle& t : triangles) {
        const Vec3 e1 = t[1] - t[0];
        const Vec3 e2 = t[2] - t[0];
        const Vec3 n = normalize_or_zero(zuv_base::cross(e1, e2));
        // The edges are measured after the world matrix, so a stretched side of the model receives
        // its full share of clumps.
        const float world_cross = zuv_base::length(zuv_base::cross(mul3(m, e1), mul3(m, e2)));
        const double area = 0.5 * static_cast<double>(world_cross);
        // Slivers, non-finite areas and triangles without a normal are left out before they can
        // spoil the running total.
        if (!std::isfinite(area) || !(area > 1e-10) || n == Vec3{}) continue;
        running += area;
        out.push_back({running, t[0], t[1], t[2], n});
    }
    return out;
}

// Mirrors the digits of i in the given base behind the point: 6 is 110 in base 2 and gives 0.011,
// or 0.375. Successive values of i spread evenly over 0 to 1 and are the same on each run, so a
// rebuild places clumps alike.
float radical_inverse(std::uint64_t i, std::uint32_t base) {
    const float inverse_base = 1.0f / static_cast<float>(base);
    float weight = inverse_base;
    float result = 0.0f;
    while (i > 0) {
        result = result + static_cast<float>(i % base) * weight;
        i /= base;
        weight = weight * inverse_base;
    }
    return result;
}

std::uint64_t clump_count(double area, double spacing, std::uint64_t rows, std::uint64_t columns) {
    const float s = static_cast<float>(spacing);
    const double s2 = static_cast<double>(s * s);
    const double wanted = std::ceil(area / s2);
    // For area 100 and spacing 0.8 about 156.25 clumps are wanted, rounded up to 157; 8 rows and 8
    // columns demand at least 192, which wins. An area too large to count saturates and is then
    // cut to kMaxClumps.
    const std::uint64_t by_area = saturating_floor(wanted);
    return std::min(std::max(by_area, 3 * rows * columns), kMaxClumps);
}

// Small surfaces get smaller clumps: area 16 gives 0.5 / 0.8 = 0.625. From an area of 40.96 upward
// the size stays at 1.
float clump_size(double area) {
    const float root = static_cast<float>(std::sqrt(area / 64.0));
    return std::min(root / 0.8f, 1.0f);
}

// Needs the rising running areas of surface_triangles and an invertible m, which cover_model
// checks first. The transforms are relative to the surface, under which the clumps are later
// parented.
std::vector<Transform> place_clumps(std::span<const SurfaceTriangle> triangles, const Mat4& m,
                                    const GrassSettings& settings) {
    std::vector<Transform> out;
    if (triangles.empty()) return out;
    const Mat4 inv = zuv_base::inverse(m);
    const double area = triangles.back().cumulative_area;
    const std::uint64_t n = clump_count(area, settings.spacing, settings.rows, settings.columns);
    const float g = clump_size(area);
    out.reserve(n);

    std::size_t pick = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        // Aims at the middle of n equal slices of area: for area 10 and n = 4 the targets are
        // 1.25, 3.75, 6.25 and 8.75. Since they only rise, pick moves forward through the
        // triangles once and never has to start over.
        const double target = area * (static_cast<double>(j) + 0.5) / static_cast<double>(n);
        while (pick + 1 < triangles.size() && triangles[pick].cumulative_area < target) ++pick;
        const SurfaceTriangle& tri = triangles[pick];

        // Starts at 1 because index 0 gives 0 in each base, which would put the first clump
        // exactly on corner a.
        const std::uint64_t i = j + 1;
        const float h2 = radical_inverse(i, 2);
        const float h3 = radical_inverse(i, 3);
        const float h5 = radical_inverse(i, 5);

        // The square root makes points even over the triangle; without it they would crowd towards
        // corner a. The three corner weights add up to 1, so p stays inside.
        const float r = std::sqrt(h2);
        const Vec3 p = tri.a * (1.0f - r) + tri.b * (r * (1.0f - h3)) + tri.c * (r * h3);

        // The inverse transpose carries the normal into world space, where a plain multiplication
        // would tilt it under uneven scale. The next step brings that direction back into the
        // surface's space, so that after m the clump's +Y lies along the world normal.
        const Vec3 w = normalize_or_zero(mul3_transposed(inv, tri.normal));
        const Vec3 u = normalize_or_zero(mul3(inv, w));

        const float theta = 2.0f * std::numbers::pi_v<float> * h5;
        const Quat yaw{0.0f, std::sin(theta / 2.0f), 0.0f, std::cos(theta / 2.0f)};
        // The turn about Y comes first and the alignment second, so each clump spins about its own
        // upright axis and not about the model's.
        const Quat rotation = hamilton(align_up(u), yaw);

        Vec3 scale;
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        float* out_scale[3] = {&scale.x, &scale.y, &scale.z};
        for (int k = 0; k < 3; ++k) {
            // Measures how long each clump axis becomes under the surface's matrix and divides
            // that out, so clumps keep the world size g on a scaled model: a scale of 2 with g = 1
            // gives 0.5. The small floor prevents a division by zero.
            const float world_length = zuv_base::length(mul3(m, rotate(rotation, axes[k])));
            *out_scale[k] = g / std::max(world_length, 1e-6f);
        }
        out.push_back(Transform{p, rotation, scale});
    }
    return out;
}

// Reads and checks everything, the clump prefab included, before it spawns, so a failure up to
// that point leaves the world as it was.
Result<void> cover_model(World& world, Entity surface, Entity grass,
                         const GrassSettings& settings) {
    auto resources = zuv_resource::project_resources(world);
    if (!resources) return std::unexpected(std::move(resources.error()));
    const Mat4 m = world_matrix_of(world, surface);
    const std::optional<Model> model = world.get_cloned<Model>(surface);
    if (!model) return zuv_base::fail("no model");
    // place_clumps inverts this matrix. The negated comparison also refuses a NaN determinant. A
    // uniform scale of 0.001 still passes with 1e-9, while 0.0001 gives 1e-12 and is refused.
    if (!zuv_render::all_finite(m) || !(std::fabs(zuv_render::determinant4(m)) > 1e-10f))
        return zuv_base::fail("model transform has zero or invalid scale");

    auto triangles = model_triangles(*resources, *model);
    if (!triangles) return std::unexpected(std::move(triangles.error()));
    const std::vector<SurfaceTriangle> kept = surface_triangles(*triangles, m);
    const double area = kept.empty() ? 0.0 : kept.back().cumulative_area;
    if (!std::isfinite(area) || !(area > 0.0))
        return zuv_base::fail("model has no usable surface triangles");
    const std::vector<Transform> placements = place_clumps(kept, m, settings);

    auto text = resources->read_text(kGrassClumpPath);
    if (!text) return std::unexpected(std::move(text.error()));
    auto prefab = zuv_gamesys::SceneFile::parse(*text);
    if (!prefab) return std::unexpected(std::move(prefab.error()));

    // The index of the single root is used twice: to place each copy in clump_document and to find
    // the copy's root among the spawned entities.
    std::optional<std::size_t> root;
    std::size_t roots = 0;
    for (std::size_t r = 0; r < prefab->entities.size(); ++r) {
        if (prefab->entities[r].parent) continue;
        ++roots;
        root = r;
    }
    if (roots != 1) return zuv_base::fail("grass clump needs exactly one root");

    auto doc = clump_document(*prefab, *root, placements, static_cast<float>(settings.length));
    if (!doc) return std::unexpected(std::move(doc.error()));
    // Propagated with the rest of the pass's grass after its last surface.
    auto spawned = zuv_gamesys::scene_file::spawn_unpropagated(world, *doc);
    if (!spawned) return std::unexpected(std::move(spawned.error()));

    // The spawned entities are read in document order, one prefab-sized group per clump: with
    // three records and the root first, the roots are at 0, 3 and 6.
    const std::size_t group = prefab->entities.size();
    for (std::size_t first = 0; first + group <= spawned->size(); first += group) {
        const Entity clump = (*spawned)[first + *root];
        zuv_scene::set_parent(world, clump, grass, zuv_scene::kAtEnd);
        // The clump now has a parent, so its order among the scene's roots no longer applies.
        world.remove<zuv_scene::RootOrder>(clump);
    }
    return {};
}

// The state goes in here because shader_grass does nothing in a world without it.
void install(zuv_core::App& app) {
    app.world.insert_resource(GrassState{});
    zuv_gamesys::scene_file::reads_extra_key(app.world, "grass");
    app.stage_systems(zuv_core::Stage::PreUpdate).push_back({"shader_grass", shader_grass, true});
    app.stage_systems(zuv_core::Stage::Last)
        .push_back({"shader_grass_stop", shader_grass_stop, false});
}

void shader_grass(zuv_core::App& app) {
    World& world = app.world;
    // Out of the world for the pass, and back even if the pass throws.
    zuv_ecs::ResourceHold<GrassState> held = world.hold<GrassState>();
    if (!held) return;
    GrassState& state = *held;
    std::map<Entity, GrassRequest> requests;
    // When no play pass begins, requests stays empty and the prune below removes whatever grass is
    // left.
    if (begin_play_pass(world, state, check_readiness)) requests = build_requests(world);

    prune(world, state, requests);

    // Covering a model reads its surface's world matrix and leaves the new
    // grass unpropagated: the world is brought up to date once before the
    // first surface and once after the last, not once per surface, which
    // made a scene of many covered surfaces stall for seconds at the start.
    bool made = false;
    for (auto& [surface, request] : requests) {
        if (state.surfaces.contains(surface)) continue;
        // Skipped without an entry in the state, so the surface is looked at again in the next
        // pass and covered once it has a Transform.
        if (!world.has<Transform>(surface)) continue;
        if (!made) zuv_scene::propagate_transforms(world);
        made = true;
        // The controller is marked and parented before it is filled, because cover_model hangs the
        // clumps under it.
        const Entity grass = zuv_scene::spawn_named(world, kGrassEntityName, Transform{});
        world.insert(grass, GrassController{});
        zuv_scene::set_parent(world, grass, surface, zuv_scene::kAtEnd);
        make_grass(world, surface, request, grass);
        // Recorded after a failure too, so a surface that cannot be covered
        // is not tried again every frame.
        state.surfaces.emplace(surface, GrassSurface{std::move(request), grass});
    }
    if (made) zuv_scene::propagate_transforms(world);
}

void shader_grass_stop(zuv_core::App& app) {
    stop_when_idle<GrassState>(app.world, drop_state);
}

// Takes the state by value, as it is used up here. An empty one goes back into the world, without
// which later passes of shader_grass would return at once.
void drop_state(World& world, GrassState state) {
    for (const auto& [surface, grass] : state.surfaces) despawn_grass(world, grass);
    world.insert_resource(GrassState{});
}

// Goes through the same drop_state as the stop system, so both ways of removing grass leave the
// same empty state behind.
void clear_grass(World& world) {
    drop_now<GrassState>(world, drop_state);
}

}  // namespace zuv_engine::grass
