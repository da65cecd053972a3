/*
 * Cuts script text into coloured runs in a single forward scan that keeps no state between calls.
 * The first character of a token decides how far the run reaches and, except for words, its class;
 * words are looked up among the X keywords and then in a fixed list of module names. Each run
 * starts where the one before it ended.
 */
#include "zuv_editor_assets/code.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <unicode/uchar.h>

#include "zuv_base/utf8.hpp"
#include "zuv_x/token.hpp"

namespace zuv_editor::code_editor {

namespace {

// Names match exactly, including case, and only after the keyword lookup has found nothing. The
// array size has to change along with the list.
constexpr std::array<std::string_view, 21> kHostModules = {
    "Transform", "Input",   "Entity", "Scene", "Sprite",    "Model",     "Collider",
    "Physics",   "Terrain", "Log",    "Time",  "Path",      "Audio",     "Diagram",
    "Light",     "Camera",  "Save",   "Debug", "Interface", "Cinematic", "Math"};

bool ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// A word starts at an ASCII letter, "_" or a non-ASCII alphabetic
// character; it goes on through those, ASCII digits and non-ASCII numeric
// characters ("a²" is a word, a lone "²" is not).
bool starts_word(char32_t c) {
    if (c < 0x80) return ascii_letter(c) || c == '_';
    return u_isUAlphabetic(static_cast<UChar32>(c));
}
bool continues_word(char32_t c) {
    if (c < 0x80) return ascii_letter(c) || ascii_digit(c) || c == '_';
    if (u_isUAlphabetic(static_cast<UChar32>(c))) return true;
    const std::int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

zuv_ui::Color32 token_colour(TokenClass kind, bool light) {
    struct Pair {
        zuv_ui::Color32 dark, light;
    };
    // Rows are indexed by the value of TokenClass, from string at 0 to other at 8, each with the
    // dark colour first. A class added or moved in the enum needs the same change here.
    static constexpr std::array<Pair, 9> kColours = {{
        {zuv_ui::rgb(168, 240, 198), zuv_ui::rgb(29, 133, 72)},
        {zuv_ui::rgb(110, 102, 130), zuv_ui::rgb(152, 144, 171)},
        {zuv_ui::rgb(255, 201, 143), zuv_ui::rgb(173, 90, 0)},
        {zuv_ui::rgb(143, 200, 255), zuv_ui::rgb(30, 108, 181)},
        {zuv_ui::rgb(193, 169, 255), zuv_ui::rgb(106, 63, 208)},
        {zuv_ui::rgb(255, 168, 216), zuv_ui::rgb(187, 53, 134)},
        {zuv_ui::rgb(240, 238, 245), zuv_ui::rgb(36, 33, 45)},
        {zuv_ui::rgb(181, 177, 192), zuv_ui::rgb(104, 100, 115)},
        {zuv_ui::rgb(184, 176, 204), zuv_ui::rgb(111, 107, 122)},
    }};
    const Pair& p = kColours[static_cast<std::size_t>(kind)];
    return light ? p.light : p.dark;
}

std::vector<ScriptRun> highlight_script(std::string_view text, bool light) {
    // Characters are decoded where the scan stands, not listed first: a
    // list of every character held sixteen bytes for each byte of text.
    const auto code_at = [&](std::size_t at) { return zuv_base::decode_utf8(text, at).code; };
    // min keeps a sequence cut off at the end of the text from stepping past it.
    const auto next = [&](std::size_t at) {
        return std::min(text.size(), at + zuv_base::decode_utf8(text, at).length);
    };
    const std::size_t n = text.size();
    std::vector<ScriptRun> runs;
    std::size_t i = 0;
    while (i < n) {
        const char32_t c = code_at(i);
        // The first character is always consumed, so even a lone operator gets a run of one
        // character and the scan moves on.
        std::size_t j = next(i);
        TokenClass kind = TokenClass::other;
        if (c == '"' || c == '\'') {
            kind = TokenClass::string;
            while (j < n) {
                const char32_t d = code_at(j);
                j = next(j);
                // A backslash takes the next character with it, so an escaped quote does not close
                // the string: the six bytes "a\"b" form one run from 0 to 6.
                if (d == '\\') {
                    if (j < n) j = next(j);
                    continue;
                }
                // j is already past d, so the closing quote or the line break belongs to the run.
                // An unclosed string thus colours only its own line.
                if (d == c || d == '\n') break;
            }
        } else if (c == '#') {
            // The comment stops before the line break, which then becomes a run of its own.
            kind = TokenClass::comment;
            while (j < n && text[j] != '\n') j = next(j);
        } else if (ascii_digit(c)) {
            kind = TokenClass::number;
            // Covers forms such as 0xFF, 1_000 and 2.5 in one run, but "1e-5" splits at the minus
            // sign. Everything accepted is ASCII, so stepping by one byte is enough.
            while (j < n && (ascii_letter(code_at(j)) || ascii_digit(code_at(j)) ||
                             text[j] == '.' || text[j] == '_'))
                ++j;
        } else if (starts_word(c)) {
            while (j < n && continues_word(code_at(j))) j = next(j);
            const std::string_view word = text.substr(i, j - i);
            const std::uint8_t keyword = zuv_x::Keyword::lookup(word);
            // Types are tested first because the next branch takes every keyword other than None.
            if (zuv_x::Keyword::is_type(keyword)) {
                kind = TokenClass::type_keyword;
            } else if (keyword != zuv_x::Keyword::None) {
                kind = TokenClass::keyword;
            } else if (std::find(kHostModules.begin(), kHostModules.end(), word) !=
                       kHostModules.end()) {
                kind = TokenClass::host_module;
            } else {
                kind = TokenClass::identifier;
            }
        } else if (c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}') {
            kind = TokenClass::bracket;
        }
        runs.push_back({i, j, kind, token_colour(kind, light)});
        i = j;
    }
    return runs;
}

}  // namespace zuv_editor::code_editor
