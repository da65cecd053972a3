/*
 * Reads JSON from one text at a position that moves forward, either step by step for a caller or
 * gathered into a Value tree. peek names the next token without consuming it; begin_array or
 * begin_object opens a level, next_element or next_key walks it, and end_array or end_object
 * closes it, in that order. first_ holds a flag for each open level, and remaining_depth_ limits
 * the nesting. The colon after a key stays pending until the next peek takes it. A failure is
 * handed up through the calls as a Result, and the position is not set back.
 */
#include "zuv_json/text_reader.hpp"

#include "zuv_json/byte_source.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace zuv_json {

namespace {

// JSON allows these four characters; std::isspace would also take the vertical tab and the form
// feed, which must be errors here.
constexpr bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Words are read from memory as integers whose low byte comes first.
static_assert(std::endian::native == std::endian::little);

// Masks for working on eight bytes at once: kOnes * c copies the byte c into each lane, and kHighs
// picks the top bit of each.
constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// The caller must have made sure that eight bytes are left. memcpy allows an address that is not
// aligned.
std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The high bit of each byte of `w` that equals `c`, exactly (no carries).
std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
    // A byte equal to c becomes 0 here. Adding 0x7f to the low seven bits then sets the top bit
    // for anything but 0: 0x00 gives 0x7f, 0x01 gives 0x80, and the largest, 0x7f, gives 0xfe, so
    // no lane carries into the next. The | x covers bytes whose own top bit is set.
    const std::uint64_t x = w ^ (kOnes * c);
    return ~(((x & ~kHighs) + ~kHighs) | x) & kHighs;
}

std::size_t count_line_feeds(const char* p, std::size_t n) {
    // A count of 0 or 1 per byte and word, summed in each byte's lane for at
    // most 255 words; then pairs of lanes go into 16-bit lanes (at most 510
    // each) and all four of those into the top one.
    constexpr std::uint64_t low_bytes = 0x00ff00ff00ff00ffu;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i + 8 <= n) {
        std::uint64_t lanes = 0;
        // Each word adds at most 1 to a lane, so a lane can take 255 words; a 256th could wrap it
        // to 0.
        for (int k = 0; k < 255 && i + 8 <= n; ++k, i += 8)
            lanes += bytes_equal(load_word(p + i), '\n') >> 7;
        const std::uint64_t pairs = (lanes & low_bytes) + ((lanes >> 8) & low_bytes);
        // The multiplication sums the four 16-bit lanes in the top one, and the shift brings that
        // sum down. It is at most 4 * 510 = 2040, so it fits.
        count += static_cast<std::size_t>((pairs * 0x0001000100010001u) >> 48);
    }
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The high bit of the first byte of `w` (in memory order) that ends a plain
// run of a string: a quote, a backslash or a control character; bits above
// it may be set too.
std::uint64_t string_stops(std::uint64_t w) {
    // A lane holding a quote or backslash becomes 0, and subtracting 1 sets its top bit;
    // subtracting 0x20 does so for bytes up to 0x1f, and the & ~ terms drop lanes whose top bit
    // was set before. A borrow can reach the next lane: a space right after 0x1f is flagged too.
    // So a caller may use the lowest flag or a result of 0, but not the higher flags.
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t slash = w ^ (kOnes * '\\');
    return (((w - kOnes * 0x20) & ~w) | ((quote - kOnes) & ~quote) | ((slash - kOnes) & ~slash)) &
           kHighs;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The reader views the text without copying it, so the caller must keep the bytes alive as long as
// the reader and the strings that point into them.
TextReader::TextReader(std::string_view text) : text_(text) {
    first_.reserve(16);
    key_scratch_.resize(1);
}

Position TextReader::position_of(std::size_t index) const {
    if (index < line_cache_index_) {
        line_cache_index_ = 0;
        line_cache_line_ = 1;
        line_cache_start_ = 0;
    }
    // Readers of unions ask for the position after every union they read, so
    // the line feeds since the last question are counted a word at a time
    // rather than found one by one.
    const char* base = text_.data();
    const std::size_t from = line_cache_index_;
    const std::size_t lines = count_line_feeds(base + from, index - from);
    if (lines > 0) {
        line_cache_line_ += static_cast<std::uint32_t>(lines);
        // The count has shown a line feed in this range, so memrchr cannot return null, and the
        // line starts one byte after it.
        const void* last = memrchr(base + from, '\n', index - from);
        line_cache_start_ = static_cast<std::size_t>(static_cast<const char*>(last) - base) + 1;
    }
    line_cache_index_ = index;
    return Position{line_cache_line_, static_cast<std::uint32_t>(index - line_cache_start_)};
}

// pos_ stands behind the last byte read, so the column names that byte, counted from 1.
Position TextReader::position() const {
    return position_of(pos_);
}

// One byte further than position(), so the column names the byte that is next but not yet read. At
// the end of the text there is none, and the end itself is named.
Position TextReader::peek_position() const {
    return position_of(pos_ < text_.size() ? pos_ + 1 : pos_);
}

void TextReader::skip_whitespace() {
    // Most bytes are above the space: one comparison lets them pass.
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ' &&
           is_space(text_[pos_]))
        ++pos_;
}

