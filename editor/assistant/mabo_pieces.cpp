// The drawing pieces of the assistant panel.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_core/text.hpp"
#include "zuv_editor_assistant/mabo_panel.hpp"
#include "zuv_editor_ui/font_registry.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_editor_ui/markdown.hpp"
#include "zuv_editor_ui/views.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_gamedata/tables.hpp"

namespace zuv_editor {
namespace {

using look::pick;
using zuv_ui::Color32;
using zuv_ui::rgb;
using zuv_ui::Vec2;

Color32 accent() {
    return pick(rgb(0x76, 0x51, 0xd5), rgb(0x98, 0x75, 0xf5));
}
Color32 alert() {
    return pick(rgb(0xc4, 0x2b, 0x4b), rgb(0xff, 0x8f, 0xa3));
}
Color32 normal_text() {
    return pick(rgb(104, 100, 115), rgb(181, 177, 192));
}
Color32 warning_text() {
    return pick(rgb(160, 98, 0), rgb(255, 208, 138));
}
Color32 bubble_fill() {
    return pick(rgb(255, 255, 255), rgb(32, 31, 37));
}
Color32 bubble_border() {
    return pick(rgb(221, 217, 231), rgb(55, 52, 63));
}
Color32 shadow() {
    // Black has no colour to scale, so the strength sits in alpha alone: 28 of 255 is about 11 %,
    // 70 about 27 %.
    return pick(Color32{0, 0, 0, 28}, Color32{0, 0, 0, 70});
}
// Every channel times `f`, rounded and capped: a premultiplied colour.
Color32 fade(Color32 c, float f) {
    // Alpha is scaled together with the colours, as a premultiplied colour needs. With `f` 0.14 a
    // channel of 255 gives 35.7 and becomes 36. The cap matters for an `f` above 1; `f` must not
    // be negative, since the cast to a byte has no defined result then.
    const auto times = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::min(255.0f, std::round(static_cast<float>(v) * f)));
    };
    return {times(c.r), times(c.g), times(c.b), times(c.a)};
}

float interact_height(zuv_ui::Ui& ui) {
    const float set = ui.context().style().interact_height;
    // A style without a height of its own falls back to the text size plus 8, so a 14 point font
    // gives 22.
    return set > 0 ? set : ui.current_font_size() + 8.0f;
}

std::string prepared(std::string_view text, bool friendly) {
    return friendly ? emoji_for_ui_font(text) : zuv_core::strip_emoji(text);
}

// A wrapped text in one style.
zuv_ui::Response wrapped(zuv_ui::Ui& ui, std::string_view text, zuv_ui::TextStyle style) {
    const zuv_ui::TextRun run{text, style};
    return ui.text(std::span(&run, 1), 0);
}

// The outline of a rectangle whose corners have the radii top-left,
// top-right, bottom-left, bottom-right: convex, clockwise on screen.
std::vector<Vec2> rounded_outline(zuv_ui::Rect r, std::array<float, 4> radii) {
    // Six steps make seven points per corner, 15 degrees apart, so the outline has 28 points.
    constexpr int kSteps = 6;
    // The arc centres with their start angles, in the order the outline walks: top-left,
    // top-right, bottom-right, bottom-left. As y grows downwards, growing angles turn clockwise on
    // screen. The first arc starts at 180 degrees on the left edge and ends at 270 degrees on the
    // top edge, where the straight side to the next corner begins.
    const std::array<std::pair<Vec2, float>, 4> corners{{
        {{r.min.x + radii[0], r.min.y + radii[0]}, 180.0f},
        {{r.max.x - radii[1], r.min.y + radii[1]}, 270.0f},
        {{r.max.x - radii[3], r.max.y - radii[3]}, 0.0f},
        {{r.min.x + radii[2], r.max.y - radii[2]}, 90.0f},
    }};
    // The caller's order has bottom-left before bottom-right, but the walk meets bottom-right
    // first, so the last two are swapped to match `corners`.
    const std::array<float, 4> radius{radii[0], radii[1], radii[3], radii[2]};
    std::vector<Vec2> points;
    for (std::size_t c = 0; c < 4; ++c) {
        for (int s = 0; s <= kSteps; ++s) {
            const float a = (corners[c].second + 90.0f * static_cast<float>(s) / kSteps) *
                            std::numbers::pi_v<float> / 180.0f;
            points.push_back({corners[c].first.x + radius[c] * std::cos(a),
                              corners[c].first.y + radius[c] * std::sin(a)});
        }
    }
    return points;
}

