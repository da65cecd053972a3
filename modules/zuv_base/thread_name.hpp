#pragma once
// Names the calling thread for debuggers, `top -H` and crash reports.

#include <string>
#include <string_view>

namespace zuv_base {

// The name as the system keeps it: at most 15 bytes (Linux's limit), cut at
// a UTF-8 character boundary so no character is split.
std::string thread_name_cut(std::string_view name);

// Names the calling thread with thread_name_cut(name). Naming is a help,
// not a duty: a system that refuses the name is ignored.
void set_thread_name(std::string_view name);

}  // namespace zuv_base
