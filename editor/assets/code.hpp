#pragma once
// Colours for X script source: the script editor and the read-only script
// preview paint a text as runs, each a token's bytes with its class's
// colour in the current theme. A pure function of the text and the theme;
// nothing is cached, so a theme switch shows on the next layout.

#include <cstddef>
#include <string_view>
#include <vector>

#include "zuv_ui/types.hpp"

namespace zuv_editor::code_editor {

enum class TokenClass : std::uint8_t {
    string,
    comment,
    number,
    type_keyword,
    keyword,
    host_module,
    identifier,
    bracket,
    other,  // any other single character: operators, spaces, line breaks
};

struct ScriptRun {
    std::size_t begin = 0;  // bytes of the text
    std::size_t end = 0;
    TokenClass kind = TokenClass::other;
    zuv_ui::Color32 colour{};
    bool operator==(const ScriptRun&) const = default;
};

zuv_ui::Color32 token_colour(TokenClass kind, bool light);

// The runs cover the whole text in order without gaps; none for "".
std::vector<ScriptRun> highlight_script(std::string_view text, bool light);

}  // namespace zuv_editor::code_editor
