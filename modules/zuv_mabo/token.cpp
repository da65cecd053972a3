#include "zuv_mabo/token.hpp"

#include "zuv_base/utf8.hpp"
#include "zuv_resource/file_io.hpp"

namespace zuv_mabo {

std::optional<std::string> read_saved_token(const std::filesystem::path& path) {
    auto bytes = zuv_resource::read_file(path, token_file_limit);
    if (!bytes) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!zuv_base::is_valid_utf8(text)) return std::nullopt;
    std::string_view token = zuv_base::trim(text);
    if (token.size() != token_length || !token.starts_with(token_prefix)) return std::nullopt;
    return std::string(token);
}

}  // namespace zuv_mabo
