#pragma once
// The Diagram view's record and its headless operations: the open document
// with its edit history, the canvas's selection, wires and picker, the file
// load and save, and the rules the canvas applies after drawing (fitting,
// snapping, connecting a dropped wire). Drawing is editor/diagram's.
//
// Every change of the document goes through `commit_edit`: the graph is
// copied, edited and compared, and only a real change becomes an undo step
// and a save. While the last load of the view's file failed the view is
// read-only, so a file that could not be read is never overwritten by the
// nearly empty graph the failed load left.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_base/math.hpp"
#include "zuv_diagram/document.hpp"
#include "zuv_ecs/entity.hpp"
#include "zuv_editor_core/save_check.hpp"

namespace zuv_editor {

class EditorState;

struct PinRow {
    std::optional<zuv_diagram::PinInfo> input;
    std::optional<zuv_diagram::PinInfo> output;
    bool operator==(const PinRow&) const = default;
};

using PinRows = std::vector<PinRow>;
using NodeRows = std::unordered_map<std::uint32_t, PinRows>;

// Where the view laid a node out: the top-left corner of its box, screen
// points.
struct NodeLayout {
    std::uint32_t node = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// A pin of a node, by its id.
using PinRef = zuv_diagram::PinRef;

// A wire being dragged out of a pin. `kind` none: an execution wire.
struct PendingWire {
    PinRef pin;
    std::optional<zuv_gamedata::ValueType> kind;
    bool from_output = false;
    bool operator==(const PendingWire&) const = default;
};

// The open node picker.
struct NodeSearch {
    std::string query;
    std::optional<PendingWire> wire;
    zuv_base::Vec2 at{};         // diagram units: the new node's top-left corner
    zuv_base::Vec2 screen_at{};  // screen points: the popup's top-left corner
    bool focus_request = true;
};

// Diagram units to screen points: screen = translation + scale * p.
struct CanvasTransform {
    float scale = 1.0f;
    zuv_base::Vec2 translation{};
    bool operator==(const CanvasTransform&) const = default;
};

struct DiagramRect {
    zuv_base::Vec2 min{};
    zuv_base::Vec2 max{};
    bool operator==(const DiagramRect&) const = default;
    zuv_base::Vec2 size() const { return {max.x - min.x, max.y - min.y}; }
    zuv_base::Vec2 centre() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
};

struct OpenRequest {
    std::string path;
    std::optional<zuv_ecs::Entity> owner;
};

struct NodeMove {
    std::uint32_t node = 0;
    zuv_base::Vec2 delta{};
};

struct InputEdit {
    std::uint32_t node = 0;
    std::string pin;
    zuv_gamedata::Value value;
};

// What the user did with the cards and pins in one frame.
struct CanvasEvents {
    std::optional<CanvasTransform> transform;
    std::optional<std::pair<std::uint32_t, bool>> clicked;  // node, additive
    bool drag_started = false;
    bool drag_stopped = false;
    std::vector<NodeMove> moves;
    std::optional<PendingWire> new_wire;
    std::optional<PinRef> disconnect;
    std::vector<InputEdit> edits;
};

// What lay under the pointer, in diagram units.
struct CanvasHits {
    std::optional<zuv_base::Vec2> pointer;
    bool over_card = false;
    std::optional<zuv_diagram::Link> hovered_wire;
    // The pin under the pointer, as the wire a drag out of it would start.
    std::optional<PendingWire> hovered_pin;
};

// The pointer of one canvas frame, as the canvas read it from the input.
struct DiagramPointer {
    std::optional<zuv_base::Vec2> screen;  // latest position, screen points
    bool inside = false;                   // inside the canvas rectangle
    bool primary_click = false;
    bool picker_click = false;
    bool any_release = false;
};

// A file as a view last saw it on disk; none for a missing file.
struct DiagramFileStamp {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    bool operator==(const DiagramFileStamp&) const = default;
};

// A Diagram the view left for another while its last write failed: the
// edits the file lacks and why the write failed.
struct KeptDiagram {
    std::string path;
    zuv_diagram::Graph graph;
    zuv_base::Error failed_save;
    std::optional<std::string> disk_text;  // DiagramView::disk_text
    std::optional<OutsideChange> refused;  // DiagramView::refused
};

struct DiagramView {
    zuv_diagram::Graph graph;
    std::vector<zuv_diagram::Graph> undo;  // oldest first
    std::vector<zuv_diagram::Graph> redo;  // oldest first
    std::string new_variable_name;
    std::optional<std::string> path;
    std::optional<zuv_diagram::Link> selected_wire;
    std::optional<PendingWire> pending_wire;
    std::optional<NodeSearch> picker;
    std::optional<std::string> error;
    std::optional<OpenRequest> open_request;
    std::optional<CanvasTransform> last_transform;
    std::set<std::uint32_t> selection;
    std::optional<DiagramRect> scene_rect;
    // The pointer is over the view: the editor's undo, redo, delete and
    // duplicate keys act on the Diagram, not the scene.
    bool hovered = false;
    bool drag_snapshot_taken = false;
    // The last load of `path` failed: edits are refused and nothing is
    // written to the path until a load succeeds.
    bool load_failed = false;
    // `path` as the view last read or wrote it, so that a change made on
    // disk (a broken file mended, another program's write) is read again.
    std::optional<DiagramFileStamp> stamp;
    // Why the last write of `path` failed; none once one succeeds. The
    // graph then holds edits the file lacks, which leaving the project or
    // closing the editor writes again.
    std::optional<zuv_base::Error> failed_save;
    // The text of `path` as the view last read or wrote it, and what the
    // file held when another program's change refused a write: that
    // write waits for the user's next edit or the close, which replace
    // that version, and is never made unasked.
    std::optional<std::string> disk_text;
    std::optional<OutsideChange> refused;
    // Diagrams left while their write failed, written again with the open
    // work and shown with their edits when the view opens them again.
    std::vector<KeptDiagram> kept;

