// The Diagram view's headless rules: the one edit path with its history and
// saving, the file load and its read-only state, the canvas's fitting,
// snapping and wire dropping, the picker's node, object Diagrams and the
// palette filters.

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"
#include "zuv_editor_core/diagram_view.hpp"
#include "zuv_gamesys/bridge.hpp"
#include "zuv_scene/hierarchy.hpp"

namespace zuv_editor {
namespace {

using namespace zuv_diagram;
using testing::FilesProject;
using zuv_base::Vec2;
using zuv_gamedata::ValueType;
using Tag = NodeKind::Tag;

// Takes the kind by value and moves it in, so a bare Tag converts at the call. Every other field,
// such as inputs and target, keeps its default, which lets two graphs built through this helper
// compare equal.
Node node(std::uint32_t id, NodeKind kind, Vec2 pos = {}) {
    Node n;
    n.id = id;
    n.kind = std::move(kind);
    n.pos = pos;
    return n;
}

// OnStart 1 → Delay 2 → Delay 3, Delay 2 at (300, 0).
Graph chain() {
    // The graph most tests begin from. It is rebuilt on each call, so chain() also serves as the
    // expected value after a load or an undo.
    Graph g;
    g.nodes = {node(1, Tag::OnStart), node(2, Tag::Delay, {300, 0}), node(3, Tag::Delay, {600, 0})};
    g.links = {{{1, "exec"}, {2, "exec"}}, {{2, "then"}, {3, "exec"}}};
    // next_id holds the largest id already given out, not the next free one: adding a node to this
    // graph gives it id 4 and leaves next_id at 4.
    g.next_id = 3;
    return g;
}

// Sets the pointer alone, in graph coordinates, and leaves the other hits, such as the hovered
// wire, at their defaults.
CanvasHits hits_at(Vec2 pointer) {
    CanvasHits hits;
    hits.pointer = pointer;
    return hits;
}

// A project holding the chain at "diagrams/a.zdiagram", open in the view.
struct OpenDiagram : FilesProject {
    // Tests also write to the view's fields directly. That skips the history and the file, so a
    // planted value can be told apart from one made by commit_edit or apply_canvas.
    DiagramView view;
    zuv_gamedata::GameData data;
    // The file has to be on disk before load_diagram runs, since a missing one would open the view
    // read-only and every edit would then be turned down.
    OpenDiagram() {
        folder.write("diagrams/a.zdiagram", chain().write_json());
        view.load_diagram(state, "diagrams/a.zdiagram");
    }
    std::string file() const { return folder.read("diagrams/a.zdiagram"); }
    // Rebuilt from the current graph on each call, so a test that has just added or changed nodes
    // hands the canvas rows that match them.
    NodeRows rows() const { return build_pin_rows(view.graph, data); }
};

// The planted selection and undo step act as markers. Loading the open path with its file
// unchanged must keep them, as the view may ask for its path again on every frame, while loading
// another path must clear both.
TEST(DiagramFile, LoadReadsTheDocumentOnceAndResetsTheView) {
    OpenDiagram p;
    EXPECT_EQ(p.view.graph, chain());
    EXPECT_FALSE(p.view.error);
    p.view.selection = {2};
    p.view.undo.push_back(Graph{});
    p.view.load_diagram(p.state, "diagrams/a.zdiagram");
    EXPECT_EQ(p.view.selection, std::set<std::uint32_t>{2}) << "the open path loads nothing";
    p.folder.write("diagrams/b.zdiagram", Graph{}.write_json());
    p.view.load_diagram(p.state, "diagrams/b.zdiagram");
    EXPECT_TRUE(p.view.selection.empty());
    EXPECT_TRUE(p.view.undo.empty());
    EXPECT_EQ(p.view.path, "diagrams/b.zdiagram");
}

// A file that can't be read gives an empty graph. Were that graph ever saved, it would replace the
// user's text, so each route to a write is tried here and has to be refused.
TEST(DiagramFile, AnUnreadableFileIsShownReadOnlyAndNeverWritten) {
    struct Case {
        std::string_view name;
        std::optional<std::string> text;  // none: no file at all
    };
    const Case cases[] = {{"broken JSON", "{ \"nodes\": [ oops"}, {"missing file", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesProject p;
        if (c.text) p.folder.write("diagrams/bad.zdiagram", *c.text);
        DiagramView view;
        view.load_diagram(p.state, "diagrams/bad.zdiagram");
        // ASSERT rather than EXPECT, because the next check dereferences the error.
        ASSERT_TRUE(view.error);
        EXPECT_TRUE(view.error->starts_with("diagrams/bad.zdiagram can't be read: "))
            << *view.error;
        EXPECT_TRUE(view.graph.nodes.empty());
        EXPECT_TRUE(view.read_only());

        // An edit, a drag that moves nothing and the keys all leave the file.
        EXPECT_FALSE(
            view.commit_edit(p.state, [](Graph& g) { g.nodes.push_back(node(1, Tag::OnStart)); }));
        CanvasEvents drag;
        // Starting and stopping in one event normally records a step and saves even when nothing
        // moved, so this is the gesture most likely to write by accident.
        drag.drag_started = drag.drag_stopped = true;
        view.apply_canvas(p.state, drag, {}, {}, {});
        EXPECT_FALSE(view.undo_edit(p.state));
        EXPECT_TRUE(view.graph.nodes.empty());
        EXPECT_TRUE(view.undo.empty());
        // Covers both cases at once: the broken file must still be there, and the missing one must
        // not have been created by a save.
        EXPECT_EQ(p.folder.exists("diagrams/bad.zdiagram"), c.text.has_value());
        if (c.text) {
            EXPECT_EQ(p.folder.read("diagrams/bad.zdiagram"), *c.text);
        }

        // Once the file reads, the view edits again.
        p.folder.write("diagrams/good.zdiagram", chain().write_json());
        view.load_diagram(p.state, "diagrams/good.zdiagram");
        EXPECT_FALSE(view.read_only());
        EXPECT_FALSE(view.error);
    }
}

// Read-only is a state of the file's content, not of the path. The second load finds the same
// content and changes nothing; the third finds new text, or a file where there was none, and reads
// it without the path having changed.
TEST(DiagramFile, AFileMendedOnDiskIsReadAgainAtTheSamePath) {
    struct Case {
        std::string_view name;
        std::optional<std::string> text;  // none: no file at all
    };
    const Case cases[] = {{"broken JSON", "{ \"nodes\": [ oops"}, {"missing file", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilesProject p;
        if (c.text) p.folder.write("diagrams/lift.zdiagram", *c.text);
        DiagramView view;
        view.load_diagram(p.state, "diagrams/lift.zdiagram");
        // Without a read-only start the later checks would prove nothing, so the case stops here
        // if the first load succeeded.
        ASSERT_TRUE(view.read_only());
        view.load_diagram(p.state, "diagrams/lift.zdiagram");
        EXPECT_TRUE(view.read_only()) << "nothing changed on disk";

        p.folder.write("diagrams/lift.zdiagram", chain().write_json());
        view.load_diagram(p.state, "diagrams/lift.zdiagram");
        EXPECT_FALSE(view.read_only());
        EXPECT_FALSE(view.error);
        EXPECT_EQ(view.graph, chain());
    }
}

// The view has to recognise its own write. If it took that for an outside change, looking at the
// file again after a save would reload it and throw the history away.
TEST(DiagramFile, TheViewsOwnSaveIsNoChangeButAnotherWriteIs) {
    OpenDiagram p;
    ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.nodes[1].pos = {320, 40}; }));
    const Graph edited = p.view.graph;
    p.view.load_diagram(p.state, "diagrams/a.zdiagram");
    // A reload empties undo, so the one remaining step shows that no reload took place.
    EXPECT_EQ(p.view.undo.size(), 1u) << "the view's own save is not read back";
    EXPECT_EQ(p.view.graph, edited);

