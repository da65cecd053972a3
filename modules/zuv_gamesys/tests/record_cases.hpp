#pragma once
// Table-driven checks of one scene record read on its own: each case is a
// JSON text and either the record it reads as or the reader's message
// (without its position, which the scene-level tests cover).

#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zuv_json/json.hpp"

namespace zuv_gamesys_test {

template <typename R>
struct RecordCase {
    std::string json;
    std::variant<R, std::string> expected;
};

inline std::string without_position(const std::string& message) {
    const auto at = message.rfind(" at line ");
    return at == std::string::npos ? message : message.substr(0, at);
}

template <typename R>
void check_record_cases(const std::vector<RecordCase<R>>& cases) {
    for (const auto& c : cases) {
        auto got = zuv_json::from_text<R>(c.json);
        if (const R* want = std::get_if<R>(&c.expected)) {
            ASSERT_TRUE(got) << c.json << "\n" << got.error().text();
            EXPECT_EQ(*got, *want) << c.json;
        } else {
            ASSERT_FALSE(got) << c.json;
            EXPECT_EQ(without_position(got.error().message()), std::get<std::string>(c.expected))
                << c.json;
        }
    }
}

// Writing then reading gives the same value.
template <typename R>
void expect_round_trip(const R& value) {
    const std::string text = zuv_json::to_text(value);
    auto back = zuv_json::from_text<R>(text);
    ASSERT_TRUE(back) << text << "\n" << back.error().text();
    EXPECT_EQ(*back, value) << text;
    EXPECT_EQ(zuv_json::to_text(*back), text);
}

}  // namespace zuv_gamesys_test
