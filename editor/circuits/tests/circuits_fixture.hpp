/*
 * Gives each test a settings folder of its own and a local registry, and points the code under
 * test at both through environment variables. A test usually builds a signed release with make,
 * hands it to publish, which sets up the chain from release list to download answer to package
 * file, and then lets pump drive a CircuitManager until the expected state appears. One signer
 * serves both the releases and the key in the listings, so a signature can be checked against the
 * publisher the registry names.
 */
#pragma once
// The Circuits area under the headless UI harness: a temporary project and
// settings folder, the fake registry on 127.0.0.1 as the registry address,
// and a signed release of "acme.sky" to publish on it.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fake_registry.hpp"
#include "panel_fixture.hpp"
#include "release_maker.hpp"
#include "zuv_circuit/release_json.hpp"
#include "zuv_editor_circuits/circuit_manager.hpp"

namespace zuv_editor::testing {

namespace fs = std::filesystem;

class CircuitsTest : public PanelTest {
  protected:
    void SetUp() override {
        // The base set-up has to run first, since the settings folder is placed under the
        // inherited root_.
        PanelTest::SetUp();
        settings = root_ / "settings";
        fs::create_directories(settings);
        ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
        ::setenv("ZUV_CIRCUIT_API", registry.base().c_str(), 1);
    }
    void TearDown() override {
        // Undoes SetUp in reverse order. The variables belong to the whole process, so leaving
        // them set would carry this test's folder and address into later tests.
        registry.stop();
        ::unsetenv("ZUV_CIRCUIT_API");
        ::unsetenv("XDG_CONFIG_HOME");
        PanelTest::TearDown();
    }

    // Writes the token where settings_folder() leads once XDG_CONFIG_HOME is set. The stream is a
    // temporary, so the file is flushed and closed when the statement ends.
    void sign_in() const {
        fs::create_directories(zuv_settings());
        std::ofstream(settings / "Zuv" / "mabo_token") << "zmt_" << std::string(40, 'a') << "\n";
    }
    fs::path zuv_settings() const { return settings / "Zuv"; }

    // Applies the manager's messages until `done` holds (at most 10 s).
    template <typename Done>
    bool pump(CircuitManager& manager, Done done) {
        // Events are applied before the check, so a condition that already holds returns without
        // sleeping. A timeout shows only in the result, which the caller has to test.
        for (int i = 0; i < 1000; ++i) {
            manager.apply_events(state);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The script's content is the version text, so releases of different versions also differ in
    // their package bytes.
    zuv_circuit::testing::MadeRelease make(std::string_view version,
                                           std::string_view extra = "") const {
        return zuv_circuit::testing::make_release(
            zuv_circuit::testing::manifest_text("acme.sky", version, extra), signer,
            {{"scripts/main.x", std::string(version)}});
    }

    // The release's JSON as the registry's release list holds it.
    static std::string release_json(const zuv_circuit::ReleaseManifest& release,
                                    std::string_view channel = "stable", bool yanked = false) {
        // The release goes in as a nested object, not as a quoted string, so the text must be
        // complete JSON. Doubled braces in the format string come out as single ones.
        std::string text;
        zuv_circuit::write_json(release, text);
        const zuv_circuit::Info& info = release.manifest.circuit;
        return fmt::format(R"({{"release":{},"version":"{}","channel":"{}","zuv":"{}",)"
                           R"("platforms":["linux"],"published_at":1,"yanked":{}}})",
                           text, info.version, channel, info.zuv, yanked ? "true" : "false");
    }

    // Publishes `made` as the only release of acme.sky, its package answered
    // by `package` (the package itself by default).
    void publish(const zuv_circuit::testing::MadeRelease& made,
                 std::optional<zuv_circuit::testing::Reply> package = std::nullopt) {
        // The size in the download answer comes from the signed release even when a test passes
        // its own package reply, so the served bytes can be made to disagree with the announced
        // ones.
        const std::string& version = made.release.manifest.circuit.version;
        registry.route("/circuits/acme.sky/releases",
                       zuv_circuit::testing::ok_json(
                           fmt::format(R"({{"releases":[{}]}})", release_json(made.release))));
        registry.route(fmt::format("/circuits/acme.sky/releases/{}/download?format=json", version),
                       zuv_circuit::testing::ok_json(fmt::format(R"({{"url":"{}","size":{}}})",
                                                                 registry.file_url(version),
                                                                 made.release.package.size)));
        const std::string bytes(made.package.begin(), made.package.end());
        registry.route("/files/" + version,
                       package.value_or(zuv_circuit::testing::Reply{.body = bytes}));
    }

    // A listing entry of the registry as JSON.
    // Its publisher signs with the fixture's key.
    std::string listing(std::string_view id, std::string_view name,
                        std::string_view latest = "1.0.0",
                        std::string_view channel = "stable") const {
        return fmt::format(
            R"({{"id":"{}","name":"{}","description":"{} for tests.",)"
            R"("publisher":{{"id":"acme","name":"Acme","verified":true,"official":false,)"
            R"("keys":[{{"key_id":"k1","public_key":"{}"}}]}},"official":false,"tags":[],)"
            R"("latest":{{"version":"{}","channel":"{}","zuv":">=0.1.0","platforms":["linux"],)"
            R"("published_at":1,"yanked":false}},"release_count":1}})",
            id, name, name, keys.front().public_key, latest, channel);
    }
    // The comma goes before each entry but the first: entries a and b give "a,b", and an empty
    // list gives an empty array with a total of 0.
    static std::string page(const std::vector<std::string>& entries) {
        std::string joined;
        for (const std::string& e : entries) joined += (joined.empty() ? "" : ",") + e;
        return fmt::format(R"({{"circuits":[{}],"total":{},"page":1,"per_page":50}})", joined,
                           entries.size());
    }

    zuv_circuit::testing::FakeRegistry registry;
    zuv_circuit::testing::Signer signer{5};
    // Initialised from signer, so it must stay declared after it.
    std::vector<zuv_circuit::PublisherKey> keys{signer.key("k1")};
    fs::path settings;
};

}  // namespace zuv_editor::testing
