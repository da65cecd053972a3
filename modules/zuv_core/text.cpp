/*
 * Turns free text into file, folder and export names, and offers truncation, emoji removal and
 * Unicode lower-casing. Most functions walk the text with for_each_char, which hands a callback
 * each code point together with its original bytes, so kept characters are copied unchanged. The
 * slug functions differ only in the arguments they pass to one helper, and the two
 * reserved-character functions share another. lower_case uses the walk to split the text at broken
 * bytes and gives the valid runs to ICU.
 */
#include "zuv_core/text.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zuv_core {

namespace {

bool letter_or_digit(UChar32 c) {
    // Negative marks bytes that are not valid UTF-8; the property lookups below expect a real code
    // point.
    if (c < 0) return false;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    // Digits and signs such as ² or ½ are not alphabetic, so they are recognised by their number
    // category.
    const std::int8_t category = u_charType(c);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

bool is_control(UChar32 c) {
    return (c >= 0 && c <= 0x1F) || (c >= 0x7F && c <= 0x9F);
}

// Calls `f(c, bytes)` for each character; `c` is negative for a byte run
// that is no valid UTF-8.
template <typename F>
void for_each_char(std::string_view text, F&& f) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        // Moves `i` past the character, or past the ill-formed bytes, so the loop always advances
        // and the difference from `start` is the length.
        U8_NEXT(s, i, length, c);
        f(c, text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
}

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One character for one: letters and digits and the `kept` ASCII
// characters stay (ASCII-lowered when asked), every other becomes "_".
std::string slug(std::string_view text, std::string_view kept, bool lower) {
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](UChar32 c, std::string_view bytes) {
        // The range check comes before the cast to char, which would otherwise cut a larger code
        // point down to an unrelated ASCII character.
        const bool keep =
            letter_or_digit(c) ||
            (c >= 0 && c < 0x80 && kept.find(static_cast<char>(c)) != std::string_view::npos);
        if (!keep) {
            out += '_';
        } else if (lower && bytes.size() == 1) {
            // Only single-byte characters are lowered, so "Über Straße" becomes "Über_straße" with
            // its Ü intact.
            out += ascii_lower(bytes[0]);
        } else {
            out.append(bytes);
        }
    });
    return out;
}

// Replaces control characters and those in `chars`. Broken bytes match neither test and are copied
// as they are, whereas slug turns them into "_".
std::string reserved(std::string_view text, std::string_view chars, char replacement) {
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](UChar32 c, std::string_view bytes) {
        if (is_control(c) ||
            (c >= 0 && c < 0x80 && chars.find(static_cast<char>(c)) != std::string_view::npos))
            out += replacement;
        else
            out.append(bytes);
    });
    return out;
}

}  // namespace

bool is_letter_or_digit(char32_t c) {
    // The limit is tested while the value is unsigned, before the cast to the signed UChar32.
    return c <= 0x10FFFF && letter_or_digit(static_cast<UChar32>(c));
}

// Keeps "/" so that folders survive: "Enemies/Boss AI" gives "enemies/boss_ai", where
// slugify_lower gives "enemies_boss_ai".
std::string slugify_path_lower(std::string_view text) {
    return slug(text, "-/_", true);
}
std::string slugify_keep_spaces(std::string_view text) {
    return slug(text, " -_", false);
}
std::string slugify_lower(std::string_view text) {
    return slug(text, "-", true);
}
std::string safe_file_stem(std::string_view text) {
    return slug(text, "-", false);
}
// Nothing is kept beyond letters and digits, so even the dash of "Boss-Fight" becomes "_".
std::string slugify_lower_underscore(std::string_view text) {
    return slug(text, "", true);
}

std::string folder_safe_name(std::string_view text) {
    return reserved(text, "<>:\"/\\|?*", '-');
}
// Covers the same nine characters as folder_safe_name; only the replacement differs.
std::string export_safe_name(std::string_view text) {
    return reserved(text, "/\\:*?\"<>|", '_');
}

std::string ascii_alphanumerics(std::string_view text) {
    std::string out;
    // Going byte by byte is enough here, since the bytes of a multi-byte UTF-8 character all lie
    // outside ASCII: "Été" leaves "t".
    for (const char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
    }
    return out;
}

std::string truncate_chars(std::string_view text, std::size_t count) {
    std::string out;
    std::size_t taken = 0;
    for_each_char(text, [&](UChar32, std::string_view bytes) {
        // Whole characters are appended, so the cut never falls inside one; a broken byte run
        // counts as one character.
        if (taken < count) out.append(bytes);
        ++taken;
    });
    return out;
}

std::string strip_emoji(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_char(text, [&](UChar32 c, std::string_view bytes) {
        // Besides the pictographs this drops variation selectors, the zero-width joiner, the
        // keycap mark and tag characters, which would otherwise stay behind invisibly. A negative
        // code point is in no range, so broken bytes are kept.
        const bool drop = (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF) ||
                          c == 0xFE0E || c == 0xFE0F || c == 0x200D || c == 0x20E3 ||
                          (c >= 0xE0020 && c <= 0xE007F);
        if (!drop) out.append(bytes);
    });
    return out;
}

namespace {

struct CaseMapClose {
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// One well-formed run, lower-cased by ICU into `out`.
void append_lower(std::string& out, std::string_view run) {
    if (run.empty()) return;
    // Opened once per thread and closed when the thread ends. If the opening throws, the variable
    // stays uninitialised and the next call tries again.
    thread_local const std::unique_ptr<UCaseMap, CaseMapClose> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        // "" is the root locale: no Turkish or Lithuanian special casing.
        std::unique_ptr<UCaseMap, CaseMapClose> opened(ucasemap_open("", 0, &status));
        if (U_FAILURE(status)) throw std::runtime_error("ICU case mapping is unavailable");
        return opened;
    }();
    const std::size_t start = out.size();
    // Lower-casing grows a character by at most three times its bytes.
    out.resize(start + run.size() * 3);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t written = ucasemap_utf8ToLower(
        map.get(), out.data() + start, static_cast<std::int32_t>(run.size() * 3), run.data(),
        static_cast<std::int32_t>(run.size()), &status);
    // Warnings do not count as failure, so output that fills the buffer with no room for a
    // terminator is accepted.
    if (U_FAILURE(status)) throw std::runtime_error("ICU lower-casing failed");
    // Cuts the buffer back to the bytes really written: "İ" has 2 bytes, reserves 6 and yields 3.
    out.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

// Valid runs go to ICU whole, not one character at a time, because a mapping can depend on the
// neighbours, as with the final sigma. For "x\xffY" it lowers "x", copies the broken byte and
// lowers the tail "Y".
std::string lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t run_start = 0;
    std::size_t at = 0;
    for_each_char(text, [&](UChar32 c, std::string_view bytes) {
        if (c < 0) {
            // `at` is still the offset where the broken bytes begin, as it is advanced only at the
            // end of the callback.
            append_lower(out, text.substr(run_start, at - run_start));
            out.append(bytes);
            run_start = at + bytes.size();
        }
        at += bytes.size();
    });
    // The last run has no broken byte after it to trigger the call above; it may be empty, which
    // append_lower ignores.
    append_lower(out, text.substr(run_start));
    return out;
}

}  // namespace zuv_core
