#pragma once
// The store listing form's pieces that need no window.

#include <string>
#include <string_view>

namespace zuv_editor {

// The listing's address name: ASCII letters lower-cased and digits kept,
// every other character a "-", runs of "-" made one and none at either
// end, cut to 64 characters. Empty for a title of punctuation only.
std::string store_slug(std::string_view title);

}  // namespace zuv_editor
