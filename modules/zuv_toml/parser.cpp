/*
 * Reads TOML text in one forward pass and builds the tree of tables, stopping at the first fault.
 * Parser::run() takes a line at a time: a header picks the current table, and a key-value pair is
 * stored into it, with parse_value recursing through arrays and inline tables. The methods share
 * one read position, which each moves past what it has consumed, and a nesting level that bounds
 * the recursion. Each table's form records how it came to be, and that decides whether later
 * headers or dotted keys may extend it. parse() attaches the source text to a fault so that it can
 * be displayed.
 */
#include "zuv_toml/parser.hpp"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"

#include "zuv_toml/writer.hpp"

namespace zuv_toml {
namespace {

bool is_bare_key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool is_digit(char c, unsigned radix) {
    if (radix == 16) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    // Works for radix 2, 8 and 10: with radix 8 the first refused character is '8'.
    return c >= '0' && c < static_cast<char>('0' + radix);
}

// LF and CR count as control characters here, so callers must test for a line break before they
// ask.
bool is_control(unsigned char c) {
    return (c < 0x20 && c != '\t') || c == 0x7F;
}

// Parsed tables always hold their entries in byte order, so the parser finds
// and inserts by binary search.
Entry* find_sorted(Table& table, std::string_view key) {
    auto& entries = table.entries();
    auto it = std::lower_bound(
        entries.begin(), entries.end(), key,
        [](const Entry& e, std::string_view k) { return std::string_view(e.key.text) < k; });
    return it != entries.end() && it->key.text == key ? &*it : nullptr;
}

// Expects that the key is absent, which callers establish with find_sorted; a second entry of the
// same name would be inserted without complaint. Returns the stored value, so that a caller can go
// on into a table it has just added.
Value& insert_sorted(Table& table, const Key& key, Value value) {
    auto& entries = table.entries();
    auto it = std::lower_bound(
        entries.begin(), entries.end(), std::string_view(key.text),
        [](const Entry& e, std::string_view k) { return std::string_view(e.key.text) < k; });
    return entries.insert(it, Entry{key, std::move(value)})->value;
}

// Tables made by dotted keys inside an inline table are as closed as the
// inline table itself once its braces close.
void seal(Table& table) {
    table.form = Table::Form::Inline;
    for (Entry& entry : table.entries()) {
        // Just the Dotted tables need the walk. An inline table nested in this one was sealed when
        // its own braces closed.
        if (Table* inner = entry.value.table_if(); inner && inner->form == Table::Form::Dotted) {
            seal(*inner);
        }
    }
}

std::string path_text(const std::vector<std::string>& path) {
    std::string out;
    for (const std::string& key : path) {
        if (!out.empty()) out += '.';
        out += format_key(key);
    }
    return out;
}

// A run of digits of `radix` with single underscores between digits;
// gives the end of the run, or the fault.
std::expected<std::size_t, std::string_view> digit_run(std::string_view t, std::size_t i,
                                                       unsigned radix) {
    std::size_t start = i;
    bool after_digit = false;
    while (i < t.size()) {
        if (is_digit(t[i], radix)) {
            after_digit = true;
        } else if (t[i] == '_') {
            // An underscore needs a digit on both sides: "_1" fails for want of one before it,
            // "1_" and "1__0" for want of one after it.
            if (!after_digit || i + 1 >= t.size() || !is_digit(t[i + 1], radix)) {
                return std::unexpected(syntax::misplaced_underscore);
            }
            after_digit = false;
        } else {
            break;
        }
        ++i;
    }
    if (i == start) return std::unexpected(syntax::invalid_number);
    return i;
}

// Checks the whole token against the number grammar and tells integer from float without computing
// a value. The text must be used up completely, so a leftover such as the second point in "1.2.3"
// is a fault.
std::expected<Kind, std::string_view> classify_number(std::string_view t) {
    std::string_view body = t;
    bool signed_ = !body.empty() && (body[0] == '+' || body[0] == '-');
    if (signed_) body.remove_prefix(1);
    if (body == "inf" || body == "nan") return Kind::Float;
    if (body.size() >= 2 && body[0] == '0' &&
        (body[1] == 'x' || body[1] == 'o' || body[1] == 'b')) {
        // A sign is allowed on decimal numbers but not in front of a radix prefix.
        if (signed_) return std::unexpected(syntax::invalid_number);
        unsigned radix = body[1] == 'x' ? 16 : body[1] == 'o' ? 8 : 2;
        auto end = digit_run(body, 2, radix);
        if (!end) return std::unexpected(end.error());
        // In "0b12" the run ends at the 2, which is no binary digit, leaving one character over.
        if (*end != body.size()) return std::unexpected(syntax::invalid_number);
        return Kind::Integer;
    }
    auto end = digit_run(body, 0, 10);
    if (!end) return std::unexpected(end.error());
    // "0" and "0.5" pass because the run is one character long; "012" and "0_1" do not. Exponents
    // are not held to this, so "1e06" is accepted.
    if (body[0] == '0' && *end > 1) return std::unexpected(syntax::leading_zero);
    std::size_t i = *end;
    Kind kind = Kind::Integer;
    if (i < body.size() && body[i] == '.') {
        // The run must hold a digit, which refuses "1." and "1.e5".
        auto frac = digit_run(body, i + 1, 10);
        if (!frac) return std::unexpected(frac.error());
        i = *frac;
        kind = Kind::Float;
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        auto exp = digit_run(body, i, 10);
        if (!exp) return std::unexpected(exp.error());
        i = *exp;
        kind = Kind::Float;
    }
    if (i != body.size()) return std::unexpected(syntax::invalid_number);
    return kind;
}

// Good for a single run: run() moves the finished root out, and current_ points into root_, so a
// Parser must not be copied or moved while it is reading.
class Parser {
  public:
    explicit Parser(std::string_view text) : src_(text) {}

