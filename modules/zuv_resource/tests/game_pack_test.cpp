/*
 * Checks the writer and the reader of game packs against bytes built by hand. `pack_of` lays out a
 * pack without using the writer, so it serves both as the expected output of `GamePack::write` and
 * as input, sound or damaged, for `read_game_pack`. `names_in` reads names back in stored order,
 * which the reader's unordered table cannot show. Writer tests fill a temporary folder first and
 * then pack it; refusals are compared by their exact message.
 */
#include "zuv_resource/game_pack.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.hpp"
#include "zuv_resource/editor/game_pack_writer.hpp"

namespace zuv_resource {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Layout: the magic, a record count, then for each record the name's length, the name, the data's
// length and the data. `count` overrides the true number of records, so a test can make the header
// disagree with what follows.
Bytes pack_of(std::initializer_list<std::pair<std::string_view, std::string_view>> records,
              std::optional<std::uint32_t> count = std::nullopt) {
    Bytes out(kGamePackMagic.begin(), kGamePackMagic.end());
    auto u32 = [&](std::uint32_t v) {
        // Writes the low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    u32(count.value_or(static_cast<std::uint32_t>(records.size())));
    for (const auto& [name, data] : records) {
        u32(static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        u32(static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// The names a pack holds, in the order the writer put them.
std::vector<std::string> names_in(const Bytes& pack) {
    // Expects a well-formed pack, since lengths are used unchecked. Offset 12 lies past the 8-byte
    // magic and the 4-byte count. For {"a.txt", "abc"}, p goes from 12 to 21 past the name and to
    // 28 past the data, which is the end.
    std::vector<std::string> names;
    std::size_t p = 12;
    auto u32 = [&](std::size_t at) {
        // Each byte is widened before it is shifted; otherwise it would be promoted to a signed
        // int, and a high top byte would not fit there.
        return std::uint32_t(pack[at]) | std::uint32_t(pack[at + 1]) << 8 |
               std::uint32_t(pack[at + 2]) << 16 | std::uint32_t(pack[at + 3]) << 24;
    };
    while (p < pack.size()) {
        std::uint32_t l = u32(p);
        names.emplace_back(reinterpret_cast<const char*>(pack.data() + p + 4), l);
        p += 4 + l;
        p += 4 + u32(p);
    }
    return names;
}

TEST(GamePackWriter, ExactBytes) {
    TempDir empty;
    auto nothing = GamePack::write(empty.path(), {});
    ASSERT_TRUE(nothing) << nothing.error().text();
    EXPECT_EQ(*nothing, pack_of({}));
    EXPECT_EQ(nothing->size(), 12u);

    TempDir one;
    one.write("a.txt", "abc");
    auto pack = GamePack::write(one.path(), {});
    ASSERT_TRUE(pack);
    EXPECT_EQ(*pack, pack_of({{"a.txt", "abc"}}));
    // 12 bytes of header, 4 + 5 for the name and 4 + 3 for the data.
    EXPECT_EQ(pack->size(), 28u);
}

TEST(GamePackWriter, NameTestsOrderAndRoundTrip) {
    TempDir dir;
    // Each file holds its own path as contents, so the round trip below can tell one record from
    // another. The file "A" beside the folder "a", and "build" beside "Build", need a file system
    // that keeps letter case apart.
    for (const char* file :
         {"b", "a/c", "A", ".git/config", ".gitignore", "build/x", "target/x", "export/x",
          "deep/build", "deep/.env", "Build/k", "build.txt", "exports/e"}) {
        dir.write(file, file);
    }
    auto pack = GamePack::write(dir.path(), {});
    ASSERT_TRUE(pack) << pack.error().text();
    // Dropped are names starting with a dot and components that are exactly "build", "target" or
    // "export", at depth too, as "deep/build" shows. "Build/k", "build.txt" and "exports/e" stay,
    // as the match is whole and case-sensitive. The order is by byte value, upper case before
    // lower.
    EXPECT_EQ(names_in(*pack),
              (std::vector<std::string>{"A", "Build/k", "a/c", "b", "build.txt", "exports/e"}));

    auto table = read_game_pack(*pack);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)->files.size(), 6u);
    EXPECT_EQ((*table)->files.at("a/c"), testing::bytes_of("a/c"));
}

TEST(GamePackWriter, LeavesOutExactlyTheGivenPaths) {
    TempDir dir;
    for (const char* file : {"out/web/index.html", "out/web/sub/x.js", "out/notes.txt",
                             "out/webby.txt", "keep.txt", "drop.txt", "assets/drop.txt"}) {
        dir.write(file, "x");
    }
    // Excluding a folder drops all below it, but not "out/webby.txt", which merely begins with the
    // same text. "assets/drop.txt" stays because whole paths are matched, not file names, and an
    // excluded path that does not exist does no harm.
    auto pack =
        GamePack::write(dir.path(), {dir / "out/web", dir / "drop.txt", dir / "does/not/exist"});
    ASSERT_TRUE(pack) << pack.error().text();
    EXPECT_EQ(names_in(*pack), (std::vector<std::string>{"assets/drop.txt", "keep.txt",
                                                         "out/notes.txt", "out/webby.txt"}));
}

TEST(GamePackWriter, FollowsOnlyLinksThatStayInside) {
    TempDir dir;
    fs::path project = dir.mkdir("project");
    dir.write("home/.ssh_key", "secret");
    dir.write("home/doc.txt", "private");
    dir.write("project/assets/a.png", "png");
    fs::create_symlink(dir / "home/doc.txt", project / "doc_link.txt");
    fs::create_directory_symlink(dir / "home", project / "home_link");
    fs::create_directory_symlink(project / "assets", project / "alias");
    // This link leads back to a folder that contains it, so a walk that followed it without a
    // check would never end.
    fs::create_directory_symlink(project, project / "assets/loop");
    fs::create_symlink(project / "nowhere", project / "dangling");
    fs::create_symlink(project / "assets/a.png", project / "a_link.png");

    auto pack = GamePack::write(project, {});
    ASSERT_TRUE(pack) << pack.error().text();
    // A file reached through a link is packed under the link's own path, so a.png appears three
    // times. The links to home lead out of the project and the dangling one leads nowhere, so they
    // add nothing.
    EXPECT_EQ(names_in(*pack),
              (std::vector<std::string>{"a_link.png", "alias/a.png", "assets/a.png"}));
}

TEST(GamePackWriter, RefusesNamesThePlayerWouldRefuse) {
    TempDir colon;
    colon.write("a:b.txt", "x");
    EXPECT_EQ(GamePack::write(colon.path(), {}).error().text(),
              "game pack has an unsafe file name: a:b.txt");

    TempDir backslash;
    backslash.write("a\\b.png", "x");
    EXPECT_EQ(GamePack::write(backslash.path(), {}).error().text(),
              "game pack has an unsafe file name: a\\b.png");

    // No lookup could reach a name with white space at an end: every path
    // asked for is trimmed first.
    TempDir spaced;
    spaced.write("a ", "x");
    EXPECT_EQ(GamePack::write(spaced.path(), {}).error().text(),
              "game pack has a file name with white space at an end: `a `");

    // Two names that are not UTF-8 convert to the same text.
    TempDir twins;
    // Neither byte is valid UTF-8, and both turn into U+FFFD. The two files are distinct on disk
    // but would share one name in the pack.
    twins.write("\xff.txt", "1");
    twins.write("\xfe.txt", "2");
    EXPECT_EQ(GamePack::write(twins.path(), {}).error().text(), "game pack lists \uFFFD.txt twice");
}

TEST(GamePackWriter, FailuresNameThePath) {
    TempDir dir;
    EXPECT_EQ(GamePack::write(dir / "missing", {}).error().text(),
              fmt::format("reading {}: No such file or directory", (dir / "missing").string()));

    // A file of 4 GiB is refused before it is read (sparse, so it costs no disk).
    auto big = dir.write("big.bin", "");
    // 2^32 bytes is one more than a 32-bit length field can state, the largest being 4294967295.
    fs::resize_file(big, std::uintmax_t{1} << 32);
    EXPECT_EQ(GamePack::write(dir.path(), {}).error().text(), "file too big for a game pack");
}

TEST(GamePackReader, Messages) {
    auto magic = pack_of({});
    // Cuts the empty pack from 12 bytes to 8, leaving the magic without its count.
    magic.resize(8);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    Bytes with_bad_utf8 = pack_of({{"ok", "1"}});
    with_bad_utf8.push_back(0);
    const Case cases[] = {
        {"seven bytes", Bytes(kGamePackMagic.begin(), kGamePackMagic.begin() + 7),
         "not a Zuv game pack"},
        {"wrong magic", testing::bytes_of("ZUVPACK2\0\0\0\0"), "not a Zuv game pack"},
        {"magic alone", magic, "game pack is truncated"},
        {"count without records", pack_of({}, 1), "game pack is truncated"},
        {"huge count", pack_of({{"a", "1"}}, 4000000000u), "game pack is truncated"},
        {"name past the end",
         [] {
             auto b = pack_of({{"abc", "1"}});
             b.resize(14);
             return b;
         }(),
         "game pack is truncated"},
        {"data past the end",
         [] {
             auto b = pack_of({{"abc", "12345"}});
             // The length field still says 5 while only 4 bytes of data remain.
             b.pop_back();
             return b;
         }(),
         "game pack is truncated"},
        {"bad utf8", pack_of({{"\xff", "1"}}),
         "game pack has a bad file name: invalid UTF-8 sequence at byte 0"},
        {"twice", pack_of({{"a", "1"}, {"a", "2"}}), "game pack lists a twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = read_game_pack(c.bytes);
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().text(), c.message);
    }
    // Covers empty, "." and ".." components, a root, a backslash and a drive prefix. Some could
    // never be found anyway: `pack_lookup` strips a leading '/' and turns '\' into '/', so "/a"
    // and "a\b" match no request.
    for (const char* name : {"a//b", "./a", "a/..", "a/", "/a", "a\\b", "c:a", "", "..", "a/./b"}) {
        SCOPED_TRACE(name);
        auto table = read_game_pack(pack_of({{name, "1"}}));
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().text(), fmt::format("game pack has an unsafe file name: {}", name));
    }
}

TEST(GamePackReader, RefusesNamesNoLookupCanReach) {
    // One empty file named " a", the smallest pack that showed the fault.
    const char minimal[] = "ZUVPACK1\x01\x00\x00\x00\x02\x00\x00\x00 a\x00\x00\x00\x00";
    // Drops the NUL that ends the literal. What remains is 8 of magic, 4 of count, 4 + 2 for the
    // name and 4 for a data length of zero, 22 in all.
    Bytes bytes(minimal, minimal + sizeof minimal - 1);
    ASSERT_EQ(bytes.size(), 22u);
    auto table = read_game_pack(bytes);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().text(), "game pack has a file name with white space at an end: ` a`");

    // "a " beside "a" would have answered a lookup of "a " with the other file.
    for (const char* name : {"a ", "\ta", "a\n", "\u00a0a", "a\u3000"}) {
        SCOPED_TRACE(name);
        auto refused = read_game_pack(pack_of({{"a", "1"}, {name, "2"}}));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text(),
                  fmt::format("game pack has a file name with white space at an end: `{}`", name));
    }
    // White space inside a name is allowed. The request below has a space in front and still finds
    // the file, because lookups trim the ends of what they are asked for.
    auto inner = read_game_pack(pack_of({{"a b/c d", "1"}}));
    ASSERT_TRUE(inner) << inner.error().text();
    EXPECT_EQ(*ProjectResources::from_pack(*inner).read_bytes(" a b/c d"), testing::bytes_of("1"));
}

TEST(GamePackReader, AcceptsAnyOrderAndIgnoresTrailingBytes) {
    // The names are deliberately unsorted: the writer sorts, but the reader does not depend on it.
    // The extra byte added next lies past the one-past-last record that the count promises, so it
    // is never taken for data.
    auto bytes = pack_of({{"z.txt", ""}, {"a/b.txt", "hello"}});
    bytes.push_back(0xAA);
    auto table = read_game_pack(bytes);
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)->files.size(), 2u);
    // A file without contents is still an entry of the table; `at` would throw if it had been left
    // out.
    EXPECT_TRUE((*table)->files.at("z.txt").empty());
    EXPECT_EQ((*table)->files.at("a/b.txt"), testing::bytes_of("hello"));
    auto empty = read_game_pack(pack_of({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE((*empty)->files.empty());
}

}  // namespace
}  // namespace zuv_resource
