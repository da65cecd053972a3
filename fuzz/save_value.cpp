// Save files as scripts read them back: any JSON document's values turn into
// script values, and those into JSON again; a second trip changes nothing.

#include "zuv_script/save_value.hpp"
#include "check.hpp"
#include "zuv_json/value.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document = zuv_json::Value::parse(zuv_fuzz::as_text(data, size));
    if (!document) return 0;
    auto once = zuv_script::save::value_to_json(zuv_script::save::json_to_value(*document));
    ZUV_FUZZ_CHECK(once.has_value(), "{}", once ? "" : once.error());
    auto twice = zuv_script::save::value_to_json(zuv_script::save::json_to_value(*once));
    ZUV_FUZZ_CHECK(twice.has_value(), "{}", twice ? "" : twice.error());
    ZUV_FUZZ_CHECK(*twice == *once, "{}\n{}", once->to_text(), twice->to_text());
    return 0;
}
