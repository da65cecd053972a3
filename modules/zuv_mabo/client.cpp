/*
 * Talks to the assistant service over HTTP off the calling thread: sign-in, account, chat and
 * sign-out each run on a worker made by start(). A worker holds copies of the address, token and
 * request text, so it shares with the client only its flags and the channel it reports into.
 * poll() drains that channel on the caller's side, and there an arrived token is stored and saved.
 * Nothing a worker reports is seen until poll() is called. sign_out() has to come before
 * forget_token(), as it does nothing without a token.
 */
#include "zuv_mabo/client.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <span>

#include <fmt/format.h>

#include "zuv_base/log.hpp"
#include "zuv_http/http.hpp"
#include "zuv_mabo/token.hpp"

#ifndef ZUV_MABO_DEFAULT_API
// The build may define another address; ZUV_MABO_API in the environment wins over either at run
// time.
#define ZUV_MABO_DEFAULT_API "https://mabo.zuv.dev/v1"
#endif

namespace zuv_mabo {
namespace {

constexpr std::string_view kLog = "zuv_mabo";
constexpr std::string_view kUserAgent = "Zuv-Mabo";
// Replies other than the chat stream are a few short fields.
constexpr std::uint64_t kSmallReply = 64 * 1024;
// Bounds the whole chat stream, where kLongestLine bounds a single line of it.
constexpr std::uint64_t kChatReply = 16 * 1024 * 1024;
// One event line of the stream; a Diagram proposal is the largest.
constexpr std::size_t kLongestLine = 4 * 1024 * 1024;
// Sign-out is fire and forget: it never holds the editor for long.
constexpr std::chrono::seconds kSignOutTimeout{10};
// The longest a sign-in code is waited for, whatever life the service
// gives it: a number of any size then stays a time the clock can hold.
constexpr std::uint64_t kLongestCodeLife = 24 * 60 * 60;

using Clock = std::chrono::steady_clock;

// A missing member and one that is not a string both read as empty, so callers test for empty
// instead of handling two kinds of failure.
std::string field(const zuv_json::Value& value, std::string_view key) {
    const zuv_json::Value* found = value.find(key);
    const std::string* text = found ? found->if_string() : nullptr;
    return text ? *text : std::string();
}
// Stays empty for a missing member or one not held as an unsigned integer, so each caller picks
// its own default or passes the absence on.
std::optional<std::uint64_t> count(const zuv_json::Value& value, std::string_view key) {
    const zuv_json::Value* found = value.find(key);
    const std::uint64_t* n = found ? found->if_u64() : nullptr;
    return n ? std::optional(*n) : std::nullopt;
}

// Without a token no Authorization header is sent, which is how the two sign-in calls go out.
// `cancel` is shared with the worker, so setting it also reaches the transport.
zuv_http::Request request(zuv_http::Method method, const std::string& url,
                          const std::optional<std::string>& token, std::string body,
                          std::shared_ptr<const std::atomic<bool>> cancel) {
    zuv_http::Request r{.method = method,
                        .url = url,
                        .body = std::move(body),
                        .user_agent = std::string(kUserAgent),
                        .cancel = std::move(cancel)};
    if (method != zuv_http::Method::Get) r.headers.push_back({"Content-Type", "application/json"});
    if (token) r.headers.push_back({"Authorization", "Bearer " + *token});
    return r;
}

// The service's own words for a failure status, else the status.
std::string failure_text(unsigned status, std::string_view body, std::string* code = nullptr) {
    // A body of {"error": {"code": "busy", "message": "Try later"}} gives "Try later" and sets
    // `code` to "busy". With no message the status text is returned, though `code` may still have
    // been filled; with no error member `code` is left untouched.
    if (auto parsed = zuv_json::Value::parse(body)) {
        if (const zuv_json::Value* error = parsed->find("error")) {
            if (code) *code = field(*error, "code");
            const std::string message = field(*error, "message");
            if (!message.empty()) return message;
        }
    }
    return fmt::format("the assistant service answered {} {}", status,
                       zuv_http::reason_phrase(status));
}

// What the user reads when no reply came at all (no network, the name not
// resolved, the service down); the transport's own words go to the log.
std::string no_connection(const zuv_http::Request& r, const zuv_base::Error& error) {
    zuv_base::log_info(kLog, "{} went unanswered: {}", r.url, error);
    return std::string(kNoConnection);
}

// `body` is parsed for status 200 alone. For any other status it stays default-made and `text`
// holds what the service sent, so the status must be checked before `body` is read.
struct Answer {
    unsigned status = 0;
    zuv_json::Value body{};
    std::string text{};
};
// Fails when no reply came, when reading it broke off, or when a 200 holds invalid JSON. Any other
// status is a success here, because callers treat them differently: the sign-in takes 202 as "not
// yet" and the rest as failures.
zuv_base::Result<Answer> call(const zuv_http::Request& r) {
    auto reply = zuv_http::Reply::open(r, kSmallReply);
    if (!reply) return zuv_base::fail("{}", no_connection(r, reply.error()));
    auto text = (*reply)->read_all();
    if (!text) return std::unexpected(std::move(text.error()));
    Answer answer{.status = (*reply)->status(), .text = std::move(*text)};
    if (answer.status == 200) {
        auto parsed = zuv_json::Value::parse(answer.text);
        if (!parsed) return std::unexpected(std::move(parsed.error()).with_context("the reply"));
        answer.body = std::move(*parsed);
    }
    return answer;
}

// Waits `seconds`, false once cancelled.
bool pause(double seconds, const std::atomic<bool>& cancel) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    // Sleeping in 20 ms slices lets a cancel be noticed quickly during a wait of several seconds.
    // The body runs before the time is tested, so even an interval of 0 sleeps once and the
    // sign-in loop cannot spin.
    do {
        if (cancel) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (Clock::now() < until);
    return !cancel;
}

}  // namespace

std::string service_address() {
    // An empty variable counts as unset. Trailing slashes are dropped because each path is
    // appended with its own: an address ending in "/v1//" becomes "/v1", and the chat goes to
    // "/v1/chat".
    const char* set = std::getenv("ZUV_MABO_API");
    std::string address = set && *set ? set : ZUV_MABO_DEFAULT_API;
    while (address.ends_with('/')) address.pop_back();
    return address;
}

std::string chat_body(const ChatRequest& request) {
    zuv_json::Value::Array messages;
    // Turns keep their order. `context` is left out of the body altogether when there is none,
    // rather than sent as null.
    for (const ChatTurn& turn : request.messages) {
        zuv_json::Object message;
        message.insert("role", turn.role == Role::user ? "user" : "assistant");
        message.insert("text", turn.text);
        messages.emplace_back(std::move(message));
    }
    zuv_json::Object body;
    body.insert("mode", request.mode);
    body.insert("messages", std::move(messages));
    if (request.context) body.insert("context", *request.context);
    return zuv_json::Value(std::move(body)).to_text();
}

MaboClient::MaboClient(std::string address, std::optional<std::string> token,
                       std::optional<std::filesystem::path> token_file)
    : address_(std::move(address)), token_(std::move(token)), token_file_(std::move(token_file)) {}

// All flags are set before the first join, so the workers wind down side by side and the waits do
// not add up. The joins are required: destroying a std::thread that is still joinable ends the
// program.
MaboClient::~MaboClient() {
    for (Worker& w : workers_) w.cancel->store(true);
    for (Worker& w : workers_) w.thread.join();
}

void MaboClient::start(std::shared_ptr<std::atomic<bool>> cancel,
                       std::function<void(const std::atomic<bool>& cancel)> work) {
    join_finished();
    // Set as the worker's last step, so join_finished() can tell a thread that is about to exit
    // from one still at work, and its join hardly waits.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([cancel, done, work = std::move(work)] {
        work(*cancel);
        done->store(true);
    });
    workers_.push_back(Worker{std::move(thread), std::move(cancel), std::move(done)});
}

