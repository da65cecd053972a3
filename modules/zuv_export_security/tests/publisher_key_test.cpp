/*
 * Exercises the life of a publisher signing key: derived from a seed or generated, written as
 * text, parsed back, saved to disk and read again. The text tests use one fixed key so that whole
 * files can be compared, and the disk tests each work in their own temporary directory. Two tests
 * fork: one to cut a real save short, the other to get the id of a process that has ended.
 * Together they pin that a save either puts a complete key under its name or nothing, and that it
 * clears what an earlier killed save left.
 */
#include "zuv_export_security/writer/publisher_key.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zuv_export_security {
namespace {

namespace fs = std::filesystem;

// An empty directory that lives as long as the object. The process id and test name in the path
// keep parallel runs apart; the name comes from the running test, so this can only be built inside
// one, and two alive in the same test would share a path.
struct TempDir {
    fs::path path = fs::temp_directory_path() /
                    fmt::format("zuv_export_security_{}_{}", ::getpid(),
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    TempDir() {
        // A run that died before its destructor can have left files under the same process id.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives the permission bits without the file type. The struct starts zeroed, so a failed stat
// yields 0, which matches none of the expected modes.
unsigned mode_of(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// The same key on each call, which lets tests compare exact text and lets kSeedLine be written out
// by hand.
PublisherSigningKey fixed_key() {
    std::array<std::uint8_t, 32> seed{};
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<std::uint8_t>(i);
    return PublisherSigningKey::from_seed(seed);
}

// The seed 0, 1, ..., 31 in base64.
constexpr std::string_view kSeedLine = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

TEST(PublisherKey, TextAndFingerprint) {
    PublisherSigningKey key = fixed_key();
    std::string fingerprint = key_fingerprint(key);
    // ^([0-9a-f]{2}-){7}[0-9a-f]{2}$
    ASSERT_EQ(fingerprint.size(), 23u);
    for (std::size_t i = 0; i < fingerprint.size(); ++i) {
        char c = fingerprint[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // Eight hex pairs and seven dashes make 8 * 2 + 7 = 23 characters, so a dash falls at 2,
        // 5, 8 and so on up to 20, where i % 3 is 2.
        EXPECT_TRUE(i % 3 == 2 ? c == '-' : hex) << fingerprint;
    }
    EXPECT_EQ(key.to_text(), fmt::format("zuv-publisher-key-v1\n"
                                         "# Zuv publisher signing key. Keep it private and backed "
                                         "up.\n# public: {}\n{}\n",
                                         fingerprint, kSeedLine));
    auto parsed = PublisherSigningKey::parse(key.to_text());
    ASSERT_TRUE(parsed) << parsed.error().text();
    EXPECT_EQ(parsed->public_key(), key.public_key());

    // RFC 8032's first test vector: the seed 9d61...7f60 derives d75a...511a.
    std::array<std::uint8_t, 32> seed{};
    const char* hex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    // Byte i comes from the two digits at 2 * i: i = 1 reads "61" and gives 0x61.
    for (std::size_t i = 0; i < 32; ++i)
        seed[i] = std::stoi(std::string(hex + 2 * i, 2), nullptr, 16);
    PublicKey expected{0xd7, 0x5a, 0x98, 0x01, 0x82, 0xb1, 0x0a, 0xb7, 0xd5, 0x4b, 0xfe,
                       0xd3, 0xc9, 0x64, 0x07, 0x3a, 0x0e, 0xe1, 0x72, 0xf3, 0xda, 0xa6,
                       0x23, 0x25, 0xaf, 0x02, 0x1a, 0x68, 0xf7, 0x07, 0x51, 0x1a};
    EXPECT_EQ(PublisherSigningKey::from_seed(seed).public_key(), expected);
}

TEST(PublisherKey, ParseTable) {
    const std::string header = "zuv-publisher-key-v1";
    const std::string seed(kSeedLine);
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // empty: parses to fixed_key()
    };
    // Two refusals are kept apart. A line that isn't strict base64 gets the longer message: 32
    // bytes need 43 characters plus one =, and the last character carries two spare bits that must
    // be zero, so 8 (111100) is accepted and f (011111) is not. A line that decodes well but to 31
    // or 33 bytes gets the short message. The header must be the first line that is neither blank
    // nor a comment, and text after the key line is ignored.
    const Case cases[] = {
        {"as written", fixed_key().to_text(), ""},
        {"carriage returns", header + "\r\n# c\r\n" + seed + "\r\n", ""},
        {"blank lines, comments and blanks",
         "\n  \n# a\n  " + header + " \n\n#b\n\t" + seed + "  \n# after\nanything at all\n", ""},
        {"no final line feed", header + "\n" + seed, ""},
        {"empty", "", "not a Zuv publisher key file"},
        {"comments only", "# one\n# two\n", "not a Zuv publisher key file"},
        {"other header", "zuv-publisher-key-v2\n" + seed + "\n", "not a Zuv publisher key file"},
        {"header alone", header + "\n# public: 00\n", "the key file is empty"},
        {"no padding", header + "\n" + seed.substr(0, 43) + "\n",
         "the key file is damaged: the key line is not padded, canonical base64"},
        {"outside the alphabet", header + "\n" + "*" + seed.substr(1) + "\n",
         "the key file is damaged: the key line is not padded, canonical base64"},
        {"a byte past ASCII, which libsodium reads as '/'",
         header + "\n" + "\xb2" + seed.substr(1) + "\n",
         "the key file is damaged: the key line is not padded, canonical base64"},
        {"spare bits set", header + "\n" + seed.substr(0, 42) + "f=\n",
         "the key file is damaged: the key line is not padded, canonical base64"},
        {"31 bytes", header + "\nAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==\n",
         "the key file is damaged"},
        {"33 bytes", header + "\nAAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g\n",
         "the key file is damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto key = PublisherSigningKey::parse(c.text);
        if (c.error.empty()) {
            ASSERT_TRUE(key) << key.error().text();
            EXPECT_EQ(*key, fixed_key());
        } else {
            // This has to stop the test, since reading the error of a key that did parse would be
            // undefined.
            ASSERT_FALSE(key);
            EXPECT_EQ(key.error().text(), c.error);
        }
    }
}

TEST(PublisherKey, SaveAndRead) {
    TempDir dir;
    // Neither directory exists yet, so the save has to create both, and the modes checked below
    // are the ones it gave them.
    fs::path file = dir.path / "settings/keys/publisher.key";
    auto key = PublisherSigningKey::generate();
    ASSERT_TRUE(key) << key.error().text();
    ASSERT_TRUE(key->save(file));
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(dir.path / "settings"), 0700u);
    EXPECT_EQ(mode_of(dir.path / "settings/keys"), 0700u);
    auto read = PublisherSigningKey::read(file);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, *key);
    // The public comment is for people reading the file; the parser skips it like other comments,
    // so only this check notices a wrong fingerprint there.
    EXPECT_NE(read_text(file).find("# public: " + key_fingerprint(*key) + "\n"), std::string::npos);

    // An existing key file is never replaced.
    std::string before = read_text(file);
    auto other = PublisherSigningKey::generate();
    ASSERT_TRUE(other);
    // The error names the key path itself and not the temporary, and the old bytes must survive,
    // because replacing a key would lose the identity that earlier exports were signed with.
    auto refused = other->save(file);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), fmt::format("creating {}: File exists", file.string()));
    EXPECT_EQ(read_text(file), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1)
        << "the refused save's temporary is gone";

    fs::path missing = dir.path / "none.key";
    EXPECT_EQ(
        PublisherSigningKey::read(missing).error().text(),
        fmt::format("reading the publisher key {}: No such file or directory", missing.string()));
}

// A save whose write is cut short, by a kill (the file size limit's signal)
// or by an error it sees, leaves no key file: the next save makes one.
TEST(PublisherKey, AnInterruptedSaveLeavesNoKeyBehind) {
    // The killed round gives the save no chance to clean up; the other lets it see the write error
    // and do so. Each round has its own TempDir, emptied before the next one starts.
    for (const bool killed : {true, false}) {
        TempDir dir;
        const fs::path file = dir.path / "keys" / "publisher.key";
        fs::create_directories(file.parent_path());
        const PublisherSigningKey key = fixed_key();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Ten bytes are fewer than the header line alone, so the save can't finish its write.
            // The limits are set in the child and leave the test process as it was.
            const rlimit tiny{10, 10};
            // The default action of SIGXFSZ dumps core, which this prevents.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            // With the signal ignored, the write past the limit fails with EFBIG instead of ending
            // the process, and save can return its error. The child then leaves through _exit, so
            // it runs neither the TempDir destructor, which would delete the directory under the
            // parent, nor the test framework's exit work.
            if (!killed) std::signal(SIGXFSZ, SIG_IGN);
            ::_exit(key.save(file) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (killed) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_TRUE(fs::is_empty(file.parent_path())) << "the temporary is removed";
        }
        // symlink_status doesn't follow links, so even a dangling link under the key's name would
        // count as a key left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << "killed: " << killed;
        // The killed save's temporary holds the whole secret. Dated before
        // this process started, as the next run of `--new-key` finds it.
        for (const fs::directory_entry& left : fs::directory_iterator(file.parent_path())) {
            fs::last_write_time(left.path(),
                                fs::file_time_type::clock::now() - std::chrono::days(2));
        }

        // This runs in the parent without the size limit. It must both succeed and sweep the aged
        // temporary, which the count of one entry below confirms.
        auto saved = key.save(file);
        ASSERT_TRUE(saved) << saved.error().text();
        EXPECT_EQ(
            std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1)
            << "killed: " << killed << ": only the key is left";
        auto read = PublisherSigningKey::read(file);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(*read, key);
        EXPECT_EQ(mode_of(file), 0600u);
    }
}

// The id of a process that has ended, as a save killed earlier left it.
long ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Before writing, a save removes the temporaries a killed save of the same
// key name left, and nothing else that stands beside the key.
TEST(PublisherKey, ASaveClearsOnlyItsOwnNamesLeftovers) {
    TempDir dir;
    const fs::path file = dir.path / "publisher.key";
    const long dead = ended_process();
    struct Case {
        std::string name;
        bool old = true;  // last written days before this process started
        bool stays = false;
    };
    // A leftover goes only if its name is this key's with a process id, a number and .tmp, that
    // process has ended, and it was written before this process started. The first two rows meet
    // this. The others each miss one condition: too new, owned by the running process, another
    // key's name, a longer key name that shares the prefix, or another ending.
    const Case cases[] = {
        {.name = fmt::format(".publisher.key.{}-0.tmp", dead)},
        {.name = fmt::format(".publisher.key.{}-7.tmp", dead)},
        {.name = fmt::format(".publisher.key.{}-3.tmp", dead), .old = false, .stays = true},
        {.name = fmt::format(".publisher.key.{}-1.tmp", ::getpid()), .stays = true},
        {.name = fmt::format(".other.key.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format(".publisher.key.old.{}-0.tmp", dead), .stays = true},
        {.name = fmt::format(".publisher.key.{}-0.txt", dead), .stays = true},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.path / c.name) << "a secret";
        // The kernel dates files by a coarser clock than the one the
        // process start was read from, so a file just written can date from
        // a moment before it: the new one is dated clearly after.
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(dir.path / c.name,
                            c.old ? now - std::chrono::days(2) : now + std::chrono::minutes(1));
    }
    ASSERT_TRUE(fixed_key().save(file));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), c.stays) << c.name;
}

TEST(PublisherKey, GenerationNeedsRandomness) {
    auto a = PublisherSigningKey::generate();
    auto b = PublisherSigningKey::generate();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->public_key(), b->public_key());

    // A source that fails must make generation fail with its reason attached, since a key built
    // from an unfilled seed could be guessed.
    RandomSource broken = [](std::span<std::uint8_t>) -> zuv_base::Result<void> {
        return zuv_base::fail("no entropy source");
    };
    auto none = PublisherSigningKey::generate(broken);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "no secure randomness: no entropy source");
}

}  // namespace
}  // namespace zuv_export_security
