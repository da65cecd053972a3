/*
 * Builds small package archives in memory with TarBuilder, unpacks them, and compares what landed
 * on disk or the exact error text. The fixture gives a test its own root folder and a destination
 * inside it that does not exist yet, because unpacking refuses one that does; a test that unpacks
 * into the same place again removes it first. A failure is not rolled back: entries before the bad
 * one stay on disk, and several tests rely on that. The last test leaves the disk out and drives
 * GzipReader through TarReader directly.
 */
#include "zuv_circuit/unpack.hpp"

#include "zuv_circuit/tar_reader.hpp"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "package_maker.hpp"

namespace zuv_circuit {
namespace {

using namespace std::string_literals;
using testing::Bytes;
using testing::TarBuilder;

// Binary mode and the stream buffer iterator keep line ends and white space as they are. A file
// that can't be opened reads as an empty string, so a match with non-empty text also proves that
// the file is there.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the destination one level below the root, so a test can look beside it for stray files.
// SetUp must not create dest_, or the unpack calls would fail before reading a single entry.
class Unpack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The running test's name is part of the path, so two tests of this suite running at once
        // don't share a folder.
        root_ = std::filesystem::path(::testing::TempDir()) /
                ("unpack_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was killed never reached TearDown; an out folder left by it would be refused
        // as already existing.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        dest_ = root_ / "out";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
    std::filesystem::path dest_;
};

// Puts the accepted entry forms into one archive. A long name or PAX path replaces the name of the
// entry right behind it, so the content "long" must land at long_path and nothing may be called
// ignored.
TEST_F(Unpack, WritesFilesAndFolders) {
    // 120 + 1 + 90 + 2 = 213 bytes, more than the 100 a tar header's name field holds, so the path
    // has to travel in a long name record.
    const std::string long_path = std::string(120, 'l') + "/" + std::string(90, 'm') + ".x";
    auto archive = TarBuilder()
                       .folder("scripts/")
                       .file("scripts/main.x", "print 1")
                       .file("data/a.txt", "first")
                       .file("data/a.txt", "second")
                       .add("old.bin", "contiguous", '7')
                       .add("nul.txt", "nul type", '\0')
                       .add("trailing/", "slash", '0')
                       .long_name(long_path)
                       .file("ignored", "long")
                       .pax({{"path", "pax/név.txt"}, {"mtime", "1"}})
                       .file("ignored2", "pax")
                       .gzip();
    // The streamed part runs only when the assertion fails. It unpacks once more to get the error
    // text, into o2 because the first try may have left dest_ behind.
    ASSERT_TRUE(unpack_package(archive, dest_))
        << unpack_package(archive, root_ / "o2").error().text();
    EXPECT_TRUE(std::filesystem::is_directory(dest_ / "scripts"));
    EXPECT_EQ(read_text(dest_ / "scripts" / "main.x"), "print 1");
    // The path is in the archive twice, and the later entry overwrites the earlier one.
    EXPECT_EQ(read_text(dest_ / "data" / "a.txt"), "second");
    // Types '7' and NUL are written as plain files, just like '0'.
    EXPECT_EQ(read_text(dest_ / "old.bin"), "contiguous");
    EXPECT_EQ(read_text(dest_ / "nul.txt"), "nul type");
    // The type decides, not the slash: type '0' under the name trailing/ gives a file called
    // trailing.
    EXPECT_EQ(read_text(dest_ / "trailing"), "slash");
    EXPECT_EQ(read_text(dest_ / long_path), "long");
    EXPECT_EQ(read_text(dest_ / "pax" / "név.txt"), "pax");
    EXPECT_FALSE(std::filesystem::exists(dest_ / "ignored"));

    std::filesystem::remove_all(dest_);
    // An archive without entries is no error; it still creates the destination.
    ASSERT_TRUE(unpack_package(TarBuilder().gzip(), dest_));
    EXPECT_TRUE(std::filesystem::is_empty(dest_));

    // The POSIX name prefix joins the name; the GNU form's bytes there are no name.
    std::filesystem::remove_all(dest_);
    TarBuilder prefixed;
    prefixed.header({"file.txt", '0', 3}, {"deep/dir"}).data("abc");
    prefixed.header({"gnu.txt", '0', 3}, {"0000000", true}).data("def");
    ASSERT_TRUE(unpack_package(prefixed.gzip(), dest_));
    EXPECT_EQ(read_text(dest_ / "deep" / "dir" / "file.txt"), "abc");
    EXPECT_EQ(read_text(dest_ / "gnu.txt"), "def");
}

TEST_F(Unpack, Refusals) {
    const std::string kind = "; only files and folders are allowed";
    // The archive is a function, so a package is built when its case runs instead of all of them
    // up front.
    struct Case {
        std::string_view what;
        std::function<Bytes()> archive;
        std::string message;
    };
    const Case cases[] = {
        {"parent", [] { return TarBuilder().file("../x", "a").gzip(); },
         "package entry ../x: must not use . or .. or a drive"},
        {"made from inside its folder",
         [] { return TarBuilder().file("./circuit.toml", "a").gzip(); },
         "package entry ./circuit.toml: must not use . or .. or a drive"},
        {"dot folder", [] { return TarBuilder().folder("./").gzip(); },
         "package entry ./: must not use . or .. or a drive"},
        {"absolute", [] { return TarBuilder().file("/etc/x", "a").gzip(); },
         "package entry /etc/x: must not use . or .. or a drive"},
        {"backslash", [] { return TarBuilder().file("a\\b", "a").gzip(); },
         "package entry a\\b: must be a relative path with / separators"},
        {"drive", [] { return TarBuilder().file("C:x", "a").gzip(); },
         "package entry C:x: must not use . or .. or a drive"},
        {"symlink", [] { return TarBuilder().add("link", "", '2').gzip(); },
         "package entry link is a Symlink" + kind},
        {"hard link", [] { return TarBuilder().add("link", "", '1').gzip(); },
         "package entry link is a Link" + kind},
        {"fifo", [] { return TarBuilder().add("pipe", "", '6').gzip(); },
         "package entry pipe is a Fifo" + kind},
        {"global header", [] { return TarBuilder().add("g", "", 'g').gzip(); },
         "package entry g is a XGlobalHeader" + kind},
        {"a PAX path the system reads as ..",
         [] {
             // The s suffix keeps the NUL inside the string. A plain literal would end at "..",
             // and the case would test another path and get the other message.
             return TarBuilder().pax({{"path", "..\0/x"s}}).file("fine", "a").gzip();
         },
         "package entry ..\\x00/x: must be a relative path with / separators"},
        {"a control byte in a name", [] { return TarBuilder().file("a\nb\x7f", "a").gzip(); },
         "package entry a\\x0ab\\x7f: must be a relative path with / separators"},
        {"a PAX path that escapes",
         [] {
             return TarBuilder().pax({{"path", "../../evil"}}).file("fine", "a").gzip();
         },
         "package entry ../../evil: must not use . or .. or a drive"},
        {"header over 1 GiB with no data",
         [] {
             // The size stands in the header alone. Getting the size error rather than a
             // truncation error shows that the limit is checked before any content is read.
             return TarBuilder().header({"big", '0', (1ull << 30) + 1}).gzip();
         },
         "package unpacks to more than 1024 MB"},
        {"1 MiB PAX record",
         [] {
             // A PAX record counts its own length: 7 digits, a space, "comment=", 1048576 bytes of
             // value and a newline make 1048593. The long name below is 1048577 because of its
             // closing NUL.
             return TarBuilder().pax({{"comment", std::string(1 << 20, 'c')}}).file("a", "").gzip();
         },
         "the package has a tar record of 1048593 bytes, above the limit of 65536"},
        {"1 MiB long name",
         [] { return TarBuilder().long_name(std::string(1 << 20, 'n')).file("a", "").gzip(); },
         "the package has a tar record of 1048577 bytes, above the limit of 65536"},
        {"bad checksum",
         [] {
             return TarBuilder().header({"a", '0', 0, true}).gzip();
         },
         "the package has a tar header with a bad checksum"},
        {"not gzip", [] { return TarBuilder().tar(); },
         "the package is not a valid gzip stream: incorrect header check"},
        {"truncated gzip",
         [] {
             Bytes bytes = TarBuilder().file("a", std::string(4000, 'x')).gzip();
             // Half of the compressed bytes are gone, so inflating runs out of input before the
             // stream's end.
             bytes.resize(bytes.size() / 2);
             return bytes;
         },
         "the package's gzip stream is truncated"},
        {"truncated content",
         [] {
             Bytes raw = TarBuilder().file("a", std::string(4000, 'x')).tar();
             // Keeps the header block and 512 of the 4000 content bytes, then compresses that. The
             // gzip stream is whole, so the error has to come from the tar layer.
             raw.resize(1024);
             return TarBuilder::gzip(raw);
         },
         "the package's tar archive is truncated"},
        {"invalid UTF-8 name", [] { return TarBuilder().file("a\xff", "x").gzip(); },
         "the package has an entry name that is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        // An earlier case may have created the destination, and "already exists" would then hide
        // the error under test.
        std::filesystem::remove_all(dest_);
        auto unpacked = unpack_package(c.archive(), dest_);
        ASSERT_FALSE(unpacked) << c.what;
        EXPECT_EQ(unpacked.error().text(), c.message) << c.what;
        // Nothing lands beside the destination.
        for (const auto& item : std::filesystem::directory_iterator(root_)) {
            // The destination itself may remain after a refusal. An entry such as ../x would show
            // up here as root_/x.
            EXPECT_EQ(item.path(), dest_) << c.what;
        }
    }
}

// Content of exactly 1 GiB in all passes the limit; one byte more fails
// before the file that crosses it is written. The crossing entry's data is
// left out: an archive cut short there shows the limit let it through,
// and that a file is written only once its whole content is read.
TEST_F(Unpack, ContentLimitIsInclusive) {
    // Takes the size that the header of big declares; with the 1000 bytes of small, the total is
    // 1000 + last.
    auto archive = [](std::uint64_t last) {
        Bytes raw =
            TarBuilder().file("small", std::string(1000, 's')).header({"big", '0', last}).tar();
        // Drops the two zero blocks of 512 bytes that close a tar, so the stream ends right behind
        // the header of big.
        raw.resize(raw.size() - 1024);
        return TarBuilder::gzip(raw);
    };
    // 1000 + (limit - 1000 + 1) is one byte over the limit.
    auto over = unpack_package(archive(package_limits::unpacked_bytes - 1000 + 1), dest_);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "package unpacks to more than 1024 MB");
    EXPECT_TRUE(std::filesystem::exists(dest_ / "small"));
    EXPECT_FALSE(std::filesystem::exists(dest_ / "big"));
    std::filesystem::remove_all(dest_);
    auto exact = unpack_package(archive(package_limits::unpacked_bytes - 1000), dest_);
    ASSERT_FALSE(exact);
    // Exactly at the limit the size check lets big through, and the reader then fails on its
    // missing content instead.
    EXPECT_EQ(exact.error().text(), "the package's tar archive is truncated");
    EXPECT_TRUE(std::filesystem::exists(dest_ / "small"));
    EXPECT_FALSE(std::filesystem::exists(dest_ / "big"));
}

// An entry cut short anywhere in its content leaves no file behind, not
// even an empty or partial one; the entries before it are all there.
TEST_F(Unpack, AnEntryCutShortLeavesNoFile) {
    // The layout is a header and one content block for first (1024 bytes), a header for second
    // (512), then 4000 bytes padded to 4096.
    const Bytes whole =
        TarBuilder().file("first", "one").file("second", std::string(4000, 'x')).tar();
    // The cuts fall right behind the second header, 100 bytes into its content, and after 7 of its
    // 8 blocks (7 * 512 = 3584), where 416 bytes of content are still to come.
    for (std::size_t cut : {1024u + 512u, 1024u + 512u + 100u, 1024u + 512u + 3584u}) {
        std::filesystem::remove_all(dest_);
        Bytes raw(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        auto unpacked = unpack_package(TarBuilder::gzip(raw), dest_);
        ASSERT_FALSE(unpacked) << cut;
        EXPECT_EQ(unpacked.error().text(), "the package's tar archive is truncated") << cut;
        EXPECT_EQ(read_text(dest_ / "first"), "one") << cut;
        EXPECT_FALSE(std::filesystem::exists(dest_ / "second")) << cut;
    }
}

TEST_F(Unpack, EntryCountLimit) {
    TarBuilder builder;
    // Entries are counted, not distinct paths: 20000 repeats of one folder reach the limit
    // exactly, though they create a single folder.
    for (int i = 0; i < 20'000; ++i) builder.folder("d/");
    ASSERT_TRUE(unpack_package(builder.gzip(), dest_));
    std::filesystem::remove_all(dest_);
    // The builder keeps its entries after gzip(), so this file is entry 20001.
    builder.file("last", "x");
    auto over = unpack_package(builder.gzip(), dest_);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "package has more than 20000 files");
    EXPECT_TRUE(std::filesystem::is_directory(dest_ / "d"));
    EXPECT_FALSE(std::filesystem::exists(dest_ / "last"));
}

TEST_F(Unpack, ArchiveSizeAndDestination) {
    // Zeros are enough here, since the size is checked before the bytes are read as gzip and
    // before the destination is created.
    Bytes big(package_limits::archive_bytes + 1, 0);
    auto refused = unpack_package(big, dest_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "package is larger than 256 MB");
    EXPECT_FALSE(std::filesystem::exists(dest_));
    // Exactly 256 MiB passes the size check and goes on to the gzip reader.
    big.pop_back();
    refused = unpack_package(big, dest_);
    ASSERT_FALSE(refused);
    // Compares the start alone, because the rest is the gzip reader's own detail.
    EXPECT_TRUE(refused.error().text().starts_with("the package is not a valid gzip stream"));

    std::filesystem::remove_all(dest_);
    std::filesystem::create_directories(dest_);
    refused = unpack_package(TarBuilder().gzip(), dest_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), dest_.string() + " already exists");
    // A dangling link at the destination exists too: it would lead the write elsewhere.
    std::filesystem::remove_all(dest_);
    // The target is never created. An existence check that follows links would report this one as
    // missing, so the link itself has to be looked at.
    std::filesystem::create_directory_symlink(root_ / "elsewhere", dest_);
    refused = unpack_package(TarBuilder().gzip(), dest_);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), dest_.string() + " already exists");
    EXPECT_FALSE(std::filesystem::exists(root_ / "elsewhere"));
}

