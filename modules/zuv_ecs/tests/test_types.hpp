#pragma once
// Small component and resource types shared by the world's tests.

#include <memory>
#include <string>

#include "zuv_base/type_name.hpp"

namespace ecs_test {

struct Position {
    float x = 0, y = 0;
    bool operator==(const Position&) const = default;
};
ZUV_TYPE_NAME(Position, "ecs_test::Position")

struct Velocity {
    float dx = 0, dy = 0;
    bool operator==(const Velocity&) const = default;
};
ZUV_TYPE_NAME(Velocity, "ecs_test::Velocity")

struct Tag {
    bool operator==(const Tag&) const = default;
};
ZUV_TYPE_NAME(Tag, "ecs_test::Tag")

struct Light {
    int lumens = 0;
};
ZUV_TYPE_NAME(Light, "zuv_gamesys::Light")

// Counts its own destructions through a shared counter, to see when the
// world destroys a value.
struct Tracked {
    std::shared_ptr<int> destroyed = std::make_shared<int>(0);
    int id = 0;
    Tracked() = default;
    Tracked(std::shared_ptr<int> counter, int value) : destroyed(std::move(counter)), id(value) {}
    Tracked(Tracked&& other) noexcept : destroyed(other.destroyed), id(other.id) { other.id = -1; }
    Tracked& operator=(Tracked&& other) noexcept {
        destroyed = other.destroyed;
        id = other.id;
        other.id = -1;
        return *this;
    }
    ~Tracked() {
        if (id >= 0 && destroyed) ++*destroyed;
    }
};
ZUV_TYPE_NAME(Tracked, "ecs_test::Tracked")

struct Clock {
    double seconds = 0;
};
ZUV_TYPE_NAME(Clock, "ecs_test::Clock")

struct Settings {
    std::string label;
};
ZUV_TYPE_NAME(Settings, "ecs_test::Settings")

}  // namespace ecs_test
