/*
 * Turns the client's polled events into panel state and the user's actions into client calls; the
 * drawing itself is left to the header and sign-in pieces. Every update() applies the events
 * first, then asks for the account if that is still due, then tries the request stored by
 * open_with(). send() appends the user's message and an empty reply to the mode's conversation,
 * and later chat events fill that reply through answering(). Being busy means that request_ holds
 * a value, so stop(), sign_out() and ChatDone end it by clearing that field.
 */
#include "zuv_editor_assistant/mabo_panel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "zuv_base/fatal.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_assistant/mabo_context.hpp"
#include "zuv_editor_platform/shell.hpp"
#include "zuv_editor_ui/cards.hpp"
#include "zuv_editor_ui/look.hpp"
#include "zuv_gamedata/tables.hpp"
#include "zuv_mabo/token.hpp"
#include "zuv_resource/image.hpp"

namespace zuv_editor {
namespace face_data {
// Each size is a symbol of its own because sizeof cannot measure an array declared without a
// bound.
extern const std::uint8_t happy_png[];
extern const std::size_t happy_png_size;
extern const std::uint8_t sit_png[];
extern const std::size_t sit_png_size;
extern const std::uint8_t zoomies_png[];
extern const std::size_t zoomies_png_size;
extern const std::uint8_t dig_png[];
extern const std::size_t dig_png_size;
extern const std::uint8_t sniff_png[];
extern const std::size_t sniff_png_size;
extern const std::uint8_t fetch_png[];
extern const std::size_t fetch_png_size;
}  // namespace face_data

namespace {

std::span<const std::uint8_t> face_png(std::string_view mood) {
    using namespace face_data;
    if (mood == "sit") return {sit_png, sit_png_size};
    if (mood == "zoomies") return {zoomies_png, zoomies_png_size};
    if (mood == "dig") return {dig_png, dig_png_size};
    if (mood == "sniff") return {sniff_png, sniff_png_size};
    if (mood == "fetch") return {fetch_png, fetch_png_size};
    return {happy_png, happy_png_size};
}

}  // namespace

MaboPanel::MaboPanel(zuv_mabo::MaboClient* client, const AreaLinks& links)
    : open_address([](std::string_view address) { (void)open_web_address(address); }),
      client_(client),
      links_(links) {}

MaboSignInState MaboPanel::sign_in_state() const {
    // A pending code wins over the client's own state, so the code screen stays until an event or
    // Cancel clears it.
    if (pending_sign_in) return MaboSignInState::waiting;
    if (client_ && client_->signed_in()) return MaboSignInState::signed_in;
    return MaboSignInState::signed_out;
}

const std::vector<MaboMessage>& MaboPanel::messages(const UiState& ui_state) const {
    // Gives the returned reference something lasting to point at when the mode has no
    // conversation; looking does not create an entry, while send() does.
    static const std::vector<MaboMessage> none;
    const auto it = conversations.find(ui_state.mabo_mode);
    return it == conversations.end() ? none : it->second;
}

void MaboPanel::open_with(std::string_view mode, std::string_view text) {
    open_request_ = OpenRequest{std::string(mode), std::string(text)};
    raise_ = true;
}

void MaboPanel::begin_sign_in(std::string_view client_name) {
    if (!client_) return;
    notice.clear();
    client_->begin_sign_in(client_name);
}

void MaboPanel::sign_out() {
    if (client_) {
        if (const auto& file = client_->token_file()) (void)zuv_mabo::forget_token(*file);
        client_->forget_token();
    }
    account.reset();
    pending_sign_in.reset();
    // Lets update() fetch the account again after the next sign-in. The conversations are kept.
    account_asked_ = false;
    stop();
}

void MaboPanel::stop() {
    // The flag is set before the reset, which drops the panel's handle to it.
    if (request_) request_->cancel->store(true);
    request_.reset();
}

void MaboPanel::send(EditorState& state, UiState& ui_state) {
    const std::string text(zuv_base::trim(prompt));
    if (text.empty() || busy() || sign_in_state() != MaboSignInState::signed_in) return;
    std::vector<MaboMessage>& list = conversations[ui_state.mabo_mode];
    zuv_mabo::ChatRequest request{.mode = ui_state.mabo_mode};
    for (const MaboMessage& m : list) {
        // Failed replies, even with partial text, and replies stopped before any text are left out
        // of the history; the questions before them stay in.
        if (m.error || m.text.empty()) continue;
        request.messages.push_back(
            {m.from_user ? zuv_mabo::Role::user : zuv_mabo::Role::assistant, m.text});
    }
    // The new text is added by hand because the list gets it only after the history is copied. A
    // first question sends one message and leaves two in the list.
    request.messages.push_back({zuv_mabo::Role::user, text});
    if (share_scene) request.context = scene_context(state);
    list.push_back(MaboMessage{.text = text, .from_user = true});
    // The empty reply that answering() returns; without it the streamed text would be added to the
    // user's own message.
    list.push_back(MaboMessage{});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t id = client_->chat(request, cancel);
    // The mode is stored with the id, so the answer still reaches its own conversation when the
    // user switches modes meanwhile.
    request_ = Request{id, ui_state.mabo_mode, std::move(cancel)};
    prompt.clear();
}

MaboMessage* MaboPanel::answering() {
    if (!request_) return nullptr;
    auto it = conversations.find(request_->key);
    if (it == conversations.end() || it->second.empty()) return nullptr;
    // The last message is the reply because send() refuses to append while a request runs.
    return &it->second.back();
}

void MaboPanel::act_on(const zuv_mabo::Event& event) {
    // Events of a stopped or replaced chat fail this test and change nothing.
    const auto mine = [&](std::uint64_t chat) { return request_ && request_->id == chat; };
    std::visit(
        [&]<typename E>(const E& e) {
            if constexpr (std::is_same_v<E, zuv_mabo::SignInCode>) {
                pending_sign_in = e.code;
                open_address(e.code.verification_url);
            } else if constexpr (std::is_same_v<E, zuv_mabo::SignedIn>) {
                pending_sign_in.reset();
                account_asked_ = false;
            } else if constexpr (std::is_same_v<E, zuv_mabo::SignInFailed>) {
                pending_sign_in.reset();
                notice = e.message;
            } else if constexpr (std::is_same_v<E, zuv_mabo::AccountRead>) {
                account = e.account;
            } else if constexpr (std::is_same_v<E, zuv_mabo::AccountFailed>) {
                notice = e.message;
            } else if constexpr (std::is_same_v<E, zuv_mabo::ChatText>) {
                if (MaboMessage* m = mine(e.chat) ? answering() : nullptr) m->text += e.text;
            } else if constexpr (std::is_same_v<E, zuv_mabo::ChatProposal>) {
                if (MaboMessage* m = mine(e.chat) ? answering() : nullptr)
                    m->attachment = e.proposal;
            } else if constexpr (std::is_same_v<E, zuv_mabo::ChatError>) {
                if (MaboMessage* m = mine(e.chat) ? answering() : nullptr)
                    m->error = MaboError{e.code, e.message};
            } else if constexpr (std::is_same_v<E, zuv_mabo::ChatCredits>) {
                if (MaboMessage* m = mine(e.chat) ? answering() : nullptr) m->credits_used = e.used;
                // The new balance is taken over only once the account has been read; before that
                // there is nothing to update.
                if (mine(e.chat) && account && e.balance) account->credits = *e.balance;
            } else if constexpr (std::is_same_v<E, zuv_mabo::ChatDone>) {
                if (mine(e.chat)) request_.reset();
            }
        },
        event);
}

void MaboPanel::update(EditorState& state, UiState& ui_state) {
    friendly = !state.project || state.project->config.mabo.friendly;
    if (client_) {
        for (const zuv_mabo::Event& event : client_->poll()) act_on(event);
    }
    if (client_ && client_->signed_in() && !account_asked_) {
        // Set before the call, so a failed fetch is not repeated every frame; SignedIn and
        // sign_out() clear it.
        account_asked_ = true;
        client_->fetch_account();
    }
    if (open_request_) {
        // Shown once in the prompt field, where it waits for the sign-in.
        if (std::exchange(raise_, false)) {
            ui_state.mabo_mode = open_request_->mode;
            state.mabo_panel = true;
            prompt = open_request_->prompt;
        }
        if (sign_in_state() == MaboSignInState::signed_in && !busy()) {
            // Set again because the field may have been edited during the wait, and send() takes
            // its text from the prompt. The copy must come before the reset.
            prompt = open_request_->prompt;
            open_request_.reset();
            send(state, ui_state);
        }
    }
}

void MaboPanel::draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) {
    friendly = !state.project || state.project->config.mabo.friendly;
    if (std::exchange(ui_state.mabo_opened, false)) focus_prompt = true;
    assistant_body_layout(
        ui, ui.available().y, [&](zuv_ui::Ui& ui) { MaboHeader::show(ui, *this, state, ui_state); },
        [&](zuv_ui::Ui& ui) { MaboSignIn::show(ui, *this, state, ui_state); });
    // The reply streams in between frames.
    if (busy()) ui.request_repaint_after(0.05);
}

MaboFace MaboPanel::face_texture(MaboFaceCache& cache, zuv_ui::Context& context,
                                 std::string_view mood) {
    // Done before the lookup, so unknown words share the "happy" entry and the cache stays at six
    // pictures.
    if (std::ranges::find(kMaboMoods, mood) == kMaboMoods.end()) mood = "happy";
    if (auto it = cache.find(mood); it != cache.end()) return it->second;
    auto image = zuv_resource::decode_image(face_png(mood), "png");
    // The bytes are built into the program, so a failed decode is treated as fatal and not as a
    // missing picture.
    if (!image) zuv_base::fatal("bundled Mabo face");
    const MaboFace face{context.register_texture(fmt::format("mabo_{}", mood), image->width,
                                                 image->height, std::move(image->pixels)),
                        {static_cast<float>(image->width), static_cast<float>(image->height)}};
    cache.emplace(std::string(mood), face);
    return face;
}

}  // namespace zuv_editor
