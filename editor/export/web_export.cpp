/*
 * Fills a folder with what a browser needs to run the game. web_index_html writes the page, logo,
 * licence and player, then the loader with the game, and the README last, stopping at the first
 * failure. A publisher key decides the form: without one the loader goes out unchanged next to
 * game.pack, and with one its trust line is replaced and the game is sealed into game.zuvseal. In
 * the browser that same line tells the loader which of the two files to fetch, so the loader and
 * the game must be written as a pair.
 */
#include "zuv_editor_export/web_export.hpp"

#include <system_error>

#include <fmt/format.h>

#include "zuv_editor_export/export.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_resource/editor/game_pack_writer.hpp"
#include "zuv_resource/file_io.hpp"
#include "zuv_xui/doc/element.hpp"

namespace zuv_editor::export_ {
namespace {

namespace fs = std::filesystem;
using zuv_base::Result;

// This must match the line in kLoader character for character. If only one of the two is edited, a
// signed export fails with "zuv.js has no trust placeholder".
constexpr std::string_view kTrustPlaceholder = "const ZUV_TRUST = null;";

// The loader finds its elements by id: zuv-bar, zuv-status, zuv-loading and zuv-error, whose empty
// h1 and p it fills on a failure. Renaming one here means renaming it in kLoader too, and web_page
// relies on the exact title element. The .zuv-overlay[hidden] rule is needed because the class
// sets display: grid, which would otherwise win over the hidden attribute and keep both overlays
// on screen.
constexpr std::string_view kPage =
    "<!DOCTYPE html>\r\n"
    "<html lang=\"en\">\r\n"
    "<head>\r\n"
    "<meta charset=\"utf-8\">\r\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
    "<title>Zuv game</title>\r\n"
    "<style>\r\n"
    ":root { color-scheme: dark; --bg: #101017; --text: #eeebfb; --muted: #a19ab2; --accent: "
    "#c1a9ff; }\r\n"
    "html, body { margin: 0; height: 100%; background: var(--bg); color: var(--text); font: "
    "15px/1.5 "
    "system-ui, sans-serif; overflow: hidden; }\r\n"
    "#zuv-canvas { display: block; width: 100vw; height: 100vh; outline: none; touch-action: none; "
    "}\r\n"
    ".zuv-overlay { position: fixed; inset: 0; display: grid; place-items: center; background: "
    "var(--bg); padding: 16px; text-align: center; }\r\n"
    ".zuv-overlay[hidden] { display: none; }\r\n"
    ".zuv-card { max-width: 420px; }\r\n"
    "#zuv-error .zuv-card { max-width: 520px; text-align: left; }\r\n"
    ".zuv-logo { width: 56px; height: 56px; display: block; margin: 0 auto 18px; }\r\n"
    ".zuv-track { width: 240px; height: 4px; margin: 16px auto 8px; border-radius: 2px; "
    "background: "
    "#2a2538; }\r\n"
    "#zuv-bar { width: 0; height: 100%; background: var(--accent); transition: width 0.15s; }\r\n"
    "#zuv-status, #zuv-error p { color: var(--muted); font-size: 13px; }\r\n"
    "#zuv-error h1 { font-size: 20px; font-weight: 600; margin: 0 0 8px; }\r\n"
    "#zuv-fullscreen { position: fixed; right: 12px; bottom: 12px; width: 36px; height: 36px; "
    "border-radius: 10px; border: 1px solid #4d435f; background: rgba(22, 19, 32, 0.6); color: "
    "var(--text); font-size: 16px; opacity: 0.55; }\r\n"
    "#zuv-fullscreen:hover { opacity: 1; }\r\n"
    "</style>\r\n"
    "</head>\r\n"
    "<body>\r\n"
    "<canvas id=\"zuv-canvas\" tabindex=\"0\"></canvas>\r\n"
    "<button id=\"zuv-fullscreen\" title=\"Fullscreen\" "
    "onclick=\"document.documentElement.requestFullscreen()\">\u26F6</button>\r\n"
    "<div id=\"zuv-loading\" class=\"zuv-overlay\"><div class=\"zuv-card\">\r\n"
    "<img class=\"zuv-logo\" src=\"zuv-logo.png\" alt=\"Zuv\">\r\n"
    "<div class=\"zuv-track\"><div id=\"zuv-bar\"></div></div>\r\n"
    "<div id=\"zuv-status\">Loading\u2026</div>\r\n"
    "</div></div>\r\n"
    "<div id=\"zuv-error\" class=\"zuv-overlay\" hidden><div "
    "class=\"zuv-card\"><h1></h1><p></p><div "
    "id=\"zuv-help\"></div></div></div>\r\n"
    "<script type=\"module\" src=\"zuv.js\"></script>\r\n"
    "</body>\r\n"
    "</html>\r\n";

// The web player's loader: fetches the player and the game with progress,
// then hands both to the player. With the trust line set it loads only the
// sealed game and lets the player check it against the pinned key.
constexpr std::string_view kLoader =
    "// Zuv web player loader.\r\n"
    "const ZUV_TRUST = null;\r\n"
    "\r\n"
    "const bar = document.getElementById(\"zuv-bar\");\r\n"
    "const status = document.getElementById(\"zuv-status\");\r\n"
    "\r\n"
    "function fail(title, text) {\r\n"
    "  const card = document.getElementById(\"zuv-error\");\r\n"
    "  card.querySelector(\"h1\").textContent = title;\r\n"
    "  card.querySelector(\"p\").textContent = text;\r\n"
    "  document.getElementById(\"zuv-loading\").hidden = true;\r\n"
    "  card.hidden = false;\r\n"
    "}\r\n"
    "\r\n"
    "async function fetchWithProgress(url, share, offset) {\r\n"
    "  const response = await fetch(url);\r\n"
    "  if (!response.ok) throw new Error(`${url}: ${response.status}`);\r\n"
    "  const total = Number(response.headers.get(\"Content-Length\")) || 0;\r\n"
    "  const reader = response.body.getReader();\r\n"
    "  const chunks = [];\r\n"
    "  let received = 0;\r\n"
    "  for (;;) {\r\n"
    "    const { done, value } = await reader.read();\r\n"
    "    if (done) break;\r\n"
    "    chunks.push(value);\r\n"
    "    received += value.length;\r\n"
    "    if (total) bar.style.width = `${(offset + share * received / total) * 100}%`;\r\n"
    "  }\r\n"
    "  const bytes = new Uint8Array(received);\r\n"
    "  let at = 0;\r\n"
    "  for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }\r\n"
    "  return bytes;\r\n"
    "}\r\n"
    "\r\n"
    "async function start() {\r\n"
    "  if (!navigator.gpu) {\r\n"
    "    fail(\"WebGPU is off\", \"This game needs a browser with WebGPU turned on.\");\r\n"
    "    return;\r\n"
    "  }\r\n"
    "  const gameFile = ZUV_TRUST ? \"game.zuvseal\" : \"game.pack\";\r\n"
    "  if (ZUV_TRUST && ZUV_TRUST.mode !== \"signed\") {\r\n"
    "    fail(\"Can't start\", \"This build's protection mode is not supported on the web.\");\r\n"
    "    return;\r\n"
    "  }\r\n"
    "  const wasm = await fetchWithProgress(\"zuv_web.wasm\", 0.6, 0);\r\n"
    "  const game = await fetchWithProgress(gameFile, 0.4, 0.6);\r\n"
    "  status.textContent = \"Starting\u2026\";\r\n"
    "  const { instance } = await WebAssembly.instantiate(wasm, {});\r\n"
    "  const exports = instance.exports;\r\n"
    "  const at = exports.zuv_alloc(game.length);\r\n"
    "  new Uint8Array(exports.memory.buffer, at, game.length).set(game);\r\n"
    "  if (ZUV_TRUST) {\r\n"
    "    const key = exports.zuv_alloc(32);\r\n"
    "    new Uint8Array(exports.memory.buffer, key, 32).set(ZUV_TRUST.publisher);\r\n"
    "    if (!exports.zuv_open_sealed(at, game.length, key)) {\r\n"
    "      fail(\"Can't start\", \"The game file isn't the publisher's build.\");\r\n"
    "      return;\r\n"
    "    }\r\n"
    "  } else {\r\n"
    "    exports.zuv_open_pack(at, game.length);\r\n"
    "  }\r\n"
    "  document.getElementById(\"zuv-loading\").hidden = true;\r\n"
    "  exports.zuv_run();\r\n"
    "}\r\n"
    "\r\n"
    "start().catch((error) => fail(\"Can't start\", String(error)));\r\n";

// Gives a view of the text, not a copy, so the text must live until the bytes are used. The
// temporaries passed below last until the write call has returned.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<void> write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    auto written = zuv_resource::write_file_replacing(path, bytes);
    if (!written)
        return std::unexpected(
            std::move(written.error()).with_context("writing {}", path.string()));
    return {};
}

}  // namespace

