/*
 * Tests how project resources turn a path written by a user into a file, and what they refuse. A
 * folder-backed object checks the text of a path and where its links lead before touching the
 * disk, then reads, writes, renames or removes. A pack-backed object answers from a table in
 * memory and refuses changes. The same refusal text is expected from each operation that reports
 * one, so a shared helper builds it. The last tests cover equality, names relative to the root,
 * and fetching the resources from the ECS world.
 */
#include "zuv_resource/resources.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "zuv_ecs/world.hpp"

namespace zuv_resource {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Takes the path as the error shows it, which is after trimming white space and leading slashes:
// `/../a` is reported as `../a`.
std::string outside_message(std::string_view shown) {
    return fmt::format("resource path `{}` must stay inside the project", shown);
}

// A project folder beside a folder of the user's that the project's links
// point into.
struct LinkedProject {
    // Must stay the first member: members are initialised in declaration order, and the two
    // folders below are made through it.
    TempDir dir;
    fs::path project = dir.mkdir("project");
    fs::path home = dir.mkdir("home");
    LinkedProject() {
        dir.write("home/secret.txt", "key");
        dir.write("project/inside.txt", "in");
        fs::create_directory_symlink(home, project / "home_link");
        fs::create_symlink(home / "secret.txt", project / "secret_link.txt");
        // Nothing exists at the target, so the link dangles. Writing through it would create a
        // file in `home`, which a check limited to existing files would miss.
        fs::create_symlink(home / "planted.txt", project / "dangling_out.txt");
        // This link stays inside the project and has to keep working. Its target folder appears
        // only with the next write.
        fs::create_directory_symlink(project / "sub", project / "alias");
        dir.write("project/sub/x.txt", "x");
    }
};

TEST(ResourcePaths, EverySpellingOfAFileHasOneNormalName) {
    struct Case {
        std::string_view path;
        std::string_view name;
    };
    // White space at the ends, leading, doubled and trailing slashes and `.` segments vanish.
    // Names that merely begin with dots stay, and so does a backslash, which is not treated as a
    // separator here. The project folder itself has the empty name.
    const Case cases[] = {
        {"scripts/player.x", "scripts/player.x"},
        {"./scripts/player.x", "scripts/player.x"},
        {"scripts//player.x", "scripts/player.x"},
        {"/scripts/player.x", "scripts/player.x"},
        {"///scripts/player.x", "scripts/player.x"},
        {" \tscripts/player.x \n", "scripts/player.x"},
        {"scripts/./player.x", "scripts/player.x"},
        {"./scripts/.//./player.x/", "scripts/player.x"},
        {"scripts/.hidden.x", "scripts/.hidden.x"},
        {"scripts/...x", "scripts/...x"},
        {"a\\b.x", "a\\b.x"},
        {".", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto name = normal_path(c.path);
        ASSERT_TRUE(name) << name.error().text();
        EXPECT_EQ(*name, c.name);
    }
    // What leaves the project stays refused, in resolve_path's words.
    for (std::string_view path : {"../a", "./scripts/../../a", " /a/.. ", "C:a", "\\a"}) {
        SCOPED_TRACE(path);
        auto name = normal_path(path);
        ASSERT_FALSE(name);
        EXPECT_EQ(name.error().text(),
                  ProjectResources(fs::path("/p")).resolve_path(path).error().text());
    }
}

TEST(ResourcePaths, HostilePathsAreRefusedForEveryOperation) {
    LinkedProject fixture;
    ProjectResources resources(fixture.project);
    struct Case {
        std::string path;
        std::string shown;
    };
    // A `..` segment is refused even where the path would end inside the project, as in `a/../b`,
    // and also between backslashes. One letter and a colon at the start count as a drive, and a
    // leading backslash is refused. Links are judged by where they lead: in the last case `new`
    // does not exist, so the check has to follow the part that does, `home_link`.
    const Case cases[] = {
        {"..", ".."},
        {"../a", "../a"},
        {"a/../b", "a/../b"},
        {"a/..", "a/.."},
        {"/../a", "../a"},
        {"  ../home/secret.txt \t", "../home/secret.txt"},
        {"a\\..\\b", "a\\..\\b"},
        {"C:a", "C:a"},
        {"c:/Windows/win.ini", "c:/Windows/win.ini"},
        {"x:y/z", "x:y/z"},
        {"\\a", "\\a"},
        {"\\\\server\\share\\a", "\\\\server\\share\\a"},
        {"\\\\?\\C:\\x", "\\\\?\\C:\\x"},
        {fixture.home.string() + "/../home/secret.txt",
         fixture.home.string().substr(1) + "/../home/secret.txt"},
        {"home_link/secret.txt", "home_link/secret.txt"},
        {"home_link", "home_link"},
        {"secret_link.txt", "secret_link.txt"},
        {"dangling_out.txt", "dangling_out.txt"},
        {"home_link/new/planted.txt", "home_link/new/planted.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto resolved = resources.resolve_path(c.path);
        ASSERT_FALSE(resolved);
        EXPECT_EQ(resolved.error().text(), outside_message(c.shown));
        auto bytes = resources.read_bytes(c.path);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().text(), outside_message(c.shown));
        // These calls are checked for failure alone; is_file and modified_time simply answer as if
        // there were no file.
        EXPECT_FALSE(resources.read_text(c.path));
        EXPECT_FALSE(resources.is_file(c.path));
        EXPECT_FALSE(resources.modified_time(c.path));
        // A write creates missing parent folders, so the refusal has to come before that step. The
        // check for `new` after the loop would catch a folder made too early.
        auto written = resources.write_bytes(c.path, std::string_view("planted"));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().text(), outside_message(c.shown));
    }
    EXPECT_EQ(testing::read_all(fixture.home / "secret.txt"), "key");
    EXPECT_FALSE(fs::exists(fixture.home / "planted.txt"));
    EXPECT_FALSE(fs::exists(fixture.home / "new"));
}

TEST(ResourcePaths, AcceptedPathsJoinAsWritten) {
    LinkedProject fixture;
    const fs::path& root = fixture.project;
    ProjectResources resources(root);
    struct Case {
        std::string path;
        fs::path expected;
    };
    // An absolute path is taken from the project root, so `/etc/passwd` lands in the project's own
    // `etc`. Unlike normal_path, resolving keeps `./` and `//` as written. A colon is accepted
    // when more than one letter or a folder comes before it, and the last case shows that Unicode
    // spaces are trimmed too.
    const Case cases[] = {
        {"  /scenes/main.zscene\n", root / "scenes/main.zscene"},
        {"scenes/main.zscene", root / "scenes/main.zscene"},
        {"//a", root / "a"},
        {"/etc/passwd", root / "etc/passwd"},
        {"./a", root / "./a"},
        {"a//b", root / "a//b"},
        {"a/./b", root / "a/./b"},
        {"xy:z", root / "xy:z"},
        {"a/b:c", root / "a/b:c"},
        {"", root / ""},
        {"/", root / ""},
        {"alias/x.txt", root / "alias/x.txt"},
        {"\u3000inside.txt\u00A0", root / "inside.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto resolved = resources.resolve_path(c.path);
        ASSERT_TRUE(resolved) << resolved.error().text();
        // Compared as strings because path equality goes by elements and would take `a//b` and
        // `a/b` for the same.
        EXPECT_EQ(resolved->string(), c.expected.string());
    }
    EXPECT_EQ(resources.resolve_path("")->string(), root.string() + "/");
    auto through_alias = resources.read_text("alias/x.txt");
    ASSERT_TRUE(through_alias);
    EXPECT_EQ(*through_alias, "x");
}

TEST(FolderResources, ReadsAndTestsFiles) {
    TempDir dir;
    dir.write("a.txt", "hello");
    // The bad byte follows two good ones, which gives the `byte 2` in the error below, counted
    // from zero.
    dir.write("bad.txt", std::string("ok\xff", 3));
    dir.mkdir("folder");
    ProjectResources resources(dir.path());

    EXPECT_EQ(*resources.read_text(" /a.txt "), "hello");
    EXPECT_EQ(*resources.read_bytes("a.txt"), testing::bytes_of("hello"));
    EXPECT_EQ(resources.read_bytes("missing.txt").error().text(),
              "reading missing.txt: No such file or directory");
    EXPECT_EQ(resources.read_text("bad.txt").error().text(),
              "reading bad.txt: invalid UTF-8 sequence at byte 2");
    // A folder is there but can't be read as a file, so the error differs from that of a missing
    // one and gives the full path.
    EXPECT_EQ(resources.read_bytes("folder").error().text(),
              "reading folder: " + (dir.path() / "folder").string() + " is not a regular file");
    // The limit is inclusive: the five bytes of `hello` fail at 4 and pass at 5.
    EXPECT_EQ(resources.read_text("a.txt", 4).error().text(),
              "reading a.txt: " + (dir.path() / "a.txt").string() + " is larger than 4 bytes");
    EXPECT_EQ(*resources.read_text("a.txt", 5), "hello");

    EXPECT_TRUE(resources.is_file("a.txt"));
    EXPECT_FALSE(resources.is_file("folder"));
    EXPECT_FALSE(resources.is_file("missing.txt"));
    EXPECT_TRUE(resources.modified_time("a.txt"));
    EXPECT_FALSE(resources.modified_time("missing.txt"));
}

TEST(FolderResources, WritesReplaceWholeFilesAndMakeFolders) {
    TempDir dir;
    dir.write("sub/inside.txt", "old");
    fs::create_symlink(dir / "sub/inside.txt", dir / "link.txt");
    ProjectResources resources(dir.path());

    ASSERT_TRUE(resources.write_bytes("new/dir/f.txt", std::string_view("fresh")));
    EXPECT_EQ(testing::read_all(dir / "new/dir/f.txt"), "fresh");
    // The second text is shorter on purpose. Overwriting in place without truncating would leave
    // `abesh`.
    ASSERT_TRUE(resources.write_bytes("new/dir/f.txt", std::string_view("ab")));
    EXPECT_EQ(testing::read_all(dir / "new/dir/f.txt"), "ab");
    // No temporary sibling is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "new/dir"), fs::directory_iterator()), 1);

    // A link that stays inside the project is written through.
    ASSERT_TRUE(resources.write_bytes("link.txt", std::string_view("through")));
    // Moving a finished temporary file onto the link's own name would replace the link with a
    // plain file, so the write has to go to the link's target.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testing::read_all(dir / "sub/inside.txt"), "through");

    // Parent folders that cannot be made give the system's error alone.
    auto blocked = resources.write_bytes("sub/inside.txt/x.txt", std::string_view("x"));
    // `sub/inside.txt` is a file and can't serve as a parent folder, so this fails before the
    // writing step that would add a context.
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contexts().empty());
    // A file that cannot be written names the path.
    auto onto_folder = resources.write_bytes("sub", std::string_view("x"));
    ASSERT_FALSE(onto_folder);
    EXPECT_EQ(onto_folder.error().contexts(), std::vector<std::string>{"writing sub"});
}

TEST(FolderResources, RenameMovesOneFileAndNeverOverwrites) {
    TempDir dir;
    dir.write("a.txt", "a");
    dir.write("b.txt", "b");
    dir.write("sub/c.txt", "c");
    // A hard link gives one file two names, so a system that respects letter case can still show a
    // target that exists and is the source itself.
    fs::create_hard_link(dir / "a.txt", dir / "a_again.txt");
    fs::create_symlink(dir / "b.txt", dir / "b_link.txt");
    ProjectResources resources(dir.path());

    ASSERT_TRUE(resources.rename("sub/c.txt", "sub/d.txt"));
    EXPECT_FALSE(fs::exists(dir / "sub/c.txt"));
    EXPECT_EQ(testing::read_all(dir / "sub/d.txt"), "c");

    // Another file at the target refuses the move and leaves both.
    auto taken = resources.rename("a.txt", " /b.txt");
    ASSERT_FALSE(taken);
    // The message shows the target cleaned of its space and leading slash.
    EXPECT_EQ(taken.error().text(), "b.txt already exists");
    EXPECT_EQ(testing::read_all(dir / "a.txt"), "a");
    EXPECT_EQ(testing::read_all(dir / "b.txt"), "b");
    // The target is the source under another name (as a case-only rename
    // sees it where letter case is ignored): the move goes ahead.
    EXPECT_TRUE(resources.rename("a.txt", "a_again.txt"));
    // A link is moved as itself.
    ASSERT_TRUE(resources.rename("b_link.txt", "link.txt"));
    // Had the move followed the link, `b.txt` itself would have been renamed; it is still in place
    // with its text.
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testing::read_all(dir / "b.txt"), "b");

