// The Circuit settings files: the project's "circuits.settings.toml" (first
// byte 0) and the per-machine secrets file (otherwise).
// - A file that reads writes as TOML that reads back as the same table.
// - A damaged secrets file is reported by line and column and message only:
//   the error shows none of the file's lines, which hold the secrets.

#include <algorithm>

#include "check.hpp"
#include "zuv_circuit/settings.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    const auto file =
        data[0] == 0 ? zuv_circuit::SettingsFile::Project : zuv_circuit::SettingsFile::Secrets;
    auto table = zuv_circuit::parse_settings_text(text, "settings.toml", file);
    if (!table) {
        const std::string shown = table.error().text();
        ZUV_FUZZ_CHECK(shown.starts_with("settings.toml is damaged: "), "{}", shown);
        if (file == zuv_circuit::SettingsFile::Secrets) {
            // The position line and the message: no excerpt below them.
            ZUV_FUZZ_CHECK(shown.find("TOML parse error at line ") == 26, "{}", shown);
            ZUV_FUZZ_CHECK(std::ranges::count(shown, '\n') == 2 && shown.ends_with('\n'), "{:?}",
                           shown);
        }
        return 0;
    }
    auto written = zuv_toml::write_document(*table);
    if (!written) return 0;  // a value TOML cannot write, such as a key no writer can quote
    auto again = zuv_toml::parse(*written);
    ZUV_FUZZ_CHECK(again.has_value(), "{}", *written);
    ZUV_FUZZ_CHECK(*again == *table, "{}", *written);
    return 0;
}
