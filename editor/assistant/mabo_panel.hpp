#pragma once
// The assistant panel ("mabo"): the header with the assistant's face, mode
// and credits; the sign-in card, the device-code screen or the
// conversation by the sign-in state; the chat list of message bubbles with
// their Diagram and script proposals; and the prompt with its send/stop
// row and "Share scene".
//
// The client belongs to the program (one per editor) and may be absent;
// the panel only borrows it. update() takes the client's reports every
// frame, whether the panel is shown or not, so a sign-in started from the
// Circuit Manager finishes too. Main thread only.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zuv_editor_assistant/mabo_proposal.hpp"
#include "zuv_editor_core/state.hpp"
#include "zuv_editor_ui/area_links.hpp"
#include "zuv_editor_ui/panel.hpp"
#include "zuv_editor_ui/ui_state.hpp"
#include "zuv_mabo/client.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor {

struct MaboError {
    std::string code;  // the service's code ("out_of_credits"), empty when none
    std::string message;
};

// One message of a conversation.
struct MaboMessage {
    std::string text;
    bool from_user = false;
    std::optional<MaboError> error{};
    std::optional<std::uint64_t> credits_used{};
    // What the assistant proposed with it, and where the user saved it.
    std::optional<zuv_mabo::Proposal> attachment{};
    std::optional<std::string> saved_path{};
};

enum class MaboSignInState : std::uint8_t { signed_out, waiting, signed_in };

// A face picture as the UI draws it.
struct MaboFace {
    zuv_ui::TextureRef texture{};
    zuv_ui::Vec2 size{};
};
// The face pictures made so far, by mood word; at most the six moods.
using MaboFaceCache = std::map<std::string, MaboFace, std::less<>>;

// The six mood words the faces are drawn for.
inline constexpr std::array<std::string_view, 6> kMaboMoods{"happy", "sit",   "zoomies",
                                                            "dig",   "sniff", "fetch"};

class MaboPanel final : public Panel {
  public:
    // `client` may be null (no assistant service); `links` outlives the panel.
    MaboPanel(zuv_mabo::MaboClient* client, const AreaLinks& links);

    std::string_view title() const override { return "Mabo"; }
    std::string_view id() const override { return "mabo"; }
    void draw(EditorState& state, UiState& ui_state, zuv_ui::Ui& ui) override;

    // Takes the client's reports and acts on a pending open-and-send; every
    // frame, before the UI pass.
    void update(EditorState& state, UiState& ui_state);

    // Stores the mode and the prompt as the pending request and raises the
    // open-and-send flag: the panel opens in that mode with the prompt and
    // sends it as soon as it is signed in and idle.
    void open_with(std::string_view mode, std::string_view prompt);
    // Starts the device-code sign-in; without a client, nothing.
    void begin_sign_in(std::string_view client_name);
    // Forgets the account on this machine: deletes the saved token (a
    // failure is ignored), leaves the client without a token, forgets the
    // account details and any pending sign-in, and drops the request in
    // progress. The service is not told (the account menu does that).
    void sign_out();
    // Sends the prompt in the current mode, with the scene when "Share
    // scene" is on; nothing while busy, signed out or with a blank prompt.
    void send(EditorState& state, UiState& ui_state);
    // Stops the running request: its answer is no longer awaited and what
    // came of it stays.
    void stop();

    MaboSignInState sign_in_state() const;
    bool busy() const { return request_.has_value(); }
    zuv_mabo::MaboClient* client() const { return client_; }
    const AreaLinks& links() const { return links_; }
    // The conversation of the current mode.
    const std::vector<MaboMessage>& messages(const UiState& ui_state) const;

    // The face texture of the mood; a word outside kMaboMoods is "happy".
    // Each picture is decoded and registered ("mabo_{mood}") once.
    static MaboFace face_texture(MaboFaceCache& cache, zuv_ui::Context& context,
                                 std::string_view mood);

    // ---- state the pieces read and change --------------------------------
    bool friendly = true;  // follows the project's `[mabo] friendly`
    std::optional<zuv_mabo::Account> account;
    std::optional<zuv_mabo::DeviceCode> pending_sign_in;
    std::string notice;  // the last sign-in or account failure, shown on the card
    // The conversations, by the id of their mode.
    std::map<std::string, std::vector<MaboMessage>, std::less<>> conversations;
    std::string prompt;
    bool share_scene = false;
    bool send_requested = false;
    bool focus_prompt = false;  // the view was just opened
    MaboFaceCache faces;
    // Opens a web address from the service in the system browser; anything
    // else, and a failure, is ignored. Tests put their own here.
    std::function<void(std::string_view)> open_address;

  private:
    struct Request {
        std::uint64_t id = 0;
        std::string key;  // the conversation it answers
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    struct OpenRequest {
        std::string mode;
        std::string prompt;
    };
    void act_on(const zuv_mabo::Event& event);
    MaboMessage* answering();

