// The assistant's account token file ("mabo_token" in the settings
// folder), read as the editor reads it: a token comes back only when the
// file, trimmed, is exactly one, and a file past the reader's limit gives
// none.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "check.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_mabo/token.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "zuv-fuzz-token-XXXXXX").string();
        ZUV_FUZZ_CHECK(::mkdtemp(folder.data()) != nullptr);
        return std::filesystem::path(folder) / "mabo_token";
    }();
    const std::string_view text = zuv_fuzz::as_text(data, size);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const auto token = zuv_mabo::read_saved_token(file);
    if (!token) return 0;
    ZUV_FUZZ_CHECK(size <= zuv_mabo::token_file_limit, "{} bytes", size);
    ZUV_FUZZ_CHECK(token->size() == zuv_mabo::token_length, "{:?}", *token);
    ZUV_FUZZ_CHECK(token->starts_with(zuv_mabo::token_prefix), "{:?}", *token);
    ZUV_FUZZ_CHECK(zuv_base::trim(text) == *token, "{:?}", text);
    return 0;
}
