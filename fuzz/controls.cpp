// The editor's "controls.toml": the text read into controls, written, and
// read again gives the same controls, and writing those gives the same text.

#include "zuv_editor_core/controls.hpp"
#include "check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto controls = zuv_editor::controls_from_toml(zuv_fuzz::as_text(data, size));
    if (!controls) {
        ZUV_FUZZ_CHECK(!controls.error().text().empty());
        return 0;
    }
    auto text = zuv_editor::controls_to_toml(*controls);
    ZUV_FUZZ_CHECK(text.has_value(), "{}", text ? "" : text.error().text());
    auto again = zuv_editor::controls_from_toml(*text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), *text);
    ZUV_FUZZ_CHECK(*again == *controls, "{}", *text);
    auto same = zuv_editor::controls_to_toml(*again);
    ZUV_FUZZ_CHECK(same.has_value() && *same == *text, "{}", *text);
    return 0;
}
