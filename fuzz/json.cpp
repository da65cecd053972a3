// The JSON value tree: an accepted document writes as text that reads back
// as the same tree and writes the same bytes again.

#include "check.hpp"
#include "zuv_json/value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = zuv_json::Value::parse(zuv_fuzz::as_text(data, size));
    if (!value) {
        ZUV_FUZZ_CHECK(!value.error().text().empty());
        return 0;
    }
    std::string text = value->to_text();
    auto again = zuv_json::Value::parse(text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), text);
    ZUV_FUZZ_CHECK(*again == *value, "{}", text);
    ZUV_FUZZ_CHECK(again->to_text() == text, "{}", text);
    return 0;
}
