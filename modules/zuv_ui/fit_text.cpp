#include "zuv_ui/fit_text.hpp"

#include <algorithm>
#include <vector>

namespace zuv_ui {

std::string fit_text(std::string_view text, float width,
                     const std::function<float(std::string_view)>& width_of) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (text.empty()) return {};
    // ends[k]: the byte length of the text's first k characters, found as
    // far as the search has looked.
    std::vector<std::size_t> ends{0};
    const auto end_of = [&](std::size_t count) {
        while (ends.size() <= count && ends.back() < text.size()) {
            std::size_t at = ends.back() + 1;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
            ends.push_back(at);
        }
        return ends[std::min(count, ends.size() - 1)];
    };
    // The first start too wide without "…" bounds every cut: "…" only
    // widens it. Reaching the whole text, it is the answer when it fits.
    std::size_t too_wide = 1;
    while (true) {
        const std::size_t end = end_of(too_wide);
        if (end == text.size()) {
            if (width_of(text) <= width) return std::string(text);
            too_wide = ends.size() - 1;
            break;
        }
        if (width_of(text.substr(0, end)) > width) break;
        too_wide *= 2;
    }
    // `fits` characters fit with the "…" (none: the "…" alone); `fails` do not.
    std::string candidate;
    std::size_t fits = 0;
    std::size_t fails = too_wide;
    while (fails - fits > 1) {
        const std::size_t middle = fits + (fails - fits) / 2;
        candidate.assign(text.substr(0, end_of(middle)));
        candidate += kEllipsis;
        if (width_of(candidate) <= width) {
            fits = middle;
        } else {
            fails = middle;
        }
    }
    std::string out(text.substr(0, end_of(fits)));
    out += kEllipsis;
    return out;
}

std::string fit_text(Ui& ui, std::string_view text, float width, const TextStyle& style) {
    return fit_text(text, width, [&](std::string_view t) { return ui.measure(t, style).x; });
}

}  // namespace zuv_ui
