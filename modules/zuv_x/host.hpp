#pragma once
// The interpreter's only way out: everything a script does to the world,
// every file it takes in and every line it prints goes through ScriptHost.
// The caller owns the host object and lends it for one public call; the
// interpreter never stores it. Arguments are lent read-only; values returned
// belong to the interpreter from then on. Refusals are plain texts, which the
// interpreter prefixes ("Audio.Foo: ...") and reports at the script's line.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zuv_x/value.hpp"

namespace zuv_x {

// The payload of a FEATURE value: a feature name and the 64-bit id of the
// object it belongs to (index in the low 32 bits, generation in the high).
struct FeatureRef {
    std::string_view name;
    int64_t entity;
};

using HostValue = std::expected<XValue, std::string>;

class ScriptHost {
  public:
    virtual ~ScriptHost() = default;

    // TAKE of a module name other than Math and Rotation.
    virtual bool is_module(std::string_view name) = 0;
    // A member call (or member read, with no arguments) on a host module.
    virtual HostValue call_module(std::string_view module, std::string_view member,
                                  std::span<const XValue> args) = 0;
    // One DISPLAY statement's text.
    virtual void display(std::string_view text) = 0;
    // The source text of a file named by TAKE "file.x", or nothing.
    virtual std::optional<std::string> resolve_import(std::string_view path) = 0;
    // INVOKE (invoke = true) and INSTANTIATE.
    virtual HostValue spawn(std::span<const XValue> args, bool invoke) = 0;
    // GetFeature, AddFeature, RemoveFeature, HasFeature, BeActive, IsActive.
    virtual HostValue features(std::string_view builtin, std::span<const XValue> args) = 0;
    // Calls, reads and writes of a FEATURE value's members.
    virtual HostValue call_other_object(FeatureRef feature, std::string_view member,
                                        std::span<const XValue> args) = 0;
    virtual HostValue get_field(FeatureRef feature, std::string_view member) = 0;
    virtual std::expected<void, std::string> set_field(FeatureRef feature, std::string_view member,
                                                       XValue value) = 0;
};

}  // namespace zuv_x
