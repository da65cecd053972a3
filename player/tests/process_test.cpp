// Runs the player program as a process and checks its output and exit code.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "zuv_buildid/build_id.hpp"

namespace {

struct Outcome {
    int code = -1;
    std::string out;
};

Outcome run_player(const std::string& args) {
    std::string command = std::string("cd /tmp && ") + ZUV_PLAYER_PATH + " " + args + " 2>&1";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) outcome.out.append(buffer.data(), n);
    int status = pclose(pipe);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

TEST(PlayerProcess, InformationalOptions) {
    Outcome version = run_player("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "zuv-player 0.1.5\n");

    Outcome id = run_player("--build-id");
    EXPECT_EQ(id.code, 0);
    EXPECT_EQ(id.out, std::string(zuv_buildid::build_id()) + "\n");

    Outcome help = run_player("-h");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("Usage: zuv-player"), std::string::npos);
}

TEST(PlayerProcess, ExitCodes) {
    Outcome bad = run_player("--nonsense");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "zuv-player: unknown option `--nonsense` (see --help)\n");

    Outcome missing = run_player("/nonexistent-folder");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.out.find("no game found"), std::string::npos);
}

}  // namespace
