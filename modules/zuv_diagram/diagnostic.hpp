#pragma once
// One finding about a Diagram: made by validation, and by the runtime when a
// Diagram file cannot be loaded. An error keeps the Diagram from running; a
// warning does not.

#include <cstdint>
#include <optional>
#include <string>

namespace zuv_diagram {

enum class Severity : std::uint8_t { Error, Warning };

struct Diagnostic {
    std::optional<std::uint32_t> node;
    std::optional<std::string> pin;
    Severity severity = Severity::Error;
    std::string message;
    bool output = false;  // `pin` is one of the node's outputs

    // An error about one pin of a node.
    static Diagnostic pin_error(std::uint32_t node, std::string pin, std::string message) {
        return {node, std::move(pin), Severity::Error, std::move(message)};
    }
    static Diagnostic node_error(std::uint32_t node, std::string message) {
        return {node, std::nullopt, Severity::Error, std::move(message)};
    }
    static Diagnostic pin_warning(std::uint32_t node, std::string pin, std::string message) {
        return {node, std::move(pin), Severity::Warning, std::move(message)};
    }
    static Diagnostic output_error(std::uint32_t node, std::string pin, std::string message) {
        return {node, std::move(pin), Severity::Error, std::move(message), true};
    }
    // An error about the whole file (it could not be read).
    static Diagnostic file_error(std::string message) {
        return {std::nullopt, std::nullopt, Severity::Error, std::move(message)};
    }

    bool is_error() const { return severity == Severity::Error; }
    // The message with where it points: "node 3, input `destination`: This
    // input no longer exists.", "node 3: Name the event.", or the message
    // alone for the whole file.
    std::string text() const {
        if (!node) return message;
        std::string place = "node " + std::to_string(*node);
        if (pin) place += (output ? ", output `" : ", input `") + *pin + "`";
        return place + ": " + message;
    }
    bool operator==(const Diagnostic&) const = default;
};

}  // namespace zuv_diagram