    TomlResult<Table> run() {
        // Skips a UTF-8 byte order mark. Positions still count from the start of the text, so
        // spans stay byte offsets into what the caller passed.
        if (src_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        root_.form = Table::Form::Section;
        root_.span = Span{0, src_.size()};
        current_ = &root_;
        while (true) {
            skip_ws();
            if (at_end()) break;
            char c = src_[pos_];
            if (c == '[') {
                // Comments and empty lines need no branch of their own: they fall through to
                // line_end(), which also refuses a CR without LF.
                if (auto r = header(); !r) return Fault(std::move(r.error()));
            } else if (c != '#' && c != '\n' && c != '\r') {
                if (auto r = keyval(*current_, current_path_); !r) {
                    return Fault(std::move(r.error()));
                }
            }
            if (auto r = line_end(); !r) return Fault(std::move(r.error()));
        }
        return std::move(root_);
    }

  private:
    bool at_end() const { return pos_ >= src_.size(); }
    // Reads as NUL past the end, so callers can compare without a bounds check. Where the end
    // itself matters they use at_end() or has().
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0';
    }
    bool has(std::size_t ahead = 0) const { return pos_ + ahead < src_.size(); }

    Fault error_at(std::string_view message, std::size_t begin, std::size_t end) const {
        return fault(std::string(message), Span{begin, std::min(end, src_.size())});
    }
    // An error about the character ahead (an empty span at the end).
    Fault error_here(std::string_view message) const {
        // Covers the whole character, so that the marker does not cut a multi-byte one in half.
        std::size_t length = at_end() ? 0 : zuv_base::decode_utf8(src_, pos_).length;
        return error_at(message, pos_, pos_ + length);
    }

    void skip_ws() {
        while (has() && (src_[pos_] == ' ' || src_[pos_] == '\t')) ++pos_;
    }

    // Length of the line break ahead: 1 for LF, 2 for CR LF, 0 for none.
    std::size_t newline_ahead() const {
        // A CR alone is no line break.
        if (peek() == '\n') return 1;
        if (peek() == '\r' && peek(1) == '\n') return 2;
        return 0;
    }