    zuv_mabo::MaboClient* client_;
    const AreaLinks& links_;
    std::optional<Request> request_;
    std::optional<OpenRequest> open_request_;
    bool account_asked_ = false;
    bool raise_ = false;  // an open request not yet shown
};

// ---- the pieces, each drawn once per frame inside its owner's layout ------

// "{} credits"; "{} credit{}" ("1 credit", "3 credits").
std::string credits_pill_text(std::uint64_t credits);
std::string credits_used_text(std::uint64_t used);
// The face's bob at UI time `t`: 4 sin(6t) while busy, else 1.5 sin(1.5t);
// and the spaces above and below the picture it gives, to 1/32 point.
float face_bob(double t, bool busy);
std::pair<float, float> face_spaces(float bob);
// The width the message's content is given: ×0.78 of the available width
// for the user's, ×0.92 for the assistant's, at least 200 points.
float bubble_width(float available, bool from_user);

struct MaboHeader {
    // The face (friendly only), the title, the subtitle, the credits pill,
    // the account's text and the account menu.
    static void show(zuv_ui::Ui& ui, MaboPanel& panel, const EditorState& state,
                     const UiState& ui_state);
};

struct MaboSignIn {
    // The sign-in card, the device-code screen or the conversation.
    static void show(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state);
    // The user code at 26 points in the accent colour, marked "mabo_code".
    static void code_label(zuv_ui::Ui& ui, std::string_view user_code);
    // "Open the page again", "Cancel" and a spinner.
    static void pending_row(zuv_ui::Ui& ui, MaboPanel& panel);
};

struct MaboAccountMenu {
    // "Account" and "Sign out".
    static void show(zuv_ui::Ui& ui, MaboPanel& panel);
};

struct MaboPromptRow {
    // "Stop" while busy, else the send button; then "Share scene". Sets
    // `send` when a non-blank prompt is to be sent (a click, or `enter`).
    static void show(zuv_ui::Ui& ui, bool busy, std::string_view label, std::string_view prompt,
                     bool enter, bool& send, bool& share, bool& stop);
};

struct MaboConversation {
    // The mode's hint when `has_hint`, else "Describe what you want to build
    // or fix.", as Markdown.
    static void empty_hint(zuv_ui::Ui& ui, bool has_hint, std::string_view hint);
    // One message: its error (with the top-up button), the user's text, or
    // the assistant's reply through the message renderer.
    static void message(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state,
                        const MaboMessage& message, bool last, std::size_t index);
    // The assistant's message body: its Markdown, then its proposal.
    static void render(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state,
                       const MaboMessage& message, bool streaming, std::size_t index);
};

struct MaboPieces {
    // A spinner and "Mabo is thinking…" / "Generating response…".
    static void working_row(zuv_ui::Ui& ui, bool friendly);
    // The mode picker's line: the icon at 22 × 22 when there is one, then
    // the label at 12.5 points, strong when it is the mode in use.
    static void mode_row(zuv_ui::Ui& ui, const std::optional<MaboFace>& icon, const MaboMode& mode,
                         bool friendly, bool current);
    // The avatar at 40 × 40 when there is one, then `card` beside it.
    static void avatar_row(zuv_ui::Ui& ui, const std::optional<MaboFace>& avatar,
                           const std::function<void(zuv_ui::Ui&)>& card);
    // The suggested prompts as "“{}”" buttons; a click replaces the prompt
    // and asks for a send.
    static void suggestions(zuv_ui::Ui& ui, std::span<const std::string_view> texts,
                            std::string& prompt, bool& send_requested, bool friendly);
    // The message bubble around `content`, with the picture framed above
    // the assistant's messages. `key` tells the bubbles apart.
    static void message_bubble(zuv_ui::Ui& ui, std::string_view key, bool from_user,
                               const std::optional<MaboFace>& picture,
                               const std::function<void(zuv_ui::Ui&)>& content);
    // The conversation of the current mode, or its empty view.
    static void chat_list(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state);
    // The small pill with `text`.
    static void pill(zuv_ui::Ui& ui, std::string_view text, zuv_ui::Color32 colour);
};

// A picture shown with a message, at its natural size: its pixels as points,
// however wide; the frame around it never scales it.
struct ChatImage {
    static void show(zuv_ui::Ui& ui, const MaboFace& picture);
};
// The body of a bubble: `content` in an area at most `width` wide, as high
// as it was last frame (`key` tells the bodies apart).
struct BubbleBody {
    static void show(zuv_ui::Ui& ui, std::string_view key, float width,
                     const std::function<void(zuv_ui::Ui&)>& content);
};
// A spinner and "Generating diagram…" (style 0) or "Mabo is digging up a
// Diagram…" (any other style).
struct DiagramProgress {
    static void show(zuv_ui::Ui& ui, std::uint64_t style);
};
// The small "Copy" under a proposal, marked `mark`: the Diagram JSON to the
// clipboard, whether or not the Diagram can be used.
struct DiagramCopy {
    static void show(zuv_ui::Ui& ui, std::string_view json, std::string_view mark);
};

struct DiagramProposal {
    // The generating row while streaming, else the card of the read proposal
    // (title, summary and actions) or its refusal with "Copy".
    static void show(zuv_ui::Ui& ui, MaboPanel& panel, EditorState& state, UiState& ui_state,
                     bool generating, bool with_face, const MaboMessage& message,
                     std::size_t index);
    // A spinner and "Generating diagram…" / "Mabo is digging up a Diagram…".
    static void generating_row(zuv_ui::Ui& ui, bool friendly);
};

}  // namespace zuv_editor