Result<void> TextReader::take_colon() {
    // Cleared before the checks, so a missing colon is reported once and a later peek does not ask
    // for it again.
    colon_pending_ = false;
    skip_whitespace();
    if (pos_ == text_.size()) return peek_error(syntax::eof_object);
    if (text_[pos_] != ':') return peek_error(syntax::expected_colon);
    ++pos_;
    return {};
}

// Moves past whitespace and a pending colon but leaves the token in place, so a second peek gives
// the same answer. The first byte alone decides: tree counts as Token::Bool here and fails later
// in expect_ident.
Result<Token> TextReader::peek() {
    // In {"a" 1} the missing colon is found here, when the value is asked for, and not in
    // next_key.
    if (colon_pending_) {
        if (auto r = take_colon(); !r) return Fail(std::move(r.error()));
    }
    skip_whitespace();
    if (pos_ == text_.size()) return Token::End;
    switch (text_[pos_]) {
        case 'n':
            return Token::Null;
        case 't':
        case 'f':
            return Token::Bool;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return Token::Number;
        case '"':
            return Token::String;
        case '[':
            return Token::Array;
        case '{':
            return Token::Object;
        case ']':
            return Token::ArrayEnd;
        case '}':
            return Token::ObjectEnd;
        case ',':
            return Token::Comma;
        case ':':
            return Token::Colon;
        default:
            return Token::Other;
    }
}

// Expects the first letter to be consumed already. A wrong byte is consumed as well, so position()
// then names it: nulx stops at column 4. What follows the word is not looked at; the x of nullx is
// left for the next call to refuse.
Result<void> TextReader::expect_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ == text_.size()) return error(syntax::eof_value);
        if (text_[pos_++] != expected) return error(syntax::expected_ident);
    }
    return {};
}

Result<void> TextReader::read_null() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Null) return invalid_type_here("unit");
    ++pos_;
    return expect_ident("ull");
}

Result<bool> TextReader::read_bool() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Bool) return invalid_type_here("a boolean");
    // peek gives Token::Bool for t and f alone, so a byte other than t is an f.
    const bool value = text_[pos_++] == 't';
    if (auto r = expect_ident(value ? "rue" : "alse"); !r) return Fail(std::move(r.error()));
    return value;
}

Result<Number> TextReader::read_number() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Number) return invalid_type_here("a number");
    return parse_number();
}