    // Card geometry, diagram units.
    static constexpr float card_width = 230.0f;
    static constexpr float header_height = 26.0f;
    static constexpr float row_height = 24.0f;
    static float card_height(std::size_t rows) {
        return header_height + row_height * static_cast<float>(rows) + 8.0f;
    }

    // A card's rows: the first execution input and output side by side,
    // then one row per value input, then one per remaining output.
    static PinRows pin_rows(const zuv_diagram::NodePins& pins);
    // The screen point wires of the pin attach to: outputs 230 points right
    // of the node's left edge, inputs on it; row h at 40 + 24 h below its
    // top. A row keeps its slot when its half on that side is empty. None
    // when the node has no layout or rows, or no row holds the pin.
    static std::optional<zuv_base::Vec2> pin_position(std::span<const NodeLayout> layouts,
                                                      const NodeRows& rows, const PinRef& pin,
                                                      bool output);
    // The graph's nodes at their positions, for pin_position.
    static std::vector<NodeLayout> layouts_of(const zuv_diagram::Graph& graph);

    // ---- the file ----------------------------------------------------------
    // Opens `path` unless it is already open and unchanged on disk since
    // the view read or wrote it (its modification time and size): a fresh
    // view, then the file's document. A failed read or parse leaves an
    // empty, read-only graph and says why in `error`.
    // While the last write failed the open graph is written again first;
    // when that fails too the graph is never replaced by a file's: for
    // another path it goes to `kept` (the status line says so), and on
    // `path` again its edits stay shown. A kept Diagram opens with its
    // edits instead of its file.
    void load_diagram(EditorState& state, std::string_view path);
    // Writes the graph to `path`; a failure goes to `error` and
    // `failed_save`, and a later write that succeeds clears both. Nothing
    // without a path or project, or while the view is read-only.
    void save_diagram(EditorState& state);
    // Writes each kept Diagram again, keeping those that fail with their
    // new reason.
    void save_kept(EditorState& state);
    // The editor wrote `text` to `path` through another view: the view shows
    // its document and knows it as the file's, as a load of the file would,
    // keeping its place on the canvas. A text that does not read leaves the
    // view read-only, saying why. Only for a view whose file holds all its
    // edits (no failed_save): those edits stay the user's.
    void take_written_text(EditorState& state, std::string text);
    // The file holds `disk_text`, which the editor itself wrote there (a
    // rename's rewrite the view took in): it is not read back as a change,
    // which would start the view afresh and drop its history.
    void know_own_write(const EditorState& state);
    bool read_only() const { return load_failed; }

