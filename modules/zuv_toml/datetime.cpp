/*
 * Reads, checks and writes TOML dates and times. scan_datetime works from left to right: a date,
 * then a time through scan_time, then an offset, and it reports how much text it used so that a
 * caller can read on from there. Datetime::parse accepts a scan only when it used the whole text.
 * The digit reader answers -1 for missing digits, and its callers test for that before they use
 * the number.
 */
#include "zuv_toml/datetime.hpp"

#include <fmt/format.h>

namespace zuv_toml {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number written by `count` digits at `at`, or -1 when any is missing.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    // Callers ask for two or four digits, so the value stays at 9999 or below.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool leap_year(int year) {
    // Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && leap_year(year)) return 29;
    return days[month - 1];
}

bool date_valid(const Date& d) {
    // The month is tested first because days_in_month uses it as an index into a table of twelve.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= days_in_month(d.year, d.month);
}

bool time_valid(const Time& t) {
    // Second 60 leaves room for a leap second and is accepted in any minute.
    return t.hour <= 23 && t.minute <= 59 && t.second <= 60 && t.nanosecond < 1000000000 &&
           t.fraction_digits <= 9;
}

bool offset_valid(const Offset& o) {
    return o.utc || (o.minutes > -24 * 60 && o.minutes < 24 * 60);
}

// "HH:MM[:SS[.fraction]]" at `at`; gives the time and the end of it.
std::optional<std::pair<Time, std::size_t>> scan_time(std::string_view text, std::size_t at) {
    int hour = digits(text, at, 2);
    if (hour < 0 || at + 2 >= text.size() || text[at + 2] != ':') return std::nullopt;
    int minute = digits(text, at + 3, 2);
    if (minute < 0) return std::nullopt;
    Time t;
    t.hour = static_cast<std::uint8_t>(hour);
    t.minute = static_cast<std::uint8_t>(minute);
    std::size_t end = at + 5;
    if (end < text.size() && text[end] == ':') {
        int second = digits(text, end + 1, 2);
        if (second < 0) return std::nullopt;
        t.second = static_cast<std::uint8_t>(second);
        end += 3;
        if (end < text.size() && text[end] == '.') {
            std::size_t first = end + 1;
            std::size_t i = first;
            std::uint32_t nanos = 0;
            while (i < text.size() && is_digit(text[i])) {
                // Digits after the ninth are read over but dropped, so the fraction is cut, not
                // rounded, and nine digits still fit 32 bits.
                if (i - first < 9) {
                    nanos = nanos * 10 + static_cast<std::uint32_t>(text[i] - '0');
                }
                ++i;
            }
            if (i == first) return std::nullopt;
            std::size_t kept = std::min<std::size_t>(i - first, 9);
            // Scales the kept digits to nanoseconds: ".5" gives 5 with one digit kept, and eight
            // more factors of ten make 500000000.
            for (std::size_t k = kept; k < 9; ++k) nanos *= 10;
            t.nanosecond = nanos;
            t.fraction_digits = static_cast<std::uint8_t>(kept);
            end = i;
        }
    }
    // Two digits can say up to 99, so the ranges are checked only here, once the parts are read.
    if (!time_valid(t)) return std::nullopt;
    return std::pair{t, end};
}

}  // namespace

// Expects a value for which valid() holds; one with neither date nor time would come out as
// LocalTime.
DatetimeForm Datetime::form() const {
    if (date && time) return offset ? DatetimeForm::OffsetDateTime : DatetimeForm::LocalDateTime;
    return date ? DatetimeForm::LocalDate : DatetimeForm::LocalTime;
}

bool Datetime::valid() const {
    if (!date && !time) return false;
    if (offset && !(date && time)) return false;
    if (date && !date_valid(*date)) return false;
    // date_valid sets no upper limit on the year, but the text form has just four digits for it.
    if (date && date->year > 9999) return false;
    if (time && !time_valid(*time)) return false;
    if (offset && !offset_valid(*offset)) return false;
    return true;
}

