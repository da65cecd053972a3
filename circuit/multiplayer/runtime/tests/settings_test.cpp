/*
 * Checks the settings readers and the derived addresses against tables of literal text and
 * expected results, without files or a network. Each row goes through the public functions, and a
 * failure prints the input that caused it. The rows fix the lenient behaviour too: wrong types,
 * broken syntax and blank values must end in defaults.
 */
#include "zuv_multiplayer/settings.hpp"

#include <gtest/gtest.h>

namespace zuv_multiplayer {
namespace {

TEST(MultiplayerSettings, ReadsTheCircuitTableWithDefaults) {
    const MultiplayerSettings defaults;
    EXPECT_EQ(defaults.connect_url, "wss://play.zuv.dev/api/v1/realtime/connect");
    EXPECT_EQ(defaults.service_base_url(), "https://play.zuv.dev/api/v1");
    EXPECT_EQ(defaults.token_address(), "https://play.zuv.dev/api/v1/multiplayer/tokens/anonymous");

    struct Case {
        const char* text;
        MultiplayerSettings expected;
    };
    // Starts from the defaults and applies one change, so a row names just the fields that should
    // differ.
    auto with = [](auto change) {
        MultiplayerSettings s;
        change(s);
        return s;
    };
    // Whole structs are compared, so a row also fails when a field it does not mention changes.
    // The no-break and ideographic spaces around e1 show that trimming covers more than ASCII
    // blanks.
    const Case cases[] = {
        {"", defaults},
        {"[zuv.multiplayer]\nenvironment = \"e1\"\n", defaults},  // unquoted: zuv → multiplayer
        {"[\"zuv.multiplayer\"]\nenvironment = \"   \"\n", defaults},
        {"[\"zuv.multiplayer\"]\nenvironment = 42\n", defaults},
        {"\"zuv.multiplayer\" = 3\n", defaults},
        {"[\"zuv.multiplayer\"]\nenvironment = \"e1\"\n[other]\nx = \n",
         defaults},  // a syntax error anywhere
        {"[\"zuv.multiplayer\"]\nenvironment = \"\\u00a0e1\\u3000\"\nworld = \"\"\n",
         with([](auto& s) { s.environment = "e1"; })},
        {"[\"zuv.multiplayer\"]\nworld = \"  w2 \"\ntokens = \" backend \"\ntoken_url = "
         "\"http://b/t\"\nextra = 1\n",
         with([](auto& s) {
             s.world = "w2";
             // The text has " backend "; without trimming, token_address would not recognise the
             // mode.
             s.tokens = "backend";
             s.token_url = "http://b/t";
         })},
    };
    for (const Case& c : cases) EXPECT_EQ(MultiplayerSettings::parse(c.text), c.expected) << c.text;
    // Index 7 is the last row, the one in backend mode; a row added before it shifts the index.
    EXPECT_EQ(MultiplayerSettings::parse(cases[7].text).token_address(), "http://b/t");
}

TEST(MultiplayerSettings, DerivesTheServiceBaseAndTokenAddress) {
    struct Case {
        std::string connect;
        std::string tokens;
        std::string base;
        std::string token;
    };
    // The second row repeats the suffix, and both copies must go. In the third, the query stands
    // at the end, so the suffix no longer matches and stays. The last is in backend mode without a
    // token_url, hence the empty address.
    const Case cases[] = {
        {"ws://h:8/api/realtime/connect/", "anonymous", "http://h:8/api",
         "http://h:8/api/multiplayer/tokens/anonymous"},
        {"wss://h/x/realtime/connect/realtime/connect", "Backend", "https://h/x",
         "https://h/x/multiplayer/tokens/anonymous"},
        {"wss://h/realtime/connect?a=1", "custom", "https://h/realtime/connect?a=1",
         "https://h/realtime/connect?a=1/multiplayer/tokens/anonymous"},
        {"https://h/api///", "anonymous", "https://h/api",
         "https://h/api/multiplayer/tokens/anonymous"},
        {"wss://h/api", "backend", "https://h/api", ""},
    };
    for (const Case& c : cases) {
        MultiplayerSettings s;
        s.connect_url = c.connect;
        s.tokens = c.tokens;
        EXPECT_EQ(s.service_base_url(), c.base) << c.connect;
        EXPECT_EQ(s.token_address(), c.token) << c.connect;
    }
}

TEST(MultiplayerSettings, FindsTheEnabledLockEntryAndTheFirstScene) {
    struct Case {
        const char* lock;
        bool enabled;
    };
    // "no" is a string, not a boolean, so that entry still counts as enabled. In the fourth row
    // the second entry decides, although the first is disabled.
    const Case locks[] = {
        {"[[circuit]]\nid = \"zuv.multiplayer\"\n", true},
        {"[[circuit]]\nid = \"zuv.multiplayer\"\nenabled = false\n", false},
        {"[[circuit]]\nid = \"zuv.multiplayer\"\nenabled = \"no\"\n", true},
        {"[[circuit]]\nid = \"zuv.multiplayer\"\nenabled = false\n[[circuit]]\nid = "
         "\"zuv.multiplayer\"\n",
         true},
        {"[[circuit]]\nid = \"zuv.other\"\n", false},
        {"circuit = 1\n", false},
        {"[[circuit]\n", false},
    };
    for (const Case& c : locks) EXPECT_EQ(multiplayer_circuit_enabled(c.lock), c.enabled) << c.lock;

    EXPECT_EQ(main_scene(std::nullopt), "main.zscene");
    // The leading blank stays, unlike in the settings table, where values are trimmed; the empty
    // name below is kept as well.
    EXPECT_EQ(main_scene("[project]\nmain_scene = \" levels/a.zscene\"\n"), " levels/a.zscene");
    EXPECT_EQ(main_scene("[project]\nmain_scene = \"\"\n"), "");
    EXPECT_EQ(main_scene("[project]\nmain_scene = 3\n"), "main.zscene");
    EXPECT_EQ(main_scene("project = 3\n"), "main.zscene");
    EXPECT_EQ(main_scene("[project\n"), "main.zscene");
}

}  // namespace
}  // namespace zuv_multiplayer
