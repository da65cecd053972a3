/*
 * Writes release manifests and publisher keys as compact JSON, appended to a string the caller
 * passes in. The writers share that one string: `Object` puts an opening brace in it when made and
 * a closing brace when destroyed, and `key` returns the string so the next writer can add the
 * value. C++ scopes therefore decide the nesting, and an inner `Object` must end before its parent
 * gets another member. `receipt_writers` offers the two public writers as callbacks that return a
 * finished text.
 */
#include "zuv_circuit/release_json.hpp"

#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "zuv_json/writer.hpp"

namespace zuv_circuit {

namespace {

// One object being written: a comma before every member but the first.
class Object {
  public:
    explicit Object(std::string& out) : out_(out) { out_ += '{'; }
    ~Object() { out_ += '}'; }
    // A copy would add a second closing brace and keep its own idea of whether a comma is due.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Starts the member `key`; its value is written next.
    std::string& key(std::string_view key) {
        // Only separates members. The caller must write exactly one value after each key, or the
        // text is not valid JSON.
        if (!first_) out_ += ',';
        first_ = false;
        zuv_json::append_quoted(out_, key);
        out_ += ':';
        return out_;
    }
    void text(std::string_view k, std::string_view value) {
        // `key` runs first, as an argument, so the name and colon are in the string before the
        // value is appended.
        zuv_json::append_quoted(key(k), value);
    }
    void optional_text(std::string_view k, const std::optional<std::string>& value) {
        if (value) text(k, *value);
    }
    void integer(std::string_view k, std::uint64_t value) { key(k) += std::to_string(value); }
    void texts(std::string_view k, const std::vector<std::string>& list) {
        std::string& out = key(k);
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i) out += ',';
            zuv_json::append_quoted(out, list[i]);
        }
        out += ']';
    }
    void nonempty_texts(std::string_view k, const std::vector<std::string>& list) {
        if (!list.empty()) texts(k, list);
    }
    void text_map(std::string_view k, const std::map<std::string, std::string>& map) {
        // Opened right after the key and closed when the function returns. The map iterates in
        // sorted key order, so equal maps give equal text.
        Object inner(key(k));
        for (const auto& [name, value] : map) inner.text(name, value);
    }
    // Shortest decimal that reads back the same; null when not finite.
    void number(std::string_view k, double value) {
        key(k) += std::isfinite(value) ? zuv_json::format_f64(value) : "null";
    }

    std::string& out() { return out_; }

  private:
    std::string& out_;
    // Kept per object, so a nested object starts without a comma whatever its parent has already
    // written.
    bool first_ = true;
};

// The ConfigField members, into an object already open (its own, or a
// NamedField's after `key`).
void config_members(Object& o, const ConfigField& f) {
    o.text("type", f.type);
    // These tests ask whether a value is present, not what it is, so a minimum of 0 is still
    // written. An empty label or option list and a false `secret` are left out, while type and
    // description are written even when empty.
    if (f.default_) write_json(*f.default_, o.key("default"));
    if (!f.label.empty()) o.text("label", f.label);
    o.text("description", f.description);
    o.nonempty_texts("options", f.options);
    if (f.min) o.number("min", *f.min);
    if (f.max) o.number("max", *f.max);
    if (f.secret) o.key("secret") += "true";
}

void write_info(const Info& info, std::string& out) {
    Object o(out);
    o.text("id", info.id);
    o.text("name", info.name);
    o.text("publisher", info.publisher);
    o.text("description", info.description);
    o.nonempty_texts("tags", info.tags);
    o.text("version", info.version);
    o.text("channel", info.channel);
    o.text("license", info.license);
    o.text("zuv", info.zuv);
    // Platforms and architectures are written even when empty, as [], while empty tags and
    // permissions are left out.
    o.texts("platforms", info.platforms);
    o.texts("architectures", info.architectures);
    o.nonempty_texts("permissions", info.permissions);
    o.optional_text("documentation", info.documentation);
    o.optional_text("repository", info.repository);
    o.optional_text("homepage", info.homepage);
    o.optional_text("icon", info.icon);
    o.optional_text("release_notes", info.release_notes);
    o.optional_text("dashboard", info.dashboard);
}

