// One editor UI frame of 2,000 widgets (labels, buttons, number fields and
// check boxes in a scrolled window, with the editor's theme and fonts) and
// a 100,000-vertex mesh: the facade's pass (layout and draw lists), the
// painter's conversion of its draw data into the interface pass's form,
// and the whole frame painted on the device through the headless session.
// Each is reported as time per frame. The facade's pass runs beside the
// same frame written directly against Dear ImGui, as its users write it.

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/ratios.hpp"
#include "zuv_editor_ui/theme.hpp"
#include "zuv_editor_ui/widgets.hpp"
#include "zuv_render/renderer.hpp"
#include "zuv_shell/frame_loop.hpp"
#include "zuv_shell/headless.hpp"
#include "zuv_shell/texture_registry.hpp"
#include "zuv_ui/context.hpp"
#include "zuv_ui/painter/painter.hpp"
#include "zuv_ui/ui.hpp"

namespace zuv_editor::font_data {
// The arrays are declared without a length, so sizeof cannot be used on them here. Each face
// therefore comes with its own _size constant, and the two have to be passed on as a pair.
extern const std::uint8_t inter_regular[];
extern const std::size_t inter_regular_size;
extern const std::uint8_t inter_medium[];
extern const std::size_t inter_medium_size;
}  // namespace zuv_editor::font_data

namespace {

// The same size goes into the facade's input, the reference's DisplaySize and the headless
// session. Both windows fit inside it: the widgets cover x from 0 to 780, the mesh x from 790 to
// 1590.
constexpr std::uint32_t kWidth = 1600;
constexpr std::uint32_t kHeight = 1000;

// What one frame shows, kept apart from what draws it: draw() sends it through the facade, while
// ImGuiFrame reads the same fields directly. names, values and flags run in parallel, one entry
// per row, and both sides loop over names.size(), so the three must stay equally long. The
// vertices and indices do not change after construction; values and flags are handed to the
// widgets for editing.
struct Scene {
    std::vector<zuv_xui::UiVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<std::string> names;
    std::vector<float> values;
    std::vector<char> flags;

    Scene() {
        // A 100,000-vertex strip grid: 250 x 400 vertices.
        constexpr std::uint32_t kColumns = 250, kRows = 400;
        for (std::uint32_t y = 0; y < kRows; ++y) {
            for (std::uint32_t x = 0; x < kColumns; ++x) {
                // The grid spans x from 800 to 1547 and y from 0 to 997.5, which keeps it within
                // the mesh window. Columns stop at 249 and fit a byte, but rows run to 399, so the
                // blue channel wraps: row 256 starts again at 0.
                vertices.push_back({.position = {800.0f + static_cast<float>(x) * 3.0f,
                                                 static_cast<float>(y) * 2.5f},
                                    .uv = {0, 0},
                                    .color = {static_cast<std::uint8_t>(x), 90,
                                              static_cast<std::uint8_t>(y), 255}});
            }
        }
        // Stops one row and one column short because each cell reaches for its right and lower
        // neighbours. That leaves 249 x 399 cells of two triangles, or 596,106 indices.
        for (std::uint32_t y = 0; y + 1 < kRows; ++y) {
            for (std::uint32_t x = 0; x + 1 < kColumns; ++x) {
                // The cell's upper left vertex. For x = 0, y = 1 it is 250, which gives the
                // triangles 250, 251, 500 and 251, 501, 500.
                const std::uint32_t a = y * kColumns + x;
                indices.insert(indices.end(),
                               {a, a + 1, a + kColumns, a + 1, a + kColumns + 1, a + kColumns});
            }
        }
        for (int i = 0; i < 500; ++i) names.push_back(fmt::format("Property {}", i));
        values.assign(500, 1.5f);
        flags.assign(500, 0);
    }