const MaboMode& current_mode(const UiState& ui_state) {
    // Static because the function returns a reference. It serves an empty mode list; an unknown id
    // takes the first mode of the list instead. Otherwise the reference points into
    // ui_state.mabo_modes and holds as long as that list is unchanged.
    static const MaboMode fallback{"buddy", "Assistant", "Buddy", "happy"};
    for (const MaboMode& m : ui_state.mabo_modes)
        if (m.id == ui_state.mabo_mode) return m;
    return ui_state.mabo_modes.empty() ? fallback : ui_state.mabo_modes.front();
}

// The mode's own hint over an empty conversation, and its suggestions.
std::optional<std::string_view> mode_hint(std::string_view mode) {
    if (mode == "sniff")
        return "Paste an error, or use **Explain error** on a line of the Console.";
    // No hint of its own makes empty_hint() show the general sentence.
    return std::nullopt;
}
std::vector<std::string_view> mode_suggestions(std::string_view mode) {
    // The views refer to string literals, so they stay valid after the return.
    if (mode == "sniff") return {"Why does my script not run?", "What does this error mean?"};
    return {"Make a door that opens when the player walks up 🚪",
            "Why does my object fall through the floor?", "Write a script that spins this object"};
}

// What the approval page shows, as the Circuit Manager's sign-in names it.
std::string client_name() {
    return fmt::format("Zuv Editor ({})", zuv_circuit::this_platform());
}

void action_row(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state,
                const AreaLinks& links, const MaboMessage& message, std::size_t index) {
    const zuv_mabo::Proposal& proposal = *message.attachment;
    ui.horizontal([&](zuv_ui::Ui& row) {
        DiagramCopy::show(row, proposal.text, fmt::format("mabo_proposal_copy {}", index));
        row.same_line();
        if (row.button("Save to project", {.size = 11.5f}).clicked) {
            auto saved = save_diagram_proposal(state, proposal.name, proposal.text);
            if (saved) {
                // `message` belongs to the copy of the conversation that chat_list() draws from,
                // so the path is written to the stored message by its index. "Open" becomes usable
                // in the next frame, when a new copy is taken.
                panel.conversations[ui_state.mabo_mode].at(index).saved_path = *saved;
            } else {
                state.report_error(saved.error());
            }
        }
        widgets::mark(row, fmt::format("mabo_proposal_save {}", index));
        row.same_line();
        // Opening needs both a saved file and a link set by the program; an unsaved proposal
        // cannot be opened.
        const bool can_open = message.saved_path && links.open_diagram;
        row.disabled(!can_open, [&](zuv_ui::Ui& row) {
            // `can_open` is tested again next to the click because the body reads saved_path,
            // which must not be empty there.
            if (row.button("Open", {.size = 11.5f}).clicked && can_open)
                links.open_diagram(state, ui_state, *message.saved_path);
            widgets::mark(row, fmt::format("mabo_proposal_open {}", index));
        });
    });
}

void script_card(zuv_ui::Ui& ui, EditorState& state, UiState& ui_state, MaboPanel& panel,
                 const MaboMessage& message, std::size_t index) {
    const zuv_mabo::Proposal& proposal = *message.attachment;
    // "untitled" is for the label alone; save_script_proposal() receives the name as it came, even
    // when empty.
    ui.label(fmt::format("Script · {}", proposal.name.empty() ? "untitled" : proposal.name),
             {.color = look::strong()});
    markdown::code_block(ui, "x", proposal.text);
    ui.horizontal([&](zuv_ui::Ui& row) {
        if (row.button("Copy", {.size = 11.5f}).clicked) row.copy_text(proposal.text);
        widgets::mark(row, fmt::format("mabo_proposal_copy {}", index));
        row.same_line();
        if (row.button("Save as script", {.size = 11.5f}).clicked) {
            auto saved = save_script_proposal(state, proposal.name, proposal.text);
            if (saved) {
                panel.conversations[ui_state.mabo_mode].at(index).saved_path = *saved;
            } else {
                state.report_error(saved.error());
            }
        }
        widgets::mark(row, fmt::format("mabo_proposal_save {}", index));
    });
}

void sign_in_card(zuv_ui::Ui& ui, MaboPanel& panel) {
    ui.space(10);
    ui.label(panel.friendly ? "Sign in to chat with Mabo" : "Sign in to use the assistant",
             {.size = 16.0f});
    wrapped(ui, "The assistant runs on your Zuv account; each answer uses a few credits.",
            {.color = look::muted()});
    ui.space(6);
    // Without a client the button is still drawn but disabled, as begin_sign_in() would do
    // nothing.
    ui.disabled(panel.client() == nullptr, [&](zuv_ui::Ui& ui) {
        if (widgets::title_with_note(ui, "Sign in to Zuv", std::nullopt).clicked)
            panel.begin_sign_in(client_name());
        widgets::mark(ui, "mabo_sign_in");
    });
    // A failure stays on the card until begin_sign_in() clears it at the next try.
    if (!panel.notice.empty()) {
        wrapped(ui, panel.notice, {.color = alert()});
        widgets::mark(ui, "mabo_notice");
    }
}

