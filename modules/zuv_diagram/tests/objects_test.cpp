// Object paths, lookup, world positions and value conversions.

#include <gtest/gtest.h>

#include "diagram_world.hpp"
#include "zuv_diagram/objects.hpp"

namespace zuv_diagram {
namespace {

using testing::DiagramWorld;
using zuv_base::Vec3;

TEST(DiagramObjects, PathsNameRootsThenChildren) {
    DiagramWorld w;
    const Entity door = w.object("Door");
    const Entity hinge = w.object("Hinge", {}, door);
    const Entity other = w.object("Hinge");
    // This entity gets a Transform but no name, which is why its path segment reads "object"
    // below.
    const Entity unnamed = w.world.spawn();
    w.world.insert(unnamed, zuv_scene::Transform{});
    zuv_scene::set_parent(w.world, unnamed, door);
    w.object("A/B");

    EXPECT_EQ(object_path(w.world, hinge), "Door/Hinge");
    EXPECT_EQ(object_path(w.world, unnamed), "Door/object");
    EXPECT_EQ(find_object(w.world, "Door/Hinge"), hinge);
    EXPECT_EQ(find_object(w.world, "Hinge"), other);  // a root of that name comes first
    EXPECT_EQ(find_object(w.world, "Door/Nope"), std::nullopt);
    // A text with "/" never falls back to a name.
    EXPECT_EQ(find_object(w.world, "A/B"), std::nullopt);
    // With the root gone, a plain name still finds an object deeper in the tree, so the same text
    // now gives the door's child.
    w.world.despawn(other);
    EXPECT_EQ(find_object(w.world, "Hinge"), hinge);
}

TEST(DiagramObjects, WorldPositionsUnderARotatedScaledParent) {
    DiagramWorld w;
    zuv_scene::Transform t;
    t.translation = {10, 0, 0};
    t.rotation = zuv_scene::rotation_from_degrees(0, 90, 0);
    t.scale = {2, 2, 2};
    const Entity parent = zuv_scene::spawn_named(w.world, "Parent", t);
    const Entity child = w.object("Child", {}, parent);
    // The target lies (0, 5, 4) from the parent. The stored local position has to undo both the
    // turn and the scale of 2, so the height of 5 becomes 2.5 locally.
    set_world_position(w.world, child, {10, 5, 4});
    // Read before any propagation, the position must already be the new one, and exactly so. After
    // propagation it is rebuilt through the parent's rotation, hence the tolerance below.
    EXPECT_EQ(world_position(w.world, child), (Vec3{10, 5, 4}));
    zuv_scene::propagate_transforms(w.world);
    const Vec3 p = world_position(w.world, child);
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 5, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
}

TEST(DiagramObjects, ValuesCrossIntoScripts) {
    EXPECT_EQ(value_to_field_value(Value::vector3({1, 2, 3})),
              (zuv_gamesys::FieldValue{zuv_gamesys::FieldValue::Vector{1, 2, 3}}));
    // std::nullopt means the target type has no counterpart. An entity value holding no entity is
    // different: it converts, to an empty Object.
    EXPECT_EQ(value_to_field_value(Value::color({1, 1, 1, 1})), std::nullopt);
    EXPECT_EQ(value_to_script_value(Value::vector2({1, 2})), std::nullopt);
    EXPECT_EQ(value_to_script_value(Value::entity(std::nullopt)),
              (zuv_gamesys::ScriptValue{zuv_gamesys::ScriptValue::Object{}}));
    EXPECT_EQ(script_value_to_value(zuv_gamesys::ScriptValue{zuv_base::Vec4{1, 0, 0, 1}}),
              Value::color({1, 0, 0, 1}));
}

}  // namespace
}  // namespace zuv_diagram
