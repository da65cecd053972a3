/*
 * Holds the parts of the record readers that need no template: sorting a JSON number into a
 * BufferedValue, and turning failures of the buffered and date-time readers into JsonError.
 */
#include "zuv_circuit/json_records.hpp"

namespace zuv_circuit {

BufferedValue BufferedTree::number(const zuv_json::Number& n) {
    BufferedValue v;
    // The kinds stay apart so that 18446744073709551615 keeps its value as Unsigned; a signed
    // field could not hold it.
    switch (n.kind) {
        case zuv_json::Number::Kind::U64:
            v.kind = BufferedValue::Kind::Unsigned;
            v.unsigned_value = n.u;
            break;
        case zuv_json::Number::Kind::I64:
            v.kind = BufferedValue::Kind::Signed;
            v.signed_value = n.i;
            break;
        case zuv_json::Number::Kind::F64:
            v.kind = BufferedValue::Kind::Float;
            v.float_value = n.f;
            break;
    }
    return v;
}

JsonError buffered_json_error(const BufferedError& error) {
    // For example, "invalid type: unit value, expected x" becomes "invalid type: null, expected
    // x".
    constexpr std::string_view unit = "invalid type: unit value, ";
    if (std::string_view(error.message).starts_with(unit)) {
        return JsonError::custom("invalid type: null, " + error.message.substr(unit.size()));
    }
    return JsonError::custom(error.message);
}

JsonResult<zuv_toml::Datetime> parse_toml_datetime(std::string_view text) {
    auto datetime = zuv_toml::Datetime::parse(text);
    if (!datetime) return JsonFail(JsonError::custom(std::string(message::invalid_datetime)));
    return std::move(*datetime);
}

}  // namespace zuv_circuit
