#pragma once
// The word test of the editor's searches (the command palette, the project
// search): every word of the query in the lower-cased title or keywords.

#include <string_view>

namespace zuv_editor {

// True when each white-space separated word of `query` (already lower-cased
// by the caller) occurs in the Unicode lower-cased `title` or `keywords`;
// true for a query without words.
bool palette_matches(std::string_view query, std::string_view title, std::string_view keywords);

}  // namespace zuv_editor