void conversation_view(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state) {
    // Refers to an entry of the mode list. Picking another mode below changes just the id, so for
    // the rest of this call `mode` is still the one the frame began with.
    const MaboMode& mode = current_mode(ui_state);
    ui.combo("mabo_mode", mode.label(panel.friendly), [&](zuv_ui::Ui& ui) {
        for (const MaboMode& m : ui_state.mabo_modes) {
            const Vec2 at = ui.cursor();
            // The click area is claimed first and the cursor then put back, so the icon and label
            // are drawn over it and the full width of the 26 point line reacts, not just the
            // words.
            const zuv_ui::Response r =
                ui.interact(fmt::format("mabo_mode {}", m.id), {ui.available().x, 26.0f});
            ui.set_cursor(at);
            const std::optional<MaboFace> icon =
                panel.friendly
                    ? std::optional(MaboPanel::face_texture(panel.faces, ui.context(), m.mood))
                    : std::nullopt;
            ui.horizontal([&](zuv_ui::Ui& row) {
                MaboPieces::mode_row(row, icon, m, panel.friendly, m.id == mode.id);
            });
            if (r.clicked) {
                ui_state.mabo_mode = m.id;
                ui.close_popup();
            }
        }
    });
    widgets::mark(ui, "mabo_mode");
    // Keeps 84 points for the prompt and its button row. With 500 points left the chat gets 416;
    // with 120 it gets the minimum of 60 and not 36.
    const float chat_height = std::max(60.0f, ui.available().y - 84.0f);
    ui.sticky_scroll_area("mabo_chat", {0.0f, chat_height}, [&](zuv_ui::Ui& ui) {
        MaboPieces::chat_list(ui, panel, state, ui_state);
    });
    const zuv_ui::Response field =
        ui.text_edit("mabo_prompt", panel.prompt, ui.available().x,
                     panel.friendly ? "Ask Mabo…" : "Ask the assistant…");
    widgets::mark(ui, "mabo_prompt");
    // The exchange clears the flag, so the field takes the focus once on opening and does not pull
    // it back every frame.
    if (std::exchange(panel.focus_prompt, false)) ui.focus_last_item();
    // Losing the focus alone is not enough, as a click elsewhere does that too; Enter must be
    // pressed in the same frame.
    const bool enter = field.focus_lost && ui.key_pressed("Enter", false);
    bool send = false;
    bool stop = false;
    MaboPromptRow::show(ui, panel.busy(), "Send", panel.prompt, enter, send, panel.share_scene,
                        stop);
    if (stop) panel.stop();
    // A suggestion clicked in chat_list() raised the flag earlier in this frame, so its text goes
    // out now. send() makes its own checks, and when it refuses, the text stays in the prompt.
    if (send || std::exchange(panel.send_requested, false)) panel.send(state, ui_state);
}

}  // namespace

std::string credits_pill_text(std::uint64_t credits) {
    return fmt::format("{} credits", credits);
}

std::string credits_used_text(std::uint64_t used) {
    return fmt::format("{} credit{}", used, used == 1 ? "" : "s");
}

float face_bob(double t, bool busy) {
    // One full swing takes about 1.05 seconds while busy and about 4.2 seconds at rest. The sine
    // is computed in double and narrowed at the end, so a large UI time keeps its precision.
    return busy ? static_cast<float>(4.0 * std::sin(6.0 * t))
                : static_cast<float>(1.5 * std::sin(1.5 * t));
}

std::pair<float, float> face_spaces(float bob) {
    const auto to_32nd = [](float v) { return std::round(v * 32.0f) / 32.0f; };
    // A positive bob widens the space above and a negative one narrows the space below. A bob of
    // 2.5 gives 6.5 and 4, a bob of -1.5 gives 4 and 2.5. The inner cap stops the lower space at 0
    // for any bob under -4.
    return {to_32nd(4.0f + std::max(bob, 0.0f)),
            to_32nd(4.0f - std::min(std::abs(std::min(bob, 0.0f)), 4.0f))};
}

