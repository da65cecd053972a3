#pragma once
// A parsed X source file and what the editor and the loader read from it
// without running it.

#include <string_view>
#include <vector>

#include "zuv_x/ast.hpp"
#include "zuv_x/field_entry.hpp"

namespace zuv_x {

struct Program {
    // The names this parse interned; first, so they outlive the statements.
    NameSetPtr names;

    // Top-level statements in source order. Declarations among them are
    // shared records that outlive the Program once an interpreter holds them.
    std::vector<StmtPtr> statements;

    // The top-level class declarations in source order. Loading registers and
    // links classes in this order so that the first error is the same on
    // every run.
    std::vector<ClassPtr> classes() const;
    // The top-level function declarations in source order.
    std::vector<FunctionPtr> functions() const;

    // The class that stands for the whole file: among the top-level classes
    // sorted by name bytes, the first whose full-Unicode lower-cased name
    // equals the lower-cased `preferred_name` (usually the file's stem), else
    // the first in that order. Null when the file declares no class.
    ClassPtr main_class(std::string_view preferred_name) const;

    // The PUBLIC and EDIT fields of the main class and of its RIDE ancestors
    // declared in this same file, root-most ancestor first, each with the
    // start value its initialiser gives when that is a plain constant of the
    // declared type, else the type's default. A field declared again lower in
    // the chain keeps its place but takes the later declaration; declared
    // again without PUBLIC or EDIT it drops out. Never runs X code.
    std::vector<ScriptFieldEntry> declared_fields(std::string_view preferred_name) const;
};

}  // namespace zuv_x