    TomlResult<void> comment() {
        ++pos_;  // '#'
        while (has()) {
            unsigned char c = static_cast<unsigned char>(src_[pos_]);
            // Must come before the control check, which would refuse the break. The break itself
            // is left for the caller, since line_end() and skip_blank() both expect to consume it.
            if (c == '\n' || (c == '\r' && peek(1) == '\n')) break;
            if (is_control(c)) return error_at(syntax::control_in_comment, pos_, pos_ + 1);
            const zuv_base::Utf8Char ch = zuv_base::decode_utf8(src_, pos_);
            if (!ch.valid) return error_at(syntax::invalid_utf8, pos_, pos_ + 1);
            pos_ += ch.length;
        }
        return {};
    }

    // After a key-value pair or a header: blanks, a comment, then a line
    // break or the end of the text.
    TomlResult<void> line_end() {
        skip_ws();
        if (peek() == '#') {
            if (auto r = comment(); !r) return r;
        }
        if (at_end()) return {};
        std::size_t n = newline_ahead();
        // Refuses a second pair on the same line, as in "a = 1 b = 2".
        if (n == 0) return error_here(syntax::expected_line_end);
        pos_ += n;
        return {};
    }

    // Blanks, comments and line breaks, as between array elements.
    TomlResult<void> skip_blank() {
        while (has()) {
            char c = src_[pos_];
            if (c == ' ' || c == '\t') {
                ++pos_;
            } else if (std::size_t n = newline_ahead()) {
                pos_ += n;
            } else if (c == '#') {
                if (auto r = comment(); !r) return r;
            } else {
                break;
            }
        }
        return {};
    }

    // ---- Keys ----------------------------------------------------------

    TomlResult<Key> simple_key() {
        std::size_t start = pos_;
        char c = peek();
        if (c == '"' || c == '\'') {
            // Keys have no multi-line form. Three quotes read as an empty key followed by a stray
            // quote, which then fails for the missing "=".
            auto text = c == '"' ? basic_string() : literal_string();
            if (!text) return Fault(std::move(text.error()));
            return Key{std::move(*text), Span{start, pos_}};
        }
        while (has() && is_bare_key_char(src_[pos_])) ++pos_;
        // A bare key needs a character, while a quoted key may be empty.
        if (pos_ == start) return error_here(syntax::expected_key);
        return Key{std::string(src_.substr(start, pos_ - start)), Span{start, pos_}};
    }

    // Yields at least one key on success, which header() and keyval() rely on when they take the
    // last one. Blanks are allowed around the dots, and those after the last key are consumed too.
    TomlResult<std::vector<Key>> dotted_key() {
        std::vector<Key> keys;
        while (true) {
            auto key = simple_key();
            if (!key) return Fault(std::move(key.error()));
            keys.push_back(std::move(*key));
            skip_ws();
            if (peek() != '.') break;
            ++pos_;
            skip_ws();
        }
        return keys;
    }

    // ---- Tables --------------------------------------------------------

    // Walks the parent keys of a header from the root down.
    TomlResult<Table*> descend(Table* table, const Key& key, std::vector<std::string>& path) {
        // Pushed before the lookup, so that an error names the path up to and including this key.
        path.push_back(key.text);
        Entry* entry = find_sorted(*table, key.text);
        if (!entry) {
            // For [a.b] with no a yet, a is made Implicit. That form lets a later [a] claim the
            // table once, where a table with a header of its own would count as a duplicate.
            Table implicit(Table::Form::Implicit);
            implicit.span = key.span;
            Value v(std::move(implicit));
            v.span = key.span;
            return insert_sorted(*table, key, std::move(v)).table_if();
        }
        if (Table* inner = entry->value.table_if()) {
            if (inner->form == Table::Form::Inline) {
                return error_key(syntax::extend_inline, path, key);
            }
            return inner;
        }
        // After [[a]], the header [a.b] goes into the newest element of a. The array cannot be
        // empty, because header() creates it together with its first element. An array written as
        // a value is refused below.
        if (Array* array = entry->value.array_if(); array && array->form == Array::Form::Tables) {
            return array->items.back().table_if();
        }
        return error_key(syntax::not_a_table, path, key);
    }

