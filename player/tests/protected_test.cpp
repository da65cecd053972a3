// Protected players as an export makes them: the starter game packed and
// sealed, a copy of zuv_player with its trust slot patched, and
// "game.zuvseal" beside it. Each copy runs as a process.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "zuv_buildid/build_id.hpp"
#include "zuv_export_security/trust_slot.hpp"
#include "zuv_export_security/writer/publisher_key.hpp"
#include "zuv_export_security/writer/seal_writer.hpp"
#include "zuv_resource/editor/game_pack_writer.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_resource/resources.hpp"

namespace {

namespace fs = std::filesystem;
namespace sec = zuv_export_security;
using sec::Protection;
using zuv_resource::Bytes;

// `code` is the player's exit status, or -1 when the pipe could not be opened or the shell did not
// exit normally. `out` holds stdout and stderr together.
struct Outcome {
    int code = -1;
    std::string out;
};

// Runs the program through the shell and waits for it to end. The working directory becomes /tmp,
// so the paths passed in must be absolute, and nothing is quoted, so a space in a path would split
// the command.
Outcome run(const fs::path& program, const std::string& args) {
    // The software Vulkan driver leaks from a module the loader unloads.
    std::string command = "cd /tmp && ZUV_VALIDATION=1 LSAN_OPTIONS=detect_leaks=0 " +
                          program.string() + " " + args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    size_t n;
    // Drains the pipe to its end before pclose, which closes the reading side; closing early would
    // lose output and could end the player with a broken pipe.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        outcome.out.append(buffer.data(), n);
    int status = pclose(pipe);
    // pclose returns a wait status, not an exit code, so an exit of 3 has to be unpacked before a
    // test can compare it.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Replaces the file with exactly these bytes and creates missing parent folders, such as
// Game.app/Resources.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The same fill gives the same seed and so the same key; key_of(9) serves as a publisher other
// than the generated one.
sec::PublisherSigningKey key_of(std::uint8_t fill) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(fill);
    return sec::PublisherSigningKey::from_seed(seed);
}

// content_of(0x42) and content_of(0x43) give two keys that differ in every byte.
sec::ContentKey content_of(std::uint8_t fill) {
    sec::ContentKey key{};
    key.fill(fill);
    return key;
}

// One publisher's exports of the starter game, made once for all tests.
class ProtectedPlayer : public ::testing::Test {
  protected:
    static inline fs::path dir;
    // Dereferenced by the tests without a check, so SetUpTestSuite must have run to its end.
    static inline std::optional<sec::PublisherSigningKey> key;
    static inline Bytes pack;

    static void SetUpTestSuite() {
        // The process id keeps test programs running at the same time apart; remove_all clears
        // what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("zuv_protected_player_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto made = sec::PublisherSigningKey::generate();
        ASSERT_TRUE(made) << made.error().text();
        ASSERT_TRUE(made->save(dir / "keys" / "publisher.key"));
        // The tests sign with the key read back from disk, not with `made`, so every seal also
        // depends on save and read working together.
        auto read = sec::PublisherSigningKey::read(dir / "keys" / "publisher.key");
        ASSERT_TRUE(read) << read.error().text();
        key = *read;
        auto packed = zuv_resource::GamePack::write(ZUV_EXAMPLES_DIR "/starter", {});
        ASSERT_TRUE(packed) << packed.error().text();
        pack = std::move(*packed);
    }
    static void TearDownTestSuite() {
        fs::remove_all(dir);
        key.reset();
    }

    // ASSERT needs a function returning void, so a failed seal is recorded with EXPECT and the
    // caller gets empty bytes.
    static Bytes seal(Protection mode, const sec::PublisherSigningKey& by,
                      const std::optional<sec::ContentKey>& content) {
        // The title has to come first: RefusesGameDataItCannotTrust changes a byte by its offset
        // in this text.
        std::string metadata = fmt::format("title=Starter\nplatform=linux\nzuv={}\nbuild={}\n",
                                           zuv_buildid::kEngineVersion, zuv_buildid::build_id());
        auto sealed = sec::seal_game(pack, by, mode, content, metadata);
        EXPECT_TRUE(sealed) << sealed.error().text();
        return sealed.value_or(Bytes{});
    }