    // With no save outstanding, an outside change wins: the view takes the new graph and drops its
    // history, whose steps belong to the earlier document.
    Graph outside = chain();
    outside.nodes.push_back(node(4, Tag::OnStart, {0, 300}));
    outside.next_id = 4;
    p.folder.write("diagrams/a.zdiagram", outside.write_json());
    p.view.load_diagram(p.state, "diagrams/a.zdiagram");
    EXPECT_EQ(p.view.graph, outside);
    EXPECT_TRUE(p.view.undo.empty());
}

// A write that fails leaves the edit in the graph with its reason, kept
// for the next write to retry; the first write that succeeds ends both.
TEST(DiagramFile, AFailedSaveIsKeptUntilAWriteSucceeds) {
    OpenDiagram p;
    const std::filesystem::path file = p.folder.path() / "diagrams/a.zdiagram";
    // A folder where the file was: writing it fails.
    std::filesystem::remove(file);
    // The child folder keeps the path from being an empty directory, which a plain remove could
    // delete. That is why the cleanup further down uses remove_all.
    std::filesystem::create_directories(file / "inside");
    // The result says that the graph changed, not that it reached the disk: it is true here
    // although the write fails.
    ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.links.clear(); }));
    EXPECT_TRUE(p.view.failed_save);
    ASSERT_TRUE(p.view.error);
    EXPECT_TRUE(p.view.error->starts_with("Couldn't save diagrams/a.zdiagram: ")) << *p.view.error;
    EXPECT_TRUE(p.view.graph.links.empty()) << "the edit stays";

    // Room again: a full disk leaves the file as it was.
    std::filesystem::remove_all(file);
    // The text put back is the one the view loaded. Any other content would count as another
    // program's change, and the retry would be about that instead of about room on the disk.
    p.folder.write("diagrams/a.zdiagram", chain().write_json());
    // No new edit is needed for the retry. It writes the graph as it stands and clears both
    // failed_save and error.
    p.view.save_diagram(p.state);
    EXPECT_FALSE(p.view.failed_save);
    EXPECT_FALSE(p.view.error);
    EXPECT_EQ(Graph::read_json(p.file()).value(), p.view.graph);
}