// A JSON number. An integer literal that fits u64 (i64 when negative) stays
// an integer; -0, fractions, exponents and larger literals are read as the
// nearest f64. A literal beyond the f64 range fails; one too small for it is
// zero with the literal's sign.
Result<Number> TextReader::parse_number() {
    // The caller must stand at a minus or a digit, as peek reports with Token::Number, because
    // text_[pos_] is read before any test for the end.
    const std::size_t start = pos_;
    const std::size_t n = text_.size();
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ == n) return error(syntax::eof_value);

    const char first = text_[pos_++];
    std::uint64_t significand = 0;
    bool overflow = false;
    int integer_digits = 0;  // significant digits before the point
    if (first == '0') {
        // A leading 0 must be the whole integer part, so 01 is refused.
        if (pos_ < n && is_digit(text_[pos_])) return peek_error(syntax::invalid_number);
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        integer_digits = 1;
        while (pos_ < n && is_digit(text_[pos_])) {
            const auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
            // Tested before multiplying, because the product would wrap. After 1844674407370955161
            // a digit 5 gives exactly the u64 maximum and passes, while 6 sets overflow. Later
            // digits are still passed over and counted in integer_digits.
            if (!overflow && significand > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                overflow = true;
            }
            if (!overflow) significand = significand * 10 + d;
            ++integer_digits;
            ++pos_;
        }
    } else {
        return error(syntax::invalid_number);
    }

    bool decimal = overflow;
    int leading_fraction_zeros = 0;  // zeros after the point before a digit that is not
    bool fraction_nonzero = false;
    // All digits as one integer, while it stays within 2^53 so that a double
    // holds it exactly; `fraction_digits` of them stand after the point.
    constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;
    std::uint64_t digits = significand;
    bool exact = !overflow && digits <= exact_limit;
    int fraction_digits = 0;
    if (pos_ < n && text_[pos_] == '.') {
        ++pos_;
        if (pos_ == n) return peek_error(syntax::eof_value);
        if (!is_digit(text_[pos_])) return peek_error(syntax::invalid_number);
        while (pos_ < n && is_digit(text_[pos_])) {
            if (!fraction_nonzero) {
                if (text_[pos_] == '0')
                    ++leading_fraction_zeros;
                else
                    fraction_nonzero = true;
            }
            if (exact) {
                digits = digits * 10 + static_cast<std::uint64_t>(text_[pos_] - '0');
                ++fraction_digits;
                // Because the limit is tested after each digit, digits is at most 2^53 when the
                // next one comes, and digits * 10 + 9 stays far below 2^64. Once exact is false,
                // digits and fraction_digits are out of date and must not be used.
                exact = digits <= exact_limit;
            }
            ++pos_;
        }
        decimal = true;
    }
    long exponent = 0;
    if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        bool exponent_negative = false;
        if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) {
            exponent_negative = text_[pos_] == '-';
            ++pos_;
        }
        if (pos_ == n) return error(syntax::eof_value);
        if (!is_digit(text_[pos_++])) return error(syntax::invalid_number);
        exponent = text_[pos_ - 1] - '0';
        while (pos_ < n && is_digit(text_[pos_])) {
            // Stops growing at nine digits, at most 999999999, so a long exponent cannot overflow
            // even a 32-bit long. The remaining digits are still consumed.
            if (exponent < 100000000) exponent = exponent * 10 + (text_[pos_] - '0');
            ++pos_;
        }
        if (exponent_negative) exponent = -exponent;
        decimal = true;
    }

    if (!decimal) {
        if (!negative) return Number::of_u64(significand);
        if (significand == 0) return Number::of_f64(-0.0);
        // i64 has no positive 2^63, so the negation is done in u64, where 0 - 2^63 wraps to the
        // bits of the lowest i64. A larger magnitude leaves this block and becomes a double.
        if (significand <= std::uint64_t{1} << 63) {
            return Number::of_i64(static_cast<std::int64_t>(0 - significand));
        }
    }

    // An exact integer scaled by an exact power of ten is one correctly
    // rounded operation: the nearest double, as from_chars would find it.
    const long scale = exponent - fraction_digits;
    // The table ends at 10^22, the largest power of ten that a double holds exactly. 123.456 has
    // digits 123456 and scale -3, and 123456 / 1000 rounds once; multiplying by 0.001 would round
    // twice, as 0.001 is itself inexact.
    if (exact && scale >= -22 && scale <= 22) {
        double value = static_cast<double>(digits);
        if (scale < 0)
            value /= kExactPowersOfTen[-scale];
        else
            value *= kExactPowersOfTen[scale];
        return Number::of_f64(negative ? -value : value);
    }

    double value = 0.0;
    const char* begin = text_.data() + start;
    const char* end = text_.data() + pos_;
    // The grammar has been checked by now, so from_chars sees a plain literal and not a word such
    // as inf or nan, which it would accept.
    const auto res = std::from_chars(begin, end, value);
    if (res.ec == std::errc::result_out_of_range || !std::isfinite(value)) {
        // Out of range either way: too large fails, too small is a zero.
        const long order =
            (integer_digits > 0 ? integer_digits : -leading_fraction_zeros) + exponent;
        // from_chars gives the same error for both directions, so the size is worked out from the
        // digits: 1e400 has order 1 + 400 = 401 and fails, while 0.001e-400 has -2 - 400 = -402
        // and becomes zero.
        if (order > 0) return error(syntax::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc{}) {
        return error(syntax::invalid_number);
    }
    return Number::of_f64(value);
}

