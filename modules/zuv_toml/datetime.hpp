#pragma once
// TOML date-times in their four forms. A value keeps which parts were
// written: a date, a time, and with both an offset. Seconds may be left out
// in the text (they read as 0); a fraction keeps at most nanoseconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zuv_toml {

struct Date {
    std::uint16_t year = 0;
    std::uint8_t month = 1;  // 1..12
    std::uint8_t day = 1;    // 1..31, within the month
    bool operator==(const Date&) const = default;
};

struct Time {
    std::uint8_t hour = 0;    // 0..23
    std::uint8_t minute = 0;  // 0..59
    std::uint8_t second = 0;  // 0..60 (a leap second)
    std::uint32_t nanosecond = 0;
    // Digits of the fraction as written (at most 9 kept); 0 means none.
    std::uint8_t fraction_digits = 0;
    bool operator==(const Time&) const = default;
};

struct Offset {
    bool utc = true;           // written as Z
    std::int16_t minutes = 0;  // east of UTC, when not `utc`
    bool operator==(const Offset&) const = default;
};

enum class DatetimeForm : std::uint8_t { OffsetDateTime, LocalDateTime, LocalDate, LocalTime };

struct Datetime {
    std::optional<Date> date;
    std::optional<Time> time;
    std::optional<Offset> offset;  // only with both date and time

    DatetimeForm form() const;
    // All parts in range and present in one of the four combinations.
    bool valid() const;
    // TOML notation: "1979-05-27T07:32:00.5-07:00", "1979-05-27", "07:32:00".
    std::string to_string() const;
    // Reads one date-time written in TOML notation, the whole text.
    static std::optional<Datetime> parse(std::string_view text);

    bool operator==(const Datetime&) const = default;
};

namespace detail {
// Reads a date-time at the start of `text`; gives the value and the number of
// bytes it covers, or none when the text there is no valid date-time.
struct DatetimeScan {
    Datetime value;
    std::size_t length = 0;
};
std::optional<DatetimeScan> scan_datetime(std::string_view text);
// True when `text` starts the way only a date-time can: "dddd-" or "dd:".
bool looks_like_datetime(std::string_view text);
}  // namespace detail

}  // namespace zuv_toml
