#pragma once
// The store listing form, "Publish to Zuv Store": a game's listing and
// release details kept while the editor runs, with the store slug worked
// out from the title. It sends nothing and writes no file. Shown only
// while the open project has the "zuv.publish" Circuit enabled; its open
// flag is UiState::publish_open.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zuv_editor_core/state.hpp"
#include "zuv_editor_platform/file_dialogs.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

// The listing's address name: ASCII letters lower-cased and digits kept,
// every other character a "-", runs of "-" made one and none at either
// end, cut to 64 characters. Empty for a title of punctuation only.
std::string store_slug(std::string_view title);

struct PublishForm {
    std::string title;
    std::string description;
    std::string tags;
    std::string cover_art;
    std::string screenshots;  // one image path per line
    std::string version;
    std::string release_notes;
    // The per-user folder whose account token counts as signed in; none:
    // the editor's.
    std::optional<std::filesystem::path> settings;

    // Appends a chosen screenshot's path on a line of its own.
    void add_screenshot(const std::filesystem::path& image);
};

// The file dialog of the form's image pickers.
FileDialog store_image_dialog();

// Everything inside the window's frame; the pickers queue their dialogs
// (dialog_request::ChooseStoreImage) for the program.
void publish_form_body(zuv_ui::Ui& ui, PublishForm& form, EditorState& state, UiState& ui_state);

// The area's pieces for the program: the form, which the program's image
// dialogs fill, and its dialog content. Fills `links.publish`.
struct PublishArea {
    std::shared_ptr<PublishForm> form;
    std::unique_ptr<Panel> window;
};
PublishArea make_publish_area(AreaLinks& links, std::optional<std::filesystem::path> settings);

}  // namespace zuv_editor
