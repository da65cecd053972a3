/*
 * Turns a value tree into TOML text by a depth-first walk that appends to one string. The root's
 * plain lines come first, then `children` and `section` call each other down the nested tables,
 * while `inline_value` recurses by itself through whatever stays on a key's line. The helpers that
 * can meet bad data return false, which is passed straight up, and the public entry points turn it
 * into an error, so partly written text never reaches the caller.
 */
#include "zuv_toml/writer.hpp"

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_toml/parser.hpp"

namespace zuv_toml {
namespace {

bool bare(std::string_view key) {
    // An empty key has to be written as `""`, since nothing at all would stand before the equals
    // sign.
    if (key.empty()) return false;
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// An array written as [[header]] sections: not empty, and all its elements
// tables that are not inline.
bool array_of_sections(const Value& value) {
    const Array* array = value.array_if();
    // An empty array has no element to carry a header, so as sections it would vanish from the
    // output; it is written as `[]` on its key's line instead.
    if (!array || array->empty()) return false;
    for (const Value& item : array->items) {
        const Table* table = item.table_if();
        if (!table || table->form == Table::Form::Inline) return false;
    }
    return true;
}

// Implicit and dotted tables count here too, so a table read from a dotted key comes out under a
// header.
bool section_table(const Value& value) {
    const Table* table = value.table_if();
    return table && table->form != Table::Form::Inline;
}

// An entry rendered on its own line inside its table's section.
bool plain_entry(const Value& value) {
    return !section_table(value) && !array_of_sections(value);
}

// Holds the text of one document. `document` moves `out_` away at its end, so a writer serves a
// single call.
class Writer {
  public:
    zuv_base::Result<std::string> document(const Table& root) {
        // These lines must precede every header, because TOML assigns a line after a header to
        // that header's table.
        for (const Entry& entry : root.entries()) {
            if (plain_entry(entry.value)) {
                if (!line(entry)) return fail();
            }
        }
        std::string path;
        if (!children(root, path)) return fail();
        return std::move(out_);
    }

    // Appends to `out` and may leave a partial value there when it returns false, so the caller
    // must drop the text. A table is written in braces here whatever its form, and an array's
    // multiline hint has no effect at this level.
    bool inline_value(const Value& value, std::string& out) {
        switch (value.kind()) {
            case Kind::String: {
                const std::string& text = *value.string_if();
                if (!zuv_base::is_valid_utf8(text)) return false;
                out += format_string(text);
                return true;
            }
            // Numbers are written as they are held, once checked to be TOML.
            case Kind::Integer: {
                const std::string& text = value.integer_if()->text;
                // The held text is free-form, so it must also read as the kind it is stored under;
                // otherwise the value would change its type when read back.
                if (detail::number_kind(text) != Kind::Integer) return false;
                out += text;
                return true;
            }
            case Kind::Float: {
                const std::string& text = value.float_if()->text;
                if (detail::number_kind(text) != Kind::Float) return false;
                out += text;
                return true;
            }
            case Kind::Boolean:
                out += *value.bool_if() ? "true" : "false";
                return true;
            case Kind::Datetime: {
                const Datetime& datetime = *value.datetime_if();
                if (!datetime.valid()) return false;
                out += datetime.to_string();
                return true;
            }
            case Kind::Array: {
                out += '[';
                bool first = true;
                for (const Value& item : value.array_if()->items) {
                    if (!first) out += ", ";
                    first = false;
                    if (!inline_value(item, out)) return false;
                }
                out += ']';
                return true;
            }
            case Kind::Table: {
                const Table& table = *value.table_if();
                if (table.empty()) {
                    out += "{}";
                    return true;
                }
                out += "{ ";
                bool first = true;
                for (const Entry& entry : table.entries()) {
                    if (!first) out += ", ";
                    first = false;
                    if (!key(entry.key.text, out)) return false;
                    out += " = ";
                    if (!inline_value(entry.value, out)) return false;
                }
                out += " }";
                return true;
            }
        }
        return false;
    }

  private:
    static std::unexpected<zuv_base::Error> fail() {
        return std::unexpected(zuv_base::Error(std::string(write_failure)));
    }

    bool key(std::string_view text, std::string& out) {
        // Checked here because `format_key` copies bytes of 0x80 and above through without
        // validating them.
        if (!zuv_base::is_valid_utf8(text)) return false;
        out += format_key(text);
        return true;
    }

    bool line(const Entry& entry) {
        if (!key(entry.key.text, out_)) return false;
        out_ += " = ";
        const Array* array = entry.value.array_if();
        // Only the outermost array of an entry is spread over lines; arrays nested in it stay on
        // one line. The comma after the last element is allowed in TOML arrays, so no element
        // needs special treatment.
        if (array && array->multiline && !array->empty()) {
            out_ += "[\n";
            for (const Value& item : array->items) {
                out_ += "    ";
                if (!inline_value(item, out_)) return false;
                out_ += ",\n";
            }
            out_ += "]\n";
            return true;
        }
        if (!inline_value(entry.value, out_)) return false;
        out_ += '\n';
        return true;
    }

    void begin_section(std::string_view open, const std::string& path, std::string_view close) {
        if (!out_.empty()) out_ += '\n';
        out_ += open;
        out_ += path;
        out_ += close;
        out_ += '\n';
    }

    // `path` is already formatted and only the new key is quoted when needed: path `a` with key
    // `b.c` gives `a."b.c"`, which keeps the dot from reading as a separator.
    static std::string join(const std::string& path, std::string_view key) {
        return path.empty() ? format_key(key) : path + "." + format_key(key);
    }

    // The plain lines of `table`, under its header when it needs one.
    bool section(const Table& table, const std::string& path, bool array_element) {
        bool has_plain = false;
        for (const Entry& entry : table.entries()) has_plain |= plain_entry(entry.value);
        // Each element needs its own header even without plain entries, as the header is what
        // creates the element. For an ordinary table the header can go when only sections follow:
        // `a` holding just table `b` yields `[a.b]`, which implies `a`. An empty table keeps its
        // header, or it would be lost.
        if (array_element) {
            begin_section("[[", path, "]]");
        } else if (has_plain || table.empty()) {
            begin_section("[", path, "]");
        }
        // Plain lines come out before any nested section, even if the table holds them later, so
        // that they stay under this header.
        for (const Entry& entry : table.entries()) {
            if (plain_entry(entry.value) && !line(entry)) return false;
        }
        return children(table, path);
    }

    // The sections of the tables and arrays of tables inside `table`.
    bool children(const Table& table, const std::string& path) {
        for (const Entry& entry : table.entries()) {
            // `join` doesn't validate, so the key is tested before it can enter a header path.
            if (!zuv_base::is_valid_utf8(entry.key.text)) return false;
            if (section_table(entry.value)) {
                if (!section(*entry.value.table_if(), join(path, entry.key.text), false)) {
                    return false;
                }
            } else if (array_of_sections(entry.value)) {
                // The elements share one path, so two of them under `a` give two `[[a]]` headers;
                // sections nested in an element follow it directly and thus belong to it.
                std::string inner = join(path, entry.key.text);
                for (const Value& item : entry.value.array_if()->items) {
                    if (!section(*item.table_if(), inner, true)) return false;
                }
            }
        }
        return true;
    }

    std::string out_;
};

}  // namespace

zuv_base::Result<std::string> write_document(const Table& root) {
    return Writer().document(root);
}

// Builds in a local string, leaving the writer's own buffer unused.
zuv_base::Result<std::string> write_value(const Value& value) {
    std::string out;
    if (!Writer().inline_value(value, out)) {
        return std::unexpected(zuv_base::Error(std::string(write_failure)));
    }
    return out;
}

std::string format_key(std::string_view key) {
    return bare(key) ? std::string(key) : format_string(key);
}

// Does not check for UTF-8; callers that need valid output test the text first.
std::string format_string(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        // Unsigned, so that bytes of 0x80 and above don't turn negative where char is signed and
        // pass the `< 0x20` test. They reach the plain append, keeping multi-byte characters
        // whole.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += fmt::format("\\u{:04X}", c);
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace zuv_toml
