/*
 * Drives one libcurl transfer per reply and hands its body out on demand. open() checks the
 * request, sets up the handles and pumps until the head is complete; read() pumps again only when
 * the queue of arrived bytes is empty, and read_all() is a loop over read(). The libcurl callbacks
 * run inside pump(), on the calling thread, and report back through the shared Transfer. Once
 * `finished` is set nothing pumps again, and `result` decides between a normal end and a failure.
 */
#include "zuv_http/http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace zuv_http {

namespace {

// curl_global_init may not be thread-safe, so call_once makes concurrent first calls of open()
// wait until one of them has run it.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A header value with a line break in it would let the value write headers
// of its own; libcurl sends what it is given, so the check is here.
bool valid_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        // Where char is signed, a byte such as 0xC3 would compare as -61, below 0x20, and UTF-8
        // text would be refused; the cast keeps bytes from 0x80 up valid.
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7f;
    });
}

}  // namespace

// Each branch returns a string literal, so the view stays valid for the life of the program. Gaps
// in the list, such as 306, take the default branch.
std::string_view reason_phrase(unsigned status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 102:
            return "Processing";
        case 103:
            return "Early Hints";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 207:
            return "Multi-Status";
        case 208:
            return "Already Reported";
        case 226:
            return "IM Used";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 418:
            return "I'm a teapot";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            return "<unknown status code>";
    }
}

// One easy handle driven by its own multi handle, so the caller decides when
// bytes are taken off the connection: pump() runs the transfer one step and
// the write callback only queues what arrived.
struct Reply::Transfer {
    // The three raw pointers are owned here and stay null until open() fills them, so an early
    // return from open() leaves a state the destructor can handle.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string request_body;  // libcurl reads it while the transfer runs

    std::string pending;  // arrived, not yet read; the first `taken` bytes are read
    std::size_t taken = 0;
    // Counts every body byte accepted so far, read or not; it does not go back when `pending` is
    // emptied, since the limit is on the whole body.
    std::uint64_t received = 0;
    std::uint64_t limit = 0;
    bool over_limit = false;
    bool head_done = false;
    // `result` has a meaning only once this is true; until then it is just its initial CURLE_OK.
    bool finished = false;
    CURLcode result = CURLE_OK;
    // libcurl writes here through CURLOPT_ERRORBUFFER, so the buffer has to live as long as the
    // easy handle. It stays empty when libcurl has no detailed text.
    char error_text[CURL_ERROR_SIZE] = {};
    std::shared_ptr<const std::atomic<bool>> cancel;

    // The easy handle leaves the multi handle before either is cleaned up, as libcurl requires.
    // The header list goes last because libcurl keeps a pointer to it rather than a copy.
    ~Transfer() {
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        // The limit is inclusive: with a limit of 100 and 90 bytes received, 10 more are queued,
        // while 11 are refused as a whole and none of them reaches `pending`.
        if (t->received + n > t->limit) {
            t->over_limit = true;
            return 0;  // ends the transfer with a write error
        }
        t->received += n;
        t->pending.append(data, n);
        return n;
    }

    // The blank line after a final (not 1xx) status ends the head.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const std::size_t n = size * count;
        const std::string_view line(data, n);
        if (line == "\r\n" || line == "\n") {
            long status = 0;
            // An interim 100 or 103 reply also ends with a blank line, so the status is asked for
            // here; otherwise open() would return with the interim status.
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            if (status >= 200) t->head_done = true;
        }
        return n;
    }

    // Runs the transfer for one step, waiting at most 100 ms for the socket.
    void pump() {
        // Checked before libcurl is touched. The handle stays attached to its multi handle; the
        // destructor detaches it.
        if (cancel && cancel->load()) {
            finished = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            std::snprintf(error_text, sizeof error_text, "the request was cancelled");
            return;
        }
        int running = 0;
        CURLMcode mc = curl_multi_perform(multi, &running);
        // Waits only if this step left nothing to read, so bytes that have just arrived reach the
        // caller without delay. The 100 ms cap is what lets a cancel flag be noticed on a quiet
        // connection.
        if (mc == CURLM_OK && running > 0 && pending.size() == taken) {
            mc = curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        int left = 0;
        // libcurl reports the end of a transfer only through this queue. The result is copied at
        // once because the message does not outlive later calls on the handle.
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                finished = true;
                result = msg->data.result;
            }
        }
        // After a multi-level error no DONE message may come, and the loops in open() and read()
        // would go on pumping; ending the transfer here stops them.
        if (mc != CURLM_OK && !finished) {
            finished = true;
            result = CURLE_RECV_ERROR;
            std::snprintf(error_text, sizeof error_text, "%s", curl_multi_strerror(mc));
        }
    }

    std::string description() const {
        // Comes first because libcurl sees a refused body only as a write error, which would tell
        // the caller nothing about the limit.
        if (over_limit) return fmt::format("the body is longer than {} bytes", limit);
        return error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(result));
    }
};