float bubble_width(float available, bool from_user) {
    // With 400 points available the user's content gets 312 and the assistant's 368. At 220 the
    // user's share would be 171.6, so the minimum of 200 applies, and this can exceed a very
    // narrow panel. The padding of the bubble is added by message_bubble().
    return std::max(available * (from_user ? 0.78f : 0.92f), 200.0f);
}

void MaboHeader::show(zuv_ui::Ui& ui, MaboPanel& panel, const EditorState& state,
                      const UiState& ui_state) {
    const MaboMode& mode = current_mode(ui_state);
    const bool signed_in = panel.sign_in_state() == MaboSignInState::signed_in;
    if (panel.friendly) {
        // The mode's own face appears once the user is signed in or a request runs; until then it
        // is "happy" whatever the mode.
        const std::string_view mood =
            panel.busy() || signed_in ? std::string_view(mode.mood) : std::string_view("happy");
        const MaboFace face = MaboPanel::face_texture(panel.faces, ui.context(), mood);
        const auto [above, below] = face_spaces(face_bob(ui.context().time(), panel.busy()));
        ui.space(above);
        // Each side is capped on its own, so a picture within 96 × 96 keeps its natural size and a
        // larger square one shrinks evenly.
        ui.image(face.texture, {std::min(face.size.x, 96.0f), std::min(face.size.y, 96.0f)});
        widgets::mark(ui, fmt::format("mabo_face {}", mood));
        ui.space(below);
        // The bob depends on the UI time alone, so without this request the face would stand still
        // whenever nothing else causes a frame.
        ui.request_repaint_after(1.0 / 30.0);
    }
    const std::string_view title = view_label(state, ViewKind::assistant);
    ui.label(title, {.size = 16.0f});
    widgets::mark(ui, fmt::format("mabo_title {}", title));
    const std::string_view subtitle = panel.busy() ? "Working…" : mode.label(panel.friendly);
    ui.label(subtitle, {.size = 11.0f, .color = look::muted()});
    widgets::mark(ui, fmt::format("mabo_subtitle {}", subtitle));
    ui.space(6);
    // Stops here for the waiting state as well as for signed out; what follows needs an account.
    if (!signed_in) return;
    // The sign-in card, which shows the notice otherwise, is not drawn once signed in, so a failed
    // account read is reported here. It disappears as soon as the account is known.
    if (!panel.account && !panel.notice.empty())
        wrapped(ui, panel.notice, {.size = 10.5f, .color = alert()});
    if (panel.account) {
        const std::string credits = credits_pill_text(panel.account->credits);
        MaboPieces::pill(ui, credits, accent());
        widgets::mark(ui, fmt::format("mabo_credits {}", credits));
        wrapped(ui, panel.account->display, {.size = 10.5f, .color = look::muted()});
    }
    ui.child("mabo_account_strip", {ui.available().x, interact_height(ui)}, false,
             [&](zuv_ui::Ui& ui) { MaboAccountMenu::show(ui, panel); });
}

void MaboSignIn::show(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state) {
    switch (panel.sign_in_state()) {
        case MaboSignInState::signed_out:
            return sign_in_card(ui, panel);
        case MaboSignInState::signed_in:
            return conversation_view(ui, panel, state, ui_state);
        // Leaves the switch for the code screen below. This state means that pending_sign_in has a
        // value, which is why the code can be read there without a test.
        case MaboSignInState::waiting:
            break;
    }
    ui.space(10);
    ui.label("Approve Zuv in your browser", {.size = 16.0f});
    ui.label("Check that the page shows this code, then click Connect:", {.color = look::muted()});
    ui.space(6);
    const Vec2 at = ui.cursor();
    // The code is drawn first, inset by 18 and 8 points, because the frame's size follows from it.
    // For a group of 120 × 32 placed from (100, 50), the group starts at (118, 58) and the frame
    // ends at (256, 98).
    ui.set_cursor({at.x + 18.0f, at.y + 8.0f});
    ui.group([&](zuv_ui::Ui& ui) { code_label(ui, panel.pending_sign_in->user_code); });
    const zuv_ui::Rect code = ui.last_rect();
    const zuv_ui::Rect frame{at, {code.max.x + 18.0f, code.max.y + 8.0f}};
    ui.stroke_rect(frame, accent(), 10.0f, 1.5f);
    // Returns to the left edge, undoing the 18 point inset, and continues below the frame.
    ui.set_cursor({at.x, frame.max.y});
    ui.space(6);
    ui.horizontal([&](zuv_ui::Ui& row) { pending_row(row, panel); });
    // The approval happens in the browser and causes no input here; regular frames let update()
    // poll for it and replace this screen.
    ui.request_repaint_after(0.1);
}

