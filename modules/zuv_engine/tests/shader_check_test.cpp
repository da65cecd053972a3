/*
 * Checks when shader_circuit_ready accepts a project, which takes a lock entry and a circuit
 * manifest that agree on id and version. A table of small TOML texts covers absent, malformed and
 * mismatched files, each written into its own project directory. A second test asks the same
 * question of files held in a pack in memory.
 */
#include "zuv_engine/shader_check.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shader_project.hpp"

namespace {

using zuv_engine::shader_circuit_ready;
using zuv_engine::testing::ShaderProject;
using zuv_resource::ProjectResources;

// Shared by the rows that vary the lock, so the lock text alone decides their result.
constexpr const char* kManifest120 = "[circuit]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n";

// The first lock entry that has the exact id and is not switched off decides. With 9.9.9 switched
// off and 1.2.0 after it, the second entry is used and matches; with both on, 9.9.9 is compared
// with the manifest's 1.2.0 and the answer is false. Only a boolean false switches an entry off,
// so the text "false" leaves it on.
TEST(ShaderCircuitCheck, Cases) {
    struct Case {
        const char* what;
        std::optional<std::string> lock;      // none: no lock file
        std::optional<std::string> manifest;  // none: no manifest
        // Equal values are not enough: version = 1 on both sides is refused because it is not a
        // text. A syntax error refuses the whole file, even when a matching entry stands before
        // it.
        bool ready;
    } const cases[] = {
        {"matching versions",
         "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\nsha256 = \"ab\"\n", kManifest120,
         true},
        {"no lock", std::nullopt, kManifest120, false},
        {"no manifest", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n", std::nullopt,
         false},
        {"versions compared as bytes", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2\"\n",
         kManifest120, false},
        {"lock entry without version", "[[circuit]]\nid = \"zuv.shader\"\n", kManifest120, false},
        {"lock version not a text", "[[circuit]]\nid = \"zuv.shader\"\nversion = 1\n",
         "[circuit]\nid = \"zuv.shader\"\nversion = 1\n", false},
        {"switched off", "[[circuit]]\nid = \"zuv.shader\"\nenabled = false\nversion = \"1.2.0\"\n",
         kManifest120, false},
        {"enabled as a text counts as on",
         "[[circuit]]\nid = \"zuv.shader\"\nenabled = \"false\"\nversion = \"1.2.0\"\n",
         kManifest120, true},
        {"first entry off, second used",
         "[[circuit]]\nid = \"zuv.shader\"\nenabled = false\nversion = \"9.9.9\"\n"
         "[[circuit]]\nid = \"zuv.shader\"\nenabled = true\nversion = \"1.2.0\"\n",
         kManifest120, true},
        {"first matching entry decides",
         "[[circuit]]\nid = \"zuv.shader\"\nversion = \"9.9.9\"\n"
         "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         kManifest120, false},
        {"other circuits passed over",
         "[[circuit]]\nid = \"zuv_sky\"\nversion = \"1.2.0\"\n"
         "[[circuit]]\nid = \"ZUV.SHADER\"\nversion = \"1.2.0\"\n"
         "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         kManifest120, true},
        {"non-table elements passed over",
         "circuit = [1, \"x\", {id = \"zuv.shader\", version = \"1.2.0\"}]\n", kManifest120, true},
        {"circuit as a single table", "[circuit]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         kManifest120, false},
        {"lock syntax error", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\nbroken =\n",
         kManifest120, false},
        {"manifest syntax error", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         "[circuit\nid = \"zuv.shader\"\n", false},
        {"manifest of another circuit", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         "[circuit]\nid = \"zuv.other\"\nversion = \"1.2.0\"\n", false},
        {"manifest circuit not a table", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         "circuit = \"zuv.shader\"\n", false},
        {"manifest without version", "[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n",
         "[circuit]\nid = \"zuv.shader\"\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so a file written for an earlier row cannot stand in for one
        // that this row leaves out.
        ShaderProject project;
        if (c.lock) project.write("circuits.lock", *c.lock);
        if (c.manifest) project.write("circuits/zuv.shader/circuit.toml", *c.manifest);
        EXPECT_EQ(shader_circuit_ready(ProjectResources(project.path())), c.ready);
    }
}

TEST(ShaderCircuitCheck, ReadsThroughTheGamePack) {
    auto files = std::make_shared<zuv_resource::PackedFiles>();
    // Copies the characters without a terminating zero, as a file on disk would hold them.
    auto bytes = [](std::string_view text) {
        return zuv_resource::Bytes(text.begin(), text.end());
    };
    files->files["circuits.lock"] =
        bytes("[[circuit]]\nid = \"zuv.shader\"\nversion = \"1.2.0\"\n");
    // Pack keys are the same project-relative paths that the table test writes to disk.
    files->files["circuits/zuv.shader/circuit.toml"] = bytes(kManifest120);
    EXPECT_TRUE(shader_circuit_ready(ProjectResources::from_pack(files)));
    // The manifest stays in the pack, so the change from true to false comes from the lock alone.
    files->files.erase("circuits.lock");
    EXPECT_FALSE(shader_circuit_ready(ProjectResources::from_pack(files)));
}

}  // namespace
