/*
 * Checks web exports by running whole export jobs and reading the finished folder back, then
 * checks the preview server over real loopback sockets. The export tests compare the written
 * loader with what web_loader returns, so a change to the loader's wording needs no second copy
 * here. The server test fills a scratch folder, gets a port for it from preview_port and sends its
 * requests through ask, which opens a new connection for each and returns the whole answer. Files
 * are also put outside the served folder, so that a refusal there cannot be mistaken for a missing
 * file.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "export_fixture.hpp"
#include "zuv_editor_export/preview_server.hpp"
#include "zuv_editor_export/web_export.hpp"

namespace zuv_editor::testing {
namespace {

namespace fs = std::filesystem;
using zuv_export_security::Protection;

using WebExportTest = ExportFixture;

// Binary mode keeps the \r\n line ends as written, which the comparison with the carried loader
// depends on.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(WebExportTest, StandardWebFolderHoldsThePageLoaderAndPack) {
    // The title holds the characters that HTML gives a meaning. They must be escaped in the page
    // and stand as typed in the README, which is plain text.
    auto done = export_::run_export_job(job("web", "Fish & <Chips>"));
    ASSERT_TRUE(done) << done.error().text();
    for (const char* file : {"index.html", "zuv-logo.png", "ZUV-LICENSE.txt", "zuv_web.wasm",
                             "zuv.js", "game.pack", "README.txt"})
        EXPECT_TRUE(fs::exists(*done / file)) << file;
    EXPECT_FALSE(fs::exists(*done / "game.zuvseal"));
    const std::string page = read(*done / "index.html");
    EXPECT_NE(page.find("<title>Fish &amp; &lt;Chips&gt;</title>"), std::string::npos);
    EXPECT_EQ(read(*done / "zuv.js"), export_::web_loader());
    EXPECT_TRUE(
        read(*done / "README.txt").starts_with("Fish & <Chips>: web build (made with Zuv)\n\n"));
}

TEST_F(WebExportTest, SignedWebExportPinsThePublisherKey) {
    export_::ExportJob signed_job = job("web");
    signed_job.protection = Protection::Signed;
    signed_job.key_path = make_key();
    auto done = export_::run_export_job(signed_job);
    ASSERT_TRUE(done) << done.error().text();
    EXPECT_TRUE(fs::exists(*done / "game.zuvseal"));
    EXPECT_FALSE(fs::exists(*done / "game.pack"));
    const std::string loader = scratch.read("out/My_Game/zuv.js");
    const std::size_t line = loader.find("const ZUV_TRUST = { mode: \"signed\", publisher: [");
    ASSERT_NE(line, std::string::npos);
    const std::size_t open = loader.find('[', line), close = loader.find(']', line);
    const std::string numbers = loader.substr(open + 1, close - open - 1);
    // 31 commas separate 32 numbers, one for each of the 32 bytes the loader copies into the
    // player as the publisher's key.
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), ','), 31);
    EXPECT_EQ(numbers.find(' '), std::string::npos);
    EXPECT_EQ(loader.substr(close, 4), "] };");
    // Only the trust line differs from the carried loader.
    std::string expected(export_::web_loader());
    const std::string placeholder = "const ZUV_TRUST = null;";
    // Lines of the loader end in \r\n, so the trust line stops just before the \r and the line end
    // is not part of the replacement.
    const std::size_t end = loader.find('\r', line);
    expected.replace(expected.find(placeholder), placeholder.size(),
                     loader.substr(line, end - line));
    EXPECT_EQ(loader, expected);
}

// One request on a fresh connection to the preview server; the whole answer.
std::string ask(std::uint16_t port, std::string_view request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a string.
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::send(socket, request.data(), request.size(), 0),
              static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    // Reading goes on until recv returns 0, which happens once the server closes the connection,
    // or a negative value on an error. A server that kept the connection open would hang the test
    // here.
    for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(socket);
    return answer;
}

TEST(PreviewServer, ServesFilesOfTheFolderOnly) {
    ScratchFolder scratch;
    scratch.write("site/index.html", "<p>hi</p>");
    scratch.write("site/zuv_web.wasm", "wasm");
    scratch.write("site/game.pack", "pack");
    scratch.write("site/sub/a.js", "js");
    scratch.write("site/.hidden", "no");
    scratch.write("x", "outside");
    scratch.write("secret.txt", "secret");
    fs::create_symlink(scratch.path() / "secret.txt", scratch.path() / "site" / "link.txt");
    auto port = export_::preview_port(scratch.path() / "site");
    ASSERT_TRUE(port) << port.error().text();
    // The same folder spelled with a trailing "/." must give the port already in use for it, not a
    // second one.
    auto again = export_::preview_port(scratch.path() / "site" / ".");
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *port);

    struct Ok {
        std::string_view request, type, body;
    };
    // Each request names the server as a browser on this computer does.
    const std::string host = fmt::format("Host: 127.0.0.1:{}\r\n", *port);
    // A request line without a target is answered like "/", which stands for index.html. The query
    // and the fragment are dropped before the file is looked up, so "/?q=1" is still the index and
    // "/sub/a.js#x" is still a.js.
    for (const Ok& c : {
             Ok{"GET / HTTP/1.1\r\n", "text/html; charset=utf-8", "<p>hi</p>"},
             Ok{"GET /?q=1 HTTP/1.1\r\n", "text/html; charset=utf-8", "<p>hi</p>"},
             Ok{"GET\r\n", "text/html; charset=utf-8", "<p>hi</p>"},
             Ok{"GET /zuv_web.wasm HTTP/1.1\r\n", "application/wasm", "wasm"},
             Ok{"GET /game.pack HTTP/1.1\r\n", "application/octet-stream", "pack"},
             Ok{"HEAD /sub/a.js#x HTTP/1.1\r\n", "text/javascript; charset=utf-8", "js"},
         }) {
        const std::string answer = ask(*port, fmt::format("{}{}\r\n", c.request, host));
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << c.request;
        EXPECT_NE(answer.find(fmt::format("Content-Type: {}\r\n", c.type)), std::string::npos)
            << answer;
        EXPECT_NE(answer.find("Cache-Control: no-store\r\n"), std::string::npos);
        EXPECT_NE(answer.find(fmt::format("Content-Length: {}\r\n", c.body.size())),
                  std::string::npos);
        EXPECT_TRUE(answer.ends_with(fmt::format("\r\n\r\n{}", c.body))) << answer;
    }
    // These cover a step out of the folder, a hidden name, empty path parts, a backslash, a drive
    // letter, a missing file, a folder and a link that leads outside. The targets of "/../x" and
    // "/link.txt" do exist on disk, and the answer must still be the same plain 404, which tells
    // nothing about the reason.
    for (std::string_view target :
         {"/../x", "/.hidden", "//a", "/a/", "/a\\b", "/c:/x", "/missing", "/sub", "/link.txt"}) {
        const std::string answer =
            ask(*port, fmt::format("GET {} HTTP/1.1\r\n{}\r\n", target, host));
        EXPECT_EQ(answer,
                  "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            << target;
    }
    // A head that never ends is not read for ever.
    EXPECT_EQ(ask(*port, std::string(70000, 'a')), "");
}

}  // namespace
}  // namespace zuv_editor::testing
