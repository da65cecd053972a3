// Interface documents laid out: any document the reader accepts is placed
// on a large and a tiny screen, with every xui element embedding the
// document itself (up to the embedding limit). Nothing may crash or hang,
// and every box it places is finite.

#include <cmath>
#include <memory>

#include "check.hpp"
#include "zuv_xui/doc/parse.hpp"
#include "zuv_xui/style/layout.hpp"

namespace {

bool finite(const zuv_xui::Rect& r) {
    return std::isfinite(r.x0) && std::isfinite(r.y0) && std::isfinite(r.x1) && std::isfinite(r.y1);
}

// Text as wide as half its size a character, wrapped at the width given.
zuv_xui::Size2 measure(std::string_view text, float size, float wrap_width) {
    const float width = static_cast<float>(text.size()) * size * 0.5f;
    if (!(wrap_width > 0.0f) || width <= wrap_width) return {width, size};
    return {wrap_width, size * std::ceil(width / wrap_width)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto document = zuv_xui::parse_document(zuv_fuzz::as_text(data, size));
    if (!document) return 0;
    const auto root = std::make_shared<const zuv_xui::InterfaceElement>(std::move(*document));
    zuv_xui::LayoutHost host;
    host.load_interface = [&](std::string_view) { return root; };
    for (const zuv_xui::Rect viewport :
         {zuv_xui::Rect{0, 0, 1280, 720}, zuv_xui::Rect{0, 0, 3, 2}}) {
        const auto layout = zuv_xui::layout_interface(root, viewport, measure, host);
        ZUV_FUZZ_CHECK(std::isfinite(layout.scale), "{}", layout.scale);
        for (const zuv_xui::LayoutBox& box : layout.boxes) {
            ZUV_FUZZ_CHECK(finite(box.rect), "{} {} {} {}", box.rect.x0, box.rect.y0, box.rect.x1,
                           box.rect.y1);
            ZUV_FUZZ_CHECK(finite(box.clip));
        }
    }
    return 0;
}
