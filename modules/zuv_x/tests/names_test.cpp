// The name table lets go of names once no parse, interpreter or value holds
// them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "zuv_x/interp.hpp"
#include "zuv_x/parser.hpp"
#include "zuv_x/symbol.hpp"

#include "test_host.hpp"

namespace zuv_x {
namespace {

using testing::TestHost;

// A script whose every name carries `n`: a class with a field and a method,
// a function, an object literal with its own key and a text made from it.
std::string script_with_names(int n) {
    return fmt::format(
        "CREATE Thing{0}[ INTEGER Count{0}: {0} INTEGER CREATE Get{0}()[ GIVE Count{0} ] ]\n"
        "INTEGER CREATE Twice{0}(Arg{0})[ GIVE Arg{0} * 2 ]\n"
        "NEW Made{0} Thing{0}\n"
        "OBJECT Bag{0}: {{Key{0}: Twice{0}(Made{0}.Get{0}())}}\n"
        "GRAB Key{0} IN Bag{0}[ DISPLAY[Key{0} + ':' + Bag{0}.Key{0}] ]",
        n);
}

// The live entry count once names the built-ins intern for the whole
// process are in.
std::size_t warm_base() {
    {
        TestHost host;
        Interp interp("warm.x");
        EXPECT_EQ(
            testing::run_source(script_with_names(0) + "\nINDEX L: []\nL.Add(1)", host, interp),
            "Key0:0");
    }
    return Symbol::live_count();
}

TEST(XNames, ReleasedWithTheProgramsAndInterpretersThatHeldThem) {
    const std::size_t base = warm_base();
    for (int i = 1; i <= 300; ++i) {
        auto program = parse_program(script_with_names(i));
        ASSERT_TRUE(program) << program.error().text();
        ASSERT_GT(Symbol::live_count(), base);
        TestHost host;
        Interp interp("loop.x");
        ASSERT_TRUE(interp.run_program(*program, host));
        ASSERT_EQ(host.lines, std::vector<std::string>{fmt::format("Key{0}:{1}", i, 2 * i)});
    }
    EXPECT_EQ(Symbol::live_count(), base);
    EXPECT_FALSE(Symbol::find("Thing300").has_value());
    EXPECT_FALSE(Symbol::find("Key17").has_value());

    // A parse that fails lets go of what it interned before the error.
    EXPECT_FALSE(parse_program("INTEGER FailedName_1: 1\nINTEGER FailedName_2: ("));
    EXPECT_EQ(Symbol::live_count(), base);
}

TEST(XNames, StillHeldNamesSurviveTheirProgram) {
    const std::size_t base = warm_base();
    TestHost host;
    std::optional<XValue> bag;
    ClassPtr kept_class;
    {
        auto interp = std::make_unique<Interp>("keep.x");
        {
            auto classes = parse_program(
                "CREATE Keeper[ INTEGER Held: 4 INTEGER CREATE Read()[ GIVE Held ] ]");
            auto objects = parse_program("OBJECT Pouch: {SurvivingKey: 'kept'}");
            ASSERT_TRUE(classes && objects);
            kept_class = classes->classes().at(0);
            ASSERT_TRUE(interp->run_program(*classes, host));
            ASSERT_TRUE(interp->run_program(*objects, host));
        }
        // The interpreter that ran the program keeps its names: a later
        // program reaches the class, its field and the object's key by name.
        EXPECT_EQ(testing::run_source("NEW K Keeper\nDISPLAY[K.Read(), Pouch.SurvivingKey]", host,
                                      *interp),
                  "4 kept");
        bag = interp->global("Pouch");
        ASSERT_TRUE(bag && bag->kind() == Kind::Object);
    }
    // The interpreter is gone; the value and the declaration still hold
    // theirs (a declaration holds every name of the parse it came from).
    ASSERT_TRUE(Symbol::find("SurvivingKey").has_value());
    EXPECT_EQ(bag->as_object()->entries.at(0).key.view(), "SurvivingKey");
    EXPECT_EQ(kept_class->name.text(), "Keeper");
    EXPECT_EQ(kept_class->fields.at(0).name.text(), "Held");
    bag.reset();
    EXPECT_FALSE(Symbol::find("SurvivingKey").has_value());
    EXPECT_TRUE(Symbol::find("Keeper").has_value());
    kept_class.reset();
    EXPECT_FALSE(Symbol::find("Keeper").has_value());
    EXPECT_EQ(Symbol::live_count(), base);
}

TEST(XNames, ThreadsShareAndReleaseTheSameNames) {
    const std::size_t base = Symbol::live_count();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                auto names = std::make_shared<NameSet>();
                SharedText held;
                {
                    NameCollector collect(*names);
                    Symbol common = Symbol::intern(fmt::format("Common{}", i % 8));
                    Symbol own = Symbol::intern(fmt::format("Own{}_{}", t, i));
                    held = common.shared();
                    if (own.text() != fmt::format("Own{}_{}", t, i)) std::abort();
                }
                names.reset();
                if (held.view() != fmt::format("Common{}", i % 8)) std::abort();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(Symbol::live_count(), base);
}

}  // namespace
}  // namespace zuv_x