void MaboSignIn::code_label(zuv_ui::Ui& ui, std::string_view user_code) {
    ui.label(std::string(user_code), {.size = 26.0f, .color = accent()});
    widgets::mark(ui, "mabo_code");
}

void MaboSignIn::pending_row(zuv_ui::Ui& ui, MaboPanel& panel) {
    if (ui.button("Open the page again").clicked && panel.pending_sign_in)
        panel.open_address(panel.pending_sign_in->verification_url);
    widgets::mark(ui, "mabo_open_again");
    ui.same_line();
    if (ui.button("Cancel").clicked) {
        // The client is told first, then the code is dropped, which turns the state back to signed
        // out or signed in. The code label of this frame has already been drawn, so nothing reads
        // the empty value afterwards.
        if (panel.client()) panel.client()->cancel_sign_in();
        panel.pending_sign_in.reset();
    }
    widgets::mark(ui, "mabo_cancel_sign_in");
    ui.same_line();
    const float h = interact_height(ui);
    ui.spinner(h);
}

void MaboAccountMenu::show(zuv_ui::Ui& ui, MaboPanel& panel) {
    // Until the account has been read, or when it has no address, a click does nothing.
    if (ui.button("Account").clicked && panel.account && !panel.account->account_url.empty())
        panel.open_address(panel.account->account_url);
    widgets::mark(ui, "mabo_account");
    ui.same_line();
    if (ui.button("Sign out").clicked) {
        // Must come before the panel's own sign_out(), which deletes the token file and makes the
        // client forget its token.
        if (panel.client()) panel.client()->sign_out();
        panel.sign_out();
    }
    widgets::mark(ui, "mabo_sign_out");
}

void MaboPromptRow::show(zuv_ui::Ui& ui, bool busy, std::string_view label, std::string_view prompt,
                         bool enter, bool& send, bool& share, bool& stop) {
    ui.horizontal([&](zuv_ui::Ui& row) {
        if (busy) {
            // The flags are set to true but not back to false, so the caller has to pass them in
            // as false.
            if (row.button("Stop").clicked) stop = true;
            widgets::mark(row, "mabo_stop");
        } else {
            const bool clicked = widgets::title_with_note(row, label, std::nullopt).clicked;
            widgets::mark(row, "mabo_send");
            // Enter counts the same as a click, but only in this branch, so it does nothing while
            // a reply is running. A prompt of spaces is refused here as well as in send().
            if ((clicked || enter) && !zuv_base::trim(prompt).empty()) send = true;
        }
        row.same_line();
        const zuv_ui::Response check = row.checkbox("Share scene", share, {.size = 10.5f});
        widgets::mark(row, "mabo_share_scene");
        row.hover_text(check,
                       "Include the active scene, selected object\u2019s script, and recent "
                       "console errors");
    });
}

void MaboConversation::empty_hint(zuv_ui::Ui& ui, bool has_hint, std::string_view hint) {
    (void)markdown::show(ui, has_hint ? hint : "Describe what you want to build or fix.");
}

void MaboConversation::message(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state,
                               UiState& ui_state, const MaboMessage& message, bool last,
                               std::size_t index) {
    // The error replaces the whole message: text or a proposal that arrived before it is kept in
    // the conversation but not drawn.
    if (message.error) {
        wrapped(ui, prepared(message.error->message, panel.friendly), {.color = alert()});
        widgets::mark(ui, fmt::format("mabo_error {}", index));
        // The button needs a sign-in, and its click also needs the account, which holds the top-up
        // address; before the account is read the button is visible without effect.
        if (message.error->code == "out_of_credits" &&
            panel.sign_in_state() == MaboSignInState::signed_in) {
            if (ui.button(panel.friendly ? "Get more treats (credits)" : "Get more credits")
                    .clicked &&
                panel.account)
                panel.open_address(panel.account->top_up_url);
            widgets::mark(ui, "mabo_top_up");
        }
        return;
    }
    if (message.from_user) {
        // The user's own words skip prepared(), so their emoji are kept even when `friendly` is
        // off.
        wrapped(ui, emoji_for_ui_font(message.text), {.color = look::strong()});
        return;
    }
    // A reply under way is the last message of its conversation, so earlier ones are drawn as
    // finished.
    const bool streaming = panel.busy() && last;
    // As soon as the first text or a proposal arrives, the spinner gives way to render(). A reply
    // stopped before that is no longer streaming and draws an empty body.
    if (message.text.empty() && !message.attachment && streaming) {
        MaboPieces::working_row(ui, panel.friendly);
        return;
    }
    render(ui, panel, state, ui_state, message, streaming, index);
    if (message.credits_used && *message.credits_used > 0) {
        const std::string used = credits_used_text(*message.credits_used);
        ui.label(used, {.size = 10.0f, .color = look::muted()});
        widgets::mark(ui, fmt::format("mabo_credits_used {}", used));
    }
}

