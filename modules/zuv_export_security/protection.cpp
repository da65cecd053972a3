/*
 * Converts between protection modes and text, and words the errors of opening a sealed game. What
 * word() returns can be given back to parse() and yields the same mode; the label from shown() is
 * for display and for the wrong-mode message.
 */
#include "zuv_export_security/protection.hpp"

#include <fmt/format.h>

#include "zuv_base/utf8.hpp"
#include "zuv_resource/text.hpp"

namespace zuv_export_security {

// " Signed+Encrypted " is trimmed and lowered, and gives Encrypted. Blanks inside the text do
// count, so the label "Signed + Encrypted" gives nothing, and neither does an empty text fall back
// to Standard.
std::optional<Protection> Protection::parse(std::string_view text) {
    std::string word = zuv_resource::ascii_lower(zuv_base::trim(text));
    if (word == "none" || word == "plain" || word == "standard") return Standard;
    if (word == "signed") return Signed;
    if (word == "encrypted" || word == "signed+encrypted" || word == "signed-encrypted")
        return Encrypted;
    return std::nullopt;
}

std::string_view Protection::shown() const {
    switch (mode) {
        case Signed:
            return "Signed";
        case Encrypted:
            return "Signed + Encrypted";
        case Standard:
            break;
    }
    // Also reached by a mode value outside the enumerators.
    return "Standard";
}

std::string_view Protection::word() const {
    switch (mode) {
        case Signed:
            return "signed";
        case Encrypted:
            return "encrypted";
        case Standard:
            break;
    }
    return "standard";
}

std::string SealError::message() const {
    switch (kind) {
        case Kind::Missing:
            return fmt::format("the game data ({}) is missing", kSealedGameFileName);
        case Kind::NotSealed:
            return "the game data isn't a signed Zuv pack";
        case Kind::UnsupportedVersion:
            return fmt::format(
                "the game data uses protection version {}, which this player doesn't know",
                version);
        // The only message that uses both modes, so they mean nothing for the other kinds.
        case Kind::WrongMode:
            return fmt::format("the game data is {} but this game requires {}", found.shown(),
                               expected.shown());
        case Kind::WrongPublisher:
            return "the game data was signed by a different publisher";
        case Kind::BadSignature:
            return "the game data's signature is invalid (the files were changed)";
        case Kind::Damaged:
            return "the game data is damaged";
        case Kind::CannotDecrypt:
            return "the game data can't be decrypted";
    }
    // A kind outside the enumerators reads as damage.
    return "the game data is damaged";
}

}  // namespace zuv_export_security
