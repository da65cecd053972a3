// The scene file reader and writer: a refusal says why; an accepted document
// can be written exactly when all its floats are finite, reads back as the
// same document (terrain heights as the file keeps them, to three decimals),
// and writes the same bytes every time.

#include "zuv_gamesys/scene_file.hpp"
#include "check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zuv_gamesys::SceneFile;
    auto document = SceneFile::parse(zuv_fuzz::as_text(data, size));
    if (!document) {
        ZUV_FUZZ_CHECK(!document.error().text().empty());
        return 0;
    }
    auto text = document->to_text();
    auto non_finite = document->find_non_finite();
    ZUV_FUZZ_CHECK(text.has_value() == !non_finite.has_value(), "{}",
                   text ? "written with a non-finite float" : text.error().text());
    if (!text) return 0;

    auto again = SceneFile::parse(*text);
    ZUV_FUZZ_CHECK(again.has_value(), "{}\n{}", again ? "" : again.error().text(), *text);
    SceneFile kept = *document;
    for (auto& entity : kept.entities) {
        if (!entity.terrain) continue;
        for (float& h : entity.terrain->heights) h = zuv_gamesys::terrain::rounded_height(h);
    }
    ZUV_FUZZ_CHECK(*again == kept, "{}", *text);
    auto second = again->to_text();
    ZUV_FUZZ_CHECK(second && *second == *text, "{}", *text);
    ZUV_FUZZ_CHECK(document->to_text() == text);
    return 0;
}
