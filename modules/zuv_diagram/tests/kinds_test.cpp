// The kind table: each row's behaviour fits what its pins say the kind is,
// so a row naming the wrong function or missing one shows here.

#include <gtest/gtest.h>

#include <algorithm>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/kinds.hpp"

namespace zuv_diagram {
namespace {

using Tag = NodeKind::Tag;

TEST(KindTable, EachRowFitsItsKindsPins) {
    const GameData data;
    for (std::size_t i = 0; i < NodeKind::count; ++i) {
        const NodeKind kind(static_cast<Tag>(i));
        SCOPED_TRACE(kind.name());
        const KindRow& row = kind_row(kind.tag);
        ASSERT_EQ(row.tag, kind.tag);
        ASSERT_NE(row.pins, nullptr);
        EXPECT_TRUE(row.title_of || !row.title.empty());
        const NodePins pins = kind.pins(data);
        const bool has_exec_in = std::any_of(pins.inputs.begin(), pins.inputs.end(),
                                             [](const PinInfo& p) { return p.is_exec(); });
        // Value nodes are pulled, execution nodes run, events only fire.
        EXPECT_EQ(row.evaluate != nullptr, pins.is_value_node());
        EXPECT_EQ(row.act != nullptr, has_exec_in);
    }
}

}  // namespace
}  // namespace zuv_diagram