void MaboConversation::render(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state,
                              UiState& ui_state, const MaboMessage& message, bool streaming,
                              std::size_t index) {
    if (!message.text.empty()) {
        // A link handed back by the Markdown view goes through open_address, like the addresses
        // from the service.
        if (auto link = markdown::show(ui, prepared(message.text, panel.friendly)))
            panel.open_address(*link);
    }
    if (!message.attachment) return;
    // Any kind other than "script" is treated as a Diagram. A script card waits for the end of the
    // reply and shows nothing in its place, while a Diagram has a progress row.
    if (message.attachment->kind == "script") {
        if (!streaming) script_card(ui, state, ui_state, panel, message, index);
        return;
    }
    DiagramProposal::show(ui, panel, state, ui_state, streaming, panel.friendly, message, index);
}

void MaboPieces::working_row(zuv_ui::Ui& ui, bool friendly) {
    ui.horizontal([&](zuv_ui::Ui& row) {
        row.spinner(interact_height(row));
        row.same_line();
        row.label(friendly ? "Mabo is thinking…" : "Generating response…",
                  {.color = look::muted()});
        widgets::mark(row, "mabo_working");
    });
}

void MaboPieces::mode_row(zuv_ui::Ui& ui, const std::optional<MaboFace>& icon, const MaboMode& mode,
                          bool friendly, bool current) {
    if (icon) {
        ui.image(icon->texture, {22.0f, 22.0f});
        ui.same_line();
    }
    const Color32 colour = current ? look::strong() : normal_text();
    ui.label(mode.label(friendly), {.size = 12.5f, .color = colour});
}

void MaboPieces::avatar_row(zuv_ui::Ui& ui, const std::optional<MaboFace>& avatar,
                            const std::function<void(zuv_ui::Ui&)>& card) {
    ui.horizontal([&](zuv_ui::Ui& row) {
        if (avatar) {
            row.image(avatar->texture, {40.0f, 40.0f});
            row.same_line();
        }
        row.with_id("mabo_avatar_card", [&](zuv_ui::Ui& inner) { inner.group(card); });
    });
}

void MaboPieces::suggestions(zuv_ui::Ui& ui, std::span<const std::string_view> texts,
                             std::string& prompt, bool& send_requested, bool friendly) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string text = prepared(texts[i], friendly);
        if (ui.button(fmt::format("\u201c{}\u201d", text), {.size = 11.5f}).clicked) {
            // The prompt takes the text as the button shows it, without the quotes. With
            // `friendly` off the emoji has already been removed, so it is not sent either.
            prompt = text;
            send_requested = true;
        }
        widgets::mark(ui, fmt::format("mabo_suggestion {}", i));
    }
}

