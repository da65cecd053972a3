// The TOML reader and writer: a refusal points inside the text; an accepted
// document can be written, and what is written reads back as the same
// document and writes the same bytes again.

#include "check.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = zuv_fuzz::as_text(data, size);
    auto document = zuv_toml::parse(text);
    if (!document) {
        const auto& error = document.error();
        ZUV_FUZZ_CHECK(!error.message.empty());
        if (error.span) {
            ZUV_FUZZ_CHECK(error.span->begin <= error.span->end && error.span->end <= size,
                           "[{}, {}) in {} bytes: {}", error.span->begin, error.span->end, size,
                           error.message);
        }
        return 0;
    }
    auto written = zuv_toml::write_document(*document);
    ZUV_FUZZ_CHECK(written.has_value(), "{}", written ? "" : written.error().text());
    auto again = zuv_toml::parse(*written);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), *written);
    ZUV_FUZZ_CHECK(*again == *document, "{}", *written);
    auto second = zuv_toml::write_document(*again);
    ZUV_FUZZ_CHECK(second && *second == *written, "{}", *written);
    return 0;
}
