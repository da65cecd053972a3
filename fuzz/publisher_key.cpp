// The publisher key file. An accepted one names its seed in the one
// canonical base64 line its own text writes, and that text reads back as
// the same key pair and writes the same bytes again. A refusal is a
// sentence.

#include <string>
#include <string_view>

#include "check.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"

namespace {

// The data lines of a key file's text as the reader finds them: blank
// lines and comments skipped, each trimmed.
std::vector<std::string_view> data_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = zuv_base::trim(line);
        if (!line.empty() && line.front() != '#') lines.push_back(line);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zuv_export_security::PublisherSigningKey;
    const std::string_view input = zuv_fuzz::as_text(data, size);
    auto key = PublisherSigningKey::parse(input);
    if (!key) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(key.error().text()), "{}", key.error().text());
        return 0;
    }
    const std::string text = key->to_text();
    const auto written = data_lines(text);
    const auto read = data_lines(input);
    ZUV_FUZZ_CHECK(written.size() == 2 && read.size() >= 2 && read[1] == written[1],
                   "key line {} written as {}", read.size() >= 2 ? read[1] : "",
                   written.size() >= 2 ? written[1] : "");
    auto again = PublisherSigningKey::parse(text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}", again ? "" : again.error().text());
    ZUV_FUZZ_CHECK(*again == *key);
    ZUV_FUZZ_CHECK(again->to_text() == text);
    return 0;
}
