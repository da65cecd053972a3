/*
 * Draws one Hook's panel in the editor and keeps its settings, job list and running job up to
 * date. A frame enters through draw_hook_panel, which first drains the running job's messages,
 * then reloads the panel if the Hook or project changed, saves settled edits, and draws the tabs.
 * HookJobsPanel is the state shared by the drawing helpers: they edit its settings in memory and
 * mark them pending, and save_settings writes them later. Buttons start jobs through
 * HookHost::prepare_launch; results come back through poll_job, which replaces the job list from
 * disk.
 */
#include "zuv_editor_hooks/hook_jobs_panel.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "zuv_base/file_read.hpp"
#include "zuv_base/log.hpp"
#include "zuv_editor_core/asset_catalogue.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_hooks/hook_settings.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/hook_fields.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/panel_containers.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"

namespace zuv_editor {

namespace fs = std::filesystem;
using zuv_ui::Color32;
using zuv_ui::rgb;
using zuv_ui::TextStyle;
using zuv_ui::Ui;

namespace {
using look::muted;
using look::strong;

constexpr std::string_view log_target = "zuv_editor::hook_host";
// Upper bound in bytes for a settings schema file: 4 shifted left by 20 is 4,194,304, or 4 MiB.
constexpr std::uint64_t schema_limit = 4u << 20;

// The theme is asked on each call, so the colour helpers below must be called while drawing. A
// colour kept in a static would stay on the old theme after a switch.
Color32 pick(Color32 light, Color32 dark) {
    return theme::is_light() ? light : dark;
}
Color32 text_colour() {
    return pick(rgb(36, 33, 45), rgb(240, 238, 245));
}
Color32 dim() {
    return pick(rgb(104, 100, 115), rgb(181, 177, 192));
}
Color32 green() {
    return pick(rgb(29, 147, 85), rgb(168, 240, 198));
}
Color32 amber() {
    return pick(rgb(160, 98, 0), rgb(255, 208, 138));
}
Color32 red() {
    return pick(rgb(196, 43, 75), rgb(255, 143, 163));
}
Color32 purple() {
    return pick(rgb(118, 81, 213), rgb(152, 117, 245));
}
Color32 border() {
    return pick(rgb(221, 217, 231), rgb(55, 52, 63));
}

// Replaces the alpha of a colour. The alpha that c already has is not used, so pass an opaque
// colour; a translucent one would lose its own transparency.
Color32 with_alpha(Color32 c, std::uint8_t alpha) {
    return zuv_ui::premultiplied(c.r, c.g, c.b, alpha);
}

// Indexed by JobStage, so the order must match the enum's declaration: a stage inserted in the
// middle there needs its name at the same place here. The header's stage words are the ones used
// as identifiers; these are for display.
constexpr std::array<std::string_view, 6> stage_names{
    "Check readiness", "Build & package", "Preview", "Upload", "Sign in", "Sign out"};
// Indexed by JobStatus in declaration order, as history_tab does directly: Waiting is value 1 and
// gives "Waiting for you".
constexpr std::array<std::string_view, 6> status_texts{"Running", "Waiting for you", "Done",
                                                       "Failed",  "Cancelled",       "Interrupted"};

std::string_view stage_name(JobStage stage) {
    return stage_names[static_cast<std::size_t>(stage)];
}

// The switch has no default case, so a compiler with enum warnings on can point out a newly added
// status. NotApplicable, like a value outside the enum, falls through to the muted colour.
Color32 check_colour(zuv_hook::CheckStatus status) {
    switch (status) {
        case zuv_hook::CheckStatus::Ready:
            return green();
        case zuv_hook::CheckStatus::NeedsAttention:
            return amber();
        case zuv_hook::CheckStatus::Missing:
            return red();
        case zuv_hook::CheckStatus::RequiresPlatform:
            return purple();
        case zuv_hook::CheckStatus::NotApplicable:
            break;
    }
    return muted();
}

// Interrupted counts as a failure and is red. Running and Cancelled are neither good nor bad and
// stay muted.
Color32 job_colour(JobStatus status) {
    switch (status) {
        case JobStatus::Waiting:
            return amber();
        case JobStatus::Succeeded:
            return green();
        case JobStatus::Failed:
        case JobStatus::Interrupted:
            return red();
        case JobStatus::Running:
        case JobStatus::Cancelled:
            break;
    }
    return muted();
}

TextStyle sized(float size, Color32 colour) {
    TextStyle style;
    style.size = size;
    style.color = colour;
    return style;
}

void label(Ui& ui, std::string_view text, float size, Color32 colour) {
    ui.label(text, sized(size, colour));
}

// A small framed label in the status colour on a 14 % fill of it.
void status_chip(Ui& ui, std::string_view text, Color32 colour) {
    const TextStyle style = sized(10.5f, colour);
    const zuv_ui::Vec2 size = ui.measure(text, style);
    const zuv_ui::Vec2 at = ui.cursor();
    const zuv_ui::Rect frame{at, {at.x + size.x + 12, at.y + size.y + 2}};
    // The fill goes before the text so that it lies behind it. Alpha 36 of 255 is the 14 %.
    ui.fill_rect(frame, with_alpha(colour, 36), 8);
    ui.draw_text({at.x + 6, at.y + 1}, text, style);
    // The shapes are drawn at fixed positions; this call gives the layout an item of the frame's
    // size. The id is the same for all chips, so callers drawing several of them wrap the rows in
    // with_id.
    ui.interact("status_chip", {frame.width(), frame.height()});
}

// An address a Hook reported: only a web address opens, never a local
// path or another scheme a Hook could point the desktop at. Whether the
// browser came up is not shown.
void open_address(std::string_view address) {
    if (!address.starts_with("https://") && !address.starts_with("http://")) return;
    (void)open_in_shell(address);
}

// Turns an emptied text input into "no value" instead of an empty string, which is what field_row
// passes on to store_setting.
std::optional<zuv_toml::Value> text_value(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return zuv_toml::Value::of_string(text);
}

// Reads an integer or a float as a double. A missing value, another type, or an integer that can't
// be converted gives none, and the caller then picks its own starting number.
std::optional<double> number_of(const zuv_toml::Value* value) {
    if (value == nullptr) return std::nullopt;
    if (const auto* integer = value->integer_if()) {
        if (auto n = integer->convert()) return n->to_f64();
    }
    if (const auto* f = value->float_if()) {
        return f->value;
    }
    return std::nullopt;
}

// Collects the strings of an array and skips other items: ["a", 3, "b"] gives "a" and "b". A
// missing value or one that is not an array gives an empty list. An edit made from this list
// writes back the strings alone.
std::vector<std::string> strings_of(const zuv_toml::Value* value) {
    std::vector<std::string> out;
    if (value == nullptr || value->array_if() == nullptr) return out;
    for (const auto& item : value->array_if()->items) {
        if (const std::string* s = item.string_if()) out.push_back(*s);
    }
    return out;
}

zuv_toml::Value array_of(const std::vector<std::string>& items) {
    std::vector<zuv_toml::Value> values;
    for (const auto& item : items) values.push_back(zuv_toml::Value::of_string(item));
    return zuv_toml::Value(zuv_toml::Array(std::move(values)));
}

// One field row: label column, input, and the "↗" button; true when the
// value changed.
bool field_row(Ui& ui, HookJobsPanel& panel, const zuv_hook::Field& field, const std::string& key) {
    bool changed = false;
    ui.horizontal([&](Ui& row) {
        const std::string caption = field.required ? field.label + " *" : field.label;
        const bool focused = panel.focused_setting == key;
        row.label_in({150, 20}, caption, sized(12, focused ? purple() : dim()));
        // Keeps 44 units free for the "↗" button but never goes below 80: a room of 300 gives an
        // input of 256, and a room of 100 gives 80.
        const float width = std::max(row.available().x - 44, 80.0f);
        const zuv_toml::Value* stored = lookup_setting(panel.settings, key);
        // Null when the setting is missing or holds another type. The text inputs then start
        // empty, and Choice shows no selection.
        const std::string* stored_text = stored ? stored->string_if() : nullptr;
        switch (field.type) {
            case zuv_hook::FieldType::Text:
            case zuv_hook::FieldType::Path: {
                std::string text = stored_text ? *stored_text : std::string();
                if (row.text_edit(key, text, width, field.placeholder).changed) {
                    store_setting(panel.settings, key, text_value(text));
                    changed = true;
                }
                break;
            }
            case zuv_hook::FieldType::Multiline: {
                std::string text = stored_text ? *stored_text : std::string();
                if (row.multiline_edit(key, text, {width, 60}).changed) {
                    store_setting(panel.settings, key, text_value(text));
                    changed = true;
                }
                break;
            }
            case zuv_hook::FieldType::List: {
                // The list is edited as text with one item per line. It is joined from the stored
                // items here and split again after a change.
                const auto items = strings_of(stored);
                std::string text;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (i) text += '\n';
                    text += items[i];
                }
                if (row.multiline_edit(key, text, {width, 60}).changed) {
                    std::vector<std::string> lines;
                    std::size_t start = 0;
                    // The bound is <= so that the last line is handled too, even when empty;
                    // substr accepts a start equal to the size. For "a\n\nb" (size 4) the starts
                    // are 0, 2 and 3, then 5 ends the loop. With no further newline, min turns
                    // npos into the text's size.
                    while (start <= text.size()) {
                        const std::size_t end = std::min(text.find('\n', start), text.size());
                        const std::string_view line =
                            std::string_view(text).substr(start, end - start);
                        // Trims spaces, tabs and carriage returns at both ends, and drops lines
                        // with nothing else in them. "  x y \r" is stored as "x y", with the inner
                        // space kept.
                        const auto first = line.find_first_not_of(" \t\r");
                        if (first != std::string_view::npos) {
                            const auto last = line.find_last_not_of(" \t\r");
                            lines.emplace_back(line.substr(first, last - first + 1));
                        }
                        start = end + 1;
                    }
                    // A list without any item left is passed on as no value, not as an empty
                    // array.
                    store_setting(panel.settings, key,
                                  lines.empty() ? std::nullopt
                                                : std::optional<zuv_toml::Value>(array_of(lines)));
                    changed = true;
                }
                break;
            }
            case zuv_hook::FieldType::Number: {
                // Without a usable stored number the input starts at the field's minimum, or at 0
                // if it has none. That starting number is shown but not stored until the user
                // changes it.
                double value = number_of(stored).value_or(field.min.value_or(0));
                zuv_ui::NumberField look;
                look.width = width;
                // Limits reach the input only as a pair; a field with just a minimum or just a
                // maximum keeps the limits NumberField has by default.
                if (field.min && field.max) {
                    look.min = *field.min;
                    look.max = *field.max;
                }
                if (row.number(key, value, look).changed) {
                    // The number is stored as a float even if it was an integer before: after an
                    // edit, code reading the setting must accept 5.0 where the file had 5.
                    store_setting(panel.settings, key, zuv_toml::Value::of_float(value));
                    changed = true;
                }
                break;
            }
            case zuv_hook::FieldType::Bool: {
                // Anything but a stored true shows as unticked, including a missing value or one
                // of another type.
                bool value = stored && stored->bool_if() && *stored->bool_if();
                // The checkbox has an empty label, so the key supplies the id that tells it apart
                // from the other checkboxes.
                row.with_id(key, [&](Ui& inner) {
                    if (inner.checkbox("", value).changed) {
                        store_setting(panel.settings, key, zuv_toml::Value::of_bool(value));
                        changed = true;
                    }
                });
                break;
            }
            case zuv_hook::FieldType::Choice: {
                // The dash stays when nothing is stored or the stored text is no longer among the
                // options. The stored value itself is left alone until the user picks another one.
                std::string preview = "—";
                std::vector<hook_fields::HookOption> options;
                for (const auto& option : field.options) {
                    options.push_back({option.value, option.label});
                    if (stored_text && *stored_text == option.value) preview = option.label;
                }
                zuv_json::Value picked;
                bool picked_now = false;
                row.combo("hook_choice " + key, preview, width, [&](Ui& list) {
                    hook_fields::choice_options(list, options, stored_text ? *stored_text : "",
                                                picked, picked_now);
                });
                // The picked value comes back as JSON while settings are TOML, so it is converted
                // here; a pick that is not a string is ignored.
                if (picked_now && picked.if_string()) {
                    store_setting(panel.settings, key,
                                  zuv_toml::Value::of_string(*picked.if_string()));
                    changed = true;
                }
                break;
            }
            case zuv_hook::FieldType::MultiChoice: {
                std::vector<hook_fields::HookOption> options;
                for (const auto& option : field.options)
                    options.push_back({option.value, option.label});
                std::vector<std::string> selection = strings_of(stored);
                bool ticked = false;
                // The strip takes the row's room; a field with a link
                // keeps the input's width so that "↗" still follows it.
                row.with_id(key, [&](Ui& inner) {
                    ticked = field.url.empty()
                                 ? hook_fields::checklist_strip(inner, options, selection)
                                 : hook_fields::checklist(inner, width, options, selection);
                });
                if (ticked) {
                    // Unlike the List input, clearing the last tick stores an empty array, so
                    // "nothing chosen" stays different from "never set".
                    store_setting(panel.settings, key, array_of(selection));
                    changed = true;
                }
                break;
            }
        }
        if (!field.url.empty()) {
            const auto link = row.button("↗");
            row.hover_text(link, field.url);
            if (link.clicked) open_address(field.url);
        }
    });
    return changed;
}

// Draws the schema's sections with the stored values and the problems found in them. A missing
// schema ends here; show also leaves it unset when the file could not be read or parsed.
void settings_tab(Ui& ui, HookJobsPanel& panel) {
    if (!panel.schema) {
        label(ui, "This Hook has no settings.", 12, muted());
        return;
    }
    // Checked again on each draw, before the inputs run, so a message about a value typed in this
    // frame appears or goes away in the next one.
    const auto problems = zuv_hook::HookConfig::validate_values(*panel.schema, panel.settings);
    const auto& sections = panel.schema->section;
    for (const auto& section : sections) {
        // The first section is passed as open, and so is the one whose id begins the focused
        // setting. That lets the "Fix" button of a readiness check lead to its field:
        // "upload.branch" opens the section "upload".
        const bool open = (!sections.empty() && section.id == sections.front().id) ||
                          (panel.focused_setting && panel.focused_setting->starts_with(section.id));
        ui.with_style(sized(12, strong()), [&](Ui& styled) {
            styled.collapsing("hook_section " + section.id, section.title, open, [&](Ui& body) {
                if (!section.description.empty()) {
                    // A long description wraps in the panel's width.
                    containers::hook_host::spaced_section(body, 2, [&](Ui& text) {
                        const zuv_ui::TextRun run{section.description, sized(11, muted())};
                        text.text({&run, 1}, text.available().x);
                    });
                }
                for (const auto& field : section.field) {
                    // visible_if names another setting by its full key. The field is shown only
                    // while that setting is a stored true; missing or not a bool hides it. Hiding
                    // doesn't remove the field's own stored value.
                    if (!field.visible_if.empty()) {
                        const zuv_toml::Value* shown =
                            lookup_setting(panel.settings, field.visible_if);
                        if (shown == nullptr || shown->bool_if() == nullptr || !*shown->bool_if())
                            continue;
                    }
                    const std::string key = section.id + "." + field.id;
                    // A change restarts the save delay, so quick typing leads to one write after
                    // the last change rather than one per keystroke.
                    if (field_row(body, panel, field, key))
                        panel.pending_edit = std::chrono::steady_clock::now();
                    const bool manual = field.fulfilment == zuv_hook::Fulfilment::Manual;
                    if (!field.help.empty() || manual) {
                        std::string help = field.help;
                        if (manual) {
                            if (!help.empty()) help += ' ';
                            help += "Completed on the platform's site; Zuv only checks it.";
                        }
                        // Moves the text past the 150-unit caption column so that it stands under
                        // the input. The matching negative indent must follow, or later rows would
                        // drift to the right.
                        body.indent(154);
                        label(body, help, 10.5f, muted());
                        body.indent(-154);
                    }
                    for (const auto& problem : problems) {
                        if (problem.key != key) continue;
                        body.indent(154);
                        label(body, problem.message, 10.5f, check_colour(problem.status));
                        body.indent(-154);
                    }
                }
            });
        });
    }
}

// Relies on the list being newest first. A readiness run that ended without any checks is skipped,
// so an older result stays visible after a failed or cancelled run. The pointer goes into the list
// and is invalid once the list is replaced.
const JobRecord* newest_readiness(const std::vector<JobRecord>& jobs) {
    for (const JobRecord& job : jobs) {
        if (job.stage == JobStage::Validate && !job.checks.empty()) return &job;
    }
    return nullptr;
}

void check_row(Ui& ui, HookJobsPanel& panel, const CheckRecord& check, std::string_view hook_name) {
    ui.horizontal([&](Ui& row) {
        status_chip(row, zuv_hook::label(check.status, hook_name), check_colour(check.status));
        // Room for the buttons is taken off before the text is laid out: 48 for "Fix", 80 for
        // "Open ↗". With both, a room of 400 leaves 272 for the label; it never gets less than 40.
        const float reserved = (check.field ? 48.0f : 0.0f) + (check.url ? 80.0f : 0.0f);
        const float width = std::max(row.available().x - reserved, 40.0f);
        const std::array runs{zuv_ui::TextRun{check.label, sized(12, text_colour())}};
        row.text(runs, width);
        if (check.field && row.button("Fix").clicked) {
            // The setting is remembered by key so that settings_tab can open its section and
            // field_row can highlight its caption. The tab was already chosen for this frame, so
            // the switch shows in the next one.
            panel.focused_setting = *check.field;
            panel.tab = HookJobsTab::Settings;
        }
        if (check.url) {
            const auto open = row.button("Open ↗");
            row.hover_text(open, *check.url);
            if (open.clicked) open_address(*check.url);
        }
    });
}

void readiness_tab(Ui& ui, HookJobsPanel& panel, std::string_view hook_name) {
    const JobRecord* job = newest_readiness(panel.jobs);
    if (job == nullptr) {
        label(ui, "Run Check readiness to see what's ready and what's missing.", 12, muted());
        return;
    }
    // A copy, since check_row may change the panel while the rows are being drawn.
    const std::vector<CheckRecord> checks = job->checks;
    // Checks that are not applicable still count in the total: three ready, one missing and one
    // not applicable reads "3 of 5 ready".
    const auto ready = std::count_if(checks.begin(), checks.end(), [](const CheckRecord& c) {
        return c.status == zuv_hook::CheckStatus::Ready;
    });
    label(ui, fmt::format("{} of {} ready", ready, checks.size()), 11.5f, dim());
    // Sections appear in the order they are first seen. Checks from A, B and A give the heading A
    // with the first and third check, then B with the second.
    std::vector<std::string> sections;
    for (const auto& c : checks) {
        if (std::find(sections.begin(), sections.end(), c.section) == sections.end())
            sections.push_back(c.section);
    }
    for (const auto& section : sections) {
        widgets::caps_label(ui, section);
        for (std::size_t i = 0; i < checks.size(); ++i) {
            if (checks[i].section != section) continue;
            // The index is the check's place in the whole list, not in its section, so ids stay
            // distinct across sections.
            ui.with_id(i, [&](Ui& inner) { check_row(inner, panel, checks[i], hook_name); });
            if (!checks[i].detail.empty()) {
                ui.indent(12);
                label(ui, checks[i].detail, 10.5f, muted());
                ui.indent(-12);
            }
        }
    }
}

void history_tab(Ui& ui, const HookJobsPanel& panel) {
    if (panel.jobs.empty()) {
        label(ui, "No jobs yet.", 12, muted());
        return;
    }
    for (std::size_t i = 0; i < panel.jobs.size(); ++i) {
        const JobRecord& job = panel.jobs[i];
        ui.with_id(i, [&](Ui& inner) {
            inner.horizontal([&](Ui& row) {
                status_chip(row, status_texts[static_cast<std::size_t>(job.status)],
                            job_colour(job.status));
                label(row, stage_name(job.stage), 12, text_colour());
                if (job.platform_build)
                    label(row, fmt::format("Build {}", *job.platform_build), 11, dim());
                const auto message = row.label(job.message, sized(11, muted()));
                row.hover_text(message, job.message);
            });
        });
    }
}

void result_card(Ui& ui, HookJobsPanel& panel, const JobRecord& job) {
    // The cross in red is the fallback for Failed and Interrupted; the branches below replace it
    // for the other outcomes.
    std::string_view symbol = "✖";
    Color32 colour = red();
    if (job.status == JobStatus::Waiting) {
        symbol = "⏸";
        colour = amber();
    } else if (job.status == JobStatus::Succeeded) {
        symbol = "✔";
        colour = green();
    } else if (job.status == JobStatus::Cancelled) {
        symbol = "■";
        colour = muted();
    }
    const zuv_ui::Vec2 start = ui.cursor();
    ui.group([&](Ui& card) {
        card.space(10);
        card.indent(10);
        label(card, fmt::format("{} {}: {}", symbol, stage_name(job.stage), job.message), 12,
              strong());
        if (job.need) {
            label(card, job.need->message, 11.5f, amber());
            if (job.need->url && card.button("Open ↗").clicked) open_address(*job.need->url);
        }
        if (job.platform_build) {
            label(card, fmt::format("Platform build ID: {}", *job.platform_build), 11.5f, dim());
        }
        card.horizontal([&](Ui& row) {
            if (job.url && row.button("Open on the platform ↗").clicked) open_address(*job.url);
            // The error_code overload doesn't throw: a missing or unreadable output folder merely
            // leaves the button out.
            std::error_code error;
            const fs::path out = job.work_dir / "out";
            // This is a local folder, which open_address would refuse, so it goes to the shell
            // directly.
            if (fs::is_directory(out, error) && row.button("📂 Output").clicked) {
                (void)open_in_shell(out.string());
            }
            if (!job.details.empty()) {
                if (row.selectable("Technical details", panel.details_open).clicked) {
                    panel.details_open = !panel.details_open;
                }
            }
        });
        if (panel.details_open && !job.details.empty()) {
            TextStyle mono = sized(10.5f, dim());
            mono.family = "monospace";
            card.label(job.details, mono);
        }
        card.indent(-10);
        card.space(10);
    });
    // The card's size is known only after its content is laid out, so the background comes last
    // and lies over the text. It must stay faint: alpha 26 is about 10 %, and the outline's 153 is
    // 60 %. The width is the content plus 10, or the full room if that is larger.
    const zuv_ui::Rect drawn = ui.last_rect();
    const zuv_ui::Rect frame{start,
                             {std::max(drawn.max.x + 10, start.x + ui.available().x), drawn.max.y}};
    ui.fill_rect(frame, with_alpha(colour, 26), 8);
    ui.stroke_rect(frame, with_alpha(colour, 153), 8, 1);
}

void stage_buttons(Ui& ui, EditorState& state, HookJobsPanel& panel,
                   const zuv_circuit::HookExporter& hook, const HookBuildsSource& builds) {
    const bool idle = !panel.running;
    ui.disabled(!idle, [&](Ui& inner) {
        inner.horizontal([&](Ui& row) {
            // Holds the click until the row is complete, so at most one stage is launched per
            // frame and the launch happens in one place.
            std::optional<JobStage> pressed;
            if (row.button("Check readiness").clicked) pressed = JobStage::Validate;
            if (row.button("Build & package").clicked) pressed = JobStage::Package;
            const auto preview = row.button("Preview");
            row.hover_text(preview, "Run the platform's dry run; nothing is uploaded");
            if (preview.clicked) pressed = JobStage::Preview;
            // Signing in and out is offered only to Hooks whose manifest declares authentication
            // for publishing. Upload has no button in this row: it is started from consent_box,
            // behind the user's consent.
            if (hook.manifest.capabilities.authentication.publishing) {
                const auto sign_in = row.button("Sign in…");
                row.hover_text(
                    sign_in, "Signs in with the platform's own tool; Zuv never sees your password");
                if (sign_in.clicked) pressed = JobStage::SignIn;
                if (row.button("Sign out").clicked) pressed = JobStage::SignOut;
            }
            if (pressed) HookHost::prepare_launch(state, panel, hook, *pressed, builds);
        });
    });
}

void consent_box(Ui& ui, EditorState& state, HookJobsPanel& panel,
                 const zuv_circuit::HookExporter& hook, const HookBuildsSource& builds) {
    const std::string title = state.project ? state.project->config.project.title : std::string();
    const zuv_ui::Vec2 start = ui.cursor();
    ui.group([&](Ui& box) {
        box.space(10);
        box.indent(10);
        box.checkbox(fmt::format("I authorize uploading this build of “{}” to {}.", title,
                                 hook.manifest.name),
                     panel.upload_consent, sized(11.5f, text_colour()));
        label(box,
              "Uploads never publish or change a live branch unless your settings say so; release "
              "happens on the platform's site.",
              10.5f, muted());
        // Upload needs both the ticked box and no running job. The second test matters although
        // draw_hook_panel returns early for a running job, because stage_buttons runs earlier in
        // the same frame and can launch one.
        box.disabled(!panel.upload_consent || panel.running.has_value(), [&](Ui& inner) {
            if (inner.button(fmt::format("Upload to {}", hook.manifest.name)).clicked) {
                HookHost::prepare_launch(state, panel, hook, JobStage::Upload, builds);
            }
        });
        box.indent(-10);
        box.space(10);
    });
    const zuv_ui::Rect drawn = ui.last_rect();
    ui.stroke_rect({start, {std::max(drawn.max.x + 10, start.x + ui.available().x), drawn.max.y}},
                   border(), 8, 1);
}

void running_rows(Ui& ui, HookJobsPanel& panel) {
    // Requires panel.running to be set; the caller checks it. The job is a reference, so it must
    // not be reset while these rows are drawn.
    RunningHookJob& job = *panel.running;
    ui.horizontal([&](Ui& row) {
        row.spinner(row.current_font_size());
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::steady_clock::now() - job.started)
                                 .count();
        label(row, fmt::format("{}s", std::max<long long>(elapsed, 0)), 10.5f, muted());
        // Until the job reports a message of its own, the stage name stands in, such as "Upload…".
        const std::string progress = job.progress.message.empty()
                                         ? std::string(stage_name(job.record.stage)) + "…"
                                         : job.progress.message;
        label(row, progress, 12, dim());
    });
    // A job without a fraction gets no bar. The fraction is reported from outside, so it is
    // clamped: 1.7 fills the bar and -0.2 leaves it empty.
    if (job.progress.fraction) ui.progress_bar(std::clamp(*job.progress.fraction, 0.0f, 1.0f));
    ui.horizontal([&](Ui& row) {
        // Cancelling is a request: the button raises a flag shared with the job and then stays
        // disabled. The job counts as running until poll_job receives its finished record.
        const bool cancelling = job.cancel->load();
        row.disabled(cancelling, [&](Ui& inner) {
            if (inner.button(cancelling ? "Cancelling…" : "Cancel").clicked)
                job.cancel->store(true);
        });
        // The same flag opens the technical details in result_card, so an open view stays open
        // when the job ends.
        if (row.selectable("Details", panel.details_open).clicked)
            panel.details_open = !panel.details_open;
    });
    if (panel.details_open) {
        ui.sticky_scroll_area("hook_job_log", {0, 160}, [&](Ui& area) {
            TextStyle mono = sized(10.5f, dim());
            mono.family = "monospace";
            for (const std::string& line : job.log) area.label(line, mono);
        });
    }
}

}  // namespace