// Showing another Diagram writes one whose write failed again first; one
// that still fails is kept with its edit and reason, written again by
// save_kept, and opened with its edit rather than its file. A change on
// disk to the file it failed to write drops none of its edit either.
TEST(DiagramFile, ShowingAnotherDiagramKeepsOneWhoseSaveStillFails) {
    // The first run frees the path before the switch, so the switch's own retry succeeds. The
    // second leaves it blocked, so the edit has to pass through the kept list.
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room ? "room again at the switch" : "the disk still full");
        OpenDiagram p;
        p.folder.write("diagrams/b.zdiagram", Graph{}.write_json());
        const std::filesystem::path file = p.folder.path() / "diagrams/a.zdiagram";
        // A folder where the file was: writing it fails.
        std::filesystem::remove(file);
        std::filesystem::create_directories(file / "inside");
        ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.links.clear(); }));
        const Graph edited = p.view.graph;
        // The path now holds a folder instead of the file, which is a change on disk. An unsaved
        // edit outranks it, the reverse of what happens when no save has failed.
        p.view.load_diagram(p.state, "diagrams/a.zdiagram");
        EXPECT_EQ(p.view.graph, edited) << "the file changed on disk";
        // Room again: a full disk leaves the file as it was.
        const auto make_room = [&] {
            // The folder must go first, since a file can't be written at a path that a directory
            // occupies.
            std::filesystem::remove_all(file);
            p.folder.write("diagrams/a.zdiagram", chain().write_json());
        };
        if (room) make_room();

        p.view.load_diagram(p.state, "diagrams/b.zdiagram");
        EXPECT_EQ(p.view.path, "diagrams/b.zdiagram");
        EXPECT_EQ(p.view.graph, Graph{});
        // The retry made while switching has written the edit, so nothing is kept and the file
        // already holds the edited graph.
        if (room) {
            EXPECT_TRUE(p.view.kept.empty());
            EXPECT_EQ(Graph::read_json(p.file()).value(), edited);
            continue;
        }
        // Checked before indexing kept[0] below; an empty list would make that access undefined.
        ASSERT_EQ(p.view.kept.size(), 1u);
        EXPECT_EQ(p.view.kept[0].path, "diagrams/a.zdiagram");
        EXPECT_EQ(p.view.kept[0].graph, edited);
        // The view now shows the other Diagram, so the failure is told through the editor's
        // status. Its wording is "Could not save", where the view's own error says "Couldn't
        // save".
        ASSERT_TRUE(p.state.status);
        EXPECT_TRUE(p.state.status->text.starts_with("Could not save diagrams/a.zdiagram: "))
            << p.state.status->text;
        // A failed retry must leave the entry in the list, because that entry is the only copy of
        // the edit.
        p.view.save_kept(p.state);
        EXPECT_EQ(p.view.kept.size(), 1u) << "its write fails again";

        // Opening the path takes the entry out of the kept list and back into the view, failure
        // included. The edit then lives in one place only, so an older copy can't later be written
        // over a newer one.
        p.view.load_diagram(p.state, "diagrams/a.zdiagram");
        EXPECT_EQ(p.view.graph, edited);
        EXPECT_TRUE(p.view.failed_save);
        EXPECT_TRUE(p.view.error);
        EXPECT_TRUE(p.view.kept.empty());
        // Leaving again has to keep it again; the round trip must not lose the failed state that
        // marks the graph as unsaved.
        p.view.load_diagram(p.state, "diagrams/b.zdiagram");
        ASSERT_EQ(p.view.kept.size(), 1u);

        make_room();
        // The view still shows the other Diagram here, so save_kept writes a kept graph to its own
        // path and not to the open one.
        p.view.save_kept(p.state);
        EXPECT_TRUE(p.view.kept.empty());
        EXPECT_EQ(Graph::read_json(p.file()).value(), edited);
    }
}

// A write refused over another program's change waits for the user: the
// view looking at the file again, or showing another Diagram, writes
// nothing; the next save the user makes (an edit, the close) replaces that
// version.
TEST(DiagramFile, AWriteRefusedOverAnotherProgramsChangeIsNeverMadeUnasked) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another Diagram shown" : "the same Diagram shown again");
        OpenDiagram p;
        p.folder.write("diagrams/b.zdiagram", Graph{}.write_json());
        // Written after the view loaded the file, so what is on disk no longer matches what the
        // view knows, and the save inside commit_edit is refused.
        p.folder.write("diagrams/a.zdiagram", "theirs");
        ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.links.clear(); }));
        const Graph edited = p.view.graph;
        ASSERT_TRUE(p.view.failed_save);
        // The reason is compared with the shared message, which shows that the write was refused
        // for this cause and not for some other disk error.
        EXPECT_EQ(p.view.failed_save->text(), changed_elsewhere_message("diagrams/a.zdiagram"));
        // Two rounds, since the first look could note the new state of the file and the second
        // could then act on it by saving or reloading. Neither may happen.
        for (int frame = 0; frame < 2; ++frame)
            p.view.load_diagram(p.state, another ? "diagrams/b.zdiagram" : "diagrams/a.zdiagram");
        EXPECT_EQ(p.file(), "theirs") << "nothing written unasked";
        if (another) {
            ASSERT_EQ(p.view.kept.size(), 1u);
            EXPECT_EQ(p.view.kept[0].graph, edited);
            // One call is enough: the refused write is made this time, replaces the other text and
            // empties the list.
            p.view.save_kept(p.state);
            EXPECT_TRUE(p.view.kept.empty());
        } else {
            EXPECT_EQ(p.view.graph, edited) << "the edits stay shown";
            p.view.save_diagram(p.state);
            EXPECT_FALSE(p.view.failed_save);
        }
        EXPECT_EQ(Graph::read_json(p.file()).value(), edited) << "saving again replaces it";
    }
}

