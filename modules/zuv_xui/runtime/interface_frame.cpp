/*
 * Turns a laid-out interface into the frame the renderer reads. Drawing measures the images,
 * builds a draw list with per-box state, tessellates it, then brings the host's copy of the glyph
 * atlas up to date and attaches a snapshot of it. The host carries what lasts between frames: the
 * fonts, the image size cache, the atlas pixels with their version, and the last published
 * snapshot. The order matters, because laying out text can grow the atlas, and texture coordinates
 * are divided by the atlas size at tessellation.
 */
#include "zuv_xui/runtime/interface_frame.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "zuv_xui/paint/painter.hpp"
#include "zuv_xui/runtime/image_header.hpp"
#include "zuv_xui/style/draw.hpp"
#include "zuv_xui/style/style.hpp"

namespace zuv_xui::runtime {

namespace {

// An image element's source: its first "src", and only without any "src"
// its "sprite".
std::optional<std::string_view> image_source(const InterfaceElement& element) {
    if (auto src = element.attribute("src")) return src;
    return element.attribute("sprite");
}

// The size from the file's header alone; 0 x 0 for anything unreadable.
zuv_base::Vec2 measure_file(const zuv_resource::ProjectResources& resources,
                            std::string_view path) {
    auto bytes = resources.read_bytes(path);
    if (!bytes) return {};
    auto size = read_image_size(*bytes);
    if (!size) return {};
    return {static_cast<float>(size->width), static_cast<float>(size->height)};
}

// Frames share one immutable snapshot per atlas version. While the version stands still the same
// pointer is returned, so an unchanged atlas costs no copy.
std::shared_ptr<const UiAtlas> atlas_copy(UiHost& host) {
    if (host.published_atlas && host.published_atlas->version == host.atlas_version) {
        return host.published_atlas;
    }
    // A new object is made instead of overwriting the published one, since earlier frames may
    // still hold that pointer and must keep the pixels their coordinates refer to.
    auto atlas = std::make_shared<UiAtlas>();
    atlas->width = host.atlas_width;
    atlas->height = host.atlas_height;
    atlas->version = host.atlas_version;
    atlas->pixels.resize(host.atlas_pixels.size() * sizeof(float));
    if (!atlas->pixels.empty()) {
        std::memcpy(atlas->pixels.data(), host.atlas_pixels.data(), atlas->pixels.size());
    }
    host.published_atlas = std::move(atlas);
    return host.published_atlas;
}

// Having a background property at all is enough; its value is not looked at, so even a fully
// transparent background takes the pointer.
bool takes_pointer(const LayoutBox& box) {
    const InterfaceElement& element = *box.element;
    return element.name == "panel" || element.name == "button" ||
           style_property(element, "background").has_value();
}

}  // namespace

// Gives one entry per distinct non-empty source, in the order the boxes first show it.
std::vector<MeasuredImage> measure_images(UiHost& host,
                                          const zuv_resource::ProjectResources& resources,
                                          const InterfaceLayout& layout) {
    std::vector<MeasuredImage> images;
    std::unordered_set<std::string_view> seen;  // views of the document's own text
    for (const LayoutBox& box : layout.boxes) {
        const InterfaceElement& element = *box.element;
        if (element.name != "image") continue;
        auto source = image_source(element);
        if (!source || source->empty() || !seen.insert(*source).second) continue;
        const std::string path(*source);
        auto known = host.image_sizes.find(path);
        // A file is read only when the host has no size for its path. Failures are stored as 0 x 0
        // as well, so an unreadable image is not read again each frame while its entry remains.
        if (known == host.image_sizes.end()) {
            // Every path is read through the project's resources, which keep
            // it inside the project, and only its header is decoded.
            known = host.image_sizes.emplace(path, measure_file(resources, path)).first;
        }
        images.push_back({path, known->second.x, known->second.y});
    }
    return images;
}

// Taking the delta consumes it, so each one has to be applied here or the host's pixels would
// drift from the font system's atlas. A whole delta resizes and clears the copy first; a partial
// one overwrites just its rectangle.
void follow_atlas(UiHost& host) {
    auto delta = host.fonts->take_atlas_delta();
    if (!delta) return;
    if (delta->whole) {
        host.atlas_width = delta->width;
        host.atlas_height = delta->height;
        host.atlas_pixels.assign(host.atlas_width * host.atlas_height, 0.0f);
    }
    const std::uint64_t x = delta->whole ? 0 : delta->x;
    const std::uint64_t y = delta->whole ? 0 : delta->y;
    for (std::uint64_t row = 0; row < delta->height; ++row) {
        const std::uint64_t to_y = y + row;
        if (to_y >= host.atlas_height) break;
        for (std::uint64_t col = 0; col < delta->width; ++col) {
            const std::uint64_t to_x = x + col;
            if (to_x >= host.atlas_width) break;
            const std::uint64_t from = row * delta->width + col;
            if (from >= delta->coverage.size()) break;
            // Both sides are row-major with different widths. For a delta 3 wide placed at x 4, y
            // 2 in an atlas 8 wide, row 1, column 2 reads coverage[5] and writes pixel 3 * 8 + 6 =
            // 30.
            host.atlas_pixels[to_y * host.atlas_width + to_x] = delta->coverage[from];
        }
    }
    ++host.atlas_version;
}

// Texts looked up by view, without a string made for each look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

// The boxes under the pointer as a set, so that the hover test costs about
// one path comparison per box drawn, not one per hovered box: a stack of
// many panels under the pointer would otherwise cost their square.
class HoveredBoxes {
  public:
    explicit HoveredBoxes(const std::vector<BoxPath>& hovered, std::uint64_t& comparisons)
        : paths_(hovered.size(), PathHash{}, CountingEqual{&comparisons}) {
        paths_.insert(hovered.begin(), hovered.end());
        // Filling the set may compare paths too; resetting afterwards leaves only the comparisons
        // made by look-ups.
        comparisons = 0;
    }
    bool contains(const BoxPath& path) const { return paths_.contains(path); }

