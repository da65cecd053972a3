// The road of one install, end to end against the fake registry: the
// release list, the download link, the package, the checks and the project.

#include <gtest/gtest.h>

#include "common/fake_registry.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/net/registry.hpp"
#include "zuv_circuit/release_json.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;
using testing::MadeRelease;
using testing::ok_json;
using testing::Reply;

// Gives each test its own project directory and one signer whose key install() is given. publish()
// sets what the registry offers, and install_latest() then goes through the client to the project,
// so a test changes the registry first and installs afterwards.
struct InstallFlow : testing::RegistryFixture {
    void SetUp() override {
        project = fs::path(::testing::TempDir()) /
                  ("flow_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since the directory name depends
        // only on the test's name.
        fs::remove_all(project);
        fs::create_directories(project);
    }
    void TearDown() override {
        fs::remove_all(project);
        // This override replaces the base fixture's TearDown, so the fake registry is stopped only
        // because it is called here.
        RegistryFixture::TearDown();
    }

    // Publishes `made` as the only release of its Circuit, its package at
    // /files/<version> answered by `package` (the package itself by default).
    void publish(const MadeRelease& made, std::optional<Reply> package = std::nullopt) {
        // Publishing again replaces the release list, so the new version becomes the only one
        // listed, while the older version's link and package routes stay. The link announces the
        // size from the manifest even when `package` substitutes another reply.
        const Info& info = made.release.manifest.circuit;
        std::string release;
        write_json(made.release, release);
        registry.route("/circuits/acme.sky/releases",
                       ok_json(fmt::format(R"({{"releases":[{{"release":{},"version":"{}",)"
                                           R"("channel":"stable","zuv":"{}","platforms":[],)"
                                           R"("published_at":1}}]}})",
                                           release, info.version, info.zuv)));
        registry.route(
            fmt::format("/circuits/acme.sky/releases/{}/download?format=json", info.version),
            ok_json(fmt::format(R"({{"url":"{}","size":{}}})", registry.file_url(info.version),
                                made.release.package.size)));
        const std::string bytes(made.package.begin(), made.package.end());
        registry.route("/files/" + info.version, package.value_or(Reply{.body = bytes}));
    }

    // What the install job does: the newest release, its package, the install.
    std::string install_latest() {
        // Returns "installed", "no release" or the text of the first step that failed, so a test
        // can tell from one string how far the install came.
        const RegistryClient client(registry.base(), "tok");
        auto releases = client.circuit_releases("acme.sky");
        if (!releases) return releases.error().message;
        if (releases->empty()) return "no release";
        // `release` and `version` refer into `releases`, which must stay alive until install() has
        // returned.
        const ReleaseManifest& release = releases->front().release;
        const std::string& version = release.manifest.circuit.version;
        // `send` is left empty, so this download also runs without a progress receiver.
        DownloadProgress progress{.name = "Sky", .version = version};
        auto bytes = client.download_release("acme.sky", version, progress);
        if (!bytes) return bytes.error().message;
        // A view of the downloaded string, not a copy; `bytes` must outlive the install() call.
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
        InstallOptions options;
        options.receipt_writers = receipt_writers();
        auto installed = install(project, release, std::span(data, bytes->size()), keys,
                                 client.circuit_download_url("acme.sky", version), options);
        return installed ? "installed" : installed.error().text();
    }

    // The script holds the version text, so packages of different versions differ in content as
    // well as in manifest.
    MadeRelease release(std::string_view version) {
        return testing::make_release(testing::manifest_text("acme.sky", version), signer,
                                     {{"scripts/main.x", std::string(version)}});
    }

    // Must be declared before `keys`, whose initializer uses it; members are initialized in
    // declaration order.
    testing::Signer signer{5};
    std::vector<PublisherKey> keys{signer.key("k1")};
    fs::path project;
};

TEST_F(InstallFlow, InstallsUpdatesAndRemovesFromTheRegistry) {
    publish(release("1.0.0"));
    ASSERT_EQ(install_latest(), "installed");
    publish(release("1.1.0"));
    ASSERT_EQ(install_latest(), "installed");
    auto lock = read_lock(project);
    ASSERT_TRUE(lock) << lock.error().text();
    // Still one entry after two installs: the update replaced the old version's record.
    ASSERT_EQ(lock->circuit.size(), 1u);
    EXPECT_EQ(lock->circuit[0].version, "1.1.0");
    // The recorded source is the plain download address, without the "?format=json" used to ask
    // for the link.
    EXPECT_EQ(lock->circuit[0].source,
              registry.base() + "/circuits/acme.sky/releases/1.1.0/download");
    ASSERT_TRUE(uninstall(project, "acme.sky"));
    EXPECT_TRUE(read_lock(project)->circuit.empty());
    EXPECT_FALSE(fs::exists(project / "circuits" / "acme.sky"));
}

// A package that is cut short or changed on the way never reaches the
// project; the installed version stays.
TEST_F(InstallFlow, ABrokenPackageChangesNothing) {
    publish(release("1.0.0"));
    ASSERT_EQ(install_latest(), "installed");

    const MadeRelease next = release("1.1.0");
    std::string bytes(next.package.begin(), next.package.end());
    // Sends the first half and declares the whole length: 1001 bytes would give 500 sent and 501
    // missing. The download therefore fails before install() is reached.
    publish(next, testing::short_package(bytes.substr(0, bytes.size() / 2),
                                         bytes.size() - bytes.size() / 2));
    EXPECT_TRUE(install_latest().starts_with("Couldn't reach the Circuit API: "));
    // Flipping one bit leaves the length right, so the transfer succeeds and the checksum has to
    // catch the change.
    bytes[bytes.size() / 2] ^= 1;
    publish(next, Reply{.body = bytes});
    EXPECT_TRUE(install_latest().starts_with("checksum mismatch: ")) << install_latest();
    // Checked after both failures, so neither the cut package nor the altered one may have touched
    // the lock.
    EXPECT_EQ(read_lock(project)->circuit.at(0).version, "1.0.0");
}

}  // namespace
}  // namespace zuv_circuit
