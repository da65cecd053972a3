#pragma once
// The assistant's client: the account service's device-code sign-in, the
// account, streamed chat and sign-out, over the one HTTP client. Every
// call runs on a worker thread of its own and reports over the client's
// channel; the owner (the editor's program, one client per editor) takes
// the reports on its main thread with poll().
//
// The wire protocol, ours. Every address is under the service address:
// $ZUV_MABO_API when set, else the build's default. Bodies are JSON; a
// signed-in request carries "Authorization: Bearer <token>" and nothing
// else carries the token.
//
//   POST /device/code   {"client_name"}
//        answers OK with {"device_code", "user_code", "verification_url",
//                         "interval" (seconds, default 5), "expires_in" (seconds)}
//   POST /device/token  {"device_code"}
//        answers Accepted (202) until the user approves, then OK with {"token"}
//   GET  /account
//        answers OK with {"credits", "display", "top_up_url", "account_url"}
//   POST /chat          {"mode", "messages": [{"role": "user"|"assistant",
//                        "text"}], "context" (optional)}
//        answers OK, then one JSON event per line, in order:
//          {"type": "text", "text"}                   more of the reply
//          {"type": "proposal", "kind": "diagram"|"script", "name", "text"}
//          {"type": "error", "code", "message"}
//          {"type": "credits", "used", "balance" (optional)}
//          {"type": "done"}
//   POST /sign_out
//
// A failure status answers {"error": {"code", "message"}} when the service
// can say more.
//
// Main thread only, but for the workers it starts; destroying the client
// cancels them and waits for them (at most about 100 ms each).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "zuv_base/channel.hpp"
#include "zuv_json/value.hpp"

namespace zuv_mabo {

// The service address: $ZUV_MABO_API when set and not empty, else the
// build's default; without a trailing "/".
std::string service_address();

// The failure text when a request got no reply at all, the words the
// editor's other online features use.
inline constexpr std::string_view kNoConnection =
    "Zuv couldn't connect. Check your internet connection and try again.";

// A device sign-in waiting for the user to approve it in the browser.
struct DeviceCode {
    std::string user_code{};
    std::string verification_url{};
};

struct Account {
    std::uint64_t credits = 0;
    std::string display{};
    std::string top_up_url{};
    std::string account_url{};
};

enum class Role : std::uint8_t { user, assistant };
struct ChatTurn {
    Role role = Role::user;
    std::string text{};
};
struct ChatRequest {
    std::string mode{};
    std::vector<ChatTurn> messages{};
    std::optional<zuv_json::Value> context{};
};
// The body POST /chat sends.
std::string chat_body(const ChatRequest& request);

// Something the assistant proposed: a Diagram (.zdiagram JSON) or a
// script's text, with the name the service gave it (never trusted as a
// path).
struct Proposal {
    std::string kind{};
    std::string name{};
    std::string text{};
};

// What the workers report.
struct SignInCode {
    DeviceCode code{};
};
// The token was saved and is the client's now.
struct SignedIn {};
struct SignInFailed {
    std::string message{};
};
struct AccountRead {
    Account account{};
};
struct AccountFailed {
    std::string message{};
};
struct ChatText {
    std::uint64_t chat = 0;
    std::string text{};
};
struct ChatProposal {
    std::uint64_t chat = 0;
    Proposal proposal{};
};
struct ChatError {
    std::uint64_t chat = 0;
    std::string code{};  // empty when the service gave none
    std::string message{};
};
struct ChatCredits {
    std::uint64_t chat = 0;
    std::uint64_t used = 0;
    std::optional<std::uint64_t> balance{};
};
// The chat ended, however it ended (also after an error or a cancel).
struct ChatDone {
    std::uint64_t chat = 0;
};
using Event = std::variant<SignInCode, SignedIn, SignInFailed, AccountRead, AccountFailed, ChatText,
                           ChatProposal, ChatError, ChatCredits, ChatDone>;

class MaboClient {
  public:
    // `token_file` is where a sign-in saves its token; none keeps it for
    // this run only.
    MaboClient(std::string address, std::optional<std::string> token,
               std::optional<std::filesystem::path> token_file);
    ~MaboClient();
    MaboClient(const MaboClient&) = delete;
    MaboClient& operator=(const MaboClient&) = delete;

    const std::string& address() const { return address_; }
    const std::optional<std::filesystem::path>& token_file() const { return token_file_; }
    bool signed_in() const { return token_.has_value(); }

    // Starts the device-code sign-in; `client_name` is what the approval
    // page shows. Its code comes as SignInCode, then SignedIn or
    // SignInFailed. A sign-in already running is cancelled first.
    void begin_sign_in(std::string_view client_name);
    // Stops polling for the approval; nothing more comes of that sign-in.
    void cancel_sign_in();
    // Reads the account (AccountRead or AccountFailed).
    void fetch_account();
    // Sends the conversation; its reply streams as Chat* events carrying
    // the returned id and ends with ChatDone. Setting `cancel` ends it.
    std::uint64_t chat(const ChatRequest& request, std::shared_ptr<std::atomic<bool>> cancel);
    // Tells the service to sign the account out; its answer is not awaited
    // and a failure is not reported.
    void sign_out();
    // The client without a token, for the same address: later requests go
    // unsigned. The saved file is the caller's to delete.
    void forget_token();

    // The reports that came in since the last call, in order.
    std::vector<Event> poll();

  private:
    // Handed from the sign-in worker to poll(), which saves it.
    struct TokenArrived {
        std::string token;
    };
    using Report = std::variant<Event, TokenArrived>;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void start(std::shared_ptr<std::atomic<bool>> cancel,
               std::function<void(const std::atomic<bool>& cancel)> work);
    void join_finished();

    std::string address_{};
    std::optional<std::string> token_{};
    std::optional<std::filesystem::path> token_file_{};
    std::pair<zuv_base::Channel<Report>::Sender, zuv_base::Channel<Report>::Receiver> channel_ =
        zuv_base::Channel<Report>::make();
    std::vector<Worker> workers_;
    std::shared_ptr<std::atomic<bool>> sign_in_cancel_;
    std::uint64_t next_chat_ = 1;
};

}  // namespace zuv_mabo