void MaboClient::join_finished() {
    // The join happens inside the test because erasing moves later workers over the removed ones,
    // and assigning to a std::thread that is still joinable ends the program.
    std::erase_if(workers_, [](Worker& w) {
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
}

// Runs the device sign-in: ask for a code, report it for the user to enter, then poll with the
// device code until a token, a failure, expiry or a cancel. An earlier sign-in is cancelled first.
// The client keeps the flag in sign_in_cancel_, which also marks for poll() that a sign-in is
// wanted.
void MaboClient::begin_sign_in(std::string_view client_name) {
    cancel_sign_in();
    sign_in_cancel_ = std::make_shared<std::atomic<bool>>(false);
    zuv_json::Object body;
    body.insert("client_name", client_name);
    start(sign_in_cancel_, [base = address_, sender = channel_.first,
                            cancel_flag = std::shared_ptr<const std::atomic<bool>>(sign_in_cancel_),
                            body = zuv_json::Value(std::move(body)).to_text()](
                               const std::atomic<bool>& cancel) {
        // A cancelled sign-in ends without a failure event, as the broken-off request is then the
        // caller's own doing.
        const auto failed = [&](std::string message) {
            if (!cancel) sender.send(Event{SignInFailed{std::move(message)}});
        };
        auto code = call(request(zuv_http::Method::Post, base + "/device/code", std::nullopt, body,
                                 cancel_flag));
        if (!code) return failed(fmt::format("Couldn't start the sign-in: {}", code.error()));
        if (code->status != 200)
            return failed(fmt::format("Couldn't start the sign-in: {}",
                                      failure_text(code->status, code->text)));
        const std::string device = field(code->body, "device_code");
        DeviceCode shown{field(code->body, "user_code"), field(code->body, "verification_url")};
        if (device.empty() || shown.user_code.empty())
            return failed("Couldn't start the sign-in: the reply has no device code");
        // With neither field in the reply, it asks every 5 seconds for 900 seconds, so about 180
        // times at most. A life of 100000 seconds is cut to 86400.
        const double interval = static_cast<double>(count(code->body, "interval").value_or(5));
        const auto life = std::min(count(code->body, "expires_in").value_or(900), kLongestCodeLife);
        const auto expires = Clock::now() + std::chrono::seconds(life);
        sender.send(Event{SignInCode{std::move(shown)}});

        zuv_json::Object poll_body;
        poll_body.insert("device_code", device);
        const std::string poll_text = zuv_json::Value(std::move(poll_body)).to_text();
        // The wait comes first, so the service is not asked before one interval has passed, and
        // expiry is tested after the wait, so a dead code is not sent.
        while (pause(interval, cancel)) {
            if (Clock::now() > expires) return failed("The sign-in code expired. Try again.");
            auto answer = call(request(zuv_http::Method::Post, base + "/device/token", std::nullopt,
                                       poll_text, cancel_flag));
            if (!answer)
                return failed(fmt::format("Couldn't finish the sign-in: {}", answer.error()));
            if (answer->status == 202) continue;
            if (answer->status != 200)
                return failed(fmt::format("Couldn't finish the sign-in: {}",
                                          failure_text(answer->status, answer->text)));
            std::string token = field(answer->body, "token");
            if (!is_token(token))
                return failed("Couldn't finish the sign-in: the service sent no valid token");
            // Sent as a TokenArrived rather than an Event, so the token itself stays out of what
            // poll() returns; the caller gets SignedIn instead.
            if (!cancel) sender.send(TokenArrived{std::move(token)});
            return;
        }
    });
}

void MaboClient::cancel_sign_in() {
    if (sign_in_cancel_) sign_in_cancel_->store(true);
    sign_in_cancel_.reset();
}

void MaboClient::fetch_account() {
    // The client's end cancels the read too, so nothing waits on a service
    // that does not answer.
    auto cancel_flag = std::make_shared<std::atomic<bool>>(false);
    // The request is built here, on the calling thread, so it carries the token held now even if
    // the client's changes before the worker runs.
    start(cancel_flag, [r = request(zuv_http::Method::Get, address_ + "/account", token_, {},
                                    cancel_flag),
                        sender = channel_.first](const std::atomic<bool>& cancel) {
        auto answer = call(r);
        if (cancel) return;
        // The cast drops what send() returns, so that every return of this lambda has type void,
        // as the bare one above does.
        if (!answer)
            return (void)sender.send(
                Event{AccountFailed{fmt::format("Couldn't read the account: {}", answer.error())}});
        if (answer->status != 200)
            return (void)sender.send(Event{AccountFailed{fmt::format(
                "Couldn't read the account: {}", failure_text(answer->status, answer->text))}});
        const zuv_json::Value& b = answer->body;
        sender.send(Event{AccountRead{Account{count(b, "credits").value_or(0), field(b, "display"),
                                              field(b, "top_up_url"), field(b, "account_url")}}});
    });
}

// Starts one chat and returns the id that its events carry, which keeps chats running side by side
// apart. The worker may send before this returns, but a caller that polls on the same thread knows
// the id by then. Every way out of the worker goes through finish(), so ChatDone comes last, after
// errors and cancels too.
std::uint64_t MaboClient::chat(const ChatRequest& chat_request,
                               std::shared_ptr<std::atomic<bool>> cancel) {
    const std::uint64_t id = next_chat_++;
    // start() and the destructor both use the flag without a null test, so a caller that passes
    // none gets one here.
    if (!cancel) cancel = std::make_shared<std::atomic<bool>>(false);
    start(cancel, [id,
                   r = request(zuv_http::Method::Post, address_ + "/chat", token_,
                               chat_body(chat_request), cancel),
                   sender = channel_.first](const std::atomic<bool>& cancelled) {
        // Reports an error without ending the chat. An "error" line of the stream is followed by
        // further reading, while the callers below that cannot go on return finish() themselves.
        const auto error = [&](std::string code, std::string message) {
            sender.send(Event{ChatError{id, std::move(code), std::move(message)}});
        };
        // A line of the stream as its event; false at "done".
        const auto event = [&](std::string_view line) {
            auto parsed = zuv_json::Value::parse(line);
            if (!parsed) {
                error({},
                      fmt::format("The assistant sent a line that isn't JSON: {}", parsed.error()));
                return false;
            }
            const std::string type = field(*parsed, "type");
            if (type == "text") {
                sender.send(Event{ChatText{id, field(*parsed, "text")}});
            } else if (type == "proposal") {
                sender.send(
                    Event{ChatProposal{id, Proposal{field(*parsed, "kind"), field(*parsed, "name"),
                                                    field(*parsed, "text")}}});
            } else if (type == "error") {
                // An error the service gives no words for still says something.
                std::string message = field(*parsed, "message");
                if (zuv_base::trim(message).empty())
                    message = "The assistant sent an error without a message.";
                error(field(*parsed, "code"), std::move(message));
            } else if (type == "credits") {
                // A missing balance stays empty, so it is not mistaken for a balance of 0; a
                // missing `used` counts as 0.
                sender.send(Event{ChatCredits{id, count(*parsed, "used").value_or(0),
                                              count(*parsed, "balance")}});
            } else if (type == "done") {
                return false;
            }
            // Other types are of a later service; skipped.
            return true;
        };
        const auto finish = [&] { sender.send(Event{ChatDone{id}}); };

        auto reply = zuv_http::Reply::open(r, kChatReply);
        // Tested before the reply itself, here and after each read, so that a request broken off
        // by the cancel ends in a plain ChatDone and not in a connection error.
        if (cancelled) return finish();
        if (!reply) {
            error({}, no_connection(r, reply.error()));
            return finish();
        }
        if ((*reply)->status() != 200) {
            (*reply)->limit_body(kSmallReply);
            // A body that cannot be read counts as empty, which leaves the status to speak for the
            // failure.
            const std::string text = (*reply)->read_all().value_or(std::string());
            std::string code;
            const std::string message = failure_text((*reply)->status(), text, &code);
            error(std::move(code), message);
            return finish();
        }
        std::string line;
        char piece[8192];
        for (;;) {
            const auto got = (*reply)->read(piece);
            if (cancelled) return finish();
            if (got.status == zuv_json::ByteStream::Outcome::Status::Failed) {
                error({}, fmt::format("The assistant's reply broke off: {}", got.failure));
                return finish();
            }
            const std::string_view bytes(piece, got.count);
            // Pieces break anywhere, so `line` carries an unfinished line to the next read. For
            // "ab\ncd" the first turn handles "ab" and clears it, then `at` is 3, no further break
            // is found, and "cd" waits for more bytes. The length is tested before the break is
            // looked at, so a line that never ends cannot grow without bound.
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t end = bytes.find('\n', at);
                line.append(bytes.substr(at, end == std::string_view::npos ? end : end - at));
                if (line.size() > kLongestLine) {
                    error({}, "The assistant sent a line that is too long");
                    return finish();
                }
                if (end == std::string_view::npos) break;
                if (!zuv_base::trim(line).empty() && !event(line)) return finish();
                line.clear();
                at = end + 1;
            }
            // A count of 0 is the end of the stream. A last line without a line break is still
            // handled, and the chat finishes whether or not "done" was sent.
            if (got.count == 0) {
                if (!zuv_base::trim(line).empty()) event(line);
                return finish();
            }
        }
    });
    return id;
}

void MaboClient::sign_out() {
    // With no token there is no session to end. The request takes its own copy, so forget_token()
    // may follow at once.
    if (!token_) return;
    zuv_http::Request r =
        request(zuv_http::Method::Post, address_ + "/sign_out", token_, "{}", nullptr);
    r.timeout = kSignOutTimeout;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    r.cancel = cancel;
    start(cancel, [r = std::move(r)](const std::atomic<bool>&) {
        auto answer = call(r);
        if (!answer) zuv_base::log_info(kLog, "the sign-out went unanswered: {}", answer.error());
    });
}

// Cancelling first clears sign_in_cancel_, so a token already waiting in the channel is skipped by
// poll() and does not sign the user back in.
void MaboClient::forget_token() {
    cancel_sign_in();
    token_.reset();
}

std::vector<Event> MaboClient::poll() {
    join_finished();
    std::vector<Event> events;
    while (auto report = channel_.second.try_recv()) {
        if (auto* event = std::get_if<Event>(&*report)) {
            events.push_back(std::move(*event));
            continue;
        }
        // A sign-in cancelled after its token was sent leaves it unused.
        if (!sign_in_cancel_) continue;
        // The sign-in is over, so its flag goes. The token is set before SignedIn is added, so a
        // caller may call fetch_account() on seeing that event. A failed save is only logged: the
        // token still serves this client.
        sign_in_cancel_.reset();
        token_ = std::move(std::get<TokenArrived>(*report).token);
        if (token_file_) {
            if (auto saved = save_token(*token_file_, *token_); !saved)
                zuv_base::log_error(kLog, "{}", saved.error());
        }
        events.emplace_back(SignedIn{});
    }
    return events;
}

}  // namespace zuv_mabo
