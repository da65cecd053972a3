#include "zuv_ui/types.hpp"

#include "zuv_base/siphash.hpp"

namespace zuv_ui {
namespace {

// Fixed keys: ids are stable across runs. Changing them moves every stored
// open state and popup of a running context, nothing on disk.
constexpr std::uint64_t kIdKey0 = 0x7a75765f75692d31ULL;
constexpr std::uint64_t kIdKey1 = 0x6964732d76312e30ULL;

void add_text(zuv_base::SipHasher<1, 3>& h, std::string_view text) {
    // Length first, so ("ab", "c") and ("a", "bc") differ.
    h.u64(text.size());
    for (char c : text) h.u8(static_cast<std::uint8_t>(c));
}

}  // namespace

Id id_from_text(std::string_view text) {
    zuv_base::SipHasher<1, 3> h(kIdKey0, kIdKey1);
    h.u8(1);
    add_text(h, text);
    return h.finish();
}

Id child_id(std::string_view prefix, std::string_view text) {
    zuv_base::SipHasher<1, 3> h(kIdKey0, kIdKey1);
    h.u8(2);
    add_text(h, prefix);
    add_text(h, text);
    return h.finish();
}

Id child_id(Id parent, std::string_view text) {
    zuv_base::SipHasher<1, 3> h(kIdKey0, kIdKey1);
    h.u8(3);
    h.u64(parent);
    add_text(h, text);
    return h.finish();
}

}  // namespace zuv_ui