    Fault error_key(std::string_view format, const std::vector<std::string>& path,
                    const Key& key) const {
        // The template is chosen at run time, so fmt cannot check it during compilation. It has to
        // accept the path as its one argument.
        return fault(fmt::format(fmt::runtime(format), path_text(path)), key.span);
    }

    TomlResult<void> header() {
        std::size_t start = pos_;
        ++pos_;
        bool array_of_tables = peek() == '[';
        if (array_of_tables) ++pos_;
        skip_ws();
        auto keys = dotted_key();
        if (!keys) return Fault(std::move(keys.error()));
        skip_ws();
        if (array_of_tables) {
            // The two brackets must touch, at the close as at the opening; "] ]" is refused.
            if (peek() != ']' || peek(1) != ']') {
                return error_here(syntax::expected_array_table_close);
            }
            pos_ += 2;
        } else {
            if (peek() != ']') return error_here(syntax::expected_table_close);
            pos_ += 1;
        }
        Span span{start, pos_};
        // Each header key is one level. The span is that of the first key beyond the limit.
        if (keys->size() > max_nesting) {
            return fault(std::string(syntax::too_deep), (*keys)[max_nesting].span);
        }

        std::vector<std::string> path;
        Table* table = &root_;
        // All keys but the last name parents, which may be created on the way. The last one needs
        // the stricter rules below, since it is the table this header defines.
        for (std::size_t i = 0; i + 1 < keys->size(); ++i) {
            auto next = descend(table, (*keys)[i], path);
            if (!next) return Fault(std::move(next.error()));
            table = *next;
        }
        const Key& last = keys->back();
        path.push_back(last.text);
        Entry* entry = find_sorted(*table, last.text);
        Table section(Table::Form::Section);
        section.span = span;
        if (array_of_tables) {
            // The first [[a]] creates the array with one table in it; the branch after this one
            // appends for each further [[a]].
            if (!entry) {
                Array array;
                array.form = Array::Form::Tables;
                Value v(std::move(section));
                v.span = span;
                array.items.push_back(std::move(v));
                Value holder(std::move(array));
                holder.span = span;
                // The section was moved into the tree, so its address has to be taken from where
                // it is stored now.
                table = insert_sorted(*table, last, std::move(holder))
                            .array_if()
                            ->items.back()
                            .table_if();
            } else if (Array* array = entry->value.array_if()) {
                // An array written as a = [...] is complete at its bracket and cannot grow through
                // headers, even if its elements are tables.
                if (array->form != Array::Form::Tables) {
                    return fault(fmt::format(fmt::runtime(syntax::append_static), path_text(path)),
                                 span);
                }
                Value v(std::move(section));
                v.span = span;
                table = array->push_back(std::move(v)).table_if();
            } else {
                return fault(fmt::format(fmt::runtime(syntax::duplicate_key), path_text(path)),
                             span);
            }
        } else if (!entry) {
            Value v(std::move(section));
            v.span = span;
            table = insert_sorted(*table, last, std::move(v)).table_if();
        } else if (Table* existing = entry->value.table_if();
                   existing && existing->form == Table::Form::Implicit) {
            // Turns the Implicit table into a Section and keeps the entries it already has. With
            // [a.b] first, [a] succeeds once; a second [a] finds a Section and is refused, as is a
            // table made by dotted keys.
            existing->form = Table::Form::Section;
            existing->span = span;
            entry->value.span = span;
            table = existing;
        } else {
            std::string_view format = entry->value.is_table() || entry->value.is_array()
                                          ? syntax::duplicate_table
                                          : syntax::duplicate_key;
            return fault(fmt::format(fmt::runtime(format), path_text(path)), span);
        }
        // This pointer into the tree holds until the next header, because key-value pairs add
        // entries inside this table and not to the tables above it.
        current_ = table;
        current_path_ = std::move(path);
        // A header [a.b] puts its entries below level 2, whatever the header before it was.
        level_ = keys->size();
        return {};
    }

