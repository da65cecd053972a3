// The kind table: each row's behaviour fits what its pins say the kind is,
// so a row naming the wrong function or missing one shows here.

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "zuv_diagram/catalogue.hpp"
#include "zuv_diagram/kinds.hpp"

namespace zuv_diagram {
namespace {

using Tag = NodeKind::Tag;

// Walks the tags by number instead of a list, so a newly added kind is checked without touching
// this test.
TEST(KindTable, EachRowFitsItsKindsPins) {
    const GameData data;
    for (std::size_t i = 0; i < NodeKind::count; ++i) {
        const NodeKind kind(static_cast<Tag>(i));
        SCOPED_TRACE(kind.name());
        const KindRow& row = kind_row(kind.tag);
        // A row is found by its tag, so one in the wrong place would give this kind another's
        // functions. This and the null check stop the test, since the comparisons below would mean
        // nothing, or call through a null pointer.
        ASSERT_EQ(row.tag, kind.tag);
        ASSERT_NE(row.pins, nullptr);
        // A title is either worked out by a function or fixed text; a row with neither would leave
        // the node unnamed.
        EXPECT_TRUE(row.title_of || !row.title.empty());
        const NodePins pins = kind.pins(data);
        const bool has_exec_in = std::any_of(pins.inputs.begin(), pins.inputs.end(),
                                             [](const PinInfo& p) { return p.is_exec(); });
        // Value nodes are pulled, execution nodes run, events only fire.
        EXPECT_EQ(row.evaluate != nullptr, pins.is_value_node());
        // Comparing the two truths catches both mistakes: an `act` on a kind that no wire can run,
        // and a kind with an execution input that does nothing when it is reached.
        EXPECT_EQ(row.act != nullptr, has_exec_in);
    }
}

// Kind functions pull by place, not by text: a place that drifted from the
// row's declared pins would read another input's value without an error.
TEST(KindTable, InputPlacesMatchTheRowsPins) {
    namespace in = kind_input;
    struct Case {
        NodeKind kind;
        InputPin pin;
    };
    // Compare, Math and Logic share the places `a` and `b`, so moving these inputs in one kind
    // means moving them in all three. The list is kept by hand: a new place needs its own entry to
    // be checked.
    const Case cases[] = {
        {.kind = NodeKind(Tag::Compare), .pin = in::a},
        {.kind = NodeKind(Tag::Compare), .pin = in::b},
        {.kind = NodeKind(Tag::Math), .pin = in::a},
        {.kind = NodeKind(Tag::Math), .pin = in::b},
        {.kind = NodeKind(Tag::Logic), .pin = in::a},
        {.kind = NodeKind(Tag::Logic), .pin = in::b},
        {.kind = NodeKind(Tag::Convert), .pin = in::convert_value},
        {.kind = NodeKind(Tag::MakeVector3), .pin = in::x},
        {.kind = NodeKind(Tag::MakeVector3), .pin = in::y},
        {.kind = NodeKind(Tag::MakeVector3), .pin = in::z},
        {.kind = NodeKind(Tag::BreakVector3), .pin = in::vector},
        {.kind = NodeKind::dataset_row("d", std::nullopt), .pin = in::row},
        {.kind = NodeKind(Tag::SetPosition), .pin = in::position},
        {.kind = NodeKind(Tag::MoveOverTime), .pin = in::destination},
        {.kind = NodeKind(Tag::MoveOverTime), .pin = in::duration},
        {.kind = NodeKind(Tag::SetRotation), .pin = in::rotation},
        {.kind = NodeKind(Tag::SetScale), .pin = in::scale},
        {.kind = NodeKind(Tag::SetTransform), .pin = in::transform},
        {.kind = NodeKind(Tag::SetVisible), .pin = in::visible},
        {.kind = NodeKind(Tag::SetTint), .pin = in::color},
        {.kind = NodeKind(Tag::SetGravityScale), .pin = in::gravity_scale},
        {.kind = NodeKind(Tag::SetSceneGravity), .pin = in::gravity},
        {.kind = NodeKind(Tag::ApplyImpulse), .pin = in::impulse},
        {.kind = NodeKind(Tag::SetVelocity), .pin = in::velocity},
        {.kind = NodeKind(Tag::SetVariable), .pin = in::variable_value},
        {.kind = NodeKind(Tag::Branch), .pin = in::condition},
        {.kind = NodeKind(Tag::Delay), .pin = in::seconds},
        {.kind = NodeKind(Tag::SetScriptField), .pin = in::field_value},
        {.kind = NodeKind(Tag::PlaySound), .pin = in::clip},
        {.kind = NodeKind(Tag::PlaySound), .pin = in::volume},
        {.kind = NodeKind::emit_event("e", ValueType(ValueKind::Int)), .pin = in::payload},
        {.kind = NodeKind(Tag::OnTimer), .pin = in::interval},
        {.kind = NodeKind(Tag::OnTimer), .pin = in::repeat},
    };
    const GameData data;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.kind.name(), c.pin.id));
        // Pins can depend on a kind's settings, so the row's function gets the whole kind and not
        // just its tag; that is why the event here is built with a payload type.
        const NodePins pins = kind_row(c.kind.tag).pins(c.kind, data);
        // Guards the indexing on the next line. Places count execution inputs too, since they sit
        // in the same list as the value inputs.
        ASSERT_LT(c.pin.index, pins.inputs.size());
        // Matching the id at that index ties place and name together, so swapping two inputs of
        // the same type fails here.
        EXPECT_EQ(pins.inputs[c.pin.index].id, c.pin.id);
    }
}

}  // namespace
}  // namespace zuv_diagram
