/*
 * Checks the digest, the base64 decoding and the signature rules that a downloaded package must
 * pass. `signed_release` makes an intact package with its release record, and the table in
 * `DownloadChecksInOrder` spoils one or two things in a fresh copy before handing it to
 * `verify_download`. Where two things are wrong at once, the expected message shows which check
 * comes first. The last test keeps the release intact and signs slightly different texts instead.
 */
#include <sodium.h>

#include <functional>

#include <gtest/gtest.h>

#include "release_maker.hpp"
#include "zuv_circuit/integrity.hpp"

namespace zuv_circuit {
namespace {

using testing::base64;
using testing::Signer;

// The downloaded bytes beside the record that describes them, so that a case can change either one
// without the other.
struct Release {
    std::vector<std::uint8_t> bytes;
    ReleaseManifest release;
};

// A package of `size` bytes whose release names its true size and digest,
// signed by `signer` under the key id "k1".
Release signed_release(const Signer& signer, std::size_t size = 1024) {
    Release r;
    // The content is arbitrary; the size and digest below are taken from it.
    r.bytes.assign(size, 0x5a);
    r.release.manifest.circuit.id = "acme.weather";
    r.release.manifest.circuit.version = "1.2.0";
    r.release.package.size = size;
    r.release.package.sha256 = sha256_hex(r.bytes);
    r.release.package.key_id = "k1";
    // The digest must be set before this line, because the signed text contains it next to the id
    // and version.
    r.release.package.signature =
        signer.sign(circuit_signed_text("acme.weather", "1.2.0", r.release.package.sha256));
    return r;
}

TEST(Integrity, Sha256Hex) {
    EXPECT_EQ(sha256_hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(std::string_view()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Integrity, Base64IsCanonicalAndPadded) {
    EXPECT_EQ(decode_base64("aGk="), (std::vector<std::uint8_t>{'h', 'i'}));
    // The last: a byte above 0x7F among the digits, which libsodium read as one.
    for (std::string_view bad : {"aGk", "aGl=", "aG k=", "aGk=\n", "a-k=", "aGk==",
                                 "AAECAwQFBgcICQoLDA0ODx\xc1REhMUFRYXGBkaGxwdHh4="}) {
        auto decoded = decode_base64(bad);
        ASSERT_FALSE(decoded) << bad;
        EXPECT_EQ(decoded.error().text(),
                  "invalid base64: standard alphabet, canonical \"=\" padding expected");
    }
}

TEST(Integrity, DownloadChecksInOrder) {
    const Signer publisher(7);
    const Signer stranger(9);
    // Both ids belong to the same key pair. A release that names no key is checked with the first
    // entry, `k0`, and still passes.
    const std::vector<PublisherKey> keys = {publisher.key("k0"), publisher.key("k1")};
    struct Case {
        std::string_view what;
        std::function<void(Release&, std::vector<PublisherKey>&)> change;
        std::string message;  // empty: passes
    };
    const Case cases[] = {
        {"signed and intact", [](Release&, auto&) {}, ""},
        {"one byte more, and unsigned too",
         [](Release& r, auto&) {
             // Both the size and the signature are wrong now; the expected message speaks of the
             // size alone, so that is checked before the signature.
             r.bytes.push_back(0);
             r.release.package.signature.reset();
         },
         "the download is 1025 bytes but the release says 1024"},
        {"capital digest passes",
         [](Release& r, auto&) {
             // The signature was made over the lowercase digest. It can still verify only if the
             // signed text isn't rebuilt from these capitals as they stand.
             for (char& c : r.release.package.sha256) c = static_cast<char>(std::toupper(c));
         },
         ""},
        {"changed byte",
         [](Release& r, auto&) {
             // The length stays 1024, so the size check passes and the digest has to catch the
             // change.
             r.bytes[3] = 0;
             for (char& c : r.release.package.sha256) c = static_cast<char>(std::toupper(c));
         },
         ""},  // filled below: the message quotes the release's capitals
        {"native unsigned, publisher without keys",
         [](Release& r, auto& k) {
             // Native code needs a signature even from a publisher without keys. The last case is
             // the same without the native entry, and passes.
             r.release.manifest.entry.native["linux-x86_64"] = "lib.so";
             r.release.package.signature.reset();
             k.clear();
         },
         "native Circuit releases must be signed by their publisher"},
        {"signed, no keys", [](Release&, auto& k) { k.clear(); },
         "the release is signed but the registry has no key for this publisher"},
        {"unknown key id", [](Release& r, auto&) { r.release.package.key_id = "k9"; },
         "unknown signing key k9"},
        {"first key when none is named",
         [](Release& r, auto&) { r.release.package.key_id.reset(); }, ""},
        {"first key is another key",
         [&](Release& r, auto& k) {
             // With no key named, the first one counts, and that is now the stranger's. The right
             // key further down the list is not tried.
             r.release.package.key_id.reset();
             k.insert(k.begin(), stranger.key("s"));
         },
         "signature check failed: this package was not signed by its publisher: the Ed25519 "
         "signature does not verify"},
        {"short key",
         [](Release&, auto& k) { k[1].public_key = base64(std::vector<std::uint8_t>(31, 1)); },
         "bad public key"},
        {"long key",
         [](Release&, auto& k) { k[1].public_key = base64(std::vector<std::uint8_t>(33, 1)); },
         "bad public key"},
        {"unpadded key", [](Release&, auto& k) { k[1].public_key.pop_back(); },
         "invalid base64: standard alphabet, canonical \"=\" padding expected"},
        {"short signature",
         [](Release& r, auto&) {
             // Valid base64 of 63 bytes, so decoding succeeds and the length check must refuse it;
             // a signature has 64.
             r.release.package.signature = base64(std::vector<std::uint8_t>(63, 1));
         },
         "bad signature"},
        {"key that is no curve point",
         [](Release&, auto& k) {
             // 32 bytes long, so the length check passes. Read as a little-endian y of 2, it has
             // no x on the curve.
             std::vector<std::uint8_t> y(32, 0);
             y[0] = 2;
             k[1].public_key = base64(y);
         },
         "the public key is not a point of the Ed25519 curve"},
        {"unsigned, publisher with keys",
         [](Release& r, auto&) { r.release.package.signature.reset(); },
         "this publisher signs its releases but this one has no signature"},
        {"unsigned, publisher without keys",
         [](Release& r, auto& k) {
             r.release.package.signature.reset();
             k.clear();
         },
         ""},
    };
    for (const Case& c : cases) {
        Release r = signed_release(publisher);
        // Each case changes its own copies, so the order of the cases doesn't matter.
        std::vector<PublisherKey> k = keys;
        c.change(r, k);
        std::string expected = c.message;
        // This case is found by its name, which must match the table. Its text can be built only
        // after the change, since it quotes the capitals and the digest of the altered bytes.
        if (c.what == "changed byte") {
            expected = fmt::format(
                "checksum mismatch: expected {}, got {}. The download is damaged or was changed.",
                r.release.package.sha256, sha256_hex(r.bytes));
        }
        auto checked = verify_download(r.bytes, r.release, k);
        EXPECT_EQ(checked ? std::string() : checked.error().text(), expected) << c.what;
    }
}

// The signed text is exact: another line end, no final LF or a digest in
// capitals is another message.
TEST(Integrity, SignedTextIsExact) {
    const Signer publisher(7);
    const std::vector<PublisherKey> keys = {publisher.key("k1")};
    Release r = signed_release(publisher);
    const std::string digest = r.release.package.sha256;
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    for (const std::string& text : {"zuv-circuit/v1\r\nacme.weather\r\n1.2.0\r\n" + digest + "\r\n",
                                    "zuv-circuit/v1\nacme.weather\n1.2.0\n" + digest,
                                    "zuv-circuit/v1\nacme.weather\n1.2.0\n" + upper + "\n"}) {
        // Each signature is a genuine one by the right key, and the release keeps its lowercase
        // digest. The signed text is the sole difference.
        r.release.package.signature = publisher.sign(text);
        auto checked = verify_download(r.bytes, r.release, keys);
        ASSERT_FALSE(checked);
        EXPECT_TRUE(checked.error().text().starts_with("signature check failed"));
    }
}

}  // namespace
}  // namespace zuv_circuit
