/*
 * Installs, updates and removes small signed releases in a temporary project, then checks the
 * folders on disk and the entries in `circuits.lock`. The fixture's `release` builds a package
 * whose `scripts/main.x` holds its own version, so reading that one file back tells which version
 * is in place. `put` installs it with the fixture's key, while `folder` and `lock` look at what
 * the project now holds. Refusals are provoked by edited releases, by what already lies in the
 * project, or by replaced steps in `InstallSteps`.
 */
#include "zuv_circuit/install.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "release_maker.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;
using testing::MadeRelease;
using testing::make_release;
using testing::manifest_text;
using testing::Signer;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Install : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the test's name, so tests in the same temporary directory don't meet
        // each other's projects.
        root_ = fs::path(::testing::TempDir()) /
                ("install_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed skips `TearDown`, so what it left is cleared here before the
        // project is made.
        fs::remove_all(root_);
        project_ = root_ / "game";
        fs::create_directories(project_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // `dependencies` is the inside of a TOML inline table: `"acme.base" = "1.0"` becomes
    // `dependencies = { "acme.base" = "1.0" }`. When it is empty the key is left out altogether.
    MadeRelease release(std::string_view id, std::string_view version, std::string_view extra = "",
                        std::string_view dependencies = "") {
        std::string before =
            dependencies.empty() ? "" : fmt::format("dependencies = {{ {} }}", dependencies);
        return make_release(manifest_text(id, version, extra, before), signer_,
                            {{"scripts/main.x", std::string(version)}});
    }
    zuv_base::Result<void> put(const MadeRelease& r, const InstallOptions& options = {}) {
        return install(project_, r.release, r.package, keys_, "https://registry/download", options);
    }
    // Success gives the text "installed", so one string comparison covers both outcomes and an
    // unexpected success shows up in the failure output.
    std::string error_of(const zuv_base::Result<void>& result) {
        return result ? std::string("installed") : result.error().text();
    }
    fs::path folder(std::string_view id) { return project_ / "circuits" / std::string(id); }
    // Reads the file anew at each call, so a test sees what is on disk and not a copy from before
    // the last step.
    Lock lock() { return read_lock(project_).value(); }

    Signer signer_{7};
    // Built from `signer_`, which must stay declared above it: members are initialized in the
    // order of their declaration.
    std::vector<PublisherKey> keys_{signer_.key("k1")};
    fs::path root_;
    fs::path project_;
};

TEST_F(Install, FirstInstallUpdateAndRemoval) {
    MadeRelease first = release("acme.rain", "1.0.0");
    // The digest is put in capitals before the install, so the release must be accepted in that
    // form too. The lock entry is compared with the same capitals further down.
    for (char& c : first.release.package.sha256) c = static_cast<char>(std::toupper(c));
    // The text after `<<` is evaluated only when the assertion fails; it then runs the install a
    // second time to get the error.
    ASSERT_TRUE(put(first)) << error_of(put(first));
    EXPECT_EQ(read_text(folder("acme.rain") / "scripts" / "main.x"), "1.0.0");
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging"));
    ASSERT_EQ(lock().circuit.size(), 1u);
    EXPECT_EQ(lock().circuit[0], (Locked{"acme.rain", "1.0.0", first.release.package.sha256,
                                         "https://registry/download", true}));

    // An update keeps a disabled Circuit disabled.
    ASSERT_TRUE(set_enabled(project_, "acme.rain", false));
    ASSERT_TRUE(put(release("acme.rain", "1.1.0")));
    EXPECT_EQ(read_text(folder("acme.rain") / "scripts" / "main.x"), "1.1.0");
    EXPECT_EQ(lock().circuit[0].version, "1.1.0");
    EXPECT_FALSE(lock().circuit[0].enabled);
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging"));

    ASSERT_TRUE(uninstall(project_, "acme.rain"));
    EXPECT_FALSE(fs::exists(folder("acme.rain")));
    EXPECT_TRUE(lock().circuit.empty());
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging"));
    // A second removal is an error with a message, not a silent success.
    EXPECT_EQ(uninstall(project_, "acme.rain").error().text(), "acme.rain isn't installed");
}

TEST_F(Install, RefusalsLeaveTheProjectAsItWas) {
    MadeRelease good = release("acme.rain", "1.0.0");
    MadeRelease changed = good;
    // Only the manifest in the release record is edited. The package was built before this, so its
    // own `circuit.toml` lacks the permission and the two disagree.
    changed.release.manifest.circuit.permissions.push_back("project.read");
    MadeRelease unsupported = release("acme.rain", "1.0.0");
    // This edit also makes the record differ from the packaged `circuit.toml`, yet the message
    // expected below is the one about the engine: that check must report first.
    unsupported.release.manifest.circuit.zuv = ">=0.2";
    struct Case {
        std::string_view what;
        const MadeRelease* release;
        std::string message;
    };
    const Case cases[] = {
        {"package manifest differs", &changed,
         "the package's circuit.toml doesn't match the published release"},
        {"engine", &unsupported, "Test Circuit 1.0.0 needs Zuv >=0.2 (this is 0.1.5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(put(*c.release)), c.message) << c.what;
        EXPECT_FALSE(fs::exists(folder("acme.rain"))) << c.what;
        EXPECT_FALSE(fs::exists(project_ / "circuits.lock")) << c.what;
        // The staged copy must be gone as well, or it would stay behind as litter after a refused
        // install.
        EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging" / "acme.rain.new")) << c.what;
    }

    // A folder Zuv did not install is never replaced.
    fs::create_directories(folder("acme.rain"));
    std::ofstream(folder("acme.rain") / "mine.txt") << "hand-made";
    EXPECT_EQ(error_of(put(good)),
              folder("acme.rain").string() +
                  " exists but Zuv didn't install it, so Zuv won't replace it. Move that folder "
                  "first.");
    EXPECT_EQ(read_text(folder("acme.rain") / "mine.txt"), "hand-made");
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging" / "acme.rain.new"));
}

TEST_F(Install, LeftoversOfAnInterruptedInstallAreCleared) {
    // Stands for a staging folder left half filled. If the new package were unpacked over it,
    // `junk` would be moved into place with the Circuit.
    fs::create_directories(project_ / "circuits" / ".staging" / "acme.rain.new" / "junk");
    ASSERT_TRUE(put(release("acme.rain", "1.0.0")));
    EXPECT_FALSE(fs::exists(folder("acme.rain") / "junk"));
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging"));
}

TEST_F(Install, Dependencies) {
    ASSERT_TRUE(put(release("acme.base", "1.2.0")));
    ASSERT_TRUE(set_enabled(project_, "acme.base", false));  // disabled still counts
    // The bare requirement `1` is shown as `^1` in the message, whereas the comparator form in the
    // next check is quoted as it was written.
    EXPECT_EQ(error_of(put(release("acme.top", "1.0.0", "", "\"acme.gone\" = \"1\""))),
              "Test Circuit needs the Circuit acme.gone (^1). Install it first.");
    EXPECT_EQ(error_of(put(release("acme.top", "1.0.0", "", "\"acme.base\" = \">=2, <3\""))),
              "Test Circuit needs acme.base >=2, <3, but the project has 1.2.0");
    // `1.0` accepts the installed 1.2.0 but not 2.0.0, so it lets this install through and later
    // blocks the update of `acme.base`.
    ASSERT_TRUE(put(release("acme.top", "1.0.0", "", "\"acme.base\" = \"1.0\"")));
    // A disabled dependent still holds its dependency: both the update and the removal below are
    // refused because of it.
    ASSERT_TRUE(set_enabled(project_, "acme.top", false));
    EXPECT_EQ(error_of(put(release("acme.base", "2.0.0"))),
              "Test Circuit needs acme.base 1.0; 2.0.0 would break it");
    EXPECT_EQ(lock().find_entry("acme.base")->version, "1.2.0");
    EXPECT_EQ(error_of(uninstall(project_, "acme.base")),
              "Test Circuit needs acme.base. Uninstall Test Circuit first.");
    EXPECT_TRUE(fs::exists(folder("acme.base")));
}

// Every failure after the old folder was moved aside puts it back, the
// lock still naming it.
TEST_F(Install, FailuresAfterTheSwapRollBack) {
    ASSERT_TRUE(put(release("acme.rain", "1.0.0")));
    const Lock before = lock();
    struct Case {
        std::string_view what;
        // Replaces one step in the options. `calls` lets the replacement fail at a chosen call and
        // let the others through.
        std::function<void(InstallSteps&, int& calls)> fault;
        std::string message;
    };
    const Case cases[] = {
        {"moving the new version in",
         [](InstallSteps& s, int& calls) {
             // The first rename moves the old folder aside and the second moves the new one in.
             // Only the second fails, so later renames can still succeed while the old folder is
             // put back.
             s.rename = [&calls](const fs::path& from,
                                 const fs::path& to) -> zuv_base::Result<void> {
                 if (++calls == 2) return zuv_base::fail("disk on fire");
                 fs::rename(from, to);
                 return {};
             };
         },
         "moving the new version into place: disk on fire"},
        {"reading the lock again",
         [](InstallSteps& s, int& calls) {
             // The first read goes through; the second, made after the folders were swapped,
             // fails.
             s.read_lock = [&calls](const fs::path& p) -> zuv_base::Result<Lock> {
                 if (++calls == 2) return zuv_base::fail("lock vanished");
                 return read_lock(p);
             };
         },
         "lock vanished"},
        {"writing the lock",
         [](InstallSteps& s, int&) {
             s.write_lock = [](std::vector<Locked>, const fs::path&) -> zuv_base::Result<void> {
                 return zuv_base::fail("no space left");
             };
         },
         "writing circuits.lock: no space left"},
    };
    for (const Case& c : cases) {
        // The replaced steps hold a reference to this counter, so it must outlive the install, and
        // each case has to start again from zero.
        int calls = 0;
        InstallOptions options;
        c.fault(options.steps, calls);
        EXPECT_EQ(error_of(put(release("acme.rain", "2.0.0"), options)), c.message) << c.what;
        EXPECT_EQ(read_text(folder("acme.rain") / "scripts" / "main.x"), "1.0.0") << c.what;
        EXPECT_EQ(lock().circuit, before.circuit) << c.what;
        EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging" / "acme.rain.previous"))
            << c.what;
        // The next install finds the project as it was.
        ASSERT_TRUE(put(release("acme.rain", "1.0.0"))) << c.what;
    }
}

TEST_F(Install, RemovalPutsTheFolderBackWhenTheLockCannotBeWritten) {
    ASSERT_TRUE(put(release("acme.rain", "1.0.0")));
    InstallSteps steps;
    steps.write_lock = [](std::vector<Locked>, const fs::path&) -> zuv_base::Result<void> {
        return zuv_base::fail("read-only");
    };
    EXPECT_EQ(error_of(uninstall(project_, "acme.rain", steps)), "read-only");
    // The lock still names the Circuit, so its folder has to be there with its contents.
    EXPECT_TRUE(fs::exists(folder("acme.rain") / "circuit.toml"));
    EXPECT_EQ(lock().circuit.size(), 1u);

    // A folder deleted by hand: the entry still goes.
    fs::remove_all(folder("acme.rain"));
    ASSERT_TRUE(uninstall(project_, "acme.rain"));
    EXPECT_TRUE(lock().circuit.empty());
}

// A shared project cannot point an install or a removal outside itself.
TEST_F(Install, LinkedFoldersAreRefused) {
    // Lies beside the project but under `root_`, so `TearDown` removes it too. It holds an
    // `acme.rain` folder, which would pass for the installed one when `circuits` itself is the
    // link.
    const fs::path outside = root_ / "outside";
    fs::create_directories(outside / "acme.rain");
    std::ofstream(outside / "acme.rain" / "keep.txt") << "keep";
    struct Case {
        fs::path link;
        fs::path to;
    };
    const Case cases[] = {
        {project_ / "circuits", outside},
        {project_ / "circuits" / ".staging", outside},
        {project_ / "circuits" / "acme.rain", outside / "acme.rain"},
    };
    for (const Case& c : cases) {
        // `remove_all` deletes a symbolic link itself and doesn't follow it, so the link of the
        // previous case goes and `outside` keeps its files.
        fs::remove_all(project_);
        fs::create_directories(c.link.parent_path());
        fs::create_directory_symlink(c.to, c.link);
        // Without this entry the removal could stop at "isn't installed" and would not show that
        // the link is refused.
        ASSERT_TRUE(write_lock({{"acme.rain", "1.0.0", "0", "s", true}}, project_));
        const std::string message =
            c.link.string() + " is a link; Zuv changes Circuits only inside the project";
        EXPECT_EQ(error_of(put(release("acme.rain", "1.0.0"))), message);
        EXPECT_EQ(error_of(uninstall(project_, "acme.rain")), message);
        EXPECT_EQ(read_text(outside / "acme.rain" / "keep.txt"), "keep");
        // Still just `acme.rain`: neither a staging folder nor a new Circuit was written through
        // the link.
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), {}), 1);
    }
    EXPECT_FALSE(uninstall(project_, "../outside"));
}

}  // namespace
}  // namespace zuv_circuit