    // A key, "=" and a value, stored into `table` (whose path is `prefix`).
    TomlResult<void> keyval(Table& into, const std::vector<std::string>& prefix) {
        auto keys = dotted_key();
        if (!keys) return Fault(std::move(keys.error()));
        skip_ws();
        if (peek() != '=') return error_here(syntax::expected_equals);
        ++pos_;
        skip_ws();
        std::size_t value_level = level_ + keys->size();
        if (value_level > max_nesting) {
            // max_nesting - level_ is the index of the first key too deep: with one level left,
            // a.b.c reports b. It cannot go negative, because headers and check_level() keep
            // level_ at or below the limit when this is reached.
            return fault(std::string(syntax::too_deep), (*keys)[max_nesting - level_].span);
        }
        std::vector<std::string> path = prefix;
        for (const Key& key : *keys) path.push_back(key.text);
        std::size_t saved_level = level_;
        // Arrays and inline tables inside the value count on from the depth of its last key. The
        // old level comes back before the next pair is read.
        level_ = value_level;
        // The value is read before the keys are looked up, so a fault inside it is reported ahead
        // of a duplicate key.
        auto value = parse_value(path);
        level_ = saved_level;
        if (!value) return Fault(std::move(value.error()));

        // Built up again key by key, so that an error names the prefix that clashes and not the
        // full path.
        path = prefix;
        Table* table = &into;
        for (std::size_t i = 0; i + 1 < keys->size(); ++i) {
            const Key& key = (*keys)[i];
            path.push_back(key.text);
            Entry* entry = find_sorted(*table, key.text);
            if (!entry) {
                Table dotted(Table::Form::Dotted);
                dotted.span = key.span;
                Value v(std::move(dotted));
                v.span = key.span;
                table = insert_sorted(*table, key, std::move(v)).table_if();
            } else if (Table* inner = entry->value.table_if()) {
                if (inner->form == Table::Form::Inline) {
                    return error_key(syntax::extend_inline, path, key);
                }
                // Dotted keys may extend just those tables that dotted keys made. With [a.b] read
                // first, b.c = 1 under [a] is refused, because b belongs to its own header.
                if (inner->form != Table::Form::Dotted) {
                    return error_key(syntax::extend_with_dotted, path, key);
                }
                table = inner;
            } else {
                return error_key(syntax::not_a_table, path, key);
            }
        }
        const Key& last = keys->back();
        path.push_back(last.text);
        // Applies to an entry of whatever kind, so a value cannot replace a table and a table
        // cannot be replaced by a value.
        if (find_sorted(*table, last.text)) return error_key(syntax::duplicate_key, path, last);
        insert_sorted(*table, last, std::move(*value));
        return {};
    }

    // ---- Values --------------------------------------------------------

    // `path` names the value's key, for the messages of inline tables.
    TomlResult<Value> parse_value(const std::vector<std::string>& path) {
        std::size_t start = pos_;
        // Reads pos_ at the time of the call, so it must be used after the value has been
        // consumed; called earlier, it would record an empty span.
        auto spanned = [&](Value v) {
            v.span = Span{start, pos_};
            return v;
        };
        char c = peek();
        if (c == '"' || c == '\'') {
            // Three quotes open a multi-line string, two alone are an empty one.
            bool multi = peek(1) == c && peek(2) == c;
            TomlResult<std::string> text =
                c == '"' ? (multi ? multiline_basic_string() : basic_string())
                         : (multi ? multiline_literal_string() : literal_string());
            if (!text) return Fault(std::move(text.error()));
            return spanned(Value::of_string(std::move(*text)));
        }
        // Matches a prefix only. In "trueish" the remaining letters are refused by whatever has to
        // follow the value.
        if (src_.substr(pos_, 4) == "true") {
            pos_ += 4;
            return spanned(Value::of_bool(true));
        }
        if (src_.substr(pos_, 5) == "false") {
            pos_ += 5;
            return spanned(Value::of_bool(false));
        }
        if (c == '[') return array(path);
        if (c == '{') return inline_table(path);
        // The letters i and n admit inf and nan; other words starting with them fail later as
        // invalid numbers.
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'i' || c == 'n') {
            return number_or_datetime();
        }
        return error_here(syntax::expected_value);
    }

