# Turns a file into a C++ source holding its bytes, so a data file the
# program needs (a font, a picture) is compiled in and nothing has to be
# installed beside it. Run as a script:
#   cmake -DINPUT=<file> -DOUTPUT=<source> -DNAME=<identifier>
#         [-DNAMESPACE=<a::b>] -P embed_file.cmake
# The source defines <NAMESPACE>::<NAME> (the bytes; default namespace
# zuv_xui::detail) and <NAME>_size.
#
# The bytes are taken by the assembler's .incbin, so a 10 MiB font costs no
# compile time; the file's digest is part of the source, so a changed file
# makes a changed source (and compiler caches see it).
if(NOT NAMESPACE)
  set(NAMESPACE "zuv_xui::detail")
endif()
file(SHA256 "${INPUT}" digest)
file(SIZE "${INPUT}" size)
# The Itanium name of <NAMESPACE>::<NAME>, which the assembly defines.
string(REPLACE "::" ";" parts "${NAMESPACE}")
set(mangled "_ZN")
foreach(part IN LISTS parts ITEMS ${NAME})
  string(LENGTH "${part}" length)
  string(APPEND mangled "${length}${part}")
endforeach()
string(APPEND mangled "E")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "#include <cstddef>\n#include <cstdint>\n\n"
  "namespace ${NAMESPACE} {\n"
  "extern const std::uint8_t ${NAME}[];\n"
  "extern const std::size_t ${NAME}_size;\n"
  "const std::size_t ${NAME}_size = ${size};\n"
  "}  // namespace ${NAMESPACE}\n\n"
  "asm(\"# sha256 ${digest}\\n\"\n"
  "    \".pushsection .rodata\\n\"\n"
  "    \".balign 16\\n\"\n"
  "    \".globl ${mangled}\\n\"\n"
  "    \".type ${mangled}, @object\\n\"\n"
  "    \"${mangled}:\\n\"\n"
  "    \".incbin \\\"${INPUT}\\\"\\n\"\n"
  "    \".size ${mangled}, ${size}\\n\"\n"
  "    \".byte 0\\n\"\n"
  "    \".popsection\\n\");\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
