// A Hook job record as the editor reads it back from its settings folder.
// An accepted record writes its fixed text (unless a path is not UTF-8),
// which reads back as the same record and writes the same bytes again. A
// refusal, which only reaches logs, still says something.

#include <string>

#include "check.hpp"
#include "zuv_editor_hooks/hook_jobs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zuv_editor::JobRecord;
    auto record = JobRecord::parse(zuv_fuzz::as_text(data, size));
    if (!record) {
        ZUV_FUZZ_CHECK(!record.error().text().empty());
        return 0;
    }
    auto text = record->to_text();
    if (!text) {
        ZUV_FUZZ_CHECK(text.error().text() == "path contains invalid UTF-8 characters", "{}",
                       text.error().text());
        return 0;
    }
    auto again = JobRecord::parse(*text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), *text);
    ZUV_FUZZ_CHECK(*again == *record, "{}", *text);
    auto rewritten = again->to_text();
    ZUV_FUZZ_CHECK(rewritten && *rewritten == *text, "{}", *text);
    return 0;
}