void MaboPieces::message_bubble(zuv_ui::Ui& ui, std::string_view key, bool from_user,
                                const std::optional<MaboFace>& picture,
                                const std::function<void(zuv_ui::Ui&)>& content) {
    if (!from_user && picture) {
        const Vec2 at = ui.cursor();
        const Vec2 size{std::min(picture->size.x, 32.0f), std::min(picture->size.y, 32.0f)};
        // The tinted frame is 4 points larger than the picture, and the picture is set 2 points
        // in, which leaves an even border: a 32 × 32 face sits in a 36 × 36 frame.
        ui.fill_rect(zuv_ui::Rect::from_min_size(at, {size.x + 4.0f, size.y + 4.0f}),
                     fade(accent(), 0.14f), 10.0f);
        ui.set_cursor({at.x + 2.0f, at.y + 2.0f});
        ui.image(picture->texture, size);
        widgets::mark(ui, fmt::format("mabo_bubble_picture {}", key));
        ui.set_cursor({at.x, at.y + size.y + 4.0f});
        ui.space(4);
    }
    const float width = bubble_width(ui.available().x, from_user);
    // The frame goes under the body, so it takes the height the body had
    // last frame.
    const float* last = ui.context().find_memory<float>(zuv_ui::child_id("mabo_bubble", key));
    const float height = last && *last > 0 ? *last : 20.0f;
    Vec2 at = ui.cursor();
    // Moves the user's bubble to the right edge. With 400 points available the content is 312 wide
    // and the bubble 344, so it shifts by 56; a bubble wider than the panel stays at the left.
    if (from_user) at.x += std::max(0.0f, ui.available().x - (width + 32.0f));
    const zuv_ui::Rect outer = zuv_ui::Rect::from_min_size(at, {width + 32.0f, height + 20.0f});
    // The one small corner points to the speaker's side: bottom-right for the user, bottom-left
    // for the assistant. The order is the one rounded_outline() expects.
    const std::array<float, 4> radii =
        from_user ? std::array{18.0f, 18.0f, 18.0f, 6.0f} : std::array{18.0f, 18.0f, 6.0f, 18.0f};
    const zuv_ui::Rect dropped{{outer.min.x, outer.min.y + 2.0f},
                               {outer.max.x, outer.max.y + 2.0f}};
    // The shadow is the same outline 2 points lower and has to be drawn before the bubble, which
    // then lies on top of it.
    ui.fill_polygon(rounded_outline(dropped, radii), shadow());
    const std::vector<Vec2> outline = rounded_outline(outer, radii);
    ui.fill_polygon(outline, from_user ? fade(accent(), 0.22f) : bubble_fill());
    ui.polyline(outline, from_user ? fade(accent(), 0.35f) : fade(bubble_border(), 0.70f), 1.0f,
                true);
    // The inset of 16 and 10 points is half of the 32 and 20 added to `outer`, so the body is
    // centred in its frame.
    ui.set_cursor({at.x + 16.0f, at.y + 10.0f});
    BubbleBody::show(ui, key, width, content);
    widgets::mark(ui, fmt::format("mabo_bubble {}", key));
    // The next item starts below the frame as drawn, whose height is that of the last frame, and
    // not below the body's new height.
    ui.set_cursor({at.x, outer.max.y});
}

void MaboPieces::chat_list(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state,
                           UiState& ui_state) {
    // A copy, because buttons inside the messages write to panel.conversations while the loop
    // still holds references to the messages it draws.
    const std::vector<MaboMessage> list = panel.messages(ui_state);
    const std::string& key = ui_state.mabo_mode;
    const MaboMode& mode = current_mode(ui_state);
    const std::optional<MaboFace> face =
        panel.friendly
            ? std::optional(MaboPanel::face_texture(panel.faces, ui.context(), mode.mood))
            : std::nullopt;
    if (list.empty()) {
        ui.with_id("mabo_empty", [&](zuv_ui::Ui& ui) {
            const std::optional<std::string_view> hint = mode_hint(mode.id);
            MaboConversation::empty_hint(ui, hint.has_value(), hint.value_or(""));
        });
        ui.space(10);
        avatar_row(ui, face, [&](zuv_ui::Ui& card) {
            card.label(panel.friendly ? "Woof! I'm Mabo. What shall we make?"
                                      : "Ask about your game, or try one of these:",
                       {.color = look::strong()});
            const std::vector<std::string_view> texts = mode_suggestions(mode.id);
            // A click only fills the prompt and raises the flag here; conversation_view() does the
            // sending after the list is drawn.
            suggestions(card, texts, panel.prompt, panel.send_requested, panel.friendly);
        });
        widgets::mark(ui, "mabo_chat_intro");
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MaboMessage& message = list[i];
        // The index keeps apart widgets that repeat from message to message, such as the "Copy"
        // buttons.
        ui.with_id(i, [&](zuv_ui::Ui& ui) {
            // The key joins mode and index, as in "sniff 0", so the remembered heights of two
            // conversations do not mix.
            message_bubble(ui, fmt::format("{} {}", key, i), message.from_user, face,
                           [&](zuv_ui::Ui& body) {
                               MaboConversation::message(body, panel, state, ui_state, message,
                                                         i + 1 == list.size(), i);
                           });
        });
        ui.space(10);
    }
}

void MaboPieces::pill(zuv_ui::Ui& ui, std::string_view text, Color32 colour) {
    const zuv_ui::TextStyle style{.size = 11.0f, .color = colour};
    const Vec2 size = ui.measure(text, style);
    const Vec2 at = ui.cursor();
    const zuv_ui::Rect rect = zuv_ui::Rect::from_min_size(at, {size.x + 16.0f, size.y + 6.0f});
    // A radius of half the height rounds both ends fully: text of 50 × 14 gives a pill of 66 × 20
    // with radius 10.
    ui.fill_rect(rect, fade(colour, 0.14f), rect.height() * 0.5f);
    ui.label_in({rect.width(), rect.height()}, text, style);
}