Result<std::uint16_t> TextReader::hex_escape() {
    if (text_.size() - pos_ < 4) {
        pos_ = text_.size();
        return error(syntax::eof_string);
    }
    std::uint16_t value = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = hex_value(text_[pos_++]);
        if (h < 0) return error(syntax::invalid_escape);
        value = static_cast<std::uint16_t>((value << 4) | h);
    }
    return value;
}

// After a backslash.
Result<void> TextReader::parse_escape(std::string& out) {
    if (pos_ == text_.size()) return error(syntax::eof_string);
    switch (text_[pos_++]) {
        case '"':
            out += '"';
            return {};
        case '\\':
            out += '\\';
            return {};
        case '/':
            out += '/';
            return {};
        case 'b':
            out += '\b';
            return {};
        case 'f':
            out += '\f';
            return {};
        case 'n':
            out += '\n';
            return {};
        case 'r':
            out += '\r';
            return {};
        case 't':
            out += '\t';
            return {};
        case 'u':
            break;
        default:
            return error(syntax::invalid_escape);
    }
    auto first = hex_escape();
    if (!first) return Fail(std::move(first.error()));
    const std::uint16_t lead = *first;
    // Half of a surrogate pair has no UTF-8 form of its own, so a trailing half that comes first
    // is refused.
    if (lead >= 0xdc00 && lead <= 0xdfff) return error(syntax::lone_leading_surrogate);
    if (lead < 0xd800 || lead > 0xdbff) {
        append_utf8(out, lead);
        return {};
    }
    // A leading surrogate must be followed by an escaped trailing one.
    if (pos_ == text_.size()) return error(syntax::eof_string);
    if (text_[pos_++] != '\\') return error(syntax::unexpected_end_of_hex_escape);
    if (pos_ == text_.size()) return error(syntax::eof_string);
    if (text_[pos_++] != 'u') return error(syntax::unexpected_end_of_hex_escape);
    auto second = hex_escape();
    if (!second) return Fail(std::move(second.error()));
    const std::uint16_t trail = *second;
    if (trail < 0xdc00 || trail > 0xdfff) return error(syntax::lone_leading_surrogate);
    // Each half carries ten bits: d83d and de00 give 0x3d << 10 | 0x200 = 0xf600, and adding
    // 0x10000 gives 0x1f600.
    append_utf8(out,
                ((static_cast<std::uint32_t>(lead - 0xd800) << 10) | (trail - 0xdc00)) + 0x10000);
    return {};
}

