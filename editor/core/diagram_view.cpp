/*
 * Keeps one node graph open for editing: loads it, writes it back after changes, and turns a
 * frame's canvas events into graph edits. load_diagram is asked every frame and compares a stamp
 * of time and size to decide whether to read; save_diagram, and through it undo, redo and drags,
 * refreshes that stamp so the view's own writes are not read back. Edits whose write failed move
 * to a list of kept graphs when another file is opened. The drawing rules share a table of pin
 * rows per node, which has to be built from the same graph they are given.
 */
#include "zuv_editor_core/diagram_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "zuv_base/text.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_resource/resources.hpp"

namespace zuv_editor {
namespace {

using zuv_base::Vec2;
using zuv_diagram::Graph;
using zuv_diagram::Link;
using zuv_diagram::Node;
using zuv_diagram::NodeKind;
using Tag = zuv_diagram::NodeKind::Tag;

constexpr float kFitMargin = 30.0f;
// Both zoom limits are applied in zoom_of and again in wheel_zoom, so a stored rectangle of any
// size still shows within this range.
constexpr float kMinZoom = 0.2f;
constexpr float kMaxZoom = 1.6f;
// Measured in the graph's own units, like node positions, so the catch radius on screen grows and
// shrinks with the zoom.
constexpr float kPinCatch = 16.0f;
constexpr float kSilentDrop = 12.0f;
constexpr float kGrid = 8.0f;
constexpr float kDuplicateOffset = 30.0f;

float distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool finite_rect(const DiagramRect& r) {
    return std::isfinite(r.min.x) && std::isfinite(r.min.y) && std::isfinite(r.max.x) &&
           std::isfinite(r.max.y);
}

// Each side is clamped before multiplying. A rectangle inverted on both axes, say -10 by -10,
// would otherwise give a positive 100 and pass shown_rect's test.
float area(const DiagramRect& r) {
    return std::max(0.0f, r.max.x - r.min.x) * std::max(0.0f, r.max.y - r.min.y);
}

// Empty when there is no project or when the time, path or size can't be had. Two empty stamps
// compare equal, so load_diagram doesn't retry a missing file on every frame; it reads again once
// a stamp appears.
std::optional<DiagramFileStamp> file_stamp(const EditorState& state, std::string_view file) {
    if (!state.project) return std::nullopt;
    const auto modified = state.project->resources.modified_time(file);
    auto native = state.project->resources.resolve_path(file);
    if (!modified || !native) return std::nullopt;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(*native, ec);
    if (ec) return std::nullopt;
    return DiagramFileStamp{*modified, size};
}

// Writes the graph over `file` unless another program changed the file
// since `disk_text`, which then holds what was written.
zuv_base::Result<void> write_graph(EditorState& state, std::string_view file, const Graph& graph,
                                   std::optional<std::string>& disk_text,
                                   std::optional<OutsideChange>& refused) {
    // The text is made before anything touches the disk, so a graph that can't be saved leaves the
    // file as it was. The project is used without a test here: callers check state.project first.
    auto text = graph.save_text();
    if (!text) return std::unexpected(std::move(text.error()));
    const zuv_resource::ProjectResources& resources = state.project->resources;
    // A view into disk_text, not a copy, so disk_text may be replaced only after the check is
    // done. It stays empty when no earlier text is known.
    const std::optional<std::string_view> known =
        disk_text ? std::optional<std::string_view>(*disk_text) : std::nullopt;
    if (auto unchanged = check_before_save(resources, file, known, *text, refused); !unchanged)
        return unchanged;
    if (auto written = state.write_file(file, *text); !written) return written;
    // Updated only once the write has succeeded. After a failure it still holds the text the edits
    // were based on, which the next attempt compares against.
    disk_text = std::move(*text);
    return {};
}

// The smaller ratio wins, so the whole rectangle fits on both axes. A 400 by 300 rectangle on an
// 800 by 600 canvas gives 2, clamped to 1.6. The rectangle must have a width and height above
// zero; shown_rect filters out stored ones that don't.
float zoom_of(const DiagramRect& rect, const DiagramRect& canvas) {
    const Vec2 w = rect.size();
    const Vec2 c = canvas.size();
    return std::clamp(std::min(c.x / w.x, c.y / w.y), kMinZoom, kMaxZoom);
}

}  // namespace

// ---- rows -------------------------------------------------------------------

PinRows DiagramView::pin_rows(const zuv_diagram::NodePins& pins) {
    // The first exec input and first exec output share the top row; each other pin shown gets a
    // row of its own, inputs before outputs. Inputs exec, A and outputs exec, exec2, B give four
    // rows: exec with exec, A, exec2, B. Row indexes decide where pins sit, so pin_position and
    // drop_target depend on this order.
    PinRows rows;
    const auto first_exec = [](const std::vector<zuv_diagram::PinInfo>& list) {
        return std::find_if(list.begin(), list.end(),
                            [](const zuv_diagram::PinInfo& p) { return p.is_exec(); });
    };
    const auto exec_in = first_exec(pins.inputs);
    const auto exec_out = first_exec(pins.outputs);
    if (exec_in != pins.inputs.end() || exec_out != pins.outputs.end()) {
        PinRow row;
        if (exec_in != pins.inputs.end()) row.input = *exec_in;
        if (exec_out != pins.outputs.end()) row.output = *exec_out;
        rows.push_back(std::move(row));
    }
    for (const auto& pin : pins.inputs) {
        if (!pin.is_exec()) rows.push_back(PinRow{pin, std::nullopt});
    }
    for (auto it = pins.outputs.begin(); it != pins.outputs.end(); ++it) {
        // Compares positions rather than kinds, so a second exec output, as on a branching node,
        // still gets its row. With no exec output, exec_out is the end and nothing is skipped.
        if (it != exec_out) rows.push_back(PinRow{std::nullopt, *it});
    }
    return rows;
}

std::optional<Vec2> DiagramView::pin_position(std::span<const NodeLayout> layouts,
                                              const NodeRows& rows, const PinRef& pin,
                                              bool output) {
    const auto layout = std::find_if(layouts.begin(), layouts.end(),
                                     [&](const NodeLayout& l) { return l.node == pin.node; });
    if (layout == layouts.end()) return std::nullopt;
    const auto found = rows.find(pin.node);
    if (found == rows.end()) return std::nullopt;
    const PinRows& node_rows = found->second;
    // The row index gives the height. For a node at y 100, a pin in row 2 sits at 48 + 126 + 12 +
    // 2 = 188. Inputs lie on the left edge and outputs 230 to the right. An unknown node or pin
    // gives nothing.
    for (std::size_t h = 0; h < node_rows.size(); ++h) {
        const std::optional<zuv_diagram::PinInfo>& half =
            output ? node_rows[h].output : node_rows[h].input;
        if (!half || half->id != pin.pin) continue;
        // The node's title bar (26), the first row's padding (12) and its
        // centre (2), summed in the order the view draws them.
        const float x = layout->x + (output ? 230.0f : 0.0f);
        const float y = ((static_cast<float>(h) * 24.0f + (layout->y + 26.0f)) + 12.0f) + 2.0f;
        return Vec2{x, y};
    }
    return std::nullopt;
}

std::vector<NodeLayout> DiagramView::layouts_of(const Graph& graph) {
    std::vector<NodeLayout> layouts;
    layouts.reserve(graph.nodes.size());
    for (const Node& n : graph.nodes) layouts.push_back({n.id, n.pos.x, n.pos.y});
    return layouts;
}

// The table goes stale when nodes are added or change kind. For a node it lacks, fit_rect assumes
// a card of zero rows, while pin_position and drop_target pass the node over.
NodeRows build_pin_rows(const Graph& graph, const zuv_gamedata::GameData& data) {
    NodeRows table;
    table.reserve(graph.nodes.size());
    for (const auto& node : graph.nodes) {
        table.insert_or_assign(node.id, DiagramView::pin_rows(graph.node_pins(node.kind, data)));
    }
    return table;
}

// ---- the file ---------------------------------------------------------------

void DiagramView::load_diagram(EditorState& state, std::string_view spelled) {
    // One file is one open Diagram, whether a scene's reference or the
    // asset list named it; a name that leaves the project reads nothing.
    auto name = zuv_resource::normal_path(spelled);
    const std::string_view file = name ? std::string_view(*name) : spelled;
    // Asked every frame: the file is looked at, and read only when it is
    // another one or changed since.
    std::optional<DiagramFileStamp> now = file_stamp(state, file);
    if (path && *path == file && now == stamp) return;
    // Edits whose write failed are the only copy of them: they are never
    // dropped for a file's document.
    if (failed_save && path) {
        // A write refused over another program's change is the user's to
        // repeat: made now, it would replace that version unasked.
        if (!refused) save_diagram(state);
        if (*path == file) {
            // Written, or the change on disk is seen and the edits stay,
            // to be written with the next edit or the open work.
            if (failed_save) stamp = std::move(now);
            return;
        }
        // Reached when a different file is asked for and the edits still aren't on disk. The graph
        // moves to the kept list with its error and last known disk text; its undo and redo steps
        // are not carried along.
        if (failed_save) {
            // Built before failed_save is moved into the kept list below, since the report and the
            // status both need its text.
            const zuv_base::Error why = failed_save->with_context("Could not save {}", *path);
            state.report_error(why);
            state.set_status(zuv_base::then_sentence(
                why.text(),
                "Its edits are kept; closing or opening another project writes them again."));
            kept.push_back({*path, std::move(graph), std::move(*failed_save), std::move(disk_text),
                            std::move(refused)});
        }
    }
    // The request that asked for the file, the pointer's place and the
    // kept Diagrams outlive the view they open.
    DiagramView fresh;
    fresh.open_request = std::move(open_request);
    fresh.hovered = hovered;
    fresh.kept = std::move(kept);
    *this = std::move(fresh);
    path = std::string(file);
    // Path and stamp are set before reading, so a file that can't be read keeps its error on show
    // and is tried again only when its stamp changes.
    stamp = std::move(now);
    if (!state.project) return;
    // A kept Diagram being reopened takes its unsaved edits back instead of reading the disk. Its
    // old disk_text comes along, so the next save still notices whether another program changed
    // the file meanwhile.
    const auto left = std::find_if(kept.begin(), kept.end(),
                                   [&](const KeptDiagram& k) { return k.path == file; });
    if (left != kept.end()) {
        graph = std::move(left->graph);
        // The message is formatted before failed_save is moved out, and the entry is erased last
        // because the lines between still take from it.
        error = fmt::format("Couldn't save {}: {}", file, left->failed_save.text());
        failed_save = std::move(left->failed_save);
        disk_text = std::move(left->disk_text);
        refused = std::move(left->refused);
        kept.erase(left);
        return;
    }
    auto text = state.project->resources.read_text(file);
    if (!text) {
        error = fmt::format("{} can't be read: {}", file, text.error().text());
        load_failed = true;
        return;
    }
    auto read = Graph::read_json(*text);
    if (!read) {
        error = fmt::format("{} can't be read: {}", file, read.error().text());
        load_failed = true;
        return;
    }
    graph = std::move(*read);
    // Set only after a good parse. When reading or parsing fails, the view is left with an empty
    // graph, load_failed and no known text.
    disk_text = std::move(*text);
}

// Does nothing without a path or project, or when read-only. On failure the graph stays in memory
// with failed_save set, which makes load_diagram try again or keep the edits before it opens
// another file.
void DiagramView::save_diagram(EditorState& state) {
    if (!path || !state.project || read_only()) return;
    zuv_base::Result<void> written = write_graph(state, *path, graph, disk_text, refused);
    if (!written) {
        error = fmt::format("Couldn't save {}: {}", *path, written.error().text());
        failed_save = std::move(written.error());
        return;
    }
    // The view's own write is no change to read back.
    stamp = file_stamp(state, *path);
    // The message is cleared only if an earlier save had failed, so an error from some other cause
    // isn't wiped by a normal save.
    if (std::exchange(failed_save, std::nullopt)) error.reset();
}

// Tries each kept Diagram again and rebuilds the list from those that still fail, each with its
// newest reason. write_graph updates the entry's own disk_text and refused, so one entry's failure
// doesn't touch the others.
void DiagramView::save_kept(EditorState& state) {
    if (!state.project) return;
    std::vector<KeptDiagram> unwritten;
    for (KeptDiagram& left : kept) {
        auto written = write_graph(state, left.path, left.graph, left.disk_text, left.refused);
        if (written) continue;
        left.failed_save = std::move(written.error());
        unwritten.push_back(std::move(left));
    }
    kept = std::move(unwritten);
}

void DiagramView::take_written_text(EditorState& state, std::string text) {
    if (!path) return;
    // As a fresh load: an undo must not step back to a graph from before
    // the other view's write, and writing it would throw that write away.
    undo.clear();
    redo.clear();
    selection.clear();
    selected_wire.reset();
    pending_wire.reset();
    picker.reset();
    refused.reset();
    error.reset();
    load_failed = false;
    // The file as it is now holds the text: nothing to read back.
    stamp = file_stamp(state, *path);
    auto read = Graph::read_json(text);
    // Stored even when the parse fails, unlike in load_diagram, because the file holds this text
    // either way. It is moved only after read_json is done with it.
    disk_text = std::move(text);
    if (!read) {
        graph = Graph{};
        error = fmt::format("{} can't be read: {}", *path, read.error().text());
        load_failed = true;
        return;
    }
    graph = std::move(*read);
}

// Takes the file's current stamp without reading it, so load_diagram sees no change next frame.
// The graph must already match what was written.
void DiagramView::know_own_write(const EditorState& state) {
    if (path) stamp = file_stamp(state, *path);
}

// ---- edits ------------------------------------------------------------------

bool DiagramView::record_edit(EditorState& state, Graph before) {
    // An edit that changed nothing adds no undo step, keeps the redo steps and writes no file.
    if (graph == before) return false;
    undo.push_back(std::move(before));
    redo.clear();
    save_diagram(state);
    return true;
}

bool DiagramView::undo_edit(EditorState& state) {
    if (read_only() || undo.empty()) return false;
    // The current graph goes onto the redo list as the last undo state takes its place; the pop
    // then drops the emptied slot. With undo A, B and graph C, the result is undo A, graph B, redo
    // C. redo_edit is the mirror image.
    redo.push_back(std::exchange(graph, std::move(undo.back())));
    undo.pop_back();
    save_diagram(state);
    return true;
}

bool DiagramView::redo_edit(EditorState& state) {
    if (read_only() || redo.empty()) return false;
    undo.push_back(std::exchange(graph, std::move(redo.back())));
    redo.pop_back();
    save_diagram(state);
    return true;
}

bool DiagramView::delete_selection(EditorState& state) {
    // A selected wire takes precedence: it alone is deleted and the selected nodes stay. The
    // selection is taken out before the edit, so it doesn't go on naming deleted nodes.
    if (selected_wire) {
        const Link wire = *std::exchange(selected_wire, std::nullopt);
        return commit_edit(state, [&](Graph& g) { std::erase(g.links, wire); });
    }
    const std::set<std::uint32_t> doomed = std::exchange(selection, {});
    return commit_edit(state, [&](Graph& g) {
        for (const std::uint32_t id : doomed) {
            g.disconnect_node(id);
            g.remove_node(id);
        }
    });
}

bool DiagramView::duplicate_selection(EditorState& state) {
    std::set<std::uint32_t> copies;
    const bool changed = commit_edit(state, [&](Graph& g) {
        std::unordered_map<std::uint32_t, std::uint32_t> copy_of;
        for (const std::uint32_t id : selection) {
            const Node* original = g.find_node(id);
            if (!original) continue;
            Node copy = *original;
            copy.pos = {copy.pos.x + kDuplicateOffset, copy.pos.y + kDuplicateOffset};
            const std::uint32_t new_id = g.add_node(std::move(copy));
            copy_of.emplace(id, new_id);
            copies.insert(new_id);
        }
        // The count is fixed before the loop, so wires appended below aren't copied in turn. Each
        // link is taken by value because push_back may move the list's storage.
        const std::size_t old_links = g.links.size();
        for (std::size_t i = 0; i < old_links; ++i) {
            const Link link = g.links[i];
            // Only wires with both ends selected are copied. With wires 1 to 2 and 2 to 3 and
            // nodes 1 and 2 selected, the copies get the first wire, while the second stays with
            // the original alone.
            if (!link_inside_nodes(link, selection)) continue;
            // A selected id may name no node (after an undo): no copy, no wire.
            if (!copy_of.contains(link.from.node) || !copy_of.contains(link.to.node)) continue;
            g.links.push_back(Link{{copy_of.at(link.from.node), link.from.pin},
                                   {copy_of.at(link.to.node), link.to.pin}});
        }
    });
    // Replaced only after the edit, which still reads the old selection. The copies end up
    // selected, ready to be dragged off the originals.
    if (changed) selection = std::move(copies);
    return changed;
}

// ---- the canvas's rules -----------------------------------------------------

DiagramRect DiagramView::fit_rect(const Graph& graph, const NodeRows& rows, Vec2 canvas_size) {
    // Stands in for an empty graph. The first card replaces it rather than being merged, so cards
    // far from the origin don't stretch the view back to it.
    DiagramRect content{{0.0f, 0.0f}, {card_width, 80.0f}};
    bool first = true;
    for (const Node& n : graph.nodes) {
        const auto found = rows.find(n.id);
        const float h = card_height(found == rows.end() ? 0 : found->second.size());
        const DiagramRect card{n.pos, {n.pos.x + card_width, n.pos.y + h}};
        if (first) {
            content = card;
            first = false;
        } else {
            content.min = {std::min(content.min.x, card.min.x),
                           std::min(content.min.y, card.min.y)};
            content.max = {std::max(content.max.x, card.max.x),
                           std::max(content.max.y, card.max.y)};
        }
    }
    const DiagramRect grown{{content.min.x - kFitMargin, content.min.y - kFitMargin},
                            {content.max.x + kFitMargin, content.max.y + kFitMargin}};
    const Vec2 size = grown.size();
    // When the content fits on both axes, the rectangle takes the canvas's size, so zoom_of gives
    // 1 and a small graph isn't magnified. It is anchored at the content's top left corner. If
    // either axis is too small, the grown rectangle is returned and scaled down.
    if (canvas_size.x >= size.x && canvas_size.y >= size.y)
        return {grown.min, {grown.min.x + canvas_size.x, grown.min.y + canvas_size.y}};
    return grown;
}

DiagramRect DiagramView::shown_rect(const NodeRows& rows, Vec2 canvas_size) const {
    // A stored rectangle is used only if finite and with some area; zoom_of divides by its sides.
    if (scene_rect && finite_rect(*scene_rect) && area(*scene_rect) > 0.0f) return *scene_rect;
    return fit_rect(graph, rows, canvas_size);
}

CanvasTransform DiagramView::transform_for(const DiagramRect& rect, const DiagramRect& canvas) {
    const float scale = zoom_of(rect, canvas);
    const Vec2 c = canvas.centre();
    const Vec2 r = rect.centre();
    // The offset puts the rectangle's centre on the canvas's centre. At scale 0.5, with canvas
    // centre 400 and rectangle centre 100 on x, it is 400 - 50 = 350, and 0.5 * 100 + 350 gives
    // 400 again.
    return {scale, {c.x - scale * r.x, c.y - scale * r.y}};
}

DiagramRect DiagramView::wheel_zoom(const DiagramRect& rect, const DiagramRect& canvas, Vec2 p,
                                    float wheel) {
    if (wheel == 0.0f) return rect;
    const float z0 = zoom_of(rect, canvas);
    const float z1 = std::clamp(z0 * std::exp(0.006f * wheel), kMinZoom, kMaxZoom);
    const Vec2 cc = canvas.centre();
    const Vec2 d{p.x - cc.x, p.y - cc.y};
    const Vec2 rc = rect.centre();
    // The graph point under the pointer, which must stay there after zooming. With centres at 400,
    // pointer x 560 and zoom 1, q is 560. A wheel of 100 reaches the 1.6 limit, so the new centre
    // is 560 - 160 / 1.6 = 460, and 460 + 100 is 560 again.
    const Vec2 q{rc.x + d.x / z0, rc.y + d.y / z0};
    const Vec2 centre{q.x - d.x / z1, q.y - d.y / z1};
    // Sized from the canvas, so the result has the canvas's proportions and zoom_of reads z1 back
    // from it.
    const Vec2 half{canvas.size().x / z1 * 0.5f, canvas.size().y / z1 * 0.5f};
    return {{centre.x - half.x, centre.y - half.y}, {centre.x + half.x, centre.y + half.y}};
}

// Rounds to the nearest multiple of 8, halves away from zero: 13 and 12 both become 16, and -12
// becomes -16.
float DiagramView::snap(float v) {
    return kGrid * std::round(v / kGrid);
}

// Looks on the side opposite the wire's start, on other nodes only, for the nearest pin of a
// fitting kind closer than 16. On equal distances the earlier node or row wins.
std::optional<PinRef> DiagramView::drop_target(const PendingWire& wire, Vec2 at,
                                               const NodeRows& rows) const {
    std::optional<PinRef> best;
    float best_distance = std::numeric_limits<float>::infinity();
    for (const Node& n : graph.nodes) {
        if (n.id == wire.pin.node) continue;
        const auto found = rows.find(n.id);
        if (found == rows.end()) continue;
        for (std::size_t i = 0; i < found->second.size(); ++i) {
            const PinRow& row = found->second[i];
            const std::optional<zuv_diagram::PinInfo>& pin =
                wire.from_output ? row.input : row.output;
            if (!pin || !pin_accepts(*pin, wire.kind)) continue;
            // The 40 is the 26 + 12 + 2 that pin_position adds, so row 0 of a node at y 100 is
            // centred at 140. Both must change together or wires would catch away from where pins
            // are placed.
            const Vec2 centre{n.pos.x + (wire.from_output ? 0.0f : card_width),
                              n.pos.y + 40.0f + row_height * static_cast<float>(i)};
            const float d = distance(at, centre);
            if (d < kPinCatch && d < best_distance) {
                best_distance = d;
                best = PinRef{n.id, pin->id};
            }
        }
    }
    return best;
}

void DiagramView::open_picker(std::optional<PendingWire> wire, Vec2 at, Vec2 screen_at) {
    picker = NodeSearch{.query = {},
                        .wire = std::move(wire),
                        .at = at,
                        .screen_at = screen_at,
                        .focus_request = true};
}

void DiagramView::apply_canvas(EditorState& state, const CanvasEvents& events,
                               const CanvasHits& hits, const NodeRows& rows,
                               const DiagramPointer& pointer) {
    if (events.transform) last_transform = events.transform;

    // Clicks on the empty canvas.
    std::optional<NodeSearch> picker_from_click;
    if (pointer.inside && !picker && !hits.over_card) {
        // With no wire under the pointer, hovered_wire is empty and the click deselects the wire.
        if (pointer.primary_click) selected_wire = hits.hovered_wire;
        if (!events.clicked) {
            if (pointer.primary_click) selection.clear();
            if (pointer.picker_click && hits.pointer && pointer.screen) {
                open_picker(std::nullopt, *hits.pointer, *pointer.screen);
                // Remembered because a wire dropped further down may open a picker of its own over
                // this one.
                picker_from_click = picker;
            }
        }
    }

    // Card clicks.
    if (events.clicked) {
        const auto [id, additive] = *events.clicked;
        selected_wire.reset();
        // A plain click on a card already selected leaves the selection whole, so a group can
        // still be dragged by one of its cards. On an unselected card it selects that one alone;
        // an additive click adds to the set.
        if (additive || !selection.contains(id)) {
            if (!additive) selection.clear();
            selection.insert(id);
        }
    }

    // Card drags: one undo step per drag, taken at its start.
    if (!read_only()) {
        // The flag keeps a repeated start event from adding a second undo step before the drag
        // stops.
        if (events.drag_started && !drag_snapshot_taken) {
            drag_snapshot_taken = true;
            undo.push_back(graph);
            redo.clear();
        }
        for (const NodeMove& move : events.moves) {
            for (Node& n : graph.nodes) {
                // Moving a selected card moves the whole selection by the same delta; moving an
                // unselected card moves just that one.
                const bool moves =
                    selection.contains(move.node) ? selection.contains(n.id) : n.id == move.node;
                if (moves) n.pos = {n.pos.x + move.delta.x, n.pos.y + move.delta.y};
            }
        }
        if (events.drag_stopped) {
            drag_snapshot_taken = false;
            for (Node& n : graph.nodes) {
                if (selection.contains(n.id)) n.pos = {snap(n.pos.x), snap(n.pos.y)};
            }
            // The file is written once, at the end of the drag. It goes straight to save_diagram
            // because the undo step was already pushed at the start.
            save_diagram(state);
        }
    }

    // Typed-in values.
    for (const InputEdit& edit : events.edits) {
        commit_edit(state, [&](Graph& g) {
            for (Node& n : g.nodes) {
                if (n.id == edit.node) {
                    n.inputs.insert_or_assign(edit.pin, edit.value);
                    break;
                }
            }
        });
    }

    if (events.disconnect)
        commit_edit(state, [&](Graph& g) { g.disconnect_pin(*events.disconnect); });

    // Set before the release is handled, so a wire started and let go in the same frame is still
    // dropped.
    if (events.new_wire) pending_wire = events.new_wire;

    // Dropping a wire.
    if (pending_wire && pointer.any_release) {
        // Taken out first, so a release ends the wire whatever follows, even when the pointer has
        // no place on the canvas.
        const PendingWire wire = *std::exchange(pending_wire, std::nullopt);
        if (hits.pointer) {
            if (const std::optional<PinRef> found = drop_target(wire, *hits.pointer, rows)) {
                // connect takes the output end first, so the ends are swapped for a wire dragged
                // from an input. An empty kind means an exec wire, hence the flag !wire.kind.
                const PinRef from = wire.from_output ? wire.pin : *found;
                const PinRef to = wire.from_output ? *found : wire.pin;
                commit_edit(state, [&](Graph& g) { g.connect(from, to, !wire.kind); });
            } else {
                const std::vector<NodeLayout> layouts = layouts_of(graph);
                const std::optional<Vec2> own =
                    pin_position(layouts, rows, wire.pin, wire.from_output);
                // Letting go within 12 of the wire's own pin counts as giving up and opens no
                // picker. Further away, the picker opens carrying the wire, for add_picked_node to
                // attach.
                const bool silent = own && distance(*own, *hits.pointer) < kSilentDrop;
                if (!silent && pointer.screen) open_picker(wire, *hits.pointer, *pointer.screen);
            }
        }
    }
    // A picker click wins over a dropped wire in the same frame.
    if (picker_from_click) picker = std::move(picker_from_click);
}

std::uint32_t DiagramView::add_picked_node(EditorState& state, const NodeSearch& search,
                                           const NodeKind& kind,
                                           const zuv_gamedata::GameData& data) {
    if (read_only()) return 0;
    std::uint32_t id = 0;
    // Node and wire are made in one commit_edit call, so they belong to the same edit. The node is
    // added even if no pin fits the wire; otherwise the first fitting pin on the facing side is
    // connected.
    commit_edit(state, [&](Graph& g) {
        Node node;
        node.kind = kind;
        node.pos = search.at;
        id = g.add_node(std::move(node));
        if (!search.wire) return;
        const PendingWire& wire = *search.wire;
        const zuv_diagram::NodePins pins = g.node_pins(kind, data);
        const auto& side = wire.from_output ? pins.inputs : pins.outputs;
        const auto match = std::find_if(
            side.begin(), side.end(), [&](const auto& pin) { return pin_accepts(pin, wire.kind); });
        if (match == side.end()) return;
        const PinRef added{id, match->id};
        if (wire.from_output) {
            g.connect(wire.pin, added, !wire.kind);
        } else {
            g.connect(added, wire.pin, !wire.kind);
        }
    });
    selection = {id};
    return id;
}

// ---- object Diagrams --------------------------------------------------------

Graph DiagramView::new_object_graph() {
    Graph graph;
    graph.version = 0;
    Node start;
    start.id = 1;
    start.kind = NodeKind(Tag::OnStart);
    graph.nodes.push_back(std::move(start));
    graph.next_id = 1;
    return graph;
}

std::optional<std::string> DiagramView::create_diagram_for_object(EditorState& state,
                                                                  zuv_ecs::Entity entity) {
    if (!state.project) return std::nullopt;
    // An empty name reads as the nameless object's "Entity" too.
    std::string name = state.entity_name(entity);
    if (name.empty()) name = "Entity";
    std::string base = zuv_core::slugify_lower_underscore(name);
    // Also true for an empty slug, so a name that leaves no usable characters becomes "logic".
    if (std::all_of(base.begin(), base.end(), [](char c) { return c == '_'; })) base = "logic";
    std::string path = fmt::format("diagrams/{}.zdiagram", base);
    // Finds a free name by counting from 2: if diagrams/door.zdiagram exists,
    // diagrams/door_2.zdiagram is tried next. An existing Diagram is thus not overwritten.
    for (int n = 2; state.project->resources.is_file(path); ++n)
        path = fmt::format("diagrams/{}_{}.zdiagram", base, n);
    if (auto written = state.write_file(path, new_object_graph().write_json()); !written) {
        state.report_error(std::move(written.error()).with_context("Couldn't create {}", path));
        return std::nullopt;
    }
    // Done only after the write succeeded, so a failure doesn't leave the entity pointing at a
    // file that wasn't created.
    state.app.world.insert(entity, zuv_gamesys::bridge::Diagram{path});
    state.refresh_assets(true);
    return path;
}

// ---- palette filters --------------------------------------------------------

bool pin_accepts(const zuv_diagram::PinInfo& pin,
                 const std::optional<zuv_gamedata::ValueType>& kind) {
    // No kind means an exec wire, which fits exec pins alone. A data wire needs exactly the same
    // value type, and a pin without one takes no data wire.
    if (!kind) return pin.is_exec();
    return pin.value_type && *pin.value_type == *kind;
}

std::string_view palette_group(const NodeKind& kind) {
    switch (kind.tag) {
        case Tag::OnStart:
        case Tag::OnInteract:
        case Tag::OnTriggerEnter:
        case Tag::OnTriggerExit:
        case Tag::OnTimer:
        case Tag::OnCustomEvent:
            return "EVENTS";
        case Tag::GetSelf:
        case Tag::GetPosition:
        case Tag::SetPosition:
        case Tag::MoveOverTime:
        case Tag::SetRotation:
        case Tag::SetScale:
        case Tag::SetTransform:
        case Tag::SetVisible:
            return "OBJECTS";
        case Tag::SetTint:
        case Tag::SetGravityScale:
        case Tag::SetSceneGravity:
        case Tag::ApplyImpulse:
        case Tag::SetVelocity:
        case Tag::GetVelocity:
            return "APPEARANCE & PHYSICS";
        case Tag::DatasetRow:
        case Tag::Constant:
            return "DATASETS";
        case Tag::GetVariable:
        case Tag::SetVariable:
            return "VARIABLES";
        case Tag::Compare:
        case Tag::Branch:
        case Tag::Sequence:
        case Tag::Delay:
        case Tag::Math:
        case Tag::Logic:
        case Tag::Convert:
        case Tag::MakeVector3:
        case Tag::BreakVector3:
            return "DECISIONS & MATH";
        case Tag::GetScriptField:
        case Tag::SetScriptField:
            return "SCRIPT FIELDS";
        case Tag::PlaySound:
        case Tag::StopSound:
        case Tag::EmitEvent:
        case Tag::RunScript:
            return "INTEGRATION";
    }
    // Reached only for a tag value that no case names; it joins the last group.
    return "INTEGRATION";
}

bool palette_entry_matches(const NodeKind& kind, const std::optional<PendingWire>& dragged,
                           std::string_view search, const Graph& graph,
                           const zuv_gamedata::GameData& data) {
    // A dragged wire filters first: an entry without a fitting pin on the facing side is out,
    // whatever the search says.
    if (dragged) {
        const zuv_diagram::NodePins pins = graph.node_pins(kind, data);
        const auto& side = dragged->from_output ? pins.inputs : pins.outputs;
        if (std::none_of(side.begin(), side.end(),
                         [&](const auto& pin) { return pin_accepts(pin, dragged->kind); }))
            return false;
    }
    if (search.empty()) return true;
    // Title and group are lowered but the search text is not, so callers must pass it in lower
    // case. A match on the group is enough: "datas" lists the entries under DATASETS whatever
    // their titles.
    if (zuv_core::lower_case(kind.title(data)).find(search) != std::string::npos) return true;
    return zuv_core::lower_case(palette_group(kind)).find(search) != std::string::npos;
}

bool link_inside_nodes(const Link& link, const std::set<std::uint32_t>& nodes) {
    return nodes.contains(link.from.node) && nodes.contains(link.to.node);
}

}  // namespace zuv_editor
