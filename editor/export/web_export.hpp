#pragma once
// The web layout: a page, the web player and its loader, the game and a
// read-me, servable by any web server. A protected web export pins the
// publisher's key in the loader's trust line.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zuv_base/error.hpp"
#include "zuv_export_security/keys.hpp"
#include "zuv_export_security/protection.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"

namespace zuv_editor::export_ {

struct ExportJob;

// The page and the loader as the editor carries them.
std::string_view web_page_template();
std::string_view web_loader();
// `const ZUV_TRUST = { mode: "signed", publisher: [1,2,...] };`
std::string trust_line(zuv_export_security::Protection protection,
                       const zuv_export_security::PublicKey& publisher);
// The page with the title in its title element.
std::string web_page(std::string_view title);
std::string web_readme(std::string_view title);

// Fills `build` with the web layout.
zuv_base::Result<void> web_index_html(const ExportJob& job, const std::filesystem::path& player,
                                      const std::filesystem::path& build,
                                      const std::vector<std::filesystem::path>& skip,
                                      const zuv_export_security::PublisherSigningKey* key);

}  // namespace zuv_editor::export_
