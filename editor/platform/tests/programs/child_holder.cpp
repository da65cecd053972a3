// A stand-in for an editor that holds children, for the tests that kill it
// outright: it starts, through the process layer, each shell script given
// as `<grace in ms> <script>`, holding the handles, then a detached
// `sleep`, writes one line per child with what the script printed first
// and a last line with the detached child's id, and waits to be killed.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "zuv_editor_platform/process.hpp"

int main(int argc, char** argv) {
    using zuv_editor::Process;
    using zuv_editor::ProcessOptions;
    std::vector<Process> held;
    for (int n = 1; n + 1 < argc; n += 2) {
        auto child = Process::spawn(ProcessOptions{
            .arguments = {"/bin/sh", "-c", argv[n + 1]},
            .stop_grace = std::chrono::milliseconds(std::atoi(argv[n])),
        });
        if (!child) {
            std::fprintf(stderr, "%s\n", child.error().text().c_str());
            return 1;
        }
        std::vector<std::string> lines;
        while (lines.empty() && child->wait_output(std::chrono::seconds(10)))
            lines = child->take_lines(zuv_editor::Stream::output);
        std::printf("%s\n", lines.empty() ? "" : lines.front().c_str());
        held.push_back(std::move(*child));
    }
    auto loose = Process::spawn(ProcessOptions{.arguments = {"sleep", "30"}});
    if (!loose) return 1;
    std::printf("%d\n", static_cast<int>(loose->id()));
    loose->detach();
    std::fflush(stdout);
    for (;;) ::pause();
}
