#pragma once
// Checks for the records read and written on their own: the exact error text
// of a read, position included, and write -> read -> write round trips.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "zuv_json/codec.hpp"

namespace zuv_gamesys::testing {

// The error text of reading `json` as a T, or "<read>" when it reads.
template <typename T>
std::string read_error(std::string_view json) {
    auto r = zuv_json::from_text<T>(json);
    return r ? std::string("<read>") : r.error().text();
}

// The record read from `json`; a failed read fails the test.
template <typename T>
T read_ok(std::string_view json) {
    auto r = zuv_json::from_text<T>(json);
    if (!r) {
        ADD_FAILURE() << "reading " << json << ": " << r.error().text();
        return T{};
    }
    return std::move(*r);
}

// Written, read back and written again: the same record and the same text.
template <typename T>
void expect_round_trip(const T& value) {
    const std::string text = zuv_json::to_text(value);
    auto back = zuv_json::from_text<T>(text);
    ASSERT_TRUE(back) << back.error().text() << "\n" << text;
    EXPECT_TRUE(*back == value) << text;
    EXPECT_EQ(zuv_json::to_text(*back), text);
}

// One reading case whose outcome is an error text.
struct ErrorCase {
    std::string_view json;
    std::string_view error;
};

template <typename T>
void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(read_error<T>(c.json), c.error) << c.json;
    }
}

}  // namespace zuv_gamesys::testing
