// What downloaded packages bring: a Hook's "hook.toml" and settings schema,
// a Circuit's "circuit.toml", a project's "circuits.lock", and the lines a
// Hook program prints while it runs. The first byte picks the reader, the
// rest is the text.
// - The TOML readers give a record or one error whose span lies inside the
//   text; a Hook manifest that reads is checked against its rules, and a
//   lock finds every entry it holds.
// - A settings schema is validated too: taken exactly when it reads and
//   every section and field has an id, as the reader gave it; a text that
//   does not read is refused as "config schema: " and the reader's error.
//   A refusal's first line is a sentence.
// - A printed line always gives an event.
// - Redaction: the text's first two lines are the job's secrets, the third
//   the printed line; no secret of 4 bytes or more (without a `*`, which
//   the replacement itself is made of) is left in what is shown.

#include <algorithm>
#include <string>
#include <vector>

#include "check.hpp"
#include "zuv_circuit/lock.hpp"
#include "zuv_circuit/manifest.hpp"
#include "zuv_hook/config.hpp"
#include "zuv_hook/protocol.hpp"
#include "zuv_hook/schema.hpp"

namespace {

template <typename T>
bool read(const zuv_toml::TomlResult<T>& result, std::string_view text) {
    if (result) return true;
    const zuv_toml::TomlError& error = result.error();
    ZUV_FUZZ_CHECK(!error.message.empty());
    if (error.span) {
        ZUV_FUZZ_CHECK(error.span->begin <= error.span->end && error.span->end <= text.size(),
                       "{}..{} of {}", error.span->begin, error.span->end, text.size());
    }
    (void)error.text();
    return false;
}

void check_schema(std::string_view text) {
    const auto parsed = zuv_hook::ConfigSchema::parse_toml(text);
    read(parsed, text);
    const auto validated = zuv_hook::ConfigSchema::validate(text);
    if (!validated) {
        const std::string refusal = validated.error().text();
        const std::string_view first_line = std::string_view(refusal).substr(0, refusal.find('\n'));
        ZUV_FUZZ_CHECK(zuv_fuzz::is_sentence(first_line), "{}", zuv_fuzz::quoted(refusal));
        if (!parsed) {
            ZUV_FUZZ_CHECK(refusal == "config schema: " + parsed.error().text(), "{}",
                           zuv_fuzz::quoted(refusal));
            return;
        }
    }
    ZUV_FUZZ_CHECK(parsed.has_value());
    const bool ids = std::ranges::all_of(parsed->section, [](const zuv_hook::Section& section) {
        return !section.id.empty() &&
               std::ranges::none_of(section.field, [](const auto& f) { return f.id.empty(); });
    });
    ZUV_FUZZ_CHECK(validated.has_value() == ids, "{}", zuv_fuzz::quoted(text));
    if (!validated) return;
    ZUV_FUZZ_CHECK(validated->section.size() == parsed->section.size());
    for (std::size_t i = 0; i < parsed->section.size(); ++i) {
        const auto& a = validated->section[i];
        const auto& b = parsed->section[i];
        ZUV_FUZZ_CHECK(a.id == b.id && a.title == b.title && a.field.size() == b.field.size());
        for (std::size_t f = 0; f < a.field.size(); ++f)
            ZUV_FUZZ_CHECK(a.field[f].id == b.field[f].id && a.field[f].type == b.field[f].type);
    }
}

void check_redaction(std::string_view text) {
    std::vector<std::string> secrets;
    while (secrets.size() < 2) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return;
        secrets.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    const std::string shown = zuv_hook::redact_secrets(text, secrets);
    for (const std::string& secret : secrets) {
        if (secret.size() < 4 || secret.find('*') != std::string::npos) continue;
        ZUV_FUZZ_CHECK(shown.find(secret) == std::string::npos, "{:?} shows {:?}", shown, secret);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text = zuv_fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 6) {
        case 0: {
            auto manifest = zuv_hook::HookManifest::parse_toml(text);
            if (read(manifest, text)) (void)manifest->validate();
            break;
        }
        case 1:
            check_schema(text);
            break;
        case 2:
            read(zuv_circuit::parse_manifest_text(text), text);
            break;
        case 3: {
            auto lock = zuv_circuit::Lock::parse_toml(text);
            if (!read(lock, text)) break;
            for (const auto& entry : lock->circuit)
                ZUV_FUZZ_CHECK(lock->find_entry(entry.id) != nullptr, "{}", entry.id);
            break;
        }
        case 4:
            (void)zuv_hook::parse_event_line(text);
            break;
        default:
            check_redaction(text);
            break;
    }
    return 0;
}
