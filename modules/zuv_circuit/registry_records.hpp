#pragma once
// The records of the Circuit registry's answers and of the receipts kept
// beside installed packages, as JSON carries them: listing pages and their
// entries, release lists with their signed release manifests, error bodies,
// job replies and the two install receipts. Their readers are in
// json_records.hpp; the Circuit and Hook manifests inside a release are the
// same records circuit.toml and hook.toml fill.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zuv_circuit/buffered.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_hook/config.hpp"
#include "zuv_hook/schema.hpp"

namespace zuv_circuit {

// One signing key of a publisher.
struct PublisherKey {
    std::string key_id;      // a release's package names its key by this
    std::string public_key;  // Base64 of an Ed25519 public key; any text is read
};

struct Publisher {
    std::string id;
    std::string name;
    bool verified = false;
    bool official = false;
    std::vector<PublisherKey> keys;
};

// One entry of the Circuit listing.
struct Circuit {
    std::string id;
    std::string name;
    std::string description;
    Publisher publisher;
    bool official = false;
    std::vector<std::string> tags;
    std::optional<std::string> license;
    std::optional<std::string> documentation;
    std::optional<std::string> repository;
    std::optional<std::string> icon_url;
    std::optional<ReleaseSummary> latest;  // none: no release yet
    std::uint32_t release_count = 0;
};

// One entry of the Hook listing.
struct Hook {
    std::string id;
    std::string name;
    std::string description;
    Publisher publisher;
    bool official = false;
    std::string category;
    std::optional<std::string> documentation;
    std::optional<HookReleaseSummary> latest;
    std::uint32_t release_count = 0;
};

// One page of the Circuit listing.
struct Page {
    std::vector<Circuit> circuits;
    std::uint32_t total = 0;
    std::uint32_t page = 0;
    std::uint32_t per_page = 0;
};

// One page of the Hook listing.
struct HookPage {
    std::vector<Hook> hooks;
    std::uint32_t total = 0;
    std::uint32_t page = 0;
    std::uint32_t per_page = 0;
};

// The facts of a package file.
struct PackageInfo {
    std::string file;
    std::string sha256;  // hexadecimal, either letter case
    std::uint64_t size = 0;
    std::optional<std::string> signature;  // Base64 of an Ed25519 signature
    std::optional<std::string> key_id;     // the PublisherKey that signed
};

// A Circuit release as it was published.
struct ReleaseManifest {
    Manifest manifest;
    PackageInfo package;
    std::optional<std::string> notes;
};

struct HookReleaseManifest {
    zuv_hook::HookManifest manifest;
    PackageInfo package;
    std::optional<std::string> notes;
    std::optional<zuv_hook::ConfigSchema> config_schema;
};

// One element of a release list: `release` and, beside it in the same
// object, the summary's keys.
struct Release {
    ReleaseManifest release;
    ReleaseSummary summary;
};

struct HookRelease {
    HookReleaseManifest release;
    HookReleaseSummary summary;
};

// The answer of the Circuit releases call.
struct ReleaseList {
    std::vector<Release> releases;
};

// The answer of the Hook versions call.
struct HookReleaseList {
    std::vector<HookRelease> releases;
};

struct ErrorDetail {
    std::string code;
    std::string message;
};

// The registry's answer outside the 200 to 299 statuses.
struct ErrorBody {
    ErrorDetail error;
};

struct RemoteJob {
    std::string id;
    std::string status;  // as the registry names it
    bool cancel_requested = false;
};

// The answer of creating a remote job and of asking for one.
struct JobReply {
    RemoteJob job;
};

// The Hook install receipt, ".zuv-hook.json" in the Hook's folder.
struct Receipt {
    std::string id;
    std::string version;
    std::string sha256;
    std::string source;              // the release's download address
    std::uint64_t installed_at = 0;  // seconds since 1970-01-01 00:00 UTC
};

// The native Circuit receipt, ".zuv-native/receipt.json".
struct NativeReceipt {
    ReleaseManifest release;
    std::vector<PublisherKey> keys;
};

}  // namespace zuv_circuit
