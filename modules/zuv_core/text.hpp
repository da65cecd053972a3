#pragma once
// Text utilities for the places where a user-typed or project-given text
// becomes a file or folder name, is cut to a length, or is shown without
// pictographs. All work on characters (Unicode scalar values) of UTF-8 text,
// never on bytes: a replacement is one character for one character. A byte
// run that is no valid UTF-8 counts as one character that is neither a
// letter nor a digit.
//
// "Letters and digits" are the characters with the Unicode Alphabetic
// property or of the general categories Nd, Nl and No. The slugs lower-case
// the ASCII capitals only; `lower_case` is the full Unicode mapping.

#include <cstddef>
#include <string>
#include <string_view>

namespace zuv_core {

// A letter or digit as above.
bool is_letter_or_digit(char32_t c);

// Letters, digits, "-", "/" and "_" kept (ASCII lower-cased), others "_".
std::string slugify_path_lower(std::string_view text);
// Letters, digits, space, "-" and "_" kept, others "_".
std::string slugify_keep_spaces(std::string_view text);
// Letters, digits and "-" kept (ASCII lower-cased), others "_".
std::string slugify_lower(std::string_view text);
// Letters, digits and "-" kept, others "_": the stem of exported game files
// and of a running game's save-data file.
std::string safe_file_stem(std::string_view text);
// Letters and digits kept (ASCII lower-cased), others ("-" too) "_".
std::string slugify_lower_underscore(std::string_view text);

// Control characters and < > : " / \ | ? * become "-".
std::string folder_safe_name(std::string_view text);
// Control characters and / \ : * ? " < > | become "_".
std::string export_safe_name(std::string_view text);

// Only the ASCII letters and digits, in order.
std::string ascii_alphanumerics(std::string_view text);
// The first `count` characters; the whole text when it is no longer.
std::string truncate_chars(std::string_view text, std::size_t count);
// Drops symbols and dingbats (U+2600..27BF), pictographs (U+1F000..1FAFF),
// variation selectors U+FE0E/FE0F, the zero width joiner, the enclosing
// keycap U+20E3 and the tag characters U+E0020..E007F.
std::string strip_emoji(std::string_view text);

// The full Unicode lower-case mapping of the root locale (not a case fold:
// "ß" stays, "İ" becomes "i̇", a word-final "Σ" becomes "ς"), so that every
// search and sort that ignores case agrees whatever the user's locale.
// Bytes that are no valid UTF-8 are kept as they are.
std::string lower_case(std::string_view text);

}  // namespace zuv_core
