#include "zuv_x/symbol.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zuv_x {
namespace {

TEST(Symbol, SameTextSameSymbol) {
    Symbol a = Symbol::intern("Health");
    Symbol b = Symbol::intern(std::string("Heal") + "th");
    Symbol c = Symbol::intern("health");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.text(), "Health");
    EXPECT_EQ(Symbol::intern(""), Symbol());
    EXPECT_TRUE(Symbol().empty());
    EXPECT_EQ(Symbol().text(), "");
}

TEST(Symbol, FindNeverAdds) {
    EXPECT_FALSE(Symbol::find("NameNoScriptEverWrote_7f3a").has_value());
    EXPECT_FALSE(Symbol::find("NameNoScriptEverWrote_7f3a").has_value());
    Symbol s = Symbol::intern("NameWrittenOnce_7f3a");
    EXPECT_EQ(Symbol::find("NameWrittenOnce_7f3a"), s);
}

TEST(Symbol, ManySymbolsKeepTheirTexts) {
    // Crosses the table's chunk boundaries; earlier texts must not move.
    std::vector<std::pair<Symbol, std::string_view>> seen;
    for (int i = 0; i < 10000; ++i) {
        Symbol s = Symbol::intern("sym_" + std::to_string(i));
        seen.emplace_back(s, s.text());
    }
    for (int i = 0; i < 10000; ++i) {
        EXPECT_EQ(seen[i].first.text(), "sym_" + std::to_string(i));
        EXPECT_EQ(seen[i].first.text().data(), seen[i].second.data());
    }
}

TEST(SharedText, CopiesShareOneRecord) {
    SharedText a = SharedText::from("two words");
    EXPECT_EQ(a.use_count(), 1u);
    {
        SharedText b = a;
        EXPECT_TRUE(b.same_record(a));
        EXPECT_EQ(a.use_count(), 2u);
        SharedText c = std::move(b);
        EXPECT_EQ(a.use_count(), 2u);
        EXPECT_TRUE(b.empty());
    }
    EXPECT_EQ(a.use_count(), 1u);
    EXPECT_EQ(a, SharedText::from("two words"));
    EXPECT_FALSE(a.same_record(SharedText::from("two words")));
    EXPECT_EQ(std::string(a.c_str()), "two words");
    EXPECT_EQ(SharedText::from(std::string_view("a\0b", 3)).size(), 3u);
    EXPECT_EQ(SharedText().view(), "");
    const SharedText& same = a;  // through a reference, so no compiler flags it
    a = same;                    // self-assignment keeps the text
    EXPECT_EQ(a.view(), "two words");
}

TEST(SharedText, InternedTextsCountTheirHolders) {
    const SharedText& t = Symbol::intern("Speed").shared();
    SharedText copy = t;
    EXPECT_TRUE(copy.same_record(Symbol::intern("Speed").shared()));
    EXPECT_EQ(copy.view(), "Speed");
    // An interned text is never grown in place, whoever holds it.
    EXPECT_FALSE(copy.append_in_place("x"));
    EXPECT_EQ(copy.view(), "Speed");
}

// Characters of texts beyond ASCII: counted with stray bytes as one
// character each, found by position, and for an interned text (which
// threads share) the offsets are made once however many threads ask.
TEST(SharedText, CharactersByPosition) {
    const SharedText own = SharedText::from(
        "\xC3\xA9"
        "a"
        "\xFF\xE2\x82\xAC");
    ASSERT_EQ(own.char_count(), 4u);
    const char* expected[] = {"\xC3\xA9", "a", "\xFF", "\xE2\x82\xAC"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(own.char_at(i), expected[i]) << i;

    const SharedText shared = Symbol::intern("\xC3\xBC\xC3\xA9x").shared();
    std::vector<std::thread> threads;
    std::vector<std::string> seen(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &seen, t] {
            for (int n = 0; n < 200; ++n)
                seen[t] = std::string(shared.char_at(2)) + std::string(shared.char_at(0));
        });
    }
    for (std::thread& t : threads) t.join();
    for (const std::string& s : seen) EXPECT_EQ(s, "x\xC3\xBC");
    EXPECT_EQ(shared.char_count(), 3u);
}

}  // namespace
}  // namespace zuv_x