    // Every key part and every array level is one level deeper; a tree
    // deeper than max_nesting is refused, so that no reader, writer or
    // destructor recurses without bound.
    TomlResult<void> check_level() {
        // An array standing exactly at the limit is accepted and may hold plain values, but an
        // array or inline table inside it is one level too deep.
        if (level_ > max_nesting) return error_here(syntax::too_deep);
        return {};
    }

    TomlResult<Value> array(const std::vector<std::string>& path) {
        std::size_t start = pos_;
        if (auto r = check_level(); !r) return Fault(std::move(r.error()));
        ++pos_;
        // Not undone on the error returns, which is harmless because the first fault ends the
        // whole parse.
        ++level_;
        Array array;
        while (true) {
            if (auto r = skip_blank(); !r) return Fault(std::move(r.error()));
            // Ends both the empty array and one with a trailing comma. "[,]" is still refused, as
            // parse_value finds no value at the comma.
            if (peek() == ']') break;
            // Elements share the path of the array's key, so messages about them carry no index.
            // Their types may differ.
            auto item = parse_value(path);
            if (!item) return Fault(std::move(item.error()));
            array.items.push_back(std::move(*item));
            if (auto r = skip_blank(); !r) return Fault(std::move(r.error()));
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == ']') break;
            return error_here(syntax::expected_array_separator);
        }
        ++pos_;
        --level_;
        Value v(std::move(array));
        v.span = Span{start, pos_};
        return v;
    }

    // Inline tables may span lines, hold comments and end with a comma.
    TomlResult<Value> inline_table(const std::vector<std::string>& path) {
        std::size_t start = pos_;
        if (auto r = check_level(); !r) return Fault(std::move(r.error()));
        ++pos_;
        // Stays open as Dotted while the braces are being read. The level is not raised here,
        // since keyval() counts each key itself.
        Table table(Table::Form::Dotted);
        while (true) {
            if (auto r = skip_blank(); !r) return Fault(std::move(r.error()));
            if (peek() == '}') break;
            if (auto r = keyval(table, path); !r) return Fault(std::move(r.error()));
            if (auto r = skip_blank(); !r) return Fault(std::move(r.error()));
            if (peek() == ',') {
                ++pos_;
                continue;
            }
            if (peek() == '}') break;
            return error_here(syntax::expected_inline_separator);
        }
        ++pos_;
        // Sealing has to wait for the closing brace: in {a.b = 1, a.c = 2} the second pair still
        // extends a, which a sealed table would refuse.
        seal(table);
        table.span = Span{start, pos_};
        Value v(std::move(table));
        v.span = Span{start, pos_};
        return v;
    }

    TomlResult<Value> number_or_datetime() {
        std::size_t start = pos_;
        std::string_view rest = src_.substr(pos_);
        // Asked before numbers, because "1979-05-27" would otherwise be taken as a malformed
        // integer.
        if (detail::looks_like_datetime(rest)) {
            auto scan = detail::scan_datetime(rest);
            if (!scan) {
                std::size_t end = pos_;
                // Runs to the end of the word so that the marker covers the whole faulty
                // date-time, not just its first character.
                while (end < src_.size() && (is_bare_key_char(src_[end]) || src_[end] == ':' ||
                                             src_[end] == '.' || src_[end] == '+')) {
                    ++end;
                }
                return error_at(syntax::invalid_datetime, start, end);
            }
            pos_ += scan->length;
            Value v(scan->value);
            v.span = Span{start, pos_};
            return v;
        }
        std::size_t end = pos_;
        // Takes in letters and signs that may not belong to a number, so that "12abc" is refused
        // as one token instead of being read as 12 with something after it.
        while (end < src_.size() &&
               (is_bare_key_char(src_[end]) || src_[end] == '.' || src_[end] == '+')) {
            ++end;
        }
        std::string_view token = src_.substr(start, end - start);
        auto kind = classify_number(token);
        if (!kind) return error_at(kind.error(), start, end);
        pos_ = end;
        Value v;
        if (*kind == Kind::Integer) {
            // Stores the text without computing it. An integer too large for 128 bits therefore
            // parses, and shows up as none from Integer::convert().
            v = Value(Integer{std::string(token)});
        } else {
            auto number = detail::parse_float_text(token);
            // Floats are converted at once, so one beyond the range of a double is a parse error.
            if (!number) return error_at(syntax::float_overflow, start, end);
            v = Value(Float{std::string(token), *number});
        }
        v.span = Span{start, end};
        return v;
    }