    // Rename passes on the system's error without a context, unlike reads, which name the path.
    EXPECT_EQ(resources.rename("missing.txt", "new.txt").error().text(),
              "No such file or directory");
    // Source and target are both held to the project, so each is tried in turn with a path that
    // leaves it.
    EXPECT_EQ(resources.rename("b.txt", "../b.txt").error().text(), outside_message("../b.txt"));
    EXPECT_EQ(resources.rename("../b.txt", "b.txt").error().text(), outside_message("../b.txt"));
    EXPECT_TRUE(fs::exists(dir / "b.txt"));
}

TEST(FolderResources, RemoveTakesOneFile) {
    LinkedProject fixture;
    ProjectResources resources(fixture.project);
    ASSERT_TRUE(resources.remove("inside.txt"));
    EXPECT_FALSE(fs::exists(fixture.project / "inside.txt"));
    // A link to a folder goes; the folder stays.
    ASSERT_TRUE(resources.remove("alias"));
    // symlink_status looks at the link itself. A plain exists follows links and would also say no
    // if the link were left behind with its target gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.project / "alias")));
    EXPECT_EQ(resources.remove("missing.txt").error().text(), "No such file or directory");
    // A real folder is refused, while a link to one could be removed above.
    EXPECT_EQ(resources.remove("sub").error().text(), "Is a directory");
    // The last part is an ordinary file, but the link before it leads out of the project, so the
    // path is refused.
    EXPECT_EQ(resources.remove("home_link/secret.txt").error().text(),
              outside_message("home_link/secret.txt"));
    EXPECT_EQ(testing::read_all(fixture.home / "secret.txt"), "key");
    // This is the folder `alias` pointed to; removing the link left its contents alone.
    EXPECT_TRUE(fs::exists(fixture.project / "sub/x.txt"));
}