Reply::Reply(std::unique_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
Reply::~Reply() = default;

zuv_base::Result<std::unique_ptr<Reply>> Reply::open(const Request& request,
                                                     std::uint64_t body_limit) {
    init_curl_once();
    // Runs before any handle exists, so a refused request costs no connection. The message gives
    // the header's name but not its value, which may be a credential.
    for (const Header& h : request.headers) {
        if (!valid_header_value(h.value)) {
            return zuv_base::fail("the value of the header `{}` holds a control character", h.name);
        }
    }
    if (!valid_header_value(request.user_agent)) {
        return zuv_base::fail("the user agent holds a control character");
    }
    auto t = std::make_unique<Transfer>();
    t->limit = body_limit;
    t->cancel = request.cancel;
    t->multi = curl_multi_init();
    t->easy = curl_easy_init();
    if (!t->multi || !t->easy) return zuv_base::fail("couldn't start an HTTP request");
    for (const Header& h : request.headers) {
        // libcurl takes "Name:" as an order to drop that header; "Name;" is its form for sending
        // one with an empty value.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // On failure the append returns null and leaves the old list alone, so the result is held
        // apart until checked; assigning it directly would leak the list.
        curl_slist* grown = curl_slist_append(t->headers, line.c_str());
        if (!grown) return zuv_base::fail("couldn't start an HTTP request");
        t->headers = grown;
    }
    CURL* h = t->easy;
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    switch (request.method) {
        case Method::Get:
            break;
        case Method::Patch:
            // Changes only the method word in the request line; the fall-through sets up the body
            // exactly as for Post.
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
            [[fallthrough]];
        case Method::Post:
            // CURLOPT_POSTFIELDS stores the pointer without copying, so the body is copied into
            // the Transfer, which lives on after open() returns and `request` may be gone.
            t->request_body = request.body;
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, t->request_body.c_str());
            // With an explicit size the body may hold zero bytes; without it libcurl would measure
            // it with strlen.
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request_body.size()));
            break;
    }
    if (t->headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
    // The clock covers the whole transfer and keeps running while the caller pauses between reads,
    // so a slow reader can hit it too.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    // libcurl keeps this raw address. Later only the unique_ptr moves into the Reply, not the
    // Transfer itself, so the address stays good.
    curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t->error_text);
    if (curl_multi_add_handle(t->multi, h) != CURLM_OK) {
        return zuv_base::fail("couldn't start an HTTP request");
    }
    while (!t->head_done && !t->finished) t->pump();
    // A failure after the head, such as a body already over its limit, does not fail open(): the
    // caller still gets the status, and read() reports the error.
    if (!t->head_done && t->result != CURLE_OK) return zuv_base::fail("{}", t->description());
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) return zuv_base::fail("{}", t->description());
    // libcurl gives -1 for an undeclared length, which leaves content_length_ empty; a declared 0
    // is kept as 0.
    curl_off_t length = -1;
    curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Reply> reply(new Reply(std::move(t)));
    reply->status_ = static_cast<unsigned>(status);
    if (length >= 0) reply->content_length_ = static_cast<std::uint64_t>(length);
    return reply;
}

zuv_json::ByteStream::Outcome Reply::read(std::span<char> into) {
    Transfer& t = *transfer_;
    // Returns before any pumping, so an empty span never waits on the network.
    if (into.empty()) return {};
    while (t.pending.size() == t.taken && !t.finished) t.pump();
    if (t.pending.size() > t.taken) {
        // With 2500 bytes queued and a span of 1000, three reads give 1000, 1000 and 500 without
        // touching the connection; the third empties the queue and resets both counters.
        const std::size_t n = std::min(into.size(), t.pending.size() - t.taken);
        std::memcpy(into.data(), t.pending.data() + t.taken, n);
        t.taken += n;
        if (t.taken == t.pending.size()) {
            t.pending.clear();
            t.taken = 0;
        }
        return {Outcome::Status::Read, n, {}};
    }
    // Reached only with the queue empty, so bytes that arrived before a failure are delivered
    // first.
    if (t.result != CURLE_OK) return {Outcome::Status::Failed, 0, t.description()};
    return {Outcome::Status::Read, 0, {}};
}

zuv_base::Result<std::string> Reply::read_all(std::size_t reserve) {
    std::string body;
    // The cap keeps a huge announced length from reserving more than the limit allows: a `reserve`
    // of 1000 under a limit of 100 reserves 100.
    body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reserve, transfer_->limit)));
    char piece[65536];
    for (;;) {
        const Outcome got = read(piece);
        // The part read so far is dropped, so a caller never mistakes a cut body for a whole one.
        if (got.status == Outcome::Status::Failed) return zuv_base::fail("{}", got.failure);
        if (got.count == 0) return body;
        body.append(piece, got.count);
    }
}

void Reply::limit_body(std::uint64_t limit) {
    Transfer& t = *transfer_;
    t.limit = limit;
    // Later bytes are checked by on_body(); this handles those already accepted. With 300
    // received, a new limit of 200 drops the unread queue and makes the next read() fail, while
    // 300 changes nothing.
    if (t.received > limit) {
        t.over_limit = true;
        t.finished = true;
        t.result = CURLE_WRITE_ERROR;
        t.pending.clear();
        t.taken = 0;
    }
}

bool Reply::over_limit() const {
    return transfer_->over_limit;
}

}  // namespace zuv_http