// A change is judged by its outcome, not by whether an edit was asked for. An edit function that
// leaves the graph as it was returns false and adds no step.
TEST(DiagramEdits, OnlyARealChangeIsRecordedAndSaved) {
    OpenDiagram p;
    const std::string before = p.file();
    EXPECT_FALSE(p.view.commit_edit(p.state, [](Graph&) {}));
    EXPECT_TRUE(p.view.undo.empty());

    // Typing the value an input already has is no step and no save.
    p.view.graph.nodes[1].inputs["seconds"] = zuv_gamedata::Value::floating(1.0);
    p.folder.write("diagrams/a.zdiagram", "untouched");
    CanvasEvents same;
    // The second entry names node 9, which the chain doesn't have. Such an edit must be passed
    // over without a step and without adding a node.
    same.edits = {{2, "seconds", zuv_gamedata::Value::floating(1.0)}, {9, "seconds", {}}};
    p.view.apply_canvas(p.state, same, {}, p.rows(), {});
    EXPECT_TRUE(p.view.undo.empty());
    EXPECT_EQ(p.file(), "untouched");
    // The file as the view knows it again: a real edit's write replaces no
    // other program's version.
    p.folder.write("diagrams/a.zdiagram", before);

    CanvasEvents typed;
    // 2.5 against the stored 1.0 is a real change, so this gives exactly one step and one write.
    typed.edits = {{2, "seconds", zuv_gamedata::Value::floating(2.5)}};
    p.view.apply_canvas(p.state, typed, {}, p.rows(), {});
    ASSERT_EQ(p.view.undo.size(), 1u);
    EXPECT_EQ(Graph::read_json(p.file()).value(), p.view.graph);
    EXPECT_NE(p.file(), before);
}

// Three graphs are in play: the original, the one without links and the one with node 1 moved. Two
// undos walk back through them, one redo goes forward by one, and the file is compared after steps
// in both directions.
TEST(DiagramEdits, UndoThenRedoReturnsTheEditAndSavesEachStep) {
    OpenDiagram p;
    const Graph original = p.view.graph;
    ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.links.clear(); }));
    const Graph edited = p.view.graph;
    // Planted so there is something to clear. A redo step kept past a new edit would bring back a
    // graph that doesn't contain that edit.
    p.view.redo.push_back(Graph{});
    ASSERT_TRUE(p.view.commit_edit(p.state, [](Graph& g) { g.nodes[0].pos = {8, 8}; }));
    EXPECT_TRUE(p.view.redo.empty()) << "a new edit clears redo";
    ASSERT_TRUE(p.view.undo_edit(p.state));
    EXPECT_EQ(p.view.graph, edited);
    ASSERT_TRUE(p.view.undo_edit(p.state));
    EXPECT_EQ(p.view.graph, original);
    EXPECT_EQ(Graph::read_json(p.file()).value(), original);
    // Both steps are used up, so undo reports false and must leave the redo list usable for the
    // next call.
    EXPECT_FALSE(p.view.undo_edit(p.state));
    ASSERT_TRUE(p.view.redo_edit(p.state));
    EXPECT_EQ(p.view.graph, edited);
    EXPECT_EQ(Graph::read_json(p.file()).value(), edited);
}

// Each press removes one sort of thing. With both a wire and node 3 selected, the first delete
// takes only the wire from 1 to 2, leaving three nodes and the wire from 2 to 3.
TEST(DiagramEdits, DeleteTakesTheWireElseTheNodesWithTheirWires) {
    OpenDiagram p;
    p.view.selected_wire = p.view.graph.links[0];
    p.view.selection = {3};
    ASSERT_TRUE(p.view.delete_selection(p.state));
    EXPECT_FALSE(p.view.selected_wire);
    EXPECT_EQ(p.view.graph.nodes.size(), 3u) << "the wire goes first, the nodes stay";
    EXPECT_EQ(p.view.graph.links.size(), 1u);

    // Id 77 belongs to no node and is ignored. Removing node 2 also takes the wire from 2 to 3,
    // since a link to a missing node would have no pin to end on.
    p.view.selection = {2, 77};
    ASSERT_TRUE(p.view.delete_selection(p.state));
    EXPECT_TRUE(p.view.selection.empty());
    EXPECT_EQ(p.view.graph.nodes.size(), 2u);
    EXPECT_TRUE(p.view.graph.links.empty());
    // Two deletes, two steps: the wires that go with a node share that node's step.
    EXPECT_EQ(p.view.undo.size(), 2u);
}

TEST(DiagramEdits, DuplicateCopiesNodesAndTheirInnerWiresWithFreshIds) {
    OpenDiagram p;
    // Trusting this counter would give the copies ids 2 and 3, which are taken. The new ids must
    // start above the largest in use, so they are 4 and 5.
    p.view.graph.next_id = 1;  // below the largest id
    // Id 40 matches no node and must yield no copy.
    p.view.selection = {2, 3, 40};
    ASSERT_TRUE(p.view.duplicate_selection(p.state));
    const Graph& g = p.view.graph;
    ASSERT_EQ(g.nodes.size(), 5u);
    EXPECT_EQ(g.nodes[3].id, 4u);
    EXPECT_EQ(g.nodes[4].id, 5u);
    EXPECT_EQ(g.next_id, 5u);
    // Copies are shifted by 30 on both axes, from (300, 0) to (330, 30), so that they don't hide
    // the nodes they came from.
    EXPECT_EQ(g.nodes[3].pos, (Vec2{330, 30}));
    // The copies become the selection, so a drag or delete that follows acts on them and leaves
    // the source nodes alone.
    EXPECT_EQ(p.view.selection, (std::set<std::uint32_t>{4, 5}));
    ASSERT_EQ(g.links.size(), 3u) << "only the wire between two copies is copied";
    // The wire from 2 to 3 becomes one from 4 to 5. The wire from 1 to 2 has only one end among
    // the copied nodes and gets no copy.
    EXPECT_EQ(g.links[2], (Link{{4, "then"}, {5, "exec"}}));
    EXPECT_EQ(p.view.undo.size(), 1u);
}

