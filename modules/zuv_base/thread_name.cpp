/*
 * Shortens a thread name to what Linux accepts and gives it to the calling thread.
 */
#include "zuv_base/thread_name.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace zuv_base {

namespace {
constexpr std::size_t kMaxNameBytes = 15;  // 16 with the terminating NUL
}  // namespace

std::string thread_name_cut(std::string_view name) {
    // If the cut lands inside a character, the loop steps back to its lead byte: thirteen letters
    // and a three-byte character go from 15 to 13.
    std::size_t n = std::min(name.size(), kMaxNameBytes);
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return std::string(name.substr(0, n));
}

void set_thread_name(std::string_view name) {
    const std::string cut = thread_name_cut(name);
    // Linux rejects a longer name outright instead of shortening it, hence the cut beforehand.
    pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace zuv_base
