// The editor's renderer mode in a program of its own, for the tests of the
// pictures drawn in a child: the test program cannot run itself in that
// mode as the editor does.

#include "zuv_preview/picture_renderer.hpp"

int main(int argc, char** argv) {
    if (argc == 4) zuv_preview::run_model_renderer(argv[2], argv[3]);
    zuv_preview::run_picture_renderer(argc == 2 ? argv[1] : "");
}
