/*
 * Checks, mostly at compile time, that a declared type name is found from another namespace and
 * that type identities differ between types.
 */
#include "zuv_base/type_name.hpp"

#include <gtest/gtest.h>

namespace sample_module::inner {
struct Widget {};
// Has to stand in Widget's own namespace, because argument-dependent lookup searches there for the
// function it defines.
ZUV_TYPE_NAME(Widget, "sample_module::inner::Widget")
}  // namespace sample_module::inner

namespace {
struct Unnamed {};
}  // namespace

namespace zuv_base {
namespace {

TEST(TypeName, FoundBesideTheType) {
    static_assert(type_name<sample_module::inner::Widget>() == "sample_module::inner::Widget");
    static_assert(Named<sample_module::inner::Widget>);
    static_assert(!Named<Unnamed>,
                  "a type without a declared name must not compile as a component");
    EXPECT_NE(type_id<int>(), type_id<sample_module::inner::Widget>());
    EXPECT_EQ(type_id<int>(), type_id<int>());
}

}  // namespace
}  // namespace zuv_base
