# Turns a file into a C++ source holding its bytes, so a data file the
# library needs is compiled in and nothing has to be installed beside the
# program. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<identifier> -P embed_file.cmake
# The source defines zuv_xui::detail::<NAME> (the bytes) and <NAME>_size.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace zuv_xui::detail {\n"
  "extern const std::uint8_t ${NAME}[];\n"
  "extern const std::size_t ${NAME}_size;\n"
  "const std::uint8_t ${NAME}[] = {\n${bytes}\n};\n"
  "const std::size_t ${NAME}_size = sizeof(${NAME});\n"
  "}  // namespace zuv_xui::detail\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