TEST(PackResources, ServeOnlyThePack) {
    auto files = std::make_shared<PackedFiles>();
    files->files["a/b.png"] = testing::bytes_of("png");
    files->files["a.png"] = testing::bytes_of("A");
    files->files["empty.txt"] = {};
    // 0xC3 starts a two-byte UTF-8 sequence that is cut short here, so the error is at byte 1,
    // after the `o`.
    files->files["bad.txt"] = Bytes{'o', 0xC3};
    auto resources = ProjectResources::from_pack(files);

    // Pack lookup trims the path, drops the leading slash and reads a backslash as a slash. It
    // does not collapse `./`, so the next lookup finds nothing even though `a.png` is in the
    // table.
    EXPECT_EQ(*resources.read_bytes(" /a\\b.png"), testing::bytes_of("png"));
    EXPECT_EQ(resources.read_bytes("./a.png").error().text(),
              "reading ./a.png: not in the game files");
    // Names in a pack are matched in exact case, whatever the platform's file system does.
    EXPECT_FALSE(resources.is_file("A.PNG"));
    EXPECT_TRUE(resources.is_file("a.png"));
    EXPECT_EQ(*resources.read_text("empty.txt"), "");
    // Decoding fails with another wording than for a folder, where the same fault reads `reading
    // bad.txt: ...`.
    EXPECT_EQ(resources.read_text("bad.txt").error().text(),
              "bad.txt is not UTF-8 text: invalid UTF-8 sequence at byte 1");
    EXPECT_FALSE(resources.modified_time("a.png"));
    EXPECT_EQ(resources.write_bytes("elsewhere/x.txt", std::string_view("x")).error().text(),
              "can't write elsewhere/x.txt: the game's files are read-only");
    // Packed files have no place on disk, yet resolving still gives a path, under the fixed root
    // `/game`. The rule against leaving the project holds here too.
    EXPECT_EQ(resources.resolve_path("a")->string(), "/game/a");
    EXPECT_EQ(resources.resolve_path("../a").error().text(), outside_message("../a"));
    EXPECT_EQ(resources.rename("a.png", "b.png").error().text(),
              "can't rename a.png: the game's files are read-only");
    EXPECT_EQ(resources.remove("a.png").error().text(),
              "can't remove a.png: the game's files are read-only");
    // The list is sorted by bytes, so `a.png` comes before `a/b.png`: a dot sorts just before a
    // slash.
    EXPECT_EQ(resources.list_files(),
              (std::vector<std::string>{"a.png", "a/b.png", "bad.txt", "empty.txt"}));
    // The filter takes an extension without its dot and ignores case, unlike the lookup of a whole
    // name.
    EXPECT_EQ(resources.list_files("PNG"), (std::vector<std::string>{"a.png", "a/b.png"}));
}

