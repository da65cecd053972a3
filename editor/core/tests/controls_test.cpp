#include "zuv_editor_core/controls.hpp"

#include <gtest/gtest.h>

namespace {

using zuv_editor::Binding;
using zuv_editor::ShortcutBindings;

TEST(ShortcutBindings, ContainsComparesKeyAndEveryFlag) {
    const Binding command_z{.key = "Z", .command = true};
    const ShortcutBindings only_alternate{std::nullopt, command_z};
    EXPECT_TRUE(only_alternate.contains(command_z));
    EXPECT_TRUE((ShortcutBindings{command_z, std::nullopt}.contains(command_z)));
    EXPECT_FALSE((ShortcutBindings{}.contains(command_z)));

    // Each candidate differs from the binding in one thing only.
    const Binding near_misses[] = {
        {.key = "Z", .command = true, .ctrl = true},   // one more flag
        {.key = "z", .command = true},                 // the key's case
        {.key = "Z", .shift = true, .command = true},  // shift added
        {.key = "Z", .alt = true, .command = true},    // alt added
        {.key = "Z"},                                  // the flag missing
    };
    for (const Binding& candidate : near_misses) {
        EXPECT_FALSE(only_alternate.contains(candidate)) << candidate.key;
    }
}

}  // namespace
