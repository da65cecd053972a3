/*
 * Exercises the thumbnail functions on files in throwaway project folders and on documents built
 * in memory. `Project` owns such a folder and hands out the resources object that the functions
 * read through, while small helpers produce PNG, SVG and OBJ input of a chosen size. The tests pin
 * down input limits, refusals and their wording, SVG sizing and alpha, and how models are thinned
 * and scaled. Reads of a FIFO run on a second thread, so that a blocking read shows up as a
 * failure and not as a hang.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "zuv_preview/thumbnails.hpp"
#include "zuv_resource/image.hpp"

namespace zuv_preview {
namespace {

namespace fs = std::filesystem;
using zuv_resource::Bytes;

// A project folder under the system's temporary directory that exists as long as the object does.
// The destructor deletes it with everything inside, so the object has to outlive all reads made
// through `resources()`.
class Project {
  public:
    Project() {
        // The process id keeps test programs running side by side apart, and the counter keeps
        // projects within one process apart. A folder left behind under the same name is removed
        // before use.
        static std::atomic<int> counter{0};
        root_ = fs::temp_directory_path() /
                fmt::format("zuv_preview_{}_{}", ::getpid(), counter.fetch_add(1));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Project() {
        // With an error code, a failed removal is ignored. The throwing overload would end the
        // whole test program, since an exception may not leave a destructor.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    void write(std::string_view relative, std::string_view bytes) const {
        const fs::path file = root_ / relative;
        fs::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a test can read the file straight away.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void write(std::string_view relative, const Bytes& bytes) const {
        write(relative,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    zuv_resource::ProjectResources resources() const {
        return zuv_resource::ProjectResources(root_);
    }
    fs::path path(std::string_view relative) const { return root_ / relative; }

  private:
    fs::path root_;
};

Bytes png(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    Bytes out;
    // The encoder hands its output to the callback, which appends it to `out` through the context
    // pointer, so it works for one piece or several. The last argument is the length of a row in
    // bytes, four per pixel.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(FileExtensionLower, LowersOnlyAsciiLettersOfTheLastName) {
    struct Case {
        std::string_view path;
        std::string_view extension;
    };
    // Only the last dot of the last path component counts, so the dot in `folder.d` is ignored. A
    // name that merely starts or ends with its dot has no extension. In the last case `B` is
    // lowered while the non-ASCII `Ä` keeps its case.
    for (const Case& c : {Case{"textures/Grass.PNG", "png"}, Case{"archive.tar.GZ", "gz"},
                          Case{".gitignore", ""}, Case{"notes.", ""}, Case{"folder/..", ""},
                          Case{"folder.d/README", ""}, Case{"Ünïcode.ÄB", "Äb"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(file_extension_lower(c.path), c.extension);
    }
}

TEST(ImageThumbnail, ReadsUpToTheInputLimitAndRefusesOneByteMore) {
    Project project;
    Bytes at_limit = png(2, 2);
    // Bytes after the picture's end are never looked at.
    at_limit.resize(kImageInputLimit, 0);
    project.write("sprites/limit.png", at_limit);
    // The file at the limit has to be accepted, so this single byte makes the smallest size that
    // is refused.
    at_limit.push_back(0);
    project.write("sprites/over.png", at_limit);

    auto decoded = image_thumbnail(project.resources(), "sprites/limit.png");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, 2u);
    auto refused = image_thumbnail(project.resources(), "sprites/over.png");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "This image exceeds the 64 MiB input limit");
}

TEST(ImageThumbnail, ContentBeatsTheExtensionAndPathsStayInTheProject) {
    Project project;
    // These are PNG bytes under a .jpg name; getting the width of 3 back shows that the content
    // decides the format.
    project.write("sprites/photo.jpg", png(3, 1));
    auto decoded = image_thumbnail(project.resources(), "sprites/photo.jpg");
    ASSERT_TRUE(decoded) << decoded.error().text();
    EXPECT_EQ(decoded->width, 3u);
    EXPECT_FALSE(image_thumbnail(project.resources(), "../outside.png"));
    EXPECT_FALSE(image_thumbnail(project.resources(), "sprites/missing.png"));
}

TEST(ReadResourceLimited, CutsAtTheLimitAndSaysSo) {
    Project project;
    project.write("data/notes.txt", std::string_view("0123456789"));
    // The file holds ten bytes. A limit of 10 fits exactly and must not be reported as cut; a
    // limit of 9 loses the last byte and must be.
    for (const auto& [limit, size, cut] : {std::tuple{10u, 10u, false}, std::tuple{9u, 9u, true}}) {
        auto read = read_resource_limited(project.resources(), "data/notes.txt", limit);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(read->bytes.size(), size);
        EXPECT_EQ(read->truncated, cut);
    }
}

// Runs `read` on a thread of its own. A read that waits on a FIFO for a
// writer is let go by opening the FIFO for writing once, so the test fails
// instead of hanging; the answer says whether it had to.
bool waited_on_fifo(const fs::path& fifo, const std::function<void()>& read) {
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread reader([&] {
        read();
        finished.set_value();
    });
    // Ten seconds is the allowance for a read that should return at once; a timeout is taken to
    // mean that it blocks on the FIFO.
    const bool waited = done.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
    if (waited) {
        // Opening the writing end completes the reader's pending open, and closing it again gives
        // the reader an end of file, so the thread can finish.
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        if (writer >= 0) ::close(writer);
    }
    // The thread uses `finished` and `read` by reference, so it has to end before this function
    // returns. Destroying a thread that is still joinable would also terminate the program.
    reader.join();
    return waited;
}

TEST(ReadResourceLimited, AFifoUnderAnAssetsNameIsRefusedAtOnce) {
    Project project;
    for (const std::string_view name : {"sprites/pipe.png", "sounds/pipe.wav", "scripts/pipe.x",
                                        "interfaces/pipe.xui", "logic/pipe.zdiagram"}) {
        SCOPED_TRACE(name);
        const fs::path fifo = project.path(name);
        fs::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Starts out as a success, so the refusal asserted below can only come from the read
        // itself.
        zuv_base::Result<LimitedRead> read = LimitedRead{};
        EXPECT_FALSE(waited_on_fifo(
            fifo, [&] { read = read_resource_limited(project.resources(), name, 256 * 1024); }));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().text(),
                  fmt::format("reading {}: {} is not a regular file", name, fifo.string()));
    }
    // The SVG rasteriser of the interface thumbnails reads through it too.
    const fs::path fifo = project.path("sprites/pipe.svg");
    // The `sprites` folder exists already, created for the first name in the loop above.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    zuv_base::Result<zuv_resource::Image> image = zuv_resource::Image{};
    EXPECT_FALSE(waited_on_fifo(
        fifo, [&] { image = image_thumbnail(project.resources(), "sprites/pipe.svg"); }));
    EXPECT_FALSE(image);
}

std::string svg(std::string_view width, std::string_view height, std::string_view body = {}) {
    return fmt::format(
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='{}' height='{}'>{}</svg>",
        width, height, body);
}

TEST(SvgThumbnail, FitsTheLongestSideIn2048AndNeverEnlarges) {
    struct Case {
        std::string_view width, height;
        std::uint32_t pixels_wide, pixels_high;
    };
    // 4096 by 1024 is halved to 2048 by 512. 100.2 by 50 keeps its scale, and the fraction rounds
    // up to 101 pixels. 0.4 by 0.4 still gives one pixel, not an empty picture.
    for (const Case& c : {Case{"4096", "1024", 2048, 512}, Case{"100.2", "50", 101, 50},
                          Case{"0.4", "0.4", 1, 1}}) {
        SCOPED_TRACE(c.width);
        auto image = svg_thumbnail(text_bytes(svg(c.width, c.height)), "svg");
        ASSERT_TRUE(image) << image.error().text();
        EXPECT_EQ(image->width, c.pixels_wide);
        EXPECT_EQ(image->height, c.pixels_high);
    }
}

TEST(SvgThumbnail, GivesStraightAlphaAndLoadsNoFileItNames) {
    // Half-transparent pure red: premultiplied it would read 128, 0, 0.
    const std::string half_red =
        svg("4", "4",
            "<rect width='4' height='4' fill='#ff0000' fill-opacity='0.5'/>"
            "<image href='/etc/hostname' width='4' height='4'/>");
    auto image = svg_thumbnail(text_bytes(half_red), "svg");
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->pixels[0], 255);
    EXPECT_EQ(image->pixels[1], 0);
    // Half of 255 is 127.5, so the tolerance allows rounding either way.
    EXPECT_NEAR(image->pixels[3], 128, 1);

    // The document ends inside its first tag, so parsing has to fail.
    auto broken = svg_thumbnail(text_bytes("<svg"), "svg");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().contexts().front(), "reading SVG");
    // The XML parser ends its message with a line break; the refusal is one line.
    const std::string& why = broken.error().message();
    EXPECT_FALSE(why.empty() || why.back() == ' ' || why.find('\n') != std::string::npos) << why;
}

// An OBJ of `count` triangles side by side along x, or with every corner
// at the origin when `collapsed`.
std::string triangles_obj(int count, bool collapsed = false) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        text += collapsed ? std::string("v 0 0 0\nv 0 0 0\nv 0 0 0\n")
                          : fmt::format("v {} 0 0\nv {} 1 0\nv {} 0 1\n", x, x + 0.5f, x);
        // OBJ indices start at 1 and run on through the whole file: triangle 0 uses vertices 1 to
        // 3, triangle 1 uses 4 to 6.
        text += fmt::format("f {} {} {}\n", 3 * i + 1, 3 * i + 2, 3 * i + 3);
    }
    return text;
}

TEST(ModelThumbnail, ThinsToAbout24000TrianglesInsideTheUnitCube) {
    Project project;
    struct Case {
        int triangles;
        std::size_t kept;
    };
    // The kept counts follow from a whole step, the triangle count divided by 24,000 and rounded
    // up. 48,000 gives a step of 2 and keeps 24,000; 24,001 also gives 2, and every second one
    // counted from the first makes 12,001.
    for (const Case& c : {Case{48000, 24000}, Case{24000, 24000}, Case{24001, 12001}}) {
        SCOPED_TRACE(c.triangles);
        project.write("models/strip.obj", triangles_obj(c.triangles));
        auto preview = model_thumbnail(project.resources(), "models/strip.obj");
        ASSERT_TRUE(preview) << preview.error().text();
        EXPECT_EQ(preview->source_triangles, static_cast<std::uint64_t>(c.triangles));
        EXPECT_EQ(preview->triangles.size(), c.kept);
        for (const PreviewTriangle& t : preview->triangles) {
            for (const auto& corner : {t.corner_a, t.corner_b, t.corner_c}) {
                for (float v : corner) {
                    // The strip reaches thousands of units along x, so this holds only if the
                    // preview rescales it. ASSERT leaves the test at the first bad value, where
                    // EXPECT could report up to 216,000 of them.
                    ASSERT_GE(v, -1.0f);
                    ASSERT_LE(v, 1.0f);
                }
            }
        }
    }
}

// The step counts the model's triangles across its meshes, so a model of
// many small meshes keeps no more than one of a single mesh.
TEST(ThinPreviewMeshes, KeepsAtMost24000TrianglesHoweverManyMeshesHoldThem) {
    struct Case {
        const char* what;
        std::size_t meshes;
        std::uint32_t triangles;  // in each mesh
        std::size_t kept;
    };
    // The step comes from the total over all meshes: 100,000 triangles give 5 and 60,000 give 3,
    // both keeping 20,000. A count restarted in each mesh would keep the only triangle of every
    // one-triangle mesh, 100,000 in all.
    const Case cases[] = {
        {"one mesh of 48,000: every second", 1, 48000, 24000},
        {"24,000 in three meshes: all", 3, 8000, 24000},
        {"100,000 one-triangle meshes: every fifth", 100'000, 1, 20000},
        {"30,000 meshes of two: every third, across them", 30'000, 2, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewMesh mesh;
        for (std::uint32_t t = 0; t < c.triangles; ++t) {
            const float x = static_cast<float>(t);
            mesh.positions.insert(mesh.positions.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
            // Indices start at 0 here, unlike in the OBJ text, and refer to this mesh's own
            // positions.
            mesh.indices.insert(mesh.indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
        }
        // Copies of one mesh are enough, since the test checks counts and not where the triangles
        // lie.
        const std::vector<PreviewMesh> meshes(c.meshes, mesh);
        auto preview = thin_preview_meshes(meshes);
        ASSERT_TRUE(preview) << preview.error().text();
        EXPECT_EQ(preview->source_triangles, c.meshes * c.triangles);
        EXPECT_EQ(preview->triangles.size(), c.kept);
    }
}

TEST(ModelThumbnail, RefusesModelsWithoutExtent) {
    Project project;
    // All nine vertices sit at the origin, so the bounding box has no size to scale the model by.
    project.write("models/point.obj", triangles_obj(3, true));
    auto preview = model_thumbnail(project.resources(), "models/point.obj");
    ASSERT_FALSE(preview);
    EXPECT_EQ(preview.error().text(), "The model has invalid or empty bounds");
}

TEST(ModelThumbnail, ReadsTheFirstFrameWithGeometryOfAModelFolder) {
    Project project;
    // Frame 0 holds nothing, the rest frame names no geometry: frame 1 is
    // the one shown.
    project.write("models/box/box.zmodel",
                  std::string_view(
                      R"({"materials": [{"color": [1, 0, 0, 1], "texture": null, "blended": false,)"
                      R"( "unlit": false, "cutoff": 0.0, "roughness": 0.5, "metallic": 0.0,)"
                      R"( "emission": [0, 0, 0], "double_sided": false}],)"
                      R"( "frames": [[null], ["frame-1-0.mesh"], [null]], "clips": [],)"
                      R"( "rest": 2, "bounds": [[0, 0, 0], [2, 1, 0]], "warnings": []})"));
    // One row of eight floats per vertex, beginning with its position. The rows are written to the
    // mesh file as raw bytes, without a header.
    const float corners[3][8] = {
        {0, 0, 0, 0, 0, 1, 0, 0}, {2, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}};
    project.write("models/box/frame-1-0.mesh",
                  std::string_view(reinterpret_cast<const char*>(corners), sizeof corners));
    auto preview = model_thumbnail(project.resources(), "models/box/box.zmodel");
    ASSERT_TRUE(preview) << preview.error().text();
    ASSERT_EQ(preview->triangles.size(), 1u);
    EXPECT_EQ(preview->triangles[0].colour, (std::array<float, 4>{1, 0, 0, 1}));
    // The bounds run from (0, 0, 0) to (2, 1, 0), so the centre is (1, 0.5, 0) and half the
    // longest side is 1. The second vertex (2, 0, 0) minus the centre, divided by 1, gives (1,
    // -0.5, 0).
    EXPECT_EQ(preview->triangles[0].corner_b, (std::array<float, 3>{1, -0.5f, 0}));
}

}  // namespace
}  // namespace zuv_preview