// At the opening quote. The result views the text when the string holds no
// escape, else `scratch`.
Result<std::string_view> TextReader::parse_string(std::string& scratch) {
    ++pos_;
    const std::size_t n = text_.size();
    // Beginning of the plain run not yet copied; it moves behind each escape.
    std::size_t start = pos_;
    bool escaped = false;
    bool non_ascii = false;
    for (;;) {
        // Eight bytes at a time up to the first that ends the plain run.
        while (pos_ + 8 <= n) {
            const std::uint64_t w = load_word(text_.data() + pos_);
            const std::uint64_t stops = string_stops(w);
            if (stops == 0) {
                non_ascii |= (w & kHighs) != 0;
                pos_ += 8;
                continue;
            }
            // The low byte is the first in memory, so the zero bits below the lowest flag, divided
            // by eight, count the plain bytes ahead of the stop.
            const int plain = std::countr_zero(stops) / 8;
            // The mask keeps just the bytes ahead of the stop. Those behind it may lie outside
            // this string; if they belong to it, the next round looks at them.
            if (plain > 0) non_ascii |= (w & kHighs & ((std::uint64_t{1} << (plain * 8)) - 1)) != 0;
            pos_ += static_cast<std::size_t>(plain);
            break;
        }
        // Handles a tail too short for a word. After a stop found above, it ends at once on that
        // same byte.
        while (pos_ < n) {
            const auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            if (c >= 0x80) non_ascii = true;
            ++pos_;
        }
        if (pos_ == n) return error(syntax::eof_string);
        const char c = text_[pos_];
        if (c == '"') {
            std::string_view result;
            if (!escaped) {
                result = text_.substr(start, pos_ - start);
            } else {
                scratch.append(text_.data() + start, pos_ - start);
                result = scratch;
            }
            ++pos_;
            // The decoded string is checked once, and not at all when its raw bytes were below
            // 0x80. Escapes alone need no check, because parse_escape refuses lone surrogates.
            if (non_ascii && !zuv_base::is_valid_utf8(result))
                return error(syntax::invalid_unicode);
            return result;
        }
        if (c == '\\') {
            // The first escape clears what an earlier string left in scratch; later escapes add to
            // this string.
            if (!escaped) scratch.clear();
            escaped = true;
            scratch.append(text_.data() + start, pos_ - start);
            ++pos_;
            if (auto r = parse_escape(scratch); !r) return Fail(std::move(r.error()));
            start = pos_;
            continue;
        }
        ++pos_;
        return error(syntax::control_character);
    }
}

// The view may point into scratch_, which the next value string with an escape overwrites, even
// one that is skipped. Copy the result before reading on if it is still needed.
Result<std::string_view> TextReader::read_string() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::String) return invalid_type_here("a string");
    return parse_string(scratch_);
}

// Counts open brackets in one pass without recursion. It does not check the text otherwise: a [
// closed by } is accepted. Brackets inside strings must not count, hence the string state.
bool nests_past_max_depth(std::string_view text) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;  // the escaped byte, a quote perhaps
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// At an opening bracket: one level deeper, or the recursion limit.
Result<void> TextReader::enter(char bracket) {
    (void)bracket;
    // end_array and end_object give the level back, so each enter that succeeds needs one of them.
    if (--remaining_depth_ == 0) return peek_error(syntax::recursion_limit);
    ++pos_;
    first_.push_back(true);
    // next_key decodes into the slot numbered by the open depth, so there must be one slot more
    // than open levels. With a slot per depth, a key of an inner object is not decoded over the
    // key of the outer one.
    if (key_scratch_.size() <= first_.size()) key_scratch_.resize(first_.size() + 1);
    return {};
}

Result<void> TextReader::begin_array() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Array) return invalid_type_here("a sequence");
    return enter('[');
}

// True means that an element follows and must be read before the next call. False means that ] is
// next; it stays unread for end_array.
Result<bool> TextReader::next_element() {
    if (first_.empty()) return error("JSON text read out of step");
    skip_whitespace();
    const std::size_t n = text_.size();
    if (pos_ == n) return peek_error(syntax::eof_list);
    const char c = text_[pos_];
    if (c == ']') return false;
    // The first element needs no comma, and its byte is not judged here: [,1] returns true and
    // fails when the value is read.
    if (first_.back()) {
        first_.back() = false;
        return true;
    }
    if (c != ',') return peek_error(syntax::expected_list_comma_or_end);
    ++pos_;
    skip_whitespace();
    if (pos_ == n) return peek_error(syntax::eof_value);
    // Without this test [1,] would return true and fail later with the less exact expected_value.
    if (text_[pos_] == ']') return peek_error(syntax::trailing_comma);
    return true;
}

