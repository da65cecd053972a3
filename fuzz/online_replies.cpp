// The replies of the online services the engine asks, by the first byte:
// the assistant's, served by the shared HTTP fake (0 a chat's stream, 1 the
// account, 2 a sign-in: the device code's reply, a NUL, the token's), the
// multiplayer token service's (3) and the address a realtime upgrade
// redirects to (otherwise: the address asked, a NUL, the redirect's
// Location). For the assistant the second byte picks the reply's status.
// - A chat ends with one ChatDone, its last event, whatever the service
//   sent; its events are the same however the stream is cut; a failure
//   status is one error.
// - An account reads or fails with a sentence; a sign-in ends signed in
//   only when the service sent a valid token.
// - A token reply gives the text under "token", or a refusal as a
//   sentence.
// - A redirect is followed only to a ws:// or wss:// address with a host,
//   a numeric port and a path, never from wss:// to ws://, and never with a
//   character a request's head cannot carry.

#include <chrono>
#include <optional>
#include <thread>
#include <variant>

#include "check.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_http/testing/http_fake.hpp"
#include "zuv_json/value.hpp"
#include "zuv_mabo/client.hpp"
#include "zuv_mabo/token.hpp"
#include "zuv_multiplayer/token.hpp"
#include "zuv_realtime/client.hpp"

namespace {

using namespace std::chrono_literals;
using zuv_http::testing::HttpFake;
using Reply = zuv_http::testing::Reply;

unsigned status_of(std::uint8_t pick) {
    constexpr unsigned statuses[] = {400, 401, 402, 404, 429, 500, 503, 202};
    return pick < 200 ? 200 : statuses[pick % std::size(statuses)];
}

// An event as text, so that two runs compare.
std::string describe(const zuv_mabo::Event& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, zuv_mabo::ChatText>) return "text " + e.text;
            if constexpr (std::is_same_v<E, zuv_mabo::ChatProposal>)
                return fmt::format("proposal {} {} {}", zuv_fuzz::quoted(e.proposal.kind),
                                   zuv_fuzz::quoted(e.proposal.name),
                                   zuv_fuzz::quoted(e.proposal.text));
            if constexpr (std::is_same_v<E, zuv_mabo::ChatError>)
                return fmt::format("error {} {}", zuv_fuzz::quoted(e.code),
                                   zuv_fuzz::quoted(e.message));
            if constexpr (std::is_same_v<E, zuv_mabo::ChatCredits>)
                return fmt::format("credits {} {}", e.used, e.balance.value_or(~0ull));
            if constexpr (std::is_same_v<E, zuv_mabo::ChatDone>) return "done";
            return "other";
        },
        event);
}

// Polls until `ended` says the events so far are the whole answer, at
// most ten seconds.
template <typename Ended>
std::vector<zuv_mabo::Event> collect(zuv_mabo::MaboClient& client, Ended ended) {
    std::vector<zuv_mabo::Event> events;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!ended(events)) {
        ZUV_FUZZ_CHECK(std::chrono::steady_clock::now() < until, "no end after {} events",
                       events.size());
        std::this_thread::sleep_for(1ms);
        for (auto& event : client.poll()) events.push_back(std::move(event));
    }
    return events;
}

std::vector<std::string> chat_events(const Reply& reply) {
    HttpFake fake([&](const zuv_http::testing::Request&) { return reply; });
    zuv_mabo::MaboClient client(fake.url(), std::nullopt, std::nullopt);
    const std::uint64_t id = client.chat({.mode = "chat", .messages = {{.text = "hi"}}}, nullptr);
    const auto events = collect(client, [](const auto& events) {
        return !events.empty() && std::holds_alternative<zuv_mabo::ChatDone>(events.back());
    });
    std::vector<std::string> shown;
    for (const auto& event : events) {
        std::visit(
            [&](const auto& e) {
                if constexpr (requires { e.chat; }) ZUV_FUZZ_CHECK(e.chat == id);
            },
            event);
        if (const auto* error = std::get_if<zuv_mabo::ChatError>(&event))
            ZUV_FUZZ_CHECK(!error->message.empty());
        shown.push_back(describe(event));
    }
    for (std::size_t i = 0; i + 1 < events.size(); ++i)
        ZUV_FUZZ_CHECK(!std::holds_alternative<zuv_mabo::ChatDone>(events[i]), "done at {}", i);
    return shown;
}

void chat(unsigned status, std::string_view body) {
    Reply whole{.status = status, .body = std::string(body)};
    const auto at_once = chat_events(whole);
    if (status != 200) {
        ZUV_FUZZ_CHECK(at_once.size() == 2 && at_once[0].starts_with("error "), "{}",
                       fmt::join(at_once, "\n"));
        return;
    }
    // The same bytes in pieces of one to eight bytes, each its own chunk.
    Reply cut{.status = 200};
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t length = 1 + static_cast<unsigned char>(body[at]) % 8;
        cut.pieces.emplace_back(body.substr(at, length));
        at += length;
    }
    const auto in_pieces = chat_events(cut);
    ZUV_FUZZ_CHECK(at_once == in_pieces, "at once:\n{}\nin pieces:\n{}", fmt::join(at_once, "\n"),
                   fmt::join(in_pieces, "\n"));
}