// This is the page before a title is put in: its title element still says "Zuv game".
std::string_view web_page_template() {
    return kPage;
}
// The progress bar gives the player 60% and the game 40%: with half of the game received it stands
// at (0.6 + 0.4 * 0.5) * 100 = 80%. Without a Content-Length the bar stays still, but the download
// goes on. The loader takes a new view of the player's memory after each zuv_alloc, because memory
// that grows detaches the buffer behind older views.
std::string_view web_loader() {
    return kLoader;
}

// The key's bytes are written as decimal numbers, so bytes 1, 2 and 255 give [1,2,255]. Doubled
// braces stand for single ones in the format text. No line end is added, since the one after the
// placeholder stays in the loader.
std::string trust_line(zuv_export_security::Protection protection,
                       const zuv_export_security::PublicKey& publisher) {
    return fmt::format("const ZUV_TRUST = {{ mode: \"{}\", publisher: [{}] }};", protection.word(),
                       fmt::join(publisher, ","));
}

// The title is escaped first, so "Fish & <Chips>" becomes "Fish &amp; &lt;Chips&gt;" and cannot
// close the title element early.
std::string web_page(std::string_view title) {
    std::string page(kPage);
    constexpr std::string_view element = "<title>Zuv game</title>";
    const std::string replacement = fmt::format("<title>{}</title>", zuv_xui::escape_text(title));
    // The search resumes behind the inserted text. For a game called "Zuv game" the replacement
    // equals the element searched for, and a search from the same place would find it again
    // without end.
    for (std::size_t at = page.find(element); at != std::string::npos;
         at = page.find(element, at + replacement.size()))
        page.replace(at, element.size(), replacement);
    return page;
}

