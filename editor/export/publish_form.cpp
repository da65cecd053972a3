/*
 * Draws the store listing window and turns a title into its slug. make_publish_area creates one
 * shared form, gives it to both the window and the caller, and sets the link that opens the
 * window. On each draw the window passes that form to publish_form_body, whose fields edit it in
 * place. Image buttons only queue a request, and the chosen path reaches the form later from
 * outside.
 */
#include "zuv_editor_export/publish_form.hpp"

#include <array>

#include <fmt/format.h>

#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {
namespace {

// The maker's account site, where a developer manages their Circuits.
constexpr std::string_view kAccountCircuits = "https://zuv.dev/account/circuits";

class PublishWindow final : public Panel {
  public:
    // The form must not be null, as draw dereferences it unchecked; make_publish_area always
    // passes a new one.
    explicit PublishWindow(std::shared_ptr<PublishForm> form) : form_(std::move(form)) {}
    std::string_view title() const override { return "Publish to Zuv Store"; }
    std::string_view id() const override { return "publish"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override {
        // The form belongs to the store publishing Circuit: without it the
        // window closes at once.
        if (!state.circuits.has("zuv.publish")) {
            // Only the flag changes here: the typed details stay in the form and show again when
            // the window is reopened.
            ui_state.publish_open = false;
            return;
        }
        publish_form_body(ui, *form_, state, ui_state);
    }

  private:
    // Shared with PublishArea::form, so a path added there shows at the next draw.
    std::shared_ptr<PublishForm> form_;
};

}  // namespace

std::string store_slug(std::string_view title) {
    constexpr std::size_t kLimit = 64;
    std::string slug;
    // Every byte of a non-ASCII character maps to "-", which the collapse
    // makes the one "-" of the character.
    for (const char c : title) {
        // Starts as the separator and is replaced only for an ASCII letter or digit. "Space--Run
        // 2" gives "space-run-2".
        char mapped = '-';
        if (c >= 'A' && c <= 'Z') mapped = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) mapped = c;
        if (mapped == '-' && (slug.empty() || slug.back() == '-')) continue;
        slug += mapped;
    }
    if (!slug.empty() && slug.back() == '-') slug.pop_back();
    if (slug.size() > kLimit) slug.resize(kLimit);
    return slug;
}

void PublishForm::add_screenshot(const std::filesystem::path& image) {
    // The newline goes before each path but the first, so adding a.png and then b.png gives
    // "a.png\nb.png" with no blank line on top.
    if (!screenshots.empty()) screenshots += '\n';
    screenshots += image.string();
}

FileDialog store_image_dialog() {
    return FileDialog{
        .kind = FileDialogKind::pick_file,
        .title = "Choose an image",
        .filters = {FileFilter{.name = "Images", .extensions = {"png", "jpg", "jpeg", "webp"}}}};
}

void publish_form_body(zuv_ui::Ui& ui, PublishForm& form, EditorState& state, UiState& ui_state) {
    ui.label("Game listing details and release submission");
    ui.space(8);
    // Asked on every draw, as the form keeps no signed-in flag. The answer changes only this
    // label: the fields below can be filled in either way.
    if (load_account_token(form.settings ? form.settings : settings_folder())) {
        ui.label("MABO developer account signed in", {.color = zuv_ui::Color32{90, 190, 120, 255}});
    } else {
        ui.label("Sign in through the MABO panel before publishing.",
                 {.color = zuv_ui::Color32{220, 150, 80, 255}});
    }
    ui.separator();
    // Measured once before the rows, so the multi-line fields and the closing text share one
    // width.
    const float width = ui.available().x;
    ui.horizontal([&](zuv_ui::Ui& row) {
        row.label("Title");
        row.same_line();
        row.text_edit("publish_title", form.title, row.available().x);
        widgets::mark(row, "publish_title");
    });
    // Worked out from the title on each draw and not stored; a title without ASCII letters or
    // digits shows no slug line.
    if (const std::string slug = store_slug(form.title); !slug.empty())
        ui.label(fmt::format("Store slug: {}", slug));
    ui.label("Description");
    ui.multiline_edit("publish_description", form.description, {width, 4 * 18.0f});
    ui.horizontal([&](zuv_ui::Ui& row) {
        row.label("Tags");
        row.same_line();
        row.text_edit("publish_tags", form.tags, row.available().x);
    });
    ui.horizontal([&](zuv_ui::Ui& row) {
        row.label("Cover art");
        row.same_line();
        row.text_edit("publish_cover", form.cover_art, 360);
        row.same_line();
        // No dialog opens while drawing. The flag tells the two pickers apart: false for the
        // cover, true for a screenshot.
        if (row.button("Choose\u2026").clicked)
            ui_state.pending_requests.emplace_back(dialog_request::ChooseStoreImage{false});
        widgets::mark(row, "publish_choose_cover");
    });
    ui.label("Screenshots (one image path per line)");
    ui.multiline_edit("publish_screenshots", form.screenshots, {width, 3 * 18.0f});
    if (ui.button("Add screenshot\u2026").clicked)
        ui_state.pending_requests.emplace_back(dialog_request::ChooseStoreImage{true});
    widgets::mark(ui, "publish_add_screenshot");
    ui.separator();
    ui.horizontal([&](zuv_ui::Ui& row) {
        row.label("Version");
        row.same_line();
        row.text_edit("publish_version", form.version, row.available().x);
    });
    ui.label("Release notes");
    ui.multiline_edit("publish_notes", form.release_notes, {width, 4 * 18.0f});
    ui.space(8);
    ui.horizontal([&](zuv_ui::Ui& row) {
        // The result goes to report_error, so a failure to open the page is not dropped.
        if (row.button("Open account Circuits").clicked)
            state.report_error(open_in_shell(kAccountCircuits));
        row.same_line();
        // Starts no export: it only sets a status text that points to the export window.
        if (row.button("Export build").clicked) {
            state.set_status(
                "Choose the target and export folder in Project \u2192 Export; these listing "
                "details are ready for submission.");
        }
        widgets::mark(row, "publish_export_build");
    });
    ui.text(std::array{zuv_ui::TextRun{"Every submitted release becomes an immutable revision and "
                                       "stays private until an administrator approves it.",
                                       {}}},
            width);
}

PublishArea make_publish_area(AreaLinks& links, std::optional<std::filesystem::path> settings) {
    auto form = std::make_shared<PublishForm>();
    form->settings = std::move(settings);
    // Captures nothing, so the link doesn't depend on the area's lifetime. Without an open project
    // it does nothing.
    links.publish = [](EditorState& state, UiState& ui) {
        if (state.project) ui.publish_open = true;
    };
    return {.form = form, .window = std::make_unique<PublishWindow>(form)};
}

}  // namespace zuv_editor
