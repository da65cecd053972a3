// Every scene example of the user guide read back by the scene reader: a
// whole document or one entity record, in a ```json block or an indented
// block. An example must read, and must hold no key that loading the scene
// would warn about. Blocks holding "..." are outlines and hooks.md's lines
// are no scenes; both are passed over.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_ecs/world.hpp"
#include "zuv_gamesys/scene_file.hpp"

namespace {

using zuv_gamesys::SceneFile;

struct Snippet {
    std::string page;
    int line = 0;  // of the block's first line
    std::string text;
};

// The code blocks of a page that look like scene JSON: a fenced json block, or
// an indented block whose first line opens an object.
std::vector<Snippet> json_blocks(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<Snippet> out;
    std::string line;
    int number = 0;
    // The block being read, while `open` (a plain value: an optional one
    // reads as uninitialised to GCC's optimiser).
    Snippet block;
    bool open = false;
    bool fenced = false;
    auto close = [&] {
        if (open) out.push_back(std::move(block));
        block = {};
        open = false;
    };
    auto start = [&](int first, std::string text) {
        block = {file.filename().string(), first, std::move(text)};
        open = true;
    };
    while (std::getline(in, line)) {
        ++number;
        if (fenced) {
            if (line.starts_with("```")) {
                fenced = false;
                close();
            } else {
                block.text += line + "\n";
            }
            continue;
        }
        if (line.starts_with("```json")) {
            fenced = true;
            start(number + 1, {});
            continue;
        }
        if (open) {
            if (line.starts_with("    ") || line.empty()) {
                block.text += line + "\n";
                continue;
            }
            close();
        }
        if (line.starts_with("    {")) start(number, line + "\n");
    }
    close();
    return out;
}

bool is_scene_example(const Snippet& snippet) {
    return snippet.text.find("...") == std::string::npos &&
           snippet.text.find("\"name\"") != std::string::npos;
}

TEST(DocsSnippets, EverySceneExampleReadsWithoutWarnings) {
    std::set<std::string> pages_with_examples;
    const zuv_ecs::World world;
    for (const auto& entry : std::filesystem::directory_iterator(ZUV_DOCS_DIR)) {
        if (entry.path().extension() != ".md") continue;
        for (const Snippet& snippet : json_blocks(entry.path())) {
            if (!is_scene_example(snippet)) continue;
            pages_with_examples.insert(snippet.page);
            const std::string where = snippet.page + ":" + std::to_string(snippet.line);
            const bool whole = snippet.text.find("\"entities\"") != std::string::npos;
            const std::string document =
                whole ? snippet.text : R"({"version": 1, "entities": [)" + snippet.text + "]}";
            std::vector<zuv_gamesys::scene_file::SkippedKey> skipped;
            auto scene = SceneFile::parse(document, skipped);
            ASSERT_TRUE(scene) << where << ": " << scene.error().text();
            for (const auto& key : skipped) {
                ADD_FAILURE() << where << ": "
                              << zuv_gamesys::scene_file::skipped_key_warning(
                                     snippet.page, scene->entities[key.entity_index].name, key);
            }
            for (const auto& entity : scene->entities) {
                for (const auto& [key, value] : entity.extra.values) {
                    EXPECT_EQ(zuv_gamesys::scene_file::likely_entity_key(world, key), std::nullopt)
                        << where << ": entity `" << entity.name << "` key `" << key << "`";
                }
            }
        }
    }
    // The pages known to show scenes: a change to how blocks are found must
    // not leave them unread.
    EXPECT_TRUE(pages_with_examples.contains("first-game.md"));
    EXPECT_TRUE(pages_with_examples.contains("voxel.md"));
}

}  // namespace
