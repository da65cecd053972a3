#pragma once
// The header's project search: one query finds the scene's objects, the
// project's files, the editor's views, the Circuit Manager and the
// project's Circuits, and the components the selection can take. The
// results are built fresh each frame (the first 30 that pass the kind
// filter) and shown as cards below the search field; picking one carries
// it out and empties the query. Main thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

namespace search_action {
struct PickObject {
    Entity entity;
};
struct OpenScene {
    std::string path;
};
struct OpenScript {
    std::string path;
};
struct OpenInterface {
    std::string path;
};
struct PreviewAsset {
    std::string path;
};
struct OpenView {
    ViewKind view;
};
struct OpenCircuitManager {};
struct AddComponent {
    std::string_view label;
};
}  // namespace search_action

// The alternatives' order is their tag.
using ProjectSearchAction =
    std::variant<search_action::PickObject, search_action::OpenScene, search_action::OpenScript,
                 search_action::OpenInterface, search_action::PreviewAsset, search_action::OpenView,
                 search_action::OpenCircuitManager, search_action::AddComponent>;

struct ProjectSearchResult {
    std::string title;
    std::string subtitle;
    ProjectSearchAction action;
    std::string_view kind;  // "Object", "Asset", "Script", "Scene", "Interface", …
};

inline constexpr std::size_t kSearchResultLimit = 30;
inline constexpr std::string_view kSearchHint = "Search objects, assets, and more\u2026";

// The results of `query` (as typed; lower-cased and split into words here)
// that pass the kind filter, the first kSearchResultLimit in the order:
// objects, project files, views, the Circuit Manager, the project's
// Circuits, components. None for a blank query.
std::vector<ProjectSearchResult> project_search_results(const EditorState& state,
                                                        std::string_view query, std::uint8_t kind);

// Whether the area that carries the action out is there: rows whose entry
// is empty are drawn disabled.
bool search_action_available(const AreaLinks& links, const ProjectSearchAction& action);

// Carries the action out (a dead object is ignored; errors are reported).
void run_search_action(EditorState& state, UiState& ui_state, const AreaLinks& links,
                       const ProjectSearchAction& action);

// The field row, `width` points at most: the kind combo
// "project_filter_kind" (92 wide), the text field "project_filter" (270
// wide, with kSearchHint; narrower where the row has less room) and "×",
// enabled while there is text, which empties it and gives the field the
// focus.
void project_search_field(zuv_ui::Ui& ui, std::string& text, std::uint8_t& kind, float width);

// The search card's left and right edges in a header `header_width` wide
// whose row of buttons ends at `row_end` and which keeps `margin` free at
// its right: 440 points wide, centred in the header unless that would
// cover the row, then 16 points after it; narrower where the header has
// less room, though never below kSearchCardLeast.
inline constexpr float kSearchCardLeast = 280.0f;
inline constexpr float kSearchCardWidth = 440.0f;
std::pair<float, float> search_card_span(float header_width, float row_end, float margin);
// Whether that span ends inside the header's margin: where it does not,
// the card narrows to a button.
bool search_card_fits(float header_width, float row_end, float margin);

// The project search in the header: the card where it fits, else a
// button "🔍" (marked "project_search_open") at the header's right margin
// that opens the card, as wide as the header leaves, hanging below the
// header; the button again, Escape or a chosen result closes it.
void header_search(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links,
                   float header_width, float header_height, float row_end, float margin);

// The results as a column of cards `width` wide, each marked
// "search_result {title}": the kind badge, the title over the subtitle.
// A click on an enabled card replaces `choice` with it.
void search_result_cards(zuv_ui::Ui& ui, std::vector<ProjectSearchResult> results, float width,
                         const AreaLinks& links, std::optional<ProjectSearchResult>& choice);

// The search card in `box` (screen points) and, while the query has
// results, their popup 6 points below it; a picked result is carried out
// and the query emptied, and true returned.
bool project_search(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, const AreaLinks& links,
                    zuv_ui::Rect box);

}  // namespace zuv_editor
