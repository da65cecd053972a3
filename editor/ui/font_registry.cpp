/*
 * Hands the embedded font bytes to the UI's font set under fixed names, then builds each family as
 * an ordered list of those names, so that a glyph absent from one face can be taken from a later
 * one. The name strings join the two steps: a family entry finds its face only when both use the
 * same string. The text pass runs separately and keeps no state; it decodes one character at a
 * time and asks a fixed table whether to keep, swap or drop it.
 */
#include "zuv_editor_ui/font_registry.hpp"

#include <cstddef>
#include <cstdint>

#include "zuv_base/utf8.hpp"
#include "zuv_ui/fonts.hpp"
#include "zuv_xui/detail/default_font.hpp"

namespace zuv_editor {
namespace font_data {
// Each array is declared without a length, so sizeof cannot be used on it here; the matching _size
// constant has to travel with the pointer.
extern const std::uint8_t inter_regular[];
extern const std::size_t inter_regular_size;
extern const std::uint8_t inter_medium[];
extern const std::size_t inter_medium_size;
extern const std::uint8_t inter_semibold[];
extern const std::size_t inter_semibold_size;
extern const std::uint8_t jetbrains_mono[];
extern const std::size_t jetbrains_mono_size;
extern const std::uint8_t dejavu_sans_mono[];
extern const std::size_t dejavu_sans_mono_size;
extern const std::uint8_t symbola[];
extern const std::size_t symbola_size;
extern const std::uint8_t noto_color_emoji[];
extern const std::size_t noto_color_emoji_size;
}  // namespace font_data

namespace {

constexpr std::string_view kDejaVuSans = "DejaVu Sans";
constexpr std::string_view kDejaVuSansMono = "DejaVu Sans Mono";
constexpr std::string_view kSymbola = "Symbola";

// The substitution table, tried from the top: 0 removes the character.
// The bone's row comes before the removed range it lies in.
char32_t substitute(char32_t c) {
    switch (c) {
        case 0x200D:  // zero width joiner
        case 0x20E3:  // combining enclosing keycap
        case 0xFE0E:
        case 0xFE0F:   // variation selectors
        case 0x1F573:  // hole
            return 0;
        case 0x2611:
        case 0x2713:
            return 0x2714;
        case 0x2717:
        case 0x2718:
            return 0x00D7;
        case 0x1F600:
        case 0x1F601:
        case 0x1F603:
        case 0x1F604:
        case 0x1F642:
        case 0x1F643:
            return 0x1F60A;
        case 0x1F9B4:
            return 0x1F43E;
        default:
            break;
    }
    // Only the modifier goes and the emoji before it stays: U+1F44D U+1F3FD comes out as U+1F44D
    // alone.
    if (c >= 0x1F3FB && c <= 0x1F3FF) return 0;  // skin tone modifiers
    if (c >= 0x1F900 && c <= 0x1FAFF) return 0;
    // Returning the input value tells emoji_for_ui_font that it can copy the original bytes.
    return c;
}

}  // namespace

std::vector<std::string> default_proportional_fonts() {
    return {std::string(kDejaVuSans), std::string(kSymbola)};
}

std::vector<std::string> default_monospace_fonts() {
    return {std::string(kDejaVuSansMono), std::string(kSymbola)};
}

std::vector<std::string> font_fallback_chain(std::string_view name,
                                             std::span<const std::string> first,
                                             std::span<const std::string> second) {
    // Starting with `name` means out.back() below always has an element to read, even when both
    // lists are empty.
    std::vector<std::string> out{std::string(name)};
    for (std::span<const std::string> list : {first, second}) {
        for (const std::string& entry : list) {
            // Only the last entry is compared. JetBrains Mono with the monospace list and then the
            // proportional list gives five entries, Symbola twice, because DejaVu Sans stands
            // between the two.
            if (entry != out.back()) out.push_back(entry);
        }
    }
    return out;
}

void register_editor_fonts(zuv_ui::Fonts& fonts) {
    namespace d = font_data;
    fonts.add_face(std::string(kInter), {d::inter_regular, d::inter_regular_size});
    fonts.add_face(std::string(kInterMedium), {d::inter_medium, d::inter_medium_size});
    fonts.add_face(std::string(kInterSemiBold), {d::inter_semibold, d::inter_semibold_size});
    fonts.add_face(std::string(kJetBrainsMono), {d::jetbrains_mono, d::jetbrains_mono_size});
    fonts.add_face(std::string(kDejaVuSans), zuv_xui::default_font());
    fonts.add_face(std::string(kDejaVuSansMono), {d::dejavu_sans_mono, d::dejavu_sans_mono_size});
    fonts.add_face(std::string(kSymbola), {d::symbola, d::symbola_size});
    // The colour face is set apart from the named ones, so no family list mentions it.
    fonts.set_color_face({d::noto_color_emoji, d::noto_color_emoji_size});

    const std::vector<std::string> proportional = default_proportional_fonts();
    const std::vector<std::string> monospace = default_monospace_fonts();
    const std::vector<std::string> inter = font_fallback_chain(kInter, proportional, monospace);
    fonts.set_family(std::string(kProportional), inter);
    fonts.set_family(std::string(kInter), inter);
    fonts.set_family(std::string(kInterMedium),
                     font_fallback_chain(kInterMedium, proportional, monospace));
    fonts.set_family(std::string(kInterSemiBold),
                     font_fallback_chain(kInterSemiBold, proportional, monospace));
    // The monospace defaults come first here, so a missing glyph is sought in a fixed-width face
    // before a proportional one.
    fonts.set_family(std::string(kMonospace),
                     font_fallback_chain(kJetBrainsMono, monospace, proportional));
}

std::string emoji_for_ui_font(std::string_view text) {
    std::string out;
    // No row of the table yields a longer UTF-8 sequence than it replaces (U+2717 takes three
    // bytes, U+00D7 two), so this size is enough.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const zuv_base::Utf8Char c = zuv_base::decode_utf8(text, at);
        if (!c.valid) {
            // Bytes that are no character pass through untouched.
            out.append(text.substr(at, c.length));
        } else if (const char32_t s = substitute(c.code); s == c.code) {
            // Equality is tested before the zero that means removal, so a NUL character in the
            // text is kept.
            out.append(text.substr(at, c.length));
        } else if (s != 0) {
            zuv_base::append_utf8(out, s);
        }
        at += c.length;
    }
    return out;
}

}  // namespace zuv_editor