    // 500 rows of four widgets each.
    void draw(zuv_ui::Ui& ui) {
        ui.window("widgets", {.position = zuv_ui::Vec2{0, 0}, .size = zuv_ui::Vec2{780, 1000}},
                  [&](zuv_ui::Ui& ui) {
                      // Every row is submitted, including those scrolled out of view, so the cost
                      // of laying out all 2,000 widgets is part of the frame.
                      for (std::size_t i = 0; i < names.size(); ++i) {
                          // The rows repeat the labels "v", "On" and "Reset". The row's name,
                          // which is unique, scopes their ids so that widgets in different rows
                          // stay distinct.
                          ui.with_id(names[i], [&](zuv_ui::Ui& ui) {
                              zuv_editor::widgets::field_label(ui, names[i]);
                              ui.same_line();
                              zuv_editor::widgets::drag_number(values[i]).width(120).show(ui, "v");
                              ui.same_line();
                              // The check box edits a bool, while the flags are stored as char, so
                              // the value is copied out and written back after the call.
                              bool on = flags[i] != 0;
                              ui.checkbox("On", on);
                              flags[i] = on;
                              ui.same_line();
                              ui.button("Reset");
                          });
                      }
                  });
        ui.window("mesh", {.position = zuv_ui::Vec2{790, 0}, .size = zuv_ui::Vec2{800, 1000}},
                  [&](zuv_ui::Ui& ui) { ui.mesh(vertices, indices); });
    }
};

// Input for a frame in which the user does nothing: just the clock and the screen size are filled
// in. Callers pass a time in seconds that grows from frame to frame.
zuv_ui::FrameInput input_at(double time) {
    zuv_ui::FrameInput input;
    input.time = time;
    input.screen_size = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    return input;
}

// The same frame through Dear ImGui alone: its own context, the editor's
// Inter faces at the theme's sizes (13 px text, 12 px captions, 13 px
// medium buttons), the same 500 rows and the mesh written in chunks small
// enough for 16-bit indices.
class ImGuiFrame {
  public:
    // Builds a context separate from the facade's and puts back whichever was current before, so
    // that constructing the reference does not redirect the facade's calls. The scene is held by
    // reference and must outlive this object.
    explicit ImGuiFrame(Scene& scene) : scene_(scene) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        context_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(context_);
        ImGuiIO& io = ImGui::GetIO();
        // Without file names Dear ImGui neither loads nor saves window settings or logs, so no
        // layout left by an earlier run can alter the frame.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // Lets a draw list start a new vertex offset once 16-bit indices run out. draw_mesh
        // depends on it, since its 100,000 vertices exceed the 65,536 that such indices can
        // address.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        // No platform backend feeds this context, so the display size and the time step are set
        // once here and hold for every frame.
        io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
        io.DeltaTime = 1.0f / 60.0f;
        ImFontConfig config;
        config.FontDataOwnedByAtlas = false;  // the faces are the program's own data
        auto face = [&](const std::uint8_t* data, std::size_t size, float pixels) {
            return io.Fonts->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(data),
                                                  static_cast<int>(size), pixels, &config);
        };
        namespace d = zuv_editor::font_data;
        body_ = face(d::inter_regular, d::inter_regular_size, 13.0f);
        caption_ = face(d::inter_regular, d::inter_regular_size, 12.0f);
        button_ = face(d::inter_medium, d::inter_medium_size, 13.0f);
        io.FontDefault = body_;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // The pixels are not used. Asking for them builds the font atlas, which has to exist
        // before the first NewFrame and which no renderer backend does here.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        ImGui::SetCurrentContext(previous);
    }
    ~ImGuiFrame() { ImGui::DestroyContext(context_); }
    // The object owns a raw context pointer, and a copy would destroy the same context a second
    // time.
    ImGuiFrame(const ImGuiFrame&) = delete;

    // The editor's theme, read from the facade's context, so both sides
    // draw the same borders, rounding and padding.
    void use_style(const ImGuiStyle& style) {
        // The style is copied by value into this context, and the caller's context is current
        // again on return.
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(context_);
        ImGui::GetStyle() = style;
        ImGui::SetCurrentContext(previous);
    }
    ImGuiFrame& operator=(const ImGuiFrame&) = delete;

    // Runs one whole frame and returns its vertex count, read after Render, when the draw data is
    // complete. Unlike use_style it leaves its own context current, so direct ImGui calls made
    // afterwards reach this context.
    std::size_t draw() {
        ImGui::SetCurrentContext(context_);
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(780, 1000));
        ImGui::Begin("widgets");
        for (std::size_t i = 0; i < scene_.names.size(); ++i) {
            ImGui::PushID(scene_.names[i].c_str());
            ImGui::PushFont(caption_);
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(110, 110, 120, 255));
            // Taken before Dummy, which moves the cursor on. Dummy reserves the 62 x 20 box for
            // layout, and the text is then painted into it by hand.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            const char* name = scene_.names[i].c_str();
            const ImVec2 size = ImGui::CalcTextSize(name);
            ImGui::Dummy(ImVec2(62, 20));
            // Centres the name in the box. A name 50 px wide starts (62 - 50) / 2 = 6 px in; one
            // wider than 62 px would give a negative offset, so it is clamped to start at the left
            // edge. The size was measured with the caption font already pushed, so it matches what
            // is drawn.
            ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + std::max(0.0f, (62 - size.x) * 0.5f),
                                                       at.y + std::max(0.0f, (20 - size.y) * 0.5f)),
                                                ImGui::GetColorU32(ImGuiCol_Text), name);
            ImGui::PopStyleColor();
            ImGui::PopFont();
            ImGui::SameLine();
            ImGui::SetNextItemWidth(120);
            // The text after ## is not shown but still forms the id, which the row's PushID makes
            // unique.
            ImGui::DragFloat("##v", &scene_.values[i], 1.0f);
            ImGui::SameLine();
            bool on = scene_.flags[i] != 0;
            ImGui::Checkbox("On", &on);
            scene_.flags[i] = on;
            ImGui::SameLine();
            ImGui::PushFont(button_);
            ImGui::Button("Reset");
            ImGui::PopFont();
            ImGui::PopID();
        }
        ImGui::End();
        ImGui::SetNextWindowPos(ImVec2(790, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 1000));
        ImGui::Begin("mesh");
        draw_mesh(*ImGui::GetWindowDrawList());
        ImGui::End();
        ImGui::Render();
        return static_cast<std::size_t>(ImGui::GetDrawData()->TotalVtxCount);
    }

  private:
    // Splits the mesh into chunks whose vertices are renumbered from 0, so that each index fits 16
    // bits. Triangles are gathered into used_ and chunk_, and flush writes them to the draw list.
    // The 100,000 vertices take two chunks; vertices on the seam between them are written in both,
    // so the count comes out slightly above the facade's mesh.
    void draw_mesh(ImDrawList& list) {
        const std::vector<zuv_xui::UiVertex>& vertices = scene_.vertices;
        const std::vector<std::uint32_t>& indices = scene_.indices;
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        constexpr std::size_t kChunk = 65532;
        // Maps a source vertex to its number in the current chunk, with -1 for one not yet in it.
        remap_.assign(vertices.size(), -1);
        auto flush = [&] {
            if (chunk_.empty()) return;
            // Reserves exactly the indices and vertices written below; the two counts must match
            // the writes.
            list.PrimReserve(static_cast<int>(chunk_.size()), static_cast<int>(used_.size()));
            // Has to be read between PrimReserve and the first PrimWriteVtx: the reserve may begin
            // a new vertex offset and reset the counter to 0, and each vertex written advances it.
            const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
            for (std::uint32_t source : used_) {
                const zuv_xui::UiVertex& v = vertices[source];
                list.PrimWriteVtx(ImVec2(v.position[0], v.position[1]), white,
                                  IM_COL32(v.color[0], v.color[1], v.color[2], v.color[3]));
                // Clears just the entries this chunk used, rather than refilling the whole table
                // at every flush.
                remap_[source] = -1;
            }
            for (std::uint16_t i : chunk_) list.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
            used_.clear();
            chunk_.clear();
        };
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            // Assumes the worst case, three new vertices, before starting a triangle, so none is
            // split between chunks. With 65,529 in use the triangle still fits and fills the chunk
            // to 65,532; with 65,530 the chunk is flushed first.
            if (used_.size() + 3 > kChunk) flush();
            for (std::size_t k = 0; k < 3; ++k) {
                const std::uint32_t v = indices[t + k];
                if (remap_[v] < 0) {
                    remap_[v] = static_cast<std::int32_t>(used_.size());
                    used_.push_back(v);
                }
                chunk_.push_back(static_cast<std::uint16_t>(remap_[v]));
            }
        }
        // Writes the last, partly filled chunk; flush returns at once if nothing is left.
        flush();
    }

    Scene& scene_;
    ImGuiContext* context_ = nullptr;
    ImFont* body_ = nullptr;
    ImFont* caption_ = nullptr;
    ImFont* button_ = nullptr;
    // Scratch storage for draw_mesh, kept as members so that later frames reuse the capacity
    // instead of allocating inside the timed frame.
    std::vector<std::int32_t> remap_;
    std::vector<std::uint32_t> used_;
    std::vector<std::uint16_t> chunk_;
};

