#pragma once
// A small world with one scripted object for the host module tests, and a
// table runner: each case builds a fresh world, makes one module call and
// compares the result's text (or the exact error) with the expected one.

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_core/console.hpp"
#include "zuv_core/time.hpp"
#include "zuv_script/dispatch.hpp"
#include "zuv_script/host_context.hpp"

namespace zuv_script::testing {

using zuv_x::Kind;

class HostWorld {
  public:
    HostWorld() {
        world.insert_resource(zuv_core::Time{});
        world.insert_resource(zuv_core::Console{});
        self = world.spawn();
    }
    HostWorld(const HostWorld&) = delete;
    HostWorld& operator=(const HostWorld&) = delete;

    HostContext& ctx() {
        if (!ctx_) {
            std::optional<zuv_resource::ProjectResources> no_files;
            ctx_.emplace(world, self, std::move(no_files), nullptr);
        }
        return *ctx_;
    }
    // A call as the running script makes it, or through another object's
    // feature value when `current` is given.
    HostResult call(std::string_view module, std::string_view function,
                    std::vector<XValue> args = {}, std::optional<Entity> current = std::nullopt) {
        return dispatch_module_call(ctx(), current.value_or(self), module, function, args);
    }

    World world;
    Entity self;

  private:
    std::optional<HostContext> ctx_;
};

// "error: <message>", a STRING in double quotes, or the value's text.
inline std::string shown(const HostResult& r) {
    if (!r) return "error: " + r.error();
    if (r->kind() == Kind::String) return "\"" + std::string(r->as_text()) + "\"";
    return r->to_text();
}

inline XValue str(std::string_view s) {
    return XValue::string(s);
}
inline XValue num(double d) {
    return XValue::number(d);
}
inline XValue integer(std::int64_t i) {
    return XValue::integer(i);
}
inline XValue vec(double x, double y, double z) {
    return XValue::vector(x, y, z);
}
inline XValue list(std::vector<XValue> items) {
    return XValue::from_list(std::move(items));
}

struct Case {
    const char* what;
    std::function<void(HostWorld&)> setup;
    std::string function;
    std::vector<XValue> args;
    std::string expected;
    // Checks the world afterwards, when set.
    std::function<void(HostWorld&)> verify = nullptr;
};

inline void run_cases(std::string_view module, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        HostWorld w;
        if (c.setup) c.setup(w);
        EXPECT_EQ(shown(w.call(module, c.function, c.args)), c.expected)
            << module << "." << c.function << ": " << c.what;
        if (c.verify) {
            SCOPED_TRACE(c.what);
            c.verify(w);
        }
    }
}

inline void expect_near(Vec3 got, Vec3 want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

inline Vec3 as_vec3(const HostResult& r) {
    EXPECT_TRUE(r && r->kind() == Kind::Vector) << shown(r);
    if (!r || r->kind() != Kind::Vector) return {};
    const zuv_x::Vec3& v = r->as_vector();
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

}  // namespace zuv_script::testing
