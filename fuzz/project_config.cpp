// The project file: an accepted one writes in its fixed layout, which reads
// back as the same record and writes the same bytes again.

#include "zuv_resource/project_config.hpp"
#include "check.hpp"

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
    ZUV_FUZZ_CHECK(*again == *config, "{}", text);
    ZUV_FUZZ_CHECK(again->to_text() == text, "{}", text);
    return 0;
}
