/*
 * Reads a settings schema from TOML text and checks a table of entered values against it. The
 * tagged description functions tell the TOML reader which key fills which member, and each builds
 * its table once, on first use. Parsing a schema and refusing missing ids come first; the value
 * check then walks sections and fields in schema order and looks each value up by its
 * "section.field" key. One checker object per field appends to a single shared problem list, so
 * problems come out in schema order and a field may add several.
 */
#include "zuv_hook/config.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_hook/text.hpp"

namespace zuv_hook {

using zuv_toml::Record;
using zuv_toml::Tag;
using zuv_toml::Unknown;

const zuv_toml::Enum<FieldType>& toml_enum(Tag<FieldType>) {
    static const zuv_toml::Enum<FieldType> names("FieldType", [] {
        std::vector<std::pair<std::string, FieldType>> values;
        // The position of a text is cast straight to the enum value, so field_type_texts must keep
        // the order of FieldType: "multi-choice" at index 5 becomes MultiChoice. A kind added to
        // one and not at the same place in the other would shift the meaning of the rest.
        for (std::size_t i = 0; i < field_type_texts.size(); ++i) {
            values.emplace_back(field_type_texts[i], static_cast<FieldType>(i));
        }
        return values;
    }());
    return names;
}

const Record<FieldOption>& toml_record(Tag<FieldOption>) {
    static const auto record = Record<FieldOption>("FieldOption", Unknown::Ignore)
                                   .field("value", &FieldOption::value)
                                   .field("label", &FieldOption::label);
    return record;
}

const Record<Field>& toml_record(Tag<Field>) {
    // Each key has its member's name, save "default": that word is reserved in C++, so its member
    // is default_.
    static const auto record = Record<Field>("Field", Unknown::Ignore)
                                   .field("id", &Field::id)
                                   .field("label", &Field::label)
                                   .field("type", &Field::type)
                                   .field("help", &Field::help)
                                   .field("placeholder", &Field::placeholder)
                                   .field("required", &Field::required)
                                   .field("format", &Field::format)
                                   .field("min", &Field::min)
                                   .field("max", &Field::max)
                                   .field("max_length", &Field::max_length)
                                   .field("options", &Field::options)
                                   .field("default", &Field::default_)
                                   .field("default_from", &Field::default_from)
                                   .field("fulfilment", &Field::fulfilment)
                                   .field("url", &Field::url)
                                   .field("visible_if", &Field::visible_if);
    return record;
}

const Record<Section>& toml_record(Tag<Section>) {
    static const auto record = Record<Section>("Section", Unknown::Ignore)
                                   .field("id", &Section::id)
                                   .field("title", &Section::title)
                                   .field("description", &Section::description)
                                   .field("field", &Section::field);
    return record;
}

const Record<ConfigSchema>& toml_record(Tag<ConfigSchema>) {
    static const auto record = Record<ConfigSchema>("ConfigSchema", Unknown::Ignore)
                                   .field("section", &ConfigSchema::section);
    return record;
}

zuv_toml::TomlResult<ConfigSchema> ConfigSchema::parse_toml(std::string_view text) {
    return zuv_toml::read_text<ConfigSchema>(text);
}

// Parses first, then looks for empty ids, since setting keys are built from them. The error is
// built from the reader's own text when parsing fails. A section with an id and no fields passes,
// because none_of holds for an empty list.
zuv_base::Result<ConfigSchema> ConfigSchema::validate(std::string_view text) {
    auto schema = parse_toml(text);
    if (!schema) return zuv_base::fail("config schema: {}", schema.error().text());
    for (const Section& section : schema->section) {
        bool ids = !section.id.empty() && std::none_of(section.field.begin(), section.field.end(),
                                                       [](const Field& f) { return f.id.empty(); });
        if (!ids) return zuv_base::fail("config schema: every section and field needs an id");
    }
    return std::move(*schema);
}

namespace {

// The value a setting key (or a `visible_if`) names: split at the first
// ".", a table entry of the values, then an entry of that table.
const zuv_toml::Value* resolve(const zuv_toml::Table& values, std::string_view key) {
    // Only the first dot splits, so "server.port.udp" looks for the entry "port.udp" in the table
    // "server". A key without a dot names no section and gives null, as does a section that is
    // absent or not a table.
    std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const zuv_toml::Value* section = values.find(key.substr(0, dot));
    if (!section || !section->is_table()) return nullptr;
    return section->table_if()->find(key.substr(dot + 1));
}

// Blank text and an empty array count as not entered, the same as an absent value. A false or a 0
// is an entered value, so a required boolean set to false is not missing.
bool is_missing(const zuv_toml::Value* value) {
    if (!value) return true;
    if (const std::string* text = value->string_if()) return zuv_base::trim(*text).empty();
    if (const zuv_toml::Array* array = value->array_if()) return array->empty();
    return false;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Absolute by the Windows rules: a prefix and a root, "/" and "\" both
// separators. "C:\x", "\\server\share", "\\?\x", "\\.\x".
bool is_windows_absolute(std::string_view p) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (p.size() >= 3 && letter(p[0]) && p[1] == ':' && is_separator(p[2])) return true;
    if (p.size() < 2 || !is_separator(p[0]) || !is_separator(p[1])) return false;
    // These two prefixes are absolute by themselves, so they are accepted before the server and
    // share test below.
    if (p.size() >= 4 && (p[2] == '?' || p[2] == '.') && is_separator(p[3])) return true;
    // Both names must be non-empty. For "\\server\share" the rest is "server\share", the separator
    // is found at 6 and the share is "share"; "\\server" has no separator after the name and gives
    // false.
    std::string_view rest = p.substr(2);
    std::size_t end_of_server = rest.find_first_of("/\\");
    if (end_of_server == 0 || end_of_server == std::string_view::npos) return false;
    std::string_view share = rest.substr(end_of_server + 1);
    return !share.empty() && !is_separator(share.front());
}

// Judges the text alone. Two dots in a row are refused wherever they stand, so "notes..txt" fails
// as "../notes.txt" does.
bool is_inside_project(std::string_view path) {
    if (path.find("..") != std::string_view::npos) return false;
    // Tested on every platform, so "C:\x" is refused on a POSIX system too.
    if (is_windows_absolute(path)) return false;
#ifndef _WIN32
    // On a POSIX system a text beginning with "/" leaves the project too.
    if (path.starts_with('/')) return false;
#endif
    return true;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// A format other than the two named here, the empty one included, accepts any text. Bytes outside
// ASCII fail both rules.
bool follows_format(std::string_view text, std::string_view format) {
    if (format == "id") {
        return std::all_of(text.begin(), text.end(), [](char c) {
            return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                   c == '-' || c == '.' || c == '_';
        });
    }
    if (format == "digits") {
        // At most ten digits: "1234567890" passes and one digit more fails.
        return text.size() <= 10 && std::all_of(text.begin(), text.end(), is_ascii_digit);
    }
    return true;
}

// Compares with the stored value of each option, not its label, and without trimming. A value that
// is not text matches no option.
bool is_option(const Field& field, const zuv_toml::Value& value) {
    const std::string* text = value.string_if();
    return text && std::any_of(field.options.begin(), field.options.end(),
                               [&](const FieldOption& o) { return o.value == *text; });
}

// Accepts a TOML float or integer. An integer that convert() gives no number for yields nothing,
// which run() reports as the wrong kind, not as out of range.
std::optional<double> number_of(const zuv_toml::Value& value) {
    if (const zuv_toml::Float* f = value.float_if()) return f->value;
    if (const zuv_toml::Integer* i = value.integer_if()) {
        if (auto n = i->convert()) return n->to_f64();
    }
    return std::nullopt;
}

// Checks one value against one field and appends what it finds. It keeps references to the field
// and to the problem list, so both must outlive it; the key is its own copy because it outlasts
// the caller's string.
class FieldCheck {
  public:
    FieldCheck(const Field& field, std::string key, std::vector<SettingProblem>& out)
        : field_(field), key_(std::move(key)), out_(out) {}

    // Expects a value that is_missing() has already let through, so blank text and empty arrays do
    // not reach the cases below. Each case tests the kind before it reads the value.
    void run(const zuv_toml::Value& value) {
        switch (field_.type) {
            case FieldType::Text:
            case FieldType::Multiline:
            case FieldType::Path:
                if (!value.is_string()) return wrong_kind();
                return text_checks(*value.string_if());
            case FieldType::Number: {
                auto number = number_of(value);
                if (!number) return wrong_kind();
                // Both bounds are inclusive and an absent one sets no limit: with min 1 and max
                // 10, the value 10 passes and 10.5 is reported.
                if ((field_.min && *number < *field_.min) ||
                    (field_.max && *number > *field_.max)) {
                    add("{} is out of range.");
                }
                return;
            }
            case FieldType::Bool:
                if (!value.is_bool()) wrong_kind();
                return;
            case FieldType::Choice:
                if (!value.is_string()) return wrong_kind();
                if (!is_option(field_, value)) add("{} has an unknown choice.");
                return;
            case FieldType::MultiChoice: {
                const zuv_toml::Array* array = value.array_if();
                if (!array) return wrong_kind();
                // One problem is added however many entries are unknown.
                if (!std::all_of(array->items.begin(), array->items.end(),
                                 [&](const zuv_toml::Value& v) { return is_option(field_, v); })) {
                    add("{} has an unknown choice.");
                }
                return;
            }
            case FieldType::List:
                // A list may be entered as one text, which gets the text rules, or as an array,
                // which is checked only for its kind.
                if (const std::string* text = value.string_if()) return text_checks(*text);
                if (!value.is_array()) wrong_kind();
                return;
        }
    }

    void missing() {
        out_.push_back(SettingProblem{key_, fmt::format("{} is required.", field_.label),
                                      CheckStatus::Missing});
    }

  private:
    // The rules are independent, so one text can add up to three problems: length, format and
    // path. They see the trimmed text, so spaces around it neither count toward the length nor
    // break the format.
    void text_checks(std::string_view raw) {
        std::string_view text = zuv_base::trim(raw);
        // Length is counted in code points, not bytes: "é" counts as one even when UTF-8 stores it
        // as two bytes.
        if (field_.max_length && code_point_count(text) > *field_.max_length) {
            out_.push_back(SettingProblem{
                key_,
                fmt::format("{} is longer than {} characters.", field_.label, *field_.max_length),
                CheckStatus::NeedsAttention});
        }
        if (!follows_format(text, field_.format)) add("{} isn't in the right format.");
        if (field_.type == FieldType::Path && !is_inside_project(text)) {
            add("{} must be a path inside the project.");
        }
    }

    void wrong_kind() { add("{} has the wrong kind of value."); }

    // The message must hold one placeholder, which takes the field's label; the format string type
    // lets the compiler check that.
    void add(fmt::format_string<const std::string&> message) {
        out_.push_back(
            SettingProblem{key_, fmt::format(message, field_.label), CheckStatus::NeedsAttention});
    }

    const Field& field_;
    std::string key_;
    std::vector<SettingProblem>& out_;
};

}  // namespace

std::vector<SettingProblem> HookConfig::validate_values(const ConfigSchema& schema,
                                                        const zuv_toml::Table& values) {
    std::vector<SettingProblem> problems;
    for (const Section& section : schema.section) {
        for (const Field& field : section.field) {
            // A field is skipped entirely, even a required one, unless the setting it depends on
            // is present, is a boolean and is true. The kind is tested before bool_if() is
            // dereferenced.
            if (!field.visible_if.empty()) {
                const zuv_toml::Value* shown = resolve(values, field.visible_if);
                if (!shown || !shown->is_bool() || !*shown->bool_if()) continue;
            }
            std::string key = fmt::format("{}.{}", section.id, field.id);
            const zuv_toml::Value* value = resolve(values, key);
            // The key can be moved away here because the lookup is done: the value found points
            // into the values table, not into the key.
            FieldCheck check(field, std::move(key), problems);
            if (is_missing(value)) {
                // An optional setting left empty adds no problem and gets no further checks.
                if (field.required) check.missing();
                continue;
            }
            check.run(*value);
        }
    }
    return problems;
}

}  // namespace zuv_hook

// Reads a Fulfilment by finding its text in fulfilment_texts and casting the index, so that array
// must keep the order of the enum. A failure is passed on as the fault toml_variant gave.
zuv_toml::TomlResult<zuv_hook::Fulfilment> zuv_toml::Read<zuv_hook::Fulfilment>::read(
    const Value& value) {
    auto index = zuv_hook::toml_variant(value, zuv_hook::fulfilment_texts);
    if (!index) return Fault(std::move(index.error()));
    return static_cast<zuv_hook::Fulfilment>(*index);
}