void HookJobsPanel::save_settings() {
    // The pending mark is cleared before anything can fail, so a failed save shows its error once
    // and is not repeated on each frame; the next edit schedules a new attempt. Without a pending
    // edit, a Hook id or a project, nothing is written.
    const auto edit = std::exchange(pending_edit, std::nullopt);
    if (!edit || hook_id.empty() || !project_folder) return;
    if (auto saved = write_hook_settings(*project_folder, hook_id, settings); !saved) {
        error = fmt::format("Couldn't save the {} settings: {}", hook_id, saved.error().text());
        return;
    }
    // Reached only after a successful write, so saved_settings keeps matching what was last read
    // or written.
    saved_settings = settings;
}

// Handles the messages waiting from the running job without blocking and returns a status text
// only for a successful upload. It must be called regularly, since a job's progress and end are
// noticed nowhere else here.
std::optional<std::string> HookJobsPanel::poll_job() {
    if (!running) return std::nullopt;
    std::optional<JobRecord> finished;
    // Drains the whole queue, so several events between two frames are applied in order. A
    // finished record is set aside rather than acted on at once, because resetting the job here
    // would destroy the queue being read.
    while (auto message = running->messages.try_recv()) {
        std::visit(
            [&](auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, zuv_hook::Event>) {
                    JobRecord::apply_event(running->record, running->progress, running->log, m);
                } else if constexpr (std::is_same_v<T, JobMessage::Phase>) {
                    running->progress = JobProgress{m.text, std::nullopt};
                } else {
                    finished = std::move(m.record);
                }
            },
            message->value);
    }
    if (!finished) return std::nullopt;
    running.reset();
    if (finished->stage == JobStage::Validate) tab = HookJobsTab::Readiness;
    // The list is read again from the saved records. No job is running any more, so no id is
    // exempted: a record still unfinished on disk becomes interrupted.
    jobs = load_job_history(hook_id, std::nullopt,
                            settings_folder ? settings_folder : zuv_editor::settings_folder());
    if (finished->stage == JobStage::Upload && finished->status == JobStatus::Succeeded) {
        return finished->message;
    }
    return std::nullopt;
}