void account(unsigned status, std::string_view body) {
    HttpFake fake([&](const zuv_http::testing::Request&) {
        return Reply{.status = status, .body = std::string(body)};
    });
    zuv_mabo::MaboClient client(fake.url(), "zmt_" + std::string(40, 'k'), std::nullopt);
    client.fetch_account();
    const auto events = collect(client, [](const auto& events) { return !events.empty(); });
    ZUV_FUZZ_CHECK(events.size() == 1);
    if (const auto* failed = std::get_if<zuv_mabo::AccountFailed>(&events[0])) {
        ZUV_FUZZ_CHECK(failed->message.starts_with("Couldn't read the account: ") &&
                           failed->message.size() > 27,
                       "{}", zuv_fuzz::quoted(failed->message));
    } else {
        ZUV_FUZZ_CHECK(status == 200 && std::holds_alternative<zuv_mabo::AccountRead>(events[0]));
    }
}

void sign_in(unsigned status, std::string_view body) {
    const std::size_t nul = body.find('\0');
    const std::string code_reply(body.substr(0, nul));
    const std::string token_reply(nul == std::string_view::npos ? "" : body.substr(nul + 1));
    HttpFake fake([&](const zuv_http::testing::Request& request) {
        if (request.target == "/device/code") return Reply{.status = status, .body = code_reply};
        return Reply{.status = 200, .body = token_reply};
    });
    zuv_mabo::MaboClient client(fake.url(), std::nullopt, std::nullopt);
    client.begin_sign_in("fuzz");
    // The first poll for the token waits the reply's interval: past a
    // short while the sign-in is cancelled, as the user's Cancel does.
    std::optional<std::chrono::steady_clock::time_point> shown;
    const auto events = collect(client, [&](const auto& events) {
        for (const auto& event : events) {
            if (std::holds_alternative<zuv_mabo::SignedIn>(event) ||
                std::holds_alternative<zuv_mabo::SignInFailed>(event))
                return true;
        }
        if (!events.empty() && !shown) shown = std::chrono::steady_clock::now();
        return shown && std::chrono::steady_clock::now() > *shown + 300ms;
    });
    client.cancel_sign_in();
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (const auto* failed = std::get_if<zuv_mabo::SignInFailed>(&events[i]))
            ZUV_FUZZ_CHECK(!failed->message.empty());
        if (std::holds_alternative<zuv_mabo::SignedIn>(events[i])) {
            ZUV_FUZZ_CHECK(i == 1 && std::holds_alternative<zuv_mabo::SignInCode>(events[0]));
            auto reply = zuv_json::Value::parse(token_reply);
            const zuv_json::Value* token = reply ? reply->find("token") : nullptr;
            ZUV_FUZZ_CHECK(token && token->if_string() && zuv_mabo::is_token(*token->if_string()),
                           "{}", zuv_fuzz::quoted(token_reply));
            ZUV_FUZZ_CHECK(client.signed_in());
        }
    }
}

void token_reply(std::string_view body) {
    auto token = zuv_multiplayer::token_from_reply(body);
    auto value = zuv_json::Value::parse(body);
    if (token) {
        ZUV_FUZZ_CHECK(value.has_value());
        const zuv_json::Value* field = value->find("token");
        ZUV_FUZZ_CHECK(field && field->if_string() && *field->if_string() == *token);
        return;
    }
    ZUV_FUZZ_CHECK(!token.error().text().empty());
}

bool head_safe(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

void redirect(std::string_view input) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) return;
    auto from = zuv_realtime::parse_connect_address(input.substr(0, nul));
    if (!from) {
        ZUV_FUZZ_CHECK(!from.error().empty());
        return;
    }
    auto next = zuv_realtime::follow_redirect(*from, input.substr(nul + 1));
    if (!next) {
        ZUV_FUZZ_CHECK(!next.error().empty());
        return;
    }
    ZUV_FUZZ_CHECK(next->secure || !from->secure, "wss to ws");
    ZUV_FUZZ_CHECK(!next->host.empty() && !next->port.empty());
    ZUV_FUZZ_CHECK(std::ranges::all_of(next->port, [](char c) { return c >= '0' && c <= '9'; }));
    ZUV_FUZZ_CHECK(next->target.starts_with('/') && next->target.find('#') == std::string::npos,
                   "{}", zuv_fuzz::quoted(next->target));
    ZUV_FUZZ_CHECK(head_safe(next->host_header) && head_safe(next->target), "{} {}",
                   zuv_fuzz::quoted(next->host_header), zuv_fuzz::quoted(next->target));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 2, size - 2);
    const unsigned status = status_of(data[1]);
    switch (data[0]) {
        case 0:
            chat(status, text);
            break;
        case 1:
            account(status, text);
            break;
        case 2:
            sign_in(status, text);
            break;
        case 3:
            token_reply(zuv_fuzz::as_text(data + 1, size - 1));
            break;
        default:
            redirect(zuv_fuzz::as_text(data + 1, size - 1));
            break;
    }
    return 0;
}
