// The log filter as ZUV_LOG gives it (any text the environment can hold).
// A filter is taken whole or refused whole: a refusal is a sentence and
// leaves the default (info for every target), and only a filter that is
// taken can warn about the targets it names, one sentence a warning and
// none told twice.

#include <string>
#include <vector>

#include "check.hpp"
#include "zuv_base/log.hpp"

namespace {

using zuv_base::LogLevel;

bool at_default(std::string_view target) {
    return zuv_base::log_enabled(LogLevel::Info, target) &&
           !zuv_base::log_enabled(LogLevel::Debug, target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view filter = zuv_fuzz::as_text(data, size);
    const std::optional<std::string> refused = zuv_base::set_log_filter(filter);
    const std::vector<std::string> warnings = zuv_base::log_target_warnings(filter);
    if (refused) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(*refused), "{}", zuv_fuzz::quoted(*refused));
        for (const std::string_view target : zuv_base::log_targets())
            ZUV_FUZZ_CHECK(at_default(target), "{} after {}", target, zuv_fuzz::quoted(filter));
        ZUV_FUZZ_CHECK(warnings.empty(), "{} warnings for a refused filter: {}", warnings.size(),
                       zuv_fuzz::quoted(warnings.front()));
    }
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(warnings[i]), "{}", zuv_fuzz::quoted(warnings[i]));
        for (std::size_t j = 0; j < i; ++j)
            ZUV_FUZZ_CHECK(warnings[j] != warnings[i], "the warning {} twice",
                           zuv_fuzz::quoted(warnings[i]));
    }
    return 0;
}
