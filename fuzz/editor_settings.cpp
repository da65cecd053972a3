// The editor's own settings files and the project files of its Hook and
// MCP settings, each written from the input and read as the editor reads
// it, by the first byte:
// - first byte 0: "theme.txt": light exactly when the text, trimmed, is "light"; a
//   theme saved after it reads back.
// - first byte 1: "recent.txt" ("$P" stands for a folder holding two projects, "$P/one"
//   and "$P/two"): the projects it lists, in file order, each holding a
//   zuv.project; remembering one puts it first, keeps the others in
//   order, at most ten, and reads back.
// - first byte 2: "hooks.settings.toml": a Hook's table, none for a file that does not
//   read; saving a Hook's table keeps every other entry and reads back,
//   and a file that is not TOML is refused and left as it was.
// - first byte 3: an AI tool's MCP settings file: merging the server keeps every other
//   entry and reads back; a refusal is a sentence and leaves the file.
// - first byte 4: "circuits.lock" of a project with the MCP Circuit's folder: whether
//   it is installed never throws and holds only for an entry of that id.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "check.hpp"
#include "zuv_base/utf8.hpp"
#include "zuv_editor_hooks/hook_settings.hpp"
#include "zuv_editor_hooks/mcp.hpp"
#include "zuv_editor_platform/settings_files.hpp"
#include "zuv_toml/parser.hpp"
#include "zuv_toml/writer.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& work_folder() {
    static const fs::path folder = [] {
        std::string base = (fs::temp_directory_path() / "zuv-fuzz-editor-XXXXXX").string();
        ZUV_FUZZ_CHECK(::mkdtemp(base.data()) != nullptr);
        const fs::path root = fs::canonical(base);
        for (const char* project : {"one", "two"}) {
            fs::create_directories(root / project);
            std::ofstream(root / project / "zuv.project") << "[project]\nname = \"p\"\n";
        }
        fs::create_directories(root / "settings");
        fs::create_directories(root / "mcp_project" / "circuits" / "zuv.mcp");
        return root;
    }();
    return folder;
}

void write(const fs::path& file, std::string_view text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void theme(std::string_view text) {
    const fs::path settings = work_folder() / "settings";
    write(settings / zuv_editor::theme_file_name, text);
    const bool light = zuv_editor::read_theme_is_light(settings);
    ZUV_FUZZ_CHECK(light == (zuv_base::is_valid_utf8(text) && zuv_base::trim(text) == "light" &&
                             text.size() <= zuv_editor::theme_file_limit),
                   "{}", zuv_fuzz::quoted(text));
    zuv_editor::save_theme(settings, !light);
    ZUV_FUZZ_CHECK(zuv_editor::read_theme_is_light(settings) == !light);
}

std::string with_folder(std::string_view text) {
    std::string out;
    const std::string folder = work_folder().string();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text.substr(at).starts_with("$P")) {
            out += folder;
            ++at;
        } else {
            out += text[at];
        }
    }
    return out;
}

void recent(std::string_view input) {
    const fs::path settings = work_folder() / "settings";
    const std::string text = with_folder(input);
    write(settings / zuv_editor::recent_file_name, text);
    std::vector<fs::path> listed = zuv_editor::read_recent_projects(settings);
    for (const fs::path& project : listed) {
        std::error_code code;
        ZUV_FUZZ_CHECK(fs::is_regular_file(project / "zuv.project", code), "{}", project.string());
    }
    const fs::path chosen = work_folder() / (input.size() % 2 ? "one" : "two");
    std::vector<fs::path> expected = listed;
    std::erase(expected, chosen);
    expected.insert(expected.begin(), chosen);
    if (expected.size() > zuv_editor::recent_projects_limit)
        expected.resize(zuv_editor::recent_projects_limit);
    zuv_editor::remember_recent(listed, chosen, settings);
    ZUV_FUZZ_CHECK(listed == expected);
    // Read back, the list is the remembered one wherever its paths could
    // be written as text.
    const auto again = zuv_editor::read_recent_projects(settings);
    if (std::ranges::all_of(expected,
                            [](const fs::path& p) { return zuv_base::is_valid_utf8(p.string()); }))
        ZUV_FUZZ_CHECK(again == expected, "{}",
                       zuv_fuzz::quoted(contents(settings / "recent.txt")));
}

