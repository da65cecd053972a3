#pragma once
// Project paths cut to the width of a narrow box so that what tells files
// apart, the name at the end, stays in view.

#include <functional>
#include <string>
#include <string_view>

namespace zuv_editor {

// `path` ("interfaces/hud.xui") cut to `width` as `width_of` measures
// texts: the whole path when it fits; else "…/" and the most of its last
// folders, whole, that fit with the file's name ("…/hud.xui"); else "…" and
// the longest end of the name, in whole UTF-8 characters, that fits
// ("…d.xui"); else "…" alone.
std::string fit_path(std::string_view path, float width,
                     const std::function<float(std::string_view)>& width_of);

}  // namespace zuv_editor