  private:
    struct PathHash {
        std::size_t operator()(const BoxPath& path) const {
            // Starting from the length and multiplying after every step makes both depth and order
            // count, so {1, 2} and {2, 1} do not simply collide.
            std::size_t h = path.size();
            for (std::size_t step : path) h = (h ^ step) * 0x100000001b3ULL;
            return h;
        }
    };
    struct CountingEqual {
        // A pointer, because the set keeps its own copy of this functor; the counter must outlive
        // the set.
        std::uint64_t* count;
        bool operator()(const BoxPath& a, const BoxPath& b) const {
            ++*count;
            return a == b;
        }
    };
    std::unordered_set<BoxPath, PathHash, CountingEqual> paths_;
};

UiFrame draw_interface_frame(UiHost& host, const zuv_resource::ProjectResources& resources,
                             const InterfaceLayout& layout, const FrameInputs& inputs) {
    const std::vector<MeasuredImage> images = measure_images(host, resources, layout);
    std::vector<std::string> textures;
    const HoveredBoxes hovered(host.hovered, host.hover_comparisons);

    auto state_of = [&](const LayoutBox& box) {
        ElementState state;
        if (auto id = box.element->id(); id && inputs.classes) {
            if (auto found = inputs.classes->find(std::string(*id));
                found != inputs.classes->end()) {
                state.classes = found->second;
            }
        }
        state.hover = hovered.contains(box.path);
        state.pressed = host.pressed == box.path;
        state.focus = false;
        return state;
    };
    // Path -> its measured size and its texture handle, each found in one
    // look-up whatever the number of images.
    std::unordered_map<std::string_view, const MeasuredImage*> measured;
    // The keys are views into the strings of `images`, which therefore must stay unchanged while
    // this map is in use.
    for (const MeasuredImage& m : images) measured.emplace(m.path, &m);
    std::unordered_map<std::string, TextureHandle, TextHash, std::equal_to<>> texture_of;
    auto image_of = [&](std::string_view source) -> std::optional<InterfaceImage> {
        auto known = texture_of.find(source);
        if (known == texture_of.end()) {
            // The handle is the index the source is about to get in `textures`, so it is taken
            // before the push. The first two distinct sources get 0 and 1, and a repeat of the
            // first gets 0 again.
            known = texture_of.emplace(source, static_cast<TextureHandle>(textures.size())).first;
            textures.emplace_back(source);
        }
        InterfaceImage image;
        image.texture = known->second;
        if (auto m = measured.find(source); m != measured.end()) {
            image.width = m->second->width;
            image.height = m->second->height;
        }
        return image;
    };

    const std::vector<DrawCommand> commands =
        build_draw_list(layout, *host.fonts, state_of, image_of);
    std::vector<ClippedMesh> meshes =
        tessellate(commands, inputs.screen->pixels_per_point, *host.fonts);
    follow_atlas(host);

    UiFrame frame;
    frame.primitives.reserve(meshes.size());
    for (ClippedMesh& mesh : meshes) {
        if (mesh.indices.empty()) continue;
        UiPrimitive primitive;
        primitive.vertices = std::move(mesh.vertices);
        primitive.indices = std::move(mesh.indices);
        // A mesh without a texture keeps the default, the glyph atlas, which serves text and solid
        // shapes alike.
        if (mesh.texture && *mesh.texture < textures.size())
            primitive.texture = UiTexture::image(textures[*mesh.texture]);
        primitive.clip = {mesh.clip.x0, mesh.clip.y0, mesh.clip.x1, mesh.clip.y1};
        frame.primitives.push_back(std::move(primitive));
    }
    frame.atlas = atlas_copy(host);
    frame.size = inputs.screen->size;
    frame.pixels_per_point = inputs.screen->pixels_per_point;
    // Each hit is an index into this same layout's boxes; with no hits the result is false.
    frame.pointer_over = std::any_of(inputs.hits.begin(), inputs.hits.end(),
                                     [&](std::size_t i) { return takes_pointer(layout.boxes[i]); });
    return frame;
}

// The atlas is an empty object rather than null, so readers can dereference it as they do for a
// drawn frame.
UiFrame empty_frame(const UiScreen& screen) {
    UiFrame frame;
    frame.atlas = std::make_shared<const UiAtlas>();
    frame.size = screen.size;
    frame.pixels_per_point = screen.pixels_per_point;
    return frame;
}

void publish_frame(zuv_ecs::World& world, UiFrame frame) {
    world.insert_resource(std::move(frame));
}

}  // namespace zuv_xui::runtime
