/*
 * Checks how date-times are recognised, classified and written back. The table of accepted texts
 * goes through the document parser, and its expected notation is then read again by
 * Datetime::parse, so the two entry points are held to the same result. The other tests cover the
 * numeric fields, a date followed by a space but no time, and texts that have to be refused.
 */
#include "zuv_toml/datetime.hpp"

#include <gtest/gtest.h>

#include "zuv_toml/parser.hpp"

namespace zuv_toml {
namespace {

TEST(Datetime, TheFourForms) {
    struct Case {
        std::string_view written;
        DatetimeForm form;
        std::string_view text;  // the TOML notation it is given back in
    };
    const Case cases[] = {
        {"1979-05-27T07:32:00Z", DatetimeForm::OffsetDateTime, "1979-05-27T07:32:00Z"},
        {"1979-05-27t07:32:00z", DatetimeForm::OffsetDateTime, "1979-05-27T07:32:00Z"},
        {"1979-05-27T00:32:00.999999-07:00", DatetimeForm::OffsetDateTime,
         "1979-05-27T00:32:00.999999-07:00"},
        {"1979-05-27 07:32:00+05:30", DatetimeForm::OffsetDateTime, "1979-05-27T07:32:00+05:30"},
        {"1979-05-27T07:32:00", DatetimeForm::LocalDateTime, "1979-05-27T07:32:00"},
        // Seconds may be left out (TOML 1.1).
        {"1979-05-27T07:32", DatetimeForm::LocalDateTime, "1979-05-27T07:32:00"},
        {"1979-05-27 07:32Z", DatetimeForm::OffsetDateTime, "1979-05-27T07:32:00Z"},
        {"1979-05-27", DatetimeForm::LocalDate, "1979-05-27"},
        {"2000-02-29", DatetimeForm::LocalDate, "2000-02-29"},
        {"07:32:00", DatetimeForm::LocalTime, "07:32:00"},
        {"07:32", DatetimeForm::LocalTime, "07:32:00"},
        {"00:32:00.5", DatetimeForm::LocalTime, "00:32:00.5"},
        // Fractions keep nanoseconds at most.
        {"00:32:00.1234567891", DatetimeForm::LocalTime, "00:32:00.123456789"},
        {"23:59:60", DatetimeForm::LocalTime, "23:59:60"},
    };
    for (const Case& c : cases) {
        auto parsed = parse(std::string("d = ") + std::string(c.written) + "\n");
        // The message is streamed only when the assertion fails, so `error()` is not called on a
        // successful result.
        ASSERT_TRUE(parsed) << c.written << ": " << parsed.error().message;
        const Value& value = *parsed->find("d");
        ASSERT_TRUE(value.is_datetime()) << c.written;
        EXPECT_EQ(value.datetime_if()->form(), c.form) << c.written;
        EXPECT_EQ(value.datetime_if()->to_string(), c.text) << c.written;
        // The value begins after the four bytes of `d = `, so 1979-05-27 spans 4 to 14. The length
        // is that of the written text, not of the normalised one.
        EXPECT_EQ(value.span, (Span{4, 4 + c.written.size()})) << c.written;
        EXPECT_EQ(Datetime::parse(c.text), *value.datetime_if()) << c.written;
    }
}

TEST(Datetime, FieldsOfAnOffsetDateTime) {
    auto dt = Datetime::parse("1979-05-27T00:32:07.25-07:30");
    ASSERT_TRUE(dt);
    EXPECT_EQ(dt->date, (Date{1979, 5, 27}));
    // The fraction .25 is 250000000 nanoseconds, and the final 2 matches its two written digits.
    EXPECT_EQ(dt->time, (Time{0, 32, 7, 250000000, 2}));
    // The sign covers hours and minutes together: -(7 * 60 + 30) = -450 minutes.
    EXPECT_EQ(dt->offset, (Offset{false, -450}));
}

TEST(Datetime, ADateFollowedByAComment) {
    // A space only joins a time that follows it directly.
    auto parsed = parse("d = 1979-05-27 # a comment\n");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->find("d")->datetime_if()->form(), DatetimeForm::LocalDate);
}

TEST(Datetime, InvalidTexts) {
    // 1900 is no leap year, as it divides by 100 but not by 400, while 2000-02-29 is accepted
    // above. Second 60 is accepted too, but 61 is not. The last text shows that a valid beginning
    // is not enough.
    for (std::string_view text :
         {"1979-5-27", "1979-05-32", "1900-02-29", "1979-05-27T24:00:00", "07:32:61", "07:32:00.",
          "1979-05-27T07:32:00+07", "7:32:00", "1979-05-27T07:32:00Zjunk"}) {
        EXPECT_FALSE(Datetime::parse(text)) << text;
    }
}

}  // namespace
}  // namespace zuv_toml
