/*
 * Installs signed packages that contain a real shared library into a temporary project, then
 * checks when verify_native_circuit accepts them. The fixture supplies the project, a settings
 * folder, the signing keys and short helpers. A test usually makes a release, installs it with
 * put, changes something on disk or in the lockfile, and compares the verification result as text.
 * One test goes all the way and runs the library's entry point from the verified copy.
 */
#include "zuv_circuit/native.hpp"

#include <dlfcn.h>

#include <fstream>

#include <gtest/gtest.h>

#include "release_maker.hpp"
#include "zuv_circuit/install.hpp"
#include "zuv_circuit/release_json.hpp"

namespace zuv_circuit {
namespace {

namespace fs = std::filesystem;
using testing::MadeRelease;
using testing::Signer;

// Builds the manifest of a Circuit with a native editor. The entry is keyed by the target of the
// computer running the test, so verification finds a library for it anywhere.
std::string native_manifest(std::string_view id, std::string_view version,
                            std::string_view extra = "", std::string_view dependencies = "") {
    std::string before = fmt::format("[entry]\nnative = {{ \"{}\" = \"lib/editor.so\" }}\n",
                                     zuv_hook::this_computer_target());
    // Dependencies go in front because after the [entry] header they would be read as a key of
    // that table.
    if (!dependencies.empty())
        before = fmt::format("dependencies = {{ {} }}\n", dependencies) + before;
    // TOML refuses a key given twice, so the default architectures are left out when the caller's
    // lines already name some.
    std::string info = std::string(extra).find("architectures") == std::string::npos
                           ? "architectures = [\"x86_64\", \"aarch64\"]\n"
                           : "";
    return testing::manifest_text(
        id, version, info + "permissions = [\"native\", \"editor.ui\"]\n" + std::string(extra),
        before);
}

// Gives each test its own project and settings folders, so that installs and records do not leak
// from one to another.
class Native : public ::testing::Test {
  public:
    void SetUp() override {
        root_ = fs::path(::testing::TempDir()) /
                ("native_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since TearDown did not run then.
        fs::remove_all(root_);
        project_ = root_ / "game";
        settings_ = root_ / "settings";
        fs::create_directories(project_);
        options_.receipt_writers = receipt_writers();
        // Tests that pass the same folder to verification find the install recorded there; those
        // that pass another one, or none, do not.
        options_.settings_folder = settings_;
    }
    void TearDown() override { fs::remove_all(root_); }

    MadeRelease native_release(std::string_view id, std::string_view version,
                               std::string_view extra = "", std::string_view dependencies = "") {
        // The packaged library is the test editor whose entry point returns 3.
        return testing::make_release(native_manifest(id, version, extra, dependencies), signer_,
                                     {{"lib/editor.so", testing::file_bytes(ZUV_TEST_EDITOR_3)}});
    }
    // Reads keys_ at the time of the call, so a test can swap the keys before installing.
    zuv_base::Result<void> put(const MadeRelease& r) {
        return install(project_, r.release, r.package, keys_, "https://registry/x", options_);
    }
    // Turns success into the word "verified", so that accepted and refused cases compare against
    // one string.
    std::string verify_error(std::string_view id = "acme.tool") {
        auto verified = verify_native_circuit(project_, id, settings_);
        return verified ? std::string("verified") : verified.error().text();
    }
    fs::path native_folder() { return project_ / "circuits" / "acme.tool" / ".zuv-native"; }

    // Must stay above keys_, whose initializer uses it: members are initialized in the order they
    // are declared.
    Signer signer_{7};
    // The first key belongs to a different signer, so taking the first key blindly would fail; the
    // key id has to select k1.
    std::vector<PublisherKey> keys_{Signer(3).key("k0"), signer_.key("k1")};
    InstallOptions options_;
    fs::path root_;
    fs::path project_;
    fs::path settings_;
};

TEST_F(Native, InstalledPackageVerifiesAndLoadsFromAPrivateCopy) {
    MadeRelease made = native_release("acme.tool", "1.0.0");
    ASSERT_TRUE(put(made)) << put(made).error().text();
    EXPECT_TRUE(fs::is_regular_file(native_folder() / "receipt.json"));
    // The package is kept byte for byte, which lets verification check it again against the signed
    // release.
    EXPECT_EQ(testing::file_bytes((native_folder() / "package.zuvcircuit").string()),
              std::string(made.package.begin(), made.package.end()));

    // Declared outside the block so that the path is still known after the verified result, and
    // its folder with it, is gone.
    fs::path temporary;
    {
        auto verified = verify_native_circuit(project_, "acme.tool", settings_);
        ASSERT_TRUE(verified) << verified.error().text();
        EXPECT_EQ(verified->id, "acme.tool");
        EXPECT_EQ(verified->version, "1.0.0");
        EXPECT_EQ(verified->sha256, made.release.package.sha256);
        EXPECT_EQ(verified->key_id, "k1");
        EXPECT_EQ(verified->key_fingerprint, sha256_hex(signer_.public_key));
        EXPECT_TRUE(verified->recorded);
        temporary = verified->folder.path();
        EXPECT_TRUE(temporary.filename().string().starts_with("zuv-native-"));
        // No other user may read or replace the library between verification and loading.
        EXPECT_EQ(fs::status(temporary).permissions(), fs::perms::owner_all);
        EXPECT_EQ(verified->library, temporary / "package" / "lib" / "editor.so");

        // The library in the project folder is not what is loaded.
        std::ofstream(project_ / "circuits" / "acme.tool" / "lib" / "editor.so") << "tampered";
        // RTLD_NOW resolves the library's symbols during this call, so an unresolved one fails
        // here and not later in the middle of a call.
        void* library = ::dlopen(verified->library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << ::dlerror();
        auto entry = reinterpret_cast<NativeEntry>(::dlsym(library, native_entry_name.data()));
        ASSERT_TRUE(entry);
        // The value 3 shows that the packaged editor ran, as the file in the project now holds
        // only text.
        EXPECT_EQ(entry(project_.c_str()), 3);
        ::dlclose(library);
    }
    // Leaving the block destroyed the verified result, which removes its temporary folder.
    EXPECT_FALSE(fs::exists(temporary));

    // Another user's computer, or a project received from elsewhere, has no record.
    auto elsewhere = verify_native_circuit(project_, "acme.tool", root_ / "other-user");
    // A missing record does not fail verification; it only clears `recorded`, so callers have to
    // look at that flag themselves.
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(elsewhere->recorded);
    // The install records are private to the user: the folder is open to its owner alone, and the
    // file is readable and writable by that owner.
    EXPECT_EQ(fs::status(settings_ / "circuits").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(native_installs_file(settings_)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// Each release has one thing wrong and is refused during install, before anything reaches the
// project's circuits folder.
TEST_F(Native, InstallRefusals) {
    MadeRelease unsigned_release = native_release("acme.tool", "1.0.0");
    unsigned_release.release.package.signature.reset();
    EXPECT_EQ(put(unsigned_release).error().text(),
              "native Circuit releases must be signed by their publisher");
    MadeRelease unknown_key = native_release("acme.tool", "1.0.0");
    unknown_key.release.package.key_id = "k7";
    EXPECT_EQ(put(unknown_key).error().text(), "unknown signing key k7");

    // This package brings its own file at the path where install writes the receipt, which would
    // let a package supply its own verification data.
    MadeRelease reserved =
        testing::make_release(native_manifest("acme.tool", "1.0.0"), signer_,
                              {{"lib/editor.so", "x"}, {".zuv-native/receipt.json", "{}"}});
    EXPECT_EQ(put(reserved).error().text(),
              "saving native package verification data: package contains the reserved native "
              "receipt directory");
    EXPECT_FALSE(fs::exists(project_ / "circuits" / "acme.tool"));
    // The refusal comes while the package is being staged, so the half-built folder has to be
    // cleaned up as well.
    EXPECT_FALSE(fs::exists(project_ / "circuits" / ".staging" / "acme.tool.new"));
}

// Runs one table of changes, each applied to a fresh and valid install, and expects the message of
// the check that the change trips.
TEST_F(Native, VerificationRefusals) {
    // Installed once before the loop, which keeps its lock entry and only enables it again.
    ASSERT_TRUE(put(testing::make_release(testing::manifest_text("acme.base", "1.0.0"), signer_)));
    // An empty message marks a case whose text depends on a size or path known only inside the
    // loop.
    struct Case {
        std::string_view what;
        std::function<void(Native&)> change;
        std::string message;
    };
    const fs::path circuit = project_ / "circuits" / "acme.tool";
    const Case cases[] = {
        {"intact", [](Native&) {}, "verified"},
        {"capital lock digest",
         [](Native& t) {
             // Digests are compared without regard to case, so capital hex digits in the lockfile
             // still verify.
             auto lock = read_lock(t.project_).value();
             for (Locked& e : lock.circuit) {
                 for (char& c : e.sha256) c = static_cast<char>(std::toupper(c));
             }
             ASSERT_TRUE(write_lock(lock.circuit, t.project_));
         },
         "verified"},
        {"disabled", [](Native& t) { ASSERT_TRUE(set_enabled(t.project_, "acme.tool", false)); },
         "Circuit is disabled"},
        {"disabled dependency",
         [](Native& t) { ASSERT_TRUE(set_enabled(t.project_, "acme.base", false)); },
         "dependency acme.base is disabled"},
        {"edited description",
         [circuit](Native&) {
             std::string text = testing::file_bytes((circuit / "circuit.toml").string());
             // Both texts are 25 characters long, so the manifest keeps its size and only its
             // content differs.
             text.replace(text.find("A Circuit made by a test."), 25, "A Circuit changed by hand");
             std::ofstream(circuit / "circuit.toml") << text;
         },
         "installed manifest differs from the signed release"},
        {"lock version",
         [](Native& t) {
             auto lock = read_lock(t.project_).value();
             // Keeps the real digest, so that the version is the only mismatch.
             lock.upsert({"acme.tool", "1.0.1", lock.find_entry("acme.tool")->sha256, "s", true});
             ASSERT_TRUE(write_lock(lock.circuit, t.project_));
         },
         "installed Circuit does not match the lockfile"},
        {"lock digest",
         [](Native& t) {
             auto lock = read_lock(t.project_).value();
             // Keeps the right version and a digest of the right length, so the check gets as far
             // as comparing the package itself.
             lock.upsert({"acme.tool", "1.0.0", std::string(64, '0'), "s", true});
             ASSERT_TRUE(write_lock(lock.circuit, t.project_));
         },
         "signed package differs from the lockfile"},
        {"replaced package",
         [](Native& t) {
             // The text is 11 bytes long, so the size check refuses it before its content matters.
             std::ofstream(t.native_folder() / "package.zuvcircuit") << "other bytes";
         },
         ""},  // the size check's message, filled below
        {"receipt over 1 MiB",
         [](Native& t) {
             // One byte more than 1024 * 1024, the first size that is refused.
             std::ofstream(t.native_folder() / "receipt.json") << std::string(1'048'577, ' ');
         },
         ""},
        {"receipt missing", [](Native& t) { fs::remove(t.native_folder() / "receipt.json"); },
         "reading native receipt: No such file or directory"},
        {"bad id", [](Native&) {}, ""},
    };
    for (const Case& c : cases) {
        // Undoes the previous case: the folder and lock entry of acme.tool go, and dependencies
        // that were disabled are enabled again. Without this a change would carry over into the
        // next case.
        fs::remove_all(circuit);
        auto lock = read_lock(project_).value();
        std::erase_if(lock.circuit, [](const Locked& e) { return e.id == "acme.tool"; });
        for (Locked& e : lock.circuit) e.enabled = true;
        ASSERT_TRUE(write_lock(lock.circuit, project_));
        // The dependency is there for the case that disables acme.base.
        MadeRelease made = native_release("acme.tool", "1.0.0", "", "\"acme.base\" = \"1\"");
        ASSERT_TRUE(put(made)) << c.what;
        c.change(*this);
        std::string expected = c.message;
        if (c.what == "replaced package") {
            expected = fmt::format("the download is 11 bytes but the release says {}",
                                   made.package.size());
        }
        if (c.what == "receipt over 1 MiB") {
            expected = fmt::format("reading native receipt: {} is larger than 1 MB",
                                   (native_folder() / "receipt.json").string());
        }
        // The install is intact and the id itself is refused, so this case makes its own call and
        // skips the shared comparison below.
        if (c.what == "bad id") {
            EXPECT_EQ(
                verify_error("../acme.tool"),
                "id \"../acme.tool\" must be an official zuv_* ID or look like publisher.name "
                "(lowercase letters, digits and -)");
            continue;
        }
        EXPECT_EQ(verify_error(), expected) << c.what;
    }
    EXPECT_EQ(verify_error("acme.none"), "Circuit is not installed");
}

TEST_F(Native, PlatformAndKeyChoice) {
    // Without architectures the manifest reads "any", which names no processor.
    ASSERT_TRUE(put(native_release("acme.tool", "1.0.0", "architectures = [\"any\"]\n")));
    // Installing succeeded; the processor is checked only at verification, and "any" does not
    // count as a match for native code.
    EXPECT_EQ(verify_error(), "Circuit does not support " + this_architecture());
    // Starts the second half without the Circuit that was just refused.
    ASSERT_TRUE(uninstall(project_, "acme.tool"));

    // No key id: the first saved key, shown as unspecified.
    MadeRelease made = native_release("acme.tool", "1.0.0");
    made.release.package.key_id.reset();
    keys_ = {signer_.key("first"), Signer(3).key("second")};
    ASSERT_TRUE(put(made)) << put(made).error().text();
    // No settings folder is passed, while the install was recorded under settings_, so the result
    // verifies but is not marked as recorded.
    auto verified = verify_native_circuit(project_, "acme.tool");
    ASSERT_TRUE(verified) << verified.error().text();
    EXPECT_EQ(verified->key_id, "(unspecified)");
    EXPECT_FALSE(verified->recorded);
}

}  // namespace
}  // namespace zuv_circuit