// A table as the settings file writes it, keys in byte order, so that
// tables compare whatever order their keys came in (and a NaN equals
// itself). `dropped` is left out.
std::string sorted_text(zuv_toml::Table table, std::string_view dropped = {}) {
    if (!dropped.empty()) table.erase(dropped);
    table.sort_all();
    auto text = zuv_toml::write_document(table);
    return text ? *text : "unwritable: " + text.error().text();
}

void hook_settings(std::string_view text) {
    const fs::path project = work_folder() / "settings";
    const fs::path file = project / zuv_editor::hook_settings_file;
    write(file, text);
    const auto before = zuv_toml::parse_document(text);
    const auto read = zuv_editor::read_hook_settings(project, "acme.web");
    if (read) {
        ZUV_FUZZ_CHECK(before.has_value());
        const zuv_toml::Value* table = before->find("acme.web");
        ZUV_FUZZ_CHECK(table && table->table_if() &&
                       sorted_text(*table->table_if()) == sorted_text(*read));
    }
    zuv_toml::Table saved;
    zuv_editor::store_setting(saved, "site.name", zuv_toml::Value::of_string("fuzz"));
    auto written = zuv_editor::write_hook_settings(project, "acme.web", saved);
    if (!written) {
        ZUV_FUZZ_CHECK(!written.error().text().empty());
        ZUV_FUZZ_CHECK(contents(file) == text, "the refused file changed");
        return;
    }
    ZUV_FUZZ_CHECK(before.has_value(), "a file that is not TOML was replaced");
    const auto again = zuv_editor::read_hook_settings(project, "acme.web");
    ZUV_FUZZ_CHECK(again && *again == saved, "{}", contents(file));
    auto after = zuv_toml::parse_document(contents(file));
    ZUV_FUZZ_CHECK(after.has_value(), "{}", contents(file));
    ZUV_FUZZ_CHECK(sorted_text(*before, "acme.web") == sorted_text(*after, "acme.web"),
                   "before:\n{}\nafter:\n{}", text, contents(file));
}

void mcp_settings(std::string_view text) {
    const fs::path file = work_folder() / "settings" / "mcp.json";
    write(file, text);
    zuv_json::Object server;
    server.insert("command", "/opt/zuv/mcp");
    zuv_json::Object servers;
    servers.insert("zuv", zuv_json::Value(server));
    auto merged = zuv_editor::mcp::merge_servers(file, "mcpServers", servers);
    auto before = zuv_json::Value::parse(text);
    if (!merged) {
        ZUV_FUZZ_CHECK(!merged.error().text().empty());
        ZUV_FUZZ_CHECK(contents(file) == text, "the refused file changed");
        return;
    }
    auto after = zuv_json::Value::parse(contents(file));
    ZUV_FUZZ_CHECK(after && after->is_object(), "{}", contents(file));
    const zuv_json::Value* entries = after->find("mcpServers");
    ZUV_FUZZ_CHECK(entries && entries->find("zuv") && *entries->find("zuv") == server, "{}",
                   contents(file));
    if (!before) return;  // an empty or absent file
    ZUV_FUZZ_CHECK(before->is_object(), "a merge into {}", text);
    for (const auto& [key, value] : *before->if_object()) {
        const zuv_json::Value* kept = after->find(key);
        ZUV_FUZZ_CHECK(kept != nullptr, "{} was lost", key);
        if (key != "mcpServers") ZUV_FUZZ_CHECK(*kept == value, "{} changed", key);
    }
}

void mcp_lock(std::string_view text) {
    const fs::path project = work_folder() / "mcp_project";
    write(project / "circuits.lock", text);
    if (zuv_editor::mcp::circuit_installed(project))
        ZUV_FUZZ_CHECK(std::string_view(text).find("zuv.mcp") != std::string_view::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    switch (data[0]) {
        case 0:
            theme(text);
            break;
        case 1:
            recent(text);
            break;
        case 2:
            hook_settings(text);
            break;
        case 3:
            mcp_settings(text);
            break;
        default:
            mcp_lock(text);
            break;
    }
    return 0;
}