void write_entry(const Entry& entry, std::string& out) {
    Object o(out);
    o.nonempty_texts("runtime", entry.runtime);
    o.nonempty_texts("server", entry.server);
    o.nonempty_texts("editor", entry.editor);
    // With nothing to list, the entry is still written, as {}.
    if (!entry.native.empty()) o.text_map("native", entry.native);
}

void write_component(const ComponentDef& c, std::string& out) {
    Object o(out);
    o.text("id", c.id);
    o.text("name", c.name);
    o.text("description", c.description);
    // Refers to the same shared string as `o`, so text added through either lands in order.
    std::string& list = o.key("fields");
    list += '[';
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
        if (i) list += ',';
        // Lives for one pass of the loop, so its closing brace comes before the next comma or the
        // closing bracket.
        Object field(list);
        field.text("key", c.fields[i].key);
        config_members(field, c.fields[i].field);
    }
    list += ']';
}

void write_preset(const Preset& p, std::string& out) {
    Object o(out);
    o.text("id", p.id);
    o.text("name", p.name);
    // Destroyed before `o`, since locals go in reverse order, so the braces close from the inside
    // out.
    Object values(o.key("values"));
    for (const auto& [key, value] : p.values) write_json(value, values.key(key));
}

// Writes an array under `key`, passing each item to `write`, which must append exactly one JSON
// value. Two components come out as "component":[{...},{...}].
template <typename T, typename Write>
void list(Object& o, std::string_view key, const std::vector<T>& items, Write write) {
    std::string& out = o.key(key);
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        write(items[i], out);
    }
    out += ']';
}

void write_manifest(const Manifest& m, std::string& out) {
    Object o(out);
    o.integer("schema", m.schema);
    write_info(m.circuit, o.key("circuit"));
    if (!m.dependencies.empty()) o.text_map("dependencies", m.dependencies);
    write_entry(m.entry, o.key("entry"));
    // The block is needed for the output: `config` must close here, or the later "component" and
    // "presets" would be written before its closing brace, inside the config object.
    if (!m.config.empty()) {
        Object config(o.key("config"));
        for (const auto& [key, field] : m.config) {
            // Each field's object closes at the end of its pass, before `config` gets the next
            // key.
            Object f(config.key(key));
            config_members(f, field);
        }
    }
    if (!m.component.empty()) list(o, "component", m.component, write_component);
    if (!m.presets.empty()) list(o, "presets", m.presets, write_preset);
}

void write_package(const PackageInfo& p, std::string& out) {
    Object o(out);
    o.text("file", p.file);
    o.text("sha256", p.sha256);
    o.integer("size", p.size);
    o.optional_text("signature", p.signature);
    o.optional_text("key_id", p.key_id);
}

}  // namespace

void write_json(const ReleaseManifest& release, std::string& out) {
    // Appends without clearing `out`, so the same function can write a release inside a larger
    // document.
    Object o(out);
    write_manifest(release.manifest, o.key("manifest"));
    write_package(release.package, o.key("package"));
    o.optional_text("notes", release.notes);
}

void write_json(const PublisherKey& key, std::string& out) {
    Object o(out);
    o.text("key_id", key.key_id);
    o.text("public_key", key.public_key);
}

ReceiptWriters receipt_writers() {
    // Each callback starts from an empty string and returns one complete object. Neither has a
    // failure path of its own; the result type only fits the callback's signature.
    return ReceiptWriters{
        .release = [](const ReleaseManifest& release) -> zuv_base::Result<std::string> {
            std::string out;
            write_json(release, out);
            return out;
        },
        .key = [](const PublisherKey& key) -> zuv_base::Result<std::string> {
            std::string out;
            write_json(key, out);
            return out;
        }};
}

}  // namespace zuv_circuit