// The title goes in unescaped because this is plain text, not HTML.
std::string web_readme(std::string_view title) {
    return fmt::format(
        "{}: web build (made with Zuv)\n"
        "\n"
        "Upload this whole folder to any web host, or zip it and upload it to itch.io as an HTML "
        "game.\n"
        "Browsers only run it from a web server (not by double-clicking index.html).\n"
        "To try it here, run `python3 -m http.server 8000` in this folder and open "
        "http://localhost:8000/.\n"
        "Needs a browser with WebGPU (recent Chrome, Edge, Firefox or Safari).\n",
        title);
}

// A null key asks for a plain export and any other for a sealed one. The files already written
// stay in the folder when a later step fails, so an error means the layout is incomplete.
Result<void> web_index_html(const ExportJob& job, const fs::path& player, const fs::path& build,
                            const std::vector<fs::path>& skip,
                            const zuv_export_security::PublisherSigningKey* key) {
    if (auto w = write(build / "index.html", as_bytes(web_page(job.title))); !w) return w;
    if (auto w = write(build / "zuv-logo.png", widgets::logo_png()); !w) return w;
    if (auto w = write(build / "ZUV-LICENSE.txt", as_bytes(licence_text())); !w) return w;
    std::error_code ec;
    // Overwriting lets an export go into a folder that already holds one; without the option
    // copy_file reports an existing file as an error. The error code form keeps a failure in the
    // Result instead of throwing.
    fs::copy_file(player, build / "zuv_web.wasm", fs::copy_options::overwrite_existing, ec);
    if (ec) {
        return std::unexpected(
            zuv_resource::system_error(ec).with_context("copying {}", player.string()));
    }
    if (key) {
        std::string loader(kLoader);
        const std::size_t at = loader.find(kTrustPlaceholder);
        // Going on without the placeholder would ship a loader that still has a null trust line
        // and asks for game.pack, while this branch writes only game.zuvseal.
        if (at == std::string::npos) return zuv_base::fail("zuv.js has no trust placeholder");
        // Only the public half of the key goes into the loader. The word for the protection goes
        // in as well, and the loader refuses to start with one other than "signed".
        loader.replace(at, kTrustPlaceholder.size(), trust_line(job.protection, key->public_key()));
        if (auto w = write(build / "zuv.js", as_bytes(loader)); !w) return w;
        auto sealed = seal_project(job, skip, *key);
        if (!sealed) return std::unexpected(std::move(sealed.error()));
        if (auto w = write(build / "game.zuvseal", sealed->bytes); !w) return w;
    } else {
        if (auto w = write(build / "zuv.js", as_bytes(kLoader)); !w) return w;
        auto pack = zuv_resource::GamePack::write(job.project, skip);
        if (!pack) return std::unexpected(std::move(pack.error()));
        if (auto w = write(build / "game.pack", *pack); !w) return w;
    }
    return write(build / "README.txt", as_bytes(web_readme(job.title)));
}

}  // namespace zuv_editor::export_
