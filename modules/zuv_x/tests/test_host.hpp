/*
 * Answers the interpreter's requests to its host from plain in-memory containers, so a test can
 * set them up beforehand and inspect them afterwards. Member names such as "Foo", "Fail",
 * "Missing" and "ReadOnly" select refusals, which go back to the interpreter as the error side of
 * the result. run_source parses a text, runs it against such a host and folds the displayed lines
 * and an error into one string. A host keeps its lines and calls from one run to the next, so
 * reusing it makes the second result start with the first run's lines.
 */
#pragma once
// A host for interpreter tests: collects DISPLAY lines, serves TAKE files from
// a map, knows a few module names and records what reached it.

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "zuv_x/host.hpp"
#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"

namespace zuv_x::testing {

class TestHost : public ScriptHost {
  public:
    std::vector<std::string> lines;
    std::map<std::string, std::string> files;
    std::vector<std::string> modules = {"Transform", "Audio", "Time"};
    std::vector<std::string> calls;  // "Module.Member(n)" for every module call
    int imports_asked = 0;

    bool is_module(std::string_view name) override {
        for (auto& m : modules)
            if (m == name) return true;
        return false;
    }
    HostValue call_module(std::string_view module, std::string_view member,
                          std::span<const XValue> args) override {
        // Recorded before the names are tested, so a refused "Foo" call still appears in the list.
        calls.push_back(fmt::format("{}.{}({})", module, member, args.size()));
        if (member == "Foo") return std::unexpected(std::string("no such thing"));
        if (member == "Answer") return XValue::integer(42);
        return XValue();
    }
    void display(std::string_view text) override { lines.emplace_back(text); }
    std::optional<std::string> resolve_import(std::string_view path) override {
        // Counts requests rather than successes: a path missing from the map raises it too.
        ++imports_asked;
        auto it = files.find(std::string(path));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    HostValue spawn(std::span<const XValue> args, bool invoke) override {
        if (args.empty()) return std::unexpected(std::string("what to spawn?"));
        return XValue::string(fmt::format("{}:{}", invoke ? "invoked" : "made", args[0].to_text()));
    }
    HostValue features(std::string_view builtin, std::span<const XValue> args) override {
        // The empty check must come before args[0] is read; the kind check likewise comes before
        // as_text().
        if (builtin == "GetFeature" && !args.empty() && args[0].kind() == Kind::String &&
            args[0].as_text() != "Nope")
            return XValue::feature(args[0].as_text(), 12);
        return std::unexpected(std::string("no feature here"));
    }
    HostValue call_other_object(FeatureRef f, std::string_view member,
                                std::span<const XValue> args) override {
        calls.push_back(fmt::format("{}#{}.{}({})", f.name, f.entity, member, args.size()));
        if (member == "Fail") return std::unexpected(std::string("refused"));
        return XValue::integer(7);
    }
    HostValue get_field(FeatureRef f, std::string_view member) override {
        if (member == "Missing") return std::unexpected(std::string("no field"));
        return XValue::string(fmt::format("{}.{}", f.name, member));
    }
    std::expected<void, std::string> set_field(FeatureRef f, std::string_view member,
                                               XValue value) override {
        // The refusal is tested before the push, so a refused write leaves no entry in calls,
        // unlike a refused call_other_object.
        if (member == "ReadOnly") return std::unexpected(std::string("read-only"));
        calls.push_back(fmt::format("set {}.{}={}", f.name, member, value.to_text()));
        return {};
    }
};

// Runs a whole program; gives the DISPLAY lines joined with "\n", or
// "error: " and the error text when loading failed.
inline std::string run_source(std::string_view source, TestHost& host, Interp& interp) {
    auto program = parse_program(source);
    // Nothing has run at this point, so the host is untouched; the "parse error: " prefix tells
    // this case from a failure while running.
    if (!program) return "parse error: " + program.error().text();
    auto r = interp.run_program(*program, host);
    std::string out;
    for (size_t i = 0; i < host.lines.size(); ++i) {
        if (i) out += "\n";
        out += host.lines[i];
    }
    // Lines displayed before the failure are kept, and the error goes on a line of its own after
    // them.
    if (!r) {
        if (!out.empty()) out += "\n";
        out += "error:" + r.error().text();
    }
    return out;
}

// Uses a new host and interpreter for each call, so no state carries over between two calls.
inline std::string run_source(std::string_view source) {
    TestHost host;
    Interp interp("");
    return run_source(source, host, interp);
}

}  // namespace zuv_x::testing
