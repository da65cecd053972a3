// The one check every save of an open document passes: what another
// program wrote is never written over unseen, and a second save of the
// same version is the user's choice to replace it.

#include "zuv_editor_core/save_check.hpp"

#include <gtest/gtest.h>

#include "common/files_fixture.hpp"

namespace zuv_editor {
namespace {

using testing::FilesProject;

// The expected messages below spell this path out, so a change here needs the same change there.
constexpr std::string_view kFile = "scripts/door.x";

// Turns a result into text, so that a failed comparison prints the refusal itself and not just
// false.
std::string verdict(const zuv_base::Result<void>& result) {
    return result ? std::string("writes") : result.error().text();
}

// Each case makes a first save. A refused one goes on to a changed file and then to a repeated
// save, with the same refused record passed to every call.
TEST(SaveCheck, WritesOnlyOverWhatTheDocumentKnowsOrIsWriting) {
    struct Case {
        std::string_view name;
        std::optional<std::string> disk;   // none: no file
        std::optional<std::string> known;  // none: the document never saw a file
        std::string writing;
        bool writes;
    };
    // At 100 bytes it is longer than the three-byte texts it is compared with, while "olx" in the
    // table has their length and differs only in content.
    const std::string big(100, 'x');
    const Case cases[] = {
        {"the file as last read", "old", "old", "new", true},
        {"the file already holds the new text", "new", "old", "new", true},
        {"another program's text", "theirs", "old", "new", false},
        {"another program's text of the same size", "olx", "old", "new", false},
        {"a file larger than both texts", big, "old", "new", false},
        {"the file deleted by another program", std::nullopt, "old", "new", false},
        {"no file yet for a document that never had one", std::nullopt, std::nullopt, "new", true},
        {"a file where the document never had one", "theirs", std::nullopt, "new", false},
        {"an empty file known as empty", "", "", "new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, since the refused cases leave a file behind.
        FilesProject p;
        if (c.disk) p.folder.write(kFile, *c.disk);
        const auto& resources = p.state.project->resources;
        // Keeps "never saw a file" (nullopt) apart from "saw an empty file" (an empty view); the
        // last case depends on the difference. The view points into c, which outlives it.
        const std::optional<std::string_view> known =
            c.known ? std::optional<std::string_view>(*c.known) : std::nullopt;
        // Starts empty and carries the refused version from one call to the next; that is how a
        // repeated save is told from a first one.
        std::optional<OutsideChange> refused;
        auto first = check_before_save(resources, kFile, known, c.writing, refused);
        if (c.writes) {
            EXPECT_EQ(verdict(first), "writes");
            EXPECT_FALSE(refused);
            continue;
        }
        EXPECT_EQ(verdict(first),
                  "Another program changed scripts/door.x; saving again replaces that version.");
        // For the deleted file this means that there is still none after the refusal.
        EXPECT_EQ(p.folder.exists(kFile), c.disk.has_value()) << "the check never writes";
        // A change after the refusal is another version, told again.
        p.folder.write(kFile, "theirs, later");
        // This refusal records the later text, which is why the next call, with the file
        // untouched, goes through.
        EXPECT_FALSE(check_before_save(resources, kFile, known, c.writing, refused));
        // Saving again with the file as it was refused is the user's choice.
        EXPECT_EQ(verdict(check_before_save(resources, kFile, known, c.writing, refused)),
                  "writes");
        // Acceptance also empties the record, so no earlier refusal is left standing.
        EXPECT_FALSE(refused);
    }
}

TEST(SaveCheck, APathHoldingNoFileIsLeftToTheWrite) {
    FilesProject p;
    // Creates a directory at the file's own path, so something exists there that cannot be read as
    // a file.
    std::filesystem::create_directories(p.folder.path() / kFile);
    std::optional<OutsideChange> refused;
    const auto& resources = p.state.project->resources;
    EXPECT_EQ(verdict(check_before_save(resources, kFile, std::string_view("old"), "new", refused)),
              "writes");
    EXPECT_FALSE(refused);
    // The check above let the save pass and recorded nothing; the error comes from the write, and
    // its message starts with the path.
    auto written = resources.write_bytes(kFile, std::string_view("new"));
    ASSERT_FALSE(written) << "the write refuses it in its own words";
    EXPECT_TRUE(written.error().text().starts_with("writing scripts/door.x"))
        << written.error().text();
}

TEST(SaveCheck, TheInterfaceFormRefusesUntilTheFileHoldsEitherText) {
    FilesProject p;
    const auto& resources = p.state.project->resources;
    p.folder.write("interfaces/hud.xui", "theirs");
    // This form takes no refused record, so the second save is turned down like the first;
    // repeating it does not count as consent to replace the file.
    for (int save = 0; save < 2; ++save) {
        EXPECT_EQ(
            verdict(check_before_interface_save(resources, "interfaces/hud.xui", "old", "new")),
            "interfaces/hud.xui changed on disk. Copy your edits before reopening it.");
    }
    // Once the disk holds the text the document knows, the same call passes.
    p.folder.write("interfaces/hud.xui", "old");
    EXPECT_EQ(verdict(check_before_interface_save(resources, "interfaces/hud.xui", "old", "new")),
              "writes");
}

}  // namespace
}  // namespace zuv_editor