// Also checks that the caller took the whole list: closing [1,2,3,4] after three elements meets
// the comma and fails with trailing_characters.
Result<void> TextReader::end_array() {
    if (first_.empty()) return error("JSON text read out of step");
    skip_whitespace();
    const std::size_t n = text_.size();
    if (pos_ == n) return peek_error(syntax::eof_list);
    const char c = text_[pos_];
    if (c == ']') {
        ++pos_;
        ++remaining_depth_;
        first_.pop_back();
        return {};
    }
    if (c == ',') {
        ++pos_;
        skip_whitespace();
        if (pos_ < n && text_[pos_] == ']') return peek_error(syntax::trailing_comma);
    }
    return peek_error(syntax::trailing_characters);
}

Result<void> TextReader::begin_object() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    if (*t != Token::Object) return invalid_type_here("a map");
    return enter('{');
}

// Gives an empty optional at }, which stays unread for end_object. After a key, its value must be
// read or skipped before the next call, since the peek in those calls takes the colon.
Result<std::optional<std::string_view>> TextReader::next_key() {
    if (first_.empty()) return error("JSON text read out of step");
    skip_whitespace();
    const std::size_t n = text_.size();
    if (pos_ == n) return peek_error(syntax::eof_object);
    char c = text_[pos_];
    if (c == '}') return std::optional<std::string_view>();
    if (first_.back()) {
        // No comma is due before the first key, so c is judged as it stands: {,"a":1} ends in
        // key_must_be_string below.
        first_.back() = false;
    } else if (c == ',') {
        ++pos_;
        skip_whitespace();
        if (pos_ == n) return peek_error(syntax::eof_value);
        c = text_[pos_];
    } else {
        return peek_error(syntax::expected_object_comma_or_end);
    }
    if (c == '"') {
        auto key = parse_string(key_scratch_[first_.size()]);
        if (!key) return Fail(std::move(key.error()));
        // The colon is not consumed yet, so position() still names the key's closing quote while
        // the caller decides what to do with the key.
        colon_pending_ = true;
        return std::optional<std::string_view>(*key);
    }
    if (c == '}') return peek_error(syntax::trailing_comma);
    return peek_error(syntax::key_must_be_string);
}

Result<void> TextReader::end_object() {
    if (first_.empty()) return error("JSON text read out of step");
    skip_whitespace();
    if (pos_ == text_.size()) return peek_error(syntax::eof_object);
    const char c = text_[pos_];
    if (c == '}') {
        ++pos_;
        ++remaining_depth_;
        first_.pop_back();
        return {};
    }
    if (c == ',') return peek_error(syntax::trailing_comma);
    return peek_error(syntax::trailing_characters);
}

// A read stops right behind its value, so without this call a text such as {} x would be accepted.
Result<void> TextReader::finish() {
    skip_whitespace();
    if (pos_ < text_.size()) return peek_error(syntax::trailing_characters);
    return {};
}

Result<Value> TextReader::read_value() {
    return parse_value();
}