TEST(ProjectResourcesIdentity, EqualityAndRelativeNames) {
    // Folder roots compare equal across slash direction and trailing or doubled slashes, but
    // letter case still counts.
    EXPECT_EQ(ProjectResources("C:\\Games\\Demo"), ProjectResources("C:/Games/Demo/"));
    EXPECT_EQ(ProjectResources("/games//demo"), ProjectResources("/games/demo"));
    EXPECT_NE(ProjectResources("/games/Demo"), ProjectResources("/games/demo"));
    auto table = std::make_shared<PackedFiles>();
    auto packed = ProjectResources::from_pack(table);
    EXPECT_EQ(packed, ProjectResources::from_pack(table));
    // Packs are equal when they share one table, not when their contents agree: both tables here
    // are empty and still differ.
    EXPECT_NE(packed, ProjectResources::from_pack(std::make_shared<PackedFiles>()));
    // Equal-looking roots are not enough, since a pack and a real folder at `/game` are different
    // sources.
    EXPECT_NE(packed, ProjectResources("/game"));

    ProjectResources resources("/games/demo/");
    EXPECT_EQ(resources.relative_name("/games/demo/scenes/main.zscene"), "scenes/main.zscene");
    EXPECT_EQ(resources.relative_name("/games/other/a"), std::nullopt);
    // The stray byte is not valid UTF-8 and is replaced by U+FFFD, so such a name is fit for
    // display but no longer spells the file on disk.
    EXPECT_EQ(resources.relative_name(fs::path("/games/demo/\xff.png")), "\uFFFD.png");
}

TEST(ResourcesResource, CopiesOutOfTheWorld) {
    zuv_ecs::World world;
    // Asking before the resource is inserted gives an error value, so callers have to check the
    // result before using it.
    EXPECT_EQ(project_resources(world).error().text(), "no project resources");
    world.insert_resource(Resources{ProjectResources("/games/demo")});
    auto copy = project_resources(world);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, ProjectResources("/games/demo"));
}

}  // namespace
}  // namespace zuv_resource