    // ---- edits -------------------------------------------------------------
    // Applies `edit` to the graph; a real change is pushed onto the history
    // and saved. False when nothing changed or the view is read-only.
    template <typename Edit>
    bool commit_edit(EditorState& state, Edit&& edit) {
        if (read_only()) return false;
        zuv_diagram::Graph before = graph;
        edit(graph);
        return record_edit(state, std::move(before));
    }
    // Undo and redo of whole-graph snapshots, saved after each; false when
    // there was nothing to move.
    bool undo_edit(EditorState& state);
    bool redo_edit(EditorState& state);
    // The selected wire, else the selected nodes with their wires.
    bool delete_selection(EditorState& state);
    // Copies of the selected nodes with the wires between them, offset and
    // selected.
    bool duplicate_selection(EditorState& state);

    // ---- the canvas's rules ------------------------------------------------
    // The region to show: `scene_rect` when usable, else the cards' bounds
    // with a margin, at zoom 1 when the canvas holds them.
    static DiagramRect fit_rect(const zuv_diagram::Graph& graph, const NodeRows& rows,
                                zuv_base::Vec2 canvas_size);
    DiagramRect shown_rect(const NodeRows& rows, zuv_base::Vec2 canvas_size) const;
    // The transform that shows `rect` centred in the canvas.
    static CanvasTransform transform_for(const DiagramRect& rect, const DiagramRect& canvas);
    // `rect` zoomed by the wheel delta about screen point `p`.
    static DiagramRect wheel_zoom(const DiagramRect& rect, const DiagramRect& canvas,
                                  zuv_base::Vec2 p, float wheel);
    // 8 * the nearest integer to v / 8, halves away from zero.
    static float snap(float v);
    // Applies one frame's events and hits: selection, drags, typed-in
    // values, disconnecting, and a dropped wire connected or opening the
    // picker.
    void apply_canvas(EditorState& state, const CanvasEvents& events, const CanvasHits& hits,
                      const NodeRows& rows, const DiagramPointer& pointer);
    // The nearest compatible pin within 16 units of `at` for the wire.
    std::optional<PinRef> drop_target(const PendingWire& wire, zuv_base::Vec2 at,
                                      const NodeRows& rows) const;
    void open_picker(std::optional<PendingWire> wire, zuv_base::Vec2 at, zuv_base::Vec2 screen_at);
    // Adds a node of `kind` at the picker's point, joins the picker's wire
    // to its first matching pin, all as one undo step, and selects it.
    std::uint32_t add_picked_node(EditorState& state, const NodeSearch& search,
                                  const zuv_diagram::NodeKind& kind,
                                  const zuv_gamedata::GameData& data);

    // ---- object Diagrams ---------------------------------------------------
    // Writes a new Diagram file named after the object and attaches it; the
    // file's project path, or none without a project or when the write
    // failed (reported).
    static std::optional<std::string> create_diagram_for_object(EditorState& state,
                                                                zuv_ecs::Entity entity);
    // The document a new object Diagram starts as.
    static zuv_diagram::Graph new_object_graph();

  private:
    bool record_edit(EditorState& state, zuv_diagram::Graph before);
};

// Every node's pin rows by node id; of two nodes with one id the later's
// rows stay.
NodeRows build_pin_rows(const zuv_diagram::Graph& graph, const zuv_gamedata::GameData& data);

// The pin accepts the wire: both execution, or the same value type (a Row
// of the same dataset).
bool pin_accepts(const zuv_diagram::PinInfo& pin,
                 const std::optional<zuv_gamedata::ValueType>& kind);

// The node palette's group of a kind ("EVENTS", "DECISIONS & MATH", ...).
std::string_view palette_group(const zuv_diagram::NodeKind& kind);
// The palette offers the kind: with a dragged pin it has a pin that can
// take the wire, and the lower-cased `search` occurs in its lower-cased
// title or group label (an empty search passes).
bool palette_entry_matches(const zuv_diagram::NodeKind& kind,
                           const std::optional<PendingWire>& dragged, std::string_view search,
                           const zuv_diagram::Graph& graph, const zuv_gamedata::GameData& data);
// Both ends of the wire are among `nodes`.
bool link_inside_nodes(const zuv_diagram::Link& link, const std::set<std::uint32_t>& nodes);

}  // namespace zuv_editor