Result<Value> TextReader::parse_value() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    switch (*t) {
        case Token::End:
            return peek_error(syntax::eof_value);
        case Token::Null: {
            if (auto r = read_null(); !r) return Fail(std::move(r.error()));
            return Value();
        }
        case Token::Bool: {
            auto b = read_bool();
            if (!b) return Fail(std::move(b.error()));
            return Value(*b);
        }
        case Token::Number: {
            auto num = parse_number();
            if (!num) return Fail(std::move(num.error()));
            switch (num->kind) {
                case Number::Kind::U64:
                    return Value(num->u);
                case Number::Kind::I64:
                    return Value(num->i);
                case Number::Kind::F64:
                    return Value(num->f);
            }
            return Value();
        }
        case Token::String: {
            auto s = parse_string(scratch_);
            if (!s) return Fail(std::move(s.error()));
            // The tree needs its own copy, because *s points into the text or into scratch_.
            return Value(std::string(*s));
        }
        case Token::Array: {
            if (auto r = enter('['); !r) return Fail(std::move(r.error()));
            // Elements gather on one stack shared by every level; the array
            // gets a buffer of its exact size once, after its elements'.
            const std::size_t first = value_stack_.size();
            // For [1,[2,3]] the outer array starts at 0 and pushes 1. The inner one starts at 1,
            // pushes 2 and 3 and takes them off again as its own array, which the outer one then
            // pushes at index 1.
            for (;;) {
                auto more = next_element();
                if (!more) return Fail(std::move(more.error()));
                if (!*more) break;
                auto e = parse_value();
                if (!e) return e;
                value_stack_.push_back(std::move(*e));
            }
            if (auto r = end_array(); !r) return Fail(std::move(r.error()));
            // The start was kept as an index and becomes an iterator after the loop, because
            // pushes, also those of nested arrays, can move the stack's storage.
            const auto from = value_stack_.begin() + static_cast<std::ptrdiff_t>(first);
            Value::Array elements(std::make_move_iterator(from),
                                  std::make_move_iterator(value_stack_.end()));
            // Removes the moved-from entries, so that the level above finds its own elements on
            // top again.
            value_stack_.erase(from, value_stack_.end());
            return Value(std::move(elements));
        }
        case Token::Object: {
            if (auto r = enter('{'); !r) return Fail(std::move(r.error()));
            const std::size_t first = member_stack_.size();
            for (;;) {
                auto key = next_key();
                if (!key) return Fail(std::move(key.error()));
                if (!*key) break;
                // The member must own its key: the view points into the text or into a
                // key_scratch_ slot that a later key at this depth overwrites.
                std::string k(**key);
                auto v = parse_value();
                if (!v) return v;
                member_stack_.emplace_back(std::move(k), std::move(*v));
            }
            if (auto r = end_object(); !r) return Fail(std::move(r.error()));
            const auto from = member_stack_.begin() + static_cast<std::ptrdiff_t>(first);
            std::vector<Member> members(std::make_move_iterator(from),
                                        std::make_move_iterator(member_stack_.end()));
            member_stack_.erase(from, member_stack_.end());
            // Members are handed over in text order, with repeated keys still among them.
            return Value(Object::from_members(std::move(members)));
        }
        // A closing bracket, a comma, a colon or an unknown byte cannot begin a value.
        default:
            return peek_error(syntax::expected_value);
    }
}

Result<void> TextReader::skip_value() {
    return skip_any();
}

// Makes the same checks as parse_value but builds no tree, so a number out of range, a bad escape
// or too deep a nesting fails even in a value the caller does not want.
Result<void> TextReader::skip_any() {
    auto t = peek();
    if (!t) return Fail(std::move(t.error()));
    switch (*t) {
        case Token::End:
            return peek_error(syntax::eof_value);
        case Token::Null:
            return read_null();
        case Token::Bool: {
            auto b = read_bool();
            if (!b) return Fail(std::move(b.error()));
            return {};
        }
        case Token::Number: {
            auto num = parse_number();
            if (!num) return Fail(std::move(num.error()));
            return {};
        }
        case Token::String: {
            auto s = parse_string(scratch_);
            if (!s) return Fail(std::move(s.error()));
            return {};
        }
        case Token::Array: {
            if (auto r = enter('['); !r) return r;
            for (;;) {
                auto more = next_element();
                if (!more) return Fail(std::move(more.error()));
                if (!*more) break;
                // The recursion is bounded by enter, which refuses a level once remaining_depth_
                // runs out.
                if (auto r = skip_any(); !r) return r;
            }
            return end_array();
        }
        case Token::Object: {
            if (auto r = enter('{'); !r) return r;
            for (;;) {
                auto key = next_key();
                if (!key) return Fail(std::move(key.error()));
                if (!*key) break;
                if (auto r = skip_any(); !r) return r;
            }
            return end_object();
        }
        default:
            return peek_error(syntax::expected_value);
    }
}

}  // namespace zuv_json