    // ---- Strings -------------------------------------------------------

    // One character of string content that is neither a quote nor a
    // backslash: refuses control characters and invalid UTF-8.
    TomlResult<void> plain_char(std::string& out) {
        unsigned char c = static_cast<unsigned char>(src_[pos_]);
        if (is_control(c)) return error_at(syntax::control_in_string, pos_, pos_ + 1);
        const zuv_base::Utf8Char ch = zuv_base::decode_utf8(src_, pos_);
        if (!ch.valid) return error_at(syntax::invalid_utf8, pos_, pos_ + 1);
        out.append(src_.substr(pos_, ch.length));
        pos_ += ch.length;
        return {};
    }

    TomlResult<void> escape(std::string& out) {
        std::size_t start = pos_;
        ++pos_;  // backslash
        if (at_end()) return error_at(syntax::invalid_escape, start, pos_);
        char c = src_[pos_++];
        switch (c) {
            case 'b':
                out += '\b';
                return {};
            case 't':
                out += '\t';
                return {};
            case 'n':
                out += '\n';
                return {};
            case 'f':
                out += '\f';
                return {};
            case 'r':
                out += '\r';
                return {};
            case 'e':
                out += '\x1B';
                return {};
            case '"':
                out += '"';
                return {};
            case '\\':
                out += '\\';
                return {};
            case 'x':
            case 'u':
            case 'U': {
                // The digits name a code point, not a raw byte: \xE9 is stored as the two UTF-8
                // bytes of U+00E9. Eight hex digits fill the 32 bits of `code` exactly, so the sum
                // cannot overflow.
                std::size_t count = c == 'x' ? 2 : c == 'u' ? 4 : 8;
                char32_t code = 0;
                for (std::size_t k = 0; k < count; ++k) {
                    if (!has() || !is_digit(src_[pos_], 16)) {
                        // The span stops before the character that is no hex digit.
                        return error_at(syntax::invalid_escape, start, pos_);
                    }
                    char h = src_[pos_++];
                    // Setting bit 0x20 turns an upper-case letter into lower case: 'F' becomes
                    // 'f', which gives 15.
                    unsigned d = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
                    code = code * 16 + d;
                }
                // Surrogates and values above U+10FFFF are no characters and have no valid UTF-8
                // form.
                if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
                    return error_at(syntax::invalid_unicode, start, pos_);
                }
                zuv_base::append_utf8(out, code);
                return {};
            }
            default:
                // Steps back to just after the backslash so that the unknown character is decoded
                // whole and the span covers each of its bytes.
                pos_ = start + 1;
                return error_at(syntax::invalid_escape, start,
                                start + 1 + zuv_base::decode_utf8(src_, pos_).length);
        }
    }

    TomlResult<std::string> basic_string() {
        std::size_t start = pos_;
        ++pos_;
        std::string out;
        while (true) {
            // A line break ends the attempt, so a forgotten quote is reported on its own line.
            // Here a CR counts even without an LF.
            if (at_end() || peek() == '\n' || peek() == '\r') {
                return error_at(syntax::unterminated_string, start, pos_);
            }
            char c = src_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Both calls move pos_ forward when they succeed, which keeps the loop from standing
            // still.
            auto r = c == '\\' ? escape(out) : plain_char(out);
            if (!r) return Fault(std::move(r.error()));
        }
    }

    TomlResult<std::string> literal_string() {
        std::size_t start = pos_;
        ++pos_;
        std::string out;
        while (true) {
            if (at_end() || peek() == '\n' || peek() == '\r') {
                return error_at(syntax::unterminated_string, start, pos_);
            }
            if (src_[pos_] == '\'') {
                ++pos_;
                return out;
            }
            if (auto r = plain_char(out); !r) return Fault(std::move(r.error()));
        }
    }

    // The closing delimiter of a multi-line string: three quotes, of which up
    // to two more before them belong to the content. True when it closed.
    TomlResult<bool> closing_quotes(char quote, std::string& out) {
        std::size_t run = 0;
        while (peek(run) == quote) ++run;
        // One or two quotes are ordinary content and the string goes on.
        if (run < 3) {
            out.append(run, quote);
            pos_ += run;
            return false;
        }
        if (run > 5) return error_at(syntax::too_many_quotes, pos_, pos_ + run);
        // Four quotes in a row give one quote of content and the close, five give two. Six or more
        // cannot be split that way and were refused above.
        out.append(run - 3, quote);
        pos_ += run;
        return true;
    }

    TomlResult<std::string> multiline(char quote) {
        std::size_t start = pos_;
        pos_ += 3;
        // A line break right after the opening quotes is not content.
        pos_ += newline_ahead();
        std::string out;
        while (true) {
            // Marks the opening quotes, as the end of the text may be many lines away from where
            // the string began.
            if (at_end()) return error_at(syntax::unterminated_string, start, start + 3);
            char c = src_[pos_];
            if (c == quote) {
                auto closed = closing_quotes(quote, out);
                if (!closed) return Fault(std::move(closed.error()));
                if (*closed) return out;
                continue;
            }
            // CR LF is stored as LF, so the content does not depend on the line endings of the
            // document. This must precede plain_char(), which refuses both characters.
            if (std::size_t n = newline_ahead()) {
                out += '\n';
                pos_ += n;
                continue;
            }
            if (c == '\\' && quote == '"') {
                // A backslash that ends a line trims the break and the
                // blanks that follow it.
                std::size_t look = pos_ + 1;
                while (look < src_.size() && (src_[look] == ' ' || src_[look] == '\t')) ++look;
                std::size_t save = pos_;
                pos_ = look;
                if (newline_ahead()) {
                    // Goes on over any number of blank lines, up to the next character that is
                    // neither a blank nor part of a line break.
                    while (has() && (peek() == ' ' || peek() == '\t' || newline_ahead())) {
                        pos_ += newline_ahead() ? newline_ahead() : 1;
                    }
                    continue;
                }
                // No line break followed, so the backslash starts a normal escape. One followed by
                // a blank and then text is refused there.
                pos_ = save;
                if (auto r = escape(out); !r) return Fault(std::move(r.error()));
                continue;
            }
            if (auto r = plain_char(out); !r) return Fault(std::move(r.error()));
        }
    }

    TomlResult<std::string> multiline_basic_string() { return multiline('"'); }
    TomlResult<std::string> multiline_literal_string() { return multiline('\''); }

    // Not owned: the text has to outlive the Parser. The finished tree holds its own copies of
    // keys, strings and number texts.
    std::string_view src_;
    std::size_t pos_ = 0;
    std::size_t level_ = 0;  // depth of the table whose entries are being read
    Table root_;
    Table* current_ = nullptr;
    std::vector<std::string> current_path_;
};

}  // namespace

TomlResult<Table> parse(std::string_view text) {
    auto result = Parser(text).run();
    // Faults carry just a span while parsing; the text is copied in once, here, so that the error
    // can be displayed after the caller's text is gone.
    if (!result) result.error().source = std::make_shared<const std::string>(text);
    return result;
}

zuv_base::Result<Table> parse_document(std::string_view text) {
    return to_result(parse(text));
}

namespace detail {
// Applies the parser's own rules to a text on its own. A float too large for a double gives none,
// while an integer of whatever size is still reported as Integer, since its range is not examined.
std::optional<Kind> number_kind(std::string_view text) {
    auto kind = classify_number(text);
    if (!kind) return std::nullopt;
    if (*kind == Kind::Float && !parse_float_text(text)) return std::nullopt;
    return *kind;
}
}  // namespace detail

}  // namespace zuv_toml