void DiagramProposal::show(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state,
                           bool generating, bool with_face, const MaboMessage& message,
                           std::size_t index) {
    // Unfinished text is not read at all, so a half-received Diagram does not appear as invalid.
    if (generating) return generating_row(ui, panel.friendly);
    // Stands in when the world holds no GameData. It is static, so the context can refer to it
    // without depending on a temporary.
    static const zuv_gamedata::GameData no_tables;
    const auto tables = state.app.world.get_resource<zuv_gamedata::GameData>();
    const MaboContext context{tables ? *tables : no_tables};
    const std::string& raw = message.attachment->text;
    // The text is read anew each time the card is drawn, so the verdict follows the current
    // tables. A refusal shows a general sentence, with the reader's own message in the hover text.
    const auto read = read_proposal(raw, context);
    if (!read) {
        ui.label("Diagram", {.color = look::strong()});
        const zuv_ui::Response warning =
            wrapped(ui,
                    with_face ? "Mabo's Diagram needs fixing. Ask him to try again."
                              : "The generated diagram is invalid. Try again.",
                    {.size = 12.0f, .color = warning_text()});
        ui.hover_text(warning, read.error());
        widgets::mark(ui, fmt::format("mabo_proposal_invalid {}", with_face ? "face" : "plain"));
        DiagramCopy::show(ui, raw, fmt::format("mabo_proposal_copy {}", index));
        return;
    }
    const std::string title = fmt::format("Diagram · {} nodes", read->nodes.size());
    ui.label(title, {.color = look::strong()});
    widgets::mark(ui, fmt::format("mabo_proposal_title {}", title));
    std::string summary;
    for (const std::string& line : proposal_summary(*read, context)) {
        // The separator goes in front of every part but the first, so three parts give two arrows
        // and none at the ends.
        if (!summary.empty()) summary += "  →  ";
        summary += line;
    }
    wrapped(ui, summary, {.size = 12.0f, .color = normal_text()});
    widgets::mark(ui, fmt::format("mabo_proposal_summary {}", summary));
    ui.space(4);
    // The buttons work on the proposal's raw text, not on the Diagram read above; the reading
    // decides only whether they are offered.
    action_row(ui, panel, state, ui_state, panel.links(), message, index);
}

void DiagramProposal::generating_row(zuv_ui::Ui& ui, bool friendly) {
    ui.horizontal([&](zuv_ui::Ui& row) { DiagramProgress::show(row, friendly ? 1 : 0); });
}

void ChatImage::show(zuv_ui::Ui& ui, const MaboFace& picture) {
    ui.image(picture.texture, picture.size);
}

void DiagramProgress::show(zuv_ui::Ui& ui, std::uint64_t style) {
    ui.spinner(interact_height(ui));
    ui.same_line();
    const std::string_view text =
        style == 0 ? "Generating diagram…" : "Mabo is digging up a Diagram…";
    ui.label(text, {.color = look::strong()});
    widgets::mark(ui, fmt::format("mabo_generating {}", text));
}

void DiagramCopy::show(zuv_ui::Ui& ui, std::string_view json, std::string_view mark) {
    const zuv_ui::Response copy = ui.button("Copy", {.size = 11.5f});
    widgets::mark(ui, mark);
    ui.hover_text(copy, "Copy the Diagram (.zdiagram JSON)");
    if (copy.clicked) ui.copy_text(json);
}

void BubbleBody::show(zuv_ui::Ui& ui, std::string_view key, float width,
                      const std::function<void(zuv_ui::Ui&)>& content) {
    // The frame around the body is drawn before it, so the body keeps the
    // height it had last frame; a change is drawn again at once.
    float& height = ui.context().memory<float>(zuv_ui::child_id("mabo_bubble", key));
    // A key without a remembered height starts at 20, the value message_bubble() assumed when it
    // drew the frame for this same frame.
    if (height <= 0) height = 20.0f;
    // Starts at the current height, so if the body is not run the comparison below finds no
    // change.
    float measured = height;
    ui.child(fmt::format("mabo_bubble_body {}", key), {width, height}, false,
             [&](zuv_ui::Ui& body) {
                 body.group(content);
                 // The child has a fixed height, but the group inside takes the height its content
                 // needs; that is the value wanted for the next frame.
                 measured = body.last_rect().height();
             });
    // Differences up to half a point are ignored, so rounding cannot cause endless repaints. If 20
    // was remembered and 58 is measured, 58 is stored and the next frame draws the bubble 78 high,
    // padding included.
    if (measured > 0 && std::abs(measured - height) > 0.5f) {
        height = measured;
        ui.request_repaint_after(0.0);
    }
}

}  // namespace zuv_editor
