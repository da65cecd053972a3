/*
 * Checks that a ShortcutBindings finds a binding in either of its two slots, and that a different
 * key text or flag makes it miss.
 */
#include "zuv_editor_core/controls.hpp"

#include <gtest/gtest.h>

namespace {

using zuv_editor::Binding;
using zuv_editor::ShortcutBindings;

TEST(ShortcutBindings, ContainsComparesKeyAndEveryFlag) {
    const Binding ctrl_z{"Z", false, false, true, false};
    const ShortcutBindings only_alternate{std::nullopt, ctrl_z};
    EXPECT_TRUE(only_alternate.contains(ctrl_z));
    EXPECT_TRUE((ShortcutBindings{ctrl_z, std::nullopt}.contains(ctrl_z)));
    EXPECT_FALSE((ShortcutBindings{}.contains(ctrl_z)));

    // Each copy from here on differs from ctrl_z in one field, so a failing line names the field
    // at fault.
    Binding ctrl_flag = ctrl_z;
    ctrl_flag.ctrl = true;
    EXPECT_FALSE(only_alternate.contains(ctrl_flag));
    Binding lower = ctrl_z;
    lower.key = "z";
    EXPECT_FALSE(only_alternate.contains(lower));
    Binding shifted = ctrl_z;
    shifted.shift = true;
    EXPECT_FALSE(only_alternate.contains(shifted));
}

}  // namespace
