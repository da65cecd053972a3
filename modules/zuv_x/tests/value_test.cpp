/*
 * Pins down how script values behave: their display text, equality, truth, shared lists, vector
 * boxes and binary operators. Several tests are tables of cases run through one loop, so a new
 * rule is usually one more row. to_text is both tested here and used to state the expected results
 * of other tests, so a change in the display rule can also fail the sharing and operator tests.
 */
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "zuv_x/error.hpp"
#include "zuv_x/interp.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x {
namespace {

// Moves the items into a new list on every call, so two calls with equal items give two distinct
// lists. The equality test depends on this, and list_of({}) gives an empty list.
XValue list_of(std::vector<XValue> items) {
    return XValue::from_list(std::move(items));
}

// Whole values keep ".0" at 123456789012345.0 but lose it at 1e15, and exponents are written out
// as zeros. Digits are the shortest that read back as the same double: 9223372036854775807 becomes
// 9223372036854775808 as a double, whose shortest digits 9223372036854776 are padded to
// 9223372036854776000.
TEST(ValueText, NumbersFollowTheDisplayRule) {
    struct Case {
        double d;
        std::string text;
    } cases[] = {
        {3.0, "3.0"},
        {2.5, "2.5"},
        {-0.0, "-0.0"},
        {1e15, "1000000000000000"},
        {123456789012345.0, "123456789012345.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {-1.5e-9, "-0.0000000015"},
        {1e23, "100000000000000000000000"},
        {static_cast<double>(9223372036854775807), "9223372036854776000"},
        {1e300, "1" + std::string(300, '0')},
        {-1234567.0 * 1e10, "-12345670000000000"},
        {5e-324, "0." + std::string(323, '0') + "5"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(XValue::number(c.d).to_text(), c.text) << c.text;
}

// A string shows bare on its own but in double quotes inside a list or object, and quotes within
// it are not escaped: a"b in a list shows as "a"b". A feature's type name is the feature's own
// name, "Model", not a fixed kind word.
TEST(ValueText, KindsDisplayAsScriptsSeeThem) {
    // Built before the table because the object row moves these entries away; they must not be
    // used after it.
    std::vector<std::pair<SharedText, XValue>> entries;
    entries.emplace_back(SharedText::from("a"), XValue::vector(1, 2, 3));
    entries.emplace_back(SharedText::from("b"), XValue::string("x\"y"));
    struct Case {
        XValue v;
        const char* text;
        const char* type;
    } cases[] = {
        {XValue(), "NULL", "NULL"},
        {XValue::boolean(true), "TRUE", "BOOL"},
        {XValue::integer(-42), "-42", "INTEGER"},
        {XValue::string("hi"), "hi", "STRING"},
        {XValue::vector(1, 2.5, -3), "(1.0, 2.5, -3.0)", "VECTOR"},
        {list_of({XValue::integer(1), XValue::string("a\"b"), list_of({})}), "[1, \"a\"b\", []]",
         "INDEX"},
        {XValue::from_object(std::move(entries)), "{\"a\": (1.0, 2.0, 3.0), \"b\": \"x\"y\"}",
         "OBJECT"},
        {XValue::module("Transform"), "<module Transform>", "MODULE"},
        {XValue::builtin(0), "<builtin RANGE>", "FUNCTION"},
        {XValue::feature("Model", 12), "<Model feature of 12>", "Model"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v.to_text(), c.text);
        EXPECT_EQ(c.v.type_name(), c.type);
    }
}

// The arguments are message, line, column and file, and a part that is zero or not given is left
// out together with its colon. with_file fills in a file only where none is set, so an error that
// already names "a.x" keeps it when "b.x" is offered.
TEST(ValueText, ErrorForms) {
    EXPECT_EQ(XError("bad", 12, 5, "scripts/enemy.x").text(), "scripts/enemy.x:12:5: bad");
    EXPECT_EQ(XError("too much recursion", 4, 0, "a.x").text(), "a.x:4: too much recursion");
    EXPECT_EQ(XError("lost").text(), "lost");
    EXPECT_EQ(XError("lost", 0, 0, "a.x").text(), "a.x: lost");
    EXPECT_EQ(XError("bad", 7, 1).text(), "7:1: bad");
    EXPECT_EQ(XError("m", 3).with_file("b.x").text(), "b.x:3: m");
    EXPECT_EQ(XError("m", 3, 0, "a.x").with_file("b.x").file, "a.x");
}

TEST(ValueEquality, FollowsTheKindRules) {
    // Used on both sides of one row to show that lists compare by identity: the same list equals
    // itself, while a new list with the same single item does not.
    XValue list = list_of({XValue::integer(1)});
    // NaN differs from itself, so its row expects false although both sides hold the same number.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        XValue a, b;
        bool equal;
    } cases[] = {
        {XValue::integer(1), XValue::number(1.0), true},
        {XValue::string("1"), XValue::integer(1), false},
        {XValue(), XValue::boolean(false), false},
        {XValue(), XValue(), true},
        {XValue::number(nan), XValue::number(nan), false},
        {list, list, true},
        {list, list_of({XValue::integer(1)}), false},
        {XValue::module("Time"), XValue::module("Time"), true},
        {XValue::builtin(1), XValue::builtin(1), false},
        {XValue::feature("Model", 3), XValue::feature("Model", 3), true},
        {XValue::vector(1, 2, 3), XValue::vector(1, 2, 3), true},
        // Two INTEGERs compare exactly, even where doubles cannot tell them apart.
        {XValue::integer(9007199254740993), XValue::integer(9007199254740992), false},
        {XValue::integer(9007199254740993), XValue::number(9007199254740992.0), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.to_text() << " vs " << c.b.to_text();
}

// Zero, including -0.0, the empty string and NULL are false. Emptiness does not count for lists,
// nor zero components for vectors, and NaN is true because it is not equal to zero. The string "0"
// is true since only its length matters.
TEST(ValueTruth, FollowsTheKindRules) {
    EXPECT_FALSE(XValue().is_truthy());
    EXPECT_FALSE(XValue::number(-0.0).is_truthy());
    EXPECT_TRUE(XValue::number(std::nan("")).is_truthy());
    EXPECT_FALSE(XValue::string("").is_truthy());
    EXPECT_TRUE(XValue::string("0").is_truthy());
    EXPECT_TRUE(list_of({}).is_truthy());
    EXPECT_TRUE(XValue::vector(0, 0, 0).is_truthy());
}

TEST(ValueSharing, CopiesShareTheList) {
    XValue a = list_of({XValue::integer(1)});
    XValue b = a.clone();
    // The push goes through b, yet a shows the new item, so clone() shares the list instead of
    // copying its items. The count of 2 below stands for a and b.
    b.as_list()->items.push_back(XValue::integer(2));
    EXPECT_EQ(a.to_text(), "[1, 2]");
    EXPECT_EQ(a.as_list()->refs, 2u);
}

// A list nested a million levels deep is displayed and freed without
// exhausting the native stack.
TEST(ValueSharing, DeepNestingIsDisplayedAndFreedIteratively) {
    XValue v = list_of({});
    for (int i = 0; i < 1'000'000; ++i) v = list_of({std::move(v)});
    std::string text = v.to_text();
    // The innermost list is "[]" and each of the 1,000,000 wraps adds one bracket on either side,
    // giving 2 * 1,000,001 characters.
    EXPECT_EQ(text.size(), 2u * 1'000'001);
    EXPECT_EQ(text.substr(0, 3), "[[[");
    v = XValue();  // frees the whole chain
}

TEST(ValueSharing, ListHoldingItselfDisplaysAMarker) {
    XValue v = list_of({XValue::integer(1)});
    // The pushed value shares the list, so the list becomes its own second item. to_text meets it
    // again while still writing it and must put "[...]" there instead of recursing without end.
    v.as_list()->items.push_back(v);
    EXPECT_EQ(v.to_text(), "[1, [...]]");
    v.as_list()->items.clear();  // break the cycle so the test leaks nothing
}

// Vector boxes come from a per-thread free list. Boxes must stay valid
// through many rounds of reuse, when a box made on one thread is released
// on another, and when the thread that made a still-held box ends.
TEST(ValueVectors, BoxesSurviveReuseAndThreads) {
    // Each box carries its own number: make(5000, 7) starts with (7, -7, 0.5), then (8, -8, 0.5).
    // A box handed out twice or overwritten therefore shows a wrong x or y in intact.
    auto make = [](int n, int from) {
        std::vector<XValue> out;
        for (int i = 0; i < n; ++i) out.push_back(XValue::vector(from + i, -(from + i), 0.5));
        return out;
    };
    auto intact = [](const std::vector<XValue>& values, int from) {
        for (size_t i = 0; i < values.size(); ++i) {
            const Vec3& p = values[i].as_vector();
            double want = from + static_cast<double>(i);
            if (p.x != want || p.y != -want || p.z != 0.5) return false;
        }
        return true;
    };
    // More boxes than the free list keeps, several times over.
    std::vector<XValue> kept = make(20000, 0);
    for (int round = 1; round <= 3; ++round) {
        // Each round starts at its own multiple of 100000, well above the 0 to 19999 in kept, so
        // numbers from one round cannot pass for those of another or of kept.
        std::vector<XValue> churn = make(20000, round * 100000);
        std::vector<XValue> copies = churn;
        // Destroys the first holders while copies still holds the values, so a box released too
        // early would be open to reuse and fail the check below.
        churn.clear();
        ASSERT_TRUE(intact(copies, round * 100000)) << round;
    }
    // kept lived through the three rounds, so this shows that the reuse never touched boxes still
    // held.
    EXPECT_TRUE(intact(kept, 0));

    // A thread that only releases boxes made elsewhere keeps them on its own
    // list, which must go back to the heap when it ends (or the leak check fails).
    std::vector<XValue> to_thread = make(5000, 7);
    // The join makes it sound to capture the vector by reference: this thread goes on only after
    // the clear is done.
    std::thread([&] { to_thread.clear(); }).join();
    // Boxes a thread made stay valid after it ends.
    std::vector<XValue> from_thread;
    std::thread([&] {
        from_thread = make(5000, 3);
        std::vector<XValue> churn = make(5000, 9);
        // Clearing churn gives boxes back on this thread just before make asks for 5000 more, so
        // the check below also covers reuse inside the thread, while from_thread holds its own
        // boxes.
        churn.clear();
        EXPECT_TRUE(intact(make(5000, 9), 9));
    }).join();
    EXPECT_TRUE(intact(from_thread, 3));
    // Releases on this thread the boxes made by the ended one, then makes new ones, which must
    // come out right whichever memory they get.
    from_thread.clear();
    EXPECT_TRUE(intact(make(5000, 11), 11));
}

// Integer overflow wraps: the largest value plus 1 gives the smallest. The smallest divided by -1
// is undefined for plain C++ integers, so its rows fix the results as the smallest value and 0.
// Division truncates toward zero: -7 / 2 is -3 with remainder -1, as -3 * 2 - 1 is -7. Only a zero
// divisor between two INTEGERs is an error; a FLOAT or VECTOR on the left gives inf. Strings
// compare by character code, so "B" (66) comes before "a" (97).
TEST(Operators, Table) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        BinaryOp op;
        XValue l, r;
        const char* result;  // display text, or the error text after "!"
    } cases[] = {
        {BinaryOp::Add, XValue::string("a"), XValue::integer(5), "a5"},
        {BinaryOp::Add, XValue::integer(5), XValue::string("a"), "5a"},
        {BinaryOp::Add, XValue::string("a"), XValue::number(2.0), "a2.0"},
        {BinaryOp::Add, XValue::string("a"), XValue(), "aNULL"},
        {BinaryOp::Add, XValue::integer(kMax), XValue::integer(1), "-9223372036854775808"},
        {BinaryOp::Div, XValue::integer(kMin), XValue::integer(-1), "-9223372036854775808"},
        {BinaryOp::Rem, XValue::integer(kMin), XValue::integer(-1), "0"},
        {BinaryOp::Div, XValue::integer(-7), XValue::integer(2), "-3"},
        {BinaryOp::Rem, XValue::integer(-7), XValue::integer(2), "-1"},
        {BinaryOp::Rem, XValue::number(-7.0), XValue::integer(2), "-1.0"},
        {BinaryOp::Div, XValue::integer(6), XValue::number(2.0), "3.0"},
        {BinaryOp::Div, XValue::integer(1), XValue::integer(0), "!division by zero"},
        {BinaryOp::Rem, XValue::integer(1), XValue::integer(0), "!division by zero"},
        {BinaryOp::Div, XValue::number(1.0), XValue::integer(0), "inf"},
        {BinaryOp::Div, XValue::vector(1, 2, 3), XValue::integer(0), "(inf, inf, inf)"},
        {BinaryOp::Mul, XValue::integer(2), XValue::vector(1, 2, 3), "(2.0, 4.0, 6.0)"},
        {BinaryOp::Mul, XValue::vector(1, 2, 3), XValue::vector(2, 2, 2), "(2.0, 4.0, 6.0)"},
        {BinaryOp::Add, XValue::vector(1, 2, 3), XValue::integer(1),
         "!cannot apply Add to VECTOR and INTEGER"},
        {BinaryOp::Lt, XValue::string("abc"), XValue::string("abd"), "TRUE"},
        {BinaryOp::Lt, XValue::string("ab"), XValue::string("abc"), "TRUE"},
        {BinaryOp::Lt, XValue::string("B"), XValue::string("a"), "TRUE"},
        {BinaryOp::Add, list_of({XValue::integer(1)}),
         list_of({XValue::integer(2), XValue::integer(3)}), "[1, 2, 3]"},
        {BinaryOp::Add, list_of({XValue::integer(1)}), XValue::integer(2),
         "!cannot apply Add to INDEX and INTEGER"},
        {BinaryOp::Add, XValue::boolean(true), XValue::integer(1),
         "!cannot apply Add to BOOL and INTEGER"},
        {BinaryOp::Sub, XValue::string("a"), XValue::boolean(true),
         "!cannot apply Sub to STRING and BOOL"},
        {BinaryOp::Eq, XValue(), XValue(), "TRUE"},
        {BinaryOp::Lt, XValue::number(std::nan("")), XValue::integer(1), "FALSE"},
    };
    for (const auto& c : cases) {
        auto r = XValue::binary_op(c.op, c.l, c.r);
        // The "!" lets one column hold both outcomes, and an error can then not match a row that
        // expects a plain value.
        std::string got = r ? r->to_text() : "!" + r.error();
        EXPECT_EQ(got, c.result) << binary_op_name(c.op) << " " << c.l.to_text() << " "
                                 << c.r.to_text();
    }
}

}  // namespace
}  // namespace zuv_x