TEST(DiagramCanvas, AnEmptyGraphFitsAroundTheDefaultContent) {
    const Graph empty;
    // The default content with its margin is 290 by 140, more than a canvas of 100 by 100, so the
    // whole of it is returned and has to be shown scaled down.
    EXPECT_EQ(DiagramView::fit_rect(empty, {}, {100, 100}), (DiagramRect{{-30, -30}, {260, 110}}));
    // A canvas larger than the content shows zoom 1 from the top-left.
    EXPECT_EQ(DiagramView::fit_rect(empty, {}, {800, 600}), (DiagramRect{{-30, -30}, {770, 570}}));
    const DiagramRect canvas{{0, 0}, {800, 600}};
    // The rectangle is as large as the canvas, 800 by 600, so the scale is 1: a small graph is not
    // blown up to fill the view.
    EXPECT_FLOAT_EQ(DiagramView::transform_for({{-30, -30}, {770, 570}}, canvas).scale, 1.0f);
}

// A zoom changes the visible rectangle, and the scale and offset are then derived from it. The
// test goes through transform_for each time to check what the user sees rather than the
// rectangle's raw numbers.
TEST(DiagramCanvas, WheelZoomStopsAtItsLimitsAndKeepsThePointUnderThePointer) {
    const DiagramRect canvas{{0, 0}, {800, 600}};
    const DiagramRect rect{{0, 0}, {800, 600}};
    const Vec2 p{600, 150};
    const CanvasTransform t0 = DiagramView::transform_for(rect, canvas);
    // The graph point under the pointer, found by solving p = translation + scale * q for q. The
    // same point must map back to p after the zoom.
    const Vec2 q{(p.x - t0.translation.x) / t0.scale, (p.y - t0.translation.y) / t0.scale};
    const DiagramRect zoomed = DiagramView::wheel_zoom(rect, canvas, p, 50.0f);
    const CanvasTransform t1 = DiagramView::transform_for(zoomed, canvas);
    // The zoom is exponential in the wheel amount: 50 gives a factor of e to the 0.3, about 1.35,
    // which lies within the limits and so isn't clamped.
    EXPECT_NEAR(t1.scale, std::exp(0.3f), 1e-4);
    EXPECT_NEAR(t1.translation.x + t1.scale * q.x, p.x, 1e-3);
    EXPECT_NEAR(t1.translation.y + t1.scale * q.y, p.y, 1e-3);
    // Starting from scale 1, a huge turn either way ends exactly on a limit, 1.6 inwards and 0.2
    // outwards.
    EXPECT_FLOAT_EQ(
        DiagramView::transform_for(DiagramView::wheel_zoom(rect, canvas, p, 1e4f), canvas).scale,
        1.6f);
    EXPECT_FLOAT_EQ(
        DiagramView::transform_for(DiagramView::wheel_zoom(rect, canvas, p, -1e4f), canvas).scale,
        0.2f);
}

// The gesture spans three calls to apply_canvas, as it would over several frames. The history must
// hold a single step, the graph from before the first move, however many calls the drag takes.
TEST(DiagramCanvas, ADragIsOneUndoStepSnappedToTheGridAndSaved) {
    OpenDiagram p;
    p.view.selection = {1, 2};
    CanvasEvents start;
    start.clicked = std::pair{2u, false};
    start.drag_started = true;
    // Only node 2 reports a move, yet node 1 is selected with it and must shift by the same
    // amount.
    start.moves = {{2, {12.0f, -3.9f}}};
    p.view.apply_canvas(p.state, start, {}, p.rows(), {});
    CanvasEvents more;
    more.drag_started = true;  // a repeated start takes no second snapshot
    // Node 3 is outside the selection, so its move carries no other node along and the selected
    // pair stays where it is.
    more.moves = {{3, {1.0f, 0.0f}}};
    p.view.apply_canvas(p.state, more, {}, p.rows(), {});
    CanvasEvents stop;
    stop.drag_stopped = true;
    p.view.apply_canvas(p.state, stop, {}, p.rows(), {});

    EXPECT_EQ(p.view.undo.size(), 1u);
    // The snapshot has to be taken before the first move is applied; one taken after it would make
    // undo return to a half-dragged layout.
    EXPECT_EQ(p.view.undo[0], chain());
    EXPECT_EQ(p.view.graph.nodes[0].pos,
              (Vec2{16, -0.0f}));  // 12 → 16 (1.5 away from zero), -3.9 → 0
    // 300 + 12 is 312, already a multiple of 8, so snapping leaves x alone. The -0.0f compares
    // equal to 0, so the sign that rounding leaves doesn't matter here.
    EXPECT_EQ(p.view.graph.nodes[1].pos, (Vec2{312, -0.0f}));
    EXPECT_EQ(p.view.graph.nodes[2].pos, (Vec2{601, 0})) << "unselected: moved alone, not snapped";
    EXPECT_EQ(Graph::read_json(p.file()).value(), p.view.graph);
    // The flag is cleared at the stop; left set, the next drag would record no step.
    EXPECT_FALSE(p.view.drag_snapshot_taken);

    // A drag that moves nothing still makes a step and saves: here over a
    // file another program changed, which that save refuses, and the next
    // replaces.
    p.folder.write("diagrams/a.zdiagram", "stale");
    CanvasEvents still;
    still.drag_started = still.drag_stopped = true;
    p.view.apply_canvas(p.state, still, {}, p.rows(), {});
    EXPECT_EQ(p.view.undo.size(), 2u);
    ASSERT_TRUE(p.view.failed_save);
    EXPECT_EQ(p.view.failed_save->text(), changed_elsewhere_message("diagrams/a.zdiagram"));
    EXPECT_EQ(p.file(), "stale");
    p.view.save_diagram(p.state);
    EXPECT_EQ(Graph::read_json(p.file()).value(), p.view.graph);
}