void HookJobsPanel::show(const zuv_circuit::HookExporter& hook,
                         const std::optional<fs::path>& project, const std::string& title,
                         const std::string& version) {
    // Must come before hook_id and project_folder change: a pending edit belongs to the old Hook
    // and project and would otherwise be written into the new one's settings.
    save_settings();
    hook_id = hook.manifest.id;
    project_folder = project;
    shown = true;
    schema.reset();
    if (hook.config_schema) {
        auto bytes = zuv_base::read_regular_file(*hook.config_schema, schema_limit);
        // A read error is carried over into the parse result, so a file that is unreadable, too
        // large or invalid ends in the same warning and leaves the panel without a schema.
        zuv_base::Result<zuv_hook::ConfigSchema> parsed =
            bytes ? zuv_hook::ConfigSchema::validate(std::string_view(
                        reinterpret_cast<const char*>(bytes->data()), bytes->size()))
                  : zuv_base::Result<zuv_hook::ConfigSchema>(std::unexpected(bytes.error()));
        if (parsed) {
            schema = std::move(*parsed);
        } else {
            zuv_base::log_warn(log_target, "{}: {}", hook.config_schema->string(),
                               parsed.error().text());
        }
    }
    settings = project ? read_hook_settings(*project, hook_id).value_or(zuv_toml::Table())
                       : zuv_toml::Table();
    // Taken before the defaults are filled in, so it reflects the settings as read. The defaults
    // added below stay in memory and reach the file with the first saved edit.
    saved_settings = settings;
    if (schema) {
        for (const auto& section : schema->section) {
            for (const auto& field : section.field) {
                const std::string key = section.id + "." + field.id;
                // A stored value always wins over a default, whatever its type.
                if (lookup_setting(settings, key)) continue;
                // A named source excludes the fixed default: a field taking "project.title" from
                // an untitled project gets no value, even if default_ is set.
                if (field.default_from == "project.title" && !title.empty()) {
                    store_setting(settings, key, zuv_toml::Value::of_string(title));
                } else if (field.default_from == "project.version" && !version.empty()) {
                    store_setting(settings, key, zuv_toml::Value::of_string(version));
                } else if (field.default_from.empty() && field.default_) {
                    store_setting(settings, key, *field.default_);
                }
            }
        }
    }
    // The running job's record is unfinished on disk, so its id is passed along; without it,
    // reopening the panel would mark the live job as interrupted.
    const std::optional<std::string> running_id =
        running ? std::optional<std::string>(running->record.id) : std::nullopt;
    jobs = load_job_history(hook_id, running_id,
                            settings_folder ? settings_folder : zuv_editor::settings_folder());
    error.reset();
}