TEST_F(Unpack, CircuitPackageNeedsItsManifest) {
    auto manifest = unpack_circuit_package(
        TarBuilder().file("circuit.toml", testing::manifest_text("acme.rain", "1.0.0")).gzip(),
        dest_);
    ASSERT_TRUE(manifest) << manifest.error().text();
    EXPECT_EQ(manifest->circuit.id, "acme.rain");

    std::filesystem::remove_all(dest_);
    // The manifest counts at the package root alone; one in a subfolder doesn't stand in for it.
    auto missing = unpack_circuit_package(TarBuilder().file("sub/circuit.toml", "x").gzip(), dest_);
    ASSERT_FALSE(missing);
    // The system's error stays the cause, under the manifest's own context.
    EXPECT_EQ(missing.error().message(), "No such file or directory");
    // Contexts are listed from the outermost inwards: first the package rule, then the file being
    // read.
    EXPECT_EQ(missing.error().contexts(),
              (std::vector<std::string>{"the package has no valid circuit.toml at its root",
                                        "reading " + (dest_ / "circuit.toml").string()}));
    std::filesystem::remove_all(dest_);
    // Uses a destination of its own, as does the next call, so neither can fail because of a
    // folder left by another.
    auto broken = unpack_circuit_package(TarBuilder().folder("x/").gzip(), root_ / "o");
    ASSERT_FALSE(broken);
    auto denied = unpack_circuit_package(TarBuilder().file("../x", "").gzip(), root_ / "p");
    ASSERT_FALSE(denied);
    // An error from unpacking comes through as it is, without the manifest context, because no
    // manifest was looked for yet.
    EXPECT_EQ(denied.error().text(), "package entry ../x: must not use . or .. or a drive");
}

}  // namespace
}  // namespace zuv_circuit

namespace zuv_circuit {
namespace {

// Every inflated byte counts, records and padding included: a stream of
// nothing but PAX headers stops at the cap.
TEST(GzipReader, StopsAtItsCap) {
    testing::TarBuilder builder;
    // A record is about 60000 bytes, below the 65536 limit, so that other limit can't be what
    // stops the reader. With header and padding it takes 60928 bytes, so the second one crosses
    // the cap of 100000.
    for (int i = 0; i < 8; ++i) builder.pax({{"comment", std::string(60'000, 'c')}});
    const auto archive = builder.gzip();
    GzipReader capped(archive, 100'000);
    TarReader tar(capped);
    // One call is enough: next() reads through all the records in search of the entry they belong
    // to.
    auto next = tar.next();
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().text(), "the package inflates to more than 100000 bytes");

    // The eight records inflate to less than 500000 bytes, so this cap isn't reached. The reader
    // gets to the end and reports records with no entry behind them.
    GzipReader open(archive, 1'000'000);
    TarReader whole(open);
    next = whole.next();
    ASSERT_FALSE(next);
    EXPECT_EQ(next.error().text(), "the package's tar archive ends inside an entry's records");
}

}  // namespace
}  // namespace zuv_circuit
