#pragma once
// One PUBLIC or EDIT field of a script as the editor lists it: from the file
// alone (start values) or from a live instance (current values).

#include <cstdint>
#include <string>

#include "zuv_x/ast.hpp"
#include "zuv_x/value.hpp"

namespace zuv_x {

struct ScriptFieldEntry {
    std::string name;
    XType type;
    XValue value;
    Visibility visibility = Visibility::Public;  // Public or Edit, never None
    // The names of the parse that declared the field, which `type` may use
    // (a class type), kept for as long as the entry lives.
    NameSetPtr names;
};

}  // namespace zuv_x