// Each side gets its own Scene, so neither sees values the other's widgets have edited. The clock
// is shared by the warm-up and the timed frames and so keeps rising across both.
void BM_UiPass(benchmark::State& state) {
    Scene scene;
    Scene reference_scene;
    zuv_ui::Context context;
    zuv_editor::theme::install_fonts(context);
    ImGuiFrame reference(reference_scene);
    double time = 0;
    // The first frames bake the fonts; they are not what is timed.
    for (int i = 0; i < 3; ++i) {
        zuv_ui::Ui ui = context.begin_frame(input_at(time += 1.0 / 60.0));
        reference.use_style(ImGui::GetStyle());  // inside the facade's frame: its context
        scene.draw(ui);
        context.end_frame();
        reference.draw();
    }
    std::size_t vertices = 0;
    std::size_t reference_vertices = 0;
    zuv_bench::alternate(
        state,
        [&] {
            zuv_ui::Ui ui = context.begin_frame(input_at(time += 1.0 / 60.0));
            scene.draw(ui);
            vertices = context.end_frame().total_vertices();
        },
        [&] { reference_vertices = reference.draw(); });
    // Both counts come from the last frame drawn. They show whether the two sides still produce a
    // comparable amount of geometry, without which their ratio means little.
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["reference_vertices"] = static_cast<double>(reference_vertices);
}
BENCHMARK(BM_UiPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_UiPainterUpload(benchmark::State& state) {
    Scene scene;
    zuv_ui::Context context;
    zuv_editor::theme::install_fonts(context);
    for (int i = 0; i < 3; ++i) {
        zuv_ui::Ui ui = context.begin_frame(input_at(i / 60.0));
        scene.draw(ui);
        context.end_frame();
    }
    // One frame is built outside the loop, and its draw data is converted again on each iteration,
    // so layout is not timed. The data is held by reference to the context's result, so no new
    // frame may begin while the loop runs.
    zuv_ui::Ui ui = context.begin_frame(input_at(1.0));
    scene.draw(ui);
    const zuv_ui::DrawData& data = context.end_frame();
    // Declared outside the loop so that one output object serves all iterations.
    zuv_render::UiDrawData out;
    for (auto _ : state) {
        zuv_ui::build_draw_data(data, 1, out);
        benchmark::DoNotOptimize(out.vertices.data());
    }
    state.counters["draws"] = static_cast<double>(out.draws.size());
}
BENCHMARK(BM_UiPainterUpload)->Unit(benchmark::kMillisecond);

// Splits a frame in two: update lays out the interface and keeps a pointer to its draw data, and
// draw_interface paints from that pointer. update must therefore run first, as data is null until
// then and is not checked. The world stays empty and the view is just cleared, which leaves the
// interface as the frame's work.
class PaintedFrames final : public zuv_shell::FrameProgram {
  public:
    explicit PaintedFrames(zuv_shell::TextureRegistry& registry) : painter(registry) {
        zuv_editor::theme::install_fonts(context);
    }
    void window_event(const SDL_Event&, zuv_shell::Window*) override {}
    void update(std::span<const zuv_shell::Screen>, float dt) override {
        zuv_ui::Ui ui = context.begin_frame(input_at(time += dt));
        scene.draw(ui);
        // Points at the context's own result; nothing is copied here.
        data = &context.end_frame();
    }
    zuv_ecs::World& world() override { return world_; }
    zuv_base::Result<void> draw_views(const zuv_shell::Screen&, zuv_shell::ViewFrame& f) override {
        f.clear({0.094f, 0.09f, 0.11f, 1.0f});
        return {};
    }
    zuv_base::Result<void> draw_interface(const zuv_shell::Screen&,
                                          zuv_shell::ViewFrame& f) override {
        return painter.paint(f, *data, context.font_atlas());
    }

    Scene scene;
    zuv_ui::Context context;
    zuv_ui::Painter painter;
    const zuv_ui::DrawData* data = nullptr;
    zuv_ecs::World world_;
    double time = 0;
};

void BM_UiHeadlessFrame(benchmark::State& state) {
    // A session that cannot be created marks the benchmark as skipped with the error's text, and
    // the other benchmarks still run.
    auto session = zuv_shell::HeadlessSession::create("zuv ui bench", kWidth, kHeight);
    if (!session) {
        state.SkipWithError(session.error().text().c_str());
        return;
    }
    auto registry = std::make_unique<zuv_shell::TextureRegistry>(
        (*session)->gfx(), (*session)->gpu().renderer().texture_layout(),
        (*session)->gpu().renderer().texture_sampler());
    auto program = std::make_unique<PaintedFrames>(*registry);
    for (int i = 0; i < 3; ++i) {
        if (auto drawn = (*session)->frame(*program); !drawn) {
            state.SkipWithError(drawn.error().text().c_str());
            return;
        }
    }
    for (auto _ : state) {
        if (auto drawn = (*session)->frame(*program); !drawn) {
            state.SkipWithError(drawn.error().text().c_str());
            // After SkipWithError the loop has to be left by hand; the library does not end it.
            break;
        }
    }
    state.counters["vertices"] = static_cast<double>(program->data->total_vertices());
    // Uploads after the warm-up frames: a rising count is a font atlas
    // rebuilt (and sent to the device again) in steady frames.
    state.counters["atlas_uploads"] = static_cast<double>(program->painter.atlas_uploads());
    // The painter was built on the registry, and the registry on objects of the session, so they
    // are released in that order. The early returns above get the same order from the reverse
    // destruction of locals.
    program.reset();
    registry.reset();
}
BENCHMARK(BM_UiHeadlessFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// The ratio is looked up by benchmark name, so the string has to match the function registered
// above; it has no "/1000" style suffix because BM_UiPass takes no argument.
int main(int argc, char** argv) {
    return zuv_bench::run_with_ratios(
        argc, argv, {zuv_bench::alternated("UI pass / the same frame in Dear ImGui", "BM_UiPass")});
}