std::string Datetime::to_string() const {
    std::string out;
    if (date) out += fmt::format("{:04}-{:02}-{:02}", date->year, date->month, date->day);
    if (date && time) out += 'T';
    if (time) {
        out += fmt::format("{:02}:{:02}:{:02}", time->hour, time->minute, time->second);
        if (time->fraction_digits > 0) {
            std::uint32_t nanos = time->nanosecond;
            // Undoes the scaling to nanoseconds: 50000000 with three digits becomes 50, and the
            // zero padding writes it as ".050".
            for (int k = time->fraction_digits; k < 9; ++k) nanos /= 10;
            out += fmt::format(".{:0{}}", nanos, time->fraction_digits);
        }
    }
    if (offset) {
        if (offset->utc) {
            out += 'Z';
        } else {
            int minutes = offset->minutes;
            // The sign is taken before the split into hours and minutes; -30 has zero hours and
            // would otherwise lose it. It is written "-00:30".
            char sign = minutes < 0 ? '-' : '+';
            if (minutes < 0) minutes = -minutes;
            out += fmt::format("{}{:02}:{:02}", sign, minutes / 60, minutes % 60);
        }
    }
    return out;
}

std::optional<Datetime> Datetime::parse(std::string_view text) {
    auto scan = detail::scan_datetime(text);
    if (!scan || scan->length != text.size()) return std::nullopt;
    return scan->value;
}

namespace detail {

// Looks only at the first characters: "2024-99" passes here, though scan_datetime refuses it.
bool looks_like_datetime(std::string_view text) {
    if (digits(text, 0, 4) >= 0 && text.size() > 4 && text[4] == '-') return true;
    return digits(text, 0, 2) >= 0 && text.size() > 2 && text[2] == ':';
}

std::optional<DatetimeScan> scan_datetime(std::string_view text) {
    Datetime value;
    std::size_t end = 0;
    bool time_follows = true;
    if (digits(text, 0, 4) >= 0 && text.size() > 4 && text[4] == '-') {
        int year = digits(text, 0, 4);
        int month = text.size() > 7 && text[7] == '-' ? digits(text, 5, 2) : -1;
        int day = month >= 0 ? digits(text, 8, 2) : -1;
        if (day < 0) return std::nullopt;
        Date d{static_cast<std::uint16_t>(year), static_cast<std::uint8_t>(month),
               static_cast<std::uint8_t>(day)};
        if (!date_valid(d)) return std::nullopt;
        value.date = d;
        end = 10;
        // The time follows a "T" or a space; a space only separates a time
        // that starts right after it, otherwise the date stands alone.
        if (end < text.size() && (text[end] == 'T' || text[end] == 't')) {
            end += 1;
        } else if (end < text.size() && text[end] == ' ' && digits(text, end + 1, 2) >= 0 &&
                   end + 3 < text.size() && text[end + 3] == ':') {
            end += 1;
        } else {
            time_follows = false;
        }
    }
    if (time_follows) {
        auto time = scan_time(text, end);
        if (!time) return std::nullopt;
        value.time = time->first;
        end = time->second;
        // An offset is read only after a date. In "12:30Z" the scan ends before the "Z" with
        // length 5, so Datetime::parse refuses the text.
        if (value.date && end < text.size()) {
            char c = text[end];
            if (c == 'Z' || c == 'z') {
                value.offset = Offset{true, 0};
                end += 1;
            } else if (c == '+' || c == '-') {
                int hours = digits(text, end + 1, 2);
                int minutes = end + 3 < text.size() && text[end + 3] == ':' && hours >= 0
                                  ? digits(text, end + 4, 2)
                                  : -1;
                if (minutes < 0 || hours > 23 || minutes > 59) return std::nullopt;
                // "-05:30" gives -(5 x 60 + 30) = -330. The largest total is 1439, which fits 16
                // bits.
                int total = hours * 60 + minutes;
                value.offset = Offset{false, static_cast<std::int16_t>(c == '-' ? -total : total)};
                end += 6;
            }
        }
    }
    return DatetimeScan{value, end};
}

}  // namespace detail
}  // namespace zuv_toml
