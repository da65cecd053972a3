/*
 * Checks the cut of a name as plain text, then reads a name back from the system to see that the
 * same cut reached the thread.
 */
#include "zuv_base/thread_name.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace zuv_base {
namespace {

TEST(ThreadName, CutsAtFifteenBytesWithoutSplittingACharacter) {
    struct Case {
        std::string_view name;
        std::string_view kept;
    };
    const Case cases[] = {
        {"", ""},
        {"zuv-voxel-3", "zuv-voxel-3"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"sixteen-bytes-xx", "sixteen-bytes-x"},
        // "é" (2 bytes) would straddle byte 15: it goes whole.
        {"zuv-realtime \xC3\xA9t\xC3\xA9", "zuv-realtime \xC3\xA9"},
        {"zuv-realtime--\xC3\xA9", "zuv-realtime--"},
        {"abcdefghijkl\xE2\x82\xAC", "abcdefghijkl\xE2\x82\xAC"},
        {"abcdefghijklm\xE2\x82\xAC", "abcdefghijklm"},
    };
    for (const Case& c : cases) EXPECT_EQ(thread_name_cut(c.name), c.kept) << c.name;
}

TEST(ThreadName, NamesTheCallingThread) {
    std::string seen;
    // A thread of its own keeps the test runner's name unchanged, and the join makes `seen`
    // complete before it is compared.
    std::thread([&] {
        set_thread_name("zuv-test-thread-long-name");
        // Fifteen bytes and the NUL; Linux refuses to fill a smaller buffer.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        seen = buffer;
    }).join();
    EXPECT_EQ(seen, "zuv-test-thread");
}

}  // namespace
}  // namespace zuv_base