TEST(DiagramCanvas, SnapRoundsHalvesAwayFromZero) {
    // The grid is 8 wide. 4 / 8 is 0.5 and goes to 8, and 20 / 8 is 2.5 and goes to 24, where
    // rounding halves to even would give 0 and 16. The 3.99 and 19.9 cases sit just below a half
    // and go down.
    const std::pair<float, float> cases[] = {{4.0f, 8.0f},     {-4.0f, -8.0f}, {3.99f, 0.0f},
                                             {-12.0f, -16.0f}, {20.0f, 24.0f}, {19.9f, 16.0f}};
    for (const auto& [in, out] : cases) EXPECT_EQ(DiagramView::snap(in), out) << in;
}

// The pair in clicked holds a node id and whether the click adds to the selection. A plain click
// on a node already selected keeps the whole group, or a group could not be dragged by one of its
// cards.
TEST(DiagramCanvas, ClicksSelectCardsAndWiresOnTheEmptyCanvas) {
    OpenDiagram p;
    p.view.selection = {1, 2};
    p.view.selected_wire = p.view.graph.links[0];
    CanvasEvents click;
    click.clicked = std::pair{2u, false};
    p.view.apply_canvas(p.state, click, {}, p.rows(), {});
    EXPECT_EQ(p.view.selection, (std::set<std::uint32_t>{1, 2})) << "a plain click keeps the group";
    // Picking a card drops the selected wire. Delete prefers a wire, so one left selected would be
    // removed in place of the cards.
    EXPECT_FALSE(p.view.selected_wire);
    click.clicked = std::pair{3u, true};
    p.view.apply_canvas(p.state, click, {}, p.rows(), {});
    EXPECT_EQ(p.view.selection, (std::set<std::uint32_t>{1, 2, 3}));
    click.clicked = std::pair{3u, false};
    p.view.apply_canvas(p.state, click, {}, p.rows(), {});
    EXPECT_EQ(p.view.selection, (std::set<std::uint32_t>{1, 2, 3}));

    CanvasHits over_wire;
    over_wire.pointer = Vec2{250, 40};
    over_wire.hovered_wire = p.view.graph.links[1];
    // The third value is the primary click and the fourth is the click that opens the picker, as
    // the two pointers in this test show.
    DiagramPointer primary{Vec2{1, 1}, true, true, false, false};
    p.view.picker = NodeSearch{};
    p.view.apply_canvas(p.state, {}, over_wire, p.rows(), primary);
    EXPECT_EQ(p.view.selection.size(), 3u) << "an open picker keeps the canvas's clicks";
    p.view.picker.reset();
    // The same input as before, now with the picker closed: the hovered wire is selected and all
    // three nodes are let go.
    p.view.apply_canvas(p.state, {}, over_wire, p.rows(), primary);
    EXPECT_EQ(p.view.selected_wire, p.view.graph.links[1]);
    EXPECT_TRUE(p.view.selection.empty());

    DiagramPointer picker_click{Vec2{5, 6}, true, false, true, false};
    // Two positions are kept: (40, 50) in the graph, where the new node will go, and (5, 6) on the
    // screen, where the picker is shown. They differ so that swapping them would be noticed.
    p.view.apply_canvas(p.state, {}, hits_at({40, 50}), p.rows(), picker_click);
    ASSERT_TRUE(p.view.picker);
    EXPECT_EQ(p.view.picker->at, (Vec2{40, 50}));
    EXPECT_EQ(p.view.picker->screen_at, (Vec2{5, 6}));
    EXPECT_FALSE(p.view.picker->wire);
}

