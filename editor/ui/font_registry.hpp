#pragma once
// The editor's fonts: the four faces it carries ("Inter", "Inter Medium",
// "Inter SemiBold", "JetBrains Mono"), the library defaults behind them
// (DejaVu Sans, DejaVu Sans Mono, Symbola) and the colour emoji face, and
// the families built from them; plus the text pass that fits outside texts
// (the assistant's replies, Markdown) to what those fonts can draw.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuv_ui {
class Fonts;
}

namespace zuv_editor {

inline constexpr std::string_view kInter = "Inter";
inline constexpr std::string_view kInterMedium = "Inter Medium";
inline constexpr std::string_view kInterSemiBold = "Inter SemiBold";
inline constexpr std::string_view kJetBrainsMono = "JetBrains Mono";
// The two unnamed families of the text styles.
inline constexpr std::string_view kProportional = "Proportional";
inline constexpr std::string_view kMonospace = "Monospace";

// The library's default font lists the families fall back on.
std::vector<std::string> default_proportional_fonts();  // DejaVu Sans, Symbola
std::vector<std::string> default_monospace_fonts();     // DejaVu Sans Mono, Symbola

// `name`, then `first`, then `second`, with consecutive repeats dropped
// (repeats with other names between them stay).
std::vector<std::string> font_fallback_chain(std::string_view name,
                                             std::span<const std::string> first,
                                             std::span<const std::string> second);

// Gives `fonts` every face, the five families (Proportional, Inter Medium,
// Inter SemiBold, Monospace, and "Inter" itself as Proportional's alias)
// and the colour emoji face.
void register_editor_fonts(zuv_ui::Fonts& fonts);

// The text with the characters the UI fonts cannot draw or combine removed
// and a few common ones replaced by near glyphs they have (joiners,
// keycaps, variation selectors and skin tones removed; checks, crosses,
// smiling faces and the bone mapped; U+1F900 to U+1FAFF removed). One pass,
// one allocation of the input's size.
std::string emoji_for_ui_font(std::string_view text);

}  // namespace zuv_editor
