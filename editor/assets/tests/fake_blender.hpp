#pragma once
// A stand-in for Blender that the import tests name in ZUV_BLENDER: a shell
// script that records its arguments and then, as asked, writes a one-mesh
// imported model where the import script would, ends well without writing
// anything, fails with the given error output, or never ends (ignoring
// SIGTERM too, with a child of its own that does the same, when asked).
// The variable is put back when the fixture ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "fake_programs.hpp"

namespace zuv_editor::testing {

// The manifest the fake writes: one material, one frame of one mesh.
inline constexpr std::string_view kFakeManifest =
    R"({"materials": [{"color": [1, 1, 1, 1], "texture": null, "blended": false, )"
    R"("unlit": false, "cutoff": 0.0, "roughness": 0.5, "metallic": 0.0, )"
    R"("emission": [0, 0, 0], "double_sided": false}], "frames": [["frame-0-0.mesh"]], )"
    R"("clips": [], "rest": 0, "bounds": [[0, 0, 0], [1, 1, 1]], "warnings": ["a warning"]})";

class FakeBlender {
  public:
    enum class Behaviour { writes_model, writes_nothing, fails, hangs, ignores_term };

    explicit FakeBlender(Behaviour behaviour, std::string_view errors = {}) {
        std::string body = "printf '%s\\n' \"$@\" > '" + record().string() + "'\n";
        body += "for last; do :; done\n";
        switch (behaviour) {
            case Behaviour::writes_model:
                body += "dir=$(dirname \"$last\")\n";
                body += "head -c 96 /dev/zero > \"$dir/frame-0-0.mesh\"\n";
                body +=
                    "cat > \"$last\" <<'MANIFEST'\n" + std::string(kFakeManifest) + "\nMANIFEST\n";
                body += "echo 'Blender quit'\n";
                break;
            case Behaviour::writes_nothing:
                body += "echo 'Blender quit'\n";
                break;
            case Behaviour::fails:
                body += "printf '%s' '" + std::string(errors) + "' >&2\nexit 1\n";
                break;
            case Behaviour::hangs:
                body += "sleep 3600\n";
                break;
            case Behaviour::ignores_term:
                // The child inherits the ignored signal.
                body += "trap '' TERM\nsleep 3600 &\n";
                body += "echo \"$$ $!\" > '" + (folder_ / "pids.tmp").string() + "'\n";
                body += "mv '" + (folder_ / "pids.tmp").string() + "' '" +
                        (folder_ / "pids").string() + "'\nwait\n";
                break;
        }
        program_ = folder_.write("blender-fake", "#!/bin/sh\n" + body);
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
        const char* old = std::getenv("ZUV_BLENDER");
        if (old) old_ = old;
        ::setenv("ZUV_BLENDER", program_.c_str(), 1);
    }
    ~FakeBlender() {
        if (old_) {
            ::setenv("ZUV_BLENDER", old_->c_str(), 1);
        } else {
            ::unsetenv("ZUV_BLENDER");
        }
    }
    FakeBlender(const FakeBlender&) = delete;
    FakeBlender& operator=(const FakeBlender&) = delete;

    std::filesystem::path record() const { return folder_ / "arguments.txt"; }
    // The arguments of the last run, one a line.
    std::string arguments() const { return folder_.read("arguments.txt"); }
    // Whether it was started at all.
    bool ran() const { return std::filesystem::exists(record()); }
    // `ignores_term`: the ids of the fake and of its child, once both run.
    std::filesystem::path pids() const { return folder_ / "pids"; }

  private:
    zuv_editor_test::TempFolder folder_;
    std::filesystem::path program_;
    std::optional<std::string> old_;
};

// Leaves nothing in the environment that could lead to a Blender: no
// ZUV_BLENDER, an empty PATH, no ProgramFiles.
class NoBlender {
  public:
    NoBlender() {
        for (const char* name : {"ZUV_BLENDER", "PATH", "ProgramFiles"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("PATH", empty_.path().c_str(), 1);
    }
    ~NoBlender() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }

  private:
    zuv_editor_test::TempFolder empty_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace zuv_editor::testing
