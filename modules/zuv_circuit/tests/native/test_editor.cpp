// A native Circuit editor for tests: it leaves a mark in the project it
// was given, so a test sees that it ran and where, and returns the status
// it was built with.

#include <cstdint>
#include <fstream>
#include <string>

extern "C" __attribute__((visibility("default"))) std::int32_t zuv_circuit_editor_main_v1(
    const char* project_folder) {
    std::ofstream(std::string(project_folder) + "/native-editor-ran.txt") << ZUV_TEST_EDITOR_STATUS;
    return ZUV_TEST_EDITOR_STATUS;
}
