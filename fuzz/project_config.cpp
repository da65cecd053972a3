// The project file: an accepted one writes in its fixed layout, which reads
// back as the same record and writes the same bytes again. The gravity may
// be NaN, which reads back as NaN, so its numbers are compared with NaN
// equal to NaN.

#include <cmath>

#include "check.hpp"
#include "zuv_resource/project_config.hpp"

namespace {

bool same_number(float a, float b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The records equal, their floats compared as above.
bool same_config(zuv_resource::ProjectConfig a, zuv_resource::ProjectConfig b) {
    for (std::size_t i = 0; i < a.physics.gravity.size(); ++i) {
        if (!same_number(a.physics.gravity[i], b.physics.gravity[i])) return false;
    }
    a.physics.gravity = b.physics.gravity = {};
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zuv_resource::ProjectConfig;
    auto config = ProjectConfig::parse(zuv_fuzz::as_text(data, size));
    if (!config) {
        ZUV_FUZZ_CHECK(!config.error().text().empty());
        return 0;
    }
    std::string text = config->to_text();
    auto again = ProjectConfig::parse(text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), text);
    ZUV_FUZZ_CHECK(same_config(*again, *config), "{}", text);
    ZUV_FUZZ_CHECK(again->to_text() == text, "{}", text);
    return 0;
}
