#pragma once
// A scratch project, a fake player program of this build (the build-id
// marker and one empty trust slot in otherwise arbitrary bytes) and the job
// that exports one to the other.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "files_fixture.hpp"
#include "zuv_buildid/build_id.hpp"
#include "zuv_editor_export/export.hpp"

namespace zuv_editor::testing {

// The bytes of a player that matches this editor, with an empty slot at
// `slot_offset`.
inline std::string fake_player(std::string_view id = zuv_buildid::build_id()) {
    std::string bytes =
        "\x7f"
        "ELF fake player\n";
    bytes += std::string(100, 'x');
    bytes += "ZUV-TRUST-SLOT:1";
    bytes += std::string(112, '\0');
    bytes += std::string(50, 'y');
    bytes += zuv_buildid::kBuildIdMarker;
    bytes += id;
    bytes += std::string(20, 'z');
    return bytes;
}

inline std::size_t fake_slot_offset() {
    return fake_player().find("ZUV-TRUST-SLOT:1");
}

struct ExportFixture : ::testing::Test {
    ScratchFolder scratch;
    std::filesystem::path project = scratch.path() / "project";
    std::filesystem::path editor = scratch.path() / "editor";
    std::filesystem::path output = scratch.path() / "out";

    void SetUp() override {
        scratch.write("project/zuv.project", "[project]\ntitle = \"My Game\"\n");
        scratch.write("project/main.zscene", "scene");
        scratch.write("editor/players/linux/zuv-player", fake_player());
        scratch.write("editor/players/mac/zuv-player", fake_player());
        scratch.write("editor/players/web/zuv_web.wasm", fake_player());
    }

    export_::ExportJob job(std::string_view platform, std::string_view title = " My Game! ") const {
        auto hooks = builtin_hooks();
        const HookEntry* entry = find_hook(hooks, platform);
        EXPECT_NE(entry, nullptr) << platform;
        return export_::ExportJob{
            .status = platform_status(*entry, editor),
            .editor_folder = editor,
            .project = project,
            .title = std::string(title),
            .output = output,
            .key_path = std::nullopt,
            .platform = *entry,
            .protection = {},
        };
    }

    std::filesystem::path make_key() const {
        const auto path = scratch.path() / "keys" / "k";
        auto key = zuv_export_security::PublisherSigningKey::generate();
        EXPECT_TRUE(key && key->save(path));
        return path;
    }
};

}  // namespace zuv_editor::testing
