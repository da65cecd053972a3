#pragma once
// The protection modes of an exported game, and the errors of opening a
// sealed one. A mode is one byte wherever it is stored.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_export_security {

struct Protection {
    enum Mode : std::uint8_t {
        Standard = 0,   // the project's files beside the player; no seal
        Signed = 1,     // a sealed game file whose pack is readable
        Encrypted = 2,  // a sealed game file whose pack is encrypted
    };
    Mode mode = Standard;

    constexpr Protection() = default;
    constexpr Protection(Mode mode) : mode(mode) {}

    // The mode a stored byte stands for: 1 and 2 as themselves, any other
    // byte Standard (the reading rule of the trust slot).
    static constexpr Protection from_byte(std::uint8_t byte) {
        return byte == Signed ? Signed : byte == Encrypted ? Encrypted : Standard;
    }

    // A user's word: "none", "plain", "standard", "signed", "encrypted",
    // "signed+encrypted", "signed-encrypted"; blanks around it and the case
    // of ASCII letters do not count. Nothing for any other text.
    static std::optional<Protection> parse(std::string_view text);

    std::uint8_t byte() const { return mode; }
    // "Standard", "Signed", "Signed + Encrypted".
    std::string_view shown() const;
    // "standard", "signed", "encrypted": what `zuv-player --protection` prints.
    std::string_view word() const;

    bool operator==(const Protection&) const = default;
};

// Why a sealed game cannot be opened. `message()` is the text users see.
struct SealError {
    enum class Kind : std::uint8_t {
        Missing,
        NotSealed,
        UnsupportedVersion,
        WrongMode,
        WrongPublisher,
        BadSignature,
        Damaged,
        CannotDecrypt,
    };
    Kind kind = Kind::Damaged;
    std::uint16_t version = 0;  // UnsupportedVersion: the version read
    Protection expected;        // WrongMode: the slot's mode
    Protection found;           // WrongMode: the file's mode

    static SealError of(Kind kind) { return SealError{kind, 0, {}, {}}; }
    static SealError unsupported_version(std::uint16_t version) {
        return SealError{Kind::UnsupportedVersion, version, {}, {}};
    }
    static SealError wrong_mode(Protection expected, Protection found) {
        return SealError{Kind::WrongMode, 0, expected, found};
    }

    std::string message() const;
    bool operator==(const SealError&) const = default;
};

// The file name of the sealed game file.
inline constexpr std::string_view kSealedGameFileName = "game.zuvseal";

}  // namespace zuv_export_security