void draw_hook_panel(Ui& ui, HookJobsPanel& panel, const zuv_circuit::HookExporter& hook,
                     EditorState& state, const HookBuildsSource& builds) {
    // Comes first so that a job that just ended is shown with its result in this same frame.
    if (auto status = panel.poll_job()) state.set_status(*status);
    const std::optional<fs::path> project =
        state.project ? std::optional<fs::path>(state.project->resources.root()) : std::nullopt;
    // Reloads on the first draw and when another Hook or project is shown, including when the
    // project was closed. Reloading on each frame would read files constantly and replace edits
    // not yet saved.
    if (!panel.shown || panel.hook_id != hook.manifest.id || panel.project_folder != project) {
        const std::string title =
            state.project ? state.project->config.project.title : std::string();
        panel.show(hook, project, title, project_version(project));
    }
    // Each edit renews the time stamp, so the save waits for a pause longer than
    // settings_save_delay.
    if (panel.pending_edit &&
        std::chrono::steady_clock::now() - *panel.pending_edit > settings_save_delay) {
        panel.save_settings();
    }
    // Messages are read only while drawing, so a running job asks for a frame every 0.1 seconds;
    // otherwise the progress and the elapsed time would stand still until the user moved
    // something.
    if (panel.running) ui.request_repaint_after(0.1);

    label(ui,
          fmt::format("{} Hook {} · managed by the Hook Manager", hook.manifest.name,
                      hook.manifest.version),
          11.5f, muted());
    if (panel.error) label(ui, *panel.error, 11.5f, red());
    ui.space(4);
    ui.horizontal([&](Ui& row) {
        const JobRecord* validate = nullptr;
        for (const JobRecord& job : panel.jobs) {
            if (job.stage == JobStage::Validate) {
                validate = &job;
                break;
            }
        }
        const std::size_t count = validate ? validate->checks.size() : 0;
        if (row.selectable("Settings", panel.tab == HookJobsTab::Settings).clicked)
            panel.tab = HookJobsTab::Settings;
        if (row.selectable(fmt::format("Readiness ({})", count),
                           panel.tab == HookJobsTab::Readiness)
                .clicked) {
            panel.tab = HookJobsTab::Readiness;
        }
        if (row.selectable("History", panel.tab == HookJobsTab::History).clicked)
            panel.tab = HookJobsTab::History;
    });
    // The tab buttons above have already run, so a click on one changes the content in the same
    // frame. The Hook's id in the name separates the scroll areas of different Hooks.
    ui.scroll_area("hook_panel " + hook.manifest.id, 320, true, [&](Ui& body) {
        switch (panel.tab) {
            case HookJobsTab::Settings:
                settings_tab(body, panel);
                break;
            case HookJobsTab::Readiness:
                readiness_tab(body, panel, hook.manifest.name);
                break;
            case HookJobsTab::History:
                history_tab(body, panel);
                break;
        }
    });
    // While a job runs its rows replace everything below the tabs, so the last result and the
    // launch buttons return only after poll_job has cleared it.
    if (panel.running) {
        running_rows(ui, panel);
        return;
    }
    // The list is newest first, so the front record is the latest job of this Hook, including one
    // from an earlier session.
    if (!panel.jobs.empty()) result_card(ui, panel, panel.jobs.front());
    ui.space(4);
    stage_buttons(ui, state, panel, hook, builds);
    ui.space(4);
    consent_box(ui, state, panel, hook, builds);
}

}  // namespace zuv_editor