TEST(DiagramCanvas, ADroppedWireConnectsWithin16OrOpensThePickerBeyond12) {
    // Delay 2's "then" output is at (530, 40); Delay 3's exec input at (600, 40).
    const PendingWire from_then{{2, "then"}, std::nullopt, true};
    struct Case {
        std::string_view name;
        Vec2 drop;
        bool connects;
        bool picker;
    };
    // Both limits are strict on the near side. A drop at 584.1 is 15.9 from the pin and connects;
    // at 584 it is 16 away and doesn't. Near its own pin, 541.9 is a slip that cancels the wire,
    // while 542 is far enough to ask for a new node.
    const Case cases[] = {
        {"on the pin", {600, 40}, true, false},
        {"15.9 from it", {584.1f, 40}, true, false},
        {"16 from it", {584, 40}, false, true},
        {"11.9 from its own pin", {541.9f, 40}, false, false},
        {"12 from its own pin", {542, 40}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDiagram p;
        // An execution output leads to one place, so connecting must remove this link, not add a
        // second beside it. When the drop doesn't connect, the link has to survive.
        p.view.graph.links = {{{2, "then"}, {1, "exec"}}};  // replaced by the new wire
        CanvasEvents start;
        start.new_wire = from_then;
        p.view.apply_canvas(p.state, start, {}, p.rows(), {});
        ASSERT_EQ(p.view.pending_wire, from_then);
        // Only the final flag, the release, is set; that alone ends the pending wire in every
        // case, whatever the drop leads to.
        p.view.apply_canvas(p.state, {}, hits_at(c.drop), p.rows(),
                            {Vec2{7, 7}, false, false, false, true});
        EXPECT_FALSE(p.view.pending_wire);
        EXPECT_EQ(p.view.graph.links == (std::vector<Link>{{{2, "then"}, {3, "exec"}}}),
                  c.connects);
        EXPECT_EQ(p.view.undo.size(), c.connects ? 1u : 0u);
        ASSERT_EQ(p.view.picker.has_value(), c.picker);
        if (c.picker) {
            // The picker carries the wire along, so that the node chosen there can be connected to
            // it.
            EXPECT_EQ(p.view.picker->wire, from_then);
        }
    }
}

TEST(DiagramCanvas, AWireIsNeverDroppedOnItsOwnNodeOrAnotherType) {
    OpenDiagram p;
    p.view.graph.nodes.push_back(node(4, Tag::MakeVector3, {0, 200}));
    const PendingWire exec{{1, "exec"}, std::nullopt, true};
    // (0, 240) is exactly where node 4's x pin lies, so distance can't be the reason for the
    // refusal; the last check below takes the same point with a Float wire.
    EXPECT_FALSE(p.view.drop_target(exec, {0, 240}, p.rows())) << "a Float input";
    const PendingWire own{{2, "then"}, std::nullopt, true};
    // (300, 40) is node 2's own execution input: right type and zero distance, refused only
    // because the wire starts on that node.
    EXPECT_FALSE(p.view.drop_target(own, {300, 40}, p.rows())) << "its own node";
    // No node 9 exists. The type travels with the pending wire, so finding a target doesn't need
    // to look up the node it came from.
    const PendingWire value{{9, "v"}, ValueType(zuv_gamedata::ValueKind::Float), true};
    EXPECT_EQ(p.view.drop_target(value, {0, 240}, p.rows()), (PinRef{4, "x"}));
}

// Adding the node and connecting it must go through one edit. As two, a single undo would leave an
// unconnected node behind.
TEST(DiagramPicker, TheNewNodeAndItsWireAreOneUndoStep) {
    OpenDiagram p;
    p.view.graph.links.clear();
    const Graph before = p.view.graph;
    NodeSearch search;
    search.at = {40, 80};
    search.wire = PendingWire{{3, "then"}, std::nullopt, true};
    const std::uint32_t id = p.view.add_picked_node(p.state, search, Tag::Delay, p.data);
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(p.view.graph.next_id, 4u);
    EXPECT_EQ(p.view.graph.nodes.back().pos, (Vec2{40, 80}));
    EXPECT_EQ(p.view.graph.links, (std::vector<Link>{{{3, "then"}, {4, "exec"}}}));
    EXPECT_EQ(p.view.selection, std::set<std::uint32_t>{4});
    EXPECT_EQ(Graph::read_json(p.file()).value(), p.view.graph);
    // One undo takes away both the node and its link and restores next_id as well, since the whole
    // graph is compared.
    ASSERT_TRUE(p.view.undo_edit(p.state));
    EXPECT_EQ(p.view.graph, before);

    // A wire the node can't take leaves it unconnected.
    search.wire = PendingWire{{3, "v"}, ValueType(zuv_gamedata::ValueKind::Text), true};
    p.view.add_picked_node(p.state, search, Tag::OnStart, p.data);
    EXPECT_TRUE(p.view.graph.links.empty());
}

TEST(ObjectDiagram, FilesAreNamedAfterTheObject) {
    FilesProject p;
    const struct {
        std::optional<std::string> name;
        std::string path;
    } cases[] = {
        {"Main Door", "diagrams/main_door.zdiagram"},
        {"Main Door", "diagrams/main_door_2.zdiagram"},
        {"Main Door", "diagrams/main_door_3.zdiagram"},
        {"***", "diagrams/logic.zdiagram"},
        {"#door", "diagrams/_door.zdiagram"},
        {std::nullopt, "diagrams/entity.zdiagram"},
        {"", "diagrams/entity_2.zdiagram"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto& world = p.state.app.world;
        const zuv_ecs::Entity e =
            c.name ? zuv_scene::spawn_named(world, *c.name, {}) : world.spawn();
        // The object already has the component, so the call has to fill in its path; the check
        // below reads the path back from the world.
        world.insert(e, zuv_gamesys::bridge::Diagram{""});
        EXPECT_EQ(DiagramView::create_diagram_for_object(p.state, e), c.path);
        EXPECT_EQ(world.get_cloned<zuv_gamesys::bridge::Diagram>(e)->graph, c.path);
        // The new file is listed among the assets by the call itself, without a rescan of the
        // folder by the test.
        EXPECT_TRUE(std::find(p.state.assets.begin(), p.state.assets.end(), c.path) !=
                    p.state.assets.end());
    }
    const Graph made = Graph::read_json(p.folder.read("diagrams/logic.zdiagram")).value();
    // What is on disk must equal the starting graph, so a new Diagram opens with one OnStart node
    // and ids that continue from 1.
    EXPECT_EQ(made, DiagramView::new_object_graph());
    EXPECT_EQ(made.version, 0u);
    ASSERT_EQ(made.nodes.size(), 1u);
    EXPECT_EQ(made.nodes[0], node(1, Tag::OnStart));
    EXPECT_EQ(made.next_id, 1u);
}

// Without a project there is no folder to write to. The call must return nothing and also leave
// the component off, or the object would point to a Diagram that doesn't exist.
TEST(ObjectDiagram, NothingIsMadeWithoutAProject) {
    EditorState state;
    const zuv_ecs::Entity e = zuv_scene::spawn_named(state.app.world, "Door", {});
    EXPECT_FALSE(DiagramView::create_diagram_for_object(state, e));
    EXPECT_FALSE(state.app.world.has<zuv_gamesys::bridge::Diagram>(e));
}

// An entry has to pass both tests, text and pins. An empty text lets everything through, and no
// wire means that pins aren't looked at.
TEST(PaletteFilter, TextMatchesTitleOrGroupAndPinsMustTakeTheWire) {
    zuv_gamedata::GameData data;
    Graph graph;
    const std::optional<PendingWire> none;
    EXPECT_TRUE(palette_entry_matches(Tag::Compare, none, "math", graph, data))
        << "the group label";
    EXPECT_TRUE(palette_entry_matches(Tag::Math, none, "", graph, data));
    EXPECT_FALSE(palette_entry_matches(Tag::OnStart, none, "math", graph, data));
    // The leading space is part of the search and matches the one inside the title. With two
    // spaces nothing matches, because the text is used exactly as typed.
    EXPECT_TRUE(palette_entry_matches(Tag::OnStart, none, " start", graph, data));
    EXPECT_FALSE(palette_entry_matches(Tag::OnStart, none, "  start", graph, data))
        << "not trimmed";

    // Pulled from an output, so the new node needs an execution input. Delay has one; OnStart only
    // starts a flow and has none.
    const std::optional<PendingWire> exec_out = PendingWire{{1, "then"}, std::nullopt, true};
    EXPECT_TRUE(palette_entry_matches(Tag::Delay, exec_out, "", graph, data));
    EXPECT_FALSE(palette_entry_matches(Tag::OnStart, exec_out, "", graph, data));
    // Pulled from an input, so the new node must supply a Float. BreakVector3 puts Floats out;
    // MakeVector3 only takes them in, and a match on the wrong side must not count.
    const std::optional<PendingWire> float_in =
        PendingWire{{1, "x"}, ValueType(zuv_gamedata::ValueKind::Float), false};
    EXPECT_FALSE(palette_entry_matches(Tag::MakeVector3, float_in, "", graph, data));
    EXPECT_TRUE(palette_entry_matches(Tag::BreakVector3, float_in, "", graph, data));

    // A dataset row pin takes only that dataset's rows.
    const std::optional<PendingWire> row_of_items =
        PendingWire{{1, "row"}, ValueType::row("items"), true};
    EXPECT_TRUE(
        palette_entry_matches(NodeKind::dataset_row("items", {}), row_of_items, "", graph, data));
    EXPECT_FALSE(
        palette_entry_matches(NodeKind::dataset_row("enemies", {}), row_of_items, "", graph, data));
}

// One end is not enough, whichever it is. A link with only one end in the set would otherwise be
// copied to a node that has no copy.
TEST(PaletteFilter, ALinkIsInsideWhenBothEndsAre) {
    const Link link{{1, "then"}, {2, "exec"}};
    EXPECT_TRUE(link_inside_nodes(link, {1, 2, 5}));
    EXPECT_FALSE(link_inside_nodes(link, {1}));
    EXPECT_FALSE(link_inside_nodes(link, {2}));
    EXPECT_FALSE(link_inside_nodes(link, {}));
}

// These tests compare whole graphs to see what was loaded, saved or undone. A field left out of
// the comparison would let them pass while that field was lost.
TEST(NodeListEqual, EveryPartOfTheDocumentCounts) {
    const Graph base = chain();
    // One change per entry, each to a different part. The lambdas capture nothing, so they convert
    // to plain function pointers.
    const std::pair<std::string_view, void (*)(Graph&)> changes[] = {
        {"version", [](Graph& g) { g.version = 7; }},
        {"next_id", [](Graph& g) { g.next_id = 9; }},
        {"a node's position", [](Graph& g) { g.nodes[1].pos.x += 1; }},
        {"a typed-in value",
         [](Graph& g) { g.nodes[1].inputs["seconds"] = zuv_gamedata::Value::floating(0); }},
        {"a target", [](Graph& g) { g.nodes[1].target = NodeTarget::picked_path("Door"); }},
        {"a kind", [](Graph& g) { g.nodes[1].kind = NodeKind::sequence(3); }},
        {"node order", [](Graph& g) { std::swap(g.nodes[0], g.nodes[1]); }},
        {"a link", [](Graph& g) { g.links.pop_back(); }},
        {"a variable",
         [](Graph& g) {
             g.variables.push_back({"hp", VariableScope::Object, {}});
         }},
    };
    EXPECT_EQ(base, chain());
    for (const auto& [name, change] : changes) {
        // A fresh copy each time, so that every comparison sees a single difference and can't pass
        // because of an earlier one.
        Graph changed = base;
        change(changed);
        EXPECT_NE(changed, base) << name;
    }
}

}  // namespace
}  // namespace zuv_editor