    // A copy of the player at `path` whose slot holds `slot`; checks that
    // the copy differs from the built player only inside its one slot.
    static void make_player(const fs::path& path, const sec::TrustSlot& slot) {
        // A failed ASSERT leaves only this helper. The calling test goes on, with no player
        // written at `path`.
        auto image = zuv_resource::read_file(ZUV_PLAYER_PATH, zuv_resource::resource_file_limit);
        ASSERT_TRUE(image) << image.error().text();
        // patch edits the image in place, so an untouched copy is kept for the comparison.
        const Bytes original = *image;
        auto count = sec::TrustSlot::patch(*image, slot);
        ASSERT_TRUE(count) << count.error().text();
        EXPECT_EQ(*count, 1u);
        auto first = std::mismatch(image->begin(), image->end(), original.begin()).first;
        // Scanning from both ends gives the changed range, `from` up to but not including `to`. In
        // a 2000-byte image changed from 1016 to 1080, the backward scan passes 919 equal bytes,
        // so `to` is 2000 - 919 = 1081.
        auto last = std::mismatch(image->rbegin(), image->rend(), original.rbegin()).first;
        ASSERT_NE(first, image->end());
        std::size_t from = static_cast<std::size_t>(first - image->begin());
        std::size_t to = image->size() - static_cast<std::size_t>(last - image->rbegin());
        // The 16-byte marker must sit directly before the first changed byte, so from - 16 is the
        // start of the slot; with `from` below 16 the unsigned subtraction would wrap. For 1016
        // and 1081 the span is 81 bytes, marker included.
        ASSERT_GE(from, 16u);
        EXPECT_LE(to - (from - 16), sec::kTrustSlotSize) << "changed outside the slot";
        EXPECT_EQ(std::string(original.begin() + (from - 16), original.begin() + from),
                  "ZUV-TRUST-SLOT:1");
        write_bytes(path, *image);
        // A file made through ofstream has no execute bit, and the shell could not start it.
        fs::permissions(path, static_cast<fs::perms>(0755));
    }
};

TEST_F(ProtectedPlayer, TheBuiltPlayerIsStandardWithOneEmptySlot) {
    auto image = zuv_resource::read_file(ZUV_PLAYER_PATH, zuv_resource::resource_file_limit);
    ASSERT_TRUE(image);
    const std::string marker = "ZUV-TRUST-SLOT:1";
    int found = 0;
    // Each search resumes one byte after the last hit, so a second marker anywhere would be
    // counted. The step runs only after a hit, so `at` can't pass the end.
    for (auto at = image->begin();
         (at = std::search(at, image->end(), marker.begin(), marker.end())) != image->end(); ++at)
        ++found;
    EXPECT_EQ(found, 1);

    Outcome protection = run(ZUV_PLAYER_PATH, "--protection");
    EXPECT_EQ(protection.code, 0);
    EXPECT_EQ(protection.out, "standard\n");
}

TEST_F(ProtectedPlayer, RunsItsSealedGameLikeAFolderGame) {
    const fs::path folder_shot = dir / "folder.png";
    // Makes the reference image. Frames and size match the sealed runs below, because the PNG
    // files are compared byte for byte.
    Outcome folder = run(ZUV_PLAYER_PATH, std::string(ZUV_EXAMPLES_DIR) + "/starter --screenshot " +
                                              folder_shot.string() + " --frames 3 --size 320x240");
    ASSERT_EQ(folder.code, 0) << folder.out;
    auto expected = zuv_resource::read_file(folder_shot, zuv_resource::resource_file_limit);
    ASSERT_TRUE(expected);

    struct Case {
        Protection mode;
        const char* word;
        fs::path player;  // relative to the export folder
        fs::path seal;
    };
    // The last case puts player and seal in sibling folders, so the player has to look beyond its
    // own folder.
    const Case cases[] = {
        {Protection::Signed, "signed", "zuv_player", "game.zuvseal"},
        {Protection::Encrypted, "encrypted", "zuv_player", "game.zuvseal"},
        {Protection::Encrypted, "encrypted", "Game.app/MacOS/zuv_player",
         "Game.app/Resources/game.zuvseal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player.string() + " " + c.word);
        // Both Encrypted cases use export_encrypted, so the remove_all at the end of the loop
        // matters: a seal or s.png left by one could hide a failure in the next.
        const fs::path out = dir / ("export_" + std::string(c.word));
        std::optional<sec::ContentKey> content;
        if (c.mode == Protection::Encrypted) content = content_of(0x42);
        // Slot and seal must agree on mode, publisher and content key; a Signed export has no
        // content key.
        make_player(out / c.player, sec::TrustSlot(c.mode.byte(), key->public_key(), content));
        write_bytes(out / c.seal, seal(c.mode, *key, content));

        Outcome protection = run(out / c.player, "--protection");
        EXPECT_EQ(protection.code, 0);
        EXPECT_EQ(protection.out, std::string(c.word) + "\n");

        // A folder argument is not looked at.
        const fs::path shot = out / "s.png";
        Outcome game = run(out / c.player, "/nonexistent-folder --screenshot " + shot.string() +
                                               " --frames 3 --size 320x240");
        ASSERT_EQ(game.code, 0) << game.out;
        // run merges stderr into `out`, so a validation message is found here whichever stream
        // carries it.
        EXPECT_EQ(game.out.find("Validation Error"), std::string::npos) << game.out;
        auto pixels = zuv_resource::read_file(shot, zuv_resource::resource_file_limit);
        ASSERT_TRUE(pixels);
        EXPECT_TRUE(*pixels == *expected) << "the sealed game draws what the folder game draws";
        fs::remove_all(out);
    }
}

TEST_F(ProtectedPlayer, RefusesGameDataItCannotTrust) {
    const fs::path out = dir / "refusals";
    const sec::ContentKey content = content_of(0x42);
    // Three players, linked into one folder per case so /proc/self/exe
    // names the case's folder.
    make_player(out / "players/signed", sec::TrustSlot(1, key->public_key(), std::nullopt));
    make_player(out / "players/encrypted", sec::TrustSlot(2, key->public_key(), content));
    // Right publisher and mode, but another content key, so a seal made with `content` gets as far
    // as decryption before it fails.
    make_player(out / "players/other_content",
                sec::TrustSlot(2, key->public_key(), content_of(0x43)));

    Bytes flipped = seal(Protection::Signed, *key, std::nullopt);
    // The metadata text starts at byte 48 and `title=` takes 6 more, so this is the S of Starter:
    // 0x53 ^ 0x20 = 0x73, an s. The length is unchanged, which leaves the signature to catch it.
    flipped[48 + 6] ^= 0x20;  // "title=starter"
    Bytes cut = seal(Protection::Signed, *key, std::nullopt);
    // One missing byte must be reported as damage, not as a bad signature.
    cut.pop_back();

    struct Case {
        const char* what;
        const char* player;
        std::optional<Bytes> seal;  // none: no game.zuvseal at all
        const char* message;
    };
    // Each case has one thing wrong, so the message shows which check refused. The seal by
    // key_of(9), for example, is intact and of the right mode.
    const Case cases[] = {
        {"metadata byte flipped", "signed", flipped,
         "the game data's signature is invalid (the files were changed)"},
        {"another publisher", "signed", seal(Protection::Signed, key_of(9), std::nullopt),
         "the game data was signed by a different publisher"},
        {"signed seal, encrypted player", "encrypted", seal(Protection::Signed, *key, std::nullopt),
         "the game data is Signed but this game requires Signed + Encrypted"},
        {"file removed", "signed", std::nullopt, "the game data (game.zuvseal) is missing"},
        {"file cut short", "signed", cut, "the game data is damaged"},
        {"wrong content key", "other_content", seal(Protection::Encrypted, *key, content),
         "the game data can't be decrypted"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = out / std::to_string(n++);
        fs::create_directories(folder);
        // /proc/self/exe would resolve a symbolic link back to the players folder, so this has to
        // be a hard link, which also needs both paths on one file system.
        fs::create_hard_link(out / "players" / c.player, folder / "zuv_player");
        if (c.seal) write_bytes(folder / "game.zuvseal", *c.seal);
        // The starter folder beside it would run on a standard player.
        Outcome game = run(folder / "zuv_player", std::string(ZUV_EXAMPLES_DIR) + "/starter");
        // Comparing the entire output also rules out extra text on either stream.
        EXPECT_EQ(game.code, 3);
        EXPECT_EQ(game.out, fmt::format("This game can't start: {}\n", c.message));
    }
}

}  // namespace
